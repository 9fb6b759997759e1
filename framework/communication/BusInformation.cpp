// The persistence operations shared by both bus-information forms, the
// reading and writing of the element, and the factory by protocol id.
#include "framework/communication/BusInformation.h"

#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/communication/Profibus/MasterSlaveBusInfo.h"
#include "framework/foundation/BusInformationPrototypeMap.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

namespace {

constexpr const OLECHAR* kProfibusProtocolId = u"036D1499-387B-11D4-86E1-00E0987270B9";
constexpr const OLECHAR* kHartProtocolId = u"036D1498-387B-11D4-86E1-00E0987270B9";

// Shared start of each text CElementText builds; it opens BusInformation, which kClosing must end.
constexpr const OLECHAR* kOpening =
    u"<BusInformation xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >\n";
constexpr const OLECHAR* kClosing = u"</BusInformation>";

IXMLDOMDocument2Ptr LoadUnvalidated(const _bstr_t& xml)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
    return document;
}

} // namespace

// Parses inside the handler set, so a failure leaves as an exception.
void CBusInformation::LoadFromXML(const _bstr_t& xml)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CBusInformation::ReadFromXML"), [&] {
        Parse(xml);
        // Reached only if Parse returned; after a throw the flag keeps its former value.
        m_dirty = false;
    });
}

_bstr_t CBusInformation::WriteToXML()
{
    return GetXML();
}

// Returns one text per field, in the order of `fields`. If `presence` selects nothing, all texts
// are empty and even required fields are not looked up.
std::vector<_bstr_t> CBusInformation::ReadFields(const _bstr_t& xml, const OLECHAR* presence,
                                                 std::span<const FieldQuery> fields)
{
    std::vector<_bstr_t> texts(fields.size());
    const IXMLDOMDocument2Ptr document = LoadUnvalidated(xml);
    if (!XMLDomCalls::SelectFirst(document, presence))
        return texts;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        texts[i] = CXMLUtilities::GetNodeValue(document, fields[i].xpath, fields[i].required);
        // The number is discarded and the text returned as read; the conversion serves only as a
        // base-10 check.
        if (fields[i].address)
            static_cast<void>(CConversions::to_ulong(texts[i], 10));
    }
    return texts;
}

// Leaves the start tag open, so attributes must be added before Close and nothing after it.
CBusInformation::CElementText::CElementText(const OLECHAR* element) : m_text(kOpening)
{
    m_text += u'<';
    m_text += element;
    m_text += u' ';
}

_bstr_t CBusInformation::CElementText::WithoutAddress()
{
    return _bstr_t(std::u16string(kOpening) + kClosing);
}

// Writes the attribute even for an empty value, as name=''.
CBusInformation::CElementText& CBusInformation::CElementText::Always(const OLECHAR* name, const _bstr_t& value)
{
    m_text += name;
    m_text += u"='";
    // Besides the markup characters, white space other than blanks goes as
    // character references: a parser reads it back as blanks otherwise.
    const _bstr_t escaped = CStringUtilities::EscapeAttributeValue(value);
    // Runs after the escaping; the other way round, the ampersand of "&#9;" would be escaped
    // itself.
    for (const char16_t c : escaped.view())
    {
        switch (c)
        {
        case u'\t': m_text += u"&#9;"; break;
        case u'\n': m_text += u"&#10;"; break;
        case u'\r': m_text += u"&#13;"; break;
        default: m_text += c;
        }
    }
    // The trailing blank separates the next attribute.
    m_text += u"' ";
    return *this;
}

CBusInformation::CElementText& CBusInformation::CElementText::WhenSet(const OLECHAR* name, const _bstr_t& value)
{
    if (value.length() != 0)
        Always(name, value);
    return *this;
}

// Ends the element and then BusInformation. It appends to the kept text, so a second call would
// add both endings again.
_bstr_t CBusInformation::CElementText::Close()
{
    m_text += u"/>\n";
    m_text += kClosing;
    return _bstr_t(std::u16string_view(m_text));
}

// Raises E_POINTER if the text has no BusInformation element.
IXMLDOMNodePtr CBusInformation::ElementOf(const _bstr_t& xml)
{
    const IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(LoadUnvalidated(xml), u"//BusInformation");
    if (!element)
        _com_issue_error(E_POINTER);
    IXMLDOMNodePtr copy;
    // VARIANT_TRUE copies attributes and children too; the copy has no parent.
    XMLDomCalls::Check(element->cloneNode(VARIANT_TRUE, &copy));
    return copy;
}

// The two built-in ids are tried first, so a prototype registered under one of them is not
// reached. The caller owns the result and must expect null for an unknown id.
std::unique_ptr<CBusInformation> CreateBusInformation(const _bstr_t& protocolId)
{
    if (CStringUtilities::IsEqual(protocolId, kProfibusProtocolId, true))
        return std::make_unique<CMasterSlaveBusInfo>();
    if (CStringUtilities::IsEqual(protocolId, kHartProtocolId, true))
        return std::make_unique<CSlaveAddressInfo>();
    if (const CBusInformation* prototype = GetBusInformationPrototypeMap().Find(protocolId))
        return prototype->Clone();
    return nullptr;
}
