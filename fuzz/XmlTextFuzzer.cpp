// Fuzz target: loadXML of UTF-16 text, the parser behind every document the
// frame and the user interfaces hand in.
//
// Promises checked: a load succeeds or fails with a parse error inside the
// text; the text written as a UTF-16LE file with its byte order mark loads
// alike; a loaded document's text loads again to the same text; the first
// elements' own texts load alone and read as they do inside the document.
#include "XmlFuzzSupport.h"

#include "framework/foundation/LittleEndian.h"

namespace {

const TempDirectory g_folder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    IXMLDOMDocument2Ptr document = fuzz::NewDocument();
    const bool loaded = fuzz::LoadText(document, text);
    fuzz::CheckParseError(document, loaded, text.size());

    std::string file = "\xFF\xFE";
    CLittleEndian::AppendUtf16(file, text);
    IXMLDOMDocument2Ptr fromFile = fuzz::NewDocument();
    const bool fileLoaded = fuzz::LoadFile(fromFile, g_folder, file);
    fuzz::CheckLoadedAlike(document, loaded, fromFile, fileLoaded, "a text and its UTF-16LE file load apart");
    if (!loaded)
        return 0;
    fuzz::CheckReloads(document);
    fuzz::CheckElementsStandAlone(document, 8);
    return 0;
}
