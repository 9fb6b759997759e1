// The controls' binding, update entry, connection step, senders and tree nodes.
#include "ui/common/UserCntrlBase.h"

#include "ui/common/RequestDocument.h"

#include "framework/foundation/PathUtilities.h"

#include "platform/com/ComError.h"
#include "platform/com/ComModule.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThreadError.h"
#include "platform/ui/TreeView.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <utility>

namespace {

/// Every state notice begins so; one of 26 characters or more names the state.
constexpr std::u16string_view kStateNotice = u"<DTMInfo state='";
constexpr std::u16string_view kOnlineNotice = u"<DTMInfo state='Online' />";

/// The texts AddTreeNode makes top-level nodes, compared exactly.
constexpr std::array<std::u16string_view, 8> kRootNames = {
    u"OnLine Parameterize",   u"OffLine Parameterize",   u"Observe",    u"Diagnosis",
    u"Parametrização OnLine", u"Parametrização OffLine", u"Observação", u"Diagnóstico",
};
constexpr std::u16string_view kRootTag = u"Biblio";

/// The window host of this library's controls (set as the library loads).
std::atomic<CUserCntrlBase::WindowHostFactory> g_windowHostFactory{nullptr};

/// The picture file `name` in the folder of the library the control is built into.
std::u16string IconPath(std::u16string_view name)
{
    return std::u16string(CombineFilePath(GetModuleDirectory(GetThisModule().GetModuleInstance()), name).view());
}

/// The two pictures of the connection panel, found once: the library stays where it was loaded from.
const std::u16string& ConnectedIcon()
{
    static const std::u16string path = IconPath(u"connected.ico");
    return path;
}
const std::u16string& NoConnectionIcon()
{
    static const std::u16string path = IconPath(u"no connection.ico");
    return path;
}

} // namespace

CUserCntrlBase::CUserCntrlBase(std::u16string formName) : m_form(std::move(formName)) {}

CUserCntrlBase::~CUserCntrlBase() = default;

HRESULT CUserCntrlBase::QueryUserCntrl(void* self, REFIID riid, void** object, DWORD_PTR)
{
    auto* control = static_cast<CUserCntrlBase*>(self);
    if (riid != control->UserCntrlInterfaceId())
        return S_FALSE;
    _UserCntrl* found = control;
    found->AddRef();
    *object = found;
    return S_OK;
}

// ---- Binding ------------------------------------------------------------------

HRESULT CUserCntrlBase::Init(BSTR invokeId, BSTR, IUnknown* dtm, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    try
    {
        *result = Bind(invokeId, dtm) ? VARIANT_TRUE : VARIANT_FALSE;
    }
    catch (const std::bad_alloc&)
    {
        // Memory ran short: the binding counts as failed; what was taken stays.
    }
    return S_OK;
}

bool CUserCntrlBase::Bind(BSTR invokeId, IUnknown* dtm)
{
    m_invokeId = _bstr_t(invokeId, true);
    if (!dtm)
        return false;
    // A failing query or call ends the binding; what was taken so far stays.
    if (FAILED(dtm->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&m_dtmBaseServices))))
        return false;
    if (FAILED(dtm->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&m_registrationServices))))
        return false;
    if (FAILED(dtm->QueryInterface(IID_IUIServices, reinterpret_cast<void**>(&m_uiServices))))
        return false;

    VARIANT_BOOL granted = VARIANT_FALSE;
    if (FAILED(m_dtmBaseServices->LockDataSet(&granted)))
        return false;
    if (granted == VARIANT_FALSE)
    {
        DropServices(); // the registration reference stays
        return false;
    }

    VARIANT_BOOL registered = VARIANT_FALSE;
    const _bstr_t registrationText(RegistrationText());
    if (FAILED(m_registrationServices->RegisterActiveXControl(registrationText.GetBSTR(), m_invokeId.GetBSTR(),
                                                              static_cast<IDtmActiveXControl*>(this), VARIANT_FALSE,
                                                              &registered)))
        return false;
    if (registered == VARIANT_FALSE)
    {
        // Not registered, so no notice would ever come: give the lock back (an
        // invoke id without a registration still releases one lock) and stay unbound.
        VARIANT_BOOL released = VARIANT_FALSE;
        (void)m_dtmBaseServices->UnregisterActiveXControl(m_invokeId.GetBSTR(), VARIANT_TRUE, &released);
        DropServices();
        return false;
    }
    return true;
}

void CUserCntrlBase::DropServices() noexcept
{
    m_dtmBaseServices = nullptr;
    m_uiServices = nullptr;
}

HRESULT CUserCntrlBase::PrepareToRelease(VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_TRUE;
    ReleaseFixedCurrent();
    if (m_dtmBaseServices)
    {
        VARIANT_BOOL unregistered = VARIANT_FALSE;
        // A failing unregistration keeps the references: the teardown then asks to close.
        if (FAILED(m_dtmBaseServices->UnregisterActiveXControl(m_invokeId.GetBSTR(), VARIANT_TRUE, &unregistered)))
            return S_OK;
    }
    DropServices();
    return S_OK;
}

