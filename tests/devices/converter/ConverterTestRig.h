// The HART side of a converter DTM without its business object, for the tests
// of the read groups and write requests: the shared device rig with a simulated
// converter and the converter's access class, and the calls of its operations
// by group or request id that the request dispatcher makes, with exactly the
// attributes each request passes.
//
//   CConverterRig rig(CSimConverter::Model::CNV40F);
//   ASSERT_TRUE(rig.GoOnline());
//   EXPECT_EQ(ValuesOf(rig.Read(6)), (TaggedValues{{"Current", "8"}}));
//   EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({}))), ResponseCode("0"));
#pragma once

#include "tests/devices/common/DeviceTestRig.h"

#include "devices/converter/ConverterHartAccess.h"

#include "host/SimConverter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

/// The converter kind of the device rig.
struct ConverterKind
{
    using Device = CSimConverter;
    using Access = CConverterHartAccess;

    /// Runs the read group `group` on `reader` as the request dispatcher does.
    static void RunReadGroup(CConverterHartAccess& reader, int group, LONG& reason, _bstr_t& answer)
    {
        using Operation = int (CConverterHartAccess::*)(_bstr_t, BYTE, LONG&, _bstr_t&);
        static const std::pair<int, Operation> operations[] = {
            {1, &CConverterHartAccess::ReadInformation},       {2, &CConverterHartAccess::ReadHartInformation},
            {3, &CConverterHartAccess::ReadHartConfiguration}, {4, &CConverterHartAccess::ReadSubDevice},
            {5, &CConverterHartAccess::ReadChangeCounters},    {6, &CConverterHartAccess::ReadCurrent},
        };
        RunReadOperation(reader, operations, group, reason, answer);
    }

    /// Runs write request `id` on `writer` as the request dispatcher does: with the
    /// attributes its table passes, Attribute1 first.
    static void RunWriteRequest(CConverterHartAccess& writer, int id, BYTE address, LONG& reason, _bstr_t& answer,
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
        case 2:
            result = writer.WriteHartConfiguration(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5));
            break;
        case 3: result = writer.WriteSubDevice(tag, address, reason, answer, a(1), a(2), a(3), a(4), a(5)); break;
        case 4:
        case 10: result = writer.SetFixedCurrent(tag, address, reason, answer, a(1)); break;
        case 5: result = writer.TrimCurrentZero(tag, address, reason, answer, a(1)); break;
        case 6: result = writer.TrimCurrentGain(tag, address, reason, answer, a(1)); break;
        case 7: result = writer.ResetDevice(tag, address, reason, answer); break;
        case 8: result = writer.EnableMaster(tag, address, reason, answer); break;
        case 9: result = writer.ResetChangeCounters(tag, address, reason, answer); break;
        default: ADD_FAILURE() << "no write request " << id; return;
        }
        EXPECT_EQ(result, 0);
    }
};

using CConverterRig = CDeviceRig<ConverterKind>;

/// The two converter variants with their names; the simulated converter is the same for both.
inline const std::vector<std::pair<const char*, CSimConverter::Model>>& ConverterModels()
{
    static const std::vector<std::pair<const char*, CSimConverter::Model>> models = {
        {"CNV40-P", CSimConverter::Model::CNV40P},
        {"CNV40-F", CSimConverter::Model::CNV40F},
    };
    return models;
}
