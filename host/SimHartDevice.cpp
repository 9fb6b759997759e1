// The common commands of the simulated devices and the rules they all follow.
#include "host/SimHartDevice.h"

#include "host/HartData.h"

#include <algorithm>
#include <atomic>

namespace {

// Answers HART commands from a table of handlers over the device's state. Execute is the one way
// in for a request: under m_lock it finds the handler, checks length and write protection, runs
// it, does the bookkeeping of accepted configuration writes and adds the status byte. Handlers and
// the methods ending in Locked rely on that lock being held, while the public getters and setters
// take it themselves. Status and loop current are not stored but worked out on demand from the
// primary value, the range and the output mode, with subclasses supplying the value, limits and
// alarm current.
constexpr std::uint8_t kExpandedCommand = 31;
constexpr std::uint16_t kManufacturer = 0x6B15; // manufacturer and private label
constexpr BYTE kUniversalRevision = 7;
constexpr BYTE kSoftwareRevision = 12;
constexpr BYTE kHardwareByte = 0x28; // hardware revision 5, Bell 202 current
constexpr BYTE kRequestPreambles = 5;
constexpr BYTE kProfile = 1;
constexpr std::uint32_t kFirstDeviceId = 0x100001;

std::atomic<std::uint32_t> g_nextDeviceId{kFirstDeviceId};

// Command 0 has three bytes for the id, so a requested 0x1000001 becomes 0x000001. Zero asks for
// the next number of a process-wide counter, which is atomic because devices may be created on
// several threads.
std::uint32_t TakeDeviceId(std::uint32_t requested)
{
    if (requested != 0)
        return requested & 0xFFFFFF;
    return g_nextDeviceId.fetch_add(1) & 0xFFFFFF;
}

} // namespace

// Commands 35 and 44 refuse a code outside these ranges, such as 0, 145 or 161.
bool CSimHartDevice::IsUnitCode(BYTE code) noexcept
{
    // The codes of the engineering-unit table the user interfaces know.
    return (code >= 1 && code <= 144) || (code >= 150 && code <= 153) || code == 160 || (code >= 162 && code <= 168) ||
           (code >= 235 && code <= 239) || (code >= 250 && code <= 253);
}

CSimHartDevice::CSimHartDevice(const CIdentity& identity, const CSimDeviceOptions& options)
    : m_identity(identity), m_deviceId(TakeDeviceId(options.deviceId)),
      m_manufacturerId(options.manufacturerId != 0 ? options.manufacturerId : kManufacturer),
      m_pollingAddress(options.pollingAddress)
{
    // Blank packed texts (four blanks in three bytes) and the date 1/1/2021.
    for (size_t index = 0; index < m_message.size(); index += 3)
    {
        // A blank is 100000 in six bits; four of them in a row make 10000010 00001000 00100000.
        m_message[index] = 0x82;
        m_message[index + 1] = 0x08;
        m_message[index + 2] = 0x20;
    }
    // Eighteen is a multiple of three, so the copy ends on a whole group of blanks.
    std::copy_n(m_message.begin(), 18, m_tagDescriptorDate.begin());
    m_tagDescriptorDate[18] = 1;
    m_tagDescriptorDate[19] = 1;
    // The year counts from 1900: 2021 - 1900 = 121.
    m_tagDescriptorDate[20] = 121;
    // The long tag is not packed, so a blank is a plain 0x20 byte here.
    m_longTag.fill(0x20);
    DefineCommonCommands();
}

// A second definition of a number replaces the first. The table is filled in constructors, without
// the lock, while no other thread can reach the device.
void CSimHartDevice::Define(std::uint16_t number, size_t minimumRequest, CommandKind kind, Handler handler)
{
    m_commands[number] = CCommand{minimumRequest, kind, std::move(handler)};
}

