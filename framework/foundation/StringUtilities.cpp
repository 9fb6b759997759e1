// CStringUtilities: text comparison, search and replacement, and the String
// encoding on a stream (DWORD byte count, then UTF-16LE bytes).
#include "framework/foundation/StringUtilities.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/LittleEndian.h"

#include "platform/com/ComError.h"
#include "platform/win32/TextCase.h"
#include "platform/xml/XmlEscape.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

/// The text up to its first NUL, as the search functions see it.
std::u16string_view UpToNul(const _bstr_t& text)
{
    // The view points into the buffer of `text`, so the text must outlive every use of the result.
    const std::u16string_view view = text.view();
    // `find` gives npos, the largest size_t, when there is no NUL; the minimum then takes the
    // whole length. With a NUL inside, "ab\0cd" gives "ab".
    return view.substr(0, std::min(view.find(u'\0'), view.size()));
}

_bstr_t FromView(std::u16string_view text)
{
    return _bstr_t(text);
}

[[noreturn]] void ThrowStreamFailure(const OLECHAR* messageTemplate, HRESULT hr)
{
    // The code goes in as a signed decimal, so E_FAIL (0x80004005) reads -2147467259.
    const _bstr_t message = CStringUtilities::ReplaceFirst(messageTemplate, u"{0}", CConversions::long_to_string(hr));
    throw std::runtime_error(static_cast<const char*>(message));
}

constexpr const OLECHAR* kWriteFailed = u"CStringUtilities::WriteToStream: Failed writing to stream. HRESULT={0}";
constexpr const OLECHAR* kReadFailed = u"CStringUtilities::ReadFromStream: Failed reading from stream. HRESULT={0}";

/// Bytes asked of the stream per read, so that a forged count costs no more memory
/// than the stream actually delivers.
constexpr ULONG kReadChunk = 64 * 1024;

} // namespace

bool CStringUtilities::IsEqual(const _bstr_t& a, const _bstr_t& b, bool ignoreCase)
{
    // Whole lengths are compared, any part behind a NUL included, while both comparisons below
    // stop at the first NUL: "a\0b" equals "a\0c" but not "a".
    if (a.length() != b.length())
        return false;
    // Null and empty texts both have length 0 and end here, so `_wcsicmp` is never handed a null
    // pointer.
    if (a.length() == 0)
        return true;
    if (ignoreCase)
        return _wcsicmp(a.GetBSTR(), b.GetBSTR()) == 0;
    return UpToNul(a) == UpToNul(b);
}

_bstr_t CStringUtilities::ToLower(const _bstr_t& text)
{
    // Without this test a null text would come back as an allocated empty one.
    if (!text)
        return text;
    // CharLowerBuffW changes its buffer in place, so it works on a private copy; copying by length
    // keeps embedded NULs.
    BSTR lower = SysAllocStringLen(text.GetBSTR(), text.length());
    if (!lower)
        _com_issue_error(E_OUTOFMEMORY);
    CharLowerBuffW(lower, text.length());
    // `false` attaches the BSTR instead of copying it: the returned object now owns and frees it.
    return _bstr_t(lower, false);
}

_bstr_t CStringUtilities::SubstringAfterLast(const _bstr_t& text, const _bstr_t& separators)
{
    const std::u16string_view view = UpToNul(text);
    // `separators` is a set of characters, not a sequence: "a/b.c" with "./" gives "c". A text
    // that ends in a separator gives an empty result.
    const std::size_t at = view.find_last_of(UpToNul(separators));
    return at == std::u16string_view::npos ? text : FromView(view.substr(at + 1));
}

_bstr_t CStringUtilities::SubstringBeforeFirst(const _bstr_t& text, const _bstr_t& separators)
{
    const std::u16string_view view = UpToNul(text);
    const std::size_t at = view.find_first_of(UpToNul(separators));
    return at == std::u16string_view::npos ? text : FromView(view.substr(0, at));
}

_bstr_t CStringUtilities::ReplaceFirst(const _bstr_t& textTemplate, const _bstr_t& placeholder, const _bstr_t& value)
{
    const std::u16string_view view = UpToNul(textTemplate);
    const std::u16string_view what = UpToNul(placeholder);
    // An empty placeholder is found at 0, which puts the value in front of the template.
    const std::size_t at = view.find(what);
    if (at == std::u16string_view::npos)
        return textTemplate;
    std::u16string result(view.substr(0, at));
    // The value is appended after the search is done, so a placeholder inside it is not replaced
    // in turn.
    result += UpToNul(value);
    result += view.substr(at + what.size());
    return FromView(result);
}

