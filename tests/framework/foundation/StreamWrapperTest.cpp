// Tests of CStreamWrapper and of the String encoding of CStringUtilities: the
// exact bytes of each encoding, round trips, bounded and checked reads, failing
// streams and the check of the start position.
#include "framework/foundation/StreamWrapper.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/StringUtilities.h"

#include "LogCapture.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

/// The code and details of the CBaseException that `call` throws; code 0 when none.
struct Failure
{
    WORD code = 0;
    // For a failed stream call this is the HRESULT as signed decimal text, so S_FALSE appears as
    // 1.
    std::u16string details;
    // The whole trace, so tests search it for a method name instead of comparing it exactly.
    std::u16string location;
};

// Catches CBaseException only. An exception of another type passes through and fails the calling
// test, so a changed exception type is not mistaken for a call that succeeded.
Failure FailureOf(const std::function<void()>& call)
{
    Failure failure;
    try
    {
        call();
    }
    catch (const CBaseException& e)
    {
        failure.code = e.GetErrorCode();
        // Copied into strings of its own, because the exception object is gone once the handler
        // ends.
        failure.details = std::u16string(e.GetDetails().view());
        failure.location = std::u16string(e.GetLocation().view());
    }
    return failure;
}

/// The text of the std::runtime_error that `call` throws; empty when none.
std::string RuntimeErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

_variant_t NullBstr()
{
    // The cast picks the text constructor; a bare nullptr would not say which pointer type is
    // meant. The result is a VT_BSTR whose pointer is null.
    return _variant_t(static_cast<const OLECHAR*>(nullptr));
}

