// The HART side of a converter DTM without its business object, for the tests
// of the read groups and write requests: the shared device rig with a simulated
// converter and the converter's access class, and the calls of its operations
// by group or request id through the dispatcher's tables.
//
//   CConverterRig rig(CSimConverter::Model::CNV40F);
//   ASSERT_TRUE(rig.GoOnline());
//   EXPECT_EQ(ValuesOf(rig.Read(6)), (TaggedValues{{"Current", "8"}}));
//   EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({}))), ResponseCode("0"));
#pragma once

#include "tests/devices/common/DeviceTestRig.h"

#include "devices/converter/ConverterHartAccess.h"
#include "devices/converter/ConverterRequestDispatch.h"

#include "host/SimConverter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

/// The converter kind of the device rig.
struct ConverterKind
{
    using Device = CSimConverter;
    using Access = CConverterHartAccess;

    /// Runs the read group `group` on `reader` by the dispatcher's read table.
    static void RunReadGroup(CConverterHartAccess& reader, int group, LONG& reason, _bstr_t& answer)
    {
        RunByTable(ConverterReadOperations<CConverterHartAccess>(), reader, group, 0, reason, answer, {});
    }

    /// Runs write request `id` on `writer` by the dispatcher's write table: with the
    /// attributes its row passes, Attribute1 first.
    static void RunWriteRequest(CConverterHartAccess& writer, int id, BYTE address, LONG& reason, _bstr_t& answer,
                                const WriteAttributes& attributes)
    {
        RunByTable(ConverterWriteOperations<CConverterHartAccess>(), writer, id, address, reason, answer,
                   std::vector<_bstr_t>(attributes.begin(), attributes.end()));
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
