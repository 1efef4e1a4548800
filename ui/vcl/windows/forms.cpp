/*
 * Builds the program's windows, controls and message loops on plain Win32. A form makes a
 * top-level window and each control a child window whose user data points back at the control, so
 * the form finds its controls by walking the window's children. Places are kept at 96 DPI and
 * turned into pixels from the form's density and scroll place. The loops here hand each message to
 * ProcessMessage, which filters input and dialog keys; what is meant for a form then arrives in
 * Dispatch. While a form waits, its input is dropped and closing is put off until the wait ends.
 */
#include "vcl/forms.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>

#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"
#include "vcl/windows/paths.h"

namespace {

constexpr const wchar_t* kFormClass = L"VelvaneForm";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// A form with an owner: a dialog's frame, with a close box and no other.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
// Posted to the form when a button has taken the focus.
constexpr UINT kShowDefault = WM_APP + 20;

// The face the forms are stored with is the Windows Japanese Gothic, in its
// own character set; any other face is asked for in the default one.
BYTE CharsetOf(const std::wstring& face)
{
    return face == L"ＭＳ Ｐゴシック" || face == L"MS PGothic" ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
}

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceExists(const std::wstring& face, BYTE charset)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

void RegisterFormClass()
{
    // The static's initialiser registers the class once, for the first form; if it throws, the
    // static stays unset and the next form tries again.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced once the window knows its form
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kFormClass;
        if (RegisterClassExW(&windowClass) == 0) throw std::runtime_error("Can not register the window class");
        return true;
    }();
    (void)registered;
}

} // namespace

TComponent::TComponent(TComponent* Owner) : owner_(Owner)
{
    if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // The last made goes first, so a component is deleted before the earlier ones it may refer to.
    // Its owner_ is cleared beforehand, as this object is already partly destroyed.
    for (auto component = components_.rbegin(); component != components_.rend(); ++component) {
        (*component)->owner_ = nullptr;
        delete *component;
    }
}

