// Fuzz target: the class registry file reader (ParseClassRegistryFile), the
// text through which CoCreateInstance finds a class's library.
//
// Promises checked: a text is read whole or not at all (a refused one leaves
// the file empty and names its problem); registration data that may be
// written formats to a text that reads back and formats again to the same
// text, with the ProgID keys its classes give.
#include "FuzzSupport.h"

#include "platform/com/ClassRegistryFile.h"

namespace {

bool IsEmpty(const ClassRegistryFile& file)
{
    const RegistrationData& data = file.data;
    return file.progIds.empty() && data.moduleName.empty() && data.modulePath.empty() && data.appIdName.empty() &&
           data.appIdModuleKey.empty() && data.classes.empty() && data.typeLibraries.empty() && data.appId == GUID{};
}

bool SameProgIds(const std::vector<ProgIdRegistration>& a, const std::vector<ProgIdRegistration>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].progId != b[i].progId || a[i].name != b[i].name || a[i].clsid != b[i].clsid ||
            a[i].curVer != b[i].curVer)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClassRegistryFile file;
    std::string problem;
    if (!ParseClassRegistryFile(fuzz::BytesOf(data, size), file, problem))
    {
        FUZZ_CHECK(IsEmpty(file), "a refused file leaves part of a registration");
        FUZZ_CHECK(!problem.empty(), "a refused file names no problem");
        return 0;
    }
    if (!CheckRegistrationData(file.data).empty())
        return 0;

    const std::string text = FormatClassRegistryFile(file.data);
    ClassRegistryFile again;
    FUZZ_CHECK_TEXT(ParseClassRegistryFile(text, again, problem), "a written registration does not read back",
                    Utf8ToUtf16(problem + "\n" + text));
    FUZZ_CHECK_TEXT(FormatClassRegistryFile(again.data) == text, "a written registration reads back as another",
                    Utf8ToUtf16(text));
    FUZZ_CHECK(SameProgIds(again.progIds, ProgIdsOf(again.data)), "a written registration has other ProgID keys");
    return 0;
}
