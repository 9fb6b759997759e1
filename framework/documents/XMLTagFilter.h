// Tag filters: reduce the DTM's outgoing parameter, information and
// functions documents to what the frame's FDT version knows.
//
// The FDT 1.2 filter loads a document written for FDT 1.2.1, removes or
// converts what FDT 1.2 does not know and hands the text on to the FDT 1.2.1
// filter, which changes nothing. Every edit is logged with the DTM's tag as
// prefix; a failure is logged at level 1 and never leaves a filter. Filters
// keep no state between calls, so one filter may serve any thread.
//
//   CXMLTagFilter_1_2 filter(status);
//   _bstr_t text = parameterDocument;
//   filter.FilterParameterDocument(text);   // text now reads as FDT 1.2
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

class CHandlerLocation;
class IDTMStatus;

/// The abstract filter and the traced edits its derived filters make. The
/// status (not owned, may be null) only gives the tag for the log prefix and
/// must outlive the filter.
class CXMLTagFilterBase
{
public:
    explicit CXMLTagFilterBase(IDTMStatus* status) : m_status(status) {}
    virtual ~CXMLTagFilterBase() = default;
    CXMLTagFilterBase(const CXMLTagFilterBase&) = delete;
    CXMLTagFilterBase& operator=(const CXMLTagFilterBase&) = delete;

    /// Each replaces `xml` by the filtered text. A text that cannot be
    /// filtered (it does not parse, a DOM call fails) stays as it was; the
    /// failure is logged at level 1. Never throws.
    virtual void FilterParameterDocument(_bstr_t& xml) const = 0;
    virtual void FilterInformationDocument(_bstr_t& xml) const = 0;
    virtual void FilterFunctionsDocument(_bstr_t& xml) const = 0;

protected:
    /// The DTM's tag; empty without status.
    _bstr_t GetLogPrefix() const;

    // The traced edits: each makes its edit and then logs it at `level`
    // ("Removed attribute "a" from node "n" in <label>" and the like), also
    // when the element had no such attribute. A failing edit (a null node, a
    // node without parent) is logged at level 1 instead; none of them throws.
    void RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& name, const _bstr_t& label, int level) const;
    void RemoveXMLElement(IXMLDOMNode* element, const _bstr_t& label, int level) const;
    void ReplaceXMLElement(IXMLDOMNode* oldElement, IXMLDOMNode* newElement, const _bstr_t& label, int level) const;

private:
    IDTMStatus* m_status;
};

/// Changes nothing: the end of every chain of filters.
class CXMLTagFilterDummy final : public CXMLTagFilterBase
{
public:
    using CXMLTagFilterBase::CXMLTagFilterBase;

    void FilterParameterDocument(_bstr_t& xml) const override;
    void FilterInformationDocument(_bstr_t& xml) const override;
    void FilterFunctionsDocument(_bstr_t& xml) const override;
};

/// The filter of FDT 1.2.1 frames: every document passes unchanged (through
/// its embedded dummy).
class CXMLTagFilter_1_2_1 final : public CXMLTagFilterBase
{
public:
    explicit CXMLTagFilter_1_2_1(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}

    void FilterParameterDocument(_bstr_t& xml) const override;
    void FilterInformationDocument(_bstr_t& xml) const override;
    void FilterFunctionsDocument(_bstr_t& xml) const override;

private:
    CXMLTagFilterDummy m_next;
};

/// The filter of FDT 1.2 frames. Each document operation loads the text
/// without validation and without namespace declarations (queries match
/// prefixes as written), applies its rules in order, writes the document's
/// text back and passes it to the FDT 1.2.1 filter. A failure of the load or
/// of a DOM call leaves the caller's text as it was and skips the FDT 1.2.1
/// filter; a failing single edit only costs its own level-1 entry.
class CXMLTagFilter_1_2 : public CXMLTagFilterBase
{
public:
    explicit CXMLTagFilter_1_2(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}

    void FilterParameterDocument(_bstr_t& xml) const override;
    void FilterInformationDocument(_bstr_t& xml) const override;
    void FilterFunctionsDocument(_bstr_t& xml) const override;
    /// Edits one fdt:DtmDeviceType element in place (label
    /// "fdt:DtmDeviceType", every edit at level 3); a null element changes
    /// nothing. A failure ends the device-type edits and is logged at level 1.
    virtual void FilterDeviceType(IXMLDOMNode* deviceType) const;

private:
    using DocumentRules = void (CXMLTagFilter_1_2::*)(IXMLDOMDocument2* document) const;
    using NextOperation = void (CXMLTagFilterBase::*)(_bstr_t& xml) const;

    /// The frame of every document operation: load, `rules`, write back, the
    /// same operation (`next`) of the FDT 1.2.1 filter; `xml` changes only
    /// when all of it succeeded.
    void FilterDocument(_bstr_t& xml, const CHandlerLocation& location, DocumentRules rules, NextOperation next) const;
    void ApplyParameterRules(IXMLDOMDocument2* document) const;
    void ApplyInformationRules(IXMLDOMDocument2* document) const;
    void ApplyFunctionsRules(IXMLDOMDocument2* document) const;
    void ApplyDeviceTypeRules(IXMLDOMNode* deviceType) const;
    /// Of the nodes `xpath` selects below `context`, removes all but the first.
    void KeepFirst(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const;
    /// Removes every node `xpath` selects below `context`.
    void RemoveEach(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const;
    /// Removes the first node `xpath` selects below `context`, if any.
    void RemoveFirst(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const;

    CXMLTagFilter_1_2_1 m_next;
};