// The request must hold at least `count` bytes; callers pass the minimum length they gave to
// Define, which Execute has checked. Surplus request bytes are not echoed.
BYTE CSimHartDevice::Echo(Request request, size_t count, Data& data)
{
    data.insert(data.end(), request.begin(), request.begin() + static_cast<std::ptrdiff_t>(count));
    return kSuccess;
}

// The lock is held from lookup to reply, so a command and its status byte see one consistent
// state. A refusal is an ordinary reply with a code and a status but no data.
CHartReply CSimHartDevice::Execute(BYTE command, std::span<const BYTE> request)
{
    std::lock_guard lock(m_lock);
    CHartReply reply;
    std::uint16_t number = command;
    Request body = request;
    const CCommand* found = nullptr;
    if (command == kExpandedCommand)
    {
        // Without two bytes there is no expanded number to look up. This early answer also uses up
        // the pending cold start, as every other answer does.
        if (request.size() < 2)
        {
            reply.code = kTooFewDataBytes;
            reply.status = StatusLocked();
            m_coldStartPending = false;
            return reply;
        }
        // The number is taken off the front, so a handler's minimum length and byte positions
        // count from the data behind it.
        number = HartData::U16(request, 0);
        body = request.subspan(2);
    }
    // Command 31 carrying the number 35 is therefore answered as not implemented, although 35
    // itself is defined.
    const auto entry = m_commands.find(number);
    // Direct numbers stay below 256, expanded ones above.
    if (entry != m_commands.end() && (command == kExpandedCommand) == (number > 0xFF))
        found = &entry->second;

    // The first failing check decides the code: unknown command, then length, then write
    // protection, then the handler's own tests. The length test must come before the handler,
    // which reads its bytes unchecked. The protect command is exempt so that protection can be
    // lifted.
    if (!found)
        reply.code = kNotImplemented;
    else if (body.size() < found->minimumRequest)
        reply.code = kTooFewDataBytes;
    else if (found->kind != CommandKind::Read && m_writeProtected && number != ProtectCommand())
        reply.code = kWriteProtected;
    else
    {
        // Command 6 also sets the loop current mode. Comparing addresses keeps a write that
        // changes only the mode out of CountChange, though it still counts as a configuration
        // change.
        const BYTE addressBefore = m_pollingAddress;
        reply.code = found->run(body, reply.data);
        // A warning counts as acceptance, so its data and bookkeeping are kept as for success. Any
        // other code discards whatever the handler had appended.
        const bool accepted = reply.code == kSuccess || IsWarning(reply.code);
        if (!accepted)
            reply.data.clear();
        else if (found->kind == CommandKind::Configuration)
        {
            m_configurationChanged = true;
            ++m_configurationChanges;
            if (number != 6 || m_pollingAddress != addressBefore)
                CountChange(number);
        }
        // An expanded reply repeats its number ahead of the data; a reply without data stays
        // empty.
        if (command == kExpandedCommand && !reply.data.empty())
        {
            Data prefixed;
            HartData::AppendU16(prefixed, number);
            prefixed.insert(prefixed.end(), reply.data.begin(), reply.data.end());
            reply.data = std::move(prefixed);
        }
    }
    // Built after the handler ran, so the answer to a configuration write already shows the
    // change, and before the cold start is cleared, so that bit appears in exactly one answer.
    reply.status = StatusLocked();
    m_coldStartPending = false;
    if (m_resetRequested)
    {
        // The reset takes effect once it has been answered: fixed mode ends, the
        // configuration stays, the next answer reports the cold start.
        m_resetRequested = false;
        m_fixedCurrent.reset();
        m_coldStartPending = true;
    }
    return reply;
}

BYTE CSimHartDevice::PollingAddress() const
{
    std::lock_guard lock(m_lock);
    return m_pollingAddress;
}

std::uint32_t CSimHartDevice::DeviceId() const
{
    return m_deviceId;
}

