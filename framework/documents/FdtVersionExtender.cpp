// FDT version extenders: the answers of each version. The outgoing table and
// the condition texts are those of the state machine, so the code base holds
// them once.
#include "framework/documents/FdtVersionExtender.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/dtmbase/IDTMStatus.h"

LONG CFdtVersionExtenderBase::GetVersion() const
{
    return 0;
}

bool CFdtVersionExtenderBase::IsFrameCallAllowed(OutgoingCondition /*condition*/) const
{
    return true;
}

_bstr_t CFdtVersionExtenderBase::GetConditionText(OutgoingCondition condition) const
{
    return GetOutgoingConditionText(condition);
}

LONG CFdtVersionExtender_1_2::GetVersion() const
{
    return 0;
}

const CXMLTagFilterBase* CFdtVersionExtender_1_2::GetTagFilter() const
{
    return &m_filter;
}

LONG CFdtVersionExtender_1_2_1::GetVersion() const
{
    return 1;
}

const CXMLTagFilterBase* CFdtVersionExtender_1_2_1::GetTagFilter() const
{
    return &m_filter;
}

bool CFdtVersionExtender_1_2_1::IsFrameCallAllowed(OutgoingCondition condition) const
{
    return IsOutgoingAllowed_1_2_1(condition, GetStatus()->GetState());
}
