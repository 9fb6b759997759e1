// Fuzz target: SchemaVersion::Parse, the reader of the short version texts of
// FDT documents ("1.21" is 1.2.1).
//
// Promises checked: Parse never throws; a text without "." changes nothing;
// minor, release and build are single decimal digits; a parsed version
// compares equal to its parts and opposite to a version of other parts.
#include "FuzzSupport.h"

#include "framework/foundation/SchemaVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    SchemaVersion version;
    version.Set(7, 8, 9, 6);
    version.Parse(_bstr_t(text));
    if (text.find(u'.') == std::u16string::npos)
    {
        FUZZ_CHECK(version.Compare(7, 8, 9, 6) == 0, "a text without a dot changes the version");
        return 0;
    }
    for (int32_t part : {version.GetMinor(), version.GetRelease(), version.GetBuild()})
        FUZZ_CHECK(part >= 0 && part <= 9, "a minor, release or build part is not one digit");
    FUZZ_CHECK(version.Compare(version.GetMajor(), version.GetMinor(), version.GetRelease(), version.GetBuild()) == 0,
               "a version differs from its own parts");
    SchemaVersion other;
    other.Set(version.GetMajor(), version.GetMinor(), version.GetRelease(), (version.GetBuild() + 1) % 10);
    const int forward = version.Compare(other);
    const int backward = other.Compare(version);
    FUZZ_CHECK(forward != 0 && (forward > 0) == (backward < 0), "two versions do not compare opposite ways");
    return 0;
}
