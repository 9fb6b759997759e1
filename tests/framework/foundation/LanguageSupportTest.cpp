// The language text table: lookups, the missing-text form, replacement,
// Clear, and lookups racing a thread that edits the table.
#include "framework/foundation/LanguageSupportImpl.h"

#include "framework/foundation/BaseException.h"
#include "tests/framework/foundation/BinaryLanguageFile.h"
#include "tests/framework/foundation/TempDirectory.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

// GetText, TryGetText and HasText treat a missing key differently: GetText builds a substitute
// from a prefix and the key, TryGetText returns false, and HasText just answers no. The default
// prefix is "##", so the unknown key ids_name comes back as "##ids_name".
TEST(LanguageSupportTest, LookupsOfPresentAndMissingKeys)
{
    CLanguageSupportImpl table;
    table.AddText(u"IDS_NAME", u"Name");
    table.AddText(u"IDS_NAME", u"Gerätename");

    EXPECT_TRUE(table.HasText(u"IDS_NAME"));
    EXPECT_EQ(table.GetText(u"IDS_NAME"), _bstr_t(u"Gerätename")) << "AddText replaces";
    // The starting value differs from the expected text, so the check below passes only if a hit
    // really writes the out-parameter.
    _bstr_t found(u"unchanged");
    EXPECT_TRUE(table.TryGetText(u"IDS_NAME", found));
    EXPECT_EQ(found, _bstr_t(u"Gerätename"));

    EXPECT_FALSE(table.HasText(u"ids_name")) << "keys are case-sensitive";
    EXPECT_EQ(table.GetText(u"ids_name"), _bstr_t(u"##ids_name"));
    // Set again because the hit above left "Gerätename" in it; a miss must leave the caller's
    // value as it was.
    found = u"unchanged";
    EXPECT_FALSE(table.TryGetText(u"key", found));
    EXPECT_EQ(found, _bstr_t(u"unchanged"));

    // The prefix is applied at lookup, so a change shows in the next GetText. With an empty prefix
    // a missing key comes back as the bare key.
    table.SetMissingTextPrefix(u"");
    EXPECT_EQ(table.GetText(u"key"), _bstr_t(u"key"));
    table.SetMissingTextPrefix(u"!");
    EXPECT_EQ(table.GetText(u"key"), _bstr_t(u"!key"));
}

// The number is appended in plain decimal without padding; 0 and 65535, the largest 16-bit value,
// mark the ends of the range tried.
TEST(LanguageSupportTest, ErrorTextKeys)
{
    CLanguageSupportImpl table;
    EXPECT_EQ(table.GetErrorTextKey(526), _bstr_t(u"ERROR_TEXT_526"));
    EXPECT_EQ(table.GetErrorTextKey(65535), _bstr_t(u"ERROR_TEXT_65535"));
    EXPECT_EQ(table.GetErrorTextKey(0), _bstr_t(u"ERROR_TEXT_0"));
}

TEST(LanguageSupportTest, ClearEmptiesTextsSourceAndLanguageId)
{
    TempDirectory folder;
    // The path is kept because the same file name is rewritten further down with another language
    // id and text.
    const _bstr_t path = folder.Write("texts.bin", BinaryLanguageFile(1031).Record(u"a", u"A-de").Bytes());
    CLanguageSupportImpl table;
    table.SetLanguageFromBinaryFile(path, false);
    table.AddText(u"b", u"B");
    // An assertion, since the empty id expected after Clear would prove nothing if the load had
    // not set one.
    ASSERT_EQ(table.GetLanguageId(), _bstr_t(u"1031"));

    table.Clear();
    EXPECT_FALSE(table.HasText(u"a"));
    EXPECT_FALSE(table.HasText(u"b"));
    EXPECT_EQ(table.GetText(u"a"), _bstr_t(u"##a"));
    EXPECT_EQ(table.GetLanguageId().length(), 0u);

    // The source is forgotten too: the same path is read again, not skipped.
    folder.Write("texts.bin", BinaryLanguageFile(1033).Record(u"a", u"A-en").Bytes());
    table.SetLanguageFromBinaryFile(path, false);
    EXPECT_EQ(table.GetText(u"a"), _bstr_t(u"A-en"));
    EXPECT_EQ(table.GetLanguageId(), _bstr_t(u"1033"));
}

// Lookups race a thread that keeps adding, loading and clearing texts: every
// answer is either the text or the missing form, an error text is either the
// language's or the default one, never "##ERROR_TEXT_526", and the language id
// is the loaded one or empty.
TEST(LanguageSupportTest, LookupsRacingClearAndAddTextSeeTextOrMissingForm)
{
    TempDirectory folder;
    const _bstr_t path = folder.Write("texts.bin", BinaryLanguageFile(1031).Record(u"key", u"text").Bytes());
    // The process-wide table is used instead of a local one because the exceptions in the reader
    // threads take their language texts from it.
    CLanguageSupport* table = GetLanguageSupport();
    table->Clear();
    constexpr int kRounds = 2000;
    constexpr int kReaders = 3;
    // Four arrivals open the latch: three readers and the writer. The main thread takes no part
    // and goes straight on to join.
    std::latch start(kReaders + 1);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i)
        {
            table->AddText(u"key", u"text");
            table->AddText(u"ERROR_TEXT_526", u"XML ungültig");
            // Loads in rounds 0, 8, 16 and so on, 250 of the 2000. They are what lets a reader see
            // the id 1031; the Clear that ends each round takes it away again.
            if (i % 8 == 0)
                table->SetLanguageFromBinaryFile(path, true);
            table->Clear();
        }
    });
    // One counter per reader, so no two threads write the same element and plain ints are enough.
    // The main thread reads them after the joins.
    std::vector<int> wrong(kReaders, 0);
    for (int r = 0; r < kReaders; ++r)
    {
        // The reader index is captured by value because the loop variable changes while the thread
        // runs. The objects captured by reference outlive the threads, which are joined before the
        // test returns.
        threads.emplace_back([&, r] {
            const CBaseException error(u"L", ERR_INVALID_XML_FORMAT, u"");
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i)
            {
                // The answer is held in a local so that both comparisons judge the same lookup;
                // asking twice could see the table before and after a Clear.
                const _bstr_t text = table->GetText(u"key");
                if (text != _bstr_t(u"text") && text != _bstr_t(u"##key"))
                    ++wrong[r];
                const _bstr_t errorText = error.GetErrorText();
                if (errorText != _bstr_t(u"XML ungültig") && errorText != _bstr_t(u"Invalid XML format"))
                    ++wrong[r];
                const _bstr_t languageId = table->GetLanguageId();
                if (languageId.length() != 0 && languageId != _bstr_t(u"1031"))
                    ++wrong[r];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The table is shared by the whole process, so it is emptied again for whatever test runs
    // next.
    table->Clear();
    for (int r = 0; r < kReaders; ++r)
        EXPECT_EQ(wrong[r], 0) << "reader " << r;
}
