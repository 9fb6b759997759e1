// The stand-in control's binding, release, teardown and updates.
#include "host/StandInControl.h"

namespace {

using Arg = CCallArgument;

} // namespace

std::span<const std::string_view> CStandInControl::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IDtmActiveXControl::Init",
        "IDtmActiveXControl::PrepareToRelease",
        "IUpdateUI::UpdateUI",
    };
    return kMethods;
}

// UpdateUI waits on this event, so it is set from the start: calls pass straight through until
// BlockUpdates resets it.
CStandInControl::CStandInControl()
{
    m_updatesUnblocked.Set();
}

void CStandInControl::FinalRelease()
{
    // Still set when PrepareToRelease never came, when its unregistration failed, or when a
    // binding stopped halfway. CloseRequest goes through this reference, so it must come before
    // DropServices.
    if (m_dtmBaseServices)
        (void)m_dtmBaseServices->CloseRequest(m_invokeId.GetBSTR());
    DropServices();
    // DropServices leaves this reference alone, so after a refused lock or a normal release it
    // lives until here.
    m_registrationServices = nullptr;
}

// Takes effect at the next Init. An empty text also turns binding on, since Init tests only
// whether a text is present.
void CStandInControl::EnableBinding(std::u16string registrationText)
{
    std::lock_guard lock(m_settingsLock);
    m_registrationText = std::move(registrationText);
}

void CStandInControl::BlockUpdates()
{
    m_updatesUnblocked.Reset();
}

void CStandInControl::UnblockUpdates()
{
    m_updatesUnblocked.Set();
}

// Clears the flag together with the reference it mirrors, so that HoldsServices stays right for
// other threads.
void CStandInControl::DropServices()
{
    m_dtmBaseServices = nullptr;
    m_uiServices = nullptr;
    m_holdsServices = false;
}

VARIANT_BOOL CStandInControl::BindTo(IUnknown* dtm)
{
    // Copied under the lock, which is then released, so that it is not held while the business
    // object is called.
    std::u16string registrationText;
    {
        std::lock_guard lock(m_settingsLock);
        registrationText = m_registrationText.value_or(u"");
    }
    if (!dtm)
        return VARIANT_FALSE;
    // A failing query or call ends the binding; what was taken so far stays.
    if (FAILED(dtm->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&m_dtmBaseServices))))
        return VARIANT_FALSE;
    m_holdsServices = m_dtmBaseServices != nullptr;
    // A second, separate reference to the same interface, used only to register.
    if (FAILED(dtm->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&m_registrationServices))))
        return VARIANT_FALSE;
    if (FAILED(dtm->QueryInterface(IID_IUIServices, reinterpret_cast<void**>(&m_uiServices))))
        return VARIANT_FALSE;
    VARIANT_BOOL granted = VARIANT_FALSE;
    if (FAILED(m_dtmBaseServices->LockDataSet(&granted)))
        return VARIANT_FALSE;
    // Only an exact VARIANT_TRUE (-1) counts as granted; a 1 would be taken as a refusal.
    if (granted != VARIANT_TRUE)
    {
        DropServices();
        return VARIANT_FALSE;
    }
    VARIANT_BOOL registered = VARIANT_FALSE; // not looked at
    _bstr_t text(registrationText);
    // If this fails, the services and the granted lock stay. PrepareToRelease then still
    // unregisters, or FinalRelease sends CloseRequest.
    if (FAILED(m_registrationServices->RegisterActiveXControl(
            text.GetBSTR(), m_invokeId.GetBSTR(), static_cast<IDtmActiveXControl*>(this), VARIANT_FALSE, &registered)))
        return VARIANT_FALSE;
    return VARIANT_TRUE;
}

// Recorded first, then bound, then answered. A script can therefore replace the result, but the
// binding calls have already been made by then.
HRESULT CStandInControl::Init(BSTR invokeId, BSTR functionCallDocument, IUnknown* dtm, VARIANT_BOOL* result)
{
    const CCall call = m_calls.Record("IDtmActiveXControl::Init",
                                      {Arg::Text(invokeId), Arg::Text(functionCallDocument), Arg::Object(dtm)});
    bool binding = false;
    {
        std::lock_guard lock(m_settingsLock);
        // Only the flag is taken out of this block, because BindTo locks m_settingsLock again and
        // would deadlock if it were still held.
        binding = m_registrationText.has_value();
    }
    CAnswer own;
    if (binding)
    {
        // A copy of its own: the caller's BSTR ends with the call, while PrepareToRelease and
        // FinalRelease need the id later.
        m_invokeId = _bstr_t(invokeId, true);
        own.flag = BindTo(dtm);
    }
    return WriteFlag(m_calls.Answer(call, own), result);
}

HRESULT CStandInControl::PrepareToRelease(VARIANT_BOOL* result)
{
    const CCall call = m_calls.Record("IDtmActiveXControl::PrepareToRelease", {});
    if (m_dtmBaseServices)
    {
        VARIANT_BOOL unregistered = VARIANT_FALSE; // not looked at
        // The HRESULT alone decides, not the returned flag. After a failure HoldsServices stays
        // true and FinalRelease later sends CloseRequest.
        if (SUCCEEDED(m_dtmBaseServices->UnregisterActiveXControl(m_invokeId.GetBSTR(), VARIANT_TRUE, &unregistered)))
            DropServices(); // a failing unregistration keeps the references
    }
    else
    {
        DropServices();
    }
    return WriteFlag(m_calls.Answer(call), result);
}

// Recorded before the wait, so another thread can see in the log that the call has arrived while
// it is still blocked. The outcome of the wait is not looked at: once the hang guard runs out, the
// call is answered as usual.
HRESULT CStandInControl::UpdateUI(LONG reason, VARIANT details)
{
    const CCall call = m_calls.Record("IUpdateUI::UpdateUI", {Arg::Number(reason), Arg::Variant(details)});
    WaitWithoutPumping(m_updatesUnblocked.Handle(), kKitHangGuard);
    return m_calls.Answer(call).hr;
}

HRESULT CStandInControl::SendRequest(HRESULT (IUIServices::*send)(BSTR, BSTR, BSTR*), const std::u16string& groupId,
                                     const std::u16string& request, std::u16string* result)
{
    if (!result)
        return E_POINTER;
    // Cleared before anything can fail, so that no text of an earlier request remains.
    result->clear();
    if (!m_uiServices)
        return E_UNEXPECTED;
    // Held for the call: a release inside it (a nested message) must not end the object.
    const IUIServicesPtr services = m_uiServices;
    _bstr_t group(groupId);
    _bstr_t document(request);
    BSTR answer = nullptr;
    const HRESULT hr = (services.GetInterfacePtr()->*send)(group.GetBSTR(), document.GetBSTR(), &answer);
    // The text is taken even with a failing HRESULT, and the BSTR belongs to this side, which must
    // free it.
    if (answer)
    {
        *result = BstrView(answer);
        SysFreeString(answer);
    }
    return hr;
}

HRESULT CStandInControl::ReadRequest(const std::u16string& groupId, const std::u16string& request,
                                     std::u16string* result)
{
    return SendRequest(&IUIServices::ReadRequest, groupId, request, result);
}

HRESULT CStandInControl::WriteRequest(const std::u16string& groupId, const std::u16string& request,
                                      std::u16string* result)
{
    return SendRequest(&IUIServices::WriteRequest, groupId, request, result);
}