// The owner must have its window already, as that becomes the parent. A form's form_ is itself, so
// the copy taken here leads to the form at any depth. The window has no size until SetBounds.
TWinControl::TWinControl(TWinControl* Owner, const wchar_t* windowClass, DWORD style)
    : TComponent(Owner), form_(Owner->form_)
{
    handle_ = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Owner->Handle(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (handle_ == nullptr) throw std::runtime_error("Can not create a control");
    // Stored as a TWinControl pointer, the type ControlOf casts it back to; a form stores a TForm
    // pointer, for WindowProc.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (form_->Font() != nullptr) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form_->Font()), FALSE);
}

// Leaves handle_ and form_ null for TForm's constructor to fill, and registers no owner: a dialog
// is not deleted along with the window it belongs to.
TWinControl::TWinControl(std::nullptr_t) : TComponent(nullptr)
{
}

TWinControl::~TWinControl()
{
    // A form destroys its window before its controls are deleted, and the child windows go with
    // it, so this handle may already be dead.
    if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    bounds_ = {left, top, left + width, top + height};
    Place();
}

void TWinControl::SetCaption(const String& caption)
{
    caption_ = caption;
    SetWindowTextW(handle_, caption_.c_str());
}

void TWinControl::SetEnabled(bool enabled)
{
    EnableWindow(handle_, enabled ? TRUE : FALSE);
}

void TWinControl::Place()
{
    if (form_ == this) return;
    const POINT scroll = form_->ScrollPos();
    // Both edges are scaled and the size is their difference, so neighbours still meet after
    // rounding. At 120 DPI a left of 3 and a width of 10 give edges 4 and 16, so 12 wide; scaling
    // the width itself would give 13 and overlap a neighbour that starts at 16.
    const int left = form_->Scale(bounds_.left);
    const int top = form_->Scale(bounds_.top);
    SetWindowPos(handle_, nullptr, left - scroll.x, top - scroll.y, form_->Scale(bounds_.right) - left,
                 form_->Scale(bounds_.bottom) - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::TForm(TWinControl* Owner)
    : TWinControl(nullptr),
      ownerWindow_(Owner != nullptr ? Owner->Handle() : nullptr),
      style_(Owner != nullptr ? kDialogStyle : kFormStyle),
      exStyle_(Owner != nullptr ? WS_EX_DLGMODALFRAME : 0)
{
    form_ = this;
    RegisterFormClass();
    HWND window = CreateWindowExW(exStyle_, kFormClass, L"", style_, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, ownerWindow_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) throw std::runtime_error("Can not create the window");
    SetHandle(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm::WindowProc));
    dpi_ = GetDpiForWindow(window);
    if (dpi_ == 0) dpi_ = 96;
    MakeFont();
}

TForm::~TForm()
{
    if (Handle() != nullptr && IsWindow(Handle())) {
        // With the pointer cleared, the messages of the destruction go to DefWindowProcW and not
        // to a half-destroyed form; deleting the main form this way posts no quit message.
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
        DestroyWindow(Handle());
    }
    // Keeps ~TWinControl from destroying the window a second time.
    SetHandle(nullptr);
    if (font_ != nullptr) DeleteObject(font_);
    // A dialog gone, its owner is the active window again.
    if (ownerWindow_ != nullptr && IsWindow(ownerWindow_)) SetActiveWindow(ownerWindow_);
}

int TForm::Scale(int pixels) const
{
    return MulDiv(pixels, static_cast<int>(dpi_), 96);
}

void TForm::SetFontName(const String& name)
{
    fontName_ = name;
    MakeFont();
}

void TForm::SetFontHeight(int height)
{
    fontHeight_ = height;
    MakeFont();
}

void TForm::MakeFont()
{
    // The stored face in its own character set; where Windows lacks it, the
    // system's dialog face at the stored height.
    LOGFONTW face{};
    // A negative height means the height of the characters, not of the line: the default -12
    // becomes -18 at 144 DPI.
    face.lfHeight = MulDiv(fontHeight_, static_cast<int>(dpi_), 96);
    face.lfWeight = FW_NORMAL;
    face.lfCharSet = CharsetOf(fontName_.Wide());
    // An empty face name would make the enumeration list every face and so count as found; it goes
    // to the fallback instead.
    if (!fontName_.IsEmpty() && FaceExists(fontName_.Wide(), face.lfCharSet)) {
        fontName_.Wide().copy(face.lfFaceName, LF_FACESIZE - 1);
    } else {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
        std::copy(std::begin(metrics.lfMessageFont.lfFaceName), std::end(metrics.lfMessageFont.lfFaceName),
                  face.lfFaceName);
        face.lfCharSet = DEFAULT_CHARSET;
    }
    HFONT font = CreateFontIndirectW(&face);
    if (font == nullptr) return;
    // The controls get the new font before the old one is deleted, because they draw with the
    // handle itself, not a copy.
    for (TWinControl* control : Controls()) {
        SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
}

void TForm::SetClientSize(int width, int height)
{
    clientSize_ = {width, height};
    RECT outer{0, 0, Scale(width), Scale(height)};
    AdjustWindowRectExForDpi(&outer, style_, FALSE, exStyle_, dpi_);
    SetWindowPos(Handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show()
{
    if (ownerWindow_ != nullptr) {
        RECT owner;
        RECT self;
        GetWindowRect(ownerWindow_, &owner);
        GetWindowRect(Handle(), &self);
        const int width = self.right - self.left;
        const int height = self.bottom - self.top;
        // An owner from 100 to 900 and a dialog 300 wide give a left edge of 100 + (800 - 300) / 2
        // = 350. A dialog wider than its owner sticks out equally on both sides.
        SetWindowPos(Handle(), nullptr, owner.left + (owner.right - owner.left - width) / 2,
                     owner.top + (owner.bottom - owner.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(Handle(), SW_SHOW);
}

void TForm::SetAcceptDrops(bool accept)
{
    DragAcceptFiles(Handle(), accept ? TRUE : FALSE);
}

void TForm::SetTabOrder(std::initializer_list<TWinControl*> controls)
{
    // The dialog manager's Tab follows the order of the children.
    HWND previous = HWND_TOP;
    // Each control goes right behind the one before it, the first on top, so controls not listed
    // come after the listed ones.
    for (TWinControl* control : controls) {
        SetWindowPos(control->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control->Handle();
    }
}

void TForm::Loaded()
{
    MakeFont();
    Relayout();
    lastFocus_ = GetNextDlgTabItem(Handle(), nullptr, FALSE);
}

// Walks the child windows from the top of the z-order down, which is also the tab order. Children
// without user data are left out.
std::vector<TWinControl*> TForm::Controls() const
{
    std::vector<TWinControl*> controls;
    for (HWND child = GetWindow(Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (TWinControl* control = ControlOf(child)) controls.push_back(control);
    }
    return controls;
}

TWinControl* TForm::ControlOf(HWND window) const
{
    // Each control's window points back at the control.
    if (window == nullptr || GetParent(window) != Handle()) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The scroll range comes last, because it is measured from the windows' real rectangles.
void TForm::Relayout()
{
    for (TWinControl* control : Controls()) {
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            label->AdjustBounds();
        } else {
            control->Place();
        }
    }
    UpdateScrollRange();
}

void TForm::UpdateScrollRange()
{
    // A minimised window has no client area; its bars are fitted again when
    // it is restored.
    if (IsIconic(Handle())) return;
    // Showing or hiding a bar resizes the client area, which calls back here.
    static bool updating = false;
    // Setting a bar below can send WM_SIZE while the other is not yet set; that nested call ends
    // here and the outer one finishes the work.
    if (updating) return;
    updating = true;
    // The range reaches to the farthest control, as controls never move to
    // fit the window.
    LONG right = 0;
    LONG bottom = 0;
    for (TWinControl* control : Controls()) {
        RECT place;
        GetWindowRect(control->Handle(), &place);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&place), 2);
        // The rectangle is where the control shows now, so the scroll place is added back: an edge
        // seen at 380 in a form scrolled by 10 counts as 390.
        right = std::max(right, place.right + scroll_.x);
        bottom = std::max(bottom, place.bottom + scroll_.y);
    }
    // Decided against the client area without bars: measured with the bars
    // that show now, each would keep the other up once both are there.
    const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    const int barWidth = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    const int barHeight = GetSystemMetricsForDpi(SM_CYHSCROLL, dpi_);
    RECT client;
    GetClientRect(Handle(), &client);
    const LONG width = client.right + ((style & WS_VSCROLL) != 0 ? barWidth : 0);
    const LONG height = client.bottom + ((style & WS_HSCROLL) != 0 ? barHeight : 0);
    bool horizontal = right > width;
    bool vertical = bottom > height;
    // One bar narrows the room for the other.
    for (int round = 0; round < 2; ++round) {
        // With a client area of 400 by 300 and bars of 17, a reach of 390 by 310 needs the
        // vertical bar; that leaves a width of 383, so the horizontal one is needed too.
        vertical = vertical || (horizontal && bottom > height - barHeight);
        horizontal = horizontal || (vertical && right > width - barWidth);
    }
    const auto fit = [&](int bar, LONG reach, LONG page, bool shown) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        // The range runs from 0 through nMax, hence the one less. A reach of 390 with a page of
        // 383 lets the place go from 0 to 7, just enough to show the last pixel.
        info.nMax = std::max<LONG>(reach, 1) - 1;
        // A page that covers the whole range hides the bar.
        info.nPage = static_cast<UINT>(shown ? page : info.nMax + 1);
        SetScrollInfo(Handle(), bar, &info, TRUE);
    };
    fit(SB_HORZ, right, width - (vertical ? barWidth : 0), horizontal);
    fit(SB_VERT, bottom, height - (horizontal ? barHeight : 0), vertical);
    updating = false;
    // A larger window may leave the place scrolled to out of range.
    const int x = horizontal ? std::max(0, GetScrollPos(Handle(), SB_HORZ)) : 0;
    const int y = vertical ? std::max(0, GetScrollPos(Handle(), SB_VERT)) : 0;
    if (x != scroll_.x || y != scroll_.y) ScrollTo(x, y);
}

void TForm::FocusMovedTo(HWND button)
{
    // Done once the focus has settled: the dialog manager, which moves it
    // on Tab, restyles the buttons after the move as a dialog's own default
    // button would have them.
    PostMessageW(Handle(), kShowDefault, reinterpret_cast<WPARAM>(button), 0);
}

// Buttons whose style already fits are skipped, which spares them a redraw.
void TForm::ShowAsDefault(HWND button)
{
    for (TWinControl* control : Controls()) {
        if (dynamic_cast<TButton*>(control) == nullptr) continue;
        const bool isDefault = control->Handle() == button;
        const bool wasDefault = (GetWindowLongW(control->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (isDefault != wasDefault) {
            SendMessageW(control->Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
}

void TForm::ScrollTo(int x, int y)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = x;
    SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
    info.nPos = y;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    // The bars clamp the place to their range.
    x = GetScrollPos(Handle(), SB_HORZ);
    y = GetScrollPos(Handle(), SB_VERT);
    // The children move by the old place minus the new: scrolling from 0 to 7 shifts them by -7,
    // in step with Place, which subtracts scroll_. So scroll_ must keep the old place until this
    // call is done.
    ScrollWindowEx(Handle(), scroll_.x - x, scroll_.y - y, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scroll_ = {x, y};
}

// Takes over the drop handle. The names are copied out and the handle is released before
// OnDropFiles runs, so the handler needs nothing from it.
void TForm::DropFiles(HDROP drop)
{
    TStrings files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length asked for leaves out the terminating null, so one more is reserved and the
        // resize drops it again: a name of 8 characters gets a buffer of 9.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(PathOf(name));
    }
    DragFinish(drop);
    if (!files.empty() && OnDropFiles) CallHandler([&] { OnDropFiles(this, files); });
}

// A new wait forgets an earlier request to close. When the wait ends, a WM_CLOSE put off meanwhile
// is posted again and now gets as far as CloseQuery.
void TForm::WaitChanged()
{
    if (IsWaiting()) closeWhenDone_ = false;
    POINT cursor;
    GetCursorPos(&cursor);
    SetCursorPos(cursor.x, cursor.y); // shows the cursor of the state at once
    if (!IsWaiting() && closeWhenDone_) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return form->Dispatch(message, wParam, lParam);
}

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = TWinControl::Handle();
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0 && HIWORD(wParam) == BN_CLICKED && !IsWaiting()) {
            if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam)))) button->Click();
        } else if (lParam == 0 && LOWORD(wParam) == IDCANCEL && !IsWaiting()) {
            // Escape, through the dialog manager: the cancel button's click.
            for (TWinControl* control : Controls()) {
                auto* button = dynamic_cast<TButton*>(control);
                if (button != nullptr && button->IsCancel() && IsWindowEnabled(button->Handle())) button->Click();
            }
        }
        return 0;
    case WM_ACTIVATE:
        // The focused child is noted on leaving and gets the focus back on return. Returning 0
        // skips DefWindowProcW, which would put the focus on the form itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && GetParent(focus) == window) lastFocus_ = focus;
        } else if (lastFocus_ != nullptr) {
            SetFocus(lastFocus_);
        }
        return 0;
    case WM_SETFOCUS:
        if (lastFocus_ != nullptr) SetFocus(lastFocus_);
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) UpdateScrollRange();
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(window, bar, &info);
        int position = info.nPos;
        const int line = Scale(16);
        // The left and right codes equal the up and down ones, so one switch serves both bars. The
        // position may run past either end here, as ScrollTo lets the bars clamp it.
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: position -= line; break;
        case SB_LINERIGHT: position += line; break;
        case SB_PAGELEFT: position -= static_cast<int>(info.nPage); break;
        case SB_PAGERIGHT: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_LEFT: position = info.nMin; break;
        case SB_RIGHT: position = info.nMax; break;
        default: break;
        }
        if (bar == SB_HORZ) {
            ScrollTo(position, scroll_.y);
        } else {
            ScrollTo(scroll_.x, position);
        }
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a screen of another density: the font and every place
        // follow it, and the window takes the size Windows suggests.
        dpi_ = HIWORD(wParam);
        MakeFont();
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Relayout();
        return 0;
    }
    case kShowDefault:
        // The message was posted, so the focus may have moved on since; only a button that still
        // has it becomes the default.
        if (GetFocus() == reinterpret_cast<HWND>(wParam)) ShowAsDefault(GetFocus());
        return 0;
    case WM_DROPFILES:
        if (IsWaiting()) {
            DragFinish(reinterpret_cast<HDROP>(wParam));
        } else {
            DropFiles(reinterpret_cast<HDROP>(wParam));
        }
        return 0;
    case WM_SETCURSOR:
        // A child window's default handling asks its parent first, so this cursor shows over the
        // controls too; TRUE stops them from setting their own.
        if (IsWaiting()) {
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        if (IsWaiting()) {
            // The work stops first; the window closes once it has.
            CancelWait();
            closeWhenDone_ = true;
            return 0;
        }
        if (!CloseQuery()) return 0;
        // Only the window goes; the TForm object stays, which is why ~TForm asks IsWindow first.
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (Application != nullptr && Application->MainForm() == this) PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TApplication::TApplication()
{
    Application = this;
    // An apartment for the accessible objects handed to screen readers
    // (and for the shell's parts of the file dialogs).
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

// The forms are destroyed while Application and the COM apartment still exist. Only a successful
// CoInitializeEx is balanced.
TApplication::~TApplication()
{
    DestroyForms();
    Application = nullptr;
    if (comReady_) CoUninitialize();
}

namespace {

// Keys and the mouse; a dropped file goes on to the form, which lets it go
// while it waits.
bool IsInput(UINT message)
{
    // The mouse range covers the client area only: clicks on the title bar and frame get through,
    // so a waiting form can be moved and its close box still raises WM_CLOSE. Alt+F4 arrives as a
    // key message and is dropped.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

} // namespace

void TApplication::ProcessMessage(MSG& msg)
{
    // Input is addressed to a control, so its top-level window tells which form it belongs to. A
    // thread timer's WM_TIMER has no window: it skips the dialog handling and reaches
    // DispatchMessageW, which calls the timer's callback.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsInput(msg.message)) {
        for (const auto& form : Forms()) {
            if (form->Handle() == root && form->IsWaiting()) return;
        }
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        wchar_t className[16] = {};
        GetClassNameW(msg.hwnd, className, 16);
        if (lstrcmpiW(className, L"Button") == 0) {
            // Held down, the key presses the button once.
            if ((msg.lParam & (1 << 30)) == 0) SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
            // Repeats end here as well, so that IsDialogMessageW does not act on them as Return.
            return;
        }
    }
    if (root != nullptr && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int TApplication::Run()
{
    if (MainForm() == nullptr) return 0;
    ShowWindow(MainForm()->Handle(), SW_SHOWDEFAULT);
    UpdateWindow(MainForm()->Handle());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) ProcessMessage(msg);
    // The wParam of WM_QUIT is the exit code, 0 when the main form's window was destroyed.
    return static_cast<int>(msg.wParam);
}

// The waker is a message-only window: it is not shown and exists to be posted to.
TMessageLoop::TMessageLoop()
    : waker_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                             nullptr))
{
}

TMessageLoop::~TMessageLoop()
{
    DestroyWindow(waker_);
}

void TMessageLoop::Run()
{
    MSG msg;
    // Checked before each wait, so a Finish that came before Run ends it at once. Nothing resets
    // the flag: one object serves one run.
    while (!finished_) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            // The application quits: its own loop is to see that too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Application->ProcessMessage(msg);
    }
}

void TMessageLoop::Finish()
{
    // The flag is set before the post; the other way round, the loop could wake, find it still
    // false and go back to sleep. PostMessageW also reaches the loop from another thread.
    finished_ = true;
    PostMessageW(waker_, WM_NULL, 0, 0);
}

String TApplication::ProgramName() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer's size means the path was cut short, so the buffer doubles,
        // from 260 to 520 and so on, until it fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    // Only the last extension goes: Tool.v2.exe gives Tool.v2. A name whose only dot comes first
    // is kept whole.
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

namespace {

// Message boxes go over the window that is active, or the main form.
HWND MessageOwner()
{
    // Gives the calling thread's active window, or null when the thread has none.
    HWND active = GetActiveWindow();
    if (active != nullptr) return active;
    return Application != nullptr && Application->MainForm() != nullptr ? Application->MainForm()->Handle()
                                                                         : nullptr;
}

} // namespace

void TApplication::ShowException(const std::exception& exception)
{
    MessageBoxW(MessageOwner(), String(exception.what()).c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

void ShowMessage(const String& Msg)
{
    const String title = Application != nullptr ? Application->Title() : String();
    // The box runs a message loop of its own and returns once it is dismissed, so timers go on
    // firing meanwhile. Its owner is disabled until then.
    MessageBoxW(MessageOwner(), Msg.c_str(), title.c_str(), MB_OK);
}
