#pragma once

// The Windows port of vcl/dialogs.h; include that header, not this one.
#include <string>

#include "vcl/forms.h"

// What a file dialog holds of Windows: the name last confirmed, as the
// system's dialog gave it, to offer again.
class TCommonDialog : public TComponent {
protected:
    explicit TCommonDialog(TComponent* Owner) : TComponent(Owner) {}

    std::wstring shown_;
};
