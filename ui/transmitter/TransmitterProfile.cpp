// The builds' trees and re-read pages.
#include "ui/transmitter/TransmitterProfile.h"

namespace {

constexpr std::u16string_view kRoot = u"window_list";
constexpr std::u16string_view kMenu = u"forward2";
constexpr std::u16string_view kPage = u"konqueror8";
constexpr std::u16string_view kChild = u"4";

/// The pages every build reads back after a write.
constexpr ReReadPage kCommonReReadPages[] = {
    {u"Information", TransmitterReadGroup::ReadInformation},
    {u"Working Range", TransmitterReadGroup::ReadWorkingRange},
    {u"Sensor Config", TransmitterReadGroup::ReadSensorConfiguration},
    {u"Callendar Van Dusen", TransmitterReadGroup::ReadCallendarVanDusen},
    {u"Table", TransmitterReadGroup::ReadTable},
    {u"Display", TransmitterReadGroup::ReadDisplay},
    {u"Conf HART", TransmitterReadGroup::ReadHartConfiguration},
    {u"Reset Counter", TransmitterReadGroup::ReadChangeCounters},
};

} // namespace

// Parents are given as one-based positions in this list, so a parent must come before its children
// and the fixed nodes must keep their order. The optional page goes in after node 10, behind every
// parent (1, 4 and 7), so those indices hold in each build: with it " HART", "TRIM" and
// "Maintenance" are nodes 12 to 14, without it 11 to 13.
std::vector<TreeNodeSpec> TreeNodes(const TransmitterProfile& profile)
{
    // The leading space in " Sensor" and, below, " HART" keeps them apart from the information
    // pages, as a click is resolved by the text alone.
    std::vector<TreeNodeSpec> nodes = {
        {0, u"", u"OnLine Parameterize", kRoot}, // 1
        {0, u"", u"Observe", kRoot},             // 2
        {0, u"", u"Diagnosis", kRoot},           // 3
        {1, kChild, u"Information", kMenu},      // 4
        {4, kChild, u"HART", kPage},             // 5
        {4, kChild, u"Sensor", kPage},           // 6
        {1, kChild, u"Configuration", kMenu},    // 7
        {7, kChild, u" Sensor", kPage},          // 8
        {7, kChild, u"Callendar Van Dusen", kPage},
        {7, kChild, u"Table", kPage},
    };
    if (!profile.extraConfigurationPage.empty())
        nodes.push_back({7, kChild, profile.extraConfigurationPage, kPage});
    nodes.push_back({7, kChild, u" HART", kPage});
    nodes.push_back({1, kChild, u"TRIM", kMenu});
    nodes.push_back({1, kChild, u"Maintenance", kMenu});
    return nodes;
}

// Names are compared exactly and the common rows come first, so an extra page counts only under a
// name they lack: "Maintenance" gives group 10 on the TMX370 and None on the other two builds.
TransmitterReadGroup ReReadGroup(const TransmitterProfile& profile, std::u16string_view pageName)
{
    for (const ReReadPage& page : kCommonReReadPages)
        if (page.pageName == pageName)
            return page.group;
    if (profile.extraReReadPage.pageName == pageName)
        return profile.extraReReadPage.group;
    return TransmitterReadGroup::None;
}
