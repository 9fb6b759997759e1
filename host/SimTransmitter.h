// CSimTransmitter: a simulated temperature transmitter (TMX310, TMX330 or
// TMX370) with the device-specific commands its device part and user interface
// use.
//
// Beyond the common commands of CSimHartDevice it answers 1, 3, 14, 34, 36, 37
// and 48, the expanded commands 0x0401-0x0403 (sensor, cold junction,
// Callendar-Van Dusen constants) and 0x0480, 0x0483-0x0485 (their writes)
// through command 31, and the commands 128 to 150 and 204. The primary variable
// is the process input a test sets; the secondary variable is the terminal
// temperature in degC. The sensor trims of commands 128 and 129 correct the
// primary variable: each takes the process input of that moment as the reading
// of its applied value; with both points the correction is the line through
// them, with one an offset; command 145 takes them back. The models differ in their identity, in what command 150
// reports as installed (TMX330 a relay, TMX370 a meter, TMX310 neither) and in
// the sensors the TMX310 accepts (no 4-20 mA input, connections 2 to 4 only).
// Any thread may call it.
//
//   auto transmitter = std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX370, CSimDeviceOptions{.deviceId = 7});
//   transmitter->SetProcessValue(42.5f);      // what command 1 reports
#pragma once

#include "host/SimHartDevice.h"

#include <optional>
#include <string>

class CSimTransmitter : public CSimHartDevice
{
public:
    enum class Model
    {
        TMX310,
        TMX330,
        TMX370,
    };

    /// The device type of command 0 bytes 1-2.
    static constexpr std::uint16_t kDeviceType = 0xD290;
    /// The sensor limits in the unit of the primary variable, and the minimum span.
    static constexpr float kUpperSensorLimit = 850.0f;
    static constexpr float kLowerSensorLimit = -200.0f;
    static constexpr float kMinimumSpan = 10.0f;

    explicit CSimTransmitter(Model model, const CSimDeviceOptions& options = {});

    Model GetModel() const noexcept { return m_model; }

    /// The process input: the primary variable, in its unit.
    void SetProcessValue(float value);
    /// The terminal temperature in degC, before the temperature trim's offset.
    void SetTerminalTemperature(float value);
    /// The twelve change counters of command 142, in its order.
    void SetChangeCounters(const std::array<BYTE, 12>& counters);
    /// Whether the fourth dynamic variable is available; while it is not, command 3
    /// reports it as not-a-number (7F C0 00 00), as HART devices do.
    void SetQvAvailable(bool available);
    /// Protects the device (command 131 reports 0xFF, writes answer 7) or lifts the
    /// protection, as command 132 does.
    void SetWriteProtected(bool on);

protected:
    /// The process input as the sensor trims correct it.
    float PrimaryValue() const override;
    CLimits Limits() const override { return {kUpperSensorLimit, kLowerSensorLimit, kMinimumSpan}; }
    BYTE ProtectCommand() const override { return 132; }
    BYTE WriteProtectByte() const override { return m_writeProtected ? 1 : 0; }
    void CountChange(std::uint16_t command) override;

private:
    /// A sensor trim: the process input when it was taken, and the value applied then.
    struct CTrimPoint
    {
        float input = 0;
        float applied = 0;
    };

    /// The order of the counters of command 142.
    enum Counter
    {
        Scale,
        Function,
        Trim4mA,
        Trim20mA,
        UserTrim,
        FailSafe,
        SensorType,
        TemperatureTrim,
        Damping,
        ColdJunction,
        Multidrop,
        VanDusen,
        CounterCount,
    };

    void DefineCommands();
    void DefineExpandedCommands();
    void DefineTableCommands();
    /// True when `type` and `connection` are a sensor this model accepts.
    bool AcceptsSensor(BYTE type, BYTE connection) const;
    /// The unit code (mV 0x24, Ohm 0x25) of the sensor family of the present sensor type.
    BYTE SensorUnitLocked() const;
    float SecondaryValueLocked() const { return m_terminalTemperature + m_temperatureOffset; }
    void TrackExtremesLocked();
    BYTE SetRangeValueToPv(bool upper);

    const Model m_model;
    // Guarded by m_lock.
    float m_processValue = 25.0f;
    float m_terminalTemperature = 25.0f;
    float m_temperatureOffset = 0.0f;
    float m_minimumPv = 25.0f;
    float m_maximumPv = 25.0f;
    float m_minimumSv = 25.0f;
    float m_maximumSv = 25.0f;
    BYTE m_sensorType = 12;                                           // Pt 100 IEC
    BYTE m_sensorConnection = 3;                                      // three wires
    BYTE m_coldJunction = 250;                                        // not used
    std::array<BYTE, 4> m_manualColdJunction{0x41, 0xC8, 0x00, 0x00}; // 25.0
    std::array<BYTE, 16> m_vanDusen{};                                // A, B, C, R0
    std::optional<CTrimPoint> m_lowTrim;                              // of command 128
    std::optional<CTrimPoint> m_highTrim;                             // of command 129
    bool m_highTrimLast = false;                                      // of two trims at one input, the later one counts
    BYTE m_writeProtectCode = 0x00;
    std::array<BYTE, 11> m_table{};                // function, points, unit, lower, upper
    std::array<std::array<BYTE, 8>, 5> m_points{}; // x and y of each point
    std::array<BYTE, 2> m_display{2, 3};           // PV, TAmb
    std::array<BYTE, 18> m_relays{};
    std::array<BYTE, 5> m_specialUnit{0x20, 0x20, 0x20, 0x20, 0x20};
    std::array<BYTE, CounterCount> m_counters{};
    bool m_qvAvailable = true;
};
