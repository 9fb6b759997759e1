// The transmitter control's Initialize, lists, start-up timer and view routing.
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "ui/transmitter/TransmitterLists.h"

#include "ui/common/RequestDocument.h"
#include "ui/common/UnitLists.h"

#include <iterator>

namespace {

constexpr LONG Reason(TransmitterView view)
{
    return static_cast<LONG>(view);
}

/// Replaces the items of `combo` with `items`, none selected.
template <class Items>
void Refill(ui::ComboBox& combo, const Items& items)
{
    combo.Clear();
    for (std::u16string_view item : items)
        combo.AddItem(item);
}

} // namespace

const CTransmitterUserCntrl::ViewRoute CTransmitterUserCntrl::kViewRoutes[] = {
    {Reason(TransmitterView::Information), &CTransmitterUserCntrl::ShowInformation},
    {Reason(TransmitterView::HartInformation), &CTransmitterUserCntrl::ShowHartInformation},
    {Reason(TransmitterView::SensorInformation), &CTransmitterUserCntrl::ShowSensorInformation},
    {Reason(TransmitterView::SensorConfiguration), &CTransmitterUserCntrl::ShowSensorConfiguration},
    {Reason(TransmitterView::CallendarVanDusen), &CTransmitterUserCntrl::ShowCallendarVanDusen},
    {Reason(TransmitterView::WorkingRange), &CTransmitterUserCntrl::ShowWorkingRange},
    {Reason(TransmitterView::Table), &CTransmitterUserCntrl::ShowTable},
    {Reason(TransmitterView::Display), &CTransmitterUserCntrl::ShowDisplay},
    {Reason(TransmitterView::OutputRelay), &CTransmitterUserCntrl::ShowOutputRelay},
    {Reason(TransmitterView::DeviceIdAndWriteProtect), &CTransmitterUserCntrl::ShowDeviceIdAndWriteProtect},
    {Reason(TransmitterView::ChangeCounters), &CTransmitterUserCntrl::ShowChangeCounters},
    {Reason(TransmitterView::Diagnosis), &CTransmitterUserCntrl::ShowDiagnosis},
    {Reason(TransmitterView::Observe), &CTransmitterUserCntrl::ShowObserve},
    {Reason(TransmitterView::Temperature), &CTransmitterUserCntrl::ShowTemperature},
    {Reason(TransmitterView::CalTemperature), &CTransmitterUserCntrl::ShowCalTemperature},
    {Reason(TransmitterView::Current), &CTransmitterUserCntrl::ShowCurrent},
    {Reason(TransmitterView::MaxMin), &CTransmitterUserCntrl::ShowMaxMin},
    {Reason(TransmitterView::HartConfiguration), &CTransmitterUserCntrl::ShowHartConfiguration},
    {UpdateReason::ResponseCode, &CTransmitterUserCntrl::ShowResponseCode},
};

CTransmitterUserCntrl::CTransmitterUserCntrl(const TransmitterProfile& profile) : m_profile(profile), m_controls(Form())
{
    m_controls.TimerInit.OnTimer([this] { OnTimerInit(); });
    m_controls.cmbPVUnitsFamily.OnSelect([this] { FillPVUnits(); });
    m_controls.cmbUnitTableFamily.OnSelect([this] { FillTableUnits(); });

    FillLists();
    m_controls.TimerInit.SetInterval(1200);
    m_controls.TimerInit.SetEnabled(true);
}

// ---- Lists --------------------------------------------------------------------

void CTransmitterUserCntrl::FillLists()
{
    SetPageName(u"Information");
    m_sensorFamily.clear();
    SetFixedCurrentActive(false);
    for (const ComboList& list : TransmitterLists::FixedLists(m_profile.model))
        Refill(Form().Get<ui::ComboBox>(list.combo), list.items);
}

void CTransmitterUserCntrl::FillPVUnits()
{
    Refill(m_controls.cmbPVUnits,
           UnitLists::UnitList(m_controls.cmbPVUnitsFamily.Text(), UnitLists::UnitListKind::WorkingRange));
}

void CTransmitterUserCntrl::FillTableUnits()
{
    Refill(m_controls.cmbUnitTable,
           UnitLists::UnitList(m_controls.cmbUnitTableFamily.Text(), UnitLists::UnitListKind::Table));
}

// ---- Timers -------------------------------------------------------------------

void CTransmitterUserCntrl::OnTimerInit()
{
    // Fires once; the read goes out whatever the connection state.
    m_controls.TimerInit.SetInterval(0);
    m_controls.TimerInit.SetEnabled(false);
    SetFirstConnect(true);
    SetRequestXml(RequestDocument::Build());
    SendRead(GroupId(TransmitterReadGroup::ReadInformation));
    ShowActivity(kReadingText);
    m_controls.cmdWriteParameter.SetEnabled(true);
}

// ---- Updates ------------------------------------------------------------------

const CTransmitterUserCntrl::ViewRoute* CTransmitterUserCntrl::FindRoute(LONG reason)
{
    for (const ViewRoute& route : kViewRoutes)
        if (route.reason == reason)
            return &route;
    return nullptr;
}

bool CTransmitterUserCntrl::IsViewReason(LONG reason) const
{
    return FindRoute(reason) != nullptr;
}

void CTransmitterUserCntrl::ShowView(LONG reason, const std::u16string& details)
{
    if (const ViewRoute* route = FindRoute(reason))
        (this->*route->view)(details);
}

std::u16string CTransmitterUserCntrl::DateText()
{
    return m_controls.dateBox.Text();
}

// The views fill their pages from the answers; the pages come with the views.
void CTransmitterUserCntrl::ShowInformation(const std::u16string&) {}
void CTransmitterUserCntrl::ShowHartInformation(const std::u16string&) {}
void CTransmitterUserCntrl::ShowSensorInformation(const std::u16string&) {}
void CTransmitterUserCntrl::ShowSensorConfiguration(const std::u16string&) {}
void CTransmitterUserCntrl::ShowCallendarVanDusen(const std::u16string&) {}
void CTransmitterUserCntrl::ShowWorkingRange(const std::u16string&) {}
void CTransmitterUserCntrl::ShowTable(const std::u16string&) {}
void CTransmitterUserCntrl::ShowDisplay(const std::u16string&) {}
void CTransmitterUserCntrl::ShowOutputRelay(const std::u16string&) {}
void CTransmitterUserCntrl::ShowDeviceIdAndWriteProtect(const std::u16string&) {}
void CTransmitterUserCntrl::ShowChangeCounters(const std::u16string&) {}
void CTransmitterUserCntrl::ShowDiagnosis(const std::u16string&) {}
void CTransmitterUserCntrl::ShowObserve(const std::u16string&) {}
void CTransmitterUserCntrl::ShowTemperature(const std::u16string&) {}
void CTransmitterUserCntrl::ShowCalTemperature(const std::u16string&) {}
void CTransmitterUserCntrl::ShowCurrent(const std::u16string&) {}
void CTransmitterUserCntrl::ShowMaxMin(const std::u16string&) {}
void CTransmitterUserCntrl::ShowHartConfiguration(const std::u16string&) {}
void CTransmitterUserCntrl::ShowResponseCode(const std::u16string&) {}