// Unlike Execute, this leaves a pending cold start in place for the next command to report.
BYTE CSimHartDevice::Status() const
{
    std::lock_guard lock(m_lock);
    return StatusLocked();
}

float CSimHartDevice::LoopCurrent() const
{
    std::lock_guard lock(m_lock);
    return CurrentNowLocked();
}

void CSimHartDevice::SetMalfunction(bool on)
{
    std::lock_guard lock(m_lock);
    m_malfunction = on;
}

void CSimHartDevice::SetAdditionalStatus(BYTE deviceSpecific, BYTE extended, BYTE standardized)
{
    std::lock_guard lock(m_lock);
    // Only the low three bits are kept: 0x0F is stored as 0x07.
    m_deviceSpecificStatus = deviceSpecific & 0x07;
    m_extendedStatus = extended;
    m_standardizedStatus = standardized;
}

BYTE CSimHartDevice::StatusLocked() const
{
    BYTE status = 0;
    const float value = PrimaryValue();
    const CLimits limits = Limits();
    // Written as a negation so that a value that is not a number also counts as out of limits.
    if (!(value >= limits.lower && value <= limits.upper))
        status |= kStatusPvOutOfLimits;
    // Only a current that follows the range can saturate; a fixed or alarm current leaves the flag
    // false.
    bool saturated = false;
    (void)CurrentLocked(&saturated);
    if (saturated)
        status |= kStatusOutputSaturated;
    if (m_fixedCurrent)
        status |= kStatusCurrentFixed;
    if (m_deviceSpecificStatus != 0 || m_extendedStatus != 0 || m_standardizedStatus != 0)
        status |= kStatusMoreStatus;
    if (m_coldStartPending)
        status |= kStatusColdStart;
    if (m_configurationChanged)
        status |= kStatusConfigurationChanged;
    if (m_malfunction)
        status |= kStatusMalfunction;
    return status;
}

// Writes `*saturated` only when it limits the current, so the caller must set it to false first.
float CSimHartDevice::NormalCurrentLocked(bool* saturated) const
{
    // With a range of 0 to 100, a value of 50 gives 4 + 16 * 0.5 = 12 mA. WriteRange accepts only
    // an upper value above the lower one, which keeps the divisor from being zero.
    const float current = 4.0f + 16.0f * (PrimaryValue() - m_lowerRange) / (m_upperRange - m_lowerRange);
    if (current >= kMinimumCurrent && current <= kMaximumCurrent)
        return current;
    *saturated = true;
    // A current that is not a number fails both comparisons and ends up at the minimum.
    return current > kMaximumCurrent ? kMaximumCurrent : kMinimumCurrent;
}

// The order is the priority: a fixed current wins over the 4 mA of a switched-off loop current
// mode, that over the alarm, and the alarm over the measured value.
float CSimHartDevice::CurrentLocked(bool* saturated) const
{
    *saturated = false;
    if (m_fixedCurrent)
        return *m_fixedCurrent;
    if (!m_loopCurrentMode)
        return 4.0f;
    if (const std::optional<float> alarm = AlarmCurrent())
        return *alarm;
    return NormalCurrentLocked(saturated);
}

float CSimHartDevice::CurrentNowLocked() const
{
    bool saturated = false;
    return CurrentLocked(&saturated);
}

// Not limited, unlike the current: a value of 150 on a range of 0 to 100 reads 150 percent.
float CSimHartDevice::PercentOfRangeLocked() const
{
    return 100.0f * (PrimaryValue() - m_lowerRange) / (m_upperRange - m_lowerRange);
}

