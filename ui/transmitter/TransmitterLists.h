// The fixed items of the transmitter control's combo boxes, per build, and the
// unit-family lists of its working-range page.
//
// Items come from the code tables of `mEnumerated`, so that what a view selects
// and what a writer translates back are the same texts. The control's
// initialisation clears each combo, adds its items in order and selects none;
// the unit lists themselves come from `UnitLists`.
//
// Pure functions over constant data; any thread may call them. The texts are
// views of the constant tables.
//
//   for (const ComboList& list : TransmitterLists::FixedLists(TransmitterModel::TMX310))
//       form.Combo(list.combo).SetItems(list.items);
#pragma once

#include "ui/transmitter/TransmitterModel.h"

#include "ui/common/ComboList.h"

#include <string_view>
#include <vector>

namespace TransmitterLists {

/// Every combo box whose items do not depend on the device, in the order the
/// control fills them (`cmbLoopCurrentMode` first, `cmbColdJunction` last).
/// TMX310: `cmbPVUnitsFamily` is "Temperature", "Resistance", "Voltage";
/// `cmbSnsType` lacks "4-20mA Input"; `cmbSnsConnection` has the two-, three-
/// and four-wire connections only.
std::vector<ComboList> FixedLists(TransmitterModel model);

/// The families the working-range view offers in `cmbPVUnitsFamily`: with a
/// table function of exactly "Disable" "Temperature", "Voltage", "Resistance",
/// "Current" (TMX310 without "Current"), otherwise the 18 names of
/// `UnitLists::UnitFamilyList`.
std::vector<std::u16string_view> WorkingRangeFamilyList(TransmitterModel model, std::u16string_view tableFunction);

} // namespace TransmitterLists
