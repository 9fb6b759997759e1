// Fuzz target: the binary language file loader
// (CLanguageSupportImpl::SetLanguageFromBinaryFile) on a file of the input's
// bytes.
//
// Promises checked: the load never fails on the content; the language id is
// the file's first 32-bit number (none for a file of 4 bytes or less); every
// whole record (key and text, each with count, units and terminator) is in the
// table, a later record of a key replacing an earlier one, each text read up
// to its first NUL.
#include "FuzzSupport.h"

#include "tests/framework/foundation/TempDirectory.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/LanguageSupportImpl.h"
#include "framework/foundation/LittleEndian.h"

#include "platform/win32/CrtText.h"

#include <map>
#include <set>

namespace {

const TempDirectory g_folder;

/// The whole records of a language file, as they should be in the table, and the
/// keys of a last record that is cut short (the table may hold them or not).
struct Records
{
    std::map<std::u16string, std::u16string> texts;
    std::set<std::u16string> uncertain;
};

std::u16string UpToNul(std::u16string text)
{
    text.resize(std::min(text.find(u'\0'), text.size()));
    return text;
}

Records ReadRecords(std::string_view file)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(file.data());
    const std::uint64_t end = file.size();
    Records records;
    // A string at `at`: its units and where the next field starts; false when it does not fit.
    auto string = [&](std::uint64_t at, std::u16string& text, std::uint64_t& next) {
        if (at + 4 > end)
            return false;
        const std::uint64_t count = CLittleEndian::Read(bytes + at, 4);
        if (at + 4 + 2 * count > end)
            return false;
        text = UpToNul(CLittleEndian::ReadUtf16(bytes + at + 4, count));
        next = at + 4 + 2 * count + 2;
        return true;
    };
    std::uint64_t at = 4;
    while (at < end)
    {
        std::u16string key, text;
        std::uint64_t afterKey = 0, afterText = 0;
        if (!string(at, key, afterKey))
            break;
        if (afterKey > end || !string(afterKey, text, afterText) || afterText > end)
        {
            records.uncertain.insert(key);
            break;
        }
        records.texts.insert_or_assign(key, text);
        at = afterText;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file = fuzz::BytesOf(data, size);
    const _bstr_t path = g_folder.Write("language.bin", std::string(file));

    CLanguageSupportImpl table;
    try
    {
        table.SetLanguageFromBinaryFile(path, false);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a readable language file fails to load", {});
    }

    const std::u16string expectedId =
        size > 4 ? FormatUInt32(static_cast<std::uint32_t>(CLittleEndian::Read(data, 4))) : u"";
    FUZZ_CHECK(table.GetLanguageId().view() == expectedId, "the language id is not the file's first number");

    const Records records = ReadRecords(file);
    for (const auto& [key, text] : records.texts)
    {
        if (records.uncertain.count(key))
            continue;
        _bstr_t found;
        FUZZ_CHECK_TEXT(table.TryGetText(_bstr_t(std::u16string_view(key)), found), "a whole record is missing", key);
        FUZZ_CHECK_TEXT(found.view() == text, "a record's text reads as another text", key);
    }
    return 0;
}
