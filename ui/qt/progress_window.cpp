// The progress window in Qt: a dialog laid out by Qt.
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "progress_window_port.h"
#include "vcl/forms.h"

namespace {

class ProgressDialog : public QDialog, public ProgressWindow::Window {
public:
    ProgressDialog(TForm& owner, std::function<void()> cancel)
        : QDialog(&owner),
          cancel_(std::move(cancel)),
          text_(new QLabel(this)),
          bar_(new QProgressBar(this)),
          cancelButton_(new QPushButton(QStringLiteral("Cancel"), this))
    {
        setObjectName(QStringLiteral("ProgressWindow"));
        setWindowTitle(Application != nullptr ? Application->Title() : QString());
        setWindowModality(Qt::ApplicationModal);
        text_->setTextFormat(Qt::PlainText);
        text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text_);
        layout->addWidget(bar_);
        layout->addWidget(cancelButton_, 0, Qt::AlignRight);
        connect(cancelButton_, &QPushButton::clicked, this, &ProgressDialog::reject);
        show();
    }

    ~ProgressDialog() override
    {
        finished_ = true;
        close();
    }

    void SetText(const std::string& text) override { text_->setText(QString::fromStdString(text)); }

    void SetShare(std::optional<int> percent) override
    {
        if (percent) {
            bar_->setRange(0, 100);
            bar_->setValue(*percent);
        } else {
            bar_->setRange(0, 0); // moving, without a share to show
        }
    }

    void DisableCancel() override { cancelButton_->setEnabled(false); }

    // Cancel, Escape.
    void reject() override { cancel_(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Closed by the user it cancels, and stays until the conversion has
        // stopped; closed by the program (the application quitting closes
        // every window) it cancels and goes.
        if (!finished_) cancel_();
        if (!finished_ && event->spontaneous()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    std::function<void()> cancel_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<ProgressWindow::Window> ProgressWindow::Window::Make(TForm& owner, std::function<void()> cancel)
{
    return std::make_unique<ProgressDialog>(owner, std::move(cancel));
}
