// The loaders of the language table: localisation documents of the device
// parts' shape as text and as file, and binary language files built byte by
// byte, including damaged and hostile ones and files that cannot be read.
#include "framework/foundation/LanguageSupportImpl.h"

#include "framework/foundation/BaseException.h"
#include "tests/framework/foundation/BinaryLanguageFile.h"
#include "tests/framework/foundation/TempDirectory.h"

#include "platform/com/Utf.h"
#include "platform/win32/FileRead.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace {

/// The code and trace of the CBaseException that `load` raises; none when it completes.
template <class Load>
std::optional<CBaseException> FailureOf(Load&& load)
{
    // Only CBaseException is turned into a result. Any other exception leaves this function and
    // fails the test that called it.
    try
    {
        load();
    }
    catch (const CBaseException& e)
    {
        // Returned by value, so the test can still examine code, details and trace after the
        // handler has ended.
        return e;
    }
    return std::nullopt;
}

/// A localisation document of the device parts' shape: English and German,
/// a key given twice, and a German locale whose parent has no key.
constexpr const char16_t* kLocalisation = uR"(<?xml version="1.0" encoding="utf-8"?>
<localization>
  <metadata>
    <version number="1.0"><date>2024-05-01</date></version>
    <languages>
      <language lcid="1033" code="en">English</language>
      <language lcid="1031" code="de">Deutsch</language>
      <language lcid="1036" code="fr">Français</language>
    </languages>
  </metadata>
  <descriptions>
    <string key="IDS_DEVICE"><locale code="en">Device</locale><locale code="de">Gerät</locale></string>
    <string key="IDS_RANGE"><locale code="en">Range</locale><locale code="de">Bereich</locale></string>
    <string key="IDS_RANGE"><locale code="de">Messbereich</locale></string>
    <locale code="de">without key</locale>
  </descriptions>
</localization>)";

/// Each XML load starts from a table holding "old" and an English IDS_DEVICE.
class LocalisationTest : public testing::Test
{
protected:
    LocalisationTest()
    {
        // "old" does not occur in kLocalisation, so it shows whether a load cleared the table.
        // IDS_DEVICE does occur there, so it shows whether a load replaced a text. AddText sets no
        // language, which is why the refused loads can expect an empty language id.
        m_table.AddText(u"old", u"Old");
        m_table.AddText(u"IDS_DEVICE", u"Device");
    }

    /// The failure of loading `languageId` from kLocalisation.
    std::optional<CBaseException> LoadFails(const _bstr_t& text, const _bstr_t& languageId, bool keep)
    {
        // Loads whatever document is passed as `text`, and does so into the shared m_table. A load
        // that unexpectedly succeeded would therefore also change what the following cases find.
        return FailureOf([&] { m_table.SetLanguageFromString(text, languageId, keep); });
    }

    // GoogleTest builds a new fixture object for each test, so neither texts, nor the remembered
    // source, nor files carry over from one test to the next.
    CLanguageSupportImpl m_table;
    TempDirectory m_folder;
};

TEST_F(LocalisationTest, KeepFalseLeavesOnlyTheNewLanguage)
{
    // The LCID is resolved in two steps: 1031 selects the language row with code "de", and that
    // code then selects the locales, each stored under the key of its enclosing string element.
    // IDS_RANGE has two German locales, "Bereich" and later "Messbereich", and the later one
    // stays.
    m_table.SetLanguageFromString(kLocalisation, u"1031", false);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1031"));
    EXPECT_EQ(m_table.GetText(u"IDS_DEVICE"), _bstr_t(u"Gerät"));
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Messbereich")) << "a later locale of the same key wins";
    EXPECT_FALSE(m_table.HasText(u"old"));
    EXPECT_FALSE(m_table.HasText(u"")) << "a locale without keyed parent adds nothing";
}

