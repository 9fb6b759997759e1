// The request dispatcher over the transmitter's tables, run on a recording
// access object: which group numbers name a group, which operation each id
// reaches with which attributes, one answer per request whatever the operation
// throws, and the device lock around every step.
#include "tests/devices/transmitter/RecordingAccess.h"

#include "devices/transmitter/RequestDispatch.h"
#include "devices/transmitter/UIRequest.h"

#include "framework/documents/ViewDataRequest.h"
#include "framework/foundation/BaseException.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = UIRequest::Kind;

/// "v" + `number`. Appended, not prefixed: g++ 12 at -O3 warns falsely (-Wrestrict)
/// on a short literal put in front of a string.
std::u16string Numbered(size_t number)
{
    std::u16string value(u"v");
    value += Utf8ToUtf16(std::to_string(number));
    return value;
}

/// A request document whose attribute k is "v" + k.
_bstr_t NumberedDocument()
{
    // The slots count from 0 but the attributes from 1, so values[0] holds "v1" and values[10]
    // holds "v11". Each value names its own attribute, which lets a test see from a recorded call
    // where every argument came from.
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = _bstr_t(Numbered(i + 1));
    return CViewDataRequest::Build(values);
}

/// "v1" ... "v<count>".
std::vector<std::u16string> FirstValues(size_t count)
{
    // A count of 0 leaves the list empty, which is what an operation without attributes must
    // record.
    std::vector<std::u16string> values;
    for (size_t i = 1; i <= count; ++i)
        values.push_back(Numbered(i));
    return values;
}

// Shares one device lock between the dispatcher and both recording doubles. The doubles gather
// calls and notices over every Dispatch of a test, so a test that loops looks at the last call and
// checks the total at the end.
class RequestDispatchTest : public ::testing::Test
{
protected:
    // The doubles already hold the address of m_lock when this body runs. That works because their
    // constructors only store the pointer; using the lock there would touch a critical section
    // that is not yet initialized.
    RequestDispatchTest() { InitializeCriticalSection(&m_lock); }
    ~RequestDispatchTest() override { DeleteCriticalSection(&m_lock); }

    // Sends one request with the numbered document through the table that fits its kind. The tests
    // read the doubles right after it returns, without waiting.
    void Dispatch(Kind kind, std::u16string_view id)
    {
        const UIRequest request = UIRequest::Take(kind, id, NumberedDocument());
        if (kind == Kind::Read)
            RequestDispatch::Run(m_lock, TransmitterReadOperations<CRecordingAccess>(), m_access, m_site, request);
        else
            RequestDispatch::Run(m_lock, TransmitterWriteOperations<CRecordingAccess>(), m_access, m_site, request);
    }

    CRITICAL_SECTION m_lock;
    // The double probes the lock from a second thread, because a critical section lets its owner
    // enter again and a check on the dispatching thread would succeed even with the lock held.
    CRecordingAccess m_access{&m_lock};
    CRecordingSite m_site{&m_lock};
};

// Leading white space and a plus sign are skipped and text after the digits is ignored, so "\t+6x"
// means 6. Zero, negative, empty, non-numeric and too large ids name no group, yet each still gets
// its one answer.
TEST_F(RequestDispatchTest, TheGroupIdNamesAGroupByTheNumberRule)
{
    struct Case
    {
        Kind kind;
        std::u16string id;
        const char* operation; // null: no group
    };
    // The pairs 18/19 and 23/24 mark the last id of each table and the first one past it.
    // 4294967302 would become 6 if it were cut to 32 bits, and would then wrongly reach
    // WriteDisplay.
    const Case cases[] = {
        {Kind::Read, u"6", "ReadWorkingRange"},
        {Kind::Read, u" 6", "ReadWorkingRange"},
        {Kind::Read, u"6abc", "ReadWorkingRange"},
        {Kind::Read, u"+6", "ReadWorkingRange"},
        {Kind::Write, u"6", "WriteDisplay"},
        {Kind::Write, u"\t+6x", "WriteDisplay"},
        {Kind::Read, u"0", nullptr},
        {Kind::Write, u"0", nullptr},
        {Kind::Read, u"-1", nullptr},
        {Kind::Write, u"-6", nullptr},
        {Kind::Read, u"x", nullptr},
        {Kind::Write, u"x6", nullptr},
        {Kind::Read, u"", nullptr},
        {Kind::Write, u"", nullptr},
        {Kind::Read, u"99999999999", nullptr},
        {Kind::Write, u"4294967302", nullptr}, // 2^32 + 6
        {Kind::Read, u"18", "ReadHartConfiguration"},
        {Kind::Read, u"19", nullptr},
        {Kind::Write, u"23", "WriteHartConfiguration"},
        {Kind::Write, u"24", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.kind == Kind::Read ? "read \"" : "write \"") + Utf16ToUtf8(c.id) + "\"");
        // New doubles for each case, so that the exact counts below speak of this request alone.
        CRecordingAccess access(&m_lock);
        CRecordingSite site(&m_lock);
        const UIRequest request = UIRequest::Take(c.kind, c.id, NumberedDocument());
        // Take keeps the id as it was sent, so " 6" still has its space here; the number rule must
        // not alter the stored text.
        EXPECT_EQ(request.groupId, Utf16ToUtf8(c.id));
        if (c.kind == Kind::Read)
            RequestDispatch::Run(m_lock, TransmitterReadOperations<CRecordingAccess>(), access, site, request);
        else
            RequestDispatch::Run(m_lock, TransmitterWriteOperations<CRecordingAccess>(), access, site, request);

        const std::vector<RecordedCall> calls = access.Calls();
        if (c.operation)
        {
            // Fatal on purpose: with no recorded call, calls[0] below would read past the end.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].operation, c.operation);
            // Reason 1 and the operation's name are the double's default result, so this also
            // shows that both reach the site unchanged.
            EXPECT_EQ(site.Notices(), (std::vector<Notice>{{1, Utf8ToUtf16(c.operation)}}));
        }
        else
        {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(site.Notices(), (std::vector<Notice>{{0, u""}}));
        }
    }
}

