// The converter's Write button builders, one per page name.
#include "ui/converter/ConverterWrites.h"

#include "ui/converter/mEnumeratedConverter.h"

#include "devices/DeviceCommandSet.h"

namespace ConverterWrites {
namespace {

using namespace PageWriting;

/// The largest Final Assembly number: three bytes.
constexpr std::int64_t kMaxFinalAssembly = 0xFFFFFF;

// The length check comes before any conversion: "1/1/24" has 6 characters and ends the write at
// once, while "1/1/2024" has 8 and goes on to be converted by Date.
void BuildInformation(PageFields& page)
{
    // The shortest date of day/month/year with a four-digit year.
    if (page.Box(51).size() < 8)
        throw CheckNotMet{};
    // The date is worked out last, into its own place.
    page.Put(0, page.PackedAscii(0, 8, u"Tag"));
    // The first number is the attribute's place, the one inside the call is the box, and they
    // differ: box 2 goes to place 1, box 3 to place 3 and box 1 to place 4.
    page.Put(1, page.PackedAscii(2, 16, u"Descriptor"));
    page.Put(3, page.PackedAscii(3, 32, u"Message"));
    page.Put(4, page.AsciiHex(1, 32, u"Long Tag"));
    // The first 6 is the box. The limit lets numbers up to 16777215 through.
    page.Put(5, page.Whole(6, kMaxFinalAssembly, 6, u"Final Assembly"));
    page.Put(2, page.Date(51));
}

// Add is given no place, unlike Put in BuildInformation, so the sequence of these calls is what
// orders the attributes. Moving a line would send a value in another one's position.
void BuildHartConfiguration(PageFields& page)
{
    using namespace mEnumerated;
    page.Add(page.Code(u"cmbRespPreambles", PreamblesTable, GetPreamblesCode, u"Resp. Preambles"));
    // "Last Value" has code 239 and goes out as "EF".
    page.Add(page.Code(u"cmbOutSafePoint", mEnumeratedConverter::OutSafePointTable,
                       mEnumeratedConverter::GetOutSafePointCode, u"Out Safe Point"));
    // The device takes the write protection only with its guard byte after it.
    page.Add(page.Code(u"cmbWriteProtect", DisabledEnabledTable, mEnumeratedConverter::GetDisabledEnabledCode,
                       u"Write Protect") +
             mFunctionsHART::ByteToHex(DeviceCommandSet::kConverterWriteProtectGuard));
    page.Add(page.Code(u"cmbCurrentMode", DisabledEnabledTable, mEnumeratedConverter::GetDisabledEnabledCode,
                       u"Loop Current Mode"));
    page.Add(page.Address(47, u"Device Address"));
}

void BuildSubDevice(PageFields& page)
{
    page.Add(page.Address(22, u"Sub-Device Addr"));
    page.Add(page.Code(u"cmbSubDevVar1Code", mEnumeratedConverter::SubDeviceVariableTable,
                       mEnumeratedConverter::GetSubDeviceVariableCode, u"Sub-Device Var1 Code"));
    // This lookup has no default: a text that is no unit gives an empty code, which Code refuses
    // instead of sending some other unit.
    page.Add(page.Code(u"cmbPVRangeUnit", mEnumerated::UnitTable, mEnumeratedConverter::GetUnitCode, u"PV Range Unit"));
    // Box 20 holds the upper range value and box 24 the lower, as ShowSubDevice fills them.
    page.Add(page.IeeeOfBox(20));
    page.Add(page.IeeeOfBox(24));
}

// Shared by the 4 mA and the 20 mA page: both send the number in box 67, and only the request in
// kPageBuilders tells the two trims apart.
void BuildCurrentTrim(PageFields& page)
{
    page.Add(page.IeeeOfBox(67));
}

void BuildLoopTest(PageFields& page)
{
    page.Add(page.LoopTestCurrent());
}

// Ties a page name to the request it sends and the function that collects its attributes. A new
// writable page needs a row in the table below and nothing more in Build.
struct PageBuilder
{
    std::u16string_view pageName;
    ConverterWriteRequest request;
    void (*build)(PageFields&);
};

constexpr PageBuilder kPageBuilders[] = {
    {u"Information", ConverterWriteRequest::WriteInformation, BuildInformation},
    {u"HART", ConverterWriteRequest::WriteHartConfiguration, BuildHartConfiguration},
    {u"Sub Device", ConverterWriteRequest::WriteSubDevice, BuildSubDevice},
    {u"Trim 4mA", ConverterWriteRequest::TrimCurrentZero, BuildCurrentTrim},
    {u"Trim 20mA", ConverterWriteRequest::TrimCurrentGain, BuildCurrentTrim},
    {u"Loop Test", ConverterWriteRequest::LoopTest, BuildLoopTest},
};

} // namespace

// Names are compared exactly and the first match runs its builder through Run.
PageWrite Build(std::u16string_view pageName, ui::Form& form)
{
    for (const PageBuilder& builder : kPageBuilders)
        if (builder.pageName == pageName)
            return Run(builder.request, builder.build, form);
    PageWrite none;
    // Every attribute gets the request document's marker for no value, so the result of an unknown
    // page has its attributes filled too.
    none.attributes.fill(std::u16string(RequestDocument::kNone));
    return none;
}

} // namespace ConverterWrites
