// The channel's test rig: a channel made as the DTM base makes it, with an
// owner of doubles over the real state machine and persistence manager, the
// stand-in frame's topology for its children, the channel tests' schemas, and
// recording handlers whose answers a test sets.
//
//   CChannelRig rig;                             // modes 1, both handlers, state Online
//   rig.Config()->SetChannelId(_bstr_t(u"A1").GetBSTR());
//   rig.subTopology.parametersAnswer = u"UNSUPPORTED";
#pragma once

#include "framework/communication/Channel.h"
#include "framework/communication/DTMProxy.h"
#include "framework/communication/DtmDeviceList.h"
#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/foundation/XMLLoader.h"

#include "ParameterDocumentDouble.h"
#include "TopologyTestRig.h"

#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/StateMachineDTMStatus.h"

#include "platform/com/ComObject.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

inline constexpr const char16_t* kHartId = u"036D1498-387B-11D4-86E1-00E0987270B9";

/// Records the channel's calls; answers with the set values.
class CRecordingCommunicationHandler final : public IChannelCommunicationHandler
{
public:
    void ConnectRequest(IFdtCommunicationEvents*, BSTR invokeId, BSTR, BSTR, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("ConnectRequest", invokeId, result, cookie);
    }
    void DisconnectRequest(BSTR invokeId, BSTR, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("DisconnectRequest", invokeId, result, cookie);
    }
    void TransactionRequest(BSTR invokeId, BSTR, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("TransactionRequest", invokeId, result, cookie);
    }
    void SubTopologyScanRequest(BSTR text, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("SubTopologyScanRequest", text, result, cookie);
    }
    void ChannelScanRequest(BSTR first, BSTR, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("ChannelScanRequest", first, result, cookie);
    }
    void CancelAction(BSTR text, VARIANT_BOOL* result, LONG cookie) override
    {
        Called("CancelAction", text, result, cookie);
    }
    // There is no result to fill, so null is passed and Called skips the answer; throwAfterAnswer
    // still applies.
    void Abort(BSTR document, LONG cookie) override { Called("Abort", document, nullptr, cookie); }

    // Called appends to these three lists together, so the same index in each describes the same
    // call.
    std::vector<std::string> calls;
    std::vector<LONG> cookies;
    std::vector<std::u16string> firstTexts;
    VARIANT_BOOL answer = VARIANT_TRUE;
    bool throwAfterAnswer = false;

private:
    // The order matters: the call is recorded first, then answered, then possibly failed. A
    // throwing call therefore still appears in the record and has already written its answer,
    // which is how a test checks that the channel discards it.
    void Called(const char* name, BSTR text, VARIANT_BOOL* result, LONG cookie)
    {
        calls.emplace_back(name);
        cookies.push_back(cookie);
        // The text is copied, because the BSTR belongs to the caller and may be freed after the
        // call.
        firstTexts.emplace_back(BstrView(text));
        if (result)
            *result = answer;
        if (throwAfterAnswer)
            throw std::runtime_error("handler failed");
    }
};

/// Records the channel's calls; answers with the set values.
class CRecordingSubTopologyHandler final : public IChannelSubTopologyHandler
{
public:
    _bstr_t GetChannelParameters(const _bstr_t& channelId, const _bstr_t&) override
    {
        Called("GetChannelParameters", channelId);
        return parametersAnswer;
    }
    bool SetChannelParameters(const _bstr_t& channelId, const _bstr_t&, const _bstr_t&) override
    {
        Called("SetChannelParameters", channelId);
        return accept;
    }
    // The child's system tag is recorded before the hook runs, so a hook that throws still leaves
    // a trace of the call.
    void OnAddRemoveChild(const _bstr_t& channelId, CDTMProxy& child, bool added) override
    {
        Called(added ? "OnAddChild" : "OnRemoveChild", channelId);
        children.emplace_back(child.GetSystemTag().view());
        if (onChild)
            onChild(child);
    }
    // If onChild throws, accept is never returned and the channel has to find its own answer.
    bool ValidateChild(const _bstr_t& channelId, CDTMProxy& child, bool add) override
    {
        Called(add ? "ValidateAdd" : "ValidateRemove", channelId);
        children.emplace_back(child.GetSystemTag().view());
        if (onChild)
            onChild(child);
        return accept;
    }
    // The list is not const: onList may change it, and the channel sends the changed list back to
    // its caller.
    void SetChildrenAddresses(const _bstr_t& channelId, CDtmDeviceList& list) override
    {
        Called("SetChildrenAddresses", channelId);
        if (onList)
            onList(list);
    }

    std::vector<std::string> calls;
    std::vector<std::u16string> channelIds;
    // Filled by the child calls alone, so its indexes match those of calls and channelIds only
    // when no other kind of call was made.
    std::vector<std::u16string> children;
    _bstr_t parametersAnswer;
    bool accept = true;
    // Both hooks start empty and are tested before use, since calling an empty std::function
    // throws.
    std::function<void(CDTMProxy&)> onChild;
    std::function<void(CDtmDeviceList&)> onList;

private:
    void Called(const char* name, const _bstr_t& channelId)
    {
        calls.emplace_back(name);
        channelIds.emplace_back(channelId.view());
    }
};

