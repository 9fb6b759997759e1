// Helpers for the tests of the XML loader and node utilities: documents from
// text, the text of nodes, and the failure a call raises.
//
//   IXMLDOMDocument2Ptr document = xmltest::Parse(u"<a b='1'/>");
//   EXPECT_EQ(xmltest::Xml(document), "<a b=\"1\"/>");
//   EXPECT_EQ(xmltest::RaisedCode([&] { ... }), ERR_INVALID_XPATH);
#pragma once

#include "framework/foundation/BaseException.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"
#include "platform/xml/MsXml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace xmltest {

inline std::string U8(const _bstr_t& text)
{
    return Utf16ToUtf8(text.view());
}

/// The document of `text`, loaded without validation; a failure fails the test.
inline IXMLDOMDocument2Ptr Parse(std::u16string_view text, const INamespaceManager& manager = GetNullNamespaceManager())
{
    IXMLDOMDocument2Ptr document;
    try
    {
        GetXMLLoader()->LoadFromString(document, _bstr_t(text), false, manager);
    }
    catch (const CBaseException& e)
    {
        ADD_FAILURE() << "not loaded: " << U8(e.GetDetails());
    }
    return document;
}

inline std::string Xml(IXMLDOMNode* node)
{
    _bstr_t xml;
    EXPECT_EQ(node->get_xml(xml.GetAddress()), S_OK);
    return U8(xml);
}

inline IXMLDOMNodePtr Select(IXMLDOMNode* node, const char16_t* query)
{
    IXMLDOMNodePtr found;
    EXPECT_TRUE(SUCCEEDED(node->selectSingleNode(_bstr_t(query), &found)));
    return found;
}

/// The property "SelectionNamespaces" of the document as text.
inline std::string SelectionNamespaces(IXMLDOMDocument2* document)
{
    _variant_t value;
    EXPECT_EQ(document->getProperty(_bstr_t(u"SelectionNamespaces"), &value), S_OK);
    return U8(static_cast<_bstr_t>(value));
}

/// The CBaseException that `call` raises; none when it completes.
template <class Call>
std::optional<CBaseException> Raised(Call&& call)
{
    try
    {
        call();
    }
    catch (const CBaseException& e)
    {
        return e;
    }
    return std::nullopt;
}

/// The code of the CBaseException that `call` raises; 0 when it raises none.
template <class Call>
int RaisedCode(Call&& call)
{
    const std::optional<CBaseException> e = Raised(call);
    return e ? e->GetErrorCode() : 0;
}

/// The HRESULT of the COM error that `call` raises; S_OK when it raises none.
template <class Call>
HRESULT RaisedComError(Call&& call)
{
    try
    {
        call();
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    return S_OK;
}

} // namespace xmltest