void CUserCntrlBase::FinalRelease()
{
    if (m_dtmBaseServices)
    {
        ReleaseFixedCurrent();
        (void)m_dtmBaseServices->CloseRequest(m_invokeId.GetBSTR());
    }
    m_dtmBaseServices = nullptr;
}

void CUserCntrlBase::ReleaseFixedCurrent() noexcept
{
    // A closed window must not leave the plant at a frozen loop current.
    if (m_fixedCurrentActive && m_uiServices)
    {
        try
        {
            LeaveFixedCurrent();
        }
        catch (...)
        {
            // The device keeps its current; nothing more can be done from here.
        }
    }
    m_fixedCurrentActive = false;
}

// ---- Updates ------------------------------------------------------------------

HRESULT CUserCntrlBase::UpdateUI(LONG reason, VARIANT details)
{
    if (details.vt != VT_BSTR)
        return S_OK;
    try
    {
        // The VARIANT is borrowed for the call; a queued update keeps its own copy.
        std::u16string text(BstrView(details.bstrVal));
        m_form.Run([this, reason, text = std::move(text)] { HandleUpdate(reason, text); }, u"UpdateUI");
    }
    catch (const std::bad_alloc&)
    {
        // The update is lost; its sender never sees a failure.
    }
    catch (const ui::ThreadError&)
    {
        // Only the control's own thread may update it; anything else is dropped.
    }
    return S_OK;
}

void CUserCntrlBase::HandleUpdate(LONG reason, const std::u16string& details)
{
    try
    {
        UpdateConnectionState(details);
    }
    catch (...)
    {
        // A failed first read or a missing icon ends the step only; the update goes on.
    }
    if (reason == UpdateReason::ResponseCode && m_unansweredWrites > 0)
        --m_unansweredWrites;
    if (IsViewReason(reason))
    {
        ShowActivity(u"");
        ShowView(reason, details);
        return;
    }
    if (reason == UpdateReason::OnlineState && details.empty())
        HandleFailedRequest();
}

void CUserCntrlBase::UpdateConnectionState(std::u16string_view details)
{
    if (details.size() >= kOnlineNotice.size() && details.starts_with(kStateNotice))
        m_connectionState = details.starts_with(kOnlineNotice) ? kConnected : kDisconnected;

    if (IsConnected() && m_firstConnect)
    {
        m_requestXml = RequestDocument::Build();
        SendRead(u"1");
        OnFirstConnectRead();
        m_firstConnect = false;
    }

    ui::StatusPanel& panel = StatusBar().Panel(1);
    panel.SetText(IsConnected() ? kConnected : kDisconnected);
    // A picture already shown is not loaded again.
    const std::u16string& picture = IsConnected() ? ConnectedIcon() : NoConnectionIcon();
    if (panel.Picture() != picture)
        panel.SetPicture(picture);
}

void CUserCntrlBase::HandleFailedRequest()
{
    // Every request is answered once; this is the answer of one whose handler failed.
    ShowActivity(u"");
    if (m_unansweredWrites == 0)
        return;
    --m_unansweredWrites;
    m_form.MessageBox(u"Write to the device failed!", u"Communication", ui::MessageBoxIcon::Critical,
                      ui::MessageBoxButtons::Ok);
}

// ---- Senders --------------------------------------------------------------------

void CUserCntrlBase::SendRead()
{
    Send(&IUIServices::ReadRequest, m_readGroupId);
}

void CUserCntrlBase::SendRead(std::u16string_view group)
{
    m_readGroupId = group;
    SendRead();
}

void CUserCntrlBase::LeaveFixedCurrent()
{
    const WriteData write = NormalCurrentWrite();
    SendWrite(write.group, write.document);
    m_fixedCurrentActive = false;
}

void CUserCntrlBase::SendWrite(std::u16string_view group, const _bstr_t& document)
{
    m_writeGroupId = group;
    m_requestXml = document;
    Send(&IUIServices::WriteRequest, m_writeGroupId);
    ++m_unansweredWrites;
}

void CUserCntrlBase::Send(Request request, std::u16string_view group)
{
    if (!m_uiServices)
        _com_issue_error(E_POINTER);
    m_serviceResult = _bstr_t();
    const _bstr_t groupText(group);
    BSTR result = nullptr;
    const HRESULT hr = (m_uiServices.GetInterfacePtr()->*request)(groupText.GetBSTR(), m_requestXml.GetBSTR(), &result);
    m_serviceResult = _bstr_t(result, false);
    if (FAILED(hr))
        _com_issue_error(hr);
}

// ---- Form -------------------------------------------------------------------------

ui::StatusBar& CUserCntrlBase::StatusBar()
{
    return m_form.Get<ui::StatusBar>(u"StatusBar");
}

