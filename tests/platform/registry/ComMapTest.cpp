// The object templates inside one program: the interface map with its
// IDispatch rule and function entries, object creation and destruction, the
// class factory, the module's lock count and the smart pointers.
#include "platform/com/ComClassFactory.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComQIPtr.h"
#include "platform/com/DispatchImpl.h"

#include <gtest/gtest.h>

#include <new>

// Runs the COM object templates against one class, CTestObject, whose interface map mixes plain
// entries, a redirected IDispatch and two function entries. Its static members steer
// FinalConstruct and record what happened, so a test sets s_construction before creating an object
// and reads the counters after releasing it. CreateInstance hands out an object without a
// reference, and the caller must take the first one, usually through a smart pointer. After each
// test the fixture expects no live object and no module lock, so a leaked reference shows up
// there.
DTM_DECLARE_MODULE(CComModule)

// Interfaces are declared at namespace scope, where their ids are given.
struct ITestAlpha : IDispatch
{
    virtual LONG Alpha() = 0;

protected:
    // Protected and not virtual: code that holds an interface pointer cannot delete through it and
    // has to end its use with Release.
    ~ITestAlpha() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestAlpha, "0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F01")

struct ITestBeta : IDispatch
{
    virtual LONG Beta() = 0;

protected:
    ~ITestBeta() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestBeta, "0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F02")

struct ITestGated : IUnknown
{
protected:
    ~ITestGated() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestGated, "0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F03")

// A query for it fails with E_UNEXPECTED: a failure other than a missing interface.
struct ITestBroken : IUnknown
{
protected:
    ~ITestBroken() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestBroken, "0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F04")

struct ITestMissing : IUnknown
{
protected:
    ~ITestMissing() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestMissing, "0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F05")

DTM_SMARTPTR_TYPEDEF(ITestAlpha);
_COM_SMARTPTR_TYPEDEF(ITestBeta, IID_ITestBeta);
DTM_SMARTPTR_TYPEDEF(ITestMissing);
DTM_SMARTPTR_TYPEDEF(ITestBroken);

inline constexpr GUID LIBID_Test = MakeGuid("0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F10");
inline constexpr CLSID CLSID_TestObject = MakeGuid("0B7E1C52-5A43-4F0E-9C61-2D8A4E3B7F11");

