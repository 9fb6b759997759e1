// The channel dictionary of the satellite library, created by ProgID through
// the class registry from a copy registered by dtmreg: look-up by name and by
// position, replacement in place, and the references it keeps. Without the
// registration, creation fails and loads nothing.
#include "platform/fdt/SatelliteInterfaces.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Utf.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

// Drives the channel dictionary through its COM interfaces and watches which channels it keeps
// alive. The fixture gives each test a private copy of the library and its own class registry
// directory; a test that wants a dictionary calls Register first, then creates one and fills it
// through the admin interface. The channels are objects of this program, so the lock count of the
// module declared here tells how many are still referenced, and TearDown expects none.
DTM_DECLARE_MODULE(CComModule)

namespace {

/// A channel that answers its name as its path; each one holds a module lock.
class CTestChannel : public CComObjectRootEx<CComSingleThreadModel>, public IDispatchImpl<IFdtChannel>
{
public:
    // QueryInterface answers for these interfaces, so the dictionary can hold a test channel like
    // a real one.
    BEGIN_COM_MAP(CTestChannel)
    COM_INTERFACE_ENTRY(IFdtChannel)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT GetChannelPath(BSTR* path) override
    {
        *path = m_name.copy();
        // The caller owns the copied string; PathOf frees it with SysFreeString.
        return S_OK;
    }
    // The parameter methods are stubs, since these tests tell channels apart by their path alone.
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    _bstr_t m_name;
};

// The returned pointer is usually a temporary passed straight to Add. It lets go at the end of
// that statement, so afterwards the dictionary's reference alone keeps the channel alive.
IFdtChannelPtr NewChannel(const char16_t* name)
{
    CComObject<CTestChannel>* channel = nullptr;
    EXPECT_EQ(CComObject<CTestChannel>::CreateInstance(&channel), S_OK);
    channel->m_name = name;
    // CreateInstance hands out the object with a reference count of zero; this pointer takes the
    // first reference.
    return IFdtChannelPtr(channel);
}

/// The path of the item under `key`, or the failure's text.
std::u16string PathOf(IChannelDictionary* dictionary, const _variant_t& key, HRESULT expected = S_OK)
{
    IFdtChannel* item = reinterpret_cast<IFdtChannel*>(dictionary); // any value: a failure must clear it
    EXPECT_EQ(dictionary->Item(key, &item), expected);
    if (!item)
        return u"(null)";
    // Item returned a reference of its own. Both the string and the item have to be released here,
    // or the later counts of live channels would be too high.
    BSTR path = nullptr;
    EXPECT_EQ(item->GetChannelPath(&path), S_OK);
    std::u16string text(BstrView(path));
    SysFreeString(path);
    item->Release();
    return text;
}

LONG CountOf(IChannelDictionary* dictionary)
{
    // Starts at a value no count can have, so a call that leaves it unwritten is noticed.
    LONG count = -1;
    EXPECT_EQ(dictionary->Count(&count), S_OK);
    return count;
}

/// Live test channels: each holds one lock on the test program's module.
LONG LiveChannels()
{
    return GetThisModule().GetLockCount();
}

class ChannelDictionary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy has a path of its own, which lets a test ask whether exactly this file was
        // loaded.
        m_library = m_dir.Copy(SATELLITE_PATH, "lib/libPelvaneSatellite_01.so");
        m_registry = m_dir.Path("classes");
        SetClassRegistryDirectory(Utf8ToUtf16(m_registry));
    }
    // The test body's smart pointers are already gone at this point, so a library without
    // remaining objects can be unloaded and a channel still counted is a leaked reference.
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        SetClassRegistryDirectory(u"");
        EXPECT_EQ(LiveChannels(), 0) << "every channel was released";
    }

    // A failed assertion here leaves only this helper; the calling test goes on and then fails
    // when it creates the dictionary.
    void Register() const
    {
        CommandResult registered = RunDtmreg({"register", "--registry", m_registry, m_library});
        ASSERT_EQ(registered.status, 0) << registered.output;
    }

    PrivateDirectory m_dir;
    std::string m_library;
    std::string m_registry;
};

