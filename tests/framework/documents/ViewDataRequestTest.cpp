// CViewDataRequest: the request text of eleven parameters, and its reading on
// the business object's side, including texts it must refuse.
#include "framework/documents/ViewDataRequest.h"

#include "tests/framework/documents/DocumentTreeSupport.h"
#include "tests/framework/foundation/TempDirectory.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using doctest::AttributeList;

// Most values differ so that swapped positions are noticed; from position 7 to 10 the value equals
// its position. Position 3 holds markup characters and position 4 is empty, which must count as
// present. A row with too few values would still compile and leave the last ones as default
// strings.
const std::array<_bstr_t, CViewDataRequest::AttributeCount> kValues = {
    u"41A00000", u"None", u"a \"b\" <c> & 'd'", u"", u"5", u"None", u"7", u"8", u"9", u"10", u"eleven"};

// Turns the texts into plain strings so that whole lists can be compared and printed when they
// differ.
std::vector<std::string> U8(const std::vector<_bstr_t>& texts)
{
    std::vector<std::string> list;
    for (const _bstr_t& text : texts)
        list.push_back(xmltest::U8(text));
    return list;
}

// The expected result of reading `count` positions. The count must not exceed the size of kValues,
// because the index is not checked.
std::vector<std::string> FirstValues(size_t count)
{
    std::vector<std::string> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back(xmltest::U8(kValues[i]));
    return list;
}

TEST(ViewDataRequestTest, BuildWritesOneControlDataWithElevenAttributesInOrder)
{
    const IXMLDOMDocument2Ptr request = doctest::Reparse(CViewDataRequest::Build(kValues));
    ASSERT_NE(request, nullptr);
    const IXMLDOMElementPtr root = doctest::Root(request);
    EXPECT_EQ(doctest::Name(root), "ViewData");
    EXPECT_TRUE(doctest::Attributes(root).empty());
    const auto children = doctest::ChildElements(root);
    ASSERT_EQ(doctest::ChildNames(root), (std::vector<std::string>{"ControlData"}));

    AttributeList expected;
    // Attribute names count from 1 and the array from 0: index 0 gives "Attribute1" and index 10
    // gives "Attribute11".
    for (size_t i = 0; i < kValues.size(); ++i)
        expected.emplace_back("Attribute" + std::to_string(i + 1), xmltest::U8(kValues[i]));
    EXPECT_EQ(doctest::Attributes(children[0]), expected);
    IXMLDOMNodePtr grandChild;
    // Not even a text node is allowed here: the request is carried by the attributes alone.
    EXPECT_EQ(children[0]->get_firstChild(&grandChild), S_FALSE);
}

TEST(ViewDataRequestTest, ReadTakesTheFirstPositionsUnchanged)
{
    const _bstr_t request = CViewDataRequest::Build(kValues);
    // One text serves both counts: 11 positions for a write, and the first 5 of them for a read,
    // where the remaining attributes are ignored. A count of 0 gives an empty list and raises
    // nothing.
    EXPECT_EQ(U8(CViewDataRequest::Read(request, CViewDataRequest::WriteRequestCount)), FirstValues(11));
    EXPECT_EQ(U8(CViewDataRequest::Read(request, CViewDataRequest::ReadRequestCount)), FirstValues(5));
    EXPECT_TRUE(CViewDataRequest::Read(request, 0).empty());
}

// Each name is looked up in the whole document, not just in ControlData. Header comes first in
// document order, so its "early" wins over "late", while Attribute2 exists only in ControlData.
TEST(ViewDataRequestTest, ReadTakesTheFirstAttributeOfANameAnywhere)
{
    const _bstr_t request = u"<ViewData><Header Attribute1='early'/>"
                            u"<ControlData Attribute1='late' Attribute2='two'/></ViewData>";
    EXPECT_EQ(U8(CViewDataRequest::Read(request, 2)), (std::vector<std::string>{"early", "two"}));
}

TEST(ViewDataRequestTest, UnreadableRequestsRaiseTheFirstMissingPosition)
{
    // Declared before the texts so that the folder is still there while the requests that refer to
    // its file are read.
    TempDirectory folder;
    const _bstr_t secret = folder.Write("secret.txt", "outside text");
    // Has five attributes, but the fifth is named Attribute6. Reading five positions must fail,
    // which shows that positions are found by name and not by counting.
    const _bstr_t withoutFifth = u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' "
                                 u"Attribute4='4' Attribute6='6'/></ViewData>";
    const _bstr_t fiveOnly = u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' "
                             u"Attribute4='4' Attribute5='5'/></ViewData>";
    // XML forbids a reference to an external entity inside an attribute value, so this request
    // must count as unreadable, and the file's content must not turn up as the value of
    // Attribute1.
    const _bstr_t externalEntity = u"<!DOCTYPE ViewData [<!ENTITY x SYSTEM '" + secret +
                                   u"'>]><ViewData><ControlData Attribute1='&x;'/></ViewData>";
    const struct
    {
        const char* name;
        _bstr_t text;
        int count;
        // The query of the first position that could not be found. For a text that cannot be
        // parsed this is the first position, so a broken document and a missing Attribute1 raise
        // the same error.
        const char* missing;
    } cases[] = {
        {"no Attribute5", withoutFifth, 5, "//@Attribute5"},
        {"five of a write", fiveOnly, 11, "//@Attribute6"},
        {"not well-formed", u"<ViewData><ControlData Attribute1='1'>", 1, "//@Attribute1"},
        {"empty text", _bstr_t(), 1, "//@Attribute1"},
        {"external entity", externalEntity, 1, "//@Attribute1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<CBaseException> e = xmltest::Raised([&] { CViewDataRequest::Read(c.text, c.count); });
        // Stops here when nothing was raised, since the next lines read the exception.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->GetErrorCode(), ERR_INVALID_XPATH);
        EXPECT_EQ(xmltest::U8(e->GetDetails()), c.missing);
    }
    // The text refused above for 11 positions is accepted for 5: the requested count decides, not
    // the text alone.
    EXPECT_EQ(U8(CViewDataRequest::Read(fiveOnly, 5)), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

} // namespace