namespace {

enum class Construction
{
    Succeed,
    Fail,
    ThrowComError,
    ThrowBadAlloc,
};

// Both dispatch bases bring in their own IDispatch, and ITestGated adds another IUnknown, so a
// plain conversion to either is ambiguous. The interface map and GetUnknown settle which base is
// meant.
class CTestObject : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CTestObject, &CLSID_TestObject>,
                    public IDispatchImpl<ITestAlpha, &IID_ITestAlpha, &LIBID_Test, 1, 20100>,
                    public IDispatchImpl<ITestBeta>,
                    public ITestGated
{
public:
    // Order matters here: the first entry supplies the object's identity, so a query for IUnknown
    // gives the ITestAlpha base. IDispatch is answered with the ITestBeta base instead, and moving
    // or changing these entries breaks the identity test.
    BEGIN_COM_MAP(CTestObject)
    COM_INTERFACE_ENTRY(ITestAlpha)
    COM_INTERFACE_ENTRY2(IDispatch, ITestBeta)
    COM_INTERFACE_ENTRY(ITestBeta)
    COM_INTERFACE_ENTRY_FUNC(IID_ITestGated, 0, &CTestObject::Gate)
    COM_INTERFACE_ENTRY_FUNC(IID_ITestBroken, 0, &CTestObject::Broken)
    END_COM_MAP()

    CTestObject() { ++s_live; }
    // Samples the lock count while this destructor runs, which lets a test see that the module
    // lock outlasts the class's own cleanup.
    ~CTestObject()
    {
        --s_live;
        s_locksInDestructor = GetThisModule().GetLockCount();
    }

    // The two throwing cases leave by exception, and CreateInstance is expected to turn them into
    // E_UNEXPECTED and E_OUTOFMEMORY.
    HRESULT FinalConstruct()
    {
        switch (s_construction)
        {
        case Construction::Succeed: return S_OK;
        case Construction::Fail: return E_FAIL;
        // Throws and so does not return; otherwise control would fall into the bad_alloc case
        // below.
        case Construction::ThrowComError: _com_issue_error(E_UNEXPECTED);
        case Construction::ThrowBadAlloc: throw std::bad_alloc();
        }
        return S_OK;
    }
    void FinalRelease() { ++s_finalReleases; }

    LONG Alpha() override { return 1; }
    LONG Beta() override { return 2; }

    /// Answers ITestGated only while the gate is open.
    static HRESULT Gate(void* self, REFIID, void** object, DWORD_PTR)
    {
        // A cast from void* adjusts nothing, so self must be the address of the CTestObject itself
        // and not of one of its interface bases.
        auto* me = static_cast<CTestObject*>(self);
        // A refusal does not write *object. The null that callers see after it comes from the
        // query code that calls this function.
        if (!me->m_open)
            return E_NOINTERFACE;
        *object = static_cast<ITestGated*>(me);
        // The reference belongs to whoever asked. Going through GetUnknown avoids choosing between
        // the several IUnknown bases.
        me->GetUnknown()->AddRef();
        return S_OK;
    }
    static HRESULT Broken(void*, REFIID, void**, DWORD_PTR) { return E_UNEXPECTED; }

    bool m_open = false;

    static inline int s_live = 0;
    static inline int s_finalReleases = 0;
    // -1 marks that no destructor has stored a count yet, since a real lock count is not negative.
    static inline LONG s_locksInDestructor = -1;
    static inline Construction s_construction = Construction::Succeed;
};

class ComMapTest : public ::testing::Test
{
protected:
    // The statics outlive a test: without this reset, the ThrowBadAlloc left by the last creation
    // case would make creation fail in a later test. s_live is not reset, because it has to return
    // to zero by itself.
    void SetUp() override
    {
        CTestObject::s_construction = Construction::Succeed;
        CTestObject::s_finalReleases = 0;
    }
    // Runs after the test body's local smart pointers are gone, so their references are already
    // given back when the counts are compared.
    void TearDown() override
    {
        EXPECT_EQ(CTestObject::s_live, 0) << "every object was destroyed";
        EXPECT_EQ(GetThisModule().GetLockCount(), 0) << "every lock was given back";
    }

