// _com_ptr_t: reference pairing through every ownership change, queries
// between interfaces, null access and creation failures.
#include "tests/platform/com/CountingObject.h"

#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// Conversions that must not compile.
static_assert(!std::is_constructible_v<ITestThingPtr, int*>, "only interface pointers are stored");
static_assert(!std::is_constructible_v<ITestThingPtr, int>, "an integer is not a pointer");
// Going from IUnknown to a derived interface needs a query that can fail, so it must be written as
// a smart pointer construction or assignment.
static_assert(!std::is_convertible_v<IUnknownPtr, ITestThing*>, "no silent downcast");
static_assert(!std::is_convertible_v<IErrorInfoPtr, ICreateErrorInfo*>, "no cast across interfaces");
static_assert(!std::is_convertible_v<const OLECHAR*, IUnknownPtr>, "creation from a text is explicit");
static_assert(!std::is_convertible_v<CLSID, IUnknownPtr>, "creation from a CLSID is explicit");
static_assert(std::is_convertible_v<ITestThingPtr, IUnknown*>, "a borrowed base pointer is fine");
// Standard containers such as std::vector move elements on growth only if the move cannot throw;
// otherwise they copy, which costs an AddRef and Release for each element.
static_assert(std::is_nothrow_move_constructible_v<ITestThingPtr>);
static_assert(std::is_nothrow_move_assignable_v<ITestThingPtr>);

namespace {

constexpr CLSID kUnknownClass = MakeGuid("0F0E0D0C-0B0A-0908-0706-050403020100");

class ComPtrTest : public ::testing::Test
{
protected:
    // Runs after the test body, when its local smart pointers are gone, so any object still alive
    // means a missing Release.
    void TearDown() override { EXPECT_EQ(CountingThing::Live(), 0) << "a reference was not released"; }

    /// A new object whose only reference the caller owns.
    static CountingThing* NewThing(int value = 0) { return new CountingThing(value); }
};

TEST_F(ComPtrTest, ReferencesStayPairedThroughOwnershipChanges)
{
    // The raw pointer keeps the creator's reference throughout, so the counts can be read even
    // after the smart pointers let go. Each expected count is this one plus one for every
    // non-empty smart pointer.
    CountingThing* raw = NewThing(7);
    {
        ITestThingPtr a(raw);
        EXPECT_EQ(raw->Refs(), 2u) << "storing adds a reference";
        ITestThingPtr b(a);
        EXPECT_EQ(raw->Refs(), 3u);
        ITestThingPtr c(std::move(b));
        EXPECT_EQ(raw->Refs(), 3u) << "moving transfers the reference";
        EXPECT_FALSE(b);
        b = c;
        EXPECT_EQ(raw->Refs(), 4u);
        // Before this line raw, a, b and c hold four references. The one b held is released and
        // c's is moved in, leaving three.
        b = std::move(c);
        EXPECT_EQ(raw->Refs(), 3u) << "move assignment released the reference b held";
        // Here source and target are the same pointer. Releasing the old interface or clearing the
        // source without care would leave b empty or drop a reference too many.
        auto& self = b;
        b = self;
        b = std::move(self);
        EXPECT_EQ(raw->Refs(), 3u) << "self assignment changes nothing";
        EXPECT_EQ(b->Value(), 7);
        b = nullptr;
        EXPECT_EQ(raw->Refs(), 2u);
        // This is the smart pointer's own Release, called with a dot: it gives up the reference
        // and also empties a. Calling Release through the arrow would leave a pointing at a
        // reference it no longer owns.
        a.Release();
        EXPECT_FALSE(a);
        EXPECT_EQ(raw->Refs(), 1u);
    }
    EXPECT_EQ(raw->Refs(), 1u);
    raw->Release();
}

TEST_F(ComPtrTest, AttachDetachAndAddressOfHandOverReferences)
{
    CountingThing* raw = NewThing();
    {
        ITestThingPtr p;
        p.Attach(raw);
        EXPECT_EQ(raw->Refs(), 1u) << "Attach takes over the caller's reference";
        p.AddRef();
        EXPECT_EQ(raw->Refs(), 2u);
        // Detach empties p without a Release, so the count stays at 2 and the caller must pass the
        // reference on.
        ITestThing* detached = p.Detach();
        EXPECT_EQ(detached, raw);
        EXPECT_FALSE(p);
        p.Attach(detached); // takes the reference AddRef made
        EXPECT_EQ(raw->Refs(), 2u);

        ITestThingPtr q(raw, false); // adopts the caller's first reference
        EXPECT_EQ(raw->Refs(), 2u);
        q.AddRef();
        // The count goes from 3 to 2 and back to 3. The reference added by q.AddRef has no owner
        // left, so it is released by hand below.
        q.Attach(raw, true); // releases q's old reference, takes a new one
        EXPECT_EQ(raw->Refs(), 3u);
        raw->Release(); // the AddRef above

        // Clearing q first keeps a callee from overwriting a pointer that still owns a reference.
        // Only p's reference to raw remains.
        ITestThing** slot = &q;
        EXPECT_EQ(*slot, nullptr) << "operator& releases the old interface";
        EXPECT_EQ(raw->Refs(), 1u);
        *slot = NewThing(5); // an out parameter filled by a callee
        // The new object arrives with one reference, which q now owns. Leaving the block destroys
        // both objects, so raw must not be used after it.
        EXPECT_EQ(q->Value(), 5);
    }
}

TEST_F(ComPtrTest, QueryBetweenInterfaces)
{
    ITestThingPtr thing(NewThing(3), false);
    IUnknownPtr identity(thing);
    ASSERT_TRUE(identity);
    // The cast is valid because NewThing made a CountingThing. The query behind identity added the
    // second reference.
    EXPECT_EQ(static_cast<CountingThing*>(thing.GetInterfacePtr())->Refs(), 2u);

    ITestMissingPtr missing(thing);
    EXPECT_FALSE(missing) << "E_NOINTERFACE gives null";
    // A raw pointer of another interface type goes through a query as well, with the same null
    // result.
    ITestMissingPtr fromRaw(identity.GetInterfacePtr());
    EXPECT_FALSE(fromRaw);

    ITestThingPtr back;
    back = identity;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Value(), 3);
    missing = identity;
    EXPECT_FALSE(missing);

