// The HART side of a transmitter DTM without its business object, for the
// tests of the read groups and write requests: the shared device rig with a
// simulated transmitter and the transmitter's access class, and the calls of
// its operations by group or request id through the dispatcher's tables.
//
//   CTransmitterRig rig(CSimTransmitter::Model::TMX330);
//   ASSERT_TRUE(rig.GoOnline());
//   const Answer answer = rig.Read(6);
//   EXPECT_EQ(rig.SentCommands(), (std::vector<SentCommand>{{15, ""}, {14, ""}, {1, ""}, {136, ""}}));
//   EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({u"FF"}))), ResponseCode("0"));
#pragma once

#include "tests/devices/common/DeviceTestRig.h"

#include "devices/transmitter/RequestDispatch.h"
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

    /// Runs the read group `group` on `reader` by the dispatcher's read table.
    static void RunReadGroup(CTransmitterHartAccess& reader, int group, LONG& reason, _bstr_t& answer)
    {
        RunByTable(TransmitterReadOperations<CTransmitterHartAccess>(), reader, group, 0, reason, answer, {});
    }

    /// Runs write request `id` on `writer` by the dispatcher's write table: with the
    /// attributes its row passes, Attribute1 first.
    static void RunWriteRequest(CTransmitterHartAccess& writer, int id, BYTE address, LONG& reason, _bstr_t& answer,
                                const WriteAttributes& attributes)
    {
        RunByTable(TransmitterWriteOperations<CTransmitterHartAccess>(), writer, id, address, reason, answer,
                   std::vector<_bstr_t>(attributes.begin(), attributes.end()));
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
