// The simulated converters' own commands.
#include "host/SimConverter.h"

#include "devices/DeviceCommandSet.h"
#include "host/HartData.h"

#include <string_view>

namespace {

using Request = std::span<const BYTE>;

// Adds a converter's own commands to the table of CSimHartDevice and supplies the alarm current
// and change counters that the base asks for. The handlers run inside Execute, which already holds
// m_lock and has checked the request length, so they index the request directly and take no lock.
// The setters and MasterEnabled come from outside and lock for themselves. After an accepted
// configuration command Execute calls CountChange.
constexpr size_t kOrderingCodeLength = 24;

std::u16string_view OrderingCode(CSimConverter::Model model)
{
    return model == CSimConverter::Model::CNV40P ? u"CNV40-P-HART-4W" : u"CNV40-F-HART-4W";
}

bool IsVariableCode(BYTE code)
{
    return code <= 30 || (code >= 128 && code <= 131);
}

} // namespace

// The base constructor has filled the table with the common commands by now, so a number defined
// again here would replace the common handler.
CSimConverter::CSimConverter(CSimConverter::Model model, const CSimDeviceOptions& options)
    : CSimHartDevice({kDeviceType, 1, 1}, options), m_model(model)
{
    DefineCommands();
}

void CSimConverter::SetSubDeviceValue(float value)
{
    std::lock_guard lock(m_lock);
    m_subDeviceValue = value;
}

void CSimConverter::SetSubDeviceFault(bool fault)
{
    std::lock_guard lock(m_lock);
    // Only the change from no fault to fault captures the current; repeating true keeps the first
    // one. With 50 on a range of 0 to 100, 12 mA is held.
    if (fault && !m_subDeviceFault)
    {
        bool saturated = false;
        m_lastCurrent = NormalCurrentLocked(&saturated);
    }
    m_subDeviceFault = fault;
}

bool CSimConverter::MasterEnabled() const
{
    std::lock_guard lock(m_lock);
    return m_masterEnabled;
}

void CSimConverter::SetChangeCounters(const std::array<BYTE, 10>& counters)
{
    std::lock_guard lock(m_lock);
    m_counters = counters;
}

// Runs with m_lock held. No value means that the loop current goes on following the range.
std::optional<float> CSimConverter::AlarmCurrent() const
{
    if (!m_subDeviceFault)
        return std::nullopt;
    if (m_alarmCode == kLastValue)
        return m_lastCurrent;
    return m_alarmCode == 0 ? kHighAlarmCurrent : kLowAlarmCurrent;
}

// Each counter is one byte and wraps from 255 to 0.
void CSimConverter::CountChange(std::uint16_t command)
{
    switch (command)
    {
    case 6: ++m_counters[Multidrop]; break;
    case 35: ++m_counters[Range]; break;
    case 44: ++m_counters[Unit]; break;
    case 45: ++m_counters[Trim4mA]; break;
    case 46: ++m_counters[Trim20mA]; break;
    case 144: ++m_counters[OutSafePoint]; break;
    case 59: ++m_counters[Preambles]; break;
    case 129: ++m_counters[SubDeviceAddress]; break;
    case 131: ++m_counters[SubDeviceVariable]; break;
    case 133: ++m_counters[WriteProtect]; break;
    default: break;
    }
}

void CSimConverter::DefineCommands()
{
    using Kind = CommandKind;
    Define(128, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_subDeviceAddress);
        return kSuccess;
    });
    Define(129, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] > 63)
            return kInvalidSelection;
        m_subDeviceAddress = request[0];
        return Echo(request, 1, data);
    });
    Define(130, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_variableCode);
        return kSuccess;
    });
    Define(131, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (!IsVariableCode(request[0]))
            return kInvalidSelection;
        m_variableCode = request[0];
        return Echo(request, 1, data);
    });
    Define(133, 2, Kind::Configuration, [this](Request request, Data& data) {
        // Both bytes are checked before anything is stored. Execute lets this command through
        // while protection is on, or it could never be switched off again.
        if (request[1] != DeviceCommandSet::kConverterWriteProtectGuard || request[0] > 1)
            return kInvalidSelection;
        // The code is what command 15 reports; the flag is what Execute tests.
        m_writeProtectCode = request[0];
        m_writeProtected = request[0] == 1;
        return Echo(request, 2, data);
    });
    Define(140, 0, Kind::Read, [this](Request, Data& data) { return Append(m_counters, data); });
    // An Action does not mark the configuration as changed, but write protection still refuses it.
    Define(141, 1, Kind::Action, [this](Request request, Data& data) {
        if (request[0] != DeviceCommandSet::kConverterResetCountersConfirmation)
            return kInvalidSelection;
        m_counters.fill(0);
        return Echo(request, 1, data);
    });
    Define(142, 0, Kind::Read, [this](Request, Data& data) {
        HartData::AppendAscii(data, OrderingCode(m_model), kOrderingCodeLength);
        return kSuccess;
    });
    Define(144, 1, Kind::Configuration, [this](Request request, Data& data) {
        // AlarmCurrent treats every code other than 0 and kLastValue as the low alarm, so other
        // codes must not get in.
        if (request[0] > 1 && request[0] != kLastValue)
            return kInvalidSelection;
        m_alarmCode = request[0];
        return Echo(request, 1, data);
    });
    Define(146, 1, Kind::Action, [this](Request request, Data& data) {
        if (request[0] > 1)
            return kInvalidSelection;
        m_masterEnabled = request[0] == 1;
        return Echo(request, 1, data);
    });
}
