// The user-interface request intake of the transmitter business object, end to
// end: requests sent through IUIServices on the frame thread, answered later to
// a stand-in control registered with the DTM, every UpdateUI checked in order.
// Before the DTM has a channel every group is answered as not completed
// (reason 0, empty) and the online notice says 'OffLine'.
#include "tests/devices/transmitter/RecordingAccess.h"
#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"

#include "models/TMX330/TMX330Module.h"

#include "framework/documents/ViewDataRequest.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/FrameThread.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The program's module is declared in DTMCoreImplTest.cpp.

namespace {

const Notice kNotCompleted{0, u""};
const Notice kOffline{0, u"<DTMInfo state='OffLine' />"};

/// A request document as the control builds it: `first` in Attribute1, "None" elsewhere.
_bstr_t Document(std::u16string first = u"None")
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    values.fill(_bstr_t(u"None"));
    values[0] = _bstr_t(first);
    return CViewDataRequest::Build(values);
}

class RequestIntakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        m_container = CStandInFrame::Create(m_frame);
        m_control = CStandInControl::Create(m_frame);
        m_frame.Invoke([&] {
            ASSERT_EQ(CComObject<CTMX330DTMCore>::CreateInstance(&m_dtm), S_OK);
            m_dtm->AddRef();
            EXPECT_EQ(m_dtm->InitNew(), S_OK);
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->Environment(_bstr_t(u"SYS-3"), m_container.Get(), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            const IDtmActiveXControlPtr control = m_control.Query<IDtmActiveXControl>();
            result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->Core()._RegisterActiveXControl(_bstr_t(u"PrjTMX330DTM.UserCntrl"), _bstr_t(u"ui-1"),
                                                            control, VARIANT_FALSE, &result),
                      S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        });
        ASSERT_NE(m_dtm, nullptr);
    }
    void TearDown() override
    {
        m_frame.Invoke([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->Core()._UnregisterActiveXControl(_bstr_t(u"ui-1"), VARIANT_FALSE, &result), S_OK);
            EXPECT_EQ(m_dtm->PrepareToRelease(&result), S_OK);
            m_dtm->Release();
        });
        m_frame.Drain();
        m_control = {};
        m_container = {};
        m_frame.Drain();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// Sends a read or write request on the frame thread: S_OK, and the out text left alone.
    void Send(bool read, const _bstr_t& id, const _bstr_t& document)
    {
        m_frame.Invoke([&] {
            BSTR out = nullptr;
            const HRESULT hr = read ? m_dtm->ReadRequest(id.GetBSTR(), document.GetBSTR(), &out)
                                    : m_dtm->WriteRequest(id.GetBSTR(), document.GetBSTR(), &out);
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(out, nullptr);
        });
    }
    void Read(const _bstr_t& id, const _bstr_t& document = Document()) { Send(true, id, document); }
    void Write(const _bstr_t& id, const _bstr_t& document = Document()) { Send(false, id, document); }

    /// The notices once `count` have come, then one more request (a write that names
    /// no group) whose answer ends them: nothing else may arrive before it.
    std::vector<Notice> NoticesEndingWithAMarker(size_t count)
    {
        EXPECT_TRUE(m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", count));
        Write(u"24");
        EXPECT_TRUE(m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", count + 1));
        std::vector<Notice> notices;
        for (const CCall& call : m_control->Log().Calls("IUpdateUI::UpdateUI"))
            notices.push_back({call.Number(0), call.Text(1)});
        EXPECT_FALSE(notices.empty() || notices.back() != kNotCompleted) << "the marker's answer is not last";
        if (!notices.empty())
            notices.pop_back();
        return notices;
    }

    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
    CFrameObjectRef<CStandInControl> m_control;
    CComObject<CTMX330DTMCore>* m_dtm = nullptr;
};

TEST_F(RequestIntakeTest, EveryRequestIsAnsweredOnceInOrderAndGroupOneFirstGetsTheOnlineNotice)
{
    Read(u"1");
    Read(u"6");
    Read(u"19");
    Read(u"x");
    Read(u"99999999999");
    Write(u"8", Document(u"FF"));
    Write(u"0");
    Write(u"");
    EXPECT_EQ(NoticesEndingWithAMarker(9),
              (std::vector<Notice>{kOffline, kNotCompleted, kNotCompleted, kNotCompleted, kNotCompleted, kNotCompleted,
                                   kNotCompleted, kNotCompleted, kNotCompleted}));
}

TEST_F(RequestIntakeTest, ARequestThatCannotBeTakenInIsAcceptedButNeverAnswered)
{
    struct Case
    {
        const char* name;
        bool read;
        std::u16string document;
    };
    const Case cases[] = {
        {"not XML", true, u"<ViewData><ControlData"},
        {"read without Attribute5", true,
         u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' Attribute4='4'/></ViewData>"},
        {"write without Attribute11", false,
         u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5' "
         u"Attribute6='6' Attribute7='7' Attribute8='8' Attribute9='9' Attribute10='10'/></ViewData>"},
        {"external entity", true,
         u"<!DOCTYPE ViewData [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><ViewData><ControlData Attribute1='&e;' "
         u"Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5'/></ViewData>"},
        {"no document", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Group 1 would also send the online notice if the request were taken in.
        Send(c.read, u"1", c.document.empty() ? _bstr_t() : _bstr_t(c.document));
    }
    EXPECT_TRUE(NoticesEndingWithAMarker(0).empty());
}

} // namespace
