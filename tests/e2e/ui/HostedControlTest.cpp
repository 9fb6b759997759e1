// CHostedControl against the TMX330 business object and its control library,
// both installed in a private class registry as a frame meets them: the control
// the business object names is created by ProgID and bound, closed by the frame
// or on the business object's close request, and refused where it cannot be.
#include "models/TMX330/TMX330Identity.h"

#include "tests/models/DeviceLibrariesRig.h"

#include "host/HostedControl.h"

#include "platform/ui/Form.h"
#include "platform/ui/UiFormAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const Library kLibraries[] = {{kTMX330Identity, TMX330_PATH}};

class HostedControlTest : public DeviceLibrariesTest
{
protected:
    HostedControlTest() : DeviceLibrariesTest(kLibraries) {}

    void SetUp() override
    {
        DeviceLibrariesTest::SetUp();
        RegisterAll();
        // The control library in a folder of its own with its panel pictures, as installed.
        const std::filesystem::path built(PRJTMX330DTM_PATH);
        for (const char* icon : {"connected.ico", "no connection.ico"})
            m_dir.Copy(built.parent_path() / icon, std::string("ui/PrjTMX330DTM/") + icon, 0644);
        Register(m_dir.Copy(PRJTMX330DTM_PATH, "ui/PrjTMX330DTM/" + built.filename().string()));
        m_dtm = Running(kTMX330Identity);
        ASSERT_TRUE(m_dtm);
    }
    void TearDown() override
    {
        OnFrame([&] { m_hosted.clear(); });
        if (m_dtm)
            End(m_dtm);
        DeviceLibrariesTest::TearDown();
    }

    /// A new hosted control opened on the frame thread; its HRESULT in `*hr`.
    std::shared_ptr<CHostedControl> Open(HRESULT* hr)
    {
        auto hosted = std::make_shared<CHostedControl>();
        OnFrame([&] {
            *hr = hosted->Open(m_dtm.GetInterfacePtr());
            hosted->CloseOnRequest(m_container->Script());
        });
        m_hosted.push_back(hosted);
        return hosted;
    }

    IDtmPtr m_dtm;
    std::vector<std::shared_ptr<CHostedControl>> m_hosted; // destroyed on the frame thread
};

TEST_F(HostedControlTest, OpensTheNamedControlBoundUnderANewInvokeIdAndClosesIt)
{
    HRESULT hr = E_FAIL;
    const auto hosted = Open(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(hosted->IsOpen());
    EXPECT_EQ(hosted->ProgId(), u"PrjTMX330DTM.UserCntrl");
    EXPECT_EQ(hosted->InvokeId().size(), 36u);
    EXPECT_EQ(FrameCalls("IFdtContainer::LockDataSet"), 1u) << "the control locked the data set";
    OnFrame([&] {
        IUiFormAccess* access = nullptr;
        ASSERT_EQ(hosted->Control()->QueryInterface(uuidof<IUiFormAccess>(), reinterpret_cast<void**>(&access)), S_OK);
        ui::Form* form = nullptr;
        EXPECT_EQ(access->GetForm(&form), S_OK);
        EXPECT_NE(form, nullptr);
        access->Release();
    });

    HRESULT second = E_FAIL;
    const auto other = Open(&second);
    EXPECT_EQ(second, S_OK) << "a second window on the same business object";
    EXPECT_NE(other->InvokeId(), hosted->InvokeId());

    OnFrame([&] {
        EXPECT_EQ(hosted->Close(), S_OK);
        EXPECT_EQ(hosted->Close(), S_FALSE) << "nothing left to close";
        EXPECT_EQ(hosted->Open(m_dtm.GetInterfacePtr()), S_OK) << "opened again after closing";
        EXPECT_EQ(hosted->Open(m_dtm.GetInterfacePtr()), E_UNEXPECTED) << "already open";
        EXPECT_EQ(hosted->Close(), S_OK);
        EXPECT_EQ(other->Close(), S_OK);
    });
    EXPECT_FALSE(hosted->IsOpen());
    EXPECT_EQ(FrameCalls("IFdtContainer::UnlockDataSet"), FrameCalls("IFdtContainer::LockDataSet"))
        << "every lock the controls took is given back";
}

TEST_F(HostedControlTest, TheReleaseOfTheBusinessObjectClosesAnOpenControlThroughItsCloseRequest)
{
    HRESULT hr = E_FAIL;
    const auto hosted = Open(&hr);
    ASSERT_EQ(hr, S_OK);
    End(m_dtm);
    const auto requests = m_container->Log().Calls("IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Text(0), hosted->InvokeId());
    EXPECT_FALSE(hosted->IsOpen()) << "closed inside the request";
    // The release takes and gives back a lock of its own for its save.
    EXPECT_EQ(FrameCalls("IFdtContainer::UnlockDataSet"), FrameCalls("IFdtContainer::LockDataSet"));
}

TEST_F(HostedControlTest, AnObjectWithoutControlInformationOpensNothing)
{
    auto hosted = std::make_shared<CHostedControl>();
    OnFrame([&] {
        EXPECT_EQ(hosted->Open(nullptr), E_POINTER);
        EXPECT_EQ(hosted->Open(Container()), E_NOINTERFACE) << "the frame is no business object";
        EXPECT_FALSE(hosted->IsOpen());
    });
    m_hosted.push_back(hosted);
}

} // namespace
