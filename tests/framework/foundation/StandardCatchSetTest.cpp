// StandardCatchSet: the six thrown kinds through the rethrow, collect and log
// variants, the trace a chain of rethrows builds, and bodies without failure.
#include "framework/foundation/StandardCatchSet.h"

#include "framework/foundation/BaseExceptionAdapter.h"

#include "platform/com/ComError.h"

#include "tests/framework/foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs a table of thrown kinds through the three variants of the catch set and checks what each
// makes of them. A row holds a function that throws, the exception expected from Rethrow and
// Collect, and the lines expected from Log. ExpectException serves the first two variants, while
// EntryBody cuts the varying header off a log entry so that the rest can be compared exactly. This
// adapter is what one of the rows throws. The last tests cover bodies that succeed, nested
// rethrows and an empty location.
class CTestAdapter : public IBaseExceptionAdapter
{
public:
    WORD GetErrorCode() const override { return 600; }
    _bstr_t GetLocation() const override { return u"CExternal::Run (External.cpp:9)"; }
    _bstr_t GetDetails() const override { return u"adapter details"; }
};

// The text that the three parts in Handler() are formatted into; change both together.
const OLECHAR* const kHandler = u"CTest::Run (CatchTest.cpp:42)";
// 0x8004020E lies 14 above 0x80040200, where the IDispatch range of _com_error begins, hence the
// #14. Description and source stay empty because the error is thrown without an error info object.
const OLECHAR* const kComReport = u"Report:\nDescription: \nError Message: IDispatch error #14\nSource: \n";

CHandlerLocation Handler()
{
    return CHandlerLocation(u"CTest::Run", "CatchTest.cpp", 42);
}

struct ThrownKind
{
    const char* name;
    // A function rather than a stored exception, so that each test can throw the row afresh.
    std::function<void()> raise;
    // Rethrow and collect variants: the CBaseException that leaves.
    WORD code;
    const OLECHAR* message;
    const OLECHAR* details;
    // Location lines joined by line feeds, with the handler's line first and the place of the
    // throw after it.
    const OLECHAR* trace;
    // Log variant: the entry's location, message and details lines.
    const OLECHAR* logLocation;
    // Can differ from `message`: the CBaseException row leaves with an empty message, but its log
    // entry shows the text Invalid Key.
    const OLECHAR* logMessage;
    const OLECHAR* logDetails;
};

const std::vector<ThrownKind>& ThrownKinds()
{
    // A thrown _bstr_t becomes the message, while the what() text of a standard exception goes to
    // the details. The adapter's own location appears only in the log entry; its trace is the
    // handler's line with a line feed and nothing after it.
    static const std::vector<ThrownKind> kinds = {
        {"CBaseException", [] { throw CBaseException(u"CInner::Do (Inner.cpp:3)", ERR_INVALID_KEY, u"key k"); },
         ERR_INVALID_KEY, u"", u"key k", u"CTest::Run (CatchTest.cpp:42)\nCInner::Do (Inner.cpp:3)",
         u"CInner::Do (Inner.cpp:3)", u"Invalid Key", u"key k"},
        {"_com_error", [] { throw _com_error(HResult(0x8004020Eu)); }, ERR_COM_EXCEPTION, u"", kComReport, kHandler,
         kHandler, u"COM exception", kComReport},
        {"_bstr_t", [] { throw _bstr_t(u"abc"); }, ERR_NOT_SPECIFIED, u"abc", u"", kHandler, kHandler, u"abc", u""},
        {"std::exception", [] { throw std::out_of_range("index 7"); }, ERR_STD_EXCEPTION, u"", u"index 7", kHandler,
         kHandler, u"C++ Exception", u"index 7"},
        {"IBaseExceptionAdapter", [] { throw CTestAdapter(); }, 600, u"", u"adapter details",
         u"CTest::Run (CatchTest.cpp:42)\n", u"CExternal::Run (External.cpp:9)",
         u"IBaseExceptionAdapter Exception, ErrorCode=600", u"adapter details"},
        {"anything else", [] { throw 42; }, ERR_UNKNOWN_ERROR, u"", u"", kHandler, kHandler, u"Unhandled Exception",
         u""},
    };
    return kinds;
}

void ExpectException(const CBaseException& e, const ThrownKind& kind)
{
    EXPECT_TRUE(e.HasError());
    EXPECT_EQ(e.GetErrorCode(), kind.code);
    EXPECT_EQ(e.GetMessage(), _bstr_t(kind.message));
    EXPECT_EQ(e.GetDetails(), _bstr_t(kind.details));
    EXPECT_EQ(e.GetLocation(), _bstr_t(kind.trace));
}

