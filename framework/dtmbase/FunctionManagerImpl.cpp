// The function manager: the functions document, the status update, the
// function calls and the building of elements and call documents.
#include "framework/dtmbase/FunctionManagerImpl.h"

#include "framework/dtmbase/FunctionActiveX.h"
#include "framework/dtmbase/FunctionBase.h"
#include "framework/dtmbase/IDTMBaseCallback.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/Translator.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <string_view>

namespace {

// The same URI is the default namespace of kInitialDocument, so elements that NewFunctionsElement
// creates belong to the same vocabulary as the Functions element they are appended to.
constexpr const OLECHAR* kFunctionsNamespace = u"x-schema:DTMFunctionsSchema.xml";
constexpr const OLECHAR* kFunctionCallNamespace = u"x-schema:DTMFunctionCallSchema.xml";
constexpr const OLECHAR* kOperationPhaseNamespace = u"x-schema:FDTOperationPhaseSchema.xml";

// The root declares the fdt and appId prefixes because elements added later carry fdt:name and
// appId:ApplicationId. The empty Functions element is the parent AddElementAndFunction looks for,
// so it has to exist before the first Add call.
constexpr const OLECHAR* kInitialDocument =
    u"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    u"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' >\t<Functions label='---' fdt:name='' help=''>\t"
    u"</Functions></FDT>";

// Both attributes are present but empty because BuildFunctionCall fills them through SetNodeValue,
// which changes what exists and creates nothing. Dropping one here would leave it out of the calls
// built from this text.
constexpr const OLECHAR* kFunctionCallTemplate =
    u"<?xml version='1.0'?>\t\t <FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
    u"xmlns:func='x-schema:DTMFunctionsSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
    u"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' >\t\t <FDTFunctionCall func:functionId='' "
    u"ops:operationPhase='' />\t\t </FDT>";

/// The query of every element of a function id.
_bstr_t FunctionQuery(LONG functionId)
{
    _bstr_t query(u"//*[@functionId='");
    query += CConversions::long_to_string(functionId);
    query += u"']";
    return query;
}

// New elements and status updates share this spelling of a boolean. CheckFunctionAvailable
// compares the stored text with "1", so true has to be written that way.
_bstr_t Flag(bool value)
{
    return CConversions::bool_to_string(value);
}

/// Adds `name` = `value` at the end of `element`'s attributes.
void AppendAttribute(IXMLDOMNode* element, const OLECHAR* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(element, _bstr_t(), name, value);
}

/// A new element `name` (in `namespaceURI`) with the attributes in order.
IXMLDOMNodePtr NewElement(IXMLDOMDocument2* document, const _bstr_t& name, const _bstr_t& namespaceURI,
                          std::initializer_list<std::pair<const OLECHAR*, _bstr_t>> attributes)
{
    const IXMLDOMNodePtr element = XMLDomCalls::CreateElementNode(document, name, namespaceURI);
    if (!element)
        _com_issue_error(E_FAIL);
    // The attributes are added in list order, so the order callers write them in is the order they
    // are created in.
    for (const auto& [attribute, value] : attributes)
        AppendAttribute(element, attribute, value);
    return element;
}

/// The application id element of a standard function, made by its qualified name alone.
IXMLDOMNodePtr NewApplicationId(IXMLDOMDocument2* document, FdtStandardFunction standardFunction)
{
    return NewElement(document, u"appId:ApplicationId", _bstr_t(),
                      {{u"applicationId", FdtEnums::StandardFunctionToString(standardFunction)}});
}

} // namespace

CFunctionManagerImpl::CFunctionManagerImpl() = default;

CFunctionManagerImpl::~CFunctionManagerImpl()
{
    // Members are destroyed in reverse order of declaration, which would release the document
    // before the function objects. Clearing the map here makes the functions go first, while the
    // document is still held.
    m_functions.clear();
    m_document = nullptr;
}

// Must run before functions are registered or added: RegisterFunction hands over m_status, and the
// Add methods m_uiManager, as they are at that moment, and later changes are not passed on. A
// second call replaces the document but leaves the registered functions and their ids in place.
void CFunctionManagerImpl::Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                                      IDTMBaseCallback* owner)
{
    m_status = status;
    m_notification = notification;
    m_uiManager = uiManager;
    m_owner = owner;
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, kInitialDocument, false, GetNullNamespaceManager());
    m_document = document;
}

