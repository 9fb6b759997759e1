// The transmitter device class inside its COM class, made in this program
// with the TMX330 identity on a frame thread: the hooks the frame reaches
// only through interfaces of later work (the information document) or never
// directly (the test function), and the shared state read from other threads.
#include "models/TMX330/TMX330Module.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"

#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/documents/DTMParameterDocument.h"
#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/DTMBaseImpl.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/FrameThread.h"
#include "host/StandInFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <thread>

DTM_DECLARE_MODULE(CComModule)

namespace {

/// How often `part` occurs in `text`.
size_t Count(std::u16string_view text, std::u16string_view part)
{
    // Matches don't overlap, because the search resumes behind the whole match: "aa" is found once
    // in "aaa". `part` must not be empty, or the search position would never advance.
    size_t count = 0;
    for (size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Holds one DTM and its container for each test. The setup order matters: InitNew comes before
// Environment, and PrepareToRelease before the last Release, all on the frame's thread.
class DTMCoreImplTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        m_container = CStandInFrame::Create(m_frame);
        m_frame.Invoke([&] {
            ASSERT_EQ(CComObject<CTMX330DTMCore>::CreateInstance(&m_dtm), S_OK);
            // The fixture's own reference, given back by the Release in TearDown.
            m_dtm->AddRef();
            EXPECT_EQ(m_dtm->InitNew(), S_OK);
            // Starts as false so that a call returning S_OK without writing its result still fails
            // the check.
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->Environment(_bstr_t(u"SYS-3"), m_container.Get(), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        });
        // An ASSERT inside the lambda leaves only the lambda, so the pointer is checked again here
        // to stop the test itself.
        ASSERT_NE(m_dtm, nullptr);
    }
    void TearDown() override
    {
        m_frame.Invoke([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->PrepareToRelease(&result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            m_dtm->Release();
        });
        // The DTM is released before the container it was given in Environment, with a drain after
        // each of the two steps.
        m_frame.Drain();
        m_container = {};
        m_frame.Drain();
        SetClassRegistryDirectory(u"");
        // The loader and the language support are reached through global functions and outlive the
        // fixture, so they are reset to keep one test's state out of the next.
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }
    void OnFrame(const std::function<void()>& call) { EXPECT_TRUE(m_frame.Invoke(call)); }
    /// A new data set of the model's device type, configured for maintenance.
    void AcceptDeviceType()
    {
        OnFrame([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->InitNew(_bstr_t(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                                             u"<fdt:VersionInformation name='TMX330'/></fdt:DtmDeviceType>"),
                                     &result),
                      S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            VARIANT_BOOL configured = VARIANT_FALSE;
            EXPECT_EQ(
                m_dtm->Config(_bstr_t(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>"),
                              &configured),
                S_OK);
            EXPECT_EQ(configured, VARIANT_TRUE);
        });
    }
    /// A parameter document with `tag` and the bus address `address` (the frame's thread).
    static std::unique_ptr<CDTMParameterDocument> ParametersOf(std::u16string_view tag, int address)
    {
        std::unique_ptr<CDTMParameterDocument> document = CDTMBaseImpl::NewParameterDocument();
        document->SetTag(_bstr_t(tag));
        CSlaveAddressInfo bus;
        // The setter must let values such as 256 and -1 pass: the address test builds its
        // documents outside EXPECT_THROW and expects the refusal from SetParameters.
        bus.SetSlaveAddress(address);
        document->SetBusInformation(&bus);
        return document;
    }
    // The reference is good only between SetUp and TearDown, so a test must join its reader
    // threads before it ends.
    CDTMCoreImpl& Core() { return m_dtm->Core(); }
    // Counts from the start of the log, so the effect of one step is the difference between two
    // readings.
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }

    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
    CComObject<CTMX330DTMCore>* m_dtm = nullptr;
};

TEST_F(DTMCoreImplTest, TheInformationDocumentNamesTheModelOnceWithOneLanguageAndTheRequiredHartCategory)
{
    std::u16string xml;
    OnFrame([&] { xml = std::u16string(Core().BuildInformationXML().view()); });
    SCOPED_TRACE(Utf16ToUtf8(xml));
    // Counts are exact, so a doubled element fails as well as a missing one. The closing quote
    // keeps name="TMX330" from also matching name="TMX330 DTM".
    const struct
    {
        std::u16string_view part;
        size_t count;
    } expected[] = {
        {u"<fdt:DtmDeviceType", 1},
        {u"<fdt:LanguageId", 1},
        {u"languageId=\"1033\"", 1},
        {u"<fdt:BusCategory ", 1},
        {u"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\"", 1},
        {u"busCategoryName=\"HART\"", 1},
        {u"<fdt:CommunicationTypeEntry", 1},
        {u"communicationType=\"required\"", 1},
        {u"<FDTVersion major=\"1\" minor=\"2\"", 1},
        {u"name=\"TMX330 DTM\"", 1},
        {u"name=\"TMX330\"", 1},
        {u"vendor=\"Korvalent Instrumentation\"", 2},
        {u"version=\"1.03\"", 1},
        {u"date=\"2017-02-13\"", 1},
        {u"version=\"1.00\"", 1},
        {u"date=\"2016-03-14\"", 1},
        {u"DTMStyleSheet.xsl", 1},
    };
    for (const auto& row : expected)
    {
        SCOPED_TRACE(Utf16ToUtf8(std::u16string(row.part)));
        EXPECT_EQ(Count(xml, row.part), row.count);
    }
}

TEST_F(DTMCoreImplTest, OnlyTheTestFunctionShowsTheDialogAndFinishesAtOnce)
{
    struct Case
    {
        LONG functionId;
        bool answer;
        bool handled; // the flag after the call, preset true
        size_t dialogs;
    };
    // Function 1 returns true, clears the flag and shows one dialog; 3 and 2 return false, leave
    // the flag true and show none.
    const Case cases[] = {{1, true, false, 1}, {3, false, true, 0}, {2, false, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.functionId);
        const size_t before = FrameCalls("IFdtDialog::UserDialog");
        OnFrame([&] {
            bool handled = true;
            _bstr_t result;
            EXPECT_EQ(Core().OnInvokeFunction(c.functionId, _bstr_t(u"i1"), result, handled), c.answer);
            EXPECT_EQ(handled, c.handled);
        });
        EXPECT_EQ(FrameCalls("IFdtDialog::UserDialog"), before + c.dialogs);
    }
    const std::vector<CCall> dialogs = m_container->Log().Calls("IFdtDialog::UserDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string call = DescribeCall(dialogs[0]);
    EXPECT_NE(call.find("Function was executed synchronously."), std::string::npos) << call;
    EXPECT_NE(call.find("DTM"), std::string::npos) << call;
}

TEST_F(DTMCoreImplTest, TheAcceptedDeviceTypeGivesTheDefaultTagAddressZeroAndDisconnected)
{
    EXPECT_EQ(Core().GetStatusText().view(), u"") << "nothing before a device type";
    AcceptDeviceType();
    EXPECT_EQ(Core().GetTag().view(), u"TMX330");
    EXPECT_EQ(Core().GetCachedSlaveAddress(), 0);
    EXPECT_EQ(Core().GetSlaveAddressInfo().GetSlaveAddressText().view(), u"0");
    EXPECT_EQ(Core().GetStatusText().view(), u"Disconnected");

    // The tag is read on other threads while the frame's thread works: always whole.
    std::atomic<bool> stop{false};
    // Reads without going through the frame's thread, so these calls overlap the document building
    // below.
    std::thread reader([&] {
        while (!stop.load())
            EXPECT_EQ(Core().GetTag().view(), u"TMX330");
    });
    for (int i = 0; i < 20; ++i)
        OnFrame([&] { static_cast<void>(Core().BuildInformationXML()); });
    // Must come before join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
}

TEST_F(DTMCoreImplTest, AnAddressThatIsNoByteChangesNothing)
{
    AcceptDeviceType();
    struct Case
    {
        std::u16string_view tag;
        int address;
        bool accepted;
    };
    // Each row starts from what the rows before left.
    const Case cases[] = {
        {u"TT-101", 5, true}, {u"TT-102", 256, false}, {u"TT-103", -1, false}, {u"TT-104", 255, true}};
    // The expected state moves only on accepted rows: TT-101 with 5 survives both 256 and -1, then
    // 255, the largest byte, brings TT-104. A refused document must leave the old tag too, not
    // just the old address.
    std::u16string tag = u"TMX330";
    int address = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        OnFrame([&] {
            const std::unique_ptr<CDTMParameterDocument> document = ParametersOf(c.tag, c.address);
            if (c.accepted)
            {
                EXPECT_TRUE(Core().SetParameters(document.get()));
            }
            else
            {
                // The exception is caught inside the lambda, so it never has to cross Invoke.
                EXPECT_THROW(Core().SetParameters(document.get()), CBaseException);
            }
        });
        if (c.accepted)
        {
            tag = c.tag;
            address = c.address;
        }
        EXPECT_EQ(Core().GetTag().view(), tag);
        EXPECT_EQ(Core().GetCachedSlaveAddress(), address);
        EXPECT_EQ(Core().GetSlaveAddressInfo().GetSlaveAddress(), address);
        std::u16string filled;
        OnFrame([&] {
            // A fresh document, so the address read back can't be left over from the one passed to
            // SetParameters.
            const std::unique_ptr<CDTMParameterDocument> document = CDTMBaseImpl::NewParameterDocument();
            Core().FillParameterDocument(document.get());
            CSlaveAddressInfo bus;
            document->GetBusInformation(&bus);
            filled = std::u16string(bus.GetSlaveAddressText().view());
        });
        EXPECT_EQ(filled, Utf8ToUtf16(std::to_string(address))) << "the document takes the object's address";
    }
}

TEST_F(DTMCoreImplTest, CopiesOnOtherThreadsAreAlwaysValuesThatWereWritten)
{
    AcceptDeviceType();
    // The sets include the starting values, because the reader may run before the first write.
    const std::set<std::u16string> tags = {u"TMX330", u"TT-A", u"TT-B"};
    const std::set<std::u16string> addressTexts = {u"0", u"5", u"6"};
    const std::set<int> addresses = {0, 5, 6};
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            // The three getters are separate calls and a write may fall between them, so TT-A may
            // be seen with address 6. Each value is therefore checked against its own set, not as
            // a combination.
            const std::u16string tag(Core().GetTag().view());
            const std::u16string text(Core().GetSlaveAddressInfo().GetSlaveAddressText().view());
            const int address = Core().GetCachedSlaveAddress();
            EXPECT_TRUE(tags.count(tag)) << Utf16ToUtf8(tag);
            EXPECT_TRUE(addressTexts.count(text)) << Utf16ToUtf8(text);
            EXPECT_TRUE(addresses.count(address)) << address;
            ++copies;
        }
    });
    OnFrame([&] {
        const std::unique_ptr<CDTMParameterDocument> documents[] = {ParametersOf(u"TT-A", 5), ParametersOf(u"TT-B", 6)};
        // Runs at least 400 writes and goes on until the reader has made 10 rounds, so the test
        // can't end before any reading took place. Even passes write TT-A with 5, odd ones TT-B
        // with 6.
        for (int i = 0; i < 400 || copies.load() < 10; ++i)
            EXPECT_TRUE(Core().SetParameters(documents[i % 2].get()));
    });
    stop = true;
    reader.join();
}

} // namespace
