#include "vcl/forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "vcl/stdctrls.h"

namespace {

// Forms name the Windows Japanese Gothic face; these are the faces Debian
// ships in its place, tried in order before the system's default.
QStringList FontFamilies(const QString& name)
{
    QStringList families{name};
    if (name == QStringLiteral(u"ＭＳ Ｐゴシック") || name == QStringLiteral("MS PGothic")) {
        families << QStringLiteral("IPAPGothic") << QStringLiteral("Noto Sans CJK JP");
    }
    return families;
}

// Qt's widgets keep settings of their own: the file dialog reads and writes
// its history, last folder and layout in QtProject.conf. The program keeps
// nothing between runs, so every settings file is put where none can be read
// or made: below a path that is not a folder.
void KeepNoSettings()
{
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(format, scope, nowhere);
        }
    }
}

// The files a drag carries, as the file system names them: the bytes of each
// path, undone from the URL's percent encoding. None unless every item is a
// file on this machine.
TStrings DroppedFiles(const QMimeData& data)
{
    TStrings files;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) return {};
        files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return files;
}

// A form that is a window of its own is a frame to assistive technology, as
// a native top-level window is; Qt would make a plain widget a filler.
QAccessibleInterface* FormAccessible(const QString&, QObject* object)
{
    auto* form = qobject_cast<TForm*>(object);
    if (form == nullptr || !form->isWindow()) return nullptr;
    return new QAccessibleWidget(form, QAccessible::Window);
}

} // namespace

// Eats the waiting form's input, and sets the wait's cancel when the form
// closes.
class TForm::WaitFilter : public QObject {
public:
    explicit WaitFilter(TForm& form) : form_(form) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == &form_ && form_.IsWaiting()) form_.CancelWait();
        return IsInput(event->type()) && IsForm(watched);
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    bool IsForm(QObject* watched) const
    {
        if (watched == form_.windowHandle()) return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && (widget == &form_ || form_.isAncestorOf(widget));
    }

    TForm& form_;
};

TForm::TForm(QWidget* Owner)
    : QWidget(Owner, Owner != nullptr ? Qt::Dialog : Qt::Window),
      scroller_(new QScrollArea(this)),
      client_(new QWidget)
{
    // A dialog over its owner, which takes no input meanwhile.
    if (Owner != nullptr) setWindowModality(Qt::ApplicationModal);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(client_);
}

TForm::~TForm()
{
    delete waitFilter_;
}

void TForm::WaitChanged()
{
    if (IsWaiting()) {
        if (waitFilter_ == nullptr) waitFilter_ = new WaitFilter(*this);
        setCursor(Qt::BusyCursor);
    } else {
        delete waitFilter_;
        waitFilter_ = nullptr;
        unsetCursor();
    }
}

void TForm::SetFontName(const QString& name)
{
    fontName_ = name;
    QFont face = font();
    face.setFamilies(FontFamilies(name));
    setFont(face);
}

void TForm::SetFontHeight(int height)
{
    fontHeight_ = height;
    QFont face = font();
    face.setPixelSize(height < 0 ? -height : height);
    setFont(face);
}

void TForm::Loaded()
{
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == scroller_ || child->isWindow()) continue; // dialogs stay windows of their own
        const QRect place = child->geometry();
        child->setParent(client_);
        child->setGeometry(place);
        child->show();
        child->installEventFilter(this);
        if (auto* label = qobject_cast<TLabel*>(child)) label->AdjustBounds();
    }
    UpdateScrollRange();
}

void TForm::UpdateScrollRange()
{
    // The scroll range reaches to the farthest control, as the controls never
    // move to fit the window.
    QRect extent;
    for (const QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden()) extent |= child->geometry();
    }
    client_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        UpdateScrollRange();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // A key no control took: Escape presses the cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        for (TButton* button : client_->findChildren<TButton*>(Qt::FindDirectChildrenOnly)) {
            if (button->IsCancel() && button->isEnabled()) {
                button->Click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void TForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(*event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* event)
{
    const TStrings files = DroppedFiles(*event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    if (OnDropFiles) CallHandler([&] { OnDropFiles(this, files); });
}

void TForm::resizeEvent(QResizeEvent* event)
{
    scroller_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    // Asked only when the user closes it: a form the program closes, as the
    // application quitting closes every window, goes.
    if (event->spontaneous() && !CloseQuery()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Closing the main form ends the application, whatever else is open.
    if (event->isAccepted() && Application != nullptr && Application->MainForm() == this) Application->quit();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Application = this;
    KeepNoSettings();
    QAccessible::installFactory(FormAccessible);
    // Every window shows the program's icon when the program carries one.
    // Decoding it is a good part of starting up, so it comes once the first
    // window is on the screen (see eventFilter); Qt then gives it to every
    // window.
    installEventFilter(this);
    // Lets desktops match the windows with the program's desktop entry.
    setDesktopFileName(QFileInfo(applicationFilePath()).completeBaseName());
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched->isWindowType()) {
        removeEventFilter(this);
        QTimer::singleShot(0, this, &TApplication::LoadIcon);
    }
    return QApplication::eventFilter(watched, event);
}

void TApplication::LoadIcon()
{
    // Each size of the icon is a file in the resource folder MAINICON.
    const QDir icons(QStringLiteral(":/MAINICON"));
    QIcon icon;
    const QStringList sizes = icons.entryList(QDir::Files);
    for (const QString& size : sizes) icon.addFile(icons.filePath(size));
    if (!icon.isNull()) setWindowIcon(icon);
}

TApplication::~TApplication()
{
    DestroyForms();
    Application = nullptr;
}

int TApplication::Run()
{
    if (MainForm() == nullptr) return 0;
    MainForm()->show();
    return exec();
}

QString TApplication::ProgramName() const
{
    return QFileInfo(applicationFilePath()).completeBaseName();
}

void TApplication::ShowException(const std::exception& exception)
{
    QMessageBox box(QMessageBox::Critical, Title(), QString::fromLocal8Bit(exception.what()), QMessageBox::Ok,
                    activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Announce(QWidget* control, const QString& text)
{
    control->setAccessibleDescription(text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(control, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}
