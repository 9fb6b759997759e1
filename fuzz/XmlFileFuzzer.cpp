// Fuzz target: `load` of a file's bytes, with byte order marks and declared
// encodings, the way schemas, templates and localisation files are read.
//
// Promises checked: a load succeeds or fails with a parse error; a file of
// plain UTF-8 loads as its text does with loadXML; a loaded document's text
// loads again to the same text, and so does that text when it is written to a
// file as UTF-8 or as UTF-16LE, each with its byte order mark.
#include "XmlFuzzSupport.h"

#include "framework/foundation/LittleEndian.h"

namespace {

const TempDirectory g_folder;

/// The text written as a file in `encoding` loads to the same text.
void CheckFileReloads(const std::u16string& text, const std::string& encoded, const char* encoding)
{
    IXMLDOMDocument2Ptr again = fuzz::NewDocument();
    FUZZ_CHECK_TEXT(fuzz::LoadFile(again, g_folder, encoded), encoding, text);
    const std::u16string reloaded = fuzz::XmlOf(again);
    FUZZ_CHECK_TEXT(reloaded == text, encoding, text + u"\n" + reloaded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IXMLDOMDocument2Ptr document = fuzz::NewDocument();
    const std::string_view bytes = fuzz::BytesOf(data, size);
    const bool loaded = fuzz::LoadFile(document, g_folder, bytes);
    fuzz::CheckParseError(document, loaded, std::nullopt);

    // Plain UTF-8 without a byte order mark or an encoding declaration loads as its text does.
    const bool plainUtf8 = Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes && !bytes.starts_with("\xEF\xBB\xBF") &&
                           bytes.find("encoding") == std::string_view::npos &&
                           !bytes.starts_with(std::string_view("<\0", 2));
    if (plainUtf8)
    {
        IXMLDOMDocument2Ptr fromText = fuzz::NewDocument();
        const bool textLoaded = fuzz::LoadText(fromText, Utf8ToUtf16(bytes));
        fuzz::CheckLoadedAlike(document, loaded, fromText, textLoaded, "a UTF-8 file and its text load apart");
    }
    if (!loaded)
        return 0;
    fuzz::CheckReloads(document);

    const std::u16string text = fuzz::XmlOf(document);
    CheckFileReloads(text, "\xEF\xBB\xBF" + Utf16ToUtf8(text), "the text does not reload from a UTF-8 file");
    std::string utf16 = "\xFF\xFE";
    CLittleEndian::AppendUtf16(utf16, text);
    CheckFileReloads(text, utf16, "the text does not reload from a UTF-16LE file");
    return 0;
}
