// The simulated transmitters' own commands.
#include "host/SimTransmitter.h"

#include "devices/DeviceCommandSet.h"
#include "host/HartData.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

using Request = std::span<const BYTE>;

constexpr BYTE kDegreesCelsius = 32;
constexpr BYTE kPercent = 57;
constexpr BYTE kMilliampere = 39;
constexpr BYTE kMillivoltUnit = 0x24;
constexpr BYTE kOhmUnit = 0x25;
// Highest sensor type code whose trim unit is Ohm; SensorUnitLocked gives the codes above it mV.
constexpr BYTE kLastOhmSensor = 125;
constexpr BYTE kCurrentInputSensor = 249;
constexpr size_t kOrderingCodeLength = 24;

/// The codes of the sensor types the transmitters know.
constexpr BYTE kSensorTypes[] = {0,   1,   2,   3,   12,  13,  14,  15,  22,  23,  63,  91,
                                 92,  103, 104, 105, 106, 107, 128, 129, 130, 131, 132, 133,
                                 134, 136, 137, 138, 139, 140, 141, 142, 143, 148, 249};

// A free function on the model, because the base class initializer needs the revision before
// m_model has been set. A value outside the enumerators falls through to revision 1.
std::uint8_t DeviceRevision(CSimTransmitter::Model model)
{
    switch (model)
    {
    case CSimTransmitter::Model::TMX310: return 1;
    case CSimTransmitter::Model::TMX330: return 2;
    case CSimTransmitter::Model::TMX370: return 3;
    }
    return 1;
}

std::u16string_view ModelName(CSimTransmitter::Model model)
{
    switch (model)
    {
    case CSimTransmitter::Model::TMX310: return DeviceCommandSet::kModelNameTMX310;
    case CSimTransmitter::Model::TMX330: return DeviceCommandSet::kModelNameTMX330;
    case CSimTransmitter::Model::TMX370: return DeviceCommandSet::kModelNameTMX370;
    }
    return DeviceCommandSet::kModelNameTMX330;
}

// Swaps the first two characters of the model name for "TMX" and appends a fixed suffix. A
// five-character name gives 3 + 3 + 12 = 18 characters, which fits the 24 of command 144. substr
// throws when the name has fewer than two characters.
std::u16string OrderingCode(CSimTransmitter::Model model)
{
    return u"TMX" + std::u16string(ModelName(model).substr(2)) + u"-HT-PT100-4W";
}

// Codes 0 to 3 and 0xFF are accepted; command 139 applies this to both of its bytes.
bool IsDisplayCode(BYTE code)
{
    return code <= 3 || code == 0xFF;
}

} // namespace

// Fills the stored fields as the bytes their read commands will return, then registers the
// handlers. Each block built in `bytes` must be exactly as long as the array it is copied into,
// since std::copy does not check the destination: four floats for 16 bytes, 3 + 8 for 11, twice 1
// + 8 for 18.
CSimTransmitter::CSimTransmitter(CSimTransmitter::Model model, const CSimDeviceOptions& options)
    : CSimHartDevice({kDeviceType, DeviceRevision(model), 4}, options), m_model(model)
{
    std::vector<BYTE> bytes;
    for (const float value : {3.9083e-3f, -5.775e-7f, -4.183e-12f, 100.0f})
        HartData::AppendFloat(bytes, value);
    std::copy(bytes.begin(), bytes.end(), m_vanDusen.begin());
    // Function 0, two points and degC, followed by the limits 0 and 100. The assignment also
    // discards the constants left in the scratch vector.
    bytes = {0, 2, kDegreesCelsius};
    HartData::AppendFloat(bytes, 0.0f);
    HartData::AppendFloat(bytes, 100.0f);
    std::copy(bytes.begin(), bytes.end(), m_table.begin());
    bytes.clear();
    for (int relay = 0; relay < 2; ++relay)
    {
        bytes.push_back(0); // off
        HartData::AppendFloat(bytes, 1.0f);
        HartData::AppendFloat(bytes, 50.0f);
    }
    std::copy(bytes.begin(), bytes.end(), m_relays.begin());
    bytes.clear();
    HartData::AppendFloat(bytes, 100.0f);
    HartData::AppendFloat(bytes, 100.0f);
    // Point 0 keeps its zero bytes, so the two points the table announces are (0, 0) and (100,
    // 100), a line that maps each value to itself.
    std::copy(bytes.begin(), bytes.end(), m_points[1].begin());
    DefineCommands();
    DefineExpandedCommands();
    DefineTableCommands();
}

