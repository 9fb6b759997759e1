// UIRequest: one read or write request of a user interface, as the device
// class's intake takes it in on the frame's apartment thread and its request
// runner carries it to the dispatcher: the kind, the group id the control sent,
// the group number it names and the request document's attribute texts.
//
// Take reads the request document (a new document per call, nothing external
// loaded) and applies the group-number rule; the record is owned by the request
// runner from then on and deleted after it ran or when it is dropped. It is
// touched by one thread at a time.
//
//   UIRequest request = UIRequest::Take(UIRequest::Kind::Read, u"6", text);   // 558 for a bad text
//   request.groupNumber;   // 6
#pragma once

#include "framework/documents/ViewDataRequest.h"

#include "platform/com/Bstr.h"
#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UIRequest
{
    enum class Kind
    {
        Read,
        Write,
    };

    Kind kind = Kind::Read;
    /// The group id as the control sent it, as narrow (UTF-8) text.
    std::string groupId;
    /// The group the id names; 0 names none (no table holds 0).
    std::int32_t groupNumber = 0;
    /// Attribute1 to Attribute5 (read) or Attribute1 to Attribute11 (write).
    std::vector<_bstr_t> attributes;

    /// The group number of a group id: a decimal number after leading white
    /// space and one sign, up to the first character that is not a digit. No
    /// digits, an empty id, and a value outside 32 bits give 0.
    static std::int32_t GroupNumberOf(std::u16string_view groupId)
    {
        const ParsedNumber<std::int32_t> parsed = ParseLong(groupId, 10);
        return parsed.overflow ? 0 : parsed.value;
    }

    /// The positions a request of `kind` takes from its document.
    static constexpr int AttributeCountOf(Kind kind)
    {
        return kind == Kind::Read ? CViewDataRequest::ReadRequestCount : CViewDataRequest::WriteRequestCount;
    }

    /// The request of `kind` for `groupId` and the request text `document`.
    /// A text that does not parse or lacks a position raises 558 (details: the
    /// first missing XPath).
    static UIRequest Take(Kind kind, std::u16string_view groupId, const _bstr_t& document)
    {
        UIRequest request;
        request.kind = kind;
        request.attributes = CViewDataRequest::Read(document, AttributeCountOf(kind));
        request.groupId = Utf16ToUtf8(groupId);
        request.groupNumber = GroupNumberOf(groupId);
        return request;
    }
};
