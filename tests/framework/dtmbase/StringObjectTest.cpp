// CStringObject: a change marks it dirty only when the text really changes, a
// stored text reads back as written unless it is a StringObject element, and
// every text set reads back as it was set.
#include "framework/dtmbase/StringObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives narrow text for the trace and failure messages. The length is tested first because a
// _bstr_t without text can convert to a null pointer, from which std::string must not be built.
std::string Narrow(const _bstr_t& text)
{
    return text.length() ? std::string(static_cast<const char*>(text)) : std::string();
}

TEST(StringObjectTest, SetValueMarksDirtyOnlyForAnotherText)
{
    struct Row
    {
        const char16_t* current; // null: the object's initial text
        const char16_t* value;
        bool dirty;
    };
    const Row rows[] = {
        {u"abc", u"abc", false}, {nullptr, u"", false}, {u"", nullptr, false},      {u"abc", u"abd", true},
        {u"abc", u"ABC", true},  {u"abc", u"", true},   {nullptr, u"TMX330", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(_bstr_t(row.current)) + " -> " + Narrow(_bstr_t(row.value)));
        CStringObject object;
        EXPECT_TRUE(object.IsDirty());
        // A null current skips this call, so the row starts from the initial text rather than from
        // a stored empty one.
        if (row.current)
            object.SetValue(row.current);
        // A new object is already dirty; without this reset the check below could not tell what
        // the second SetValue did.
        object.ClearDirty();

        object.SetValue(row.value);
        EXPECT_EQ(object.IsDirty(), row.dirty);
        // An unchanged row is compared with current, since its value may be null: {u"", nullptr,
        // false} expects u"".
        EXPECT_EQ(std::u16string(object.GetString().view()),
                  std::u16string(row.dirty ? row.value : (row.current ? row.current : u"")));
    }
}

TEST(StringObjectTest, LoadFromXMLUnwrapsAStringObjectElementAndKeepsAnyOtherTextAsGiven)
{
    struct Row
    {
        const char16_t* stored;
        const char16_t* value;
    };
    // The first element in document order wins at any depth: the third row holds abc and a later
    // d, and reads as abc. Text that is not well-formed stays whole.
    const Row rows[] = {
        {u"abc", u"abc"},
        {u"<StringObject>abc</StringObject>", u"abc"},
        {u"<?xml version='1.0'?><r><x><StringObject>abc</StringObject></x><StringObject>d</StringObject></r>", u"abc"},
        {u"<a/>", u"<a/>"},
        {u"<a><StringObject/></a>", u""},
        {u"<StringObject>abc", u"<StringObject>abc"},
        {u"", u""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(_bstr_t(row.stored)));
        CStringObject object;
        // Leaves an old text and a set dirty flag, so each row also shows that loading replaces
        // the one and clears the other, even for an empty stored text.
        object.SetValue(u"before");
        EXPECT_NO_THROW(object.LoadFromXML(row.stored));
        EXPECT_EQ(std::u16string(object.GetString().view()), row.value);
        EXPECT_EQ(std::u16string(object.WriteToXML().view()), row.value);
        EXPECT_FALSE(object.IsDirty());
    }
}

TEST(StringObjectTest, ATextThatReadsAsAWrappedTextIsStoredWrappedAndReadsBackAsSet)
{
    struct Row
    {
        const char16_t* value;
        bool wrapped; // stored in a StringObject element
    };
    // Stored bare, the first value would load as just A, so it needs the extra element. An
    // unclosed element does not parse and can stay bare.
    const Row rows[] = {
        {u"<StringObject>A</StringObject>", true},
        {u"<BusInformation><StringObject>3</StringObject></BusInformation>", true},
        {u"<StringObject/>", true},
        {u"<StringObject>a &amp; b</StringObject>\r\n", true},
        {u"<StringObject>abc", false},
        {u"<BusInformation><SlaveAddress slaveAddress='0'/></BusInformation>", false},
        {u"StringObject", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(_bstr_t(row.value)));
        CStringObject object;
        object.SetValue(row.value);
        const _bstr_t stored = object.WriteToXML();
        EXPECT_EQ(stored.view() != std::u16string_view(row.value), row.wrapped) << Narrow(stored);

        CStringObject reread;
        reread.LoadFromXML(stored);
        EXPECT_EQ(std::u16string(reread.GetString().view()), row.value);
        // Writing again must not add a second wrapping, or the text would grow with every load and
        // save.
        EXPECT_EQ(reread.WriteToXML().view(), stored.view());
    }
}

} // namespace
