// FDT version extenders: version numbers, which filter each one hands out,
// the frame-call check under both versions as the state changes, and the
// condition texts.
#include "framework/documents/FdtVersionExtender.h"

#include "tests/framework/dtmbase/FakeDTMStatus.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Carries one attribute that the FDT 1.2 filter removes, fdt:modifiedInDevice, and one element
// that it keeps, DtmDevice, so a single text shows both a reducing filter and one that passes
// everything.
constexpr const char16_t* kReducible =
    u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml' fdt:modifiedInDevice='1'><DtmDevice/></FDT>";

// Gives the number of the state, not its name, because failure traces only need something to look
// up in DTMState.
std::string StateName(DTMState state)
{
    return std::to_string(static_cast<int32_t>(state));
}

// Both extenders are held through the base class, so the version number and the filter are reached
// the way a caller that does not know the FDT version reaches them.
TEST(FdtVersionExtenderTest, VersionAndFilter)
{
    FakeDTMStatus status;
    const std::unique_ptr<CFdtVersionExtenderBase> v12 = std::make_unique<CFdtVersionExtender_1_2>(&status);
    const std::unique_ptr<CFdtVersionExtenderBase> v121 = std::make_unique<CFdtVersionExtender_1_2_1>(&status);
    EXPECT_EQ(v12->GetVersion(), 0);
    EXPECT_EQ(v121->GetVersion(), 1);

    // The filter edits the string in place, so each version gets its own copy of kReducible.
    _bstr_t reduced(kReducible);
    v12->GetTagFilter()->FilterParameterDocument(reduced);
    // Searching for the bare name also catches the attribute under another prefix. The second
    // search is needed because an emptied text would pass the first one.
    EXPECT_EQ(reduced.view().find(u"modifiedInDevice"), std::u16string_view::npos) << Utf16ToUtf8(reduced.view());
    EXPECT_NE(reduced.view().find(u"DtmDevice"), std::u16string_view::npos) << Utf16ToUtf8(reduced.view());

    _bstr_t kept(kReducible);
    v121->GetTagFilter()->FilterParameterDocument(kept);
    EXPECT_EQ(kept.view(), std::u16string_view(kReducible));
    // Asking twice must give the same filter, not a new one for each call.
    EXPECT_EQ(v121->GetTagFilter(), v121->GetTagFilter());
}

TEST(FdtVersionExtenderTest, UnderFdt12EveryFrameCallIsAllowed)
{
    FakeDTMStatus status;
    const CFdtVersionExtender_1_2 extender(&status);
    for (int32_t state = 0; state < kDTMStateCount; ++state)
    {
        status.SetState(static_cast<DTMState>(state), true, u"");
        // Starts one below the first condition and ends at the count itself, so both ends lie
        // outside the valid range. Under FDT 1.2 even these unknown conditions are allowed,
        // whereas the 1.2.1 table below expects them to be refused.
        for (int32_t condition = -1; condition <= kOutgoingConditionCount; ++condition)
        {
            SCOPED_TRACE("state " + std::to_string(state) + ", condition " + std::to_string(condition));
            EXPECT_TRUE(extender.IsFrameCallAllowed(static_cast<OutgoingCondition>(condition)));
        }
    }
}

// The extender is created once, before any state is set. An extender that remembered the state
// from its construction would fail at the second row, where the same condition turns from refused
// in Running to allowed in Zombie.
TEST(FdtVersionExtenderTest, UnderFdt121TheAnswerFollowsTheCurrentState)
{
    FakeDTMStatus status;
    const CFdtVersionExtender_1_2_1 extender(&status);
    const struct
    {
        DTMState state;
        OutgoingCondition condition;
        bool allowed;
    } calls[] = {
        // One extender, the state changing between the calls.
        {DTMState::Running, OutgoingCondition::IDtmEvents_OnPreparedToRelease, false},
        {DTMState::Zombie, OutgoingCondition::IDtmEvents_OnPreparedToRelease, true},
        {DTMState::GoingOnline, OutgoingCondition::IDtmEvents_OnDownloadFinished, false},
        {DTMState::Online, OutgoingCondition::IDtmEvents_OnDownloadFinished, true},
        {DTMState::NewEnabled, OutgoingCondition::IFdtBulkData, true},
        {DTMState::ExistingCreated, OutgoingCondition::IFdtBulkData, false},
        {DTMState::ExistingCreated, OutgoingCondition::IFdtContainer_GetXMLSchemaPath, true},
        {DTMState::NewEnabled, OutgoingCondition::IFdtContainer_GetXMLSchemaPath, true},
        {DTMState::Online, static_cast<OutgoingCondition>(kOutgoingConditionCount), false},
        {DTMState::Online, static_cast<OutgoingCondition>(-1), false},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE("state " + StateName(call.state) + ", condition " +
                     std::to_string(static_cast<int32_t>(call.condition)));
        // Must come before the question: the answer depends on the state the status holds at the
        // time of the call.
        status.SetState(call.state, true, u"");
        EXPECT_EQ(extender.IsFrameCallAllowed(call.condition), call.allowed);
    }

    // In these three states no condition at all is allowed, so the whole range is walked instead
    // of listing rows.
    for (DTMState state : {DTMState::Up, DTMState::NewCreated, DTMState::Destroyed})
    {
        status.SetState(state, true, u"");
        for (int32_t condition = 0; condition < kOutgoingConditionCount; ++condition)
        {
            SCOPED_TRACE("state " + StateName(state) + ", condition " + std::to_string(condition));
            EXPECT_FALSE(extender.IsFrameCallAllowed(static_cast<OutgoingCondition>(condition)));
        }
    }
}

// The rows take 0 and 29 as known conditions, and 30 and -1 as values just outside them. An
// unknown value yields the placeholder text and raises nothing, so the text can be used in
// messages without checking the condition first.
TEST(FdtVersionExtenderTest, ConditionTextsAreTheSameUnderBothVersions)
{
    FakeDTMStatus status;
    const CFdtVersionExtender_1_2 v12(&status);
    const CFdtVersionExtender_1_2_1 v121(&status);
    const struct
    {
        // Kept as a plain number so that values outside the enumeration can stand in the table;
        // the cast happens at the call.
        int32_t condition;
        const char16_t* text;
    } texts[] = {
        {0, u"IFdtContainer::GetXMLSchemaPath"},
        {13, u"IDtmEvents::OnPreparedToRelease"},
        {29, u"IDtmSingleInstanceDataAccessEvents"},
        {30, u"? Unknown Condition ?"},
        {-1, u"? Unknown Condition ?"},
    };
    for (const auto& [condition, text] : texts)
    {
        SCOPED_TRACE(condition);
        EXPECT_EQ(v12.GetConditionText(static_cast<OutgoingCondition>(condition)).view(), std::u16string_view(text));
        EXPECT_EQ(v121.GetConditionText(static_cast<OutgoingCondition>(condition)).view(), std::u16string_view(text));
    }
}

} // namespace
