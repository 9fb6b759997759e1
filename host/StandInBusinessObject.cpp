// The stand-in business object's services: recorded, scripted, own answers.
#include "host/StandInBusinessObject.h"

#include "platform/fdt/FdtControlInterfaces.h"

namespace {

using Arg = CCallArgument;

// Present but empty, which is not the same as no text at all: GetItem leaves this out so that its
// own answer carries no text and the VARIANT stays empty.
const CAnswer kEmptyText{.text = u""};

} // namespace

// m_calls is built from this list by its member initializer, so the list must be static and the
// array must outlive the call: the span only points at it. A name passed to Handle below has to
// match its entry here letter for letter.
std::span<const std::string_view> CStandInBusinessObject::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IDTMBaseServices::CloseRequest",
        "IDTMBaseServices::GetDTMInfo",
        "IDTMBaseServices::GetItem",
        "IDTMBaseServices::GetText",
        "IDTMBaseServices::GetVersionInfo",
        "IDTMBaseServices::LockDataSet",
        "IDTMBaseServices::RegisterActiveXControl",
        "IDTMBaseServices::SetItem",
        "IDTMBaseServices::UnlockDataSet",
        "IDTMBaseServices::UnregisterActiveXControl",
        "IUIServices::ReadRequest",
        "IUIServices::WriteRequest",
    };
    return kMethods;
}

// There is no out parameter, so only the HRESULT of an answer reaches the caller; a scripted flag
// or text has no effect here.
HRESULT CStandInBusinessObject::CloseRequest(BSTR invokeId)
{
    return m_calls.Handle("IDTMBaseServices::CloseRequest", {Arg::Text(invokeId)}).hr;
}

HRESULT CStandInBusinessObject::GetText(BSTR key, BSTR* text)
{
    return WriteText(m_calls.Handle("IDTMBaseServices::GetText", {Arg::Text(key)}, kEmptyText), text);
}

// No lock state is kept. Two locks in a row are both granted, and an unlock without a lock
// succeeds too, unless a script answers otherwise.
HRESULT CStandInBusinessObject::LockDataSet(VARIANT_BOOL* granted)
{
    return WriteFlag(m_calls.Handle("IDTMBaseServices::LockDataSet", {}), granted);
}

HRESULT CStandInBusinessObject::UnlockDataSet(VARIANT_BOOL* done)
{
    return WriteFlag(m_calls.Handle("IDTMBaseServices::UnlockDataSet", {}), done);
}

HRESULT CStandInBusinessObject::GetVersionInfo(BSTR* versionText)
{
    return WriteText(m_calls.Handle("IDTMBaseServices::GetVersionInfo", {}, kEmptyText), versionText);
}

HRESULT CStandInBusinessObject::GetDTMInfo(BSTR* dtmInfoDocument)
{
    return WriteText(m_calls.Handle("IDTMBaseServices::GetDTMInfo", {}, kEmptyText), dtmInfoDocument);
}

HRESULT CStandInBusinessObject::GetItem(BSTR name, VARIANT* value)
{
    // Handled before the null check, so a call with a null `value` is still recorded and still
    // gets its answer from the script.
    const CAnswer answer = m_calls.Handle("IDTMBaseServices::GetItem", {Arg::Text(name)});
    if (!value)
        return E_POINTER;
    // Frees what the VARIANT held and leaves it VT_EMPTY, so the caller must pass an initialized
    // one.
    VariantClear(value);
    // Tests whether a text is present, not whether it has characters: a scripted u"" gives
    // VT_BSTR, no text gives VT_EMPTY.
    if (answer.text)
    {
        value->vt = VT_BSTR;
        value->bstrVal = AllocText(answer.text);
    }
    return answer.hr;
}

// The value is recorded but not stored, so a later GetItem does not return it.
HRESULT CStandInBusinessObject::SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted)
{
    return WriteFlag(m_calls.Handle("IDTMBaseServices::SetItem", {Arg::Text(name), Arg::Variant(value)}), accepted);
}

// `lockDataSet` is recorded as a number, and VARIANT_TRUE is -1, not 1.
HRESULT CStandInBusinessObject::RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                                       VARIANT_BOOL lockDataSet, VARIANT_BOOL* result)
{
    return WriteFlag(
        m_calls.Handle("IDTMBaseServices::RegisterActiveXControl",
                       {Arg::Text(progIdText), Arg::Text(invokeId), Arg::Object(control), Arg::Number(lockDataSet)}),
        result);
}

HRESULT CStandInBusinessObject::UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet,
                                                         VARIANT_BOOL* result)
{
    return WriteFlag(
        m_calls.Handle("IDTMBaseServices::UnregisterActiveXControl", {Arg::Text(invokeId), Arg::Number(unlockDataSet)}),
        result);
}

HRESULT CStandInBusinessObject::WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* result)
{
    return WriteText(
        m_calls.Handle("IUIServices::WriteRequest", {Arg::Text(groupId), Arg::Text(requestDocument)}, kEmptyText),
        result);
}

HRESULT CStandInBusinessObject::ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* result)
{
    return WriteText(
        m_calls.Handle("IUIServices::ReadRequest", {Arg::Text(groupId), Arg::Text(requestDocument)}, kEmptyText),
        result);
}
