// ViewTexts: the texts both controls' views make of the HART identification
// values: the tag, descriptor and date of the command-13 data, the message of
// command 12, the hardware revision byte split into its two fields, and the
// software version.
//
// Pure functions; the decoders' HartTextError, NumberText's errors and
// ViewStopped (ui/common/AnswerDocument.h) for a date without its bytes end a
// view. Any thread may call them.
//
//   box.SetText(ViewTexts::DateText(answer.Value(u"Date")));   // "31/12/2000"
#pragma once

#include <string>
#include <string_view>

namespace ViewTexts {

/// Hex digits 1-12 as packed ASCII: 8 characters.
std::u16string TagText(std::u16string_view hex);
/// Hex digits 13-36 as packed ASCII: 16 characters.
std::u16string DescriptorText(std::u16string_view hex);
/// Hex digits 1-48 as packed ASCII: 32 characters.
std::u16string MessageText(std::u16string_view hex);
/// "day/month/year" without leading zeros from hex digits 37-38, 39-40 and up to
/// four digits from 41 (the year less 1900).
std::u16string DateText(std::u16string_view hex);
/// Bits 7-3 of the decimal byte `value`, in decimal.
std::u16string HardwareRevision(std::u16string_view value);
/// The physical signal named by bits 2-0 of the decimal byte `value`.
std::u16string PhysicalSignal(std::u16string_view value);
/// The decimal byte's two hex digits with a point between them ("1.2"; one digit: "5.").
std::u16string SoftwareVersion(std::u16string_view value);

} // namespace ViewTexts
