// A DTM's user-interface control opened, closed and closed on request as a frame does.
#include "host/HostedControl.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/Uuid.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtInterfaceIds.h"

namespace {

constexpr DWORD kInprocServer = 0x17;

/// A new GUID text (36 characters, no braces); empty when none could be made.
std::u16string NewGuidText()
{
    UUID id{};
    RPC_WSTR text = nullptr;
    std::u16string made;
    if (UuidCreate(&id) == RPC_S_OK && UuidToStringW(&id, &text) == RPC_S_OK)
        made = reinterpret_cast<const char16_t*>(text);
    RpcStringFreeW(&text);
    return made;
}

/// The class id text of `classId` with braces, as CLSIDFromString reads it.
std::u16string Braced(const std::u16string& classId)
{
    return classId.starts_with(u'{') ? classId : u"{" + classId + u"}";
}

} // namespace

CHostedControl::~CHostedControl()
{
    if (IsOpen())
        Close();
}

HRESULT CHostedControl::Open(IUnknown* dtm)
{
    if (IsOpen())
        return E_UNEXPECTED;
    if (!dtm)
        return E_POINTER;
    IDtmActiveXInformationPtr information;
    HRESULT hr = dtm->QueryInterface(uuidof<IDtmActiveXInformation>(), reinterpret_cast<void**>(&information));
    if (FAILED(hr))
        return hr;
    const _bstr_t call(kFunctionCall);
    _bstr_t progId;
    _bstr_t classId;
    if (FAILED(hr = information->GetActiveXProgId(call.GetBSTR(), progId.GetAddress())))
        return hr;
    if (FAILED(hr = information->GetActiveXGuid(call.GetBSTR(), classId.GetAddress())))
        return hr;
    m_progId = std::u16string(progId.view());
    if (FAILED(hr = Create(std::u16string(classId.view()))))
        return hr;

    m_invokeId = NewGuidText();
    VARIANT_BOOL result = VARIANT_FALSE;
    hr = m_control->Init(_bstr_t(m_invokeId).GetBSTR(), call.GetBSTR(), dtm, &result);
    if (hr == S_OK && result == VARIANT_TRUE)
        return S_OK;
    // A control that did not bind is ended as a frame ends it: prepared, then released.
    Close();
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT CHostedControl::Create(const std::u16string& classId)
{
    CLSID byProgId{};
    CLSID named{};
    HRESULT hr = CLSIDFromProgID(m_progId.c_str(), &byProgId);
    if (FAILED(hr))
        return hr;
    if (FAILED(CLSIDFromString(Braced(classId).c_str(), &named)) || !IsEqualGUID(byProgId, named))
        return E_UNEXPECTED;
    IDtmActiveXControl* raw = nullptr;
    hr = CoCreateInstance(byProgId, nullptr, kInprocServer, uuidof<IDtmActiveXControl>(),
                          reinterpret_cast<void**>(&raw));
    if (FAILED(hr))
        return hr;
    m_control.Attach(raw);
    return S_OK;
}

HRESULT CHostedControl::Close()
{
    if (!IsOpen())
        return S_FALSE;
    // Kept until the call returns: the control may be closed again from inside it.
    const IDtmActiveXControlPtr control = std::move(m_control);
    m_control = nullptr;
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = control->PrepareToRelease(&result);
    if (FAILED(hr))
        return hr;
    return result == VARIANT_TRUE ? S_OK : E_FAIL;
}

void CHostedControl::CloseOnRequest(CCallScript& frameScript)
{
    const std::weak_ptr<CHostedControl> weak = weak_from_this();
    frameScript.SetAction("IFdtActiveX::CloseActiveXControlRequest", [weak](const CCall& call) {
        if (const std::shared_ptr<CHostedControl> self = weak.lock(); self && call.Text(0) == self->m_invokeId)
            self->Close();
    });
}
