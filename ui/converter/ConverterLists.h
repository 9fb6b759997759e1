// The fixed items of the converter control's six combo boxes, and the flat
// unit list of its PV range unit.
//
// Items come from the code tables (`mEnumerated`, `mEnumeratedConverter`) and
// the unit lists (`UnitLists`), so that what a view selects and what the Write
// button translates back are the same texts. The control's initialisation
// clears each combo, adds its items in order and selects none.
//
// Pure functions over constant data; any thread may call them. The texts are
// views of the constant tables.
//
//   for (const ComboList& list : ConverterLists::FixedLists())
//       form.Combo(list.combo).SetItems(list.items);
#pragma once

#include "ui/common/ComboList.h"

#include <string_view>
#include <vector>

namespace ConverterLists {

/// `cmbCurrentMode`, `cmbSubDevVar1Code` ("PV" to "QV", then "0" to "30"),
/// `cmbRespPreambles`, `cmbOutSafePoint`, `cmbWriteProtect` and
/// `cmbPVRangeUnit`, in that order.
std::vector<ComboList> FixedLists();

/// The 160 units of the PV range unit list: the working-range unit lists of
/// the 18 families joined in the order of `UnitLists::UnitFamilyList`
/// ("degC" first, "unknown" last; no "gal/d", "V", "kOhm", "pF", "special").
std::vector<std::u16string_view> ConverterUnitList();

} // namespace ConverterLists
