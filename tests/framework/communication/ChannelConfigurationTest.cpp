// The channel's configuration: its id and properties, its parameter and
// protocols documents, the channel parameters the frame reads and sets, the
// validation of a child to add, connect requests and a failed construction.
#include "ChannelTestSupport.h"

#include "framework/foundation/ErrorCode.h"

#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "platform/com/ComModule.h"
#include "platform/xml/MsXml.h"

#include <gtest/gtest.h>

namespace {

using xmltest::U8;

constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x80040210u);
constexpr HRESULT kProtected = static_cast<HRESULT>(0x80040241u);
constexpr HRESULT kInvalidXml = static_cast<HRESULT>(0x8004020Eu);

// The BSTR still belongs to the _bstr_t. When that is a temporary, it lives until the end of the
// full expression, so the result may be used as an argument of a call but not kept or freed.
BSTR B(const _bstr_t& text)
{
    return text.GetBSTR();
}

// The text starts as null, so a call that gives none yields "(null)", which differs from the empty
// string. The HRESULT goes to the caller only when asked for.
std::string ParameterXml(CChannelRig& rig, HRESULT* hr = nullptr)
{
    BSTR text = nullptr;
    const HRESULT result = rig.Config()->GetParameterXML(&text);
    if (hr)
        *hr = result;
    return TakeText(text);
}

