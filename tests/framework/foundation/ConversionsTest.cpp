// Tests of CConversions: number and Boolean texts in both directions, and
// hexadecimal texts to bytes.
#include "framework/foundation/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ToByte and ToBytePointer stand for two overloads of to_byte: one gets a _bstr_t, the other the
// raw pointer.
enum class Op
{
    ToLong,
    ToULong,
    ToByte,
    ToBytePointer,
    ToBool
};
enum class Fails
{
    No,
    InvalidArgument,
    RuntimeError
};

struct ParseCase
{
    Op op;
    const char16_t* text; // null: a null text
    int base;
    // 64 bits hold the lowest signed and the highest unsigned 32-bit result, -2147483648 and
    // 4294967295, in one column.
    std::int64_t value;
    Fails fails;
    // Null in rows that succeed; the comparison below turns that into an empty text.
    const char* what;
};

// Brings the calls to one result type so that a single table can drive them. The base has no
// effect for ToBool.
std::int64_t Convert(Op op, const char16_t* text, int base)
{
    switch (op)
    {
    case Op::ToLong: return CConversions::to_long(_bstr_t(text), base);
    case Op::ToULong: return CConversions::to_ulong(_bstr_t(text), base);
    case Op::ToByte: return CConversions::to_byte(_bstr_t(text), base);
    // The pointer goes through unwrapped, so a null reaches the overload itself instead of
    // becoming a null _bstr_t first.
    case Op::ToBytePointer: return CConversions::to_byte(text, base);
    case Op::ToBool: return CConversions::to_bool(_bstr_t(text)) ? 1 : 0;
    }
    // Satisfies the path after the switch. No row expects -999, so an operation added without a
    // case would show up as a wrong value.
    return -999;
}

/// What a call did: its value, or the kind and text of the exception it raised.
struct Outcome
{
    std::int64_t value = 0;
    Fails fails = Fails::No;
    std::string what;
};

// std::invalid_argument and std::runtime_error are unrelated classes, so the order of the handlers
// does not matter. An exception outside these two leaves Capture and fails the test.
template <class Call>
Outcome Capture(Call call)
{
    Outcome outcome;
    try
    {
        outcome.value = call();
    }
    catch (const std::invalid_argument& e)
    {
        outcome.fails = Fails::InvalidArgument;
        outcome.what = e.what();
    }
    catch (const std::runtime_error& e)
    {
        outcome.fails = Fails::RuntimeError;
        outcome.what = e.what();
    }
    return outcome;
}

// This text comes with std::invalid_argument, while the format and range texts come with
// std::runtime_error.
constexpr const char* kEmpty = "Input is empty";
constexpr const char* kFormat = "Input format is not valid";
constexpr const char* kRange = "Value is out of range";

