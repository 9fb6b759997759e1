// Fuzz target: the readers of the persisted data set over a memory stream of
// the input: CStreamWrapper::ReadVariant and ReadString, one after the other
// to the end, and CRepository::Load.
//
// The first byte picks the reader, the rest is the stream. Promises checked:
// a reader fails only with its documented exceptions; a value read writes
// back to the bytes it was read from (a VARIANT of a fixed-size type or a
// text, whose terminator is written as NUL, a String of whole code units),
// every other value to bytes that read
// back and write again unchanged; a repository, loaded whole or in part,
// saves to a block that loads and saves again to the same block.
#include "FuzzSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Repository.h"
#include "framework/foundation/StreamWrapper.h"

#include <stdexcept>

namespace {

IStreamPtr StreamOf(std::string_view bytes)
{
    IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    if (!bytes.empty())
        FUZZ_CHECK(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) == S_OK,
                   "a memory stream takes no bytes");
    LARGE_INTEGER start{};
    FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
    return stream;
}

ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER none{};
    ULARGE_INTEGER position{};
    FUZZ_CHECK(stream->Seek(none, STREAM_SEEK_CUR, &position) == S_OK, "a memory stream has no position");
    return position.QuadPart;
}

std::string BytesOf(IStream* stream)
{
    const ULONGLONG size = PositionOf(stream);
    LARGE_INTEGER start{};
    FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ULONG got = 0;
    if (size > 0)
        FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(size), &got) == S_OK && got == size,
                   "a memory stream does not give back its bytes");
    return bytes;
}

/// "vt 3: 03 00 01 00 00 00 / 03 00 ..." for a message.
std::u16string Describe(VARTYPE vt, std::string_view read, std::string_view written)
{
    std::string text = "vt " + std::to_string(vt) + ":";
    for (std::string_view bytes : {read, written})
    {
        for (unsigned char c : bytes)
        {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            text += ' ';
            text += kDigits[c >> 4];
            text += kDigits[c & 15];
        }
        text += " /";
    }
    return Utf8ToUtf16(text);
}

std::string WrittenVariant(const VARIANT& value)
{
    IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    try
    {
        wrapper.WriteVariant(value);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a VARIANT that was read cannot be written", {});
    }
    return BytesOf(stream);
}

/// Whether a VARIANT of this type is stored as its bits or as its own text, so
/// its bytes are the only ones it can have.
bool IsStoredAsItIs(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_BSTR: return true;
    }
    return false;
}

void ReadVariants(std::string_view bytes)
{
    IStreamPtr stream = StreamOf(bytes);
    CStreamWrapper wrapper(stream);
    for (;;)
    {
        const ULONGLONG start = PositionOf(stream);
        _variant_t value;
        try
        {
            value = wrapper.ReadVariant();
        }
        catch (const CBaseException& e)
        {
            FUZZ_CHECK(e.GetErrorCode() == ERR_STREAM_ERROR, "a VARIANT fails to read with another error");
            return;
        }
        const std::string_view read = bytes.substr(start, PositionOf(stream) - start);
        const std::string written = WrittenVariant(value);
        if (IsStoredAsItIs(value.vt))
        {
            // The reader takes a text's terminator as read; it is written as the NUL it should be.
            const bool text = value.vt == VT_BSTR && value.bstrVal;
            const std::size_t compared = text ? read.size() - 2 : read.size();
            FUZZ_CHECK_TEXT(written.size() == read.size() && read.substr(0, compared) == written.substr(0, compared) &&
                                (!text || written.substr(compared) == std::string_view("\0\0", 2)),
                            "a VARIANT writes back to other bytes", Describe(value.vt, read, written));
            continue;
        }
        IStreamPtr again = StreamOf(written);
        CStreamWrapper rereader(again);
        _variant_t reread;
        try
        {
            reread = rereader.ReadVariant();
        }
        catch (const CBaseException&)
        {
            fuzz::Fail(__FILE__, __LINE__, "a VARIANT's written bytes do not read", {});
        }
        FUZZ_CHECK(reread.vt == value.vt, "a VARIANT's written bytes read as another type");
        FUZZ_CHECK(WrittenVariant(reread) == written, "a VARIANT's written bytes write again to other bytes");
    }
}

void ReadStrings(std::string_view bytes)
{
    IStreamPtr stream = StreamOf(bytes);
    CStreamWrapper wrapper(stream);
    while (PositionOf(stream) < bytes.size())
    {
        const ULONGLONG start = PositionOf(stream);
        _bstr_t text;
        try
        {
            text = wrapper.ReadString();
        }
        catch (const std::runtime_error&)
        {
            return;
        }
        const std::string_view read = bytes.substr(start, PositionOf(stream) - start);
        if (read.size() % 2 != 0)
            continue; // a count of an odd number of bytes: the half code unit is not written again
        IStreamPtr out = CStreamWrapper::CreateMemoryStream();
        CStreamWrapper writer(out);
        writer.WriteString(text);
        // A count that does not reach 4 bytes before the end reads as 0: the String is empty.
        if (read.size() >= 4)
            FUZZ_CHECK(BytesOf(out) == read, "a String writes back to other bytes");
        else
            FUZZ_CHECK(text.length() == 0, "a String without a whole count is not empty");
    }
}

std::string SavedRepository(const CRepository& repository)
{
    IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    try
    {
        repository.Save(wrapper);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a repository that was read cannot be saved", {});
    }
    return BytesOf(stream);
}

void LoadRepository(std::string_view bytes)
{
    IStreamPtr stream = StreamOf(bytes);
    CStreamWrapper wrapper(stream);
    CRepository repository;
    try
    {
        repository.Load(wrapper);
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_STREAM_ERROR, "a repository fails to load with another error");
    }
    catch (const std::runtime_error&)
    {}
    const std::string saved = SavedRepository(repository);

    IStreamPtr again = StreamOf(saved);
    CStreamWrapper rereader(again);
    CRepository reloaded;
    try
    {
        reloaded.Load(rereader);
    }
    catch (const std::exception&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a saved repository does not load", {});
    }
    FUZZ_CHECK(!reloaded.IsDirty(), "a loaded repository is dirty");
    FUZZ_CHECK(SavedRepository(reloaded) == saved, "a saved repository saves again to another block");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view stream = fuzz::BytesOf(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0: ReadVariants(stream); break;
    case 1: ReadStrings(stream); break;
    default: LoadRepository(stream); break;
    }
    return 0;
}