// The two text forms count differently. A String has a 4-byte count of its text bytes and no
// terminator, so abc counts 6. A variant has a 2-byte type first, and its text count includes the
// 2-byte terminator, so abc counts 8. That leaves 2 for an empty text and 0 for a null one, which
// keeps the two apart; in the String form both are 0.
TEST(CStreamWrapperTest, EncodingsByteByByte)
{
    struct Case
    {
        const char* name;
        std::function<void(CStreamWrapper&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"String abc", [](CStreamWrapper& s) { s.WriteString(u"abc"); }, {0x06, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}},
        {"String empty", [](CStreamWrapper& s) { s.WriteString(u""); }, {0, 0, 0, 0}},
        {"String null", [](CStreamWrapper& s) { s.WriteString(_bstr_t()); }, {0, 0, 0, 0}},
        {"String beyond ASCII",
         [](CStreamWrapper& s) { s.WriteString(u"\u00B0\u20AC"); },
         {0x04, 0, 0, 0, 0xB0, 0x00, 0xAC, 0x20}},
        {"DWORD", [](CStreamWrapper& s) { s.WriteDWORD(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"VT_BSTR abc",
         [](CStreamWrapper& s) { s.WriteVariant(_variant_t(u"abc")); },
         {0x08, 0, 0x08, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
        {"VT_BSTR empty", [](CStreamWrapper& s) { s.WriteVariant(_variant_t(u"")); }, {0x08, 0, 0x02, 0, 0, 0, 0, 0}},
        {"VT_BSTR null", [](CStreamWrapper& s) { s.WriteVariant(NullBstr()); }, {0x08, 0, 0, 0, 0, 0}},
        {"VT_I4 1", [](CStreamWrapper& s) { s.WriteVariant(_variant_t(LONG{1})); }, {0x03, 0, 0x01, 0, 0, 0}},
        {"VT_BOOL true", [](CStreamWrapper& s) { s.WriteVariant(_variant_t(true)); }, {0x0B, 0, 0xFF, 0xFF}},
        {"VT_UI1", [](CStreamWrapper& s) { s.WriteVariant(_variant_t(BYTE{0xAB})); }, {0x11, 0, 0xAB}},
        {"VT_R8 1.0",
         [](CStreamWrapper& s) { s.WriteVariant(_variant_t(1.0)); },
         {0x05, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        // Types without a fixed form go as the invariant text of their value.
        {"VT_EMPTY", [](CStreamWrapper& s) { s.WriteVariant(_variant_t()); }, {0x00, 0, 0x02, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new stream for each case, so that the expected bytes start at position 0.
        const IStreamPtr stream = StreamOf({});
        CStreamWrapper wrapper(stream);
        c.write(wrapper);
        EXPECT_EQ(AllBytes(stream), c.bytes);
    }
}

TEST(CStreamWrapperTest, VariantsReadBackAsWritten)
{
    // These two variants are filled by hand because their type decides the encoding: a plain scode
    // or double would be taken for an ordinary number.
    VARIANT error;
    VariantInit(&error);
    error.vt = VT_ERROR;
    error.scode = E_FAIL;
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 45000.25;
    DECIMAL decimal{};
    // The value uses the largest scale, the negative sign and all 96 bits of the number, so a part
    // lost or swapped on the way shows up in the comparison.
    decimal.scale = 28;
    decimal.sign = DECIMAL_NEG;
    decimal.Hi32 = 0xFFFFFFFFu;
    decimal.Lo64 = 0x0123456789ABCDEFu;

    // Several values sit where a wrong width or sign would show: 65535 and 4000000000 do not fit
    // the signed types of their size, and 1 shifted by 63 sets only the top bit.
    const _variant_t values[] = {
        _variant_t(u"abc"),
        _variant_t(u""),
        _variant_t(LONG{-7}),
        _variant_t(SHORT{-2}),
        _variant_t(true),
        _variant_t(false),
        _variant_t(BYTE{200}),
        _variant_t('x'),
        _variant_t(USHORT{65535}),
        _variant_t(ULONG{4000000000u}),
        _variant_t(LONGLONG{-5000000000}),
        _variant_t(ULONGLONG{1} << 63),
        _variant_t(1.5f),
        _variant_t(-0.1),
        _variant_t(CY{-123456}),
        _variant_t(LONG{9}, VT_INT),
        _variant_t(error),
        _variant_t(date),
        _variant_t(decimal),
    };
    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    // All values go into one stream without separators. Each read must therefore take exactly the
    // bytes its write produced, or the values after it come out wrong.
    for (const _variant_t& value : values)
        wrapper.WriteVariant(value);
    wrapper.WriteVariant(NullBstr());

    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    for (const _variant_t& value : values)
    {
        SCOPED_TRACE(testing::Message() << "vt " << value.vt);
        const _variant_t read = wrapper.ReadVariant();
        EXPECT_EQ(read.vt, value.vt);
        EXPECT_TRUE(read == value);
    }
    // Checked by its pointer, since comparing BSTRs treats a null and an empty one as equal.
    const _variant_t null = wrapper.ReadVariant();
    EXPECT_EQ(null.vt, VT_BSTR);
    EXPECT_EQ(null.bstrVal, nullptr); // a null text stays null, not empty
    EXPECT_EQ(PositionOf(stream), AllBytes(stream).size());
}

TEST(CStreamWrapperTest, StringsAndDwordsReadBack)
{
    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    // The DWORD between the two texts shows that a text read stops right after its last byte, as
    // the String form has no terminator to look for.
    wrapper.WriteString(u"TMX330");
    wrapper.WriteDWORD(0xFFFFFFFFu);
    wrapper.WriteString(u"");

    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(std::u16string(wrapper.ReadString().view()), u"TMX330");
    EXPECT_EQ(wrapper.ReadDWORD(), 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(wrapper.ReadString().view()), u"");
    // At the end: the empty text and 0, as a memory stream delivers nothing there.
    EXPECT_EQ(std::u16string(wrapper.ReadString().view()), u"");
    EXPECT_EQ(wrapper.ReadDWORD(), 0u);
}

TEST(CStreamWrapperTest, VariantsThatFailWith522)
{
    constexpr const char16_t* kFail = u"-2147467259"; // E_FAIL
    struct Case
    {
        const char* name;
        Bytes bytes;
        // The expected HRESULT text, or null where only the code and the location are checked.
        const char16_t* details;
    };
    // Each row breaks the record at another place. A count of 1 cannot hold the 2-byte terminator,
    // and 0x100001 is one above the largest count accepted. The short text announces 8 bytes but
    // brings 4. In the last row the type is VT_NULL, and the text x cannot be turned into it.
    const Case cases[] = {
        {"nothing left", {}, kFail},
        {"half a type", {0x03}, kFail},
        {"object type", {0x0D, 0, 0, 0, 0, 0}, nullptr},
        {"dispatch type", {0x09, 0, 0, 0, 0, 0}, nullptr},
        {"short fixed value", {0x03, 0, 0x01, 0}, kFail},
        {"text count 1", {0x08, 0, 0x01, 0, 0, 0, 0}, kFail},
        {"text count 0x100001", {0x08, 0, 0x01, 0, 0x10, 0}, kFail},
        {"short text", {0x08, 0, 0x08, 0, 0, 0, 0x61, 0, 0x62, 0}, kFail},
        {"text without terminator", {0x08, 0, 0x04, 0, 0, 0, 0x61, 0}, kFail},
        {"short count", {0x08, 0, 0x04, 0}, kFail},
        {"text that is no value of the type", {0x01, 0, 0x04, 0, 0, 0, 0x78, 0, 0, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IStreamPtr stream = StreamOf(c.bytes);
        CStreamWrapper wrapper(stream);
        const Failure failure = FailureOf([&] { wrapper.ReadVariant(); });
        EXPECT_EQ(failure.code, ERR_STREAM_ERROR);
        if (c.details)
        {
            EXPECT_EQ(failure.details, c.details);
        }
        // The failure must carry the name of the reading method, whichever step inside it went
        // wrong.
        EXPECT_NE(failure.location.find(u"CStreamWrapper::ReadVariant"), std::u16string::npos);
    }
}

TEST(CStreamWrapperTest, ObjectsAreNotWritten)
{
    // Lives on the stack, so its reference counts are fixed numbers and Release deletes nothing,
    // however often the variant takes and drops a reference.
    struct Object final : IUnknown
    {
        HRESULT QueryInterface(REFIID, void** object) override
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
    } object;
    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    EXPECT_EQ(FailureOf([&] { wrapper.WriteVariant(_variant_t(static_cast<IUnknown*>(&object))); }).code,
              ERR_STREAM_ERROR);
    // An empty stream means that the type was refused before even its 2 bytes went out.
    EXPECT_TRUE(AllBytes(stream).empty()); // nothing of the refused value was written
}

// The limit counts the terminator: 0x7FFFF characters take 0xFFFFE bytes, and 2 more make
// 0x100000. The refused text has 0xFFFFF bytes, which makes 0x100001 with its terminator. The
// writer keeps to the reader's limit, so no record is stored that could not be loaded again.
TEST(CStreamWrapperTest, ATextIsWrittenOnlyWhenItCanBeReadBack)
{
    // The largest record a reader takes: 0x100000 bytes with the terminator.
    const std::u16string largest(0x7FFFF, u'x');
    const IStreamPtr stream = StreamOf({});
    CStreamWrapper wrapper(stream);
    wrapper.WriteVariant(_variant_t(std::u16string_view(largest)));
    // Marks the place behind the large record; reading 7 back at the end proves that the record
    // was consumed exactly.
    wrapper.WriteDWORD(7);
    // 2 bytes of type, 4 of count, 0x100000 of text and 4 for the DWORD, so 0x10000A.
    const ULONGLONG written = PositionOf(stream);

    // One byte more is refused before anything of it is written.
    BSTR tooLong = SysAllocStringByteLen(nullptr, 0xFFFFF);
    ASSERT_NE(tooLong, nullptr);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = tooLong;
    // With false the variant takes over the BSTR instead of copying it, and frees it when the test
    // ends. It must not be freed separately.
    _variant_t owned(value, false);
    const Failure refused = FailureOf([&] { wrapper.WriteVariant(owned); });
    EXPECT_EQ(refused.code, ERR_STREAM_ERROR);
    EXPECT_EQ(refused.details, u"-2147024809"); // E_INVALIDARG
    // Position and size are both compared: an unchanged position alone would not rule out bytes
    // that were written and then stepped back over.
    EXPECT_EQ(PositionOf(stream), written);
    EXPECT_EQ(AllBytes(stream).size(), written);

    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    const _variant_t read = wrapper.ReadVariant();
    ASSERT_EQ(read.vt, VT_BSTR);
    // The length comes from the BSTR itself, so the view covers the whole text without a search
    // for a terminator.
    EXPECT_EQ(std::u16string_view(read.bstrVal, SysStringLen(read.bstrVal)), largest);
    EXPECT_EQ(wrapper.ReadDWORD(), 7u);
}

// Failures arrive in two forms. DWORD, variant and position calls throw a CBaseException with the
// HRESULT in its details, while the String calls let the std::runtime_error of CStringUtilities
// through, with the HRESULT at the end of its text.
TEST(CStreamWrapperTest, StreamFailures)
{
    constexpr const char16_t* kMediumFull = u"-2147286928"; // STG_E_MEDIUMFULL
    const IStreamPtr full = FailingStreamOf(STG_E_MEDIUMFULL);
    CStreamWrapper toFull(full);
    // `toFull` keeps failing in the same way, so repeating the call to look at another field gives
    // the same exception.
    EXPECT_EQ(FailureOf([&] { toFull.WriteDWORD(1); }).details, kMediumFull);
    EXPECT_EQ(FailureOf([&] { toFull.WriteDWORD(1); }).code, ERR_STREAM_ERROR);
    EXPECT_EQ(FailureOf([&] { toFull.WriteVariant(_variant_t(LONG{1})); }).details, kMediumFull);
    EXPECT_EQ(FailureOf([&] { toFull.StoreSeekPointer(); }).details, kMediumFull);
    EXPECT_EQ(FailureOf([&] { toFull.FindInitialReadPosition(); }).details, kMediumFull);
    EXPECT_EQ(RuntimeErrorOf([&] { toFull.WriteString(u"abc"); }),
              "CStringUtilities::WriteToStream: Failed writing to stream. HRESULT=-2147286928");

    // S_FALSE is a failure too.
    const IStreamPtr shortStream = FailingStreamOf(S_FALSE);
    CStreamWrapper fromShort(shortStream);
    EXPECT_EQ(FailureOf([&] { fromShort.ReadDWORD(); }).details, u"1");
    EXPECT_EQ(FailureOf([&] { fromShort.WriteDWORD(1); }).details, u"1");
    EXPECT_EQ(FailureOf([&] { fromShort.RestoreSeekPointer(); }).details, u"1");
    // A short read of a variant is reported as E_FAIL, not as the S_FALSE that the stream
    // returned.
    EXPECT_EQ(FailureOf([&] { fromShort.ReadVariant(); }).details, u"-2147467259");
    EXPECT_EQ(RuntimeErrorOf([&] { fromShort.ReadString(); }),
              "CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT=1");
    // Even an empty text has its 4-byte count to write, so it meets the failing stream too.
    EXPECT_EQ(RuntimeErrorOf([&] { fromShort.WriteString(u""); }),
              "CStringUtilities::WriteToStream: Failed writing to stream. HRESULT=1");
}

TEST(CStreamWrapperTest, WithoutAStream)
{
    CStreamWrapper none(nullptr);
    // ReadString and WriteString are in this list as well: the wrapper notices the missing stream
    // itself, before CStringUtilities could throw its std::invalid_argument.
    const std::function<void()> needingAStream[] = {
        [&] { none.StoreSeekPointer(); },
        [&] { none.RestoreSeekPointer(); },
        [&] { none.ReadDWORD(); },
        [&] { none.WriteDWORD(1); },
        [&] { none.ReadString(); },
        [&] { none.WriteString(u"a"); },
        [&] { none.FindInitialReadPosition(); },
    };
    for (const auto& call : needingAStream)
    {
        // The trace shows the index of the call in the array, as the lambdas have no names.
        SCOPED_TRACE(&call - needingAStream);
        EXPECT_EQ(FailureOf(call).code, ERR_CLASS_NOT_INITIALIZED);
    }
    // The variant calls differ from those above: they report a missing stream as a stream error
    // with E_INVALIDARG in the details.
    const Failure read = FailureOf([&] { none.ReadVariant(); });
    EXPECT_EQ(read.code, ERR_STREAM_ERROR);
    EXPECT_EQ(read.details, u"-2147024809"); // E_INVALIDARG
    EXPECT_EQ(FailureOf([&] { none.WriteVariant(_variant_t(LONG{1})); }).details, u"-2147024809");

    // std::invalid_argument is not a std::runtime_error, so RuntimeErrorOf would not catch it
    // here.
    EXPECT_THROW(CStringUtilities::ReadFromStream(nullptr), std::invalid_argument);
    EXPECT_THROW(CStringUtilities::WriteToStream(nullptr, u"a"), std::invalid_argument);
}

TEST(CStringUtilitiesStreamTest, ATruncatedTextIsAnError)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // In the first row the count announces 6 bytes and only 2 follow. The reader must report
    // E_FAIL instead of returning the part that did arrive.
    const Case cases[] = {
        {"two of six bytes", {0x06, 0, 0, 0, 0x61, 0}},
        {"no text bytes", {0x02, 0, 0, 0}},
        // A forged count: memory follows what arrives, not the count.
        {"count near 4 GiB", {0xF0, 0xFF, 0xFF, 0xFF, 0x61, 0, 0x62, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IStreamPtr stream = StreamOf(c.bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { CStringUtilities::ReadFromStream(stream); }),
                  "CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT=-2147467259");
    }
}

TEST(CStringUtilitiesStreamTest, ALongTextArrivesWhole)
{
    // Longer than one read chunk, with an odd code unit count.
    std::u16string text;
    // The letters run from A to Z and start over, so a block that is lost or out of order normally
    // changes the text as well as its length. The 100001 characters make 200002 bytes.
    for (int i = 0; i < 100001; ++i)
        text.push_back(static_cast<char16_t>(u'A' + i % 26));
    const IStreamPtr stream = StreamOf({});
    CStringUtilities::WriteToStream(stream, _bstr_t(std::u16string_view(text)));
    // A second text right behind the long one shows that the chunked read does not run past the
    // counted bytes.
    CStringUtilities::WriteToStream(stream, u"next");
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(std::u16string(CStringUtilities::ReadFromStream(stream).view()), text);
    EXPECT_EQ(std::u16string(CStringUtilities::ReadFromStream(stream).view()), u"next");
}

TEST(CStreamWrapperTest, FindInitialReadPosition)
{
    struct Case
    {
        LONGLONG handedOverAt;
        // The position expected after the search, which differs from the one handed over only when
        // that was the end of the stream.
        ULONGLONG readsFrom;
        bool notZeroLogged;
        bool atEndLogged;
    };
    // The stream holds 50 bytes. Position 10 is unusual enough to be logged but is kept, since
    // there is still something to read. Position 50 leaves nothing, so reading goes back to 0 and
    // both messages are logged.
    const Case cases[] = {
        {0, 0, false, false},
        {10, 10, true, false},
        {50, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handedOverAt);
        LogCapture log;
        const IStreamPtr stream = StreamOf(Bytes(50, 0x11));
        LARGE_INTEGER at{};
        at.QuadPart = c.handedOverAt;
        ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);

        CStreamWrapper wrapper(stream);
        wrapper.FindInitialReadPosition();
        EXPECT_EQ(PositionOf(stream), c.readsFrom);
        EXPECT_EQ(log.CountContaining(u"Stream pointer is not 0!"), c.notZeroLogged ? 1u : 0u);
        EXPECT_EQ(log.CountContaining(u"Stream pointer was at the end of the stream. Set pointer to 0!"),
                  c.atEndLogged ? 1u : 0u);
        // Each message names the method that logged it, so the count is 0, 1 and 2 for the three
        // rows.
        EXPECT_EQ(log.CountContaining(u"CStreamWrapper::FindInitialReadPosition"),
                  (c.notZeroLogged ? 1u : 0u) + (c.atEndLogged ? 1u : 0u));

        // Where reading went on is the kept position.
        wrapper.ReadDWORD();
        // Reading a DWORD moves 4 bytes on, in the second row from 10 to 14. Restoring leads back
        // to 10 although the test never stored a position, so the search itself must have stored
        // it.
        wrapper.RestoreSeekPointer();
        EXPECT_EQ(PositionOf(stream), c.atEndLogged ? 0u : c.readsFrom);
    }
}

TEST(CStreamWrapperTest, KeptPosition)
{
    const IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    ASSERT_TRUE(stream);
    CStreamWrapper wrapper(stream);
    EXPECT_EQ(wrapper.ReadDWORD(), 0u); // a new stream is empty
    wrapper.WriteDWORD(7);
    // Position 4, just behind the DWORD, is kept. Writing abc then moves on by 4 + 6 bytes to 14,
    // and restoring returns to 4, where the count of the text begins.
    wrapper.StoreSeekPointer();
    wrapper.WriteString(u"abc");
    wrapper.RestoreSeekPointer();
    EXPECT_EQ(PositionOf(stream), 4u);
    EXPECT_EQ(std::u16string(wrapper.ReadString().view()), u"abc");
}

} // namespace
