// ControlFuzzSupport: what the control fuzz targets share beside FuzzSupport.h:
// the input's UTF-16LE texts split at line ends, the check of a write's
// attributes, and a control of one build bound to a stand-in business object on
// the fuzzer's thread. For fuzz targets only.
//
//   static BoundControl<CConverterUserCntrlClass<PrjCNV40DTM>> fixture;
//   FUZZ_CHECK(fixture.Control().UpdateUI(reason, details) == S_OK, "UpdateUI answers S_OK");
#pragma once

#include "fuzz/FuzzSupport.h"

#include "framework/foundation/LittleEndian.h"

#include "host/StandInBusinessObject.h"

#include "platform/com/Bstr.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Locale.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/TextBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// `size` bytes as UTF-16LE, split at U+000A.
inline std::vector<std::u16string> TextParts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::u16string> parts(1);
    for (char16_t c : CLittleEndian::ReadUtf16(data, size / 2))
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

/// A page with a write, its request id and the hex width of each attribute it sends.
struct PageWidths
{
    std::u16string_view pageName;
    int request;
    std::vector<std::size_t> widths;
};

/// The fields a Write button reads, from the input: the text boxes "txtParameter"(k)
/// take `texts` in order, each combo the item its byte names (none past the list),
/// and at most the option `optionByte` names is checked.
inline void FillWriteFields(ui::Form& form, std::span<const int> boxes, const std::vector<std::u16string>& texts,
                            std::span<const std::u16string_view> combos, const std::uint8_t* comboBytes,
                            std::span<const std::u16string_view> options, std::uint8_t optionByte)
{
    for (std::size_t box = 0; box < boxes.size(); ++box)
        form.Get<ui::TextBox>(u"txtParameter", boxes[box]).SetText(texts[box]);
    for (std::size_t combo = 0; combo < combos.size(); ++combo)
    {
        ui::ComboBox& list = form.Get<ui::ComboBox>(combos[combo]);
        const int item = comboBytes[combo];
        list.SetListIndex(item < list.ItemCount() ? item : -1);
    }
    for (std::u16string_view option : options)
        form.Get<ui::OptionButton>(option).SetChecked(false);
    if (optionByte < options.size())
        form.Get<ui::OptionButton>(options[optionByte]).SetChecked(true);
}

/// The page the byte names, else the page named `otherName`, which may name none:
/// `pageName` takes the name either way.
inline const PageWidths* ChoosePage(const std::vector<PageWidths>& pages, std::uint8_t byte,
                                    const std::u16string& otherName, std::u16string& pageName)
{
    const PageWidths* page = byte < pages.size() ? &pages[byte] : nullptr;
    pageName = page ? std::u16string(page->pageName) : otherName;
    for (const PageWidths& known : pages)
        if (known.pageName == pageName)
            page = &known;
    return page;
}

/// The decimal separator the byte chooses: ".", ",", none, or `other`.
inline void SetFuzzedSeparator(ui::Form& form, std::uint8_t byte, const std::u16string& other)
{
    const std::u16string separators[] = {u".", u",", u"", other};
    form.SetLocale(std::make_shared<ui::FixedLocale>(separators[byte % 4]));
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
            FUZZ_CHECK(attribute == u"None", "an unused attribute is \"None\"");
            continue;
        }
        FUZZ_CHECK(attribute.size() == widths[position], "an attribute has the width of its bytes");
        FUZZ_CHECK(IsUpperHex(attribute), "an attribute is upper-case hex");
    }
}

/// What sends nothing carries only "None".
template <class Write>
void RequireAllNone(const Write& write)
{
    for (const std::u16string& attribute : write.attributes)
        FUZZ_CHECK(attribute == u"None", "nothing to send has only \"None\"");
}

/// A control of class `ControlClass` bound to a business object, its start-up read done.
template <class ControlClass>
class BoundControl
{
public:
    BoundControl()
    {
        FUZZ_CHECK(SUCCEEDED(CComObject<CStandInBusinessObject>::CreateInstance(&m_dtm)), "business object");
        m_dtm->AddRef();
        FUZZ_CHECK(SUCCEEDED(CComObject<ControlClass>::CreateInstance(&m_control)), "control");
        m_control->AddRef();
        m_control->Form().SetMessageBoxes(m_boxes);
        VARIANT_BOOL bound = VARIANT_FALSE;
        FUZZ_CHECK(m_control->Init(_bstr_t(u"fuzz").GetBSTR(), nullptr, m_dtm->GetUnknown(), &bound) == S_OK &&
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
