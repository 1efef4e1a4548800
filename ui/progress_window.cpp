#include "progress_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "vcl/forms.h"

ProgressWindow::ProgressWindow(QWidget* owner)
    : QDialog(owner),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(Application != nullptr ? Application->Title() : QString());
    setWindowModality(Qt::ApplicationModal);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::reject);
    ShowRead(0, std::nullopt);
}

void ProgressWindow::ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)
{
    if (cancelled_) return;
    // The C locale's digits and separators, as in the rest of the sentence.
    const QLocale locale = QLocale::c();
    const QString read = locale.formattedDataSize(static_cast<qint64>(bytesRead));
    if (totalBytes && *totalBytes > 0) {
        bar_->setRange(0, 100);
        bar_->setValue(static_cast<int>(std::min<std::uint64_t>(bytesRead, *totalBytes) * 100 / *totalBytes));
        text_->setText(QStringLiteral("Converting: %1 of %2 read")
                           .arg(read, locale.formattedDataSize(static_cast<qint64>(*totalBytes))));
    } else {
        bar_->setRange(0, 0); // moving, without a share to show
        text_->setText(QStringLiteral("Converting: %1 read").arg(read));
    }
}

void ProgressWindow::Finish()
{
    finished_ = true;
    close();
}

void ProgressWindow::reject()
{
    if (cancelled_) return;
    cancelled_ = true;
    cancel_->setEnabled(false);
    text_->setText(QStringLiteral("Cancelling"));
    emit CancelRequested();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the user it cancels, and stays until the conversion has
    // stopped; closed by the program (the application quitting closes every
    // window) it cancels and goes.
    if (!finished_) reject();
    if (!finished_ && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
