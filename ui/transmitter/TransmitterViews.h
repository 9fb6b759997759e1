// TransmitterViews: the views of the transmitter control: each page filled from
// the answer to its read group, the diagnosis indicators painted, and the
// response code of a write reported to the user.
//
// A view is a fixed list of rows run in order. Each row reads one value of the
// answer by its tag (CAnswerDocument), converts it (the text unchanged, a code
// to its table's name, a number to "###0.00" or twelve decimals with the form's
// decimal separator, a HART byte string to text, a date, a revision) and puts
// it into its control; a few rows read nothing and change the page (the
// families of the working range, the point-trim buttons). Into a combo box a
// name selects its item, running the box's selection handler; an empty name or
// one the box lacks is a failure. The first failure ends the view: it throws
// (ViewStopped or the conversion's error) and what was filled stays. The texts
// of a value that is not a number ("1.#R", "1.#QNAN", "1.#INF", "-1.#INF") are
// shown unchanged in every number field.
//
// The answer of reason 1000 fills nothing: its "Device Id" is no polling
// address, and the HART configuration view fills the device-address box.
//
// Called on the form's thread, inside the control's update entry, which ends
// a failed view silently. Keeps nothing between calls but what it writes into
// the form and the context's texts.
//
//   TransmitterViews::ViewContext context{form, profile, sensorFamily, unitFamily};
//   TransmitterViews::Show(TransmitterView::WorkingRange, details, context);
#pragma once

#include "ui/transmitter/TransmitterProfile.h"

#include "devices/TransmitterRequestIds.h"

#include "platform/ui/Form.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TransmitterViews {

/// What the views work on besides their answer.
struct ViewContext
{
    ui::Form& form; ///< holding the transmitter's controls (CTransmitterForm)
    const TransmitterProfile& profile;
    /// "Ohm" or "mV", set by the sensor-information view.
    std::u16string& sensorFamily;
    /// The family of the unit a view translated last.
    std::u16string& unitFamily;
};

/// Fills the page of `view` from `answer`. Throws at the first failure, which
/// ends the view; what was filled stays.
void Show(TransmitterView view, std::u16string_view answer, ViewContext& context);

/// The tags `view` reads, in its order (repeated where two controls show one value).
std::vector<std::u16string_view> Tags(TransmitterView view);

/// The indicators of one status byte: for bit 7 down to bit 0 with its index k
/// in `indices`, `ShapeDiagnosis(k)` turns red (255) when the bit is set and dark
/// blue (0x400000) when it is clear (fill, border and back colour); index 255
/// skips the bit. Only the low 8 bits of `status` count. The ui::ControlError of
/// an index that names no indicator leaves, with the bits before it painted.
void ShowStatusBits(ui::Form& form, std::int16_t status, const std::array<int, 8>& indices);

/// The device's response code to a write: the codes the transmitter control knows
/// show their text, every other code but 0 and 8 "Device returned response code
/// N!"; a modal box with the critical icon and OK, titled "Response Code". A
/// missing or non-numeric code shows nothing.
void ShowResponseCode(std::u16string_view answer, ui::Form& form);

} // namespace TransmitterViews
