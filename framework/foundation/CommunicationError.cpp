// Building and recognising communication-error documents.
#include "framework/foundation/CommunicationError.h"

#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLWriter.h"

#include "platform/com/Variant.h"

namespace {

// Writes a communication error as a small XML document and, in the other direction, loads a text
// and searches it for such an element. Both paths share this namespace text, which must stay the
// same for the query to match what was written. The query's prefix is bound through the namespace
// manager handed to the loader.
constexpr const OLECHAR* kDataTypesNamespace = u"x-schema:FDTDataTypesSchema.xml";

} // namespace

void BuildCommunicationErrorDocument(_bstr_t& xml, FdtCommunicationError error, const _bstr_t& tag,
                                     const _bstr_t& errorCode, const _bstr_t& descriptor, const _bstr_t& rootNamespace)
{
    CXMLWriter writer;
    if (rootNamespace.length() == 0)
        writer.AddElement(u"FDT");
    else
        writer.AddElementNS(u"FDT", rootNamespace);
    // Written with the prefix, so queries for "fdt:CommunicationError" match it.
    writer.AddElementNS(u"fdt:CommunicationError", kDataTypesNamespace);
    writer.SetAttribute(u"communicationError", _variant_t(FdtEnums::CommunicationErrorToString(error)));
    writer.SetAttribute(u"tag", _variant_t(tag));
    if (errorCode.length() > 0)
        writer.SetAttribute(u"errorCode", _variant_t(errorCode));
    if (descriptor.length() > 0)
        writer.SetAttribute(u"descriptor", _variant_t(descriptor));
    xml = writer.GetXML();
}

bool ContainsCommunicationError(const _bstr_t& xml)
{
    CNamespaceManager namespaces;
    namespaces.AddNamespace(u"fdt", kDataTypesNamespace);
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, xml, false, namespaces);
    IXMLDOMNode* found = nullptr;
    const HRESULT hr = document->selectSingleNode(_bstr_t(u"//fdt:CommunicationError"), &found);
    // The false takes over the returned reference without adding one. Wrapping the pointer before
    // the check means it is released even if Check throws.
    const IXMLDOMNodePtr node(found, false);
    XMLDomCalls::Check(hr);
    // A query without a match leaves the pointer null, which is an ordinary false and not an
    // error.
    return node != nullptr;
}
