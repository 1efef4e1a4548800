#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal window of a long conversion: how much of the input has been
// read, as a share of its size or, when the size is unknown (a pipe), in
// bytes, and a Cancel button. Escape and the window's close button cancel
// too. It stays open until its owner closes it, as the conversion finishes
// the block in hand before it stops; only the application quitting closes it
// sooner.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* owner);

    void ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);
    // Closes the window for good, once the conversion has ended.
    void Finish();

signals:
    void CancelRequested();

public slots:
    // Cancel, Escape: the conversion is told to stop.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
    bool finished_ = false;
};
