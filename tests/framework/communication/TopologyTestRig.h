// CTopologyRig: a stand-in frame on its own frame thread with child DTMs
// registered under system tags, and container services that reach them
// through the frame's topology. Tests run the code under test on the frame
// thread (Run), where the frame and the children are called directly.
//
//   CTopologyRig rig;
//   CStandInChildDtm& child = rig.AddChild(u"child", ChildDocument(u"T1", u"TMX330", u"5"));
//   rig.Run([&] { CDTMProxy proxy(&rig.Services(), u"child"); proxy.LoadDTM(); });
//   rig.Gets(); rig.Releases();           // what the frame's log holds
#pragma once

#include "host/FrameThread.h"
#include "host/StandInChildDtm.h"
#include "host/StandInFrame.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

/// A parameter document of a child DTM: tag, device-type name and, unless
/// null, the slave address.
inline std::u16string ChildDocument(std::u16string_view tag, std::u16string_view typeName, const char16_t* slaveAddress)
{
    std::u16string text = u"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                          u"<fdt:DtmDeviceType><fdt:VersionInformation name='";
    text += typeName;
    text += u"'/></fdt:DtmDeviceType><DtmDevice fdt:tag='";
    text += tag;
    text += u"'>";
    if (slaveAddress)
    {
        text += u"<BusInformation><SlaveAddress slaveAddress='";
        text += slaveAddress;
        text += u"'/></BusInformation>";
    }
    text += u"</DtmDevice></FDT>";
    return text;
}

/// Container services whose DTM requests go to the frame's topology and whose
/// linked DTMs are the rig's list of system tags. Called on the frame thread.
class CTopologyServices final : public FakeContainerServices
{
public:
    explicit CTopologyServices(CStandInFrame& frame) : m_frame(frame) {}

    void SetLinkedTags(std::vector<std::u16string> tags) { m_linked = std::move(tags); }

    IUnknownPtr GetDTMForSystemTag(const _bstr_t& systemTag) override
    {
        IUnknownPtr dtm;
        if (FAILED(m_frame.GetDtmForSystemTag(systemTag.GetBSTR(), &dtm)))
            return nullptr;
        return dtm;
    }
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override
    {
        VARIANT_BOOL released = VARIANT_FALSE;
        return SUCCEEDED(m_frame.ReleaseDtmForSystemTag(systemTag.GetBSTR(), &released)) && released == VARIANT_TRUE;
    }
    void GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                       std::vector<_bstr_t>& systemTags) override
    {
        FakeContainerServices::GetLinkedDTMs(parentSystemTag, channelPath, systemTags);
        for (const std::u16string& tag : m_linked)
            systemTags.emplace_back(std::u16string_view(tag));
    }

private:
    CStandInFrame& m_frame;
    std::vector<std::u16string> m_linked;
};

class CTopologyRig
{
public:
    CTopologyRig() = default;
    ~CTopologyRig()
    {
        for (auto& [tag, child] : m_children)
            m_frame->RegisterDtm(tag, nullptr);
        m_frameThread.Invoke([&] { m_children.clear(); });
        m_frame.Reset();
        m_frameThread.Drain();
    }
    CTopologyRig(const CTopologyRig&) = delete;
    CTopologyRig& operator=(const CTopologyRig&) = delete;

    /// A child DTM under `systemTag` holding `document`.
    CStandInChildDtm& AddChild(const std::u16string& systemTag, std::u16string document)
    {
        CFrameObjectRef<CStandInChildDtm> child = CStandInChildDtm::Create(m_frameThread);
        child->SetDocument(std::move(document));
        m_frame->RegisterDtm(systemTag, child->GetUnknown());
        CStandInChildDtm& added = *child.Get();
        m_children[systemTag] = std::move(child);
        return added;
    }

    CTopologyServices& Services() { return m_services; }
    CStandInFrame& Frame() { return *m_frame.Get(); }
    /// Runs `body` on the frame thread and waits for it.
    void Run(const std::function<void()>& body) { ASSERT_TRUE(m_frameThread.Invoke(body)); }

    std::size_t Gets() const { return m_frame->Log().Calls("IFdtTopology::GetDtmForSystemTag").size(); }
    std::size_t Releases() const { return m_frame->Log().Calls("IFdtTopology::ReleaseDtmForSystemTag").size(); }
    /// The system tags of the gets (or releases) in order.
    std::vector<std::u16string> Tags(std::string_view call) const
    {
        std::vector<std::u16string> tags;
        for (const CCall& c : m_frame->Log().Calls(call))
            tags.push_back(c.Text(0));
        return tags;
    }

private:
    CFrameThread m_frameThread;
    CFrameObjectRef<CStandInFrame> m_frame = CStandInFrame::Create(m_frameThread);
    CTopologyServices m_services{*m_frame.Get()};
    std::map<std::u16string, CFrameObjectRef<CStandInChildDtm>> m_children;
};