TEST(CConversionsTest, TextToValue)
{
    // Format is judged before range: "99999999999z" is a format error although its digits
    // overflow. Leading white space is accepted, trailing is not. Unsigned targets refuse a minus
    // sign instead of wrapping, and 4294967296 as a byte is out of range, not 0. Base 0 takes the
    // base from the prefix: "0x1F" is 31 and "010" is octal 8. to_bool accepts exact spellings
    // only, with empty or null as false.
    const ParseCase cases[] = {
        {Op::ToLong, u"12a", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u"2147483647", 10, 2147483647, Fails::No, nullptr},
        {Op::ToLong, u"2147483648", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToLong, u"-2147483648", 10, -2147483648LL, Fails::No, nullptr},
        {Op::ToLong, u"-2147483649", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToLong, u"99999999999z", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u" 42", 10, 42, Fails::No, nullptr},
        {Op::ToLong, u"\t\n-7", 10, -7, Fails::No, nullptr},
        {Op::ToLong, u"42 ", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u"+5", 10, 5, Fails::No, nullptr},
        {Op::ToLong, u"0x1F", 16, 31, Fails::No, nullptr},
        {Op::ToLong, u"0x1F", 0, 31, Fails::No, nullptr},
        {Op::ToLong, u"0x1F", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u"010", 0, 8, Fails::No, nullptr},
        {Op::ToLong, u" ", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u"-", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToLong, u"", 10, 0, Fails::InvalidArgument, kEmpty},
        {Op::ToLong, nullptr, 10, 0, Fails::InvalidArgument, kEmpty},
        {Op::ToULong, u"-1", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToULong, u" -1", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToULong, u"-99999999999", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToULong, u"+7", 10, 7, Fails::No, nullptr},
        {Op::ToULong, u"4294967295", 10, 4294967295LL, Fails::No, nullptr},
        {Op::ToULong, u"4294967296", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToULong, u"ffffffff", 16, 4294967295LL, Fails::No, nullptr},
        {Op::ToULong, u"", 10, 0, Fails::InvalidArgument, kEmpty},
        {Op::ToByte, u"255", 10, 255, Fails::No, nullptr},
        {Op::ToByte, u"256", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToByte, u"4294967296", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToByte, u"-1", 10, 0, Fails::RuntimeError, kFormat},
        {Op::ToByte, u"FF", 16, 255, Fails::No, nullptr},
        {Op::ToBytePointer, u"7", 10, 7, Fails::No, nullptr},
        {Op::ToBytePointer, u"300", 10, 0, Fails::RuntimeError, kRange},
        {Op::ToBytePointer, nullptr, 10, 0, Fails::InvalidArgument, kEmpty},
        {Op::ToBool, u"1", 0, 1, Fails::No, nullptr},
        {Op::ToBool, u"true", 0, 1, Fails::No, nullptr},
        {Op::ToBool, u"0", 0, 0, Fails::No, nullptr},
        {Op::ToBool, u"false", 0, 0, Fails::No, nullptr},
        {Op::ToBool, u"", 0, 0, Fails::No, nullptr},
        {Op::ToBool, nullptr, 0, 0, Fails::No, nullptr},
        {Op::ToBool, u"TRUE", 0, 0, Fails::RuntimeError, kFormat},
        {Op::ToBool, u" 1", 0, 0, Fails::RuntimeError, kFormat},
    };
    for (const ParseCase& c : cases)
    {
        // A null text is printed as "(null)", which keeps it apart from the row with an empty
        // text.
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << ", text \""
                                        << (c.text ? static_cast<const char*>(_bstr_t(c.text)) : "(null)")
                                        << "\", base " << c.base);
        const Outcome outcome = Capture([&] { return Convert(c.op, c.text, c.base); });
        EXPECT_EQ(outcome.fails, c.fails);
        // A std::string must not be compared with a null pointer, so rows without a failure text
        // compare with "".
        EXPECT_EQ(outcome.what, c.what ? c.what : "");
        // After an exception the outcome still holds its initial 0, which says nothing about the
        // conversion.
        if (c.fails == Fails::No)
        {
            EXPECT_EQ(outcome.value, c.value);
        }
    }
}

TEST(CConversionsTest, ValueToText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The conversions run while the table is built, so an exception from one of them ends the test
    // before any row is compared. For a VARIANT_BOOL only -1 is true, and 1 gives VARIANT_FALSE.
    // Doubles carry up to 18 significant digits without trailing zeros, so 0.1 shows its binary
    // rounding and 1.5 stays short. The lowest long is written as a subtraction because 2147483648
    // does not fit a 32-bit literal.
    const struct
    {
        _bstr_t text;
        const char16_t* expected;
    } cases[] = {
        {CConversions::bool_to_string(true), u"1"},
        {CConversions::bool_to_string(false), u"0"},
        {CConversions::variant_bool_to_string(-1), u"VARIANT_TRUE"},
        {CConversions::variant_bool_to_string(1), u"VARIANT_FALSE"},
        {CConversions::variant_bool_to_string(0), u"VARIANT_FALSE"},
        {CConversions::long_to_string(-2147483647 - 1), u"-2147483648"},
        {CConversions::ulong_to_string(4294967295u), u"4294967295"},
        {CConversions::int_to_string(-5), u"-5"},
        {CConversions::uint_to_string(4294967295u), u"4294967295"},
        {CConversions::byte_to_string(255), u"255"},
        {CConversions::double_to_string(0.1), u"0.100000000000000006"},
        {CConversions::double_to_string(1.5), u"1.5"},
        {CConversions::double_to_string(nan), u"1.#QNAN"},
        {CConversions::double_to_string(inf), u"1.#INF"},
        {CConversions::double_to_string(-inf), u"-1.#INF"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<const char*>(_bstr_t(c.expected)));
        // Comparing views includes the length, so characters after the expected text would be
        // noticed.
        EXPECT_EQ(c.text.view(), std::u16string_view(c.expected));
    }
}

