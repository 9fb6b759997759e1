// The request record: construction, answering, cancelling, copying, and the
// matching rules by which an answer satisfies a waiter.
#include "framework/communication/CommunicationTransaction.h"

#include "CommunicationTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kind = TransactionKind;

// The record under test is the object asked and the waiter is the argument. A waiter id that is
// not empty decides alone; with an empty id the waiter's kind decides, and an empty id with kind
// None takes whatever record comes.
TEST(CommunicationTransactionTest, MatchesDecidesByTheWaitersFieldsInOrder)
{
    struct Case
    {
        const char* name;
        const char16_t* waiterId;
        Kind waiterKind;
        const char16_t* recordId;
        Kind recordKind;
        bool matches;
    };
    // Two rows fix the order of the fields: waiter A/Connect takes record A/Transaction although
    // the kinds differ, while waiter A/Transaction refuses record B/Transaction although the kinds
    // agree. A check of the kind before the id would turn both results round.
    const Case cases[] = {
        {"empty id and None take a connect", u"", Kind::None, u"A", Kind::Connect, true},
        {"empty id and None take a record without id", u"", Kind::None, u"", Kind::None, true},
        {"the same id, any kind", u"A", Kind::None, u"A", Kind::Transaction, true},
        {"another id", u"A", Kind::None, u"B", Kind::Transaction, false},
        {"the id wins over a kind that differs", u"A", Kind::Connect, u"A", Kind::Transaction, true},
        {"the id wins over a kind that is the same", u"A", Kind::Transaction, u"B", Kind::Transaction, false},
        {"ids are compared case-sensitively", u"abc", Kind::None, u"ABC", Kind::None, false},
        {"an id is not a prefix", u"A", Kind::None, u"AB", Kind::None, false},
        {"a kind-only waiter takes that kind", u"", Kind::Disconnect, u"X", Kind::Disconnect, true},
        {"a kind-only waiter refuses another kind", u"", Kind::Disconnect, u"X", Kind::Connect, false},
        {"a kind-only waiter refuses a None record", u"", Kind::Transaction, u"X", Kind::None, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CCommunicationTransaction waiter = MakeWaiter(c.waiterId, c.waiterKind);
        // The record is neither answered nor cancelled here, so the expected matches do not depend
        // on completion.
        const CCommunicationTransaction record(c.recordKind, _bstr_t(c.recordId), _bstr_t(u"<request/>"), false);
        EXPECT_EQ(record.Matches(waiter), c.matches);
    }
}

TEST(CommunicationTransactionTest, AnsweringAndCancellingEndTheRecordAndCopiesKeepEveryField)
{
    const CCommunicationTransaction fresh;
    EXPECT_EQ(fresh.GetKind(), Kind::None);
    EXPECT_FALSE(fresh.IsFailed() || fresh.IsCompleted() || fresh.IsKeepRegistered());
    // The lengths are added up so that one comparison with 0 covers all three texts.
    EXPECT_EQ(fresh.GetInvokeId().length() + fresh.GetRequest().length() + fresh.GetResponse().length(), 0u);

    CCommunicationTransaction record(Kind::Transaction, _bstr_t(u"7"), _bstr_t(u"<request/>"), true);
    EXPECT_FALSE(record.IsCompleted());
    record.Cancel();
    EXPECT_TRUE(record.IsFailed() && record.IsCompleted());
    EXPECT_EQ(record.GetResponse(), _bstr_t(u""));
    EXPECT_EQ(record.GetInvokeId(), _bstr_t(u"7")) << "a cancelled record still names its request";
    // An answer after a cancel replaces the failed state, while the record stays completed
    // throughout.
    record.SetResponse(_bstr_t(u"<answer/>"));
    EXPECT_FALSE(record.IsFailed());
    EXPECT_TRUE(record.IsCompleted());

    CCommunicationTransaction copy;
    // The target is a default record, so a field that the assignment left out would show its
    // default: None, empty texts, not completed, not kept registered.
    copy = record;
    EXPECT_EQ(copy.GetKind(), Kind::Transaction);
    EXPECT_EQ(copy.GetInvokeId(), _bstr_t(u"7"));
    EXPECT_EQ(copy.GetRequest(), _bstr_t(u"<request/>"));
    EXPECT_EQ(copy.GetResponse(), _bstr_t(u"<answer/>"));
    EXPECT_TRUE(copy.IsCompleted() && copy.IsKeepRegistered());
    EXPECT_FALSE(copy.IsFailed());
    // This compares the pointers, not the characters.
    EXPECT_EQ(copy.GetResponse().GetBSTR(), record.GetResponse().GetBSTR()) << "copies share the text";

    // Because the invoke id survives, a reset record used as a waiter would still ask for "7";
    // whoever reuses one has to set the id anew.
    copy.Reset();
    EXPECT_EQ(copy.GetKind(), Kind::None);
    EXPECT_FALSE(copy.IsCompleted() || copy.IsKeepRegistered());
    EXPECT_EQ(copy.GetInvokeId(), _bstr_t(u"7")) << "Reset leaves the texts";
}

} // namespace
