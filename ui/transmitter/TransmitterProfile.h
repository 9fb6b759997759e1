// The three builds of the transmitter control: per deliverable its names, the
// text it registers under, its model, its ids, its page tree, the pages its
// re-read after a write reads back, the model name its device reports and the
// questions and commands that differ.
//
// A build is a type with one constant profile, the argument of the COM class
// template (TransmitterUserCntrl.h) and of the module (TransmitterModule.h); its
// class id stands apart too, as a template argument needs an object of its own.
// The ids were generated once for these deliverables and must never change.
//
//   CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>   // the PrjTMX330DTM control
#pragma once

#include "ui/transmitter/TransmitterModel.h"

#include "devices/DeviceCommandSet.h"
#include "devices/TransmitterRequestIds.h"

#include "platform/com/ComTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

/// One node of a build's tree, in the order it is added (its index counts from 1).
struct TreeNodeSpec
{
    std::int16_t relative;            ///< the parent's index; 0 for a root
    std::u16string_view relationship; ///< "4" (child), "" for a root
    std::u16string_view text;         ///< also the page it shows
    std::u16string_view imageKey;
};

/// A page name whose page is read back after a write, and the group that reads it.
struct ReReadPage
{
    std::u16string_view pageName;
    TransmitterReadGroup group;
};

struct TransmitterProfile
{
    std::u16string_view deliverable;      ///< library, registry module and type library: "PrjTMX330DTM"
    std::u16string_view progId;           ///< version-independent, the one the business object names
    std::u16string_view registrationText; ///< what Init registers the control under
    TransmitterModel model;
    /// The model's name as the device reports it (command 204): the HART information
    /// page names maker and family only for a device of this name.
    std::u16string_view modelName;
    CLSID classId;
    IID userCntrlId; ///< the build's id of `_UserCntrl`
    GUID typeLibId;  ///< recorded with the registration, version 1.0
    /// The configuration page the tree holds after "Table" (node 11): "Output Relay",
    /// "Display", or none (then " HART", "TRIM" and "Maintenance" move up by one).
    std::u16string_view extraConfigurationPage;
    /// The page the re-read after a write reads besides those every build reads.
    ReReadPage extraReReadPage;
    /// The question after the high-point sensor trim (write 12).
    std::u16string_view highPointTrimQuestion;
    /// The question after the current trims (writes 17 and 18).
    std::u16string_view currentTrimQuestion;
    /// The commands of the ranges set with a reference enable the Write button
    /// (otherwise it keeps the Working Range page's state).
    bool withReferenceEnablesWrite = false;
};

/// The question after the range settings with a reference and the other sensor trims.
inline constexpr std::u16string_view kTemperatureQuestion = u"Please Look at Temperature, is it correct?";

/// The build's tree, in the order the nodes are added.
std::vector<TreeNodeSpec> TreeNodes(const TransmitterProfile& profile);

/// The group the re-read after a write reads for `pageName`: "Information" 1,
/// "Working Range" 6, "Sensor Config" 4, "Callendar Van Dusen" 5, "Table" 7,
/// "Display" 8, "Conf HART" 18, "Reset Counter" 13 and the build's extra page;
/// None for any other page name.
TransmitterReadGroup ReReadGroup(const TransmitterProfile& profile, std::u16string_view pageName);

/// The control of the TMX330 DTM.
struct PrjTMX330DTM
{
    static constexpr CLSID kClassId = MakeGuid("A635AF97-AE9F-46E8-8916-F9E1BA8B1EE5");
    static constexpr TransmitterProfile kProfile{
        .deliverable = u"PrjTMX330DTM",
        .progId = u"PrjTMX330DTM.UserCntrl",
        .registrationText = u"PrjLQT50PHDTM.UserCntrl",
        .model = TransmitterModel::TMX330,
        .modelName = DeviceCommandSet::kModelNameTMX330,
        .classId = kClassId,
        .userCntrlId = MakeGuid("4B741AD9-8B2A-44D9-A163-ED0483EA951E"),
        .typeLibId = MakeGuid("912EDE86-70FB-426C-8013-A148EAF7637B"),
        .extraConfigurationPage = u"Output Relay",
        .extraReReadPage = {u"Output Relay", TransmitterReadGroup::ReadOutputRelay},
        .highPointTrimQuestion = kTemperatureQuestion,
        .currentTrimQuestion = u"Look at Current, is it correct?",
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
        .modelName = DeviceCommandSet::kModelNameTMX370,
        .classId = kClassId,
        .userCntrlId = MakeGuid("8CAC6E67-50EA-4C84-B448-494388B32EF8"),
        .typeLibId = MakeGuid("AC2EB02C-B56D-4932-A17E-DE66785D1479"),
        .extraConfigurationPage = u"Display",
        .extraReReadPage = {u"Maintenance", TransmitterReadGroup::ReadDeviceIdAndWriteProtect},
        .highPointTrimQuestion = kTemperatureQuestion,
        .currentTrimQuestion = u"Look at Current, is it correct?",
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
        .modelName = DeviceCommandSet::kModelNameTMX310,
        .classId = kClassId,
        .userCntrlId = MakeGuid("5DEF8F9E-33E2-4A61-B66D-E0021AD5A507"),
        .typeLibId = MakeGuid("9C199D38-38A9-4A8C-B11B-43B5BBD3B53F"),
        .extraConfigurationPage = u"",
        .extraReReadPage = {u"Output Relay", TransmitterReadGroup::ReadOutputRelay},
        .highPointTrimQuestion = u"Look at Temperature, is it correct?",
        .currentTrimQuestion = u"Please Look at Current, is it correct?",
        .withReferenceEnablesWrite = true,
    };
};
