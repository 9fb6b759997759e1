// What the catalogues of both device kinds share: the shape of an expected
// read group, write request and round trip; the device options and texts of
// the distinct state, in which every value differs from its neighbours; and the
// identification that read group 1 reports and write request 1 writes in both
// kinds alike.
//
// The state is written through the device's own commands (not through the
// device part), so a catalogue holds for any road that reads the device: the
// HART access objects, the business object and a bound control.
//
//   auto device = std::make_shared<CSimConverter>(model, catalogue::DistinctOptions());
//   catalogue::WriteThroughDevice(*device, catalogue::IdentificationWrites());
#pragma once

#include "tests/devices/common/DeviceTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

/// Above 8388607, so a signed reading would go negative.
inline constexpr std::uint32_t kDeviceId = 0x8A0B0C;
inline constexpr BYTE kAddress = 3;
inline constexpr std::uint16_t kManufacturer = 0x8001;

inline CSimDeviceOptions DistinctOptions()
{
    return {.deviceId = kDeviceId, .pollingAddress = kAddress, .manufacturerId = kManufacturer};
}

/// Two hex digits per character of `text`, padded with blanks to `length` characters.
inline std::string AsciiHex(std::string_view text, size_t length)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t index = 0; index < length; ++index)
    {
        const unsigned char c = index < text.size() ? static_cast<unsigned char>(text[index]) : ' ';
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

inline const std::u16string kTagDescriptorDate = u"514B71C31820"
                                                 u"0420C4820820820820820820"
                                                 u"1F0C64";
inline const std::u16string kMessage = u"0420C4" + std::u16string(42, u'0');
inline const std::u16string kLongTag = u"4C4F4E47205441472031" + std::u16string(44, u'0');

/// A command of the device's own and its request data.
using DeviceWrite = std::pair<BYTE, std::u16string>;

/// Runs `writes` on `device`, each of which it must accept.
inline void WriteThroughDevice(CSimHartDevice& device, const std::vector<DeviceWrite>& writes)
{
    for (const auto& [command, data] : writes)
        EXPECT_EQ(Ask(device, command, data).code, CSimHartDevice::kSuccess) << "setting up with command " << +command;
}

/// The identification of the distinct state: tag, descriptor and date, message,
/// long tag, final assembly number 0xABCDEF.
inline std::vector<DeviceWrite> IdentificationWrites()
{
    return {{18, kTagDescriptorDate}, {17, kMessage}, {22, kLongTag}, {19, u"ABCDEF"}};
}

/// Read group 1 of a device in the distinct state, which reports `orderingCode`.
inline TaggedValues IdentificationValues(const std::string& orderingCode)
{
    const std::string packed = Narrow(kTagDescriptorDate);
    return {{"Tag", packed},
            {"Long Tag", Narrow(kLongTag)},
            {"Descriptor", packed},
            {"Message", Narrow(kMessage)},
            {"Date", packed},
            {"Polling Address", "3"},
            {"Final Assembly", "11259375"},
            {"DeviceSerialNumber", "9046796"},
            {"Var Ordering Code", orderingCode}};
}

/// One group as it must run.
struct ExpectedRead
{
    int group = 0;
    LONG reason = 0;
    std::vector<SentCommand> commands;
    TaggedValues values;
};

/// One write request as it must run on a new device, and its answer's code.
struct ExpectedWrite
{
    int id = 0;
    WriteAttributes attributes{};
    std::vector<SentCommand> commands;
    std::string code;
};

/// A write request, and the values of a read group that must then show what it wrote.
struct RoundTrip
{
    int write = 0;
    WriteAttributes attributes{};
    int group = 0;
    TaggedValues values; // a part of the group's answer, in answer order
};

/// Reads `expected.group` on the online `rig`: it sends the catalogue's commands and
/// answers its reason and values.
template <class Rig>
void ExpectRead(Rig& rig, const ExpectedRead& expected)
{
    rig.ClearLog();
    const Answer answer = rig.Read(expected.group);
    EXPECT_EQ(rig.SentCommands(), expected.commands);
    EXPECT_EQ(answer.reason, expected.reason);
    EXPECT_EQ(ValuesOf(answer), expected.values);
}

/// Runs `expected` on a `rig` that is not online: it connects first, with the DTM's
/// tag at the device's address, then sends the catalogue's commands and answers its code.
template <class Rig>
void ExpectWriteConnectingFirst(Rig& rig, const ExpectedWrite& expected)
{
    const Answer answer = rig.Write(expected.id, expected.attributes);
    const std::vector<CChannelRequestRecord> connects = rig.Connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].tag, kRigTag);
    EXPECT_EQ(connects[0].shortAddress, rig.Address());
    EXPECT_EQ(rig.Channel().ChannelLog().Requests().front().method, "IFdtCommunication::ConnectRequest")
        << "the connect comes first";
    EXPECT_EQ(rig.SentCommands(), expected.commands);
    EXPECT_EQ(answer.reason, 3000);
    EXPECT_EQ(ValuesOf(answer), ResponseCode(expected.code));
}