void CSimHartDevice::DefineCommonCommands()
{
    using Kind = CommandKind;
    Define(0, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(0xFE);
        HartData::AppendU16(data, m_identity.deviceType);
        data.push_back(kRequestPreambles);
        data.push_back(kUniversalRevision);
        data.push_back(m_identity.deviceRevision);
        data.push_back(kSoftwareRevision);
        data.push_back(kHardwareByte);
        data.push_back(0); // flags
        HartData::AppendU24(data, m_deviceId);
        data.push_back(m_responsePreambles);
        data.push_back(m_identity.maxDeviceVariables);
        HartData::AppendU16(data, m_configurationChanges);
        data.push_back(m_extendedStatus);
        HartData::AppendU16(data, m_manufacturerId);
        HartData::AppendU16(data, kManufacturer); // the private label distributor
        data.push_back(kProfile);
        return kSuccess;
    });
    Define(2, 0, Kind::Read, [this](Request, Data& data) {
        HartData::AppendFloat(data, CurrentNowLocked());
        HartData::AppendFloat(data, PercentOfRangeLocked());
        return kSuccess;
    });
    Define(6, 2, Kind::Configuration, [this](Request request, Data& data) {
        // Both bytes are checked before either is stored, so a refused request changes neither
        // address nor mode.
        if (request[0] > 63)
            return kInvalidSelection;
        if (request[1] > 1)
            return kInvalidMode;
        m_pollingAddress = request[0];
        m_loopCurrentMode = request[1] == 1;
        return Echo(request, 2, data);
    });
    Define(7, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_pollingAddress);
        data.push_back(m_loopCurrentMode ? 1 : 0);
        return kSuccess;
    });
    Define(12, 0, Kind::Read, [this](Request, Data& data) { return Append(m_message, data); });
    Define(13, 0, Kind::Read, [this](Request, Data& data) { return Append(m_tagDescriptorDate, data); });
    Define(15, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_alarmCode);
        data.push_back(0); // transfer function: linear
        data.push_back(m_unit);
        HartData::AppendFloat(data, m_upperRange);
        HartData::AppendFloat(data, m_lowerRange);
        HartData::AppendFloat(data, m_damping);
        // Comes from the subclass; the converter returns the code last written with its command
        // 133.
        data.push_back(WriteProtectByte());
        data.push_back(250);
        data.push_back(0); // analog channel flags
        return kSuccess;
    });
    Define(16, 0, Kind::Read, [this](Request, Data& data) { return Append(m_finalAssembly, data); });
    Define(17, 24, Kind::Configuration, [this](Request request, Data& data) {
        Store(m_message, request);
        return Echo(request, 24, data);
    });
    Define(18, 21, Kind::Configuration, [this](Request request, Data& data) {
        Store(m_tagDescriptorDate, request);
        return Echo(request, 21, data);
    });
    Define(19, 3, Kind::Configuration, [this](Request request, Data& data) {
        Store(m_finalAssembly, request);
        return Echo(request, 3, data);
    });
    Define(20, 0, Kind::Read, [this](Request, Data& data) { return Append(m_longTag, data); });
    Define(22, 32, Kind::Configuration, [this](Request request, Data& data) {
        Store(m_longTag, request);
        return Echo(request, 32, data);
    });
    Define(35, 9, Kind::Configuration, [this](Request request, Data& data) { return WriteRange(request, data); });
    // As an Action it does not mark the configuration as changed, yet write protection refuses it.
    Define(40, 4, Kind::Action, [this](Request request, Data& data) { return SetFixedCurrent(request, data); });
    Define(42, 0, Kind::Action, [this](Request, Data&) {
        // Only a mark: Execute carries out the reset after the status of this reply has been
        // built.
        m_resetRequested = true;
        return kSuccess;
    });
    Define(44, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (!IsUnitCode(request[0]))
            return kInvalidSelection;
        m_unit = request[0];
        return Echo(request, 1, data);
    });
    Define(45, 4, Kind::Configuration,
           [this](Request request, Data& data) { return TrimCurrent(request, data, 4.0f); });
    Define(46, 4, Kind::Configuration,
           [this](Request request, Data& data) { return TrimCurrent(request, data, 20.0f); });
    Define(59, 1, Kind::Configuration, [this](Request request, Data& data) {
        // Both bounds are allowed, so 5 to 20 preambles pass.
        if (request[0] > 20)
            return kTooLarge;
        if (request[0] < 5)
            return kTooSmall;
        m_responsePreambles = request[0];
        return Echo(request, 1, data);
    });
}

