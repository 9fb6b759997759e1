// Parsing and comparison of four-part version numbers.
#include "framework/foundation/SchemaVersion.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

/// a - b without overflow, clamped to the range of int.
int Difference(int32_t a, int32_t b)
{
    // Widening comes before the subtraction: -2147483648 minus 1 would overflow 32 bits, but here
    // gives -2147483649 and is clamped to -2147483648.
    const int64_t difference = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return static_cast<int>(
        std::clamp<int64_t>(difference, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// The value of one decimal digit; 0 for any other character.
int32_t DigitValue(char16_t c)
{
    return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

} // namespace

void SchemaVersion::Set(int32_t major, int32_t minor, int32_t release, int32_t build)
{
    m_major = major;
    m_minor = minor;
    m_release = release;
    m_build = build;
}

int SchemaVersion::Compare(int32_t major, int32_t minor, int32_t release, int32_t build) const
{
    if (m_major != major)
        return Difference(m_major, major);
    if (m_minor != minor)
        return Difference(m_minor, minor);
    if (m_release != release)
        return Difference(m_release, release);
    return Difference(m_build, build);
}

int SchemaVersion::Compare(const SchemaVersion& other) const
{
    return Compare(other.m_major, other.m_minor, other.m_release, other.m_build);
}

void SchemaVersion::Parse(const _bstr_t& text)
{
    (void)StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] {
        // The throw stays inside the guarded lambda, so Log records it and Parse returns normally
        // with no part changed.
        if (!CStringUtilities::Contains(text, u"."))
            throw CBaseException(DTM_LOCATION(u"SchemaVersion::Parse"), ERR_SCHEMA_VERSION, _bstr_t());
        // Assigned only once the conversion has succeeded, so an unreadable major part leaves all
        // four parts as they were.
        m_major = CConversions::to_long(CStringUtilities::SubstringBeforeFirst(text, u"."), 10);

        const _bstr_t rest = CStringUtilities::SubstringAfterLast(text, u".");
        const std::u16string_view digits = rest.view();
        int32_t* const parts[] = {&m_minor, &m_release, &m_build};
        // Stops at the shorter of the two lengths: "21" sets minor 2 and release 1 and leaves
        // build alone, while digits after the third are ignored.
        for (std::size_t i = 0; i < std::size(parts) && i < digits.size(); ++i)
            *parts[i] = DigitValue(digits[i]);
    });
}