void CUserCntrlBase::ShowActivity(std::u16string_view text)
{
    StatusBar().Panel(4).SetText(text);
}

int CUserCntrlBase::AddTreeNode(std::int16_t relativeIndex, std::u16string_view relationship, std::u16string_view text,
                                std::u16string_view imageKey, std::u16string_view tag)
{
    ui::TreeView& tree = m_form.Get<ui::TreeView>(u"TreeView");
    if (std::find(kRootNames.begin(), kRootNames.end(), text) != kRootNames.end())
    {
        const int node = tree.AddNode(0, u"", text, imageKey, kRootTag);
        tree.SetLabelEdit(ui::TreeLabelEdit::Manual);
        tree.SetLineStyle(ui::TreeLineStyle::RootLines);
        tree.SetHideSelection(false);
        return node;
    }
    const int node = tree.AddNode(relativeIndex, relationship, text, imageKey, tag);
    tree.SetLabelEdit(ui::TreeLabelEdit::Manual);
    tree.SetLineStyle(ui::TreeLineStyle::RootLines);
    tree.SetStyle(ui::TreeStyle::TreelinesPlusMinusPictureText);
    return node;
}

// ---- _UserCntrl and IUiFormAccess --------------------------------------------------

HRESULT CUserCntrlBase::DocXML(BSTR* value1, BSTR* value2, BSTR* value3, BSTR* value4, BSTR* value5, BSTR* value6,
                               BSTR* value7, BSTR* value8, BSTR* value9, BSTR* value10, BSTR* value11, BSTR* document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    const std::array<BSTR*, CViewDataRequest::AttributeCount> given = {value1, value2, value3, value4,  value5, value6,
                                                                       value7, value8, value9, value10, value11};
    try
    {
        std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
        for (std::size_t position = 0; position < given.size(); ++position)
        {
            if (!given[position])
                return E_POINTER;
            values[position] = _bstr_t(*given[position], true);
        }
        *document = RequestDocument::DocXML(values).Detach();
        return S_OK;
    }
    catch (const _com_error& error)
    {
        return error.Error();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT CUserCntrlBase::GetConverteDate(VARIANT* date)
{
    if (!date)
        return E_POINTER;
    VariantInit(date);
    try
    {
        const std::u16string digits = RequestDocument::ConvertDate(DateText());
        date->bstrVal = SysAllocStringLen(digits.data(), static_cast<UINT>(digits.size()));
        if (!date->bstrVal)
            return E_OUTOFMEMORY;
        date->vt = VT_BSTR;
        return S_OK;
    }
    catch (const RequestDocument::UnreadableDate&)
    {
        return DISP_E_TYPEMISMATCH;
    }
    catch (const RequestDocument::DateOutOfRange&)
    {
        return DISP_E_OVERFLOW;
    }
    catch (const ui::ThreadError&)
    {
        return RPC_E_WRONG_THREAD;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT CUserCntrlBase::GetForm(ui::Form** form)
{
    if (!form)
        return E_POINTER;
    *form = &m_form;
    return S_OK;
}

// ---- IUiWindow ------------------------------------------------------------------------

void CUserCntrlBase::SetWindowHostFactory(WindowHostFactory factory) noexcept
{
    g_windowHostFactory.store(factory);
}

template <class Body>
HRESULT CUserCntrlBase::OnWindow(bool make, Body&& body)
{
    try
    {
        m_form.CheckThread();
        if (!m_windowHost && make)
        {
            if (const WindowHostFactory factory = g_windowHostFactory.load())
                m_windowHost = factory(m_form);
        }
        return body(m_windowHost.get());
    }
    catch (const ui::ThreadError&)
    {
        return RPC_E_WRONG_THREAD;
    }
    catch (...)
    {
        return E_FAIL;
    }
}

HRESULT CUserCntrlBase::ShowWindow(VARIANT_BOOL* shown)
{
    if (!shown)
        return E_POINTER;
    *shown = VARIANT_FALSE;
    return OnWindow(true, [&](ui::WindowHost* host) {
        if (host && host->ShowWindow())
            *shown = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CUserCntrlBase::RunUntilClosed()
{
    return OnWindow(false, [](ui::WindowHost* host) { return host && host->RunUntilClosed() ? S_OK : S_FALSE; });
}

HRESULT CUserCntrlBase::CloseWindow()
{
    return OnWindow(false, [](ui::WindowHost* host) { return host && host->CloseWindow() ? S_OK : S_FALSE; });
}

HRESULT CUserCntrlBase::SaveScreenshot(BSTR path, VARIANT_BOOL* saved)
{
    if (!saved)
        return E_POINTER;
    *saved = VARIANT_FALSE;
    return OnWindow(false, [&](ui::WindowHost* host) {
        if (host && host->SaveScreenshot(BstrView(path)))
            *saved = VARIANT_TRUE;
        return S_OK;
    });
}