    /// A new object held by one smart pointer.
    static ITestAlphaPtr NewObject(CComObject<CTestObject>** raw = nullptr)
    {
        CComObject<CTestObject>* object = nullptr;
        // EXPECT is used because a fatal ASSERT returns without a value, which does not compile in
        // a function that returns one.
        EXPECT_EQ(CComObject<CTestObject>::CreateInstance(&object), S_OK);
        if (raw)
            *raw = object;
        // The smart pointer takes the first reference. The pointer stored in *raw owns none and is
        // valid only while some reference keeps the object alive.
        return ITestAlphaPtr(object);
    }
};

TEST_F(ComMapTest, IdentityIsTheFirstEntryAndIDispatchTheNamedBase)
{
    CComObject<CTestObject>* raw = nullptr;
    ITestAlphaPtr alpha = NewObject(&raw);
    // Converting between the two pointer types queries the object for ITestBeta, which adds a
    // second reference.
    ITestBetaPtr beta = alpha;

    IUnknown* fromAlpha = nullptr;
    IUnknown* fromBeta = nullptr;
    ASSERT_EQ(alpha->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromAlpha)), S_OK);
    ASSERT_EQ(beta->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromBeta)), S_OK);
    EXPECT_EQ(fromAlpha, fromBeta);
    // Compared as void* so that the bare addresses count, with no base conversion in between.
    EXPECT_EQ(static_cast<void*>(fromAlpha), static_cast<void*>(static_cast<ITestAlpha*>(raw)));
    EXPECT_EQ(fromAlpha, raw->GetUnknown());
    fromAlpha->Release();
    fromBeta->Release();

    IDispatch* dispatch = nullptr;
    ASSERT_EQ(alpha->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(beta.GetInterfacePtr()));
    // Starts at 7 so that the zero checked below must have been written by the call.
    UINT count = 7;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_IDispatch, nullptr, 0, 1033, nullptr), E_NOTIMPL);
    EXPECT_EQ(dispatch->Invoke(0, IID_IDispatch, 1033, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    dispatch->Release();
    using AlphaDispatch = IDispatchImpl<ITestAlpha, &IID_ITestAlpha, &LIBID_Test, 1, 20100>;
    EXPECT_EQ(AlphaDispatch::GetTypeLibraryId(), LIBID_Test);
    EXPECT_EQ(AlphaDispatch::kTypeLibraryMinorVersion, 20100);

    // Starts non-null so that the check shows the failed query clearing it.
    void* missing = raw;
    EXPECT_EQ(alpha->QueryInterface(IID_ITestMissing, &missing), E_NOINTERFACE);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(alpha->QueryInterface(IID_ITestAlpha, nullptr), E_POINTER);

    // AddRef's return value serves to read the count: alpha and beta hold 2, this call makes 3. It
    // depends on fromAlpha, fromBeta and dispatch having been released above; one forgotten
    // Release would give 4.
    EXPECT_EQ(raw->AddRef(), 3u) << "alpha, beta and this one";
    EXPECT_EQ(raw->Release(), 2u);
}

TEST_F(ComMapTest, AFunctionEntryDecidesOnEachQuery)
{
    CComObject<CTestObject>* raw = nullptr;
    ITestAlphaPtr alpha = NewObject(&raw);
    void* gated = raw;
    EXPECT_EQ(alpha->QueryInterface(IID_ITestGated, &gated), E_NOINTERFACE);
    EXPECT_EQ(gated, nullptr) << "a refusal leaves null";
    // The same object refused a moment ago, so the next query must call Gate again and not reuse
    // the earlier answer.
    raw->m_open = true;
    ASSERT_EQ(alpha->QueryInterface(IID_ITestGated, &gated), S_OK);
    EXPECT_EQ(gated, static_cast<void*>(static_cast<ITestGated*>(raw)));
    // The void* holds the address of the ITestGated base, so it has to be cast back to exactly
    // that type.
    static_cast<ITestGated*>(gated)->Release();
    void* broken = raw;
    EXPECT_EQ(alpha->QueryInterface(IID_ITestBroken, &broken), E_UNEXPECTED);
    EXPECT_EQ(broken, nullptr);
}

TEST_F(ComMapTest, CreationRunsFinalConstructionUnderATemporaryReference)
{
    struct Case
    {
        const char* name;
        Construction construction;
        HRESULT expected;
    };
    const Case cases[] = {
        {"succeeds", Construction::Succeed, S_OK},
        {"fails", Construction::Fail, E_FAIL},
        {"throws a COM error", Construction::ThrowComError, E_UNEXPECTED},
        {"runs out of memory", Construction::ThrowBadAlloc, E_OUTOFMEMORY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestObject::s_construction = c.construction;
        // SetUp runs once for the whole loop, so each case has to clear the counter itself.
        CTestObject::s_finalReleases = 0;
        // A non-null placeholder that is never dereferenced; a failed creation must replace it
        // with null.
        CComObject<CTestObject>* object = reinterpret_cast<CComObject<CTestObject>*>(&CTestObject::s_live);
        EXPECT_EQ(CComObject<CTestObject>::CreateInstance(&object), c.expected);
        if (SUCCEEDED(c.expected))
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(GetThisModule().GetLockCount(), 1) << "a living object locks its module";
            EXPECT_EQ(object->AddRef(), 1u) << "the new object has no reference";
            // Cleared just before the last Release, so the value read afterwards comes from this
            // object's destructor.
            CTestObject::s_locksInDestructor = -1;
            EXPECT_EQ(object->Release(), 0u);
            EXPECT_EQ(CTestObject::s_locksInDestructor, 1)
                << "the library stays locked while the class's destructor runs (it may pump)";
        }
        else
        {
            EXPECT_EQ(object, nullptr);
        }
        EXPECT_EQ(CTestObject::s_live, 0);
        // FinalRelease runs once in all four cases: through the Release above on success, and
        // within CreateInstance when construction fails or throws.
        EXPECT_EQ(CTestObject::s_finalReleases, 1);
        EXPECT_EQ(GetThisModule().GetLockCount(), 0);
    }
    // ThrowBadAlloc is still set from the last case, so getting E_POINTER and not E_OUTOFMEMORY
    // shows that the null argument decides the result.
    EXPECT_EQ(CComObject<CTestObject>::CreateInstance(nullptr), E_POINTER);
}

TEST_F(ComMapTest, TheClassFactoryCreatesQueriesAndCountsLocks)
{
    CComObject<CComClassFactory>* raw = nullptr;
    ASSERT_EQ(CComObject<CComClassFactory>::CreateInstance(&raw), S_OK);
    // The creator has to be set before the factory is asked for an object; raw has no reference
    // until the next line.
    raw->SetCreator(&CTestObject::CreateObject);
    _com_ptr_t<IClassFactory> factory(raw);
    EXPECT_EQ(GetThisModule().GetLockCount(), 1) << "a factory handed out holds a lock";

    ITestBeta* beta = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestBeta, reinterpret_cast<void**>(&beta)), S_OK);
    EXPECT_EQ(beta->Beta(), 2);
    EXPECT_EQ(beta->Release(), 0u) << "the caller holds the only reference";

    void* object = raw;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestMissing, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CTestObject::s_live, 0) << "a failed query destroys the new object";
    // A non-null outer object is refused; the factory itself merely serves as a convenient one.
    EXPECT_EQ(factory->CreateInstance(factory, IID_ITestBeta, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestBeta, nullptr), E_POINTER);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // One lock for the living factory plus two from LockServer. The two unlocks bring it back to
    // 1, and releasing the factory brings it to 0 for TearDown.
    EXPECT_EQ(GetThisModule().GetLockCount(), 3);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory = nullptr;
}

