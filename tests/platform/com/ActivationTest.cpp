// Object creation answers and the CLSID text form.
#include "platform/com/Activation.h"

#include "platform/com/BuiltInClasses.h"
#include "tests/platform/com/CountingObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the failure answers of object creation, the table of built-in classes, the ProgID lookups
// and the conversion between a GUID and its braced text. The tests share this CLSID, which has to
// stay out of the built-in table. It provokes the failures and also preloads output parameters, so
// that a function which fails without clearing its output is noticed.
constexpr CLSID kUnknownClass = MakeGuid("0F0E0D0C-0B0A-0908-0706-050403020100");

TEST(ActivationTest, CoCreateInstanceFailures)
{
    auto* outer = new CountingThing();
    struct Case
    {
        const char* name;
        IUnknown* outer;
        DWORD context;
        bool nullOut;
        HRESULT expected;
    };
    // The class is unknown in every case, so the last two rows also fix the precedence: a refused
    // outer object and a null out pointer are reported ahead of the missing class.
    const Case cases[] = {
        {"unknown class, the system's context", nullptr, 0x17, false, REGDB_E_CLASSNOTREG},
        {"unknown class, in process", nullptr, CLSCTX_INPROC_SERVER, false, REGDB_E_CLASSNOTREG},
        {"no in-process context", nullptr, CLSCTX_LOCAL_SERVER, false, REGDB_E_CLASSNOTREG},
        {"outer object", static_cast<ITestThing*>(outer), 0x17, false, CLASS_E_NOAGGREGATION},
        {"null out pointer", nullptr, 0x17, true, E_POINTER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* object = outer; // any non-null value: a failure must clear it
        EXPECT_EQ(CoCreateInstance(kUnknownClass, c.outer, c.context, IID_IUnknown, c.nullOut ? nullptr : &object),
                  c.expected);
        if (!c.nullOut)
        {
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(outer->Refs(), 1u) << "a refused outer object keeps no reference";
    outer->Release();
    EXPECT_EQ(CountingThing::Live(), 0);
}

TEST(ActivationTest, BuiltInTableHasUniqueClasses)
{
    auto classes = GetBuiltInClasses();
    for (const BuiltInClass& c : classes)
    {
        EXPECT_NE(c.create, nullptr);
        // Compares addresses: a second entry with the same CLSID would make one of the two lookups
        // return the other entry.
        EXPECT_EQ(FindBuiltInClass(c.clsid), &c) << "each CLSID is listed once";
    }
    EXPECT_EQ(FindBuiltInClass(kUnknownClass), nullptr);
}

TEST(ActivationTest, ProgIdsAreUnknownUntilRegistered)
{
    // A writable array, because LPOLESTR is not const. The failed lookup must replace the pointer
    // with null.
    OLECHAR stale[] = u"stale";
    LPOLESTR progId = stale;
    EXPECT_EQ(ProgIDFromCLSID(kUnknownClass, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
    EXPECT_EQ(ProgIDFromCLSID(kUnknownClass, nullptr), E_INVALIDARG);

    CLSID clsid = kUnknownClass;
    EXPECT_EQ(CLSIDFromProgID(u"Korvalent.TMX330", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, CLSID_NULL);
}

TEST(ActivationTest, GuidTextRoundTrip)
{
    constexpr GUID id = MakeGuid("f5078f32-c551-11d3-89b9-0000f81fe221");
    // 32 digits, 4 hyphens and 2 braces are 38 characters, and the NUL makes 39.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(id, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{F5078F32-C551-11D3-89B9-0000F81FE221}");
    EXPECT_EQ(StringFromGUID2(id, text, 38), 0) << "no room for the NUL";

    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_EQ(parsed, id);
    ASSERT_EQ(CLSIDFromString(u"{f5078f32-c551-11d3-89b9-0000f81fe221}", &parsed), S_OK)
        << "lower-case digits are read too";
    EXPECT_EQ(parsed, id);
}

TEST(ActivationTest, MalformedClsidTextsAreRejected)
{
    // The texts with the wrong digit and the misplaced hyphen still have 38 characters, so a check
    // of the length alone would accept them.
    const char16_t* texts[] = {
        u"{F5078F32-C551-11D3-89B9-0000F81FE221",   // no closing brace
        u"{F5078F32-C551-11D3-89B9-0000F81FE221}x", // trailing text
        u"{F5078F32-C551-11D3-89B9-0000F81FE22G}",  // not a digit
        u"{F5078F32C551-11D3-89B9-0000F81FE2210}",  // hyphen misplaced
        u"{F5078F32-C551-11D3-89B9-0000F81FE22}",   // one digit short
        u"{",
    };
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(text)));
        CLSID clsid = kUnknownClass;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, CLSID_NULL);
    }
    CLSID clsid{};
    // A null text is a bad argument, answered differently from a malformed text.
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
}

} // namespace
