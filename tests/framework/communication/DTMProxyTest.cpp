// The DTM proxy against the stand-in frame's topology: one get and one release
// per load, also when an exception unwinds; the parameter document read and
// handed over; a bus information verified after the child took it.
#include "framework/communication/DTMProxy.h"
#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/foundation/ErrorCode.h"

#include "ParameterDocumentDouble.h"
#include "TopologyTestRig.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

namespace {

using xmltest::Raised;
using xmltest::RaisedCode;
using xmltest::U8;

// GoogleTest builds a new fixture for each test, so the rig's counts of gets and releases start at
// zero. The document factory goes to those proxies that are to write a bus information; the others
// are made without one.
class DTMProxy : public ::testing::Test
{
protected:
    CTopologyRig m_rig;
    ParameterDocumentFactory m_newDocument = CParameterDocumentDouble::Factory();
};

// Follows the counts of gets and releases through the life of several proxies on one child. Each
// step compares running totals, so a new step put in between shifts all the numbers after it.
TEST_F(DTMProxy, ADtmIsObtainedOnceAndGivenBackOnce)
{
    CStandInChildDtm& child = m_rig.AddChild(u"child", ChildDocument(u"T", u"TMX330", u"3"));
    m_rig.Run([&] {
        {
            CDTMProxy proxy(&m_rig.Services(), u"child");
            EXPECT_EQ(proxy.LoadDTM().GetInterfacePtr(), child.GetUnknown());
            // The second load returns the pointer already held; the count of 1 below shows that
            // the topology was not asked again.
            EXPECT_EQ(proxy.LoadDTM().GetInterfacePtr(), child.GetUnknown());
            EXPECT_EQ(m_rig.Gets(), 1u);
            proxy.ReleaseDTM();
            // The second release finds nothing held and must not reach the topology, or the child
            // would be given back twice for one get.
            proxy.ReleaseDTM();
            EXPECT_EQ(m_rig.Releases(), 1u);
            proxy.LoadDTM(); // obtained again, given back by the destructor
        }
        EXPECT_EQ(m_rig.Gets(), 2u);
        EXPECT_EQ(m_rig.Releases(), 2u);
        {
            CDTMProxy unused(&m_rig.Services(), u"child");
        }
        EXPECT_EQ(m_rig.Releases(), 2u) << "a proxy that never loaded gives nothing back";

        // Destroyed while its failure unwinds: still given back.
        child.Gate().SetOffered(IID_IDtmParameter, false);
        // The proxy lives inside the lambda, so the exception from GetBusInformation destroys it
        // on its way out. The child is obtained before the missing interface is noticed, which is
        // why both totals rise from 2 to 3.
        const auto failure = Raised([&] {
            CDTMProxy proxy(&m_rig.Services(), u"child");
            CParameterDocumentDouble document;
            proxy.GetBusInformation(document);
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->GetErrorCode(), ERR_INTERFACE_NOT_SUPPORTED);
        EXPECT_EQ(U8(failure->GetDetails()), "IDtmParameter");
        EXPECT_EQ(m_rig.Gets(), 3u);
        EXPECT_EQ(m_rig.Releases(), 3u);
        EXPECT_EQ(m_rig.Tags("IFdtTopology::ReleaseDtmForSystemTag"),
                  (std::vector<std::u16string>{u"child", u"child", u"child"}));
    });
}

// Each operation obtains the child itself before its own work, so all four fail with the same code
// on a tag that the topology does not know.
TEST_F(DTMProxy, AnUnknownSystemTagIsNotFoundByAnyOperation)
{
    m_rig.Run([&] {
        CDTMProxy proxy(&m_rig.Services(), u"nobody", m_newDocument);
        CParameterDocumentDouble document;
        CSlaveAddressInfo address;
        EXPECT_EQ(RaisedCode([&] { proxy.LoadDTM(); }), ERR_DTM_NOT_IN_TOPOLOGY);
        EXPECT_EQ(RaisedCode([&] { proxy.GetBusInformation(document); }), ERR_DTM_NOT_IN_TOPOLOGY);
        EXPECT_EQ(RaisedCode([&] { proxy.SetParameterDocument(document); }), ERR_DTM_NOT_IN_TOPOLOGY);
        const auto failure = Raised([&] { proxy.SetBusInformation(&address); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->GetErrorCode(), ERR_DTM_NOT_IN_TOPOLOGY);
        // The location has to name the operation the caller used, even though the failure arises
        // while the child is being obtained.
        EXPECT_NE(U8(failure->GetLocation()).find("CDTMProxy::SetBusInformation"), std::string::npos);
    });
    // A get that failed leaves nothing to give back, so no release may follow it.
    EXPECT_EQ(m_rig.Releases(), 0u);
}

TEST_F(DTMProxy, TheParameterDocumentIsReadAndHandedOver)
{
    CStandInChildDtm& child = m_rig.AddChild(u"child", ChildDocument(u"T", u"TMX330", u"3"));
    m_rig.Run([&] {
        CDTMProxy proxy(&m_rig.Services(), u"child");
        CParameterDocumentDouble document;
        proxy.GetBusInformation(document);
        EXPECT_EQ(U8(document.GetTag()), "T");
        // One read makes exactly one GetParameters call, whose first text is the parameter path
        // "FDT".
        const std::vector<CCall> gets = child.Log().Calls("IDtmParameter::GetParameters");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(U8(_bstr_t(std::u16string_view(gets[0].Text(0)))), "FDT");

        proxy.SetParameterDocument(document);
        child.SetWriteMode(ParameterWrite::Refuse);
        EXPECT_EQ(RaisedCode([&] { proxy.SetParameterDocument(document); }), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED);
        child.SetWriteMode(ParameterWrite::Accept);
        // The queued reply combines a failing HRESULT with VARIANT_TRUE. The flag alone would pass
        // for success, so the proxy has to look at both.
        child.Script().Queue("IDtmParameter::SetParameters", {.hr = E_FAIL, .flag = VARIANT_TRUE});
        EXPECT_EQ(RaisedCode([&] { proxy.SetParameterDocument(document); }), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED);

        // A failed read leaves an empty text, which does not load.
        child.Script().Queue("IDtmParameter::GetParameters", {.hr = E_FAIL});
        EXPECT_EQ(RaisedCode([&] { proxy.GetBusInformation(document); }), ERR_INVALID_XML_FORMAT);
    });
    // Five operations ran on the one proxy, some of them failing, yet they shared one get. The
    // release came when the proxy went out of scope at the end of the run.
    EXPECT_EQ(m_rig.Gets(), 1u);
    EXPECT_EQ(m_rig.Releases(), 1u);
}

// A child that reports success is not believed at once: what it holds after the write is compared
// with what was written. Address 5 was sent, so a child still holding 3 or one holding 05 leads to
// the same error as a child that refuses.
TEST_F(DTMProxy, ABusInformationIsWrittenOnlyWhenTheChildKeepsIt)
{
    struct Row
    {
        const char* name;
        ParameterWrite mode;
        int code;
    };
    const Row rows[] = {
        {"accept", ParameterWrite::Accept, 0},
        {"refuse", ParameterWrite::Refuse, ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED},
        {"keep the old address", ParameterWrite::KeepOld, ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED},
        {"rewrite 5 as 05", ParameterWrite::Rewrite, ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row gets a child under its own tag, because the rig is shared by all rows and the
        // earlier children stay in it.
        const std::u16string tag = std::u16string(u"child ") + std::u16string(_bstr_t(row.name).view());
        CStandInChildDtm& child = m_rig.AddChild(tag, ChildDocument(u"T", u"TMX330", u"3"));
        // The second document is handed over in all rows, but its address 05 shows up in the
        // result of the Rewrite row alone.
        child.SetWriteMode(row.mode, ChildDocument(u"T", u"TMX330", u"05"));
        // The counts run on over the rows, so each row is judged by the difference from its own
        // start.
        const std::size_t getsBefore = m_rig.Gets();
        const std::size_t releasesBefore = m_rig.Releases();
        m_rig.Run([&] {
            CDTMProxy proxy(&m_rig.Services(), std::u16string_view(tag), m_newDocument);
            CSlaveAddressInfo address;
            address.SetSlaveAddress(5);
            const auto failure = Raised([&] { proxy.SetBusInformation(&address); });
            // A code of 0 stands for no exception.
            EXPECT_EQ(failure ? failure->GetErrorCode() : 0, row.code);
            if (failure)
            {
                EXPECT_NE(U8(failure->GetLocation()).find("CDTMProxy::SetBusInformation"), std::string::npos);
            }
        });
        EXPECT_EQ(m_rig.Gets() - getsBefore, 1u);
        EXPECT_EQ(m_rig.Releases() - releasesBefore, 1u);
        // The child's final document is read whatever the proxy reported. In the Rewrite row it
        // holds 05 although the call raised an error: the proxy does not put the former 3 back.
        CSlaveAddressInfo kept;
        kept.Parse(_bstr_t(std::u16string_view(child.Document().value_or(u""))));
        EXPECT_EQ(U8(kept.GetSlaveAddressText()), row.mode == ParameterWrite::Accept    ? "5"
                                                  : row.mode == ParameterWrite::Rewrite ? "05"
                                                                                        : "3");
    }
}

// Both preconditions are checked before the child is obtained, hence no get at the end. The first
// proxy has no document factory; the second has one but is given no address.
TEST_F(DTMProxy, WritingABusInformationNeedsADocumentToWorkIn)
{
    m_rig.AddChild(u"child", ChildDocument(u"T", u"TMX330", u"3"));
    m_rig.Run([&] {
        CDTMProxy proxy(&m_rig.Services(), u"child");
        CSlaveAddressInfo address;
        EXPECT_EQ(RaisedCode([&] { proxy.SetBusInformation(&address); }), ERR_CLASS_NOT_INITIALIZED);
        CDTMProxy withDocument(&m_rig.Services(), u"child", m_newDocument);
        EXPECT_EQ(RaisedCode([&] { withDocument.SetBusInformation(nullptr); }), ERR_INVALID_ARGUMENT);
    });
    EXPECT_EQ(m_rig.Gets(), 0u);
}

} // namespace
