// CSimConverter: a simulated HART converter (CNV40-P or CNV40-F, which behave
// alike) that maps a variable of a HART sub-device onto its own loop current.
//
// Beyond the common commands of CSimHartDevice it answers the sub-device's
// polling address (128, 129) and variable code (130, 131), the write protection
// guarded by a second byte (133), the change counters (140, reset by 141), the
// ordering code (142), the out-safe point (144) and the master enable (146,
// which changes no configuration, so the information read that sends it with 0
// is harmless). The primary variable is the sub-device's value that a test sets;
// the loop current follows it through the range, unless the output is fixed or
// the sub-device has a fault, when it goes to the out-safe point. Any thread may
// call it.
//
//   auto converter = std::make_shared<CSimConverter>(CSimConverter::Model::CNV40P, CSimDeviceOptions{.pollingAddress = 3});
//   converter->SetSubDeviceValue(50.0f);     // 12 mA on the range 0 to 100
//   converter->SetSubDeviceFault(true);      // 21 mA with the out-safe point "High"
#pragma once

#include "host/SimHartDevice.h"

#include <array>

class CSimConverter : public CSimHartDevice
{
public:
    enum class Model
    {
        CNV40P,
        CNV40F,
    };

    /// The device type of command 0 bytes 1-2.
    static constexpr std::uint16_t kDeviceType = 0xD2A1;
    /// The limits of the range values and the minimum span.
    static constexpr float kUpperLimit = 10000.0f;
    static constexpr float kLowerLimit = -10000.0f;
    static constexpr float kMinimumSpan = 0.1f;
    /// The currents of the out-safe points "High" (0) and "Low" (1); "Last Value"
    /// (0xEF) holds the current of the moment the fault began.
    static constexpr float kHighAlarmCurrent = 21.0f;
    static constexpr float kLowAlarmCurrent = 3.6f;
    static constexpr BYTE kLastValue = 0xEF;

    explicit CSimConverter(Model model, const CSimDeviceOptions& options = {});

    Model GetModel() const noexcept { return m_model; }

    /// The value of the mapped sub-device variable: the primary variable, in its unit.
    void SetSubDeviceValue(float value);
    /// A sub-device that does not answer drives the output to the out-safe point.
    void SetSubDeviceFault(bool fault);
    /// True after command 146 with 1, false after 146 with 0.
    bool MasterEnabled() const;
    /// Sets the change counters of command 140, in its order; counting goes on from there.
    void SetChangeCounters(const std::array<BYTE, 10>& counters);

protected:
    float PrimaryValue() const override { return m_subDeviceValue; }
    CLimits Limits() const override { return {kUpperLimit, kLowerLimit, kMinimumSpan}; }
    BYTE ProtectCommand() const override { return 133; }
    BYTE WriteProtectByte() const override { return m_writeProtectCode; }
    std::optional<float> AlarmCurrent() const override;
    void CountChange(std::uint16_t command) override;

private:
    /// The order of the counters of command 140.
    enum Counter
    {
        Multidrop,
        Range,
        Unit,
        Trim4mA,
        Trim20mA,
        OutSafePoint,
        Preambles,
        SubDeviceAddress,
        SubDeviceVariable,
        WriteProtect,
        CounterCount,
    };
    static_assert(CounterCount == 10, "command 140 answers ten counters");

    void DefineCommands();

    const Model m_model;
    // Guarded by m_lock.
    float m_subDeviceValue = 25.0f;
    bool m_subDeviceFault = false;
    float m_lastCurrent = 4.0f; // the current when the fault began
    BYTE m_subDeviceAddress = 0;
    BYTE m_variableCode = 128; // PV
    BYTE m_writeProtectCode = 0;
    bool m_masterEnabled = false;
    std::array<BYTE, CounterCount> m_counters{};
};