// ---------------------------------------------------------------------------
// The document

void CFunctionManagerImpl::LoadTemplate(const _bstr_t& functions)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, functions, false, GetFdtCommonNamespaceManager());
    TakeTemplate(document);
}

void CFunctionManagerImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromFile(document, path, false, GetFdtCommonNamespaceManager());
    TakeTemplate(document);
}

void CFunctionManagerImpl::TakeTemplate(IXMLDOMDocument2Ptr document)
{
    // Translated before it replaces the old one, so a failure keeps the old one whole.
    CTranslator().TranslateAttributeValues(document);
    // Elements appended by the Add methods go with the old document, while their objects stay
    // registered and their ids stay taken. They show again only if the new text has elements of
    // those ids. Until the next UpdateFunctionStatus the enabled values are those of the loaded
    // text, and CheckFunctionAvailable decides by them.
    m_document = document;
}

IXMLDOMDocument2Ptr CFunctionManagerImpl::GetDocument()
{
    return m_document;
}

FdtOperationPhase CFunctionManagerImpl::GetOperationPhase(const _bstr_t& operationPhase)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, operationPhase, false, GetFdtCommonNamespaceManager());
    // The text was loaded without validation, so the namespace is what tells an operation-phase
    // document from other well-formed XML.
    GetXMLLoader()->CheckNamespace(document, kOperationPhaseNamespace);
    // This preset is the answer for a missing attribute or an unknown word: the node is read as
    // optional and the outcome of the conversion is not examined.
    FdtOperationPhase phase = FdtOperationPhase::NotSupported;
    FdtEnums::OperationPhaseFromString(CXMLUtilities::GetNodeValue(document, u"//@operationPhase", false), phase);
    return phase;
}

void CFunctionManagerImpl::UpdateFunctionStatus(FdtOperationPhase phase)
{
    // Tested ahead of the loop so that a missing document is reported even when no function is
    // registered.
    if (!m_document)
        _com_issue_error(E_POINTER);
    // The loop goes over objects, not elements. With ids 2 and 5 registered and elements of ids 2,
    // 2 and 9, both elements of 2 are written, 5 matches nothing, and 9 keeps what the document
    // says.
    for (const auto& [functionId, function] : m_functions)
    {
        for (const IXMLDOMNodePtr& element : XMLDomCalls::SelectAll(m_document, FunctionQuery(functionId)))
        {
            // SetNodeValue changes only what the element has.
            CXMLUtilities::SetNodeValue(element, u"Status/@enabled", Flag(function->IsEnabled(phase)));
            CXMLUtilities::SetNodeValue(element, u"Status/@visible", Flag(function->IsVisible(phase)));
            CXMLUtilities::SetNodeValue(element, u"Status/@checked", Flag(function->IsChecked(phase)));
            // A function without a label of its own leaves the element's text alone, so a label
            // translated by TakeTemplate survives the update. The same holds for the name below.
            if (function->HasLabel())
                CXMLUtilities::SetNodeValue(element, u"./@label", function->GetLabel());
            if (function->HasName())
                CXMLUtilities::SetNodeValue(element, u"./@fdt:name", function->GetName());
        }
    }
}

_bstr_t CFunctionManagerImpl::GetXML(const _bstr_t& operationPhase)
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CFunctionManagerImpl::GetXML"), [&] {
        // Tested before the phase is parsed, so an uninitialized manager reports this error
        // whatever the argument holds.
        if (!m_document)
            throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::GetXML"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
        const FdtOperationPhase phase = GetOperationPhase(operationPhase);
        UpdateFunctionStatus(phase);
        // The owner comes last so that its edits stand over the statuses just written and reach
        // the returned text. It edits m_document itself, so an enabled value it changes also
        // counts in later CheckFunctionAvailable calls, until the next update writes that
        // attribute again.
        if (m_owner)
            m_owner->UpdateFunctionsDocument(m_document, phase);
        return XMLDomCalls::NodeXml(m_document);
    });
}

// ---------------------------------------------------------------------------
// Function calls

