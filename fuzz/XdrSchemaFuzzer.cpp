// Fuzz target: the XDR schema text itself, read by the schema cache's `add`,
// and the validation of a document against the schema read.
//
// Input: the schema file's bytes, then (after a line "--") the text of a
// document to validate against it; the schema is "x-schema:Fuzz.xml" and may
// refer to the fixture types as "x-schema:Types.xml". Promises checked: `add`
// succeeds or fails with a description and leaves the cache as it was; an
// added schema's root reads back and loads; a validated document's text
// validates again and reads the same.
#include "XmlFuzzSupport.h"

#include "platform/com/ErrorInfo.h"

namespace {

const TempDirectory g_folder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool typesCopied = [] {
        std::filesystem::copy_file(DTM_FUZZ_XML_FIXTURES "/Types.xml", g_folder.Path() / "Types.xml");
        return true;
    }();
    (void)typesCopied;

    const auto parts = fuzz::SplitParts<char>(fuzz::BytesOf(data, size), 2);
    const _bstr_t path = g_folder.Write("Fuzz.xml", parts[0]);

    IXMLDOMSchemaCollectionPtr cache;
    FUZZ_CHECK(SUCCEEDED(CoCreateInstance(CLSID_XMLSchemaCache30, nullptr, CLSCTX_ALL, IID_IXMLDOMSchemaCollection,
                                          reinterpret_cast<void**>(&cache))),
               "no schema cache could be made");
    const _bstr_t namespaceUri(u"x-schema:Fuzz.xml");
    const HRESULT added = cache->add(namespaceUri, _variant_t(path));
    LONG length = -1;
    FUZZ_CHECK(cache->get_length(&length) == S_OK, "the cache has no length");
    if (added != S_OK)
    {
        FUZZ_CHECK(added == E_FAIL, "a refused schema fails with another code");
        FUZZ_CHECK(length == 0, "a refused schema is kept");
        IErrorInfoPtr info;
        FUZZ_CHECK(GetErrorInfo(0, &info) == S_OK && info, "a refused schema is not described");
        _bstr_t description;
        info->GetDescription(description.GetAddress());
        FUZZ_CHECK(description.length() > 0, "a refused schema is described by an empty text");
        return 0;
    }
    FUZZ_CHECK(length == 1, "an added schema is not in the cache");

    IXMLDOMNodePtr root;
    FUZZ_CHECK(cache->get(namespaceUri, &root) == S_OK && root, "an added schema has no root");
    IXMLDOMDocument2Ptr copy = fuzz::NewDocument();
    FUZZ_CHECK_TEXT(fuzz::LoadText(copy, fuzz::XmlOf(root)), "an added schema's root does not load", fuzz::XmlOf(root));

    const std::u16string text = Utf8ToUtf16(parts[1]);
    IXMLDOMDocument2Ptr document = fuzz::NewValidatingDocument(cache);
    const bool loaded = fuzz::LoadText(document, text);
    fuzz::CheckParseError(document, loaded, text.size());
    if (loaded)
        fuzz::CheckReloads(document, cache);
    return 0;
}