TEST(CConversionsTest, HexTextToBytes)
{
    const struct
    {
        // A std::u16string can hold a terminator in the middle. Those rows pass the length
        // explicitly, and their literals are split so that "\0" followed by a digit is not read as
        // one longer octal escape.
        std::u16string text;
        // With true, the text ends at its first terminator: "0A", NUL, "1" gives the byte 10. With
        // false the same four units are all digits to be parsed, and the NUL is a format error.
        // The evenness test applies after the cut, since three units starting with NUL give no
        // bytes and no error.
        bool cutAtTerminator;
        std::vector<BYTE> bytes;
        Fails fails;
        // An odd number of digits is an invalid argument, while a pair with a non-digit is a
        // format error. Blanks, signs and "0x" are refused here, unlike in the number conversions
        // above.
        const char* what;
    } cases[] = {
        {u"0A1b", false, {10, 27}, Fails::No, nullptr},
        {u"00FFfF80", false, {0, 255, 255, 128}, Fails::No, nullptr},
        {u"", false, {}, Fails::No, nullptr},
        {u"0A1", false, {}, Fails::InvalidArgument, "Invalid argument at CConversions::to_byte_array"},
        {u"zz", false, {}, Fails::RuntimeError, kFormat},
        {u"0Azz", false, {}, Fails::RuntimeError, kFormat},
        {u" 1", false, {}, Fails::RuntimeError, kFormat},
        {u"+1", false, {}, Fails::RuntimeError, kFormat},
        {u"-1", false, {}, Fails::RuntimeError, kFormat},
        {u"0x", false, {}, Fails::RuntimeError, kFormat},
        {std::u16string(u"0A\0"
                        u"1",
                        4),
         true,
         {10},
         Fails::No,
         nullptr},
        {std::u16string(u"0A\0"
                        u"1",
                        4),
         false,
         {},
         Fails::RuntimeError,
         kFormat},
        {std::u16string(u"\0"
                        u"0A",
                        3),
         true,
         {},
         Fails::No,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text \"" << static_cast<const char*>(_bstr_t(c.text)) << "\" ("
                                        << c.text.size() << " units), cut " << c.cutAtTerminator);
        // Built from a view with its length, so that embedded terminators reach the conversion.
        const _bstr_t text{std::u16string_view(c.text)};
        // A start value that is plainly wrong shows whether the count is set for an empty text
        // too.
        DWORD count = 12345;
        std::vector<BYTE> bytes;
        const Outcome outcome = Capture([&] {
            std::unique_ptr<BYTE[]> array = CConversions::to_byte_array(text, count, c.cutAtTerminator);
            // No bytes means a null array, and a null array means no bytes; callers may test
            // either one.
            EXPECT_EQ(array == nullptr, count == 0);
            // With a null array and count 0 this is an empty range, so the vector stays empty.
            bytes.assign(array.get(), array.get() + count);
            // Capture stores what the call returns, so the lambda needs a value even though nobody
            // looks at it.
            return 0;
        });
        EXPECT_EQ(outcome.fails, c.fails);
        EXPECT_EQ(outcome.what, c.what ? c.what : "");
        if (c.fails == Fails::No)
        {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

} // namespace