LONG CFunctionManagerImpl::GetFunctionId(const _bstr_t& functionCall)
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CFunctionManagerImpl::GetFunctionId"), [&] {
        IXMLDOMDocument2Ptr document;
        // Unlike the other loads here, this one asks for validation, since the text is a call
        // handed in from outside the manager.
        GetXMLLoader()->LoadFromString(document, functionCall, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(document, kFunctionCallNamespace);
        const IXMLDOMNodePtr functionId = XMLDomCalls::SelectFirst(document, u"//@func:functionId");
        // Zero is not treated specially by the callers: it is looked up like other ids, so a call
        // without an id is refused as not found unless something carries id 0.
        if (!functionId)
            return LONG{0};
        _variant_t value;
        XMLDomCalls::Check(functionId->get_nodeValue(&value));
        return static_cast<LONG>(value); // a text that is no 32-bit number raises its COM error
    });
}

IFunction* CFunctionManagerImpl::FindFunction(LONG functionId)
{
    const auto found = m_functions.find(functionId);
    // The pointer is borrowed from the map. Entries are not removed before the destructor runs, so
    // it stays valid as long as the manager does.
    return found == m_functions.end() ? nullptr : found->second.get();
}

IFunction* CFunctionManagerImpl::FindFunctionForCall(const _bstr_t& functionCall)
{
    return FindFunction(GetFunctionId(functionCall));
}

bool CFunctionManagerImpl::CheckFunctionAvailable(LONG functionId, bool print)
{
    // Stays false when the element is missing or when something inside the logged block throws, so
    // both cases end in the same refusal below.
    bool available = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CFunctionManagerImpl::CheckFunctionAvailable"), Tag(), [&] {
        const IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(m_document, FunctionQuery(functionId));
        if (!element)
            return;
        const auto isOne = [&](const OLECHAR* xpath) {
            return CXMLUtilities::GetNodeValue(element, xpath, false) == _bstr_t(u"1");
        };
        // Function elements carry printable and StandardFunction elements
        // printableStandardFunction, so either one set to "1" is enough. The print check does not
        // look at Status/@enabled; a missing attribute counts as no.
        available =
            print ? isOne(u"./@printable") || isOne(u"./@printableStandardFunction") : isOne(u"./Status/@enabled");
    });
    // Thrown outside the logged block on purpose: inside it, Log would swallow the exception and
    // the caller would carry on.
    if (!available)
        throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::CheckFunctionAvailable"), ERR_FUNCTION_NOT_FOUND,
                             CConversions::long_to_string(functionId));
    return true;
}

void CFunctionManagerImpl::ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall)
{
    const LONG functionId = GetFunctionId(functionCall);
    // Judged by the status last written into the document, not by asking the function again. A
    // function whose state has changed since the last GetXML or UpdateFunctionStatus is still
    // accepted or refused by the old value.
    CheckFunctionAvailable(functionId, false);
    IFunction* const function = FindFunction(functionId);
    // A cast of a null pointer gives null, so an id without an object passes both casts and
    // reaches the owner below. This test comes first, so an object that is both a user interface
    // and a command is refused.
    if (dynamic_cast<IFunctionActiveXInfo*>(function))
    {
        _bstr_t details = CConversions::long_to_string(functionId);
        details += u" (is user interface!)";
        throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::ExecuteFunction"), ERR_FUNCTION_NOT_FOUND, details);
    }
    if (auto* const command = dynamic_cast<IFunctionCommand*>(function))
    {
        command->Execute(invokeId, m_notification); // the command reports its end
        return;
    }

    // These defaults decide what the frame hears when there is no owner, or when the owner throws
    // before setting them: the function finished, without success.
    bool result = false;
    bool handled = false;
    CBaseException held;
    if (m_owner)
    {
        // The exception is held rather than let through, so that the finish signal below is still
        // sent. If the owner throws with handled still false, the frame first gets
        // SignalFunctionFinished(invokeId, false) and then the error.
        held = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CFunctionManagerImpl::ExecuteFunction"), [&] {
            _bstr_t resultText; // not used
            result = m_owner->OnInvokeFunction(functionId, invokeId, resultText, handled);
        });
    }
    // An owner that sets handled takes over reporting the end; signalling here as well would end
    // the same invocation twice.
    if (!handled && m_notification)
        m_notification->SignalFunctionFinished(invokeId, result);
    if (held.HasError())
        throw held; // its trace names this function already
}

_bstr_t CFunctionManagerImpl::FindActiveXProgId(const _bstr_t& functionCall)
{
    // Only the registered objects are consulted, not the document, so a function shown as disabled
    // still names its control.
    auto* const userInterface = dynamic_cast<IFunctionActiveXInfo*>(FindFunctionForCall(functionCall));
    if (!userInterface)
        throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::FindActiveXProgId"), ERR_FUNCTION_NOT_FOUND,
                             functionCall);
    return userInterface->GetProgId();
}

