// The HART side of a transmitter DTM without its business object, for the
// tests of the read groups and write requests: the shared device rig with a
// simulated transmitter and the transmitter's access class, and the calls of
// its operations by group or request id that the request dispatcher makes.
//
//   CTransmitterRig rig(CSimTransmitter::Model::TMX330);
//   ASSERT_TRUE(rig.GoOnline());
//   const Answer answer = rig.Read(6);
//   EXPECT_EQ(rig.SentCommands(), (std::vector<SentCommand>{{15, ""}, {14, ""}, {1, ""}, {136, ""}}));
//   EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({u"FF"}))), ResponseCode("0"));
#pragma once

#include "tests/devices/common/DeviceTestRig.h"

#include "devices/transmitter/TransmitterHartAccess.h"

#include "host/SimTransmitter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

/// The transmitter kind of the device rig.
struct TransmitterKind
{
    using Device = CSimTransmitter;
    using Access = CTransmitterHartAccess;

    /// Runs the read group `group` on `reader` as the request dispatcher does.
    static void RunReadGroup(CTransmitterHartAccess& reader, int group, LONG& reason, _bstr_t& answer)
    {
        using Operation = int (CTransmitterHartAccess::*)(_bstr_t, BYTE, LONG&, _bstr_t&);
        static const std::pair<int, Operation> operations[] = {
            {1, &CTransmitterHartAccess::ReadInformation},
            {2, &CTransmitterHartAccess::ReadHartInformation},
            {3, &CTransmitterHartAccess::ReadSensorInformation},
            {4, &CTransmitterHartAccess::ReadSensorConfiguration},
            {5, &CTransmitterHartAccess::ReadCallendarVanDusen},
            {6, &CTransmitterHartAccess::ReadWorkingRange},
            {7, &CTransmitterHartAccess::ReadTable},
            {8, &CTransmitterHartAccess::ReadDisplay},
            {9, &CTransmitterHartAccess::ReadOutputRelay},
            {10, &CTransmitterHartAccess::ReadDeviceIdAndWriteProtect},
            {11, &CTransmitterHartAccess::ReadDiagnosis},
            {12, &CTransmitterHartAccess::ReadObserve},
            {13, &CTransmitterHartAccess::ReadChangeCounters},
            {14, &CTransmitterHartAccess::ReadTemperature},
            {15, &CTransmitterHartAccess::ReadCalTemperature},
            {16, &CTransmitterHartAccess::ReadCurrent},
            {17, &CTransmitterHartAccess::ReadMaxMin},
            {18, &CTransmitterHartAccess::ReadHartConfiguration},
        };
        RunReadOperation(reader, operations, group, reason, answer);
    }

    /// Runs write request `id` on `writer` as the request dispatcher does: with the
    /// attributes its table passes, Attribute1 first.
    static void RunWriteRequest(CTransmitterHartAccess& writer, int id, BYTE address, LONG& reason, _bstr_t& answer,
                                const WriteAttributes& attributes)
    {
        const _bstr_t tag(kRigTag);
        const auto a = [&attributes](size_t number) { return _bstr_t(attributes.at(number - 1)); };
        int result = -1;
        switch (id)
        {
        case 1:
            result = writer.WriteInformation(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5), a(6));
            break;
        case 2: result = writer.WriteSensorConfiguration(tag, address, reason, answer, a(1), a(2), a(3), a(4)); break;
        case 3: result = writer.WriteCallendarVanDusen(tag, address, reason, answer, a(1), a(2), a(3), a(4)); break;
        case 4: result = writer.WriteWorkingRange(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5)); break;
        case 5:
            result = writer.WriteTable(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5), a(6), a(7), a(8),
                                       a(9), a(10), a(11));
            break;
        case 6: result = writer.WriteDisplay(tag, address, reason, answer, a(1), a(2)); break;
        case 7:
            result = writer.WriteOutputRelay(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5), a(6));
            break;
        case 8: result = writer.SetWriteProtect(tag, address, reason, answer, a(1)); break;
        case 9: result = writer.ResetChangeCounters(tag, address, reason, answer); break;
        case 10: result = writer.SetUpperRangeWithReference(tag, address, reason, answer); break;
        case 11: result = writer.SetLowerRangeWithReference(tag, address, reason, answer); break;
        case 12: result = writer.TrimSensorHighPoint(tag, address, reason, answer, a(1), a(2)); break;
        case 13: result = writer.TrimSensorLowPoint(tag, address, reason, answer, a(1), a(2)); break;
        case 14:
        case 15: result = writer.TrimTemperature(tag, address, reason, answer, a(1), a(2)); break;
        case 16:
        case 20: result = writer.SetFixedCurrent(tag, address, reason, answer, a(1)); break;
        case 17: result = writer.TrimCurrentZero(tag, address, reason, answer, a(1)); break;
        case 18: result = writer.TrimCurrentGain(tag, address, reason, answer, a(1)); break;
        case 19: result = writer.ResetDevice(tag, address, reason, answer); break;
        case 21: result = writer.RestoreFactoryTrim(tag, address, reason, answer); break;
        case 22: result = writer.WritePvUnit(tag, address, reason, answer, a(1)); break;
        case 23: result = writer.WriteHartConfiguration(tag, address, reason, answer, a(1), a(2), a(3), a(4)); break;
        default: ADD_FAILURE() << "no write request " << id; return;
        }
        EXPECT_EQ(result, 0);
    }
};

using CTransmitterRig = CDeviceRig<TransmitterKind>;

/// The three transmitter models with their names.
inline const std::vector<std::pair<const char*, CSimTransmitter::Model>>& TransmitterModels()
{
    static const std::vector<std::pair<const char*, CSimTransmitter::Model>> models = {
        {"TMX310", CSimTransmitter::Model::TMX310},
        {"TMX330", CSimTransmitter::Model::TMX330},
        {"TMX370", CSimTransmitter::Model::TMX370},
    };
    return models;
}