/// Runs the write of `trip` on `rig`, which the device accepts, then its group, which
/// shows what it wrote.
template <class Rig>
void ExpectRoundTrip(Rig& rig, const RoundTrip& trip)
{
    ASSERT_EQ(ValuesOf(rig.Write(trip.write, trip.attributes)), ResponseCode("0"));
    EXPECT_EQ(Pick(ValuesOf(rig.Read(trip.group)), trip.values), trip.values);
}

/// A read group and the data bytes of one of its responses that give its full answer.
struct LengthBoundary
{
    BYTE command; // the first of the group's commands with this number
    int group;
    size_t sufficient;
};

/// Reads `boundary.group` on the online `rig` whole, then with the response of its
/// command cut to the sufficient length (the same answer, every command sent) and to
/// one byte less (no answer, nothing sent after the short response). `expected` is
/// the group's catalogue entry.
template <class Rig>
void ExpectLengthBoundary(Rig& rig, const LengthBoundary& boundary, const ExpectedRead& expected)
{
    const std::vector<SentCommand>& all = expected.commands;
    const Answer whole = rig.Read(boundary.group);
    ASSERT_EQ(whole.reason, expected.reason);
    for (const size_t bytes : {boundary.sufficient, boundary.sufficient - 1})
    {
        SCOPED_TRACE("group " + std::to_string(boundary.group) + ", command " + std::to_string(boundary.command) +
                     " cut to " + std::to_string(bytes));
        rig.ClearLog();
        rig.Channel().Faults().Queue(CFaultTarget::Command(boundary.command),
                                     {.content = AnswerContent::DataCut, .bytes = bytes});
        const Answer answer = rig.Read(boundary.group);
        if (bytes == boundary.sufficient)
        {
            EXPECT_EQ(answer.reason, whole.reason);
            EXPECT_EQ(answer.text, whole.text);
            EXPECT_EQ(rig.SentCommands(), all);
            continue;
        }
        EXPECT_EQ(answer.reason, 0);
        EXPECT_EQ(answer.text, u"");
        std::vector<SentCommand> upToCut;
        for (const SentCommand& sent : all)
        {
            upToCut.push_back(sent);
            if (sent.command == boundary.command)
                break;
        }
        EXPECT_EQ(rig.SentCommands(), upToCut);
    }
}

/// The request data of a confirmation byte of the devices' command set.
inline std::string ConfirmationData(std::uint8_t confirmation)
{
    return Narrow(HexText::FromBytes(std::vector<BYTE>{confirmation}));
}

/// The attributes of the writes, as the user interfaces encode them.
namespace written {
inline const std::u16string kTag = u"514B71C31820";
inline const std::u16string kDescriptor = u"0420C4820820820820820820";
inline const std::u16string kDate = u"1F0C64";

/// Write request 1 of both kinds: tag, descriptor, date, message, long tag, final assembly 42.
inline WriteAttributes Information()
{
    return Attributes({kTag, kDescriptor, kDate, kMessage, kLongTag, u"00002A"});
}
/// What write request 1 sends with Information().
inline std::vector<SentCommand> InformationCommands()
{
    return {{18, Narrow(kTag + kDescriptor + kDate)}, {17, Narrow(kMessage)}, {22, Narrow(kLongTag)}, {19, "00002A"}};
}
/// What read group 1 then shows of it.
inline TaggedValues InformationValues()
{
    const std::string packed = Narrow(kTag + kDescriptor + kDate);
    return {{"Tag", packed},  {"Long Tag", Narrow(kLongTag)}, {"Descriptor", packed}, {"Message", Narrow(kMessage)},
            {"Date", packed}, {"Final Assembly", "42"}};
}
} // namespace written

} // namespace catalogue
