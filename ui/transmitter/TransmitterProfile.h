// The three builds of the transmitter control: per deliverable its names, the
// text it registers under, its model and its ids.
//
// A build is a type with one constant profile, the argument of the COM class
// template (TransmitterUserCntrl.h) and of the module (TransmitterModule.h); its
// class id stands apart too, as a template argument needs an object of its own.
// The ids were generated once for these deliverables and must never change.
//
//   CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>   // the PrjTMX330DTM control
#pragma once

#include "ui/transmitter/TransmitterModel.h"

#include "platform/com/ComTypes.h"

#include <string_view>

struct TransmitterProfile
{
    std::u16string_view deliverable;      ///< library, registry module and type library: "PrjTMX330DTM"
    std::u16string_view progId;           ///< version-independent, the one the business object names
    std::u16string_view registrationText; ///< what Init registers the control under
    TransmitterModel model;
    CLSID classId;
    IID userCntrlId; ///< the build's id of `_UserCntrl`
    GUID typeLibId;  ///< recorded with the registration, version 1.0
};

/// The control of the TMX330 DTM.
struct PrjTMX330DTM
{
    static constexpr CLSID kClassId = MakeGuid("A635AF97-AE9F-46E8-8916-F9E1BA8B1EE5");
    static constexpr TransmitterProfile kProfile{
        .deliverable = u"PrjTMX330DTM",
        .progId = u"PrjTMX330DTM.UserCntrl",
        .registrationText = u"PrjLQT50PHDTM.UserCntrl",
        .model = TransmitterModel::TMX330,
        .classId = kClassId,
        .userCntrlId = MakeGuid("4B741AD9-8B2A-44D9-A163-ED0483EA951E"),
        .typeLibId = MakeGuid("912EDE86-70FB-426C-8013-A148EAF7637B"),
    };
};

/// The control of the TMX370 DTM.
struct PrjTMX370DTM
{
    static constexpr CLSID kClassId = MakeGuid("7CF7B5E9-ACDE-4657-B7A2-5DDD7324E365");
    static constexpr TransmitterProfile kProfile{
        .deliverable = u"PrjTMX370DTM",
        .progId = u"PrjTMX370DTM.UserCntrl",
        .registrationText = u"PrjLQT50PHDTM.UserCntrl",
        .model = TransmitterModel::TMX370,
        .classId = kClassId,
        .userCntrlId = MakeGuid("8CAC6E67-50EA-4C84-B448-494388B32EF8"),
        .typeLibId = MakeGuid("AC2EB02C-B56D-4932-A17E-DE66785D1479"),
    };
};

/// The control of the TMX310 DTM; its library is TMX310DTM, its ProgID PrjTMX310DTM's.
struct TMX310DTM
{
    static constexpr CLSID kClassId = MakeGuid("50AF0520-89DB-4DCA-9533-78B548F10792");
    static constexpr TransmitterProfile kProfile{
        .deliverable = u"TMX310DTM",
        .progId = u"PrjTMX310DTM.UserCntrl",
        .registrationText = u"PrjLQTDTM.UserCntrl",
        .model = TransmitterModel::TMX310,
        .classId = kClassId,
        .userCntrlId = MakeGuid("5DEF8F9E-33E2-4A61-B66D-E0021AD5A507"),
        .typeLibId = MakeGuid("9C199D38-38A9-4A8C-B11B-43B5BBD3B53F"),
    };
};
