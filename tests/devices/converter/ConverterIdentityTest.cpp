// The identities of the two converter libraries: their texts in the registry
// and the information document, their eight GUIDs, the device type each one
// accepts, and which of them refreshes the bus address with the parameter
// document.
#include "tests/devices/common/DeviceTestRig.h"

#include "models/CNV40/CNV40Identity.h"
#include "models/CNV40FDTM/CNV40FDTMIdentity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

/// The texts of an identity, each with its name, in declaration order.
std::vector<std::pair<std::string, std::string>> Texts(const ModelIdentity& identity)
{
    // Each text is paired with a label so that a failed comparison shows which field differs. The
    // vectors are compared position by position, so a row added, removed or moved here needs the
    // same change in both expected lists of the test below.
    return {
        {"module", Narrow(identity.moduleName)},
        {"ProgID", Narrow(identity.progId)},
        {"version-independent ProgID", Narrow(identity.versionIndependentProgId)},
        {"type library", Narrow(identity.typeLibraryName)},
        {"type library help", Narrow(identity.typeLibraryHelpString)},
        {"AppID", Narrow(identity.appIdName)},
        {"module key", Narrow(identity.appIdModuleKey)},
        {"string 100", Narrow(identity.string100)},
        {"DTM", Narrow(identity.dtmName)},
        {"DTM version", Narrow(identity.dtmVersion)},
        {"DTM date", Narrow(identity.dtmDate)},
        {"device type", Narrow(identity.deviceTypeName)},
        {"device-type version", Narrow(identity.deviceTypeVersion)},
        {"device-type date", Narrow(identity.deviceTypeDate)},
        {"user interface", Narrow(identity.userInterfaceProgId)},
    };
}

// Both identities are spelled out in full instead of being derived from the module name, because
// the texts don't all follow one pattern.
TEST(ConverterIdentity, EachLibraryHasItsOwnTexts)
{
    // The DTM and its device type carry separate versions and dates: here 1.01 of 2017-02-13
    // against 1.00 of 2017-02-08.
    const std::vector<std::pair<std::string, std::string>> f = {
        {"module", "CNV40FDTM"},
        {"ProgID", "CNV40FDTM.DTMCore.1"},
        {"version-independent ProgID", "CNV40FDTM.DTMCore"},
        {"type library", "CNV40FDTMLib"},
        {"type library help", "CNV40FDTM 1.0 Type Library"},
        {"AppID", "CNV40FDTM"},
        {"module key", "CNV40FDTM.DLL"},
        {"string 100", "CNV40FDTM"},
        {"DTM", "CNV40-F DTM"},
        {"DTM version", "1.01"},
        {"DTM date", "2017-02-13"},
        {"device type", "CNV40-F"},
        {"device-type version", "1.00"},
        {"device-type date", "2017-02-08"},
        {"user interface", "PrjCNV40FDTM.UserCntrl"},
    };
    // The module is plain "CNV40" although the device type is "CNV40-P", and the user interface is
    // "PrjCNV40DTM.UserCntrl", not "Prj" plus the module name as in the other library.
    const std::vector<std::pair<std::string, std::string>> p = {
        {"module", "CNV40"},
        {"ProgID", "CNV40.DTMCore.1"},
        {"version-independent ProgID", "CNV40.DTMCore"},
        {"type library", "CNV40Lib"},
        {"type library help", "CNV40 1.0 Type Library"},
        {"AppID", "CNV40"},
        {"module key", "CNV40.DLL"},
        {"string 100", "CNV40"},
        {"DTM", "CNV40-P DTM"},
        {"DTM version", "1.03"},
        {"DTM date", "2017-02-13"},
        {"device type", "CNV40-P"},
        {"device-type version", "1.00"},
        {"device-type date", "2016-03-14"},
        {"user interface", "PrjCNV40DTM.UserCntrl"},
    };
    EXPECT_EQ(Texts(kCNV40FDTMIdentity), f);
    EXPECT_EQ(Texts(kCNV40Identity), p);
}

TEST(ConverterIdentity, TheEightGuidsAreSetAndDistinct)
{
    // A set keeps equal GUIDs once, so its final size reveals a duplicate within one library or
    // across the two.
    std::set<GUID> guids;
    for (const ModelIdentity* identity : {&kCNV40FDTMIdentity, &kCNV40Identity})
        for (const GUID& guid : {identity->classId, identity->libraryId, identity->coreInterfaceId, identity->appId})
        {
            // The count alone would miss a single null GUID, since it is still distinct from the
            // other seven.
            EXPECT_NE(guid, GUID_NULL) << Narrow(identity->moduleName);
            guids.insert(guid);
        }
    // Two identities with four GUIDs each give 8; one shared GUID would leave 7.
    EXPECT_EQ(guids.size(), 8u);
}

TEST(ConverterIdentity, EachLibraryAcceptsItsOwnDeviceTypeExactly)
{
    struct Case
    {
        std::u16string_view name;
        bool f; // accepted by the CNV40-F library
        bool p; // and by the CNV40-P library
    };
    // After the two exact names come near misses that neither library may accept: another case, a
    // trailing space, the common prefix without its variant letter, and the empty text.
    const Case cases[] = {
        {u"CNV40-F", true, false},   {u"CNV40-P", false, true}, {u"cnv40-f", false, false},
        {u"CNV40-F ", false, false}, {u"CNV40", false, false},  {u"", false, false},
    };
    for (const Case& c : cases)
    {
        // The quotes make the trailing space and the empty name visible in a failure message.
        SCOPED_TRACE(testing::Message() << "\"" << Narrow(c.name) << "\"");
        EXPECT_EQ(kCNV40FDTMIdentity.Supports(c.name), c.f);
        EXPECT_EQ(kCNV40Identity.Supports(c.name), c.p);
    }
}

TEST(ConverterIdentity, OnlyTheCNV40FRefreshesTheAddressWithTheParameterDocument)
{
    // This flag matches the hook behaviour that the bus address test expects: with "5" stored and
    // 7 cached, the CNV40-F ends at 5 and the CNV40-P stays at 7.
    EXPECT_TRUE(kCNV40FDTMIdentity.refreshesAddressWithParameterDocument);
    EXPECT_FALSE(kCNV40Identity.refreshesAddressWithParameterDocument);
}

} // namespace
