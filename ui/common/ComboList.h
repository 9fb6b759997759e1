// The fixed items of one combo box, as the list-filling code of both user
// interfaces gives them to its form: the combo's name and its items in order.
//
// The item texts are views of constant tables and stay valid for the life of
// the program.
//
//   for (const ComboList& list : TransmitterLists::FixedLists(TransmitterModel::TMX330)) ...
#pragma once

#include <string_view>
#include <vector>

struct ComboList
{
    std::u16string_view combo;              ///< the combo box's name on the form ("cmbSnsType")
    std::vector<std::u16string_view> items; ///< the items, in the order they are added
};