TEST_F(ChannelDictionary, LooksUpByExactNameAndByPositionFromOne)
{
    Register();
    IChannelDictionaryPtr dictionary(u"PelvaneSatellite_01.ChannelDictionary");
    EXPECT_EQ(CountOf(dictionary), 0);
    // Assigning across interface types queries the same object for the second interface, and gives
    // null if it is not supported.
    IChannelDictionaryAdminPtr admin = dictionary;
    ASSERT_NE(admin, nullptr);
    ASSERT_EQ(admin->Add(_bstr_t(u"1"), NewChannel(u"first")), S_OK);
    ASSERT_EQ(admin->Add(_bstr_t(u"2"), NewChannel(u"second")), S_OK);
    EXPECT_EQ(CountOf(dictionary), 2);

    struct Case
    {
        const char* name;
        _variant_t key;
        HRESULT expected;
        std::u16string path;
    };
    // The type of the key decides the kind of look-up: integers are positions from 1 to the count,
    // strings are names. The real number 1.0 is refused and not converted to position 1.
    const Case cases[] = {
        {"position 1", _variant_t(LONG{1}), S_OK, u"first"},
        {"position 2", _variant_t(LONG{2}), S_OK, u"second"},
        {"short position 2", _variant_t(SHORT{2}), S_OK, u"second"},
        {"name 2", _variant_t(u"2"), S_OK, u"second"},
        {"position 0", _variant_t(LONG{0}), E_INVALIDARG, u"(null)"},
        {"position 3", _variant_t(LONG{3}), E_INVALIDARG, u"(null)"},
        {"unknown name", _variant_t(u"x"), E_INVALIDARG, u"(null)"},
        {"name of other case", _variant_t(u"X2"), E_INVALIDARG, u"(null)"},
        {"empty key", _variant_t(), E_INVALIDARG, u"(null)"},
        {"real number", _variant_t(1.0), E_INVALIDARG, u"(null)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathOf(dictionary, c.key, c.expected), c.path);
    }
    EXPECT_EQ(dictionary->Item(_variant_t(LONG{1}), nullptr), E_POINTER);
    EXPECT_EQ(dictionary->Count(nullptr), E_POINTER);
    EXPECT_EQ(admin->Add(_bstr_t(u"3"), nullptr), E_INVALIDARG);
    // The refused Add with a null channel must leave no entry behind.
    EXPECT_EQ(CountOf(dictionary), 2);
}

TEST_F(ChannelDictionary, AddingAPresentNameReplacesInPlaceAndReleasesTheOld)
{
    Register();
    IChannelDictionaryPtr dictionary;
    ASSERT_EQ(dictionary.CreateInstance(CLSID_ChannelDictionary), S_OK);
    IChannelDictionaryAdminPtr admin = dictionary;
    ASSERT_EQ(admin->Add(_bstr_t(u"1"), NewChannel(u"first")), S_OK);
    ASSERT_EQ(admin->Add(_bstr_t(u"2"), NewChannel(u"second")), S_OK);
    EXPECT_EQ(LiveChannels(), 2) << "the dictionary holds one reference each";

    // The name "1" is already present, so position 1 must now give the new channel while "2" stays
    // at position 2; removing and appending would have swapped them.
    ASSERT_EQ(admin->Add(_bstr_t(u"1"), NewChannel(u"newer")), S_OK);
    EXPECT_EQ(CountOf(dictionary), 2);
    EXPECT_EQ(PathOf(dictionary, _variant_t(LONG{1})), u"newer") << "the name keeps its place";
    EXPECT_EQ(PathOf(dictionary, _variant_t(LONG{2})), u"second");
    EXPECT_EQ(LiveChannels(), 2) << "the replaced channel was released";

    ASSERT_EQ(admin->RemoveAll(), S_OK);
    EXPECT_EQ(CountOf(dictionary), 0);
    EXPECT_EQ(LiveChannels(), 0);

    ASSERT_EQ(admin->Add(_bstr_t(u"3"), NewChannel(u"third")), S_OK);
    // Both pointers refer to one object, so the dictionary and its channel are freed only after
    // the second is cleared.
    admin = nullptr;
    dictionary = nullptr;
    EXPECT_EQ(LiveChannels(), 0) << "the final release frees every channel";
}

TEST_F(ChannelDictionary, IDispatchIsTheMainInterface)
{
    Register();
    IChannelDictionaryPtr dictionary(u"PelvaneSatellite_01.ChannelDictionary.1");
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(dictionary->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // The addresses are compared as void pointers, because comparing the interface pointers
    // directly would let the compiler convert one to the other's type first.
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(dictionary.GetInterfacePtr()));
    // Starts at 1 so that the expected 0 must have been written by the call.
    UINT count = 1;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    dispatch->Release();
}

// Register is left out on purpose: the library copy exists, but the class registry directory has
// no entry for it.
TEST_F(ChannelDictionary, UnregisteredCreationFailsAndLoadsNothing)
{
    IUnknown* dictionary = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_ChannelDictionary, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&dictionary)),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(dictionary, nullptr);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"PelvaneSatellite_01.ChannelDictionary", &clsid), CO_E_CLASSSTRING);
    // Both failed look-ups must have been answered from the registry alone, without opening the
    // copy made by SetUp.
    EXPECT_FALSE(IsLibraryLoaded(m_library));
}

// Needs neither a registry nor a copy, so it stands outside the fixture and inspects the built
// library directly.
TEST(SatelliteExports, OnlyTheEntryPoints)
{
    ExpectComponentExports(SATELLITE_PATH);
}

} // namespace
