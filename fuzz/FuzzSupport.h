// FuzzSupport: what the control fuzz targets share: the failure that stops the
// fuzzer, the input's UTF-16LE texts, the check of a write's attributes, and a
// control of one build bound to a stand-in business object on the fuzzer's
// thread. For fuzz targets only.
//
//   static BoundControl<CConverterUserCntrlClass<PrjCNV40DTM>> fixture;
//   Require(fixture.Control().UpdateUI(reason, details) == S_OK, "UpdateUI answers S_OK");
#pragma once

#include "host/StandInBusinessObject.h"

#include "platform/com/Bstr.h"
#include "platform/ui/ScriptedMessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Stops the fuzzer: a property does not hold.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

inline void Require(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

/// `size` bytes as UTF-16LE; an odd last byte is dropped.
inline std::u16string Utf16(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t k = 0; k + 1 < size; k += 2)
        text.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    return text;
}

/// `size` bytes as UTF-16LE, split at U+000A.
inline std::vector<std::u16string> TextParts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::u16string> parts(1);
    for (char16_t c : Utf16(data, size))
    {
        if (c == u'\n')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

inline bool IsUpperHex(std::u16string_view text)
{
    for (char16_t c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

/// A write's attributes: upper-case hex of `widths[k]` digits, "None" after them.
template <class Write>
void RequireWidths(const Write& write, const std::vector<std::size_t>& widths)
{
    for (std::size_t position = 0; position < write.attributes.size(); ++position)
    {
        const std::u16string& attribute = write.attributes[position];
        if (position >= widths.size())
        {
            Require(attribute == u"None", "an unused attribute is \"None\"");
            continue;
        }
        Require(attribute.size() == widths[position], "an attribute has the width of its bytes");
        Require(IsUpperHex(attribute), "an attribute is upper-case hex");
    }
}

/// What sends nothing carries only "None".
template <class Write>
void RequireAllNone(const Write& write)
{
    for (const std::u16string& attribute : write.attributes)
        Require(attribute == u"None", "nothing to send has only \"None\"");
}

/// A control of class `ControlClass` bound to a business object, its start-up read done.
template <class ControlClass>
class BoundControl
{
public:
    BoundControl()
    {
        Require(SUCCEEDED(CComObject<CStandInBusinessObject>::CreateInstance(&m_dtm)), "business object");
        m_dtm->AddRef();
        Require(SUCCEEDED(CComObject<ControlClass>::CreateInstance(&m_control)), "control");
        m_control->AddRef();
        m_control->Form().SetMessageBoxes(m_boxes);
        VARIANT_BOOL bound = VARIANT_FALSE;
        Require(m_control->Init(_bstr_t(u"fuzz").GetBSTR(), nullptr, m_dtm->GetUnknown(), &bound) == S_OK &&
                    bound == VARIANT_TRUE,
                "binding");
        // The start-up timer arms the first-connect read the first online notice sends.
        m_control->Form().Clock().Advance(1200);
    }
    BoundControl(const BoundControl&) = delete;
    BoundControl& operator=(const BoundControl&) = delete;

    ControlClass& Control() { return *m_control; }
    CStandInBusinessObject& Dtm() { return *m_dtm; }
    const ui::ScriptedMessageBoxes& Boxes() const { return *m_boxes; }

private:
    std::shared_ptr<ui::ScriptedMessageBoxes> m_boxes = std::make_shared<ui::ScriptedMessageBoxes>();
    CComObject<CStandInBusinessObject>* m_dtm = nullptr;
    CComObject<ControlClass>* m_control = nullptr;
};