TEST_F(ComMapTest, SmartPointersQueryThrowAndBalanceReferences)
{
    CComObject<CTestObject>* raw = nullptr;
    ITestAlphaPtr alpha = NewObject(&raw);

    ITestMissingPtr missing = alpha;
    EXPECT_EQ(missing, nullptr) << "E_NOINTERFACE gives null";
    try
    {
        // The query happens in the constructor, so the exception leaves before broken exists and
        // no reference is left over.
        ITestBrokenPtr broken = alpha;
        ADD_FAILURE() << "a failing query must throw";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
    }
    try
    {
        (void)missing->AddRef();
        ADD_FAILURE() << "-> on null must throw";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
    }

    CComPtr<ITestAlpha> plain(raw);
    CComQIPtr<ITestBeta> queried(plain);
    ASSERT_NE(queried, nullptr);
    EXPECT_EQ(queried->Beta(), 2);
    CComQIPtr<ITestMissing> none(plain);
    EXPECT_EQ(none, nullptr);
    // The ITestAlpha and ITestBeta pointers have different addresses, so equality here means that
    // both lead to the same IUnknown.
    EXPECT_TRUE(plain.IsEqualObject(queried));
    ITestAlpha* copy = nullptr;
    EXPECT_EQ(plain.CopyTo(&copy), S_OK);
    EXPECT_EQ(copy, raw);
    // CopyTo added a reference for the caller; without this Release the count checked at the end
    // would be too high.
    copy->Release();
    ITestBeta* viaQuery = nullptr;
    EXPECT_EQ(plain.QueryInterface(&viaQuery), S_OK);
    viaQuery->Release();
    try
    {
        CComPtr<ITestBeta> empty;
        (void)empty->Beta();
        ADD_FAILURE() << "-> on null must throw";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    // Three smart pointers hold one reference each and this call makes 4. The null pointers
    // missing and none add nothing, and copy and viaQuery were released.
    EXPECT_EQ(raw->AddRef(), 4u) << "alpha, plain, queried and this one";
    EXPECT_EQ(raw->Release(), 3u);
}

} // namespace