// The extremes are updated under the same lock, so command 148 cannot see a new input with old
// extremes. Starting from 25 without trims, an input of 42.5 raises the maximum to 42.5 and leaves
// the minimum at 25.
void CSimTransmitter::SetProcessValue(float value)
{
    std::lock_guard lock(m_lock);
    m_processValue = value;
    TrackExtremesLocked();
}

void CSimTransmitter::SetTerminalTemperature(float value)
{
    std::lock_guard lock(m_lock);
    m_terminalTemperature = value;
    TrackExtremesLocked();
}

// Replaces the whole set; later accepted writes count on from these values.
void CSimTransmitter::SetChangeCounters(const std::array<BYTE, 12>& counters)
{
    std::lock_guard lock(m_lock);
    m_counters = counters;
}

void CSimTransmitter::SetQvAvailable(bool available)
{
    std::lock_guard lock(m_lock);
    m_qvAvailable = available;
}

// Both fields must change together: command 131 reports the code, while the flag is the protection
// state shared with the base class. Setting it here does not go through CountChange.
void CSimTransmitter::SetWriteProtected(bool on)
{
    std::lock_guard lock(m_lock);
    m_writeProtectCode = on ? 0xFF : 0x00;
    m_writeProtected = on;
}

// Computed afresh from the raw input at each call, so a new trim takes effect at once. With trims
// 0 read as 1 and 100 read as 103, an input of 50 gives 1 + 50 * 102 / 100 = 52. Unequal inputs
// are required for the line, as equal ones would divide by zero. The caller holds m_lock.
float CSimTransmitter::PrimaryValue() const
{
    const float input = m_processValue;
    if (m_lowTrim && m_highTrim && m_lowTrim->input != m_highTrim->input)
        return m_lowTrim->applied + (input - m_lowTrim->input) * (m_highTrim->applied - m_lowTrim->applied) /
                                        (m_highTrim->input - m_lowTrim->input);
    // Reached with fewer than two points or with two at the same input. The high point is used if
    // it stands alone or was taken last, otherwise the low one, which may be empty and then leaves
    // the input unchanged. A single point taken at 25 for 26 turns 40 into 41.
    const std::optional<CTrimPoint>& only = m_highTrim && (!m_lowTrim || m_highTrimLast) ? m_highTrim : m_lowTrim;
    return only ? input + (only->applied - only->input) : input;
}

// Tracks the trimmed values, not the raw inputs. The stored extreme is the first argument of
// std::min and std::max, so a NaN compares false and leaves it as it was. Call with m_lock held.
void CSimTransmitter::TrackExtremesLocked()
{
    const float primary = PrimaryValue();
    const float secondary = SecondaryValueLocked();
    m_minimumPv = std::min(m_minimumPv, primary);
    m_maximumPv = std::max(m_maximumPv, primary);
    m_minimumSv = std::min(m_minimumSv, secondary);
    m_maximumSv = std::max(m_maximumSv, secondary);
}

// Maps a write to its counter in command 142; expanded commands come with their 16-bit number.
// Commands without a case, such as 135 or 139, leave these counters alone. The counters are single
// bytes, so 255 is followed by 0.
void CSimTransmitter::CountChange(std::uint16_t command)
{
    switch (command)
    {
    case 35:
    case 36:
    case 37: ++m_counters[Scale]; break;
    case 137: ++m_counters[Function]; break;
    case 45: ++m_counters[Trim4mA]; break;
    case 46: ++m_counters[Trim20mA]; break;
    case 128:
    case 129: ++m_counters[UserTrim]; break;
    case 133: ++m_counters[FailSafe]; break;
    case 0x0480: ++m_counters[SensorType]; break;
    case 130: ++m_counters[TemperatureTrim]; break;
    case 34: ++m_counters[Damping]; break;
    case 0x0483:
    case 0x0484: ++m_counters[ColdJunction]; break;
    case 6: ++m_counters[Multidrop]; break;
    case 0x0485: ++m_counters[VanDusen]; break;
    default: break;
    }
}

