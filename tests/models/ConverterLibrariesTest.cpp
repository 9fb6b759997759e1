// The two converter libraries as a frame meets them, registered beside the
// three transmitter libraries: their identities and GUIDs, the device type
// each accepts, their interface map without the online parameters, a new
// data set's tag and address, and the CNV40-F's parameter hook on a stored
// address that does not read as a byte.
#include "models/CNV40/CNV40Identity.h"
#include "models/CNV40FDTM/CNV40FDTMIdentity.h"
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX330/TMX330Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/models/DeviceLibrariesRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

// Drives the built libraries as a COM client would, through class ids looked up in a private class
// registry, and checks what their objects answer. The fixture's SetUp copies the libraries but
// registers just the satellite, so a test calls RegisterAll before its first Create. Objects then
// pass through Enable, Running or Loaded, which differ in how much of a data set they leave
// behind, and End gives them back. End must come before the test finishes, because TearDown
// expects that no copied library is still in use. The module declared here serves the whole test
// program.
DTM_DECLARE_MODULE(CComModule)

namespace {

// The converters first: the fixture's paths follow this order.
const Library kLibraries[] = {
    {kCNV40FDTMIdentity, CNV40FDTM_PATH}, {kCNV40Identity, CNV40_PATH},   {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},       {kTMX370Identity, TMX370_PATH},
};
// A view of the first two entries of kLibraries, so the converters must stay at the front: a
// transmitter moved there would be tested as a converter.
const std::span<const Library> kConverters(kLibraries, 2);

class ConverterLibrariesTest : public DeviceLibrariesTest
{
protected:
    ConverterLibrariesTest() : DeviceLibrariesTest(kLibraries) {}
};

TEST_F(ConverterLibrariesTest, AllFiveLibrariesRegisterSideBySideWithTwentyDistinctGuids)
{
    // The set drops duplicates, so its final size is the number of different GUIDs. Data4 is
    // copied by its bounds into a string, which keeps zero bytes inside it significant.
    std::set<std::tuple<std::uint32_t, std::uint16_t, std::uint16_t, std::string>> guids;
    for (const Library& library : kLibraries)
    {
        for (const GUID& guid : {library.identity.classId, library.identity.libraryId, library.identity.coreInterfaceId,
                                 library.identity.appId})
        {
            EXPECT_NE(guid, GUID_NULL) << Narrow(library.identity.moduleName);
            guids.insert(
                {guid.Data1, guid.Data2, guid.Data3, std::string(std::begin(guid.Data4), std::end(guid.Data4))});
        }
    }
    // Five libraries with four ids each make 20; one id shared by two libraries would leave 19.
    EXPECT_EQ(guids.size(), 20u);

    RegisterAll();
    // Runs by index because m_paths[i] is the private copy of kLibraries[i], the file that was
    // registered and that CanUnload has to ask.
    for (size_t i = 0; i < std::size(kLibraries); ++i)
    {
        const ModelIdentity& identity = kLibraries[i].identity;
        SCOPED_TRACE(Narrow(identity.moduleName));
        EXPECT_EQ(ClassOf(identity.progId), identity.classId);
        EXPECT_EQ(ClassOf(identity.versionIndependentProgId), identity.classId);
        IDtmPtr dtm = Create(identity.classId);
        ASSERT_TRUE(dtm);
        Enable(dtm);
        End(dtm);
        // CanUnload drains the frame thread and asks again while the library says S_FALSE, up to
        // the hang guard. It must follow End: with dtm still held, the wait would run to that
        // guard and the check would fail.
        EXPECT_EQ(CanUnload(m_paths[i]), S_OK);
    }
}

TEST_F(ConverterLibrariesTest, EachConverterDescribesItselfStartsWithItsOwnTagAndAddressZeroAndOffersItsInterface)
{
    RegisterAll();
    const _bstr_t offline(u"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                          u"xmlns:func='x-schema:DTMFunctionsSchema.xml'><FDTFunctionCall func:functionId='2'/></FDT>");
    for (const Library& library : kConverters)
    {
        const ModelIdentity& identity = library.identity;
        SCOPED_TRACE(Narrow(identity.moduleName));
        // Running passes the identity's own device type name to InitNew, so the data set is new
        // and the defaults checked below are untouched.
        IDtmPtr dtm = Running(identity);
        ASSERT_TRUE(dtm);
        std::u16string information;
        std::u16string progId;
        OnFrame([&] {
            BSTR text = nullptr;
            EXPECT_EQ(_com_ptr_t<IDtmInformation>(dtm)->GetInformation(&text), S_OK);
            information = TakeText(text);
            // TakeText has freed the string but cannot reset the caller's pointer. Without this
            // line, a second call that failed without writing its result would have the same
            // string freed twice.
            text = nullptr;
            EXPECT_EQ(_com_ptr_t<IDtmActiveXInformation>(dtm)->GetActiveXProgId(offline, &text), S_OK);
            progId = TakeText(text);
        });
        SCOPED_TRACE(Narrow(information));
        // Builds the run of attributes exactly as the document must hold it, including their
        // order, the single spaces and the double quotes.
        const auto versionInformation = [](std::u16string_view name, std::u16string_view version,
                                           std::u16string_view date) {
            std::u16string text = u"name=\"";
            text += name;
            text += u"\" version=\"";
            text += version;
            text += u"\" vendor=\"Korvalent Instrumentation\" date=\"";
            text += date;
            text += u"\"";
            return text;
        };
        // A count of one catches a repeated entry as well as a missing one. It relies on the DTM
        // and its device type differing in name, version or date; if all three were equal, both
        // searches would find two.
        EXPECT_EQ(Count(information, versionInformation(identity.dtmName, identity.dtmVersion, identity.dtmDate)), 1u);
        EXPECT_EQ(Count(information, versionInformation(identity.deviceTypeName, identity.deviceTypeVersion,
                                                        identity.deviceTypeDate)),
                  1u);
        EXPECT_EQ(Count(information, u"<fdt:BusCategory "), 1u);
        EXPECT_EQ(progId, identity.userInterfaceProgId);

        const std::u16string parameters = Parameters(dtm);
        // BoundDeviceTest::Start replaces this tag and the address "0" by text search, and
        // Replaced leaves the document unchanged when nothing matches. A different default would
        // therefore go unnoticed there, but fails here.
        EXPECT_EQ(Count(parameters, u"fdt:tag=\"" + std::u16string(identity.deviceTypeName) + u"\""), 1u)
            << Narrow(parameters);
        EXPECT_EQ(Count(parameters, u"slaveAddress=\"0\""), 1u) << Narrow(parameters);
        End(dtm);
    }
    // The texts the identities carry, as the devices are known by.
    EXPECT_EQ(kCNV40FDTMIdentity.dtmVersion, u"1.01");
    // The loop compares the documents with the identities themselves, so a wrong value in an
    // identity would pass it; these literals pin the values.
    EXPECT_EQ(kCNV40FDTMIdentity.deviceTypeDate, u"2017-02-08");
    EXPECT_EQ(kCNV40Identity.dtmVersion, u"1.03");
    EXPECT_EQ(kCNV40Identity.deviceTypeDate, u"2016-03-14");
}

TEST_F(ConverterLibrariesTest, EachConverterAcceptsItsOwnDeviceTypeOnly)
{
    RegisterAll();
    const char16_t* const deviceTypes[] = {u"CNV40-F", u"CNV40-P", u"cnv40-f"};
    // Rows follow kConverters and columns follow deviceTypes. The last column is false in both
    // rows because the name is compared with its case: "cnv40-f" is refused even by the CNV40-F.
    const bool accepted[2][3] = {{true, false, false}, {false, true, false}};
    for (size_t library = 0; library < kConverters.size(); ++library)
    {
        for (size_t type = 0; type < std::size(deviceTypes); ++type)
        {
            SCOPED_TRACE(Narrow(kConverters[library].identity.moduleName) + " given " + Narrow(deviceTypes[type]));
            // A new object for each pair keeps an earlier acceptance or refusal from influencing
            // the next answer.
            IDtmPtr dtm = Create(kConverters[library].identity.classId);
            ASSERT_TRUE(dtm);
            Enable(dtm);
            // Flag also expects S_OK, so a refused device type is a successful call that answers
            // VARIANT_FALSE, not a failed HRESULT.
            EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->InitNew(DeviceTypeNamed(deviceTypes[type]), r); }),
                      accepted[library][type] ? VARIANT_TRUE : VARIANT_FALSE);
            // Config is called just for an accepted type. End runs either way, so an object that
            // refused its device type must still agree to be released.
            if (accepted[library][type])
            {
                EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
            }
            End(dtm);
        }
    }
}