TEST_F(LocalisationTest, KeepTrueAddsAndReplaces)
{
    // With keep true the new texts are merged in: "Device" gives way to "Gerät" under the same
    // key, while "old", which the document does not mention, survives.
    m_table.SetLanguageFromString(kLocalisation, u"1031", true);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1031"));
    EXPECT_EQ(m_table.GetText(u"IDS_DEVICE"), _bstr_t(u"Gerät"));
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Messbereich"));
    EXPECT_EQ(m_table.GetText(u"old"), _bstr_t(u"Old"));
}

TEST_F(LocalisationTest, LocalesWithoutKeyedParentLoadNothingButSetTheLanguage)
{
    // 1036 is listed with code "fr", but no locale in the document carries that code. The load
    // still counts as successful: it sets the language and, with keep false, clears the earlier
    // texts, which leaves the table without IDS_DEVICE.
    m_table.SetLanguageFromString(kLocalisation, u"1036", false);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1036"));
    EXPECT_FALSE(m_table.HasText(u"IDS_DEVICE"));
    EXPECT_FALSE(m_table.HasText(u"old"));
}

TEST_F(LocalisationTest, RefusedLoadsLeaveTheTextsUnchanged)
{
    // The LCID has to match a listed one character for character: " 1033" is refused although 1033
    // is listed, because the blank is not trimmed. The refused id comes back unaltered in the
    // details.
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* languageId;
        WORD code;
        const char16_t* details; // null: not compared
    } cases[] = {
        {"unlisted LCID", kLocalisation, u"1040", ERR_LANGUAGE_NOT_SUPPORTED, u"1040"},
        {"LCID with an apostrophe", kLocalisation, u"10'33", ERR_LANGUAGE_NOT_SUPPORTED, u"10'33"},
        {"LCID with a blank", kLocalisation, u" 1033", ERR_LANGUAGE_NOT_SUPPORTED, u" 1033"},
        {"empty LCID", kLocalisation, u"", ERR_LANGUAGE_NOT_SUPPORTED, u""},
        {"text that is not XML", u"<localization>", u"1033", ERR_INVALID_XML_FORMAT, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Keep false is the stricter choice here: if the table were cleared before the language
        // had been found, "old" would be gone after the failure.
        const auto failure = LoadFails(c.text, c.languageId, false);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetErrorCode(), c.code);
        if (c.details)
        {
            EXPECT_EQ(failure->GetDetails(), _bstr_t(c.details));
        }
        const std::u16string trace(failure->GetLocation().view());
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test. The pattern stops after the colon, which keeps the test independent of the source
        // line recorded there.
        EXPECT_EQ(trace.rfind(u"CLanguageSupportImpl::SetLanguageFromString (LanguageSupportImpl.cpp:", 0), 0u)
            << testing::PrintToString(trace);
        EXPECT_EQ(m_table.GetText(u"IDS_DEVICE"), _bstr_t(u"Device"));
        EXPECT_TRUE(m_table.HasText(u"old"));
        // Still empty because no load has succeeded on this table: a refused load must not leave
        // its language id behind either.
        EXPECT_EQ(m_table.GetLanguageId().length(), 0u);
    }
}

TEST_F(LocalisationTest, ALanguageCodeIsComparedAsTextNeverReadAsAQuery)
{
    // The code of language 1033 is the row's; locales carry it, the codes it
    // names as a query would, or both.
    const struct
    {
        const char* name;
        std::u16string code;
        std::u16string text; // of IDS_DEVICE after loading 1033
    } cases[] = {
        {"ordinary", u"en", u"exact"},
        {"with an apostrophe", u"it's", u"exact"},
        {"a union in disguise", u"a']|//locale[@code='b", u"exact"},
        {"nested predicates", u"x' and //*[//*[//*[//*[//*[//*[.]]]]]] and .='", u"exact"},
    };
    // Pasted between the quotes of a query such as locale[@code='...'], the third code would turn
    // into locale[@code='a']|//locale[@code='b'] and select the locales a and b. The document
    // holds locales a, b and x as bait for this, and only the one whose code equals the whole
    // string contains "exact".
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The code as an attribute value in double quotes, apostrophes kept.
        std::u16string document = u"<localization><languages><language lcid=\"1033\" code=\"" + c.code +
                                  u"\"/></languages><descriptions><string key=\"IDS_DEVICE\">"
                                  u"<locale code=\"a\">a</locale><locale code=\"b\">b</locale>"
                                  u"<locale code=\"x\">x</locale><locale code=\"" +
                                  c.code + u"\">exact</locale></string></descriptions></localization>";
        // Keep false matters between the cases: it removes the "exact" stored by the previous one,
        // which could otherwise hide a load that matched nothing. The codes are pasted into the
        // document unescaped, so a new case must not contain a double quote, an ampersand or a
        // less-than sign.
        m_table.SetLanguageFromString(_bstr_t(std::u16string_view(document)), u"1033", false);
        EXPECT_EQ(std::u16string(m_table.GetText(u"IDS_DEVICE").view()), c.text);
    }
}