// The type must be in the list and the connection between 2 and 9; the TMX310 narrows both. Type
// 12 with connection 6 passes on a TMX330 but not on a TMX310.
bool CSimTransmitter::AcceptsSensor(BYTE type, BYTE connection) const
{
    if (std::find(std::begin(kSensorTypes), std::end(kSensorTypes), type) == std::end(kSensorTypes))
        return false;
    if (connection < 2 || connection > 9)
        return false;
    if (m_model == CSimTransmitter::Model::TMX310)
        return type != kCurrentInputSensor && connection <= 4;
    return true;
}

// Follows the sensor type now stored, so a 0x0480 write can change the unit commands 128 and 129
// demand: type 12 needs 0x25, type 130 needs 0x24.
BYTE CSimTransmitter::SensorUnitLocked() const
{
    return m_sensorType <= kLastOhmSensor ? kOhmUnit : kMillivoltUnit;
}

// Moves one end of the range to the trimmed primary variable and keeps the other. Nothing is
// stored until all the refusals are past, so an error leaves the range intact. With a range of 0
// to 100, a value of 42.5 set as lower end leaves a span of 57.5 and succeeds.
BYTE CSimTransmitter::SetRangeValueToPv(bool upper)
{
    const CLimits limits = Limits();
    const float primary = PrimaryValue();
    // Written as a negation so that NaN fails here too.
    if (!(primary <= limits.upper))
        return kProcessTooHigh;
    if (primary < limits.lower)
        return kProcessTooLow;
    const float newUpper = upper ? primary : m_upperRange;
    const float newLower = upper ? m_lowerRange : primary;
    // The span must be positive: setting the upper end at 0 while the lower is 0 answers 29.
    if (!(newUpper > newLower))
        return kInvalidSpan;
    m_upperRange = newUpper;
    m_lowerRange = newLower;
    // A short span is only a warning, and the new range is already stored. A value of 5 as upper
    // end above a lower end of 0 gives a span of 5, below 10, and answers 14.
    return newUpper - newLower < limits.minimumSpan ? kSpanTooSmall : kSuccess;
}