TEST_F(RequestDispatchTest, EveryReadIdReachesItsOperationWithNoAttributes)
{
    const char* const operations[] = {
        "ReadInformation",
        "ReadHartInformation",
        "ReadSensorInformation",
        "ReadSensorConfiguration",
        "ReadCallendarVanDusen",
        "ReadWorkingRange",
        "ReadTable",
        "ReadDisplay",
        "ReadOutputRelay",
        "ReadDeviceIdAndWriteProtect",
        "ReadDiagnosis",
        "ReadObserve",
        "ReadChangeCounters",
        "ReadTemperature",
        "ReadCalTemperature",
        "ReadCurrent",
        "ReadMaxMin",
        "ReadHartConfiguration",
    };
    for (int id = 1; id <= 18; ++id)
    {
        SCOPED_TRACE("read " + std::to_string(id));
        Dispatch(Kind::Read, Utf8ToUtf16(std::to_string(id)));
        // The list grows with each pass, so the newest call is the one for this id; id 6 is
        // compared with operations[5].
        const RecordedCall call = m_access.Calls().back();
        EXPECT_EQ(call.operation, operations[id - 1]);
        EXPECT_TRUE(call.attributes.empty());
        EXPECT_EQ(call.tag, u"TT-101");
        EXPECT_EQ(call.address, 7);
    }
    // Looking only at the last call would miss an operation called twice for one id; the totals
    // catch that.
    EXPECT_EQ(m_access.Calls().size(), 18u);
    EXPECT_EQ(m_site.Notices().size(), 18u);
}

