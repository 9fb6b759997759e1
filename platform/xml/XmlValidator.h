// IXmlDocumentValidator: the seam through which a schema collection checks
// the documents that are loaded with it.
//
// A document's load (loadXML, load) parses the text into its tree. Then, when
// validateOnParse is true and the document's `schemas` object answers
// IXmlDocumentValidator, the loader hands it the document. The validator
// walks the tree (XmlNode, XmlDocument), may add default attributes, and
// either accepts it or fails the load with an error that becomes the
// document's parseError, like a parse error. Any other schemas object
// validates nothing.
//
//   class XMLSchemaCache final : public IXMLDOMSchemaCollection, public IXmlDocumentValidator { ... };
//   HRESULT XMLSchemaCache::ValidateDocument(XmlDocument& document, XmlValidationError& error)
//   {
//       XmlNode* root = document.DocumentElement();
//       ...
//       error.reason = u"Element 'Device' is not declared.";
//       error.line = element.SourceLine();
//       error.linepos = element.SourceColumn();
//       return XML_E_INVALID;
//   }
#pragma once

#include "platform/xml/MsXml.h"

#include <string>

class XmlDocument;

/// Why a document is invalid. The loader adds the source line's text and the offset.
struct XmlValidationError
{
    /// The parseError code; XML_E_INVALID unless the validator chooses another.
    HRESULT code = XML_E_INVALID;
    /// One English line naming the element or attribute and the rule it breaks.
    std::u16string reason;
    /// The source position of the offending element (XmlNode::SourceLine/SourceColumn).
    LONG line = 0;
    LONG linepos = 0;
};

struct IXmlDocumentValidator : IUnknown
{
    /// Checks the freshly parsed tree of `document`, adding default attributes where the
    /// schema gives them. S_OK when the document is valid; any failure fails the load
    /// with `error`. Called on the loading thread, once per load.
    virtual HRESULT ValidateDocument(XmlDocument& document, XmlValidationError& error) = 0;

protected:
    ~IXmlDocumentValidator() = default;
};
DTM_DECLARE_INTERFACE_ID(IXmlDocumentValidator, "23CE134D-21DF-406E-8CF5-5425DD6A851D")

DTM_SMARTPTR_TYPEDEF(IXmlDocumentValidator);
