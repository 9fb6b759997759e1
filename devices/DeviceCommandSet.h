// DeviceCommandSet: the values of the devices' own command sets that the
// device parts, the user interfaces and the simulated devices must agree on.
//
// They are defined here once: the confirmation bytes that guard the commands
// which reset the change counters and restore the factory trim, the second
// byte that guards the converter's write-protect command, and the five-character
// model names that the transmitters report through command 204. Everyone who
// builds or checks such a request includes this header and defines no value of
// its own.
//
//   request = ByteToHex(DeviceCommandSet::kTransmitterResetCountersConfirmation);   // command 143
//   if (decodedModelName == DeviceCommandSet::kModelNameTMX330) ...
#pragma once

#include <cstdint>
#include <string_view>

namespace DeviceCommandSet {

/// The whole request data of transmitter command 143 (reset the change counters).
inline constexpr std::uint8_t kTransmitterResetCountersConfirmation = 0xA5;
/// The whole request data of transmitter command 145 (restore the factory trim).
inline constexpr std::uint8_t kTransmitterRestoreTrimConfirmation = 0x5A;
/// The whole request data of converter command 141 (reset the change counters).
inline constexpr std::uint8_t kConverterResetCountersConfirmation = 0xC3;
/// The second request byte of converter command 133, after the write-protect code.
inline constexpr std::uint8_t kConverterWriteProtectGuard = 0x3C;

/// The request byte of transmitter command 204, which its answer repeats before the name.
inline constexpr std::uint8_t kModelNameRequest = 0x18;
/// The model names of transmitter command 204, five ASCII characters each.
inline constexpr std::u16string_view kModelNameTMX310 = u"TX310";
inline constexpr std::u16string_view kModelNameTMX330 = u"TX330";
inline constexpr std::u16string_view kModelNameTMX370 = u"TX370";

} // namespace DeviceCommandSet
