// The cached bus address of the converter libraries: the parameter hook that
// gives the document its bus information and, in the CNV40-F, refreshes the
// cache from the slave-address object; the refresh that connects and requests
// make in both; and an address text the object refuses, which leaves the cache
// as it was. The slave-address object is a stand-in that reads its text as the
// real one does (a decimal number, 0 to 255) and checks that it is read under
// the per-instance guard.
#include "devices/common/CachedSlaveAddress.h"

#include "framework/foundation/Conversions.h"

#include "models/CNV40/CNV40Identity.h"
#include "models/CNV40FDTM/CNV40FDTMIdentity.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The per-instance guard; it must not be taken twice.
struct Guard
{
    bool held = false;

    void lock()
    {
        EXPECT_FALSE(held) << "the guard is taken while held";
        held = true;
    }
    void unlock() { held = false; }
};

struct SlaveAddress
{
    std::u16string text;
    const Guard& guard;

    BYTE GetSlaveAddress() const
    {
        EXPECT_TRUE(guard.held) << "the slave-address object is read under the guard";
        return CConversions::to_byte(_bstr_t(text.c_str()), 10);
    }
};

/// Records the address texts of the bus information it was given.
struct ParameterDocument
{
    const Guard& guard;
    std::vector<std::u16string> busInformation;

    void SetBusInformation(SlaveAddress* slaveAddress)
    {
        EXPECT_TRUE(guard.held) << "the slave-address object is copied under the guard";
        busInformation.push_back(slaveAddress->text);
    }
};

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

TEST(ConverterBusAddress, OnlyTheCNV40FParameterHookRefreshesTheCache)
{
    struct Case
    {
        const ModelIdentity& identity;
        std::u16string stored;
        bool fails;
        BYTE cached; // from 7
    };
    const Case cases[] = {
        {kCNV40FDTMIdentity, u"5", false, 5},
        {kCNV40FDTMIdentity, u"0", false, 0},
        {kCNV40FDTMIdentity, u"255", false, 255},
        {kCNV40FDTMIdentity, u"300", true, 7},
        {kCNV40FDTMIdentity, u"abc", true, 7},
        {kCNV40FDTMIdentity, u"", true, 7},
        {kCNV40Identity, u"5", false, 7},
        // The CNV40-P reads no number: its hook cannot fail on the text.
        {kCNV40Identity, u"300", false, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(std::u16string(c.identity.moduleName)) + ", stored \"" + Narrow(c.stored) + "\"");
        Guard guard;
        CCachedSlaveAddress cache;
        SlaveAddress seven{u"7", guard};
        cache.RefreshFrom(seven, guard);
        SlaveAddress slaveAddress{c.stored, guard};
        ParameterDocument document{guard, {}};
        bool failed = false;
        try
        {
            FillBusInformation(c.identity, document, slaveAddress, guard, cache);
        }
        catch (const std::exception&)
        {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_FALSE(guard.held);
        EXPECT_EQ(document.busInformation, std::vector<std::u16string>{c.stored}) << "given before the refresh";
        EXPECT_EQ(cache.Get(), c.cached);
    }
}

TEST(ConverterBusAddress, TheRefreshTakesTheStoredNumberOrKeepsTheCache)
{
    // The refresh before every connect and request, the same in both libraries.
    Guard guard;
    CCachedSlaveAddress cache;
    EXPECT_EQ(cache.Get(), 0) << "a new device part";
    EXPECT_EQ(cache.RefreshFrom(SlaveAddress{u"5", guard}, guard), 5);
    EXPECT_EQ(cache.Get(), 5);
    EXPECT_THROW(cache.RefreshFrom(SlaveAddress{u"300", guard}, guard), std::exception);
    EXPECT_FALSE(guard.held);
    EXPECT_EQ(cache.Get(), 5) << "a refused text leaves the cache";
    cache.Reset();
    EXPECT_EQ(cache.Get(), 0) << "a new data set";
}

} // namespace