// The handlers run with m_lock held and must not lock it again, since std::mutex is not recursive.
// They may index the request up to the minimum length given to Define without checking; a handler
// that reads further needs a larger minimum.
void CSimTransmitter::DefineCommands()
{
    using Kind = CommandKind;
    Define(1, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_unit);
        HartData::AppendFloat(data, PrimaryValue());
        return kSuccess;
    });
    Define(3, 0, Kind::Read, [this](Request, Data& data) {
        // Read once, so the current at the front and the fourth variable at the end agree.
        const float current = CurrentNowLocked();
        HartData::AppendFloat(data, current);
        data.push_back(m_unit);
        HartData::AppendFloat(data, PrimaryValue());
        data.push_back(kDegreesCelsius);
        HartData::AppendFloat(data, SecondaryValueLocked());
        data.push_back(kPercent);
        HartData::AppendFloat(data, PercentOfRangeLocked());
        data.push_back(kMilliampere);
        HartData::AppendFloat(data, m_qvAvailable ? current : std::numeric_limits<float>::quiet_NaN());
        return kSuccess;
    });
    Define(14, 0, Kind::Read, [this](Request, Data& data) {
        HartData::AppendU24(data, DeviceId()); // the sensor's serial number
        data.push_back(m_unit);
        HartData::AppendFloat(data, kUpperSensorLimit);
        HartData::AppendFloat(data, kLowerSensorLimit);
        HartData::AppendFloat(data, kMinimumSpan);
        return kSuccess;
    });
    Define(34, 4, Kind::Configuration, [this](Request request, Data& data) {
        const float damping = HartData::Float(request, 0);
        // NaN fails this comparison and answers too small; 0 and 60 themselves are accepted.
        if (!(damping >= 0.0f))
            return kTooSmall;
        if (!(damping <= 60.0f))
            return kTooLarge;
        m_damping = damping;
        return Echo(request, 4, data);
    });
    Define(36, 0, Kind::Configuration, [this](Request, Data&) { return SetRangeValueToPv(true); });
    Define(37, 0, Kind::Configuration, [this](Request, Data&) { return SetRangeValueToPv(false); });
    Define(48, 0, Kind::Read, [this](Request, Data& data) {
        // Sizes the answer first, as the indexed writes below need existing elements; the bytes
        // not set stay 0.
        data.assign(14, 0);
        data[0] = DeviceSpecificStatusLocked();
        data[6] = ExtendedStatusLocked();
        data[8] = StandardizedStatusLocked();
        return kSuccess;
    });
    // Sensor trims: the unit must be that of the sensor family.
    for (const BYTE command : {BYTE{128}, BYTE{129}})
        Define(command, 5, Kind::Configuration, [this, command](Request request, Data& data) {
            if (request[0] != SensorUnitLocked())
                return kInvalidSelection;
            (command == 128 ? m_lowTrim : m_highTrim) = CTrimPoint{m_processValue, HartData::Float(request, 1)};
            // Decides in PrimaryValue only when both points share one input. The point itself
            // holds the raw input rather than the corrected value, so repeated trims do not build
            // on each other.
            m_highTrimLast = command == 129;
            return Echo(request, 5, data);
        });
    Define(130, 5, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] != kDegreesCelsius)
            return kInvalidSelection;
        // Measured from the untrimmed terminal temperature, so a new trim replaces the old one. At
        // 25 degC, applying 26 gives an offset of 1, and applying 26.5 afterwards gives 1.5, not
        // 0.5 more on top.
        m_temperatureOffset = HartData::Float(request, 1) - m_terminalTemperature;
        return Echo(request, 5, data);
    });
    Define(131, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(m_writeProtectCode);
        return kSuccess;
    });
    // ProtectCommand names this command, which is how a protected device can be unprotected by
    // command. Other values than the two codes are refused, keeping code and flag in step.
    Define(132, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] != 0x00 && request[0] != 0xFF)
            return kInvalidSelection;
        m_writeProtectCode = request[0];
        m_writeProtected = request[0] == 0xFF;
        return Echo(request, 1, data);
    });
    Define(133, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] > 1)
            return kInvalidSelection;
        m_alarmCode = request[0];
        return Echo(request, 1, data);
    });
    Define(138, 0, Kind::Read, [this](Request, Data& data) { return Append(m_display, data); });
    Define(139, 2, Kind::Configuration, [this](Request request, Data& data) {
        if (!IsDisplayCode(request[0]) || !IsDisplayCode(request[1]))
            return kInvalidSelection;
        Store(m_display, request);
        return Echo(request, 2, data);
    });
    Define(140, 0, Kind::Read, [this](Request, Data& data) { return Append(m_relays, data); });
    Define(141, 18, Kind::Configuration, [this](Request request, Data& data) {
        // Each relay takes nine bytes, a mode and two floats, so the modes are at offsets 0 and 9.
        // The floats are stored without a check.
        if (request[0] > 3 || request[9] > 3)
            return kInvalidSelection;
        Store(m_relays, request);
        return Echo(request, 18, data);
    });
    Define(142, 0, Kind::Read, [this](Request, Data& data) { return Append(m_counters, data); });
    // An action rather than a configuration write, so clearing the counters is not itself counted
    // as a change.
    Define(143, 1, Kind::Action, [this](Request request, Data& data) {
        if (request[0] != DeviceCommandSet::kTransmitterResetCountersConfirmation)
            return kInvalidSelection;
        m_counters.fill(0);
        return Echo(request, 1, data);
    });
    Define(144, 0, Kind::Read, [this](Request, Data& data) {
        HartData::AppendAscii(data, OrderingCode(m_model), kOrderingCodeLength);
        return kSuccess;
    });
    Define(145, 1, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] != DeviceCommandSet::kTransmitterRestoreTrimConfirmation)
            return kInvalidSelection;
        // With both points gone PrimaryValue returns the raw input. m_highTrimLast may keep its
        // value, because the next trim sets it before it can matter.
        m_lowTrim.reset();
        m_highTrim.reset();
        m_temperatureOffset = 0.0f;
        return Echo(request, 1, data);
    });
    Define(146, 0, Kind::Read, [this](Request, Data& data) { return Append(m_specialUnit, data); });
    Define(147, 5, Kind::Configuration, [this](Request request, Data& data) {
        Store(m_specialUnit, request);
        return Echo(request, 5, data);
    });
    Define(148, 0, Kind::Read, [this](Request, Data& data) {
        // The order is the answer's layout: minimum and maximum of the primary variable, then of
        // the secondary.
        for (const float value : {m_minimumPv, m_maximumPv, m_minimumSv, m_maximumSv})
            HartData::AppendFloat(data, value);
        return kSuccess;
    });
    Define(150, 0, Kind::Read, [this](Request, Data& data) {
        // 0 is installed, 1 not installed: relay, then meter.
        data.push_back(m_model == CSimTransmitter::Model::TMX330 ? 0 : 1);
        data.push_back(m_model == CSimTransmitter::Model::TMX370 ? 0 : 1);
        return kSuccess;
    });
    Define(204, 1, Kind::Read, [this](Request request, Data& data) {
        if (request[0] != DeviceCommandSet::kModelNameRequest)
            return kInvalidSelection;
        data.push_back(request[0]);
        HartData::AppendAscii(data, ModelName(m_model), 5);
        return kSuccess;
    });
}

