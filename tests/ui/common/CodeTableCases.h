// Table-driven checks of code-table operations: one row per call, each with
// the operation's name for the trace.
#pragma once

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// A code-to-name call and its expected name.
struct NameCase
{
    const char* operation;
    std::u16string (*name)(std::int16_t);
    std::int16_t code;
    std::u16string_view expected;
};

/// A name-to-code call and its expected code text.
struct CodeCase
{
    const char* operation;
    std::u16string (*code)(std::u16string_view);
    std::u16string_view name;
    std::u16string_view expected;
};

inline void ExpectNames(std::span<const NameCase> cases)
{
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.code));
        EXPECT_EQ(c.name(c.code), c.expected);
    }
}

inline void ExpectCodes(std::span<const CodeCase> cases)
{
    for (const CodeCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " \"" + Narrow(c.name) + "\"");
        EXPECT_EQ(c.code(c.name), c.expected);
    }
}
