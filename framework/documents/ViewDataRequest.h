// CViewDataRequest: the request document a user interface sends with every
// numbered read or write request, written by the control and read by the
// business object.
//
// A request is a "ViewData" root with one empty "ControlData" whose
// attributes "Attribute1" to "Attribute11" are the request's positional
// parameters, "None" where a position is unused. Both sides use this one
// class, so the format lives in one place. Stateless; any thread may call it,
// each call works on its own new document.
//
//   _bstr_t request = CViewDataRequest::Build({u"41A00000", u"None", ...});
//   std::vector<_bstr_t> parameters = CViewDataRequest::Read(request, CViewDataRequest::ReadRequestCount);
#pragma once

#include "platform/com/Bstr.h"

#include <array>
#include <vector>

class CViewDataRequest
{
public:
    CViewDataRequest() = delete;

    /// The positions a request document carries.
    static constexpr int AttributeCount = 11;
    /// The positions the reader of a write request takes.
    static constexpr int WriteRequestCount = 11;
    /// The positions the reader of a read request takes.
    static constexpr int ReadRequestCount = 5;

    /// The request text of the eleven parameters, in the order of their
    /// positions. DOM failures leave as their COM error.
    static _bstr_t Build(const std::array<_bstr_t, AttributeCount>& values);

    /// The first `count` parameters of a request text, unchanged ("None"
    /// included). Position k is the first attribute named "Attribute" + k
    /// anywhere in the document. A text that does not parse, or lacks a
    /// position it needs, raises CBaseException 558 "Invalid XPath" whose
    /// details are the first missing XPath ("//@Attribute5"); a document that
    /// cannot be created raises the COM error E_POINTER. Nothing external is
    /// read. A count of 0 or less gives an empty list.
    static std::vector<_bstr_t> Read(const _bstr_t& text, int count);
};