bool CStringUtilities::Contains(const _bstr_t& text, const _bstr_t& part)
{
    return UpToNul(text).find(UpToNul(part)) != std::u16string_view::npos;
}

bool CStringUtilities::StartsWith(const _bstr_t& text, const _bstr_t& prefix)
{
    return UpToNul(text).starts_with(UpToNul(prefix));
}

bool CStringUtilities::EndsWith(const _bstr_t& text, const _bstr_t& suffix)
{
    return UpToNul(text).ends_with(UpToNul(suffix));
}

_bstr_t CStringUtilities::EscapeAttributeValue(const _bstr_t& text)
{
    return _bstr_t(std::u16string_view(EscapeXmlAttribute(text.view())));
}

void CStringUtilities::WriteToStream(IStream* stream, const _bstr_t& text)
{
    if (!stream)
        throw std::invalid_argument("CStringUtilities::WriteToStream: Stream is null");

    // The whole text is written, embedded NULs included, unlike in the search functions.
    const std::u16string_view view = text.view();
    // The count is in bytes, not characters: "abc" gives 6.
    const DWORD count = static_cast<DWORD>(view.size() * sizeof(OLECHAR));
    std::string countBytes;
    CLittleEndian::Append(countBytes, count, 4);
    HRESULT hr = stream->Write(countBytes.data(), static_cast<ULONG>(countBytes.size()), nullptr);
    // Success codes other than S_OK, such as S_FALSE, count as failures too.
    if (hr != S_OK)
        ThrowStreamFailure(kWriteFailed, hr);
    if (count == 0)
        return;

    std::string bytes;
    CLittleEndian::AppendUtf16(bytes, view);
    // The count is already on the stream by now; when this write fails, nothing here moves the
    // position back.
    hr = stream->Write(bytes.data(), count, nullptr);
    if (hr != S_OK)
        ThrowStreamFailure(kWriteFailed, hr);
}

_bstr_t CStringUtilities::ReadFromStream(IStream* stream)
{
    if (!stream)
        throw std::invalid_argument("CStringUtilities::ReadFromStream: Stream is null");

    // Bytes of the count that a stream reporting success does not deliver read as 0.
    BYTE countBytes[4] = {};
    HRESULT hr = stream->Read(countBytes, sizeof countBytes, nullptr);
    if (hr != S_OK)
        ThrowStreamFailure(kReadFailed, hr);
    const auto count = static_cast<DWORD>(CLittleEndian::Read(countBytes, sizeof countBytes));
    if (count == 0)
        return _bstr_t(std::u16string_view());

    // Read in chunks: the buffer grows only with what the stream delivers, and a text
    // shorter than its count is an error rather than a tail of undefined bytes.
    std::string bytes;
    try
    {
        while (bytes.size() < count)
        {
            // A count of 150000 is asked for as 65536, 65536 and 18928 bytes when each read is
            // filled. The difference cannot wrap, because the buffer never grows beyond `count`.
            const ULONG ask = std::min<ULONG>(kReadChunk, count - static_cast<ULONG>(bytes.size()));
            const std::size_t at = bytes.size();
            // The stream writes straight into the string, so the room must exist before the read;
            // the surplus is cut off afterwards.
            bytes.resize(at + ask);
            ULONG got = 0;
            hr = stream->Read(bytes.data() + at, ask, &got);
            if (hr != S_OK)
                ThrowStreamFailure(kReadFailed, hr);
            // A short read is kept and the loop asks for the rest. The minimum keeps a stream that
            // reports more than was asked from enlarging the buffer.
            bytes.resize(at + std::min(got, ask));
            // S_OK with no bytes means the text ends before its count; without this exit the loop
            // would repeat forever.
            if (got == 0)
                ThrowStreamFailure(kReadFailed, E_FAIL);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Callers see running out of memory as the same exception type as a failed read. The
        // errors thrown inside the loop are not bad_alloc and pass this handler unchanged.
        throw std::runtime_error("CStringUtilities::ReadFromStream: Out of memory");
    }

    // The loop ends only with exactly `count` bytes in the buffer.
    BSTR text = CLittleEndian::ReadTextBytes(reinterpret_cast<const BYTE*>(bytes.data()), count);
    if (!text)
        throw std::runtime_error("CStringUtilities::ReadFromStream: Out of memory");
    return _bstr_t(text, false);
}