// The channel, its owner and the persistence manager work with the addresses of this object's
// members, so a rig must stay where it was built and outlive the channel.
class CChannelRig
{
public:
    explicit CChannelRig(LONG modes = ChannelMode::Communication, bool withHandlers = true)
    {
        // The directory macro must expand to a string literal, since it is joined to "/channel" by
        // the preprocessor's literal concatenation.
        GetXMLLoader()->AddSchemas(
            DTM_COMMUNICATION_FIXTURE_DIR "/channel",
            {u"FDTDataTypesSchema.xml", u"DTMProtocolsSchema.xml", u"FDTBasicChannelParameterSchema.xml"});
        status.SetTag(u"DTM-TAG");
        status.SetSystemTag(u"S7");
        // Online is the starting point because it admits the scan, transaction and cancel
        // operations, so a test changes the state only when it needs another one.
        status.PlaceIn(DTMState::Online);
        // The manager is initialised before the channel, which reaches it through the owner.
        manager.Init(&status, &notification, &topology.Services(), &callback, &deviceType);
        CComObject<CChannel>* created = nullptr;
        EXPECT_EQ(CComObject<CChannel>::CreateInstance(&created), S_OK);
        channel = created;
        // The smart pointer takes the counted reference that keeps the channel alive; channel
        // beside it is a plain pointer for calls outside the configuration interface and counts
        // nothing.
        held = IChannelConfigurationPtr(static_cast<IChannelConfiguration*>(created));
        Reinit(modes, withHandlers);
    }
    ~CChannelRig()
    {
        // Releasing the channel here ends it before the schema cache is reset and while the
        // members it points to still exist.
        held = nullptr;
        GetXMLLoader()->ResetSchemaCache();
    }
    // A copy would share the channel, while its own status, manager and handlers would not be the
    // ones that channel uses.
    CChannelRig(const CChannelRig&) = delete;
    CChannelRig& operator=(const CChannelRig&) = delete;

    // Init runs again on the same channel object, so a test can change modes or handlers without
    // building a new rig. The handlers are given both or not at all.
    void Reinit(LONG modes, bool withHandlers)
    {
        channel->Init(modes, Owner(), withHandlers ? &communication : nullptr, withHandlers ? &subTopology : nullptr,
                      kCookie);
    }
    ChannelOwner Owner()
    {
        // The manager is handed over as a function that returns its address when asked; the lambda
        // captures this, so it must not be called after the rig is gone.
        return ChannelOwner{&status, &notification, &topology.Services(), [this] { return &manager; },
                            CParameterDocumentDouble::Factory()};
    }

    // Borrowed: no reference is added, and the result is null once held has been cleared.
    IChannelConfiguration* Config() { return held.GetInterfacePtr(); }
    /// The repository's text of a property of the channel; nullopt when none is stored.
    std::optional<std::u16string> Property(std::u16string_view name)
    {
        // GetItem's runtime_error is turned into nullopt, so a test can tell a property that was
        // not stored from one stored as an empty text. Another runtime_error raised inside the
        // block looks the same.
        try
        {
            // The text is copied into a string of its own before the temporary _bstr_t, whose
            // buffer the view points to, is destroyed.
            return std::u16string(_bstr_t(manager.GetRepository().GetItem(
                                              channel->BuildPropertyKey(_bstr_t(std::u16string(name).c_str()))))
                                      .view());
        }
        catch (const std::runtime_error&)
        {
            return std::nullopt;
        }
    }

    // Passed to Init and compared with the cookie each communication call brings back.
    static constexpr LONG kCookie = 77;

    CTopologyRig topology;
    StateMachineDTMStatus status;
    FakeDTMNotification notification;
    FakeDTMBaseCallback callback;
    CDeviceType deviceType;
    CPersistenceManager manager;
    CRecordingCommunicationHandler communication;
    CRecordingSubTopologyHandler subTopology;
    CChannel* channel = nullptr;
    IChannelConfigurationPtr held;
};

/// A channel parameter document with the given tag, id and extra attributes of the channel element.
inline std::u16string ChannelParameters(std::u16string_view tag, std::u16string_view id,
                                        std::u16string_view extra = u"")
{
    // The values are inserted as they are between single quotes, so they must already be valid
    // attribute text. With tag T, id 1 and extra a='b' the channel element ends in fdt:tag='T'
    // fdt:id='1' a='b'/>.
    std::u16string text = u"<FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' "
                          u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTChannelType><fdt:VersionInformation "
                          u"name='x'/></FDTChannelType><FDTBasicChannel fdt:tag='";
    text += tag;
    text += u"' fdt:id='";
    text += id;
    text += u"' ";
    text += extra;
    text += u"/></FDT>";
    return text;
}

/// The text of an out BSTR, freed; "(null)" for a null one.
inline std::string TakeText(BSTR& text)
{
    if (!text)
        return "(null)";
    // The false argument takes over the BSTR without copying it, so it is freed when this function
    // returns.
    _bstr_t owned(text, false);
    // Clearing the caller's variable prevents a second free: taking the same variable again gives
    // "(null)".
    text = nullptr;
    return Utf16ToUtf8(owned.view());
}
