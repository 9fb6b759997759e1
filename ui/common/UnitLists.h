// The unit-family list and the unit lists that the unit combo boxes of both
// user interfaces offer, built from `mEnumerated::UnitTable`, so that a list
// never holds a name the table lacks.
//
// A family's list is the names of that family's units in ascending code order,
// except that no list holds "gal/d", "pF" or "special", "Energy" puts "Mcal"
// last, and the working-range kind holds only "mV" for "Voltage" and only "Ohm"
// for "Resistance". The family is matched exactly against `UnitFamilyList`;
// any other text ("", "Special") gives an empty list.
//
// Pure functions over constant data; any thread may call them. The texts are
// views of the constant tables and stay valid for the life of the program.
//
//   UnitLists::UnitList(u"Voltage", UnitLists::UnitListKind::WorkingRange);   // {"mV"}
//   UnitLists::UnitList(u"Voltage", UnitLists::UnitListKind::Table);          // {"mV", "V"}
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace UnitLists {

/// Which unit combo box a list is for.
enum class UnitListKind
{
    WorkingRange, ///< the PV unit of the working-range page (and the converter's PV range unit)
    Table         ///< the unit of the linearisation-table page
};

/// The 18 family names the family combo boxes offer, in their order: the
/// families of `mEnumerated::UnitTable` without "Special" ("Lenght" spelled so).
std::span<const std::u16string_view> UnitFamilyList();

/// The unit names `family` offers in a combo box of the given kind.
std::vector<std::u16string_view> UnitList(std::u16string_view family, UnitListKind kind);

} // namespace UnitLists