TEST_F(LocalisationTest, TheSameFileAndLanguageAreNotReadAgain)
{
    // Holds the whole document with all its languages, converted because the file declares UTF-8.
    const std::string english = Utf16ToUtf8(kLocalisation);
    const _bstr_t path = m_folder.Write("localisation.xml", english);
    m_table.SetLanguageFromFile(path, u"1033", false);
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Range"));

    std::string changed = english;
    // The 7 is the length of ">Range<". The angle brackets tie the match to the element's content,
    // and the first hit is the English locale.
    changed.replace(changed.find(">Range<"), 7, ">Span<");
    m_folder.Write("localisation.xml", changed);
    // Path and LCID equal those of the last load, so the call returns with the old text although
    // the file now says "Span". Keep false does not force a reread.
    m_table.SetLanguageFromFile(path, u"1033", false);
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Range")) << "same path and LCID: not reread";

    // Only the latest pair of path and LCID is remembered. Loading 1031 replaces the pair, so the
    // following request for 1033 differs from it and reads the changed file, even though 1033 was
    // loaded from this path before.
    m_table.SetLanguageFromFile(path, u"1031", true);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1031"));
    m_table.SetLanguageFromFile(path, u"1033", true);
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Span")) << "another LCID rereads";

    // The string load brings "Range" back and discards the remembered file. If it did not, the
    // next call would find the same path and LCID, skip the read and leave "Range" in place.
    m_table.SetLanguageFromString(kLocalisation, u"1033", true);
    m_table.SetLanguageFromFile(path, u"1033", true);
    EXPECT_EQ(m_table.GetText(u"IDS_RANGE"), _bstr_t(u"Span")) << "a text load forgets the file";
}

TEST_F(LocalisationTest, FileFailuresCarryTheLoaderTrace)
{
    const _bstr_t path = m_folder.Write("localisation.xml", Utf16ToUtf8(kLocalisation));
    const struct
    {
        const char* name;
        _bstr_t path;
        const char16_t* languageId;
        WORD code;
    } cases[] = {
        {"missing file", m_folder.PathOf("missing.xml"), u"1033", ERR_INVALID_XML_FORMAT},
        {"unlisted LCID", path, u"1040", ERR_LANGUAGE_NOT_SUPPORTED},
        {"LCID with an apostrophe", path, u"10'33", ERR_LANGUAGE_NOT_SUPPORTED},
    };
    // Keep false is passed here too, so the checks at the end of the loop also show that a failing
    // file load clears nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto failure = FailureOf([&] { m_table.SetLanguageFromFile(c.path, c.languageId, false); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetErrorCode(), c.code);
        const std::u16string trace(failure->GetLocation().view());
        // The trace starts with the public loader, and the inner function follows on a later line.
        // The outermost caller therefore comes first, not the place where the error arose.
        EXPECT_EQ(trace.rfind(u"CLanguageSupportImpl::SetLanguageFromFile (LanguageSupportImpl.cpp:", 0), 0u)
            << testing::PrintToString(trace);
        // The inner SetLanguage entry is checked just for refused languages; for the missing file
        // the test fixes only the beginning of the trace.
        if (c.code == ERR_LANGUAGE_NOT_SUPPORTED)
        {
            EXPECT_NE(trace.find(u"\nCLanguageSupportImpl::SetLanguage (LanguageSupportImpl.cpp:"),
                      std::u16string::npos);
        }
        EXPECT_EQ(m_table.GetText(u"IDS_DEVICE"), _bstr_t(u"Device"));
        EXPECT_TRUE(m_table.HasText(u"old"));
    }
}