TEST_F(ConverterLibrariesTest, TheNineInterfacesAnswerOneIdentityAndNoOnlineParameters)
{
    RegisterAll();
    for (const Library& library : kConverters)
    {
        SCOPED_TRACE(Narrow(library.identity.moduleName));
        IDtmPtr dtm = Create(library.identity.classId);
        ASSERT_TRUE(dtm);
        // The first list must lead back to one IUnknown; the second must give E_NOINTERFACE and a
        // null pointer. The core interface id comes from the identity because it differs between
        // the libraries.
        ExpectInterfaces(dtm,
                         {library.identity.coreInterfaceId, uuidof<IDtm>(), uuidof<IDtmActiveXInformation>(),
                          uuidof<IDTMBaseServices>(), uuidof<IDtmInformation>(), uuidof<IDtmParameter>(),
                          uuidof<IFdtEvents>(), uuidof<IPersistStreamInit>(), uuidof<IUIServices>()},
                         {uuidof<IDtmOnlineParameter>(), uuidof<IFdtContainer>()});
        Enable(dtm);
        End(dtm);
    }
    // The counter-check: a transmitter registered in the same way does offer IDtmOnlineParameter,
    // so the converters' refusal is their own and not a result of the setup.
    IDtmPtr transmitter = Create(kTMX330Identity.classId);
    ASSERT_TRUE(transmitter);
    OnFrame([&] { EXPECT_TRUE(_com_ptr_t<IDtmOnlineParameter>(transmitter)); });
    Enable(transmitter);
    End(transmitter);
}