TEST_F(RequestDispatchTest, EveryWriteIdReachesItsOperationWithTheAttributesOfItsTable)
{
    struct Row
    {
        int id;
        const char* operation;
        size_t attributes; // Attribute1 to this one
    };
    // Ids 14 and 15 share TrimTemperature, and 16 and 20 share SetFixedCurrent, so an operation's
    // name does not identify the request that led to it.
    const Row rows[] = {
        {1, "WriteInformation", 6},
        {2, "WriteSensorConfiguration", 4},
        {3, "WriteCallendarVanDusen", 4},
        {4, "WriteWorkingRange", 5},
        {5, "WriteTable", 11},
        {6, "WriteDisplay", 2},
        {7, "WriteOutputRelay", 6},
        {8, "SetWriteProtect", 1},
        {9, "ResetChangeCounters", 0},
        {10, "SetUpperRangeWithReference", 0},
        {11, "SetLowerRangeWithReference", 0},
        {12, "TrimSensorHighPoint", 2},
        {13, "TrimSensorLowPoint", 2},
        {14, "TrimTemperature", 2},
        {15, "TrimTemperature", 2},
        {16, "SetFixedCurrent", 1},
        {17, "TrimCurrentZero", 1},
        {18, "TrimCurrentGain", 1},
        {19, "ResetDevice", 0},
        {20, "SetFixedCurrent", 1},
        {21, "RestoreFactoryTrim", 0},
        {22, "WritePvUnit", 1},
        {23, "WriteHartConfiguration", 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("write " + std::to_string(row.id));
        Dispatch(Kind::Write, Utf8ToUtf16(std::to_string(row.id)));
        const RecordedCall call = m_access.Calls().back();
        EXPECT_EQ(call.operation, row.operation);
        // Compares order as well as number: request 4 must pass exactly "v1" to "v5", so two
        // swapped arguments fail here.
        EXPECT_EQ(call.attributes, FirstValues(row.attributes));
        EXPECT_EQ(call.tag, u"TT-101");
        EXPECT_EQ(call.address, 7);
    }
    EXPECT_EQ(m_access.Calls().size(), std::size(rows));
}

TEST_F(RequestDispatchTest, AFailingOperationIsAnsweredOnceWithItsPresetsAndLeavesTheLockFree)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    // One case per kind of thrown object. The int belongs to no exception class, so only a
    // catch-all handler stops it.
    const Case cases[] = {
        {"framework exception", [] { throw CBaseException(DTM_LOCATION(u"test"), ERR_NO_RESPONSE, u"0"); }},
        {"COM error", [] { throw _com_error(E_FAIL); }},
        {"thrown text", [] { throw _bstr_t(u"failed"); }},
        {"standard exception", [] { throw std::runtime_error("failed"); }},
        {"anything else", [] { throw 42; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingAccess access(&m_lock);
        CRecordingSite site(&m_lock);
        // The double records the call before it runs this behaviour, so a throwing operation still
        // counts as one call. Reason and answer stay untouched, and the notice therefore shows
        // what the dispatcher had put in them beforehand.
        access.SetBehaviour([&](const std::string&, LONG&, _bstr_t&) { c.fail(); });
        const UIRequest request = UIRequest::Take(Kind::Write, u"8", NumberedDocument());
        RequestDispatch::Run(m_lock, TransmitterWriteOperations<CRecordingAccess>(), access, site, request);
        EXPECT_EQ(access.Calls().size(), 1u);
        EXPECT_EQ(site.Notices(), (std::vector<Notice>{{0, u""}}));
        // A lock left held by this thread would go unnoticed in a check made here, since the owner
        // may re-enter it.
        EXPECT_FALSE(HeldByAnotherThread(m_lock));
    }
}

TEST_F(RequestDispatchTest, TheLockIsHeldFromTheTagToTheNotification)
{
    Dispatch(Kind::Read, u"3");
    Dispatch(Kind::Write, u"5");
    // Names no group, so it adds a notification but no call: three notices against two calls.
    Dispatch(Kind::Write, u"24");
    for (const RecordedCall& call : m_access.Calls())
        EXPECT_TRUE(call.lockHeld) << call.operation;
    // AlwaysUnderLock starts out true and would pass with nothing notified; this count gives the
    // next check its meaning.
    EXPECT_EQ(m_site.Notices().size(), 3u);
    EXPECT_TRUE(m_site.AlwaysUnderLock());
    EXPECT_FALSE(HeldByAnotherThread(m_lock));
}

TEST_F(RequestDispatchTest, AWriteOperationWithMoreAttributesThanTheRequestHasIsNotCalled)
{
    // A read request carries five attributes: the write table's request 5 takes eleven.
    const UIRequest request = UIRequest::Take(Kind::Read, u"5", NumberedDocument());
    // Run is called directly because Dispatch would pick the read table for a read request, and
    // the mismatch could not arise.
    RequestDispatch::Run(m_lock, TransmitterWriteOperations<CRecordingAccess>(), m_access, m_site, request);
    EXPECT_TRUE(m_access.Calls().empty());
    EXPECT_EQ(m_site.Notices(), (std::vector<Notice>{{0, u""}}));
}

TEST(UIRequestTest, ARequestTakesFiveOrElevenAttributesOrFailsWith558)
{
    const _bstr_t document = NumberedDocument();
    // The same document serves both kinds; the kind alone decides how many attributes are taken.
    EXPECT_EQ(UIRequest::Take(Kind::Read, u"1", document).attributes.size(), 5u);
    EXPECT_EQ(UIRequest::Take(Kind::Write, u"1", document).attributes.size(), 11u);

    struct Case
    {
        const char* name;
        Kind kind;
        std::u16string text;
        std::u16string missing;
    };
    // `missing` is the path of the first attribute that cannot be read. A document that does not
    // parse fails at Attribute1, while one that stops at Attribute4 fails at Attribute5. The
    // entity case must end like the unparsable one, with no file content taken as a value.
    const Case cases[] = {
        {"not XML", Kind::Read, u"<ViewData", u"//@Attribute1"},
        {"read without Attribute5", Kind::Read,
         u"<ViewData><ControlData Attribute1='a' Attribute2='b' Attribute3='c' Attribute4='d'/></ViewData>",
         u"//@Attribute5"},
        {"write without Attribute11", Kind::Write,
         u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5' "
         u"Attribute6='6' Attribute7='7' Attribute8='8' Attribute9='9' Attribute10='10'/></ViewData>",
         u"//@Attribute11"},
        {"external entity", Kind::Read,
         u"<!DOCTYPE ViewData [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><ViewData><ControlData Attribute1='&e;' "
         u"Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5'/></ViewData>",
         u"//@Attribute1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            static_cast<void>(UIRequest::Take(c.kind, u"1", _bstr_t(c.text)));
            // Reached only if Take did not throw. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "taken";
        }
        catch (const CBaseException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_XPATH);
            EXPECT_EQ(std::u16string(e.GetDetails().view()), c.missing);
        }
    }
}

} // namespace
