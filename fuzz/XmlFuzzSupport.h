// What the XML fuzz targets share: documents made through the class table,
// loads that answer whether they succeeded, the facts of a parse error and
// the round trip every loaded document promises (its text loads again to the
// same text).
//
// Only the programs under fuzz/ include it.
//
//   IXMLDOMDocument2Ptr document = fuzz::NewDocument();
//   if (fuzz::LoadText(document, text)) fuzz::CheckReloads(document);
#pragma once

#include "FuzzSupport.h"

#include "tests/framework/foundation/TempDirectory.h"

#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/Activation.h"
#include "platform/xml/MsXml.h"

#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

/// A new empty document; aborts the run when none can be made.
inline IXMLDOMDocument2Ptr NewDocument()
{
    IXMLDOMDocument2Ptr document;
    const HRESULT hr = CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                        reinterpret_cast<void**>(&document));
    FUZZ_CHECK(SUCCEEDED(hr) && document, "no document could be made");
    return document;
}

/// loadXML of `text`; whether it loaded. The call and the flag must agree.
inline bool LoadText(IXMLDOMDocument2* document, std::u16string_view text)
{
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document->loadXML(_bstr_t(text), &loaded);
    FUZZ_CHECK((hr == S_OK) == (loaded == VARIANT_TRUE), "loadXML answers one thing and flags another");
    FUZZ_CHECK(hr == S_OK || hr == S_FALSE, "loadXML fails as a call");
    return loaded == VARIANT_TRUE;
}

/// `load` of a file of `bytes` written to `folder`; whether it loaded. The call and
/// the flag must agree.
inline bool LoadFile(IXMLDOMDocument2* document, const TempDirectory& folder, std::string_view bytes)
{
    const _bstr_t path = folder.Write("input.xml", std::string(bytes));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document->load(_variant_t(path), &loaded);
    FUZZ_CHECK((hr == S_OK) == (loaded == VARIANT_TRUE), "load answers one thing and flags another");
    FUZZ_CHECK(hr == S_OK || hr == S_FALSE, "load fails as a call");
    return loaded == VARIANT_TRUE;
}

/// The error code of the document's last load.
inline LONG ErrorCodeOf(IXMLDOMDocument2* document)
{
    IXMLDOMParseErrorPtr error;
    LONG code = 0;
    if (SUCCEEDED(document->get_parseError(&error)) && error)
        error->get_errorCode(&code);
    return code;
}

/// The document's text.
inline std::u16string XmlOf(IXMLDOMNode* node)
{
    return std::u16string(XMLDomCalls::NodeXml(node).view());
}

/// The parse error of the last load, checked against what its interface promises:
/// code 0 and no position after a success; otherwise a code, a reason and, for a
/// text of `length` code units, a position inside the text (file loads pass
/// std::nullopt: their positions count the decoded text).
inline void CheckParseError(IXMLDOMDocument2* document, bool loaded, std::optional<std::size_t> length)
{
    IXMLDOMParseErrorPtr error;
    FUZZ_CHECK(document->get_parseError(&error) == S_OK && error, "no parse error object");
    LONG code = 0, line = 0, linepos = 0, filepos = 0;
    _bstr_t reason;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&linepos);
    error->get_filepos(&filepos);
    error->get_reason(reason.GetAddress());
    if (loaded)
    {
        FUZZ_CHECK(code == 0, "a successful load leaves an error code");
        return;
    }
    FUZZ_CHECK(FAILED(code), "a failed load has no error code");
    FUZZ_CHECK(reason.length() > 0, "a failed load gives no reason");
    FUZZ_CHECK(line >= 0 && linepos >= 0 && filepos >= 0, "a parse error lies before the text");
    if (line > 0)
        FUZZ_CHECK(linepos >= 1, "a parse error with a line has no position in it");
    if (length)
        FUZZ_CHECK(static_cast<std::size_t>(filepos) <= *length, "a parse error lies beyond the text");
}

/// A new empty document that validates its loads against `schemas`.
inline IXMLDOMDocument2Ptr NewValidatingDocument(IXMLDOMSchemaCollection* schemas)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    FUZZ_CHECK(document->putref_schemas(_variant_t(static_cast<IUnknown*>(schemas))) == S_OK,
               "a document refuses a schema cache");
    return document;
}

/// One text loaded by two routes: `first` (whose load gave `loaded`) and `second`,
/// whose load gave `secondLoaded`, both load to the same text or both fail with
/// the same code. `what` names the routes.
inline void CheckLoadedAlike(IXMLDOMDocument2* first, bool loaded, IXMLDOMDocument2* second, bool secondLoaded,
                             const char* what)
{
    FUZZ_CHECK(secondLoaded == loaded && ErrorCodeOf(second) == ErrorCodeOf(first), what);
    if (loaded)
        FUZZ_CHECK(XmlOf(second) == XmlOf(first), what);
}

/// The document's text loads into a new document (validated against `schemas`
/// when given), whose text is the same.
inline void CheckReloads(IXMLDOMDocument2* document, IXMLDOMSchemaCollection* schemas = nullptr)
{
    const std::u16string first = XmlOf(document);
    IXMLDOMDocument2Ptr again = schemas ? NewValidatingDocument(schemas) : NewDocument();
    FUZZ_CHECK_TEXT(LoadText(again, first), "the text of a loaded document does not load", first);
    const std::u16string second = XmlOf(again);
    FUZZ_CHECK_TEXT(second == first, "the text of a loaded document reloads to another text", first + u"\n" + second);
}

/// The first few elements' own texts load alone and read as they do inside the
/// document (they carry the declarations they need).
inline void CheckElementsStandAlone(IXMLDOMDocument2* document, std::size_t elements)
{
    std::size_t checked = 0;
    for (const IXMLDOMNodePtr& element : XMLDomCalls::SelectAll(document, u"//*"))
    {
        if (checked++ == elements)
            break;
        const std::u16string text = XmlOf(element);
        IXMLDOMDocument2Ptr alone = NewDocument();
        FUZZ_CHECK_TEXT(LoadText(alone, text), "the text of an element does not load alone", text);
        IXMLDOMElementPtr root;
        FUZZ_CHECK(alone->get_documentElement(&root) == S_OK && root, "an element's text has no element");
        const std::u16string again = XmlOf(root);
        FUZZ_CHECK_TEXT(again == text, "an element's text loads alone to another text", text + u"\n" + again);
    }
}

} // namespace fuzz
