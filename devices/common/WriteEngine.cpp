// CWriteEngine: a request's data assembled and checked, and its answer.
#include "devices/common/WriteEngine.h"

#include "framework/dtmbase/UIManager.h"
#include "framework/documents/ViewDataDocument.h"

#include "framework/foundation/Conversions.h"

#include <cassert>
#include <utility>

namespace {

// Builds the checked hexadecimal request data of a write and the document that answers it. Run,
// the template in the header, calls Assemble before it connects or sends, and SetAnswer after the
// last exchange. Assemble keeps one text per command, in command order, because Run pairs them by
// index.
bool IsHexDigit(char16_t c) noexcept
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

bool CWriteEngine::IsValidRequestData(std::u16string_view data) noexcept
{
    // Two digits make a byte, so 510 digits still pass and 512 are refused.
    if (data.size() % 2 != 0 || data.size() / 2 > kMaximumRequestBytes)
        return false;
    for (const char16_t c : data)
        if (!IsHexDigit(c))
            return false;
    return true;
}

std::optional<std::vector<std::u16string>> CWriteEngine::Assemble(const WriteRequest& request,
                                                                  std::span<const std::u16string_view> attributes)
{
    std::vector<std::u16string> texts;
    texts.reserve(request.commands.size());
    for (const WriteCommand& command : request.commands)
    {
        std::u16string text;
        for (const WritePart& part : command.parts)
        {
            // Unused slots of the fixed-size parts array are default parts: attribute 0 with an
            // empty text, which adds nothing.
            if (part.attribute == 0)
            {
                text += part.fixed;
                continue;
            }
            assert(part.attribute <= attributes.size() && "a request names an attribute its caller does not pass");
            // Repeats the assertion's test for builds that compile assertions out, where the index
            // below would otherwise run past the span.
            if (part.attribute > attributes.size())
                return std::nullopt;
            text += attributes[part.attribute - 1];
        }
        if (!IsValidRequestData(text))
            return std::nullopt;
        texts.push_back(std::move(text));
    }
    return texts;
}

void CWriteEngine::SetAnswer(BYTE code, LONG& reason, _bstr_t& answer)
{
    // The document is complete before either output changes, so an exception leaves both as they
    // were.
    _bstr_t document;
    {
        CViewDataDocument builder;
        builder.AddControlData(_bstr_t(u"Response Code"), CConversions::int_to_string(code), _bstr_t(u""), true, false);
        document = builder.GetXML();
    }
    reason = static_cast<LONG>(UpdateReason::ResponseCode);
    answer = std::move(document);
}
