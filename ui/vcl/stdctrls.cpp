#include "stdctrls.h"

#include "forms.h"

TButton::TButton(QWidget* Owner) : QPushButton(Owner)
{
    connect(this, &QPushButton::clicked, this, [this] {
        // Caught here, before it can unwind through Qt's widget code.
        try {
            emit OnClick(this);
        } catch (...) {
            if (Application == nullptr) throw;
            Application->HandleException();
        }
    });
}

TLabel::TLabel(QWidget* Owner) : QLabel(Owner)
{
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    resize(sizeHint());
}