_bstr_t CFunctionManagerImpl::FindActiveXClassId(const _bstr_t& functionCall)
{
    const _bstr_t progId = FindActiveXProgId(functionCall);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId, &clsid)))
        throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::FindActiveXClassId"), ERR_INVALID_ACTIVEX_PROGID,
                             progId);
    LPOLESTR registryForm = nullptr;
    const HRESULT hr = StringFromCLSID(clsid, &registryForm);
    if (FAILED(hr))
        _com_issue_error(hr);
    // The registry form has 38 characters, braces included. Taking 38 - 2 = 36 characters from
    // position 1 leaves the bare id.
    const std::u16string_view braced(registryForm);
    const _bstr_t classId(braced.substr(1, braced.size() - 2));
    // The view braced points into this buffer and must not be used from here on; classId holds its
    // own copy.
    CoTaskMemFree(registryForm);
    return classId;
}

// ---------------------------------------------------------------------------
// Registration and building

void CFunctionManagerImpl::RequireFreeId(LONG functionId)
{
    // The Add methods call this before they build or append anything, so a taken id leaves the
    // document untouched. The error names RegisterFunction as its location whichever method asked.
    if (m_functions.contains(functionId))
        throw CBaseException(DTM_LOCATION(u"CFunctionManagerImpl::RegisterFunction"), ERR_INVALID_KEY, _bstr_t());
}

void CFunctionManagerImpl::RegisterFunction(std::unique_ptr<IFunction>&& function)
{
    if (!function)
        _com_issue_error(E_POINTER);
    const LONG functionId = function->GetId();
    RequireFreeId(functionId);
    // Only functions derived from CFunctionBase receive the status object; other IFunction
    // implementations are registered as they are. Registering creates no element, so the function
    // shows only where the document has its id.
    if (auto* const base = dynamic_cast<CFunctionBase*>(function.get()))
        base->SetStatus(m_status);
    m_functions.emplace(functionId, std::move(function));
}

IXMLDOMNodePtr
CFunctionManagerImpl::NewFunctionsElement(const _bstr_t& name,
                                          std::initializer_list<std::pair<const OLECHAR*, _bstr_t>> attributes)
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    const IXMLDOMNodePtr element = NewElement(m_document, name, kFunctionsNamespace, attributes);
    const _bstr_t no = Flag(false);
    // Every flag starts as off, so a new function is refused by CheckFunctionAvailable until an
    // UpdateFunctionStatus enables it. The attributes have to exist from the start, because that
    // update does not create them.
    CXMLUtilities::AppendChild(
        element,
        NewElement(m_document, u"Status", kFunctionsNamespace,
                   {{u"toggle", no}, {u"checked", no}, {u"hidden", no}, {u"enabled", no}, {u"separator", no}}),
        false, false);
    return element;
}

// The id doubles as the name, so id 12 gives fdt:name='12' until the object supplies a name. The
// label stays empty here; the object's label arrives with the next UpdateFunctionStatus.
IXMLDOMNodePtr CFunctionManagerImpl::NewFunctionElement(LONG functionId, bool printable, bool resizable)
{
    const _bstr_t id = CConversions::long_to_string(functionId);
    const _bstr_t empty(u"");
    if (!resizable)
        return NewFunctionsElement(u"Function", {{u"fdt:name", id},
                                                 {u"help", empty},
                                                 {u"printable", Flag(printable)},
                                                 {u"label", empty},
                                                 {u"hasGUI", Flag(false)},
                                                 {u"functionId", id}});
    return NewFunctionsElement(u"Function", {{u"fdt:name", id},
                                             {u"help", empty},
                                             {u"printable", Flag(printable)},
                                             {u"label", empty},
                                             {u"hasGUI", Flag(true)},
                                             {u"resizable", Flag(true)},
                                             {u"functionId", id}});
}

template <class Function>
Function* CFunctionManagerImpl::AddElementAndFunction(IXMLDOMNode* element, std::unique_ptr<Function> function,
                                                      FunctionAvailability availability)
{
    CXMLUtilities::AppendChildAt(m_document, u"//Functions", element, false, false);
    // Taken before the move, which leaves function empty.
    Function* const added = function.get();
    // The argument converts to a temporary unique_ptr of IFunction, so if this threw, the function
    // would be destroyed and its element would remain in the document. That is why callers must
    // check the id before they get here.
    RegisterFunction(std::move(function)); // the id was found free
    added->SetAvailability(availability);
    return added;
}