    try
    {
        // E_NOINTERFACE is an ordinary answer, but any other failure must not look like a missing
        // interface, so the constructor throws the code it got.
        ITestBrokenPtr broken(thing);
        ADD_FAILURE() << "a failing query other than E_NOINTERFACE throws";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
    }

    // There is no object to query, so a null source gives an empty pointer and no exception.
    IUnknownPtr fromNull(static_cast<ITestThing*>(nullptr));
    EXPECT_FALSE(fromNull);
}

TEST_F(ComPtrTest, NullAccessThrowsEPointer)
{
    ITestThingPtr empty;
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can hold its
        // operation directly.
        void (*use)(ITestThingPtr&);
    };
    const Case cases[] = {
        {"->", [](ITestThingPtr& p) { p->Value(); }},
        {"*", [](ITestThingPtr& p) { (*p).Value(); }},
        {"AddRef", [](ITestThingPtr& p) { p.AddRef(); }},
        {"Release", [](ITestThingPtr& p) { p.Release(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.use(empty);
            ADD_FAILURE() << "no exception";
        }
        catch (const _com_error& e)
        {
            EXPECT_EQ(e.Error(), E_POINTER);
        }
    }
    ITestThing* out = nullptr;
    // QueryInterface reports the null pointer through its result, while the operations above
    // throw.
    EXPECT_EQ(empty.QueryInterface(IID_ITestThing, &out), E_POINTER);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ComPtrTest, ComparisonsUseObjectIdentity)
{
    ITestThingPtr one(NewThing(), false);
    ITestThingPtr other(NewThing(), false);
    IUnknownPtr oneAsUnknown(one);
    ITestThingPtr empty;

    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(nullptr == empty);
    EXPECT_TRUE(one != nullptr);
    EXPECT_TRUE(one == one.GetInterfacePtr());
    EXPECT_TRUE(one.GetInterfacePtr() == one);
    // Different interfaces of one object may have different addresses, so COM compares the
    // IUnknown pointer that a query returns. CountingThing always answers that query with its
    // ITestThing part.
    EXPECT_TRUE(one == oneAsUnknown) << "same object through another interface";
    EXPECT_TRUE(oneAsUnknown == one);
    // Both objects have the value 0, so only their identity sets them apart.
    EXPECT_TRUE(one != other);
    EXPECT_TRUE(one != empty);
    EXPECT_FALSE(!one);
    EXPECT_TRUE(!empty);
    if (empty)
        ADD_FAILURE() << "an empty pointer tests false";
}

TEST_F(ComPtrTest, QueryInterfaceMemberAddsReference)
{
    auto* raw = NewThing(9);
    ITestThingPtr thing(raw, false);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(thing.QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(raw->Refs(), 2u);
    unknown->Release();
    // Starts with a non-null address so that the check below proves the failed query cleared it.
    // The pointer is never dereferenced.
    ITestMissing* missing = reinterpret_cast<ITestMissing*>(raw);
    EXPECT_EQ(thing.QueryInterface(IID_ITestMissing, missing), E_NOINTERFACE);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(ComPtrTest, CreateInstanceFailuresLeaveNull)
{
    struct Case
    {
        const char* name;
        HRESULT (*create)(ITestThingPtr&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"unknown CLSID", [](ITestThingPtr& p) { return p.CreateInstance(kUnknownClass); }, REGDB_E_CLASSNOTREG},
        {"unknown CLSID text",
         [](ITestThingPtr& p) { return p.CreateInstance(u"{0F0E0D0C-0B0A-0908-0706-050403020100}"); },
         REGDB_E_CLASSNOTREG},
        {"ProgID", [](ITestThingPtr& p) { return p.CreateInstance(u"Korvalent.TMX330.1"); }, CO_E_CLASSSTRING},
        {"malformed CLSID text", [](ITestThingPtr& p) { return p.CreateInstance(u"{0F0E0D0C}"); }, CO_E_CLASSSTRING},
        {"null text", [](ITestThingPtr& p) { return p.CreateInstance(static_cast<LPCOLESTR>(nullptr)); }, E_INVALIDARG},
        {"outer object",
         [](ITestThingPtr& p) {
             // The outer object only has to live through the call; its pointer releases it when
             // the lambda returns. The class is unknown too, so the expected code shows that
             // aggregation is refused before the class is looked up.
             ITestThingPtr outer(new CountingThing(), false);
             return p.CreateInstance(kUnknownClass, outer);
         },
         CLASS_E_NOAGGREGATION},
        {"in-process only",
         [](ITestThingPtr& p) { return p.CreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER); },
         REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with a live object in p, so an empty p afterwards proves that
        // CreateInstance let go of it, even when the arguments were rejected.
        ITestThingPtr p(NewThing(), false);
        EXPECT_EQ(c.create(p), c.expected);
        EXPECT_FALSE(p) << "the old interface is released, nothing new is stored";
    }

    try
    {
        // A constructor has no result to return, so the failure that CreateInstance reports as a
        // code arrives here as an exception.
        IUnknownPtr created(kUnknownClass);
        ADD_FAILURE() << "the creating constructor throws";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
    }
}

} // namespace
