// Fuzz target: the validating load, a document text checked against the
// project's fixture XDR schemas while it loads (defaults filled in).
//
// Promises checked: a load succeeds or fails with a parse error inside the
// text; a validated document's text validates again and reads the same (its
// defaults are in place), and loads the same without validation too.
#include "XmlFuzzSupport.h"

namespace {

/// The cache of every fixture schema, made once and kept to the end of the run.
IXMLDOMSchemaCollection* MakeCache()
{
    static constexpr const char* kSchemas[] = {
        DTM_FUZZ_XML_FIXTURES "/Types.xml",
        DTM_FUZZ_XML_FIXTURES "/Document.xml",
        DTM_FUZZ_FOUNDATION_FIXTURES "/fixtures/TestTypesSchema.xml",
        DTM_FUZZ_FOUNDATION_FIXTURES "/fixtures/TestDeviceSchema.xml",
        DTM_FUZZ_FOUNDATION_FIXTURES "/userinfo/FDTUserInformationSchema.xml",
        DTM_FUZZ_DOCUMENTS_FIXTURES "/protocols/FDTDataTypesSchema.xml",
        DTM_FUZZ_DOCUMENTS_FIXTURES "/protocols/DTMProtocolsSchema.xml",
    };
    IXMLDOMSchemaCollectionPtr cache;
    FUZZ_CHECK(SUCCEEDED(CoCreateInstance(CLSID_XMLSchemaCache30, nullptr, CLSCTX_ALL, IID_IXMLDOMSchemaCollection,
                                          reinterpret_cast<void**>(&cache))),
               "no schema cache could be made");
    for (const char* path : kSchemas)
    {
        const std::string_view view(path);
        const std::u16string name = Utf8ToUtf16(view.substr(view.rfind('/') + 1));
        FUZZ_CHECK(cache->add(_bstr_t(u"x-schema:" + name), _variant_t(Utf8ToUtf16(path).c_str())) == S_OK,
                   "a fixture schema does not load");
    }
    return cache.Detach();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static IXMLDOMSchemaCollection* const cache = MakeCache();
    const std::u16string text = fuzz::TextOf(data, size);
    IXMLDOMDocument2Ptr document = fuzz::NewValidatingDocument(cache);
    const bool loaded = fuzz::LoadText(document, text);
    fuzz::CheckParseError(document, loaded, text.size());
    if (!loaded)
        return 0;
    fuzz::CheckReloads(document, cache);
    fuzz::CheckReloads(document);
    return 0;
}
