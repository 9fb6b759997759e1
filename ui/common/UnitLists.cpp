// Unit lists derived from the unit table by a few fixed exceptions.
#include "ui/common/UnitLists.h"

#include "ui/common/mEnumerated.h"

#include <algorithm>
#include <array>

namespace UnitLists {
namespace {

constexpr std::array<std::u16string_view, 18> kUnitFamilies = {
    u"Temperature", u"Pressure",   u"Volumetric Flow", u"Velocity",        u"Volume",          u"Lenght",
    u"Time",        u"Mass",       u"Mass Flow",       u"Mass per Volume", u"Viscosity",       u"Voltage",
    u"Current",     u"Resistance", u"Energy",          u"Power",           u"Radial Velocity", u"Miscellaneous",
};

/// Units no list offers: "gal/d", "pF". ("special" has a family of its own,
/// which no family list offers.)
constexpr std::array<std::int16_t, 2> kNeverListed = {235, 153};
/// Units the working-range list does not offer: "V", "kOhm".
constexpr std::array<std::int16_t, 2> kNotInWorkingRange = {58, 163};
/// Units put after the rest of their family: "Mcal".
constexpr std::array<std::int16_t, 1> kListedLast = {162};

bool Holds(std::span<const std::int16_t> codes, std::int16_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

std::span<const std::u16string_view> UnitFamilyList()
{
    return kUnitFamilies;
}

std::vector<std::u16string_view> UnitList(std::u16string_view family, UnitListKind kind)
{
    if (std::find(kUnitFamilies.begin(), kUnitFamilies.end(), family) == kUnitFamilies.end())
    {
        return {};
    }
    std::vector<mEnumerated::UnitRow> rows;
    for (const mEnumerated::UnitRow& row : mEnumerated::UnitTable)
    {
        if (row.family == family && !Holds(kNeverListed, row.code) &&
            !(kind == UnitListKind::WorkingRange && Holds(kNotInWorkingRange, row.code)))
        {
            rows.push_back(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const mEnumerated::UnitRow& a, const mEnumerated::UnitRow& b) {
        const bool aLast = Holds(kListedLast, a.code);
        const bool bLast = Holds(kListedLast, b.code);
        return aLast != bLast ? bLast : a.code < b.code;
    });
    return mEnumerated::NamesOf(std::span<const mEnumerated::UnitRow>(rows));
}

} // namespace UnitLists
