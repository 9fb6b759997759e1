// The converter's dispatch tables and kind: which operation and how many
// attributes each group or request id leads to, ids outside the tables
// answered with nothing sent, and the kind's access objects running a request
// by the tables on a simulated converter.
#include "tests/devices/converter/ConverterTestRig.h"
#include "tests/devices/transmitter/RecordingAccess.h"

#include "devices/converter/ConverterKind.h"
#include "devices/converter/ConverterRequestDispatch.h"

#include "platform/win32/CriticalSection.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using Access = CConverterHartAccess;

/// The rows of `table` as (id, attributes taken).
std::vector<std::pair<std::int32_t, std::size_t>> Shape(std::span<const RequestOperation<Access>> table)
{
    // Rows keep their table order, so comparing the result with a list pins the order of the rows
    // as well as their ids and counts.
    std::vector<std::pair<std::int32_t, std::size_t>> shape;
    for (const RequestOperation<Access>& row : table)
        shape.emplace_back(row.id, row.attributeCount);
    return shape;
}

// Holds the critical section that the dispatcher's runs take. The test framework builds a new
// fixture for each test, so the lock is initialized before the test body and deleted after it, and
// none is shared between tests.
class ConverterRequestDispatchTest : public ::testing::Test
{
protected:
    ConverterRequestDispatchTest() { InitializeCriticalSection(&m_lock); }
    ~ConverterRequestDispatchTest() override { DeleteCriticalSection(&m_lock); }

    // Builds a request with the given number of attributes, each the text "00". Only their count
    // matters to these tests, and it may be larger than what the row takes.
    static UIRequest Request(UIRequest::Kind kind, std::int32_t number, std::size_t attributes)
    {
        UIRequest request;
        request.kind = kind;
        request.groupNumber = number;
        request.attributes.assign(attributes, _bstr_t(u"00"));
        return request;
    }

    CRITICAL_SECTION m_lock;
};

// Pins both tables row by row, so an added, dropped or reordered row fails here, as does a changed
// attribute count.
TEST_F(ConverterRequestDispatchTest, TheTablesHoldSixReadsAndTenWritesWithTheAttributesEachTakes)
{
    using Rows = std::vector<std::pair<std::int32_t, std::size_t>>;
    EXPECT_EQ(Shape(ConverterReadOperations<Access>()), (Rows{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}));
    EXPECT_EQ(Shape(ConverterWriteOperations<Access>()),
              (Rows{{1, 6}, {2, 5}, {3, 5}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, 1}}));
    const auto writes = ConverterWriteOperations<Access>();
    // Rows 4 and 10 differ only in their id: both take one attribute and must hold the same
    // function pointer.
    EXPECT_EQ(RequestDispatch::Find(writes, 10)->invoke, RequestDispatch::Find(writes, 4)->invoke)
        << "the loop test runs the fixed current's operation";
    EXPECT_FALSE(kConverterKind.hasOnlineParameter);
}

TEST_F(ConverterRequestDispatchTest, AnIdOutsideTheTablesOrTooFewAttributesAnswerNothingAndSendNothing)
{
    struct Case
    {
        const char* name;
        UIRequest::Kind kind;
        std::int32_t number;
        std::size_t attributes;
    };
    // Each id lies just outside its table: 0 and 7 around reads 1 to 6, 0 and 11 around writes 1
    // to 10. Their attributes are plentiful, so only the id can be the cause. Write 2 exists but
    // needs 5 attributes, and 4 is one short.
    const Case cases[] = {
        {"read 7", UIRequest::Kind::Read, 7, 5},          {"read 0", UIRequest::Kind::Read, 0, 5},
        {"write 11", UIRequest::Kind::Write, 11, 11},     {"write 0", UIRequest::Kind::Write, 0, 11},
        {"write 2 with 4", UIRequest::Kind::Write, 2, 4},
    };
    for (const auto& [name, model] : ConverterModels())
    {
        CConverterRig rig(model);
        ASSERT_TRUE(rig.GoOnline());
        // Taken after going online, so commands sent on the way there do not count against the
        // requests.
        const size_t before = rig.SentCommands().size();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            // A new site for each case, so the single notice expected below belongs to this
            // request alone.
            CRecordingSite site;
            const UIRequest request = Request(c.kind, c.number, c.attributes);
            if (c.kind == UIRequest::Kind::Read)
                RequestDispatch::Run(m_lock, ConverterReadOperations<Access>(), rig.Reader(), site, request);
            else
                RequestDispatch::Run(m_lock, ConverterWriteOperations<Access>(), rig.Writer(), site, request);
            // Even a request that runs no operation is answered, with reason 0 and an empty text,
            // and exactly once.
            EXPECT_EQ(site.Notices(), (std::vector<Notice>{{0, u""}}));
            EXPECT_EQ(rig.SentCommands().size(), before);
        }
    }
}

TEST_F(ConverterRequestDispatchTest, TheKindsAccessObjectsRunReadsOnTheReaderAndWritesOnTheWriter)
{
    const std::unique_ptr<CDeviceKindAccess> access = kConverterKind.makeAccess();
    ASSERT_TRUE(access);
    // Reads and writes must run on two separate objects, though both are of the same access class.
    EXPECT_NE(&access->Reader(), &access->Writer());
    EXPECT_NE(dynamic_cast<Access*>(&access->Reader()), nullptr);
    EXPECT_NE(dynamic_cast<Access*>(&access->Writer()), nullptr);
    // Neither has a provider: an id in the table completes nothing, answered once.
    for (UIRequest::Kind kind : {UIRequest::Kind::Read, UIRequest::Kind::Write})
    {
        CRecordingSite site;
        // Id 6 is in both tables, and 11 attributes cover the 0 its read takes and the 1 its write
        // takes. The lookup therefore succeeds, and the empty answer comes from the operation
        // itself.
        const UIRequest request = Request(kind, 6, 11);
        if (kind == UIRequest::Kind::Read)
            access->RunRead(m_lock, site, request);
        else
            access->RunWrite(m_lock, site, request);
        EXPECT_EQ(site.Notices(), (std::vector<Notice>{{0, u""}}));
    }
}

} // namespace