// The nine bytes are the unit, then the upper and the lower value as floats at positions 1 and 5.
// Nothing is stored until every refusing check has passed, so unit and range change together or
// not at all.
BYTE CSimHartDevice::WriteRange(Request request, Data& data)
{
    const BYTE unit = request[0];
    const float upper = HartData::Float(request, 1);
    const float lower = HartData::Float(request, 5);
    if (!IsUnitCode(unit))
        return kInvalidSelection;
    const CLimits limits = Limits();
    // A value that is not a number lies above every limit.
    const auto above = [&](float value) { return !(value <= limits.upper); };
    const auto below = [&](float value) { return value < limits.lower; };
    const bool upperOut = above(upper) || below(upper);
    const bool lowerOut = above(lower) || below(lower);
    // Must come first, since the tests below would report only one of the two. With limits of
    // -10000 and 10000, 20000 and 15000 are both out, while 20000 and 0 give kUpperRangeTooHigh.
    if (upperOut && lowerOut)
        return kBothRangeValuesOut;
    if (above(lower))
        return kLowerRangeTooHigh;
    if (below(lower))
        return kLowerRangeTooLow;
    if (above(upper))
        return kUpperRangeTooHigh;
    if (below(upper))
        return kUpperRangeTooLow;
    // Equal values are refused too, because the current and the percentage divide by the span.
    if (!(upper > lower))
        return kInvalidSpan;
    m_unit = unit;
    m_upperRange = upper;
    m_lowerRange = lower;
    (void)Echo(request, 9, data);
    // The range is already stored here. With a minimum span of 0.1, a range of 0 to 0.05 takes
    // effect and answers kSpanTooSmall.
    return upper - lower < limits.minimumSpan ? kSpanTooSmall : kSuccess;
}

BYTE CSimHartDevice::SetFixedCurrent(Request request, Data& data)
{
    const float current = HartData::Float(request, 0);
    // With the loop current mode off, even the request to leave fixed mode is refused.
    if (!m_loopCurrentMode)
        return kLoopCurrentModeOff;
    // Zero ends fixed mode. The negated test after it also turns away a value that is not a
    // number, as too large.
    if (current == 0.0f)
        m_fixedCurrent.reset();
    else if (!(current <= kMaximumCurrent))
        return kTooLarge;
    else if (current < kMinimumCurrent)
        return kTooSmall;
    else
        m_fixedCurrent = current;
    // Answers the current that now flows, not the requested number: after a request of 0 with the
    // value at mid-range and no alarm, that is 12 mA.
    HartData::AppendFloat(data, CurrentNowLocked());
    return kSuccess;
}

// `nominal` is 4 or 20, both exact as floats, so the comparison is exact and an output fixed at
// 4.01 does not qualify. Fixed at 20, a measured 20.4 is stored as the gain trim, 21.5 is too
// large and 18.9 too small.
BYTE CSimHartDevice::TrimCurrent(Request request, Data& data, float nominal)
{
    // The trim is accepted only while the output is fixed at its nominal current,
    // for a measured current within 1 mA of it.
    if (!m_fixedCurrent || *m_fixedCurrent != nominal)
        return kWrongCurrentMode;
    const float measured = HartData::Float(request, 0);
    if (!(measured <= nominal + 1.0f))
        return kTooLarge;
    if (measured < nominal - 1.0f)
        return kTooSmall;
    (nominal == 4.0f ? m_zeroTrim : m_gainTrim) = measured;
    // The reply carries the fixed current, which the trim leaves as it was, not the measured
    // value.
    HartData::AppendFloat(data, *m_fixedCurrent);
    return kSuccess;
}
