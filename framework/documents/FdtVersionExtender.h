// FDT version extenders: everything that differs between a frame of FDT 1.2
// and one of FDT 1.2.1, gathered in one object per DTM instance.
//
// An extender answers the FdtVersion number (0 for FDT 1.2, 1 for FDT 1.2.1),
// owns the tag filter that adapts outgoing documents to the frame's schemas,
// and decides whether a call from the DTM to its frame is allowed in the
// current state: under FDT 1.2 every call is, under FDT 1.2.1 the outgoing
// table of the state machine decides. Extenders hold no mutable data after
// construction, so any thread may use one; replacing it is the owner's job.
//
//   std::unique_ptr<CFdtVersionExtenderBase> extender = std::make_unique<CFdtVersionExtender_1_2_1>(status);
//   if (!extender->IsFrameCallAllowed(OutgoingCondition::IFdtDialog))
//       ... refuse with 525, details extender->GetConditionText(OutgoingCondition::IFdtDialog) ...
//   extender->GetTagFilter()->FilterParameterDocument(text);
#pragma once

#include "framework/documents/XMLTagFilter.h"
#include "framework/dtmbase/DTMStateTypes.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class IDTMStatus;

/// The abstract extender; deleted through this class by its owner.
class CFdtVersionExtenderBase
{
public:
    CFdtVersionExtenderBase() = default;
    virtual ~CFdtVersionExtenderBase() = default;
    CFdtVersionExtenderBase(const CFdtVersionExtenderBase&) = delete;
    CFdtVersionExtenderBase& operator=(const CFdtVersionExtenderBase&) = delete;

    /// The FdtVersion number; 0 here.
    virtual LONG GetVersion() const;
    /// The extender's tag filter; lives as long as the extender.
    virtual const CXMLTagFilterBase* GetTagFilter() const = 0;
    /// Whether the frame call is allowed now; true here, for every number.
    virtual bool IsFrameCallAllowed(OutgoingCondition condition) const;
    /// The condition's text ("IFdtDialog"); "? Unknown Condition ?" for a
    /// number outside 0 to 29. The same for every FDT version.
    virtual _bstr_t GetConditionText(OutgoingCondition condition) const;
};

/// FDT 1.2: version 0, every frame call allowed in every state, documents
/// reduced by CXMLTagFilter_1_2. The status (not owned) gives the filter its
/// log prefix and must outlive the extender.
class CFdtVersionExtender_1_2 : public CFdtVersionExtenderBase
{
public:
    explicit CFdtVersionExtender_1_2(IDTMStatus* status) : m_status(status), m_filter(status) {}

    LONG GetVersion() const override;
    const CXMLTagFilterBase* GetTagFilter() const override;

protected:
    IDTMStatus* GetStatus() const { return m_status; }

private:
    IDTMStatus* m_status;
    CXMLTagFilter_1_2 m_filter;
};

/// FDT 1.2.1: version 1, documents unchanged (CXMLTagFilter_1_2_1), a frame
/// call allowed as the outgoing table says for the state the status reports
/// at the moment of the call; a condition outside the table is refused. The
/// status must not be null.
class CFdtVersionExtender_1_2_1 final : public CFdtVersionExtender_1_2
{
public:
    explicit CFdtVersionExtender_1_2_1(IDTMStatus* status) : CFdtVersionExtender_1_2(status), m_filter(status) {}

    LONG GetVersion() const override;
    const CXMLTagFilterBase* GetTagFilter() const override;
    bool IsFrameCallAllowed(OutgoingCondition condition) const override;

private:
    CXMLTagFilter_1_2_1 m_filter;
};
