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
#include "StreamFuzzSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Repository.h"
#include "framework/foundation/StreamWrapper.h"

#include <stdexcept>

namespace {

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

/// The bytes `write` puts through a wrapper on a new memory stream; a
/// CBaseException of the write breaks the promise `what`.
template <class Write>
std::string Written(Write write, const char* what)
{
    IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    try
    {
        write(wrapper);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, what, {});
    }
    return fuzz::ContentOf(stream);
}

std::string WrittenVariant(const VARIANT& value)
{
    return Written([&](CStreamWrapper& wrapper) { wrapper.WriteVariant(value); },
                   "a VARIANT that was read cannot be written");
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
    IStreamPtr stream = fuzz::StreamOf(bytes);
    CStreamWrapper wrapper(stream);
    for (;;)
    {
        const ULONGLONG start = fuzz::PositionOf(stream);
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
        const std::string_view read = bytes.substr(start, fuzz::PositionOf(stream) - start);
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
        IStreamPtr again = fuzz::StreamOf(written);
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
    IStreamPtr stream = fuzz::StreamOf(bytes);
    CStreamWrapper wrapper(stream);
    while (fuzz::PositionOf(stream) < bytes.size())
    {
        const ULONGLONG start = fuzz::PositionOf(stream);
        _bstr_t text;
        try
        {
            text = wrapper.ReadString();
        }
        catch (const std::runtime_error&)
        {
            return;
        }
        const std::string_view read = bytes.substr(start, fuzz::PositionOf(stream) - start);
        if (read.size() % 2 != 0)
            continue; // a count of an odd number of bytes: the half code unit is not written again
        IStreamPtr out = CStreamWrapper::CreateMemoryStream();
        CStreamWrapper writer(out);
        writer.WriteString(text);
        // A count that does not reach 4 bytes before the end reads as 0: the String is empty.
        if (read.size() >= 4)
            FUZZ_CHECK(fuzz::ContentOf(out) == read, "a String writes back to other bytes");
        else
            FUZZ_CHECK(text.length() == 0, "a String without a whole count is not empty");
    }
}

std::string SavedRepository(const CRepository& repository)
{
    return Written([&](CStreamWrapper& wrapper) { repository.Save(wrapper); },
                   "a repository that was read cannot be saved");
}

void LoadRepository(std::string_view bytes)
{
    IStreamPtr stream = fuzz::StreamOf(bytes);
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

    IStreamPtr again = fuzz::StreamOf(saved);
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