// The handlers see the request without the 16-bit number, and the minimum lengths count from
// there. A command 31 request of 04 80 00 0C 04 reaches 0x0480 as 00 0C 04: type 12, connection 4.
void CSimTransmitter::DefineExpandedCommands()
{
    using Kind = CommandKind;
    // Each answer's first byte (after the expanded number) is 0, as in the requests.
    Define(0x0401, 0, Kind::Read, [this](Request, Data& data) {
        data.insert(data.end(), {0, m_sensorType, m_sensorConnection});
        return kSuccess;
    });
    Define(0x0402, 0, Kind::Read, [this](Request, Data& data) {
        // Four leading bytes, then the manual value as its four stored bytes, eight in total.
        data.insert(data.end(), {0, 0, m_coldJunction, kDegreesCelsius});
        return Append(m_manualColdJunction, data);
    });
    Define(0x0403, 0, Kind::Read, [this](Request, Data& data) {
        data.push_back(0);
        return Append(m_vanDusen, data);
    });
    Define(0x0480, 3, Kind::Configuration, [this](Request request, Data& data) {
        if (!AcceptsSensor(request[1], request[2]))
            return kInvalidSelection;
        m_sensorType = request[1];
        m_sensorConnection = request[2];
        return Echo(request, 3, data);
    });
    Define(0x0483, 2, Kind::Configuration, [this](Request request, Data& data) {
        if (request[1] != 1 && request[1] != 2 && request[1] != 250)
            return kInvalidSelection;
        m_coldJunction = request[1];
        return Echo(request, 2, data);
    });
    Define(0x0484, 6, Kind::Configuration, [this](Request request, Data& data) {
        if (request[1] != kDegreesCelsius)
            return kInvalidSelection;
        // Skips the leading byte and the unit; the float is kept as bytes, so 0x0402 returns
        // exactly what was written.
        std::copy_n(request.begin() + 2, 4, m_manualColdJunction.begin());
        return Echo(request, 6, data);
    });
    Define(0x0485, 17, Kind::Configuration, [this](Request request, Data& data) {
        // Skips the leading byte; the four constants are stored in the order 0x0403 returns them.
        std::copy_n(request.begin() + 1, 16, m_vanDusen.begin());
        return Echo(request, 17, data);
    });
}

void CSimTransmitter::DefineTableCommands()
{
    using Kind = CommandKind;
    Define(134, 1, Kind::Read, [this](Request request, Data& data) {
        // Points are numbered from 0, so with five of them index 4 is the last; the check must
        // precede the array access.
        if (request[0] >= m_points.size())
            return kInvalidSelection;
        data.push_back(request[0]);
        return Append(m_points[request[0]], data);
    });
    Define(135, 9, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] >= m_points.size())
            return kInvalidSelection;
        std::copy_n(request.begin() + 1, 8, m_points[request[0]].begin());
        return Echo(request, 9, data);
    });
    Define(136, 0, Kind::Read, [this](Request, Data& data) { return Append(m_table, data); });
    // The request has the layout of m_table: function, number of points, unit, lower and upper
    // limit. The limits are stored unchecked and the points themselves are written separately by
    // command 135.
    Define(137, 11, Kind::Configuration, [this](Request request, Data& data) {
        if (request[0] > 1 || !IsUnitCode(request[2]))
            return kInvalidSelection;
        // This is a count, not an index, so 5 is allowed here although command 135 refuses it as a
        // point number.
        if (request[1] > m_points.size())
            return kTooLarge;
        if (request[1] < 1)
            return kTooSmall;
        Store(m_table, request);
        return Echo(request, 11, data);
    });
}
