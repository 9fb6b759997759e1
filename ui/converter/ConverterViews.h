// ConverterViews: the views of the converter control: each page filled from the
// answer to its read group, and the response code of a write reported to the
// user.
//
// A view reads its values by tag (CAnswerDocument) in a fixed order and puts
// each into its control; the first failure (a missing tag or value, a value
// that is not the number a row needs, a decoder's refusal) ends the view and
// what was filled stays. Into a combo box a name selects its item; a name the
// list lacks (a code without a name among them) leaves the combo with nothing
// selected and the view goes on, so that no stale selection is written back;
// the PV range unit's empty name leaves the combo as it was. Numbers are shown
// "###0.00" with the form's decimal separator; the texts of a value that is
// not a number ("1.#R", "1.#QNAN", "1.#INF", "-1.#INF") unchanged.
//
// Called on the form's thread inside the control's update entry, which ends a
// failed view silently. Keeps nothing between calls but what it writes into
// the form and the unit family.
//
//   ConverterViews::Show(ConverterView::SubDevice, details, form, unitFamily);
#pragma once

#include "devices/ConverterRequestIds.h"

#include "platform/ui/Form.h"

#include <string>
#include <string_view>

namespace ConverterViews {

/// Fills the page of `view` from `answer`. `unitFamily` becomes the family of the
/// PV range unit the sub-device view translates. Throws at the first failure.
void Show(ConverterView view, std::u16string_view answer, ui::Form& form, std::u16string& unitFamily);

/// The converter's response-code box (ResponseCodeBox with its five codes).
void ShowResponseCode(std::u16string_view answer, ui::Form& form);

} // namespace ConverterViews
