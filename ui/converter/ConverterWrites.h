// ConverterWrites: what the converter control's Write button sends for the page
// on show, built from the page's fields (PageWriting).
//
// One builder per page name: "Information" (write 1; its date must have 8
// characters or more), "HART" (2), "Sub Device" (3), "Trim 4mA" (5), "Trim 20mA"
// (6) and "Loop Test" (10). Each gives the write with its eleven attributes in the
// form the device part puts into the HART request data, or what ended it: a
// combo with nothing or an unknown name selected, an address, Final Assembly or
// date out of range, a character a single byte cannot hold and a loop test
// without a current are refused; a number that does not convert fails silently.
// Any other page name has no write.
//
// Called on the form's thread with a form that holds the converter's controls.
//
//   const ConverterWrites::PageWrite write = ConverterWrites::Build(PageName(), Form());
#pragma once

#include "ui/common/PageWriting.h"

#include "devices/ConverterRequestIds.h"

#include "platform/ui/Form.h"

#include <string_view>

namespace ConverterWrites {

using PageWriting::Message;
using PageWriting::Outcome;
using PageWrite = PageWriting::PageWrite<ConverterWriteRequest>;

/// The write of page `pageName`.
PageWrite Build(std::u16string_view pageName, ui::Form& form);

} // namespace ConverterWrites
