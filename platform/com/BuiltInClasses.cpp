// The one list of the platform's built-in classes. A class joins by adding
// one line {CLSID, creator} below and including the header that declares it.
#include "platform/com/BuiltInClasses.h"

#include "platform/com/GlobalInterfaceTable.h"
#include "platform/xml/XMLSchemaCache.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::initializer_list<BuiltInClass> kBuiltInClasses = {
    {CLSID_StdGlobalInterfaceTable, &CreateStdGlobalInterfaceTable},
    {CLSID_DOMDocument30, &CreateDOMDocument30},
    {CLSID_XMLSchemaCache30, &CreateXMLSchemaCache30},
};

} // namespace

std::span<const BuiltInClass> GetBuiltInClasses()
{
    return {kBuiltInClasses.begin(), kBuiltInClasses.size()};
}

const BuiltInClass* FindBuiltInClass(REFCLSID clsid)
{
    auto classes = GetBuiltInClasses();
    auto found =
        std::find_if(classes.begin(), classes.end(), [&clsid](const BuiltInClass& c) { return c.clsid == clsid; });
    return found == classes.end() ? nullptr : &*found;
}
