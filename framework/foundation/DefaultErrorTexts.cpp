// The built-in English error texts, one per ErrorCode.
#include "framework/foundation/DefaultErrorTexts.h"

#include "framework/foundation/ErrorCode.h"

namespace {

// Supplies a built-in English text for an error code. The constant table pairs codes with
// literals, the constructor copies its rows into a map through AddText, and GetText afterwards
// answers from that map alone. A code without an entry gets a fixed marker text instead of an
// exception, so a lookup made while reporting one failure does not raise a second one for the
// missing entry.
struct DefaultText
{
    ErrorCode code;
    const OLECHAR* text;
};

// The order of the rows does not affect lookups, since they are keyed by code when loaded. Each
// code should stand here once: with two rows for the same code, the later one would win without
// notice. A new code needs its own row, or GetText answers the marker text for it. The array takes
// its length from the rows, so no count has to be kept in step.
constexpr DefaultText kDefaultTexts[] = {
    {ERR_NOT_SPECIFIED, u"Not specified"},
    {ERR_INVALID_INDEX, u"Invalid index"},
    {ERR_INVALID_CONVERSION, u"Invalid conversion"},
    {ERR_OUT_OF_MEMORY, u"Out of memory"},
    {ERR_UNKNOWN_ERROR, u"Unknown error"},
    {ERR_INTERNAL_IMPLEMENTATION, u"Internal implementation error"},
    {ERR_INVALID_STATE_TRANSITION, u"Invalid state transition"},
    {ERR_MISSING_RESOURCE, u"Missing Resource"},
    {ERR_LANGUAGE_NOT_SUPPORTED, u"Language is not supported"},
    {ERR_MISSING_REGISTRY_ENTRY, u"Missing Registry Entry"},
    {ERR_STREAM_ERROR, u"Stream error"},
    {ERR_INVALID_KEY, u"Invalid Key"},
    {ERR_ITEM_NOT_FOUND, u"Item was not found in the collection"},
    {ERR_REJECTED_BY_STATE_MACHINE, u"Operation rejected by the state machine"},
    {ERR_INVALID_XML_FORMAT, u"Invalid XML format"},
    {ERR_SCHEMA_PATH_NOT_AVAILABLE, u"FDT schema path is not available"},
    {ERR_CLASS_NOT_INITIALIZED, u"Class is not initialized"},
    {ERR_DATASET_LOCKED, u"DataSet is locked"},
    {ERR_FUNCTION_NOT_FOUND, u"Function not found"},
    {ERR_NOT_SUPPORTED, u"Not supported"},
    {ERR_FUNCTION_HAS_NO_ACTIVEX, u"Function does not support an ActiveX control"},
    {ERR_FUNCTION_HAS_NO_DOCUMENTATION, u"Function does not support documentation"},
    {ERR_COM_OBJECT_CREATION_FAILED, u"Failed to create a COM object"},
    {ERR_INVALID_ACTIVEX_PROGID, u"The ActiveX ProgId is not valid"},
    {ERR_NO_PROTOCOLS, u"No protocols available"},
    {ERR_DTM_HAS_OPEN_VIEWS, u"DTM has open view(s)"},
    {ERR_DTM_BUSY, u"DTM is busy"},
    {ERR_DTM_NOT_IN_TOPOLOGY, u"DTM is not found in the topology"},
    {ERR_INTERFACE_NOT_SUPPORTED, u"Requested interface is not supported"},
    {ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED, u"The parameter document was not accepted"},
    {ERR_INVALID_COMMUNICATION_POINTER, u"Invalid Communication Pointer"},
    {ERR_CANNOT_CREATE_OBJECT, u"Cannot create object"},
    {ERR_THREAD_CREATION_FAILED, u"Failed to create thread"},
    {ERR_MISSING_XML_ATTRIBUTE, u"Missing attribute in XML"},
    {ERR_INVALID_COMMUNICATION_REFERENCE, u"Invalid communication reference"},
    {ERR_INVOKE_ID_MODIFIED, u"InvokeId was modified"},
    {ERR_GIT_REGISTRATION_FAILED, u"Interface cannot be registered to the global interface table"},
    {ERR_COM_EXCEPTION, u"Catched COM wrapper exception"},
    {ERR_STD_EXCEPTION, u"Catched standard C++ exception"},
    {ERR_INVALID_ARGUMENT, u"Invalid function argument"},
    {ERR_XML_ELEMENT_NOT_FOUND, u"Expected XML element not found"},
    {ERR_TYPE_MISMATCH, u"Type mismatch"},
    {ERR_UNKNOWN_TYPE, u"Unknown type"},
    {ERR_INVALID_COMMUNICATION_DATA, u"Invalid communication data"},
    {ERR_INFORMATION_NOT_AVAILABLE, u"Requested information is not available"},
    {ERR_PROTOCOL_NOT_SUPPORTED, u"Protocol is not supported"},
    {ERR_INVALID_XPATH, u"Invalid XPath"},
    {ERR_INVALID_TAG_CHARACTER, u"Tag contains an invalid character"},
    {ERR_UNKNOWN_PARAMETER, u"Unknown Parameter"},
    {ERR_DATASET_CANNOT_BE_LOCKED, u"DataSet cannot be locked"},
    {ERR_DATASET_CANNOT_BE_UNLOCKED, u"DataSet cannot be unlocked"},
    {ERR_FDT_COMMUNICATION_ERROR, u"FDT communication error"},
    {ERR_DPV1_ERROR_CODE, u"DPV1 error code"},
    {ERR_TIMEOUT, u"Timeout"},
    {ERR_CONNECTION_ABORTED, u"Connection aborted"},
    {ERR_REQUEST_DENIED, u"Request denied"},
    {ERR_NO_RESPONSE, u"No response available"},
    {ERR_CHANNEL_PARAMETERS_NOT_ACCEPTED, u"Channel parameters not accepted"},
    {ERR_NO_JOB_FOR_REQUEST, u"No job found for request"},
    {ERR_UNSUPPORTED_FDT_VERSION, u"Unsupported FDT version"},
    {ERR_MISSING_FILE, u"Missing File"},
    {ERR_SCHEMA_VERSION, u"Schema version error"},
    {ERR_PROTOCOL_SCHEMA_NOT_FOUND, u"Protocol specific schema not found"},
    {ERR_DEVICE_TYPE_NOT_SUPPORTED, u"Device type not supported"},
    {ERR_CHANNEL_SCAN_FAILED, u"Channel scan operation failed"},
    {ERR_CHANNEL_PROTECTED, u"Channel is protected and cannot be modified"},
    {ERR_NO_CONNECTION, u"No connection is established"},
    {ERR_UNEXPECTED_RESPONSE, u"Unexpected response received"},
    {ERR_INSUFFICIENT_COM_MARSHALING, u"Insufficient COM marshaling"},
    {ERR_UNEXPECTED_FILE_CONTENT, u"The file content is unexpected"},
    {ERR_CHANNEL_NOT_FOUND, u"The requested channel object was not found"},
    {ERR_FRAME_CALL_FAILED, u"Call to Frame Application returned an error or was not accepted"},
    {ERR_UNKNOWN_EXPORTED_VARIABLE, u"Unknown exported variable detected in parameters document"},
    {ERR_USER_LEVEL_PERMISSION, u"Permission not granted due to user level"},
};

} // namespace

CDefaultErrorTextsImpl::CDefaultErrorTextsImpl()
{
    // The loop covers the whole table, so a row added above is picked up without a change here.
    // Each literal becomes a _bstr_t in the call, and the map holds texts of that type, not
    // pointers into the table.
    for (const DefaultText& entry : kDefaultTexts)
        AddText(entry.code, entry.text);
}

void CDefaultErrorTextsImpl::AddText(WORD code, const _bstr_t& text)
{
    // The index operator creates a missing entry and overwrites an existing one, so adding a text
    // under a known code replaces the earlier text.
    m_texts[code] = text;
}

_bstr_t CDefaultErrorTextsImpl::GetText(WORD code) const
{
    // A lookup by find leaves the map unchanged for an unknown code; the index operator would
    // insert an empty text and is not available in a const method.
    const auto found = m_texts.find(code);
    // ERR_TIMEOUT gives "Timeout", while a code without an entry gives "_not_found_". The marker
    // is not empty, so a caller cannot detect a missing entry by testing for an empty text.
    return found != m_texts.end() ? found->second : _bstr_t(u"_not_found_");
}
