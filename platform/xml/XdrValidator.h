// XdrValidator: one validation of one parsed document against XDR schemas,
// keyed by namespace URI.
//
// Every element is looked at, in document order. An element whose namespace
// has a schema is checked against the ElementType of its local name there:
// its declared attributes (required, typed, defaults filled in at the end of
// the map), undeclared attributes (invalid only under model="closed"), its
// content kind and its content model. An element or attribute in an
// "x-schema:" namespace without a schema is invalid; other namespaces are not
// checked. Ids must be unique and idrefs must name one.
//
// A namespace that is not among the given schemas is looked for once per
// validation in the directory of a schema that refers to it, as the file named
// after "x-schema:". Only a plain file name is read: a name holding /, \ or
// ".." is refused, so no reference leaves that directory. The validator keeps
// the schemas it uses alive, whatever happens to the cache meanwhile. It is
// used by one thread, for one document, once.
//
//   XdrValidator validator(entries);   // namespace URI -> schema
//   XmlValidationError error;
//   if (FAILED(validator.Validate(document, error))) ... error.reason, error.line ...
#pragma once

#include "platform/xml/XdrSchema.h"
#include "platform/xml/XmlValidator.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class XmlDocument;
class XmlNode;

class XdrValidator
{
public:
    using Schemas = std::vector<std::pair<std::u16string, std::shared_ptr<const XdrSchema>>>;

    /// Validates against `schemas` (namespace URI, schema), which it keeps.
    explicit XdrValidator(const Schemas& schemas);

    /// S_OK when the document is valid (defaults are then filled in); otherwise
    /// XML_E_INVALID, with the offending element's position and the reason in `error`.
    [[nodiscard]] HRESULT Validate(XmlDocument& document, XmlValidationError& error);

private:
    // An idref value, checked once every id of the document is known.
    struct PendingReference
    {
        const XmlNode* element;
        std::u16string attribute;
        std::u16string id;
    };

    /// The schema of `uri`; null when there is none, and then `why` (if given) tells the reason
    /// in a sentence.
    const XdrSchema* Find(std::u16string_view uri, std::u16string* why);
    /// The schema of `uri` from the directory of a schema used so far that refers to it.
    const XdrSchema* LoadReferenced(std::u16string_view uri, std::u16string* why);

    bool CheckElement(XmlNode& element);
    bool CheckAttributes(XmlNode& element, const XdrElementType& type);
    bool CheckContent(const XmlNode& element, const XdrElementType& type);
    bool CheckModel(const XmlNode& element, const XdrElementType& type, const std::vector<const XmlNode*>& children);
    /// The type check of a value, and its part in ids and idrefs. `attribute` is empty for element text.
    bool CheckValue(const XmlNode& element, std::u16string_view attribute, const XdrDatatype& datatype,
                    std::u16string_view value);
    bool CheckReferences();
    void AddDefault(XmlNode& element, const XdrAttributeUse& use, const std::u16string& value);
    bool Fail(const XmlNode& element, std::u16string reason);

    // given, and loaded here (null: failed)
    std::map<std::u16string, std::shared_ptr<const XdrSchema>, std::less<>> m_schemas;
    std::map<std::u16string, std::u16string, std::less<>> m_failures;       // why a namespace has no schema
    std::map<std::u16string, std::u16string, std::less<>> m_referencedFrom; // namespace -> directory to look in
    std::set<const XdrSchema*> m_used;                                      // whose references are noted
    std::map<std::u16string, const XmlNode*> m_ids;
    std::vector<PendingReference> m_references;
    XmlValidationError* m_error = nullptr;
};