TEST_F(ConverterLibrariesTest, AStoredAddressThatIsNoByteFailsTheCnv40FParametersOnly)
{
    RegisterAll();
    struct Case
    {
        const ModelIdentity& identity;
        const char16_t* address;
        bool answered;
    };
    // 255 is the largest value a byte holds and 300 lies beyond it. The addresses need three
    // characters because CraftedDataSet overwrites the stored "100" in place.
    const Case cases[] = {
        {kCNV40FDTMIdentity, u"300", false},
        {kCNV40FDTMIdentity, u"255", true},
        {kCNV40Identity, u"300", true}, // its hook reads no address
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.identity.moduleName) + " " + Narrow(c.address));
        IDtmPtr dtm = Loaded(c.identity, CraftedDataSet(c.identity, c.address));
        // Loaded expects Load, Environment and Config to succeed, so the unusable address must not
        // show before the parameters are asked for.
        ASSERT_TRUE(dtm);
        const std::u16string parameters = Parameters(dtm);
        if (c.answered)
        {
            EXPECT_EQ(Count(parameters, u"slaveAddress=\"" + std::u16string(c.address) + u"\""), 1u)
                << Narrow(parameters);
        }
        else
        {
            // Parameters expects S_OK here too, so the failure shows as an empty document, not as
            // an error code.
            EXPECT_EQ(parameters, u"") << "the call fails";
        }
        End(dtm);
    }
}

// Needs no fixture: it examines the library files where the build left them, without registering
// them or creating an object.
TEST(ConverterLibraryExports, OnlyTheEntryPoints)
{
    for (const Library& library : kConverters)
        ExpectComponentExports(library.built);
}

} // namespace
