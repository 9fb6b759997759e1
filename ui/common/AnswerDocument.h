// CAnswerDocument: the answer a view fills its page from: the text the business
// object handed UpdateUI, loaded into a DOM document of its own.
//
// An answer holds one element per value, each with the attributes `tag` and
// `value` (as CViewDataDocument writes them). Value(tag) finds the first element
// in document order whose tag is exactly `tag` and answers its value. A text
// that did not load, a tag no element carries and an element without a value
// all throw ViewStopped from Value: the view ends at the first value it reads,
// and what it filled before stays. Nothing external is ever read.
//
// Made on the control's thread for one view and dropped with it. Both user
// interfaces use it.
//
//   const CAnswerDocument answer(details);
//   box.SetText(answer.Value(u"Final Assembly"));   // ViewStopped when it is missing
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <stdexcept>
#include <string>
#include <string_view>

/// The signal that ends a view silently: its answer lacks what the view needs, or
/// holds something the view cannot show.
class ViewStopped : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CAnswerDocument
{
public:
    /// Loads `text`; one that is no XML document leaves the answer without values.
    /// The COM error of a document that cannot be created.
    explicit CAnswerDocument(std::u16string_view text);

    /// The `value` of the first element whose `tag` is `tag`, which must be one of
    /// the views' own tags (never text from an answer): it is put into a query.
    /// ViewStopped when the text did not load, no element carries the tag or that
    /// element has no value.
    std::u16string Value(std::u16string_view tag) const;

private:
    IXMLDOMDocument2Ptr m_document;
    bool m_loaded = false;
};
