// Fuzz target: CViewDataRequest::Read, the reader of the request texts a user
// interface sends with its read and write requests.
//
// Input: the request text, then (after lines "--") up to eleven parameter
// values. Promises checked: a request fails only with 558; a read of five
// positions gives the first five of a read of eleven; parameters read from a
// request, and values of XML characters, build a request that reads back to
// them.
#include "FuzzSupport.h"

#include "framework/documents/ViewDataRequest.h"
#include "framework/foundation/BaseException.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<std::vector<_bstr_t>> Read(const _bstr_t& text, int count)
{
    try
    {
        return CViewDataRequest::Read(text, count);
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_INVALID_XPATH, "a request fails with another error");
        return std::nullopt;
    }
}

/// Whether every character may stand in an XML attribute value.
bool IsXmlText(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF || (c >= 0xDC00 && c <= 0xDFFF))
            return false;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

void CheckBuildReads(const std::array<_bstr_t, CViewDataRequest::AttributeCount>& values)
{
    const _bstr_t request = CViewDataRequest::Build(values);
    const auto read = Read(request, CViewDataRequest::WriteRequestCount);
    FUZZ_CHECK_TEXT(read.has_value(), "a built request does not read", request.view());
    for (std::size_t i = 0; i < values.size(); ++i)
        FUZZ_CHECK_TEXT((*read)[i] == values[i], "a built request reads back other values", request.view());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string input = fuzz::TextOf(data, size);
    const auto parts = fuzz::SplitParts<char16_t>(input, 1 + CViewDataRequest::AttributeCount);

    const _bstr_t request(parts[0]);
    const auto all = Read(request, CViewDataRequest::WriteRequestCount);
    const auto first = Read(request, CViewDataRequest::ReadRequestCount);
    FUZZ_CHECK(Read(request, 0).value_or(std::vector<_bstr_t>{u"x"}).empty(), "a read of no positions gives some");
    if (all)
    {
        FUZZ_CHECK(all->size() == CViewDataRequest::WriteRequestCount, "a read gives another number of positions");
        FUZZ_CHECK(first && first->size() == CViewDataRequest::ReadRequestCount &&
                       std::equal(first->begin(), first->end(), all->begin()),
                   "a read of five positions is not the start of a read of eleven");
        std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
        std::copy(all->begin(), all->end(), values.begin());
        CheckBuildReads(values);
    }

    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    bool xml = true;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        values[i] = _bstr_t(parts[i + 1]);
        xml = xml && IsXmlText(parts[i + 1]);
    }
    if (xml)
        CheckBuildReads(values);
    return 0;
}