/// A table holding one text before every load, so "unchanged" is visible.
class BinaryLanguageFileTest : public testing::Test
{
protected:
    BinaryLanguageFileTest() { m_table.AddText(u"old", u"Old"); }

    CLanguageSupportImpl m_table;
    TempDirectory m_folder;
};

TEST_F(BinaryLanguageFileTest, WellFormedFileReplacesOrExtendsTheTexts)
{
    // The file starts with the LCID, and each Record appends one key and its text. An empty key
    // and an empty text are both valid entries: HasText is what tells the empty text of IDS_B from
    // a key that is absent.
    const _bstr_t german = m_folder.Write(
        "de.bin",
        BinaryLanguageFile(1031).Record(u"IDS_A", u"Gerät").Record(u"", u"leer").Record(u"IDS_B", u"").Bytes());
    m_table.SetLanguageFromBinaryFile(german, true);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1031"));
    EXPECT_EQ(m_table.GetText(u"IDS_A"), _bstr_t(u"Gerät"));
    EXPECT_EQ(m_table.GetText(u""), _bstr_t(u"leer"));
    EXPECT_TRUE(m_table.HasText(u"IDS_B"));
    EXPECT_EQ(m_table.GetText(u"IDS_B"), _bstr_t(u""));
    EXPECT_TRUE(m_table.HasText(u"old")) << "keep true";

    // 4294967295 is 0xFFFFFFFF, the largest 32-bit value; formatted as a signed number it would
    // read "-1".
    const _bstr_t english =
        m_folder.Write("en.bin", BinaryLanguageFile(4294967295u).Record(u"IDS_A", u"Device").Bytes());
    m_table.SetLanguageFromBinaryFile(english, false);
    EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"4294967295")) << "the LCID as unsigned decimal";
    EXPECT_EQ(m_table.GetText(u"IDS_A"), _bstr_t(u"Device"));
    EXPECT_FALSE(m_table.HasText(u"old")) << "keep false";
    EXPECT_FALSE(m_table.HasText(u"IDS_B"));
}

TEST_F(BinaryLanguageFileTest, TheSameFileIsNotReadAgain)
{
    const _bstr_t path = m_folder.Write("a.bin", BinaryLanguageFile(1033).Record(u"k", u"first").Bytes());
    m_table.SetLanguageFromBinaryFile(path, true);
    // Both the LCID and the text differ from the first version, so a reread would show in either
    // of the two checks below.
    m_folder.Write("a.bin", BinaryLanguageFile(1031).Record(u"k", u"second").Bytes());
    // The path alone decides for binary files, since the language comes from within the file. Even
    // keep false leaves the table alone when the path is the one already loaded, so "old" has to
    // survive both rounds.
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        m_table.SetLanguageFromBinaryFile(path, keep);
        EXPECT_EQ(m_table.GetText(u"k"), _bstr_t(u"first"));
        EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1033"));
        EXPECT_TRUE(m_table.HasText(u"old"));
    }
}