/// The entry text after its "[time] [TID=n] " header.
std::u16string EntryBody(const std::u16string& entry)
{
    // For "[12:00] [TID=7] Level" the marker is found at 6. The search for the closing bracket
    // starts 7 characters on, behind the marker, and finds it at 14, so the body starts at 16.
    const std::size_t tid = entry.find(u"] [TID=");
    const std::size_t end = tid == std::u16string::npos ? tid : entry.find(u"] ", tid + 7);
    // An entry without the expected header comes back whole, so the comparison fails and shows it.
    return end == std::u16string::npos ? entry : entry.substr(end + 2);
}

} // namespace

TEST(StandardCatchSetTest, RethrowTurnsEveryKindIntoBaseException)
{
    for (const ThrownKind& kind : ThrownKinds())
    {
        SCOPED_TRACE(kind.name);
        try
        {
            StandardCatchSet::Rethrow(Handler(), kind.raise);
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const CBaseException& e)
        {
            ExpectException(e, kind);
        }
        catch (...)
        {
            // Without this handler a foreign exception would end the test before the remaining
            // kinds are tried.
            ADD_FAILURE() << "something other than CBaseException left";
        }
    }
}

TEST(StandardCatchSetTest, CollectAnswersTheSameExceptionWithoutThrowing)
{
    for (const ThrownKind& kind : ThrownKinds())
    {
        SCOPED_TRACE(kind.name);
        CBaseException collected;
        EXPECT_NO_THROW(collected = StandardCatchSet::Collect(Handler(), kind.raise));
        ExpectException(collected, kind);
    }
}

TEST(StandardCatchSetTest, LogWritesOneLevelOneEntryPerFailure)
{
    for (const ThrownKind& kind : ThrownKinds())
    {
        SCOPED_TRACE(kind.name);
        LogCapture log;
        // Starts as true, so the false expected below must come from Log.
        bool completed = true;
        EXPECT_NO_THROW(completed = StandardCatchSet::Log(Handler(), u"TAG", kind.raise));
        EXPECT_FALSE(completed);
        const std::vector<std::u16string> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        // Each of the three lines ends in a line feed even when it is empty, so the _bstr_t row
        // ends with two of them after abc.
        const std::u16string expected = std::u16string(u"Level: 1, TAG\n") + kind.logLocation + u"\n" +
                                        kind.logMessage + u"\n" + kind.logDetails + u"\n";
        EXPECT_EQ(EntryBody(entries[0]), expected);
    }
}

TEST(StandardCatchSetTest, BodiesWithoutFailurePassThrough)
{
    LogCapture log;
    // The body's return value comes through Rethrow unchanged.
    EXPECT_EQ(StandardCatchSet::Rethrow(Handler(), [] { return 7; }), 7);
    EXPECT_FALSE(StandardCatchSet::Collect(Handler(), [] {}).HasError());
    EXPECT_TRUE(StandardCatchSet::Log(Handler(), u"TAG", [] {}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST(StandardCatchSetTest, EachRethrowAddsOneTraceLineOutermostFirst)
{
    try
    {
        // The innermost handler catches first and puts its line before Site; Middle and then Outer
        // put theirs before that. The error code passes through all three levels.
        StandardCatchSet::Rethrow(CHandlerLocation(u"Outer", "A.cpp", 3), [] {
            StandardCatchSet::Rethrow(CHandlerLocation(u"Middle", "A.cpp", 2), [] {
                StandardCatchSet::Rethrow(CHandlerLocation(u"Inner", "A.cpp", 1),
                                          [] { throw CBaseException(u"Site (A.cpp:0)", ERR_TIMEOUT, u""); });
            });
        });
        FAIL() << "nothing was thrown";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetLocation(), _bstr_t(u"Outer (A.cpp:3)\nMiddle (A.cpp:2)\nInner (A.cpp:1)\nSite (A.cpp:0)"));
        EXPECT_EQ(e.GetErrorCode(), ERR_TIMEOUT);
    }
}

TEST(StandardCatchSetTest, EmptyCollectLocationGivesAnEmptyFirstTraceLine)
{
    // An empty location still adds its line feed, so the trace begins with an empty line and the
    // details are kept.
    const CBaseException collected = StandardCatchSet::Collect(
        _bstr_t(), [] { throw CBaseException(u"Site (A.cpp:0)", ERR_INVALID_XML_FORMAT, u"report"); });
    EXPECT_EQ(collected.GetLocation(), _bstr_t(u"\nSite (A.cpp:0)"));
    EXPECT_EQ(collected.GetDetails(), _bstr_t(u"report"));
}
