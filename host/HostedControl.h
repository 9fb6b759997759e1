// CHostedControl: a DTM's user-interface control opened as a frame opens it,
// for the frame program and the end-to-end tests. Frame thread only.
//
// Open asks the business object's IDtmActiveXInformation for the control of
// the user-interface function (function 2) by ProgID and class id, creates it
// through the class registry by its ProgID (the class id must agree) and calls
// IDtmActiveXControl::Init with a new GUID text as invoke id, the function-call
// document and the business object. Close calls PrepareToRelease and releases
// the control. CloseOnRequest makes a frame's script honour the business
// object's CloseActiveXControlRequest for this control's invoke id within the
// call, as a frame closes the window it shows.
//
//   auto hosted = std::make_shared<CHostedControl>();
//   frameThread.Invoke([&] { hr = hosted->Open(dtm); hosted->CloseOnRequest(frame->Script()); });
//   frameThread.Invoke([&] { hosted->Close(); });
#pragma once

#include "host/CallScript.h"

#include "platform/com/ComPtr.h"
#include "platform/fdt/FdtControlInterfaces.h"

#include <memory>
#include <string>
#include <string_view>

class CHostedControl : public std::enable_shared_from_this<CHostedControl>
{
public:
    /// The function-call document of the user-interface function.
    static constexpr std::u16string_view kFunctionCall = u"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                                                         u"xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
                                                         u"<FDTFunctionCall func:functionId='2'/></FDT>";

    CHostedControl() = default;
    /// Closes the control when it is still open.
    ~CHostedControl();
    CHostedControl(const CHostedControl&) = delete;
    CHostedControl& operator=(const CHostedControl&) = delete;

    /// Opens the control of `dtm`'s user interface. S_OK once Init answered
    /// VARIANT_TRUE; otherwise the failing call's HRESULT (E_FAIL for an Init that
    /// answered VARIANT_FALSE, E_UNEXPECTED when ProgID and class id disagree or a
    /// control is already open; E_NOINTERFACE when `dtm` or the control lacks the
    /// interface) and no control is kept.
    HRESULT Open(IUnknown* dtm);
    /// PrepareToRelease and release; S_OK when it answered VARIANT_TRUE, S_FALSE when
    /// nothing was open. The control is released in any case.
    HRESULT Close();
    /// From now on the business object's CloseActiveXControlRequest with this
    /// control's invoke id closes it inside the call (answer VARIANT_TRUE).
    void CloseOnRequest(CCallScript& frameScript);

    bool IsOpen() const noexcept { return static_cast<bool>(m_control); }
    const std::u16string& InvokeId() const noexcept { return m_invokeId; }
    const std::u16string& ProgId() const noexcept { return m_progId; }
    /// The control object; null when closed.
    IUnknown* Control() const noexcept { return m_control.GetInterfacePtr(); }

private:
    /// Creates the control by `m_progId`, checking its class id against `classId`.
    HRESULT Create(const std::u16string& classId);

    IDtmActiveXControlPtr m_control;
    std::u16string m_invokeId;
    std::u16string m_progId;
};
