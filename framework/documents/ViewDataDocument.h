// CViewDataDocument: builds the answer document of a user-interface request.
//
// The answer is a "ViewData" root holding one empty "ControlData" element per
// value, each with the attributes tag, value, an optional unit, enabled and
// modified, in that order; the control finds a value by its tag. A device
// part's handler makes one builder on its stack, adds its values and hands
// the text on. A builder belongs to the thread that made it. Nothing is
// caught here: DOM failures leave as their COM error, and a builder whose
// document could not be created fails its construction with E_POINTER.
//
//   CViewDataDocument answer;
//   answer.AddControlData(u"Tag", tag, u"", true, false);
//   answer.AddControlData(u"Upper Range", upper, u"degC", true, false);
//   details = answer.GetXML();
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

class CViewDataDocument
{
public:
    /// Creates the document and its "ViewData" root. When no document can be
    /// made, the COM error E_POINTER leaves the constructor.
    CViewDataDocument();
    /// Releases the root, the current element, then the document.
    ~CViewDataDocument();

    CViewDataDocument(const CViewDataDocument&) = delete;
    CViewDataDocument& operator=(const CViewDataDocument&) = delete;

    /// Appends one "ControlData" as the root's last child and makes it the
    /// current element. A null or empty text gives an empty attribute value;
    /// "unit" is written only when `unit` is not empty; the flags are written
    /// "1" or "0".
    IXMLDOMElementPtr AddControlData(const _bstr_t& tag, const _bstr_t& value, const _bstr_t& unit, bool enabled,
                                     bool modified);
    /// The whole document as text.
    _bstr_t GetXML();

private:
    /// Keeps the existing "ViewData" as the root, or creates and appends one.
    void EnsureRoot();

    IXMLDOMDocument2Ptr m_document;     // empty when its creation failed
    IXMLDOMElementPtr m_currentElement; // the "ControlData" added last
    IXMLDOMElementPtr m_root;           // the "ViewData" element
};
