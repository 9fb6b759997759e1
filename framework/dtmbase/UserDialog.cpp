// The frame's standard user message: the document and its hand-over.
#include "framework/dtmbase/UserDialog.h"

#include "framework/dtmbase/IContainerServices.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComError.h"
#include "platform/xml/MsXml.h"

namespace {

// The empty attributes are filled by ShowDialog, which looks them up by path, so they must exist
// here; the buttons and the default button stay as written.
constexpr const OLECHAR* kUserMessageTemplate =
    u"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserMessageSchema.xml' "
    u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTUserMessage messageType='' messageButtons='buttonsOk' "
    u"messageDefault='buttonOk' title='' ><TextLine fdt:string=''/></FDTUserMessage></FDT>";

} // namespace

CUserDialog::CUserDialog(IContainerServices* containerServices) : m_containerServices(containerServices) {}

CUserDialog::~CUserDialog() = default;

void CUserDialog::ShowDialog(FdtMessageType type, const _bstr_t& title, const _bstr_t& text)
{
    // Checked before any document work, so a missing frame is reported ahead of any XML error.
    if (!m_containerServices)
        _com_issue_error(E_POINTER);
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, kUserMessageTemplate, false, GetNullNamespaceManager());
    // The texts are set as node values and not pasted into the template, so characters such as <
    // and & are escaped when the document is written out.
    CXMLUtilities::SetNodeValue(document, u"//TextLine/@fdt:string", text);
    CXMLUtilities::SetNodeValue(document, u"//FDTUserMessage/@title", title);
    CXMLUtilities::SetNodeValue(document, u"//FDTUserMessage/@messageType", FdtEnums::MessageTypeToString(type));
    const _bstr_t message = XMLDomCalls::NodeXml(document);
    // Validates the very text that is handed over; a throw here keeps the frame from being called.
    GetXMLLoader()->Validate(DTM_LOCATION(u"CUserDialog::ShowDialog"), message, true);
    static_cast<void>(m_containerServices->UserDialog(message));
}
