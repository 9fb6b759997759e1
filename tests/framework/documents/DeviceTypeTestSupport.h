// Helpers of the device-type tests: device-type texts, a device type bound to
// such a text, and the failures a call raises.
//
//   CDeviceType deviceType;
//   devtest::Load(deviceType, devtest::DeviceType(u"deviceTypeId='5'", u"<fdt:VersionInformation name='A'/>"));
//   EXPECT_EQ(devtest::RaisedCode([&] { deviceType.ExtractSupportedProtocols(); }), ERR_NO_PROTOCOLS);
#pragma once

#include "tests/framework/documents/DocumentTreeSupport.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/documents/DeviceType.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace devtest {

using xmltest::Raised;
using xmltest::RaisedCode;
using xmltest::U8;

inline constexpr std::u16string_view kFdtNamespace = u"x-schema:FDTDataTypesSchema.xml";

/// A device-type document: one "fdt:DtmDeviceType" with the given attribute
/// text and children, the prefix declared on it.
inline _bstr_t DeviceType(std::u16string_view attributes, std::u16string_view children)
{
    std::u16string text(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml' ");
    text += attributes;
    text += u">";
    text += children;
    text += u"</fdt:DtmDeviceType>";
    return _bstr_t(text.c_str());
}

/// Loads `text` into `deviceType`; a failure fails the test.
inline void Load(CDeviceType& deviceType, const _bstr_t& text)
{
    try
    {
        deviceType.LoadFromXML(text);
    }
    catch (const CBaseException& e)
    {
        ADD_FAILURE() << "not loaded: " << U8(e.GetDetails());
    }
}

using xmltest::RaisedComError;

/// The what() of the std::exception that `call` raises; none when it completes.
template <class Call>
std::optional<std::string> RaisedWhat(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        return std::string(e.what());
    }
    return std::nullopt;
}

/// The value of attribute `name` of `node`; none when it is missing.
inline std::optional<std::string> AttributeOf(IXMLDOMNode* node, const std::string& name)
{
    for (const auto& [attribute, value] : doctest::Attributes(node))
        if (attribute == name)
            return value;
    return std::nullopt;
}

/// The value of attribute `name` of the first node `query` selects below the
/// element (the element itself for an empty query); none when node or
/// attribute is missing.
inline std::optional<std::string> AttributeAt(const CDeviceType& deviceType, const char16_t* query,
                                              const std::string& name)
{
    const IXMLDOMNodePtr node = query[0] ? xmltest::Select(deviceType.GetElement(), query) : deviceType.GetElement();
    return node ? AttributeOf(node, name) : std::nullopt;
}

} // namespace devtest