TEST(ChannelConfiguration, TheIdIsSetOnceAndStoresTheDocumentsTag)
{
    CChannelRig rig;
    LogCapture log;
    // An empty id is accepted with S_OK but stores nothing, so the channel can still be given its
    // real id afterwards.
    EXPECT_EQ(rig.Config()->SetChannelId(B(u"")), S_OK);
    EXPECT_FALSE(rig.Property(u"tag")) << "an empty id on a new channel changes nothing";

    EXPECT_EQ(rig.Config()->SetChannelId(B(u"A1")), S_OK);
    BSTR id = nullptr;
    EXPECT_EQ(rig.Config()->GetChannelId(&id), S_OK);
    EXPECT_EQ(TakeText(id), "A1");
    // The id is part of the key, which is why a property cannot be stored for a channel before its
    // id is known.
    EXPECT_EQ(U8(rig.channel->BuildPropertyKey(u"tag")), "ChannelProperty::A1::tag");
    EXPECT_EQ(rig.Property(u"tag"), u"CHANNEL_TAG");

    // A second, different id is also answered with S_OK. Only the log entry and the unchanged id
    // tell the caller that it was ignored.
    EXPECT_EQ(rig.Config()->SetChannelId(B(u"B2")), S_OK);
    EXPECT_EQ(log.CountContaining(u"Channel ID ignored. Already set!"), 1u);
    EXPECT_EQ(rig.Config()->SetChannelId(B(u"A1")), S_OK);
    EXPECT_EQ(log.CountContaining(u"Channel ID ignored. Already set!"), 1u) << "the same id is silent";
    EXPECT_EQ(rig.Config()->GetChannelId(&id), S_OK);
    EXPECT_EQ(TakeText(id), "A1");

    EXPECT_EQ(rig.Config()->SetChannelTag(B(u"T2")), S_OK);
    BSTR tag = nullptr;
    EXPECT_EQ(rig.Config()->GetChannelTag(&tag), S_OK);
    EXPECT_EQ(TakeText(tag), "T2");
    LONG modes = 0;
    EXPECT_EQ(rig.Config()->GetChannelModes(&modes), S_OK);
    EXPECT_EQ(modes, ChannelMode::Communication);
    EXPECT_EQ(rig.Config()->GetChannelModes(nullptr), E_POINTER);
    EXPECT_EQ(rig.Config()->GetChannelId(nullptr), E_POINTER);
    EXPECT_EQ(rig.Config()->EleventhOperation(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(rig.Config()->TwelfthOperation(nullptr, nullptr), E_NOTIMPL);
}

// Every refused row must leave the tag, the stored protection and the document as they were,
// including rows whose document holds an acceptable new tag beside the value that is refused.
TEST(ChannelConfiguration, AParameterDocumentIsTakenWholeOrNotAtAll)
{
    struct Row
    {
        const char* name;
        LONG modes;
        bool setId;
        const char16_t* storedProtection; // stored before the call; null: none
        std::u16string text;
        HRESULT hr;
        const char* tagAfter;            // the "tag" property afterwards
        const char16_t* protectionAfter; // null: none stored
        bool documentTaken;
    };
    // An id in the document that differs from the channel's is accepted, but the channel keeps its
    // own. For a process value channel a stored 1 blocks the whole document, even one that would
    // lift the protection. The protection value true is stored as 1, while yes is not a boolean
    // and makes the document invalid. Without the process value mode the attribute is accepted and
    // not stored.
    const Row rows[] = {
        {"before an id", ChannelMode::Communication, false, nullptr, ChannelParameters(u"T", u"A1"), kNotInitialized,
         nullptr, nullptr, false},
        {"plain", ChannelMode::Communication, true, nullptr, ChannelParameters(u"NEW", u"other"), S_OK, "NEW", nullptr,
         true},
        {"tag with a slash", ChannelMode::Communication, true, nullptr, ChannelParameters(u"a/b", u"A1"), kInvalidXml,
         "CHANNEL_TAG", nullptr, false},
        {"not well-formed", ChannelMode::Communication, true, nullptr, u"<FDT", kInvalidXml, "CHANNEL_TAG", nullptr,
         false},
        {"protected process value", ChannelMode::ProcessValue, true, u"1",
         ChannelParameters(u"NEW", u"A1", u"protectedByChannelAssignment='0'"), kProtected, "CHANNEL_TAG", u"1", false},
        {"protection yes", ChannelMode::ProcessValue, true, u"0",
         ChannelParameters(u"NEW", u"A1", u"protectedByChannelAssignment='yes' frameApplicationTag='F'"), kInvalidXml,
         "CHANNEL_TAG", u"0", false},
        {"protection true", ChannelMode::ProcessValue, true, u"0",
         ChannelParameters(u"NEW", u"A1", u"protectedByChannelAssignment='true' frameApplicationTag='F'"), S_OK, "NEW",
         u"1", true},
        {"protection ignored without the mode", ChannelMode::Communication, true, nullptr,
         ChannelParameters(u"NEW", u"A1", u"protectedByChannelAssignment='true'"), S_OK, "NEW", nullptr, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CChannelRig rig(row.modes);
        if (row.setId)
            rig.Config()->SetChannelId(B(u"A1"));
        // This has to follow SetChannelId, because the key is built from the id.
        if (row.storedProtection)
            rig.manager.GetRepository().SetItem(rig.channel->BuildPropertyKey(u"protectedByChannelAssignment"),
                                                _variant_t(row.storedProtection));
        // The text before the call is the reference for the refused rows, which must return
        // exactly the same afterwards.
        const std::string before = ParameterXml(rig);
        EXPECT_EQ(rig.Config()->SetParameterXML(B(_bstr_t(std::u16string_view(row.text)))), row.hr);
        const std::optional<std::u16string> tag = rig.Property(u"tag");
        // A missing property and an expected null both become "(none)", so one comparison covers
        // the row without an id too.
        EXPECT_EQ(tag ? U8(_bstr_t(std::u16string_view(*tag))) : "(none)", row.tagAfter ? row.tagAfter : "(none)");
        EXPECT_EQ(rig.Property(u"protectedByChannelAssignment"),
                  row.protectionAfter ? std::optional<std::u16string>(row.protectionAfter) : std::nullopt);
        HRESULT hr = S_OK;
        const std::string after = ParameterXml(rig, &hr);
        // Without an id the document cannot be read either, so there is no text to compare and the
        // row ends here.
        if (!row.setId)
        {
            EXPECT_EQ(hr, kNotInitialized);
            EXPECT_EQ(after, "(null)");
            continue;
        }
        // The row whose document names the id "other" shows that the id is written from the
        // channel and not from the document that was set.
        EXPECT_EQ(after.find("fdt:id=\"A1\"") != std::string::npos, true) << after << " shows the channel's id";
        EXPECT_EQ(after.find("NEW") != std::string::npos, row.documentTaken) << after;
        if (!row.documentTaken)
        {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(ChannelConfiguration, ProtectionIsReadOnlyForAProcessValueChannel)
{
    for (const LONG modes : {ChannelMode::Communication, ChannelMode::ProcessValue})
    {
        SCOPED_TRACE(modes);
        CChannelRig rig(modes);
        rig.Config()->SetChannelId(B(u"A1"));
        // The stored value is 1 for both modes, so only the mode can make the difference.
        rig.manager.GetRepository().SetItem(rig.channel->BuildPropertyKey(u"protectedByChannelAssignment"),
                                            _variant_t(u"1"));
        // It starts as true so that the Communication channel has to write the false itself.
        VARIANT_BOOL isProtected = VARIANT_TRUE;
        EXPECT_EQ(rig.Config()->IsChannelProtected(&isProtected), S_OK);
        EXPECT_EQ(isProtected, modes == ChannelMode::ProcessValue ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

TEST(ChannelConfiguration, AMissingTagPropertyGivesNoParameterText)
{
    CChannelRig rig;
    rig.Config()->SetChannelId(B(u"A1"));
    // The same channel over a data set that never stored its tag.
    CPersistenceManager empty;
    ChannelOwner owner = rig.Owner();
    // The owner gives access to the persistence manager through a function, so replacing that
    // function is enough to move the channel to other data.
    owner.persistence = [&empty] { return &empty; };
    // Init is called a second time on the same object. The channel keeps its id, so the lookup of
    // the tag gets as far as the empty repository.
    rig.channel->Init(ChannelMode::Communication, owner, nullptr, nullptr, 0);
    LogCapture log;
    HRESULT hr = E_FAIL;
    EXPECT_EQ(ParameterXml(rig, &hr), "(null)");
    // The missing tag is not reported by the HRESULT: the caller gets S_OK with a null text, and
    // only the log names the cause.
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(log.CountContaining(u"CRepository: Item not found"), 1u);
}

TEST(ChannelConfiguration, ProtocolsAreListedAndMatchedIgnoringCase)
{
    CChannelRig rig;
    BSTR text = nullptr;
    // Before the first protocol is added the call fails, yet it still sets the text, so the caller
    // receives an empty string to release.
    EXPECT_EQ(rig.Config()->GetSupportedProtocolsXML(&text), kNotInitialized);
    EXPECT_EQ(TakeText(text), "") << "an empty text, not null";
    EXPECT_FALSE(rig.channel->IsProtocolSupported(kHartId));

    rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
    rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
    EXPECT_EQ(rig.Config()->GetSupportedProtocolsXML(&text), S_OK);
    // TakeText returns UTF-8, while the parser wants UTF-16, so the text is converted back before
    // it is loaded.
    const IXMLDOMDocument2Ptr document =
        xmltest::Parse(_bstr_t(std::u16string_view(Utf8ToUtf16(TakeText(text)))).view());
    const auto categories = XMLDomCalls::SelectAll(document, u"//fdt:BusCategory");
    ASSERT_EQ(categories.size(), 2u) << "the same id twice gives two entries";
    // The communication type is an attribute of the child entry, whereas the name checked next
    // sits on the category itself, hence the empty path there.
    EXPECT_EQ(
        U8(CXMLUtilities::GetAttributeValue(categories[0], u"fdt:CommunicationTypeEntry", u"communicationType", true)),
        "supported");
    EXPECT_EQ(U8(CXMLUtilities::GetAttributeValue(categories[0], _bstr_t(), u"busCategoryName", true)), "HART");
    EXPECT_TRUE(rig.channel->IsProtocolSupported(u"036d1498-387b-11d4-86e1-00e0987270b9"));
    // This id differs from the supported one in a single digit, so ignoring case must not loosen
    // the comparison further.
    EXPECT_FALSE(rig.channel->IsProtocolSupported(u"036D1499-387B-11D4-86E1-00E0987270B9"));
}

TEST(ChannelConfiguration, ChannelParametersComeFromTheHandlerOrTheChannel)
{
    struct Row
    {
        const char* name;
        const char16_t* handlerAnswer;
        bool protocolAdded;
        const char* expectedPart; // "" : the empty text
        bool warned;
    };
    // The answer of the handler decides first: UNSUPPORTED in either case becomes an empty text,
    // and a document is passed on as it is. Only an empty answer makes the channel use its own
    // document when a protocol has been added, or the template with a warning when none has.
    const Row rows[] = {
        {"UNSUPPORTED", u"UNSUPPORTED", true, "", false},
        {"unsupported", u"unsupported", true, "", false},
        {"a document", u"<handler/>", true, "<handler/>", false},
        {"empty, protocol added: the own document", u"", true, "fdt:tag=\"STORED\"", false},
        {"empty, no protocols: the filled template", u"", false, "fdt:id=\"A1\"", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CChannelRig rig;
        rig.Config()->SetChannelId(B(u"A1"));
        rig.Config()->SetChannelTag(B(u"STORED"));
        if (row.protocolAdded)
            rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
        // The handler's answer is set before the call, and the log is opened after the setup, so
        // that the warning counted below comes from GetChannelParameters.
        rig.subTopology.parametersAnswer = row.handlerAnswer;
        LogCapture log;
        IFdtChannelPtr channel(rig.Config());
        BSTR text = nullptr;
        EXPECT_EQ(channel->GetChannelParameters(nullptr, B(kHartId), &text), S_OK);
        const std::string answer = TakeText(text);
        // An empty expected part means that the answer itself must be empty. It needs its own
        // branch, because a search for the empty string would succeed in any text.
        if (*row.expectedPart)
        {
            EXPECT_NE(answer.find(row.expectedPart), std::string::npos) << answer;
        }
        else
        {
            EXPECT_EQ(answer, "");
        }
        // The template is filled with more than the id: the stored tag must appear in it as well.
        if (row.warned)
        {
            EXPECT_NE(answer.find("STORED"), std::string::npos) << answer;
        }
        EXPECT_EQ(log.CountContaining(u"Did you forget to call AddSupportedProtocol()?"), row.warned ? 1u : 0u);
        // The handler is asked exactly once in each row, with the id of the channel, even when no
        // protocol was added.
        EXPECT_EQ(rig.subTopology.channelIds, std::vector<std::u16string>{u"A1"});
    }
}

TEST(ChannelConfiguration, SetChannelParametersChecksEverythingBeforeTheHandlerTakesThem)
{
    struct Row
    {
        const char* name;
        std::u16string document;
        const char16_t* protocol;
        bool lockGranted;
        bool handlerAccepts;
        VARIANT_BOOL answer;
        bool handlerCalled;
        const char* loggedText; // of the caught failure; "" for none
    };
    // Each refused row breaks one condition and keeps the others, so the logged text shows which
    // check stopped it. The handler is reached only by the first row and by the one in which it
    // refuses. An other id is an error here, although SetParameterXML accepts it.
    const Row rows[] = {
        {"success", ChannelParameters(u"NEW", u"A1"), kHartId, true, true, VARIANT_TRUE, true, ""},
        {"other id", ChannelParameters(u"NEW", u"B2"), kHartId, true, true, VARIANT_FALSE, false, "Invalid XML format"},
        {"unsupported protocol", ChannelParameters(u"NEW", u"A1"), u"036D1499-387B-11D4-86E1-00E0987270B9", true, true,
         VARIANT_FALSE, false, "Protocol is not supported"},
        {"handler refuses", ChannelParameters(u"NEW", u"A1"), kHartId, true, false, VARIANT_FALSE, true,
         "Channel parameters not accepted"},
        {"data set not locked", ChannelParameters(u"NEW", u"A1"), kHartId, false, true, VARIANT_FALSE, false,
         "DataSet cannot be locked"},
        {"tag with a slash", ChannelParameters(u"a/b", u"A1"), kHartId, true, true, VARIANT_FALSE, false,
         "Tag contains an invalid character"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CChannelRig rig;
        rig.Config()->SetChannelId(B(u"A1"));
        rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
        rig.subTopology.accept = row.handlerAccepts;
        // The queued answer decides whether the frame grants the lock that the channel asks for.
        rig.topology.Services().QueueAnswer("LockDataSet", row.lockGranted);
        LogCapture log;
        IFdtChannelPtr channel(rig.Config());
        VARIANT_BOOL accepted = VARIANT_TRUE;
        // The call returns S_OK in every row, so a refusal reaches the frame only through the
        // answer flag.
        EXPECT_EQ(channel->SetChannelParameters(nullptr, B(row.protocol), B(_bstr_t(std::u16string_view(row.document))),
                                                &accepted),
                  S_OK);
        EXPECT_EQ(accepted, row.answer);
        EXPECT_EQ(!rig.subTopology.calls.empty(), row.handlerCalled);
        const CCallLog& frame = rig.topology.Services().Log();
        EXPECT_EQ(frame.Calls("IContainerServices::LockDataSet").size(), 1u);
        EXPECT_EQ(frame.Calls("IContainerServices::UnlockDataSet").size(), row.lockGranted ? 1u : 0u)
            << "unlocked exactly when locked";
        // The tag stays as it was even when the handler itself refuses, so nothing is stored
        // before the handler has accepted.
        EXPECT_EQ(rig.Property(u"tag"), row.answer == VARIANT_TRUE ? u"NEW" : u"CHANNEL_TAG");
        const std::vector<CCall> errors = rig.notification.Log().Calls("IDTMNotification::SignalError");
        // The persistence manager's last unlock asks for a save of its own.
        const std::size_t saves = rig.notification.Log().Calls("IDTMNotification::SignalSaveRequest").size();
        // For a success two requests less the one from the unlock leave 1. A refusal under a
        // granted lock gives 1 - 1 = 0, and a refused lock gives 0 - 0 = 0.
        const std::size_t savesWhileLocked = saves - (row.lockGranted ? 1u : 0u);
        if (row.answer == VARIANT_TRUE)
        {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(savesWhileLocked, 1u);
        }
        else
        {
            ASSERT_EQ(errors.size(), 1u);
            // The user is told the same general text for every refusal, while the particular
            // reason goes only to the log.
            EXPECT_EQ(errors[0].Text(0), u"Channel parameters not accepted");
            EXPECT_EQ(savesWhileLocked, 0u);
            EXPECT_EQ(log.CountContaining(_bstr_t(row.loggedText).view()), 1u);
        }
    }
}

TEST(ChannelConfiguration, AChildIsValidatedByItsRequiredBusCategories)
{
    const auto childWith = [](std::u16string_view categories) {
        std::u16string text = u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                              u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType><fdt:BusCategories>";
        text += categories;
        text += u"</fdt:BusCategories></fdt:DtmDeviceType><DtmDevice fdt:tag='c'/></FDT>";
        return text;
    };
    const std::u16string hart = kHartId;
    struct Row
    {
        const char* name;
        std::u16string document;
        bool withHandler;
        const char* systemTag;
        VARIANT_BOOL answer;
        bool handlerAsked;
        bool logged;
    };
    // A category without a communication type counts as required, but one marked as supported only
    // does not and is refused with a log entry. With no handler the child is refused silently,
    // since there is nobody to ask.
    const Row rows[] = {
        {"required",
         childWith(u"<fdt:BusCategory busCategory='" + hart +
                   u"'><fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"),
         true, "child", VARIANT_TRUE, true, false},
        {"without a communication type", childWith(u"<fdt:BusCategory busCategory='" + hart + u"'/>"), true, "child",
         VARIANT_TRUE, true, false},
        {"supported only",
         childWith(u"<fdt:BusCategory busCategory='" + hart +
                   u"'><fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"),
         true, "child", VARIANT_FALSE, false, true},
        {"no handler", childWith(u"<fdt:BusCategory busCategory='" + hart + u"'/>"), false, "child", VARIANT_FALSE,
         false, false},
        {"unknown child", childWith(u""), true, "nobody", VARIANT_FALSE, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CChannelRig rig(ChannelMode::Communication, row.withHandler);
        rig.Config()->SetChannelId(B(u"A1"));
        rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
        rig.topology.AddChild(u"child", row.document);
        LogCapture log;
        // It starts as true, so each refused row depends on the channel writing the false.
        VARIANT_BOOL allowed = VARIANT_TRUE;
        rig.topology.Run([&] { EXPECT_EQ(rig.channel->ValidateAddChild(B(_bstr_t(row.systemTag)), &allowed), S_OK); });
        EXPECT_EQ(allowed, row.answer);
        EXPECT_EQ(!rig.subTopology.calls.empty(), row.handlerAsked);
        EXPECT_EQ(log.Entries().empty(), !row.logged);
        const bool known = std::string(row.systemTag) == "child";
        // The child is looked up once in each row, even when there is no handler. An unknown tag
        // yields no child, so there is nothing to release, and every other row must give its child
        // back whatever the verdict.
        EXPECT_EQ(rig.topology.Gets(), 1u);
        EXPECT_EQ(rig.topology.Releases(), known ? 1u : 0u) << "every child obtained is given back";
    }
    CChannelRig rig;
    EXPECT_EQ(rig.channel->ValidateAddChild(nullptr, nullptr), E_POINTER);
}

TEST(ChannelConfiguration, AConnectRequestReachesTheHandlerOnlyWhenItMay)
{
    struct Row
    {
        const char* name;
        bool withHandler;
        const char16_t* protocol;
        DTMState state;
        bool throwing;
        VARIANT_BOOL answer;
        bool handlerCalled;
    };
    // A request needs a handler, a supported protocol and the online state, and each of the three
    // middle rows lacks one of them. In the last row the handler says yes and then throws, and the
    // yes must not reach the caller.
    const Row rows[] = {
        {"passed through", true, kHartId, DTMState::Online, false, VARIANT_TRUE, true},
        {"no handler", false, kHartId, DTMState::Online, false, VARIANT_FALSE, false},
        {"unsupported protocol", true, u"other", DTMState::Online, false, VARIANT_FALSE, false},
        {"configured", true, kHartId, DTMState::Configured, false, VARIANT_FALSE, false},
        {"handler answers and throws", true, kHartId, DTMState::Online, true, VARIANT_FALSE, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // No id is set in this test, so a connect request does not depend on one.
        CChannelRig rig(ChannelMode::Communication, row.withHandler);
        rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
        rig.status.PlaceIn(row.state);
        rig.communication.throwAfterAnswer = row.throwing;
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(rig.channel->ConnectRequest(nullptr, B(u"id1"), B(row.protocol), B(u"<doc/>"), &accepted), S_OK);
        EXPECT_EQ(accepted, row.answer);
        EXPECT_EQ(!rig.communication.calls.empty(), row.handlerCalled);
        if (row.handlerCalled)
        {
            // The cookie given to the channel at its creation comes back with the call, which lets
            // a handler tell which channel is calling.
            EXPECT_EQ(rig.communication.cookies, std::vector<LONG>{CChannelRig::kCookie});
            EXPECT_EQ(rig.communication.firstTexts, std::vector<std::u16string>{u"id1"});
        }
    }
}

TEST(ChannelConfiguration, AFailedConstructionGivesAFailureAndNoObject)
{
    // The count is taken first, so the checks below show that a half-built object gives back its
    // hold on the module. A lock left behind would keep the module from ever unloading.
    const LONG locks = GetThisModule().GetLockCount();
    FailNextDOMDocumentCreation();
    // The address 1 is a marker that is never dereferenced. It shows that CreateInstance sets the
    // pointer to null itself when it fails.
    CComObject<CChannel>* created = reinterpret_cast<CComObject<CChannel>*>(1);
    EXPECT_TRUE(FAILED(CComObject<CChannel>::CreateInstance(&created)));
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(GetThisModule().GetLockCount(), locks);

    // The failure applies to the next creation only, so it is armed again for the second way of
    // making a channel.
    FailNextDOMDocumentCreation();
    EXPECT_FALSE(CChannel::Create(ChannelMode::Communication, ChannelOwner{}, nullptr, nullptr, 0));
    EXPECT_EQ(GetThisModule().GetLockCount(), locks);
}

TEST(ChannelConfiguration, ACreatedChannelIsInitialisedAndAnswersAsIFdtChannel)
{
    CRecordingCommunicationHandler communication;
    StateMachineDTMStatus status;
    status.PlaceIn(DTMState::Online);
    // Only the status is supplied and the other members keep their defaults, which is enough for
    // the calls made here.
    ChannelOwner owner;
    owner.status = &status;
    const IFdtChannelPtr channel = CChannel::Create(ChannelMode::ModuleSlot, owner, &communication, nullptr, 5);
    ASSERT_TRUE(channel);
    // Both this pointer and the communication pointer below are obtained from the IFdtChannel
    // pointer, which shows that one object answers for all three interfaces.
    const IChannelConfigurationPtr configuration(channel);
    LONG modes = 0;
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->GetChannelModes(&modes), S_OK);
    EXPECT_EQ(modes, ChannelMode::ModuleSlot);
    const IFdtCommunicationPtr communicationFace(channel);
    ASSERT_TRUE(communicationFace);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    // No protocol has been added, and the transaction still reaches the handler, unlike a connect
    // request. The recorded cookie 5 shows that Create passed both the handler and the cookie on
    // to the channel.
    EXPECT_EQ(communicationFace->TransactionRequest(B(u"i"), B(u"d"), &accepted), S_OK);
    EXPECT_EQ(communication.cookies, std::vector<LONG>{5});
}

} // namespace
