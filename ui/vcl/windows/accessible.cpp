// What assistive technology reads for a control: the system's own
// accessible object for its window, with the name and description the
// program gave in place of the system's. Screen readers ask the window for
// it with WM_GETOBJECT. (IAccessible's interface id is taken from its
// declaration: the import library's IID_IAccessible links to a thunk.)
#include "vcl/forms.h"

#include <commctrl.h>
#include <oleacc.h>

namespace {

constexpr UINT_PTR kAccessibleSubclass = 0xA11;

// Everything but the name and the description comes from the system's object.
class AnnotatedAccessible : public IAccessible {
public:
    // Takes over the caller's reference to system without adding one; the destructor releases it.
    // The texts are copies, so an object that a client still holds keeps those of the moment it
    // was asked for.
    AnnotatedAccessible(IAccessible* system, std::wstring name, std::wstring description)
        : system_(system), name_(std::move(name)), description_(std::move(description))
    {
    }
    AnnotatedAccessible(const AnnotatedAccessible&) = delete;
    AnnotatedAccessible& operator=(const AnnotatedAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        // IAccessible derives from IDispatch, and that from IUnknown, so one pointer serves all
        // three ids. Any other interface is refused, even if the system's object has it.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return system_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return system_->GetIDsOfNames(riid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return system_->Invoke(id, riid, locale, flags, parameters, result, exception, argumentError);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // With no text of the program's own, or for a child element, the system's object answers,
        // so an unset name still reads as the system would give it.
        return Own(child, name_, name) ? S_OK : system_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return Own(child, description_, description) ? S_OK : system_->get_accDescription(child, description);
    }

    // From here on calls pass straight through, results and error codes included, so state, focus
    // and location are what the system's object reports at the time of the call.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return system_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return system_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return system_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return system_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return system_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return system_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return system_->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return system_->put_accValue(child, value);
    }

private:
    // Private, so that only Release can end the object: clients in other processes may hold
    // references that a direct delete would ignore.
    virtual ~AnnotatedAccessible() { system_->Release(); }

    // The control itself, when the program gave it a text of this kind.
    static bool Own(const VARIANT& child, const std::wstring& text, BSTR* out)
    {
        // CHILDID_SELF is 0: with the name "Open", a child of VT_I4 and 0 gets a four-character
        // BSTR, which the caller frees, while VT_I4 and 1 goes to the system's object.
        if (out == nullptr || text.empty() || child.vt != VT_I4 || child.lVal != CHILDID_SELF) return false;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // A failed allocation gives null; returning false then lets the system's object answer
        // instead.
        return *out != nullptr;
    }

    IAccessible* system_;
    std::wstring name_;
    std::wstring description_;
    // The creator's own reference, given up in AccessibleProc once the object has been handed
    // over.
    LONG references_ = 1;
};

// Sits in front of the control's window procedure and answers only requests for the client area's
// accessible object. A new object is built for each request, so it carries the texts the control
// has at that moment.
LRESULT CALLBACK AccessibleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // Object ids are negative 32-bit numbers (OBJID_CLIENT is -4), and the upper half of a 64-bit
    // lParam may not carry the sign, so only the low 32 bits are compared.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        const auto* control = reinterpret_cast<const TWinControl*>(data);
        IAccessible* system = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&system)))) {
            // The reference that CreateStdAccessibleObject returned passes to the new object, so
            // system is not released here.
            auto* annotated = new AnnotatedAccessible(system, control->AccessibleName().Wide(),
                                                      control->AccessibleDescription().Wide());
            // LresultFromObject takes the references it needs for the client, so the creator's is
            // dropped right after. If it fails, that Release destroys the object and the error
            // code is the answer.
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, annotated);
            annotated->Release();
            return result;
        }
    }
    // Every other message ends here, as does a request for which the system could not make its
    // object.
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void TWinControl::SetAccessibleName(const String& name)
{
    // The text is stored and the subclass is in place before the event goes out, since a screen
    // reader may ask for the name as soon as it hears of the change.
    accessibleName_ = name;
    AnswerAccessibility();
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, handle_, OBJID_CLIENT, CHILDID_SELF);
}

void TWinControl::SetAccessibleDescription(const String& description)
{
    accessibleDescription_ = description;
    AnswerAccessibility();
    // Sent even when the text is the same as before, so repeating a description signals it again.
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, handle_, OBJID_CLIENT, CHILDID_SELF);
}

void TWinControl::AnswerAccessibility()
{
    // A subclass is known by its procedure and id together, so calling this again only refreshes
    // the data and does not stack a second one. A control that was never given a text is not
    // subclassed here.
    SetWindowSubclass(handle_, AccessibleProc, kAccessibleSubclass, reinterpret_cast<DWORD_PTR>(this));
}

void Announce(TWinControl* control, const String& text)
{
    // The text stays as the control's description until another is set, replacing what was there
    // before.
    control->SetAccessibleDescription(text);
}
