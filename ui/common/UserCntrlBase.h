// CUserCntrlBase: the COM object both user-interface controls derive from: the
// binding to the business object, the update entry with the connection state,
// the sending of requests and the dispatch interface `_UserCntrl`.
//
// The frame creates the control, calls IDtmActiveXControl::Init with the
// business object, which the control queries for IDTMBaseServices and
// IUIServices, locks the data set and registers itself; from then on the
// business object answers the control's requests through IUpdateUI::UpdateUI.
// PrepareToRelease unregisters; a control destroyed while still bound asks the
// business object to close it.
//
// Every update runs through the form's re-entry guard (ui::Form::Run): one that
// arrives while a handler runs or a message box is open waits for it, and its
// sender's call returns at once. Each update first runs the connection step (the
// state notices make the control "Connected" or "Disconnected", panel 1 shows
// it), then, for a reason with a view, clears panel 4 and calls the view.
//
// On screen: IUiWindow shows the form in a window through the window host a
// deliverable library installs as it loads (SetWindowHostFactory); without one,
// as in the headless libraries and their tests, ShowWindow answers False.
//
// Threads: the control lives in the frame's apartment; every method runs on
// that thread (other apartments reach IDtmActiveXControl and IUpdateUI through
// the platform's proxies). It takes no locks.
//
//   class CTransmitterUserCntrl : public CUserCntrlBase { ...views, form, timers... };
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Variant.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/ui/Form.h"
#include "platform/ui/UiFormAccess.h"
#include "platform/ui/UiWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class StatusBar;
class TreeView;
} // namespace ui

/// The reasons of the notices and answers every control handles.
namespace UpdateReason {
/// "<DTMInfo state='Online' />" or "...'OffLine' />" before a read of group 1; an
/// empty text answers a request whose handler did not complete.
inline constexpr LONG OnlineState = 0;
/// The framework's DTMInfo notices: state changes and other attributes.
inline constexpr LONG DtmInfo = 1;
/// A view notice for another product's control; never handled here.
inline constexpr LONG ViewNotice = 3;
/// The device's response code to a write or command.
inline constexpr LONG ResponseCode = 3000;
} // namespace UpdateReason

/// The control's own dispatch interface: the request document and the HART date,
/// for a container that calls them. Its id is each build's own (there is no
/// invocation: the methods are called through the virtual table).
struct _UserCntrl : IDispatch
{
    /// The request document of the eleven values (`*value1`.. `*value11`, not
    /// changed; a null text is an empty value). E_POINTER for a null pointer.
    virtual HRESULT DocXML(BSTR* value1, BSTR* value2, BSTR* value3, BSTR* value4, BSTR* value5, BSTR* value6,
                           BSTR* value7, BSTR* value8, BSTR* value9, BSTR* value10, BSTR* value11, BSTR* document) = 0;
    /// The Information page's date as six hex digits (VT_BSTR). DISP_E_TYPEMISMATCH
    /// for a date that cannot be read, DISP_E_OVERFLOW for one out of range.
    virtual HRESULT GetConverteDate(VARIANT* date) = 0;

protected:
    ~_UserCntrl() = default;
};

