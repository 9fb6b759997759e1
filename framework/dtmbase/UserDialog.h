// CUserDialog: shows the frame's standard user message with one OK button.
//
// Builds an FDT user-message document (message type, title, one text line,
// the buttons "buttonsOk" with the default "buttonOk"), validates it against
// the loaded FDT schemas and hands it to the frame through the container
// services, waiting as long as the frame's dialog call lasts. The frame's
// answer is not looked at. Made on the stack for each message.
//
//   CUserDialog(containerServices).ShowDialog(FdtMessageType::MessageExclamation, u"DTM",
//                                             u"Function was executed synchronously.");
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"

class IContainerServices;

/// Runs on its caller's thread (the frame's thread or a device-part worker).
class CUserDialog
{
public:
    /// `containerServices` is borrowed for the dialog's life.
    explicit CUserDialog(IContainerServices* containerServices);
    virtual ~CUserDialog();
    CUserDialog(const CUserDialog&) = delete;
    CUserDialog& operator=(const CUserDialog&) = delete;

    /// Shows `text` under `title`; a type outside the four FDT types shows as
    /// information. An invalid document throws 526 and shows nothing. A state that
    /// admits no frame dialog, or a frame that fails it, is logged by the container
    /// services and not reported here. Without container services, the COM error
    /// E_POINTER.
    void ShowDialog(FdtMessageType type, const _bstr_t& title, const _bstr_t& text);

private:
    IContainerServices* const m_containerServices; // not owned
};
