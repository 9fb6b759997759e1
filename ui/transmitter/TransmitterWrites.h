// TransmitterWrites: what the transmitter control's Write button sends for the
// page on show, built from the page's fields.
//
// One builder per page name ("Information", "Working Range", "Trim 4mA", ...)
// reads the fields of its page from the form and gives the write request with
// its eleven attribute texts ("None" where unused), each in the form the device
// part puts into the HART request data: upper-case hex digits of the width of
// its bytes. A page's checks come first, then the attributes in their order;
// the first that fails ends the build, which then sends nothing:
//  - NotSent: a check of the page is not met (an empty box that must be
//    filled, a damping outside 0 to 60 with its message) or the page has no
//    write; the re-read after a write still comes;
//  - Failed: a conversion gave up (a number box the IEEE-754 conversion
//    refuses, a device address that is no integer, a date that cannot be
//    read, a Final Assembly or Number of Points that is no number); nothing
//    is shown and nothing is re-read;
//  - Refused: a value that would give an attribute of another width or another
//    code than the user sees (a combo with nothing or an unknown name selected,
//    no loop-test current chosen, a number out of its field's range, a
//    character a single byte cannot hold); the message is shown with the
//    information icon and OK, nothing is re-read.
// Every number box is converted with the form's decimal separator, asked for
// each conversion.
//
// Called on the form's thread (the form checks it) with a form that holds the
// transmitter's controls (CTransmitterForm). Keeps nothing between calls.
//
//   const PageWrite write = TransmitterWrites::Build(PageName(), Form(), SensorFamily());
//   if (write.outcome == TransmitterWrites::Outcome::Send) SendWrite(GroupId(write.request), ...);
#pragma once

#include "ui/common/PageWriting.h"

#include "devices/TransmitterRequestIds.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/ui/Form.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace TransmitterWrites {

using PageWriting::kInvalidValue;
using PageWriting::kSelectValue;
using PageWriting::Message;
using PageWriting::Outcome;
using PageWrite = PageWriting::PageWrite<TransmitterWriteRequest>;

/// The write of page `pageName`. `sensorFamily` is the control's ("Ohm", "mV" or
/// empty): the point trims send the unit code of millivolts for "mV" and of ohms
/// otherwise. A control `form` lacks raises its ui::ControlError.
PageWrite Build(std::u16string_view pageName, ui::Form& form, std::u16string_view sensorFamily);

/// The Change Unit command's write 22: the code of the unit `cmbPVUnits` shows, or
/// the refusal "Please select a value!" titled "Unit" when no unit of the table is
/// selected, as the Working Range page's write refuses it.
PageWrite BuildUnitChange(ui::Form& form);

} // namespace TransmitterWrites