// Damaged files: the complete records before the damage are loaded, nothing
// is read beyond the file, and no error is raised.
TEST_F(BinaryLanguageFileTest, DamagedFilesLoadTheRecordsBeforeTheDamage)
{
    // Each case extends a copy of this file, so record "a" is always intact ahead of the damage
    // and `good` itself stays unchanged.
    const BinaryLanguageFile good = BinaryLanguageFile(1033).Record(u"a", u"A");
    // The huge lengths are chosen for 32-bit arithmetic. 0x80000000 units of two bytes come to
    // 2^32 bytes, which wraps to 0; 0x7FFFFFFF becomes the same count once a terminator is added,
    // and 0xFFFFFFFF plus one is 0 at once. A bounds check computed in 32 bits could let them
    // pass. The two cut cases mark the exact limit: without the final terminator the record is
    // dropped, with one of its two bytes left it is still loaded.
    const struct
    {
        const char* name;
        std::string bytes;
        bool hasB;
    } cases[] = {
        {"complete", BinaryLanguageFile(good).Record(u"b", u"B").Bytes(), true},
        {"last record without its final terminator", BinaryLanguageFile(good).Record(u"b", u"B").Cut(2).Bytes(), false},
        {"last record with half its final terminator", BinaryLanguageFile(good).Record(u"b", u"B").Cut(1).Bytes(),
         true},
        {"key length 0x80000000", BinaryLanguageFile(good).UInt32(0x80000000u).Units(u"bb").Bytes(), false},
        {"key length 0xFFFFFFFF", BinaryLanguageFile(good).UInt32(0xFFFFFFFFu).Units(u"bb").Bytes(), false},
        {"text length 0x80000000", BinaryLanguageFile(good).String(u"b").UInt32(0x80000000u).Units(u"BBBB").Bytes(),
         false},
        {"text length 0xFFFFFFFF", BinaryLanguageFile(good).String(u"b").UInt32(0xFFFFFFFFu).Units(u"BBBB").Bytes(),
         false},
        {"text length 0x7FFFFFFF", BinaryLanguageFile(good).String(u"b").UInt32(0x7FFFFFFFu).Units(u"BBBB").Bytes(),
         false},
        {"a count cut short", BinaryLanguageFile(good).Bytes() + std::string("\x01\x00", 2), false},
        {"a key without its text", BinaryLanguageFile(good).String(u"b").Bytes(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table for each case is required, because all cases write to the same path and a
        // table that had already loaded it would skip the read.
        CLanguageSupportImpl table;
        table.SetLanguageFromBinaryFile(m_folder.Write("damaged.bin", c.bytes), false);
        // The LCID comes before the records, so damage further on does not prevent the language
        // from being set.
        EXPECT_EQ(table.GetLanguageId(), _bstr_t(u"1033"));
        EXPECT_EQ(table.GetText(u"a"), _bstr_t(u"A"));
        EXPECT_EQ(table.HasText(u"b"), c.hasB);
        if (c.hasB)
        {
            EXPECT_EQ(table.GetText(u"b"), _bstr_t(u"B"));
        }
    }
}

TEST_F(BinaryLanguageFileTest, AStringEndsAtItsFirstNul)
{
    // Four units: a, b, NUL and c. The key is stored as "ab", but the reader must still step over
    // all four units, or it would take the rest of the key for the start of the text.
    const std::u16string_view key(u"ab\0c", 4);
    const _bstr_t path =
        m_folder.Write("nul.bin", BinaryLanguageFile(1033).Record(key, u"text").Record(u"next", u"N").Bytes());
    m_table.SetLanguageFromBinaryFile(path, false);
    EXPECT_EQ(m_table.GetText(u"ab"), _bstr_t(u"text"));
    EXPECT_EQ(m_table.GetText(u"next"), _bstr_t(u"N")) << "the count, not the NUL, finds the next record";
}

TEST_F(BinaryLanguageFileTest, ShortFilesSetNoLanguageButBecomeTheSource)
{
    // The LCID takes up the first four bytes, yet a file of exactly four bytes sets no language;
    // at least one byte has to follow. With "x" appended the file has five bytes and 1031 is taken
    // over, although there is no complete record.
    const struct
    {
        const char* name;
        std::string bytes;
        const char16_t* languageId;
    } cases[] = {
        {"0 bytes", "", u""},
        {"4 bytes", BinaryLanguageFile(1031).Bytes(), u""},
        {"5 bytes", BinaryLanguageFile(1031).Bytes() + "x", u"1031"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLanguageSupportImpl table;
        table.AddText(u"old", u"Old");
        const _bstr_t path = m_folder.Write(std::string(c.name) + ".bin", c.bytes);
        table.SetLanguageFromBinaryFile(path, false);
        // Keep false clears the table even when the file is too short to supply a language or a
        // text.
        EXPECT_FALSE(table.HasText(u"old"));
        EXPECT_EQ(table.GetLanguageId(), _bstr_t(c.languageId));

        // The same path now holds a valid file. It is not read, because the short file was
        // accepted as the source before; a short file thus counts as a completed load, not as a
        // failure.
        m_folder.Write(std::string(c.name) + ".bin", BinaryLanguageFile(1033).Record(u"k", u"K").Bytes());
        table.SetLanguageFromBinaryFile(path, false);
        EXPECT_FALSE(table.HasText(u"k")) << "the file is the source now";
    }
}

TEST_F(BinaryLanguageFileTest, UnreadableFilesRaiseTheSystemErrorAndChangeNothing)
{
    // Gives the table a language, a text and a source first, so that the checks in the loop can
    // show that none of the later failures alters them.
    const _bstr_t loaded = m_folder.Write("loaded.bin", BinaryLanguageFile(1031).Record(u"k", u"K").Bytes());
    m_table.SetLanguageFromBinaryFile(loaded, true);

    const _bstr_t huge = m_folder.Write("huge.bin", "");
    // 2^32 bytes is one more than a 32-bit size can hold, so its low 32 bits are all zero. The
    // uintmax_t operand is needed because shifting a 32-bit int that far is undefined.
    std::filesystem::resize_file(m_folder.Path() / "huge.bin", uintmax_t{1} << 32); // sparse
    const _bstr_t good = m_folder.Write("good.bin", BinaryLanguageFile(1033).Record(u"k", u"new").Bytes());

    const struct
    {
        const char* name;
        _bstr_t path;
        // Error code for the injected read failure; 0 in the rows that fail without one.
        DWORD failRead;
        WORD code;
    } cases[] = {
        {"missing file", m_folder.PathOf("missing.bin"), 0, ERROR_FILE_NOT_FOUND},
        {"a folder", _bstr_t(Utf8ToUtf16(m_folder.Path().string()).c_str()), 0, ERROR_ACCESS_DENIED},
        {"4 GiB", huge, 0, ERR_OUT_OF_MEMORY},
        {"failing read", good, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE},
        {"failing read, another code", good, 1117, 1117},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Armed immediately before the load, so that no other read, such as one made while the
        // files are prepared, uses up the failure.
        FailNextReadFile(c.failRead);
        const auto failure = FailureOf([&] { m_table.SetLanguageFromBinaryFile(c.path, false); });
        // Disarms the injection before any assertion can leave the test, so an unused failure
        // cannot hit a later read.
        FailNextReadFile(0);
        ASSERT_TRUE(failure.has_value());
        // The system's error code is passed on as the exception's own code, as the two injected
        // values show; only the oversized file is reported with a library code.
        EXPECT_EQ(failure->GetErrorCode(), c.code);
        EXPECT_EQ(failure->GetDetails().length(), 0u);
        const std::u16string trace(failure->GetLocation().view());
        EXPECT_EQ(trace.rfind(u"CLanguageSupportImpl::SetLanguageFromBinaryFile (LanguageSupportImpl.cpp:", 0), 0u)
            << testing::PrintToString(trace);
        EXPECT_NE(trace.find(u"\nCLanguageSupportImpl::SetLanguage (LanguageSupportImpl.cpp:"), std::u16string::npos);

        EXPECT_EQ(m_table.GetText(u"k"), _bstr_t(u"K")) << "texts unchanged";
        EXPECT_TRUE(m_table.HasText(u"old"));
        EXPECT_EQ(m_table.GetLanguageId(), _bstr_t(u"1031"));
    }

    // The failed loads left the source alone: the good file loads now, the
    // loaded one is still recognised.
    m_table.SetLanguageFromBinaryFile(good, true);
    // good.bin took part in two failed loads above. Had either of them recorded it as the source,
    // this load would have been skipped and the text would still be "K".
    EXPECT_EQ(m_table.GetText(u"k"), _bstr_t(u"new"));
    m_table.SetLanguageFromBinaryFile(good, false);
    EXPECT_TRUE(m_table.HasText(u"old")) << "same path: nothing done";
}

} // namespace