CFunctionBase* CFunctionManagerImpl::AddFunction(LONG functionId, const _bstr_t& label,
                                                 FunctionAvailability availability, bool printable)
{
    RequireFreeId(functionId);
    // The element and the object are both complete before AddElementAndFunction starts, so a
    // failure in creating either one leaves the document and the registrations as they were.
    CFunctionBase* const function = AddElementAndFunction(NewFunctionElement(functionId, printable, false),
                                                          std::make_unique<CFunctionBase>(functionId), availability);
    function->SetLabel(label);
    return function;
}

CFunctionActiveX* CFunctionManagerImpl::AddResizableFunction(LONG functionId, const _bstr_t& label,
                                                             const _bstr_t& progId, FunctionAvailability availability,
                                                             bool printable)
{
    RequireFreeId(functionId);
    // The control's ProgID is kept by the function object and not written to the element;
    // FindActiveXProgId later gets it from there.
    CFunctionActiveX* const function =
        AddElementAndFunction(NewFunctionElement(functionId, printable, true),
                              std::make_unique<CFunctionActiveX>(functionId, progId, m_uiManager), availability);
    function->SetLabel(label);
    return function;
}

CFunctionActiveX* CFunctionManagerImpl::AddStandardFunction(LONG functionId, FdtStandardFunction standardFunction,
                                                            const _bstr_t& progId, FunctionAvailability availability,
                                                            bool printable)
{
    RequireFreeId(functionId);
    const _bstr_t id = CConversions::long_to_string(functionId);
    const IXMLDOMNodePtr element =
        NewFunctionsElement(u"StandardFunction", {{u"fdt:name", id},
                                                  {u"help", _bstr_t(u"")},
                                                  {u"printableStandardFunction", Flag(printable)},
                                                  {u"functionId", id}});
    // Added while the element is still detached, after the Status child that NewFunctionsElement
    // put in. The element has no label attribute, which is why this method takes no label and sets
    // none.
    CXMLUtilities::AppendChild(element, NewApplicationId(m_document, standardFunction), false, false);
    return AddElementAndFunction(element, std::make_unique<CFunctionActiveX>(functionId, progId, m_uiManager),
                                 availability);
}

_bstr_t CFunctionManagerImpl::CreateFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                                                 FdtStandardFunction standardFunction)
{
    // Without the check a call is built for whatever id is given, registered or not. With it, the
    // answer depends on the status last written into the document.
    if (check)
        CheckFunctionAvailable(functionId, false);
    return BuildFunctionCall(functionId, phase, standardFunction);
}

_bstr_t CFunctionManagerImpl::CreatePrintFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                                                      FdtStandardFunction standardFunction)
{
    if (check)
        CheckFunctionAvailable(functionId, true);
    return BuildFunctionCall(functionId, phase, standardFunction);
}

_bstr_t CFunctionManagerImpl::BuildFunctionCall(LONG functionId, FdtOperationPhase phase,
                                                FdtStandardFunction standardFunction)
{
    // Each call starts from a fresh copy of the template, so nothing of an earlier call can remain
    // and m_document is not involved.
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, kFunctionCallTemplate, false, GetNullNamespaceManager());
    const IXMLDOMNodePtr call = XMLDomCalls::SelectFirst(document, u"//FDTFunctionCall");
    CXMLUtilities::SetNodeValue(call, u"@func:functionId", CConversions::long_to_string(functionId));
    CXMLUtilities::SetNodeValue(call, u"@ops:operationPhase", FdtEnums::OperationPhaseToString(phase));
    // A plain function's call keeps an empty FDTFunctionCall element; a standard function's call
    // gets one ApplicationId child. The id and the standard function are not compared with each
    // other, so the caller must pass a matching pair.
    if (standardFunction != kNoStandardFunction)
        CXMLUtilities::AppendChild(call, NewApplicationId(document, standardFunction), false, true);
    return XMLDomCalls::NodeXml(document);
}

_bstr_t CFunctionManagerImpl::Tag()
{
    // The null test lets CheckFunctionAvailable log under an empty tag when no status object was
    // given.
    return m_status ? m_status->GetTag() : _bstr_t();
}
