// The two builds of the converter control: per deliverable its names, its ids
// and its type library. They behave alike and differ only in these values.
//
// A build is a type with one constant profile, the argument of the COM class
// template (ConverterUserCntrl.h) and of the module (ConverterModule.h).
//
//   CComObject<CConverterUserCntrlClass<PrjCNV40DTM>>::CreateInstance(&control);
#pragma once

#include "platform/com/ComTypes.h"

#include <cstdint>
#include <string_view>

struct ConverterProfile
{
    std::u16string_view deliverable; ///< library, registry module and type library: "PrjCNV40DTM"
    std::u16string_view progId;      ///< version-independent, the one the business object names
    CLSID classId;
    IID userCntrlId; ///< the build's id of `_UserCntrl`
    GUID typeLibId;
    std::uint16_t typeLibMajor; ///< the type library's version is major.0
};

/// The text both builds register under with the business object.
inline constexpr std::u16string_view kConverterRegistrationText = u"PrjNDC60DTM.UserCntrl";

/// The control of the CNV40-P DTM.
struct PrjCNV40DTM
{
    static constexpr CLSID kClassId = MakeGuid("DE5FBAFD-BBE8-4EE7-9A29-12E8A2F910B0");
    static constexpr ConverterProfile kProfile{
        .deliverable = u"PrjCNV40DTM",
        .progId = u"PrjCNV40DTM.UserCntrl",
        .classId = kClassId,
        .userCntrlId = MakeGuid("EEBDB9F7-CBCB-4E21-BCE3-9DE9BF905CB2"),
        .typeLibId = MakeGuid("5C8415D4-C3D9-4ACD-B5D5-CE8AB6EFD81A"),
        .typeLibMajor = 1,
    };
};

/// The control of the CNV40-F DTM.
struct PrjCNV40FDTM
{
    static constexpr CLSID kClassId = MakeGuid("A855C4B6-0F89-4A84-8D13-9439B5B047D8");
    static constexpr ConverterProfile kProfile{
        .deliverable = u"PrjCNV40FDTM",
        .progId = u"PrjCNV40FDTM.UserCntrl",
        .classId = kClassId,
        .userCntrlId = MakeGuid("F390B8CE-0A1F-4C30-A90F-1EB2BDDB3D79"),
        .typeLibId = MakeGuid("A21A968C-7EA0-4687-AE46-E6925CB31657"),
        .typeLibMajor = 3,
    };
};