class CUserCntrlBase : public CComObjectRootEx<CComSingleThreadModel>,
                       public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 0>,
                       public IDispatchImpl<IUpdateUI, &IID_IUpdateUI, &LIBID_PELVANESATELLITE_01Lib, 1, 0>,
                       public IDispatchImpl<_UserCntrl, &GUID_NULL>,
                       public IUiFormAccess,
                       public IUiWindow
{
public:
    BEGIN_COM_MAP(CUserCntrlBase)
    COM_INTERFACE_ENTRY(IDtmActiveXControl)
    COM_INTERFACE_ENTRY(IUpdateUI)
    COM_INTERFACE_ENTRY2(IDispatch, _UserCntrl)
    COM_INTERFACE_ENTRY(IUiFormAccess)
    COM_INTERFACE_ENTRY(IUiWindow)
    COM_INTERFACE_ENTRY_FUNC_BLIND(0, &CUserCntrlBase::QueryUserCntrl)
    END_COM_MAP()

    /// The teardown: when the control is still bound, the release of a fixed loop
    /// current (as in PrepareToRelease), then CloseRequest for the invoke id; every
    /// failure is ignored.
    void FinalRelease();

    // IDtmActiveXControl
    /// Binds to `dtm` (S_OK with VARIANT_TRUE when registered). A refused lock, a
    /// failing query or call, or a registration answered False give VARIANT_FALSE;
    /// a registration answered False gives its lock back at once.
    HRESULT Init(BSTR invokeId, BSTR functionCallDocument, IUnknown* dtm, VARIANT_BOOL* result) override;
    /// Unregisters (releasing the lock) when bound; always VARIANT_TRUE. A loop
    /// current this control holds fixed is released first: the control's
    /// NormalCurrentWrite is sent (a failure ignored) and FixedCurrentActive cleared.
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    // IUpdateUI
    /// Always S_OK; a `details` other than VT_BSTR is ignored.
    HRESULT UpdateUI(LONG reason, VARIANT details) override;
    // _UserCntrl
    HRESULT DocXML(BSTR* value1, BSTR* value2, BSTR* value3, BSTR* value4, BSTR* value5, BSTR* value6, BSTR* value7,
                   BSTR* value8, BSTR* value9, BSTR* value10, BSTR* value11, BSTR* document) override;
    HRESULT GetConverteDate(VARIANT* date) override;
    // IUiFormAccess
    HRESULT GetForm(ui::Form** form) override;
    // IUiWindow: RPC_E_WRONG_THREAD off the control's thread, E_FAIL when the
    // toolkit fails.
    HRESULT ShowWindow(VARIANT_BOOL* shown) override;
    HRESULT RunUntilClosed() override;
    HRESULT CloseWindow() override;
    HRESULT SaveScreenshot(BSTR path, VARIANT_BOOL* saved) override;

    /// Makes the window of a control's form on a toolkit.
    using WindowHostFactory = std::unique_ptr<ui::WindowHost> (*)(ui::Form& form);
    /// Installs the window host of the controls of this library; set once as the
    /// library loads, before any control is made (WindowHostRegistration). Null,
    /// the default, keeps every control headless.
    static void SetWindowHostFactory(WindowHostFactory factory) noexcept;
    /// A deliverable's static object that installs its window host on loading:
    ///   const CUserCntrlBase::WindowHostRegistration kQtWindows(&ui::qt::MakeQtWindowHost);
    struct WindowHostRegistration
    {
        explicit WindowHostRegistration(WindowHostFactory factory) noexcept { SetWindowHostFactory(factory); }
    };

    // The control's state, for hosts and tests (the control's thread).
    ui::Form& Form() noexcept { return m_form; }
    /// "Connected", "Disconnected", or empty before the first state notice.
    const std::u16string& ConnectionState() const noexcept { return m_connectionState; }
    bool IsConnected() const noexcept { return m_connectionState == kConnected; }
    bool FirstConnect() const noexcept { return m_firstConnect; }
    const std::u16string& PageName() const noexcept { return m_pageName; }
    bool FixedCurrentActive() const noexcept { return m_fixedCurrentActive; }
    const std::u16string& ReadGroupId() const noexcept { return m_readGroupId; }
    const std::u16string& WriteGroupId() const noexcept { return m_writeGroupId; }
    /// The request document built last; a read sends it unchanged.
    const _bstr_t& RequestXml() const noexcept { return m_requestXml; }
    /// Writes sent whose answer (a response code or a failed-request notice) has not come.
    int UnansweredWrites() const noexcept { return m_unansweredWrites; }

    static constexpr std::u16string_view kConnected = u"Connected";
    static constexpr std::u16string_view kDisconnected = u"Disconnected";
    /// Panel 4 while a read or a write is on its way (spelled as the system spells it).
    static constexpr std::u16string_view kReadingText = u"Reading Xmtr Data...";
    static constexpr std::u16string_view kWritingText = u"Writting Xmtr Data...";

protected:
    /// A control whose form is called `formName`; the derived control adds its controls.
    explicit CUserCntrlBase(std::u16string formName = u"UserCntrl");
    ~CUserCntrlBase();

    // What each control supplies.
    /// The id its build gives `_UserCntrl`.
    virtual const IID& UserCntrlInterfaceId() const = 0;
    /// The text it registers under.
    virtual std::u16string_view RegistrationText() const = 0;
    /// True for a reason that has a view.
    virtual bool IsViewReason(LONG reason) const = 0;
    /// Fills a page from the answer of a view reason; a failure ends it silently.
    virtual void ShowView(LONG reason, const std::u16string& details) = 0;
    /// The text of the Information page's date box.
    virtual std::u16string DateText() = 0;
    /// A write request: its group id and request document.
    struct WriteData
    {
        std::u16string group;
        _bstr_t document;
    };
    /// The write that returns the device to normal operation from a loop current
    /// this control fixed.
    virtual WriteData NormalCurrentWrite() const = 0;
    /// Called when the connection step has sent the first-connect read; nothing by default.
    virtual void OnFirstConnectRead() {}

    // The senders. Each throws (ending its handler silently) when the control holds
    // no IUIServices or the call fails; panel 4 is the caller's business.
    /// IUIServices::ReadRequest with ReadGroupId and RequestXml.
    void SendRead();
    /// Sets ReadGroupId to `group`, then as SendRead().
    void SendRead(std::u16string_view group);
    /// Sets WriteGroupId and RequestXml, then IUIServices::WriteRequest; the write
    /// then counts as unanswered.
    void SendWrite(std::u16string_view group, const _bstr_t& document);

    /// Adds a node to the tree `TreeView` and answers its index. The root names
    /// ("OnLine Parameterize", "Observe", "Diagnosis", ... and their Portuguese
    /// forms) become top-level nodes tagged "Biblio" whatever is passed; any other
    /// text is added at `relativeIndex` with `relationship` ("4": child) and keeps
    /// its tag. Either sets the tree's style as its kind of node needs.
    int AddTreeNode(std::int16_t relativeIndex, std::u16string_view relationship, std::u16string_view text,
                    std::u16string_view imageKey, std::u16string_view tag);

    /// Sends NormalCurrentWrite, then clears FixedCurrentActive. A write that cannot
    /// be sent throws and leaves the flag: the current is still fixed.
    void LeaveFixedCurrent();

    /// The status bar `StatusBar`; panel 4 shows the activity.
    ui::StatusBar& StatusBar();
    void ShowActivity(std::u16string_view text);

    void SetReadGroupId(std::u16string_view group) { m_readGroupId = group; }
    void SetWriteGroupId(std::u16string_view group) { m_writeGroupId = group; }
    void SetRequestXml(const _bstr_t& document) { m_requestXml = document; }
    void SetFirstConnect(bool armed) noexcept { m_firstConnect = armed; }
    void SetPageName(std::u16string_view pageName) { m_pageName = pageName; }
    void SetFixedCurrentActive(bool active) noexcept { m_fixedCurrentActive = active; }

private:
    /// The interface-map function that answers the build's `_UserCntrl` id.
    static HRESULT QueryUserCntrl(void* self, REFIID riid, void** object, DWORD_PTR data);

    using Request = HRESULT (IUIServices::*)(BSTR groupId, BSTR requestDocument, BSTR* result);
    /// Empties ServiceResult, then `request` with `group` and RequestXml; throws on failure.
    void Send(Request request, std::u16string_view group);

    /// The binding of Init; true when registered.
    bool Bind(BSTR invokeId, IUnknown* dtm);
    void DropServices() noexcept;
    /// On closing: LeaveFixedCurrent while the current is fixed and the requests can
    /// still be sent, its failure ignored; the flag is cleared in any case.
    void ReleaseFixedCurrent() noexcept;
    /// One update, inside the form's guard.
    void HandleUpdate(LONG reason, const std::u16string& details);
    /// The connection step: the notice parser, the first-connect read, panel 1.
    void UpdateConnectionState(std::u16string_view details);
    /// The answer to a request whose handler did not complete (reason 0, empty text).
    void HandleFailedRequest();

    /// Runs `body` with the window host, made on first use; false when none can be made.
    template <class Body>
    HRESULT OnWindow(bool make, Body&& body);

    ui::Form m_form;
    std::unique_ptr<ui::WindowHost> m_windowHost; // made by ShowWindow; destroyed before the form

    // Kept COM references, set by Init.
    IDTMBaseServicesPtr m_dtmBaseServices;      // lock, unregistration, close; dropped by release and refusals
    IDTMBaseServicesPtr m_registrationServices; // the registration only; kept until destruction
    IUIServicesPtr m_uiServices;                // every request; dropped with m_dtmBaseServices

    _bstr_t m_invokeId;
    std::u16string m_writeGroupId;
    std::u16string m_readGroupId;
    _bstr_t m_requestXml;
    _bstr_t m_serviceResult; // the out text of every request; never read
    bool m_firstConnect = false;
    std::u16string m_connectionState;
    std::u16string m_pageName;
    bool m_fixedCurrentActive = false;
    int m_unansweredWrites = 0;
};
