// CSimHartDevice: a simulated HART field device, the common half of the
// simulated transmitters and converters behind the stand-in parent channel.
//
// A device answers one command at a time (Execute: command number and request
// bytes in, response code, device status and response data out) on a state that
// stays consistent: what a write stores, the matching read returns byte for
// byte, and texts are stored as the bytes that came (packed ASCII is never
// decoded). Numbers are big-endian, floats IEEE-754 singles; offsets count from
// the first data byte. Units are labels: a unit change converts no value.
//
// The rules every command follows: an unknown command answers 64, too few
// request bytes 5, an error code carries no data (the warnings 8 and 14 do), a
// write echoes the request bytes it defines, and while the device is
// write-protected every command but the reads and the one that sets the
// protection answers 7. Every accepted configuration write sets status bit 6
// (never cleared) and counts in bytes 14-15 of command 0.
//
// This class serves the universal and common-practice commands both device
// kinds share; CSimTransmitter and CSimConverter add their own. All members may
// be called on any thread: one lock guards the state.
//
//   auto device = std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330);
//   CHartReply reply = device->Execute(13, {});          // tag, descriptor, date
//   device->SetMalfunction(true);                         // status bit 7 from now on
#pragma once

#include "platform/com/ComTypes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

/// What a device answers to one command.
struct CHartReply
{
    BYTE code = 0;   // the response code
    BYTE status = 0; // the device status byte
    std::vector<BYTE> data;
};

/// Options of a new simulated device.
struct CSimDeviceOptions
{
    /// The device identifier of command 0 (24 bits); 0 takes the next one of the process.
    std::uint32_t deviceId = 0;
    /// The polling address the device starts with (0 to 63).
    BYTE pollingAddress = 0;
    /// The manufacturer identification code of command 0 bytes 17-18; 0 takes the maker's own.
    std::uint16_t manufacturerId = 0;
};

class CSimHartDevice
{
public:
    // Response codes, named after what they mean where this device uses them.
    static constexpr BYTE kSuccess = 0;
    static constexpr BYTE kInvalidSelection = 2;
    static constexpr BYTE kTooLarge = 3;
    static constexpr BYTE kTooSmall = 4;
    static constexpr BYTE kTooFewDataBytes = 5;
    static constexpr BYTE kWriteProtected = 7;
    static constexpr BYTE kSetToNearest = 8; // warning
    static constexpr BYTE kLowerRangeTooHigh = 9;
    static constexpr BYTE kProcessTooHigh = 9;   // commands 36 and 37
    static constexpr BYTE kWrongCurrentMode = 9; // commands 45 and 46
    static constexpr BYTE kLowerRangeTooLow = 10;
    static constexpr BYTE kProcessTooLow = 10;
    static constexpr BYTE kUpperRangeTooHigh = 11;
    static constexpr BYTE kLoopCurrentModeOff = 11; // command 40
    static constexpr BYTE kUpperRangeTooLow = 12;
    static constexpr BYTE kInvalidMode = 12; // command 6
    static constexpr BYTE kBothRangeValuesOut = 13;
    static constexpr BYTE kSpanTooSmall = 14; // warning
    static constexpr BYTE kInvalidSpan = 29;
    static constexpr BYTE kBusy = 32;
    static constexpr BYTE kNotImplemented = 64;

    // Bits of the device status byte.
    static constexpr BYTE kStatusPvOutOfLimits = 0x01;
    static constexpr BYTE kStatusOutputSaturated = 0x04;
    static constexpr BYTE kStatusCurrentFixed = 0x08;
    static constexpr BYTE kStatusMoreStatus = 0x10;
    static constexpr BYTE kStatusColdStart = 0x20;
    static constexpr BYTE kStatusConfigurationChanged = 0x40;
    static constexpr BYTE kStatusMalfunction = 0x80;

    /// The loop current's working range in milliamperes.
    static constexpr float kMinimumCurrent = 3.8f;
    static constexpr float kMaximumCurrent = 20.5f;

    virtual ~CSimHartDevice() = default;
    CSimHartDevice(const CSimHartDevice&) = delete;
    CSimHartDevice& operator=(const CSimHartDevice&) = delete;

    /// Runs one command (31 reaches the expanded commands by the first two request bytes).
    CHartReply Execute(BYTE command, std::span<const BYTE> request);

    BYTE PollingAddress() const;
    std::uint32_t DeviceId() const;
    /// The status byte the next answer would carry (the cold start stays pending).
    BYTE Status() const;
    /// The loop current the device drives now, in milliamperes.
    float LoopCurrent() const;

    /// Sets or clears the malfunction bit 7.
    void SetMalfunction(bool on);
    /// The additional status: byte 0 of command 48 (bits 0-2), the extended device status
    /// (command 48 byte 6, command 0 byte 16) and standardized status 0 (command 48 byte 8).
    /// Any of these bits set sets status bit 4.
    void SetAdditionalStatus(BYTE deviceSpecific, BYTE extended, BYTE standardized);

    /// True for the codes that are warnings (their answers carry data).
    static bool IsWarning(BYTE code) noexcept { return code == kSetToNearest || code == kSpanTooSmall; }
    /// True for the HART engineering-unit codes the devices know.
    static bool IsUnitCode(BYTE code) noexcept;

protected:
    enum class CommandKind
    {
        Read,          // changes nothing
        Configuration, // an accepted one sets bit 6 and counts as a configuration change
        Action,        // changes the device's behaviour, not its configuration
    };
    using Request = std::span<const BYTE>;
    using Data = std::vector<BYTE>;
    /// Runs a command whose request has at least its minimum length; answers the
    /// response code and appends the data. Called with m_lock held.
    using Handler = std::function<BYTE(Request request, Data& data)>;

    /// The fixed parts of the command-0 answer.
    struct CIdentity
    {
        std::uint16_t deviceType = 0;
        BYTE deviceRevision = 1;
        BYTE maxDeviceVariables = 1;
    };
    /// The sensor limits and the minimum span, in the unit of the primary variable.
    struct CLimits
    {
        float upper = 0;
        float lower = 0;
        float minimumSpan = 0;
    };

    CSimHartDevice(const CIdentity& identity, const CSimDeviceOptions& options);

    /// Adds (or replaces) command `number`; expanded commands are keyed by their
    /// 16-bit number and reached through command 31, which strips that number from
    /// the request and puts it in front of the answer's data.
    void Define(std::uint16_t number, size_t minimumRequest, CommandKind kind, Handler handler);
    /// Appends the first `count` request bytes (the write's echo); answers kSuccess.
    static BYTE Echo(Request request, size_t count, Data& data);
    /// Appends a stored field; answers kSuccess.
    template <size_t N>
    static BYTE Append(const std::array<BYTE, N>& field, Data& data)
    {
        data.insert(data.end(), field.begin(), field.end());
        return kSuccess;
    }
    /// Stores the first N request bytes in a field.
    template <size_t N>
    static void Store(std::array<BYTE, N>& field, Request request)
    {
        std::copy_n(request.begin(), N, field.begin());
    }

    // Hooks of the device kinds, called with m_lock held.
    /// The primary variable in its unit.
    virtual float PrimaryValue() const = 0;
    virtual CLimits Limits() const = 0;
    /// The command that sets the write protection (accepted while protected).
    virtual BYTE ProtectCommand() const = 0;
    /// Byte 15 of command 15.
    virtual BYTE WriteProtectByte() const = 0;
    /// The current of an alarm that overrides the normal output; none by default.
    virtual std::optional<float> AlarmCurrent() const { return std::nullopt; }
    /// Counts an accepted configuration write (command 6 only when the address changed).
    virtual void CountChange(std::uint16_t command) = 0;

    // State shared with the device kinds, read and written with m_lock held.
    /// The current without fixed mode, multidrop or alarm, clamped to the working range.
    float NormalCurrentLocked(bool* saturated) const;
    /// The current the device drives now.
    float CurrentNowLocked() const;
    float PercentOfRangeLocked() const;
    /// Command 48's status bytes, for the device kinds that answer it.
    BYTE DeviceSpecificStatusLocked() const { return m_deviceSpecificStatus; }
    BYTE ExtendedStatusLocked() const { return m_extendedStatus; }
    BYTE StandardizedStatusLocked() const { return m_standardizedStatus; }

    mutable std::mutex m_lock;
    // Guarded by m_lock.
    bool m_writeProtected = false;
    BYTE m_unit = 32;            // primary variable and range unit (degC)
    float m_upperRange = 100.0f; // URV
    float m_lowerRange = 0.0f;   // LRV
    float m_damping = 1.0f;
    BYTE m_alarmCode = 0; // command 15 byte 0: alarm selection or out-safe point

private:
    struct CCommand
    {
        size_t minimumRequest = 0;
        CommandKind kind = CommandKind::Read;
        Handler run;
    };

    void DefineCommonCommands();
    BYTE StatusLocked() const;
    float CurrentLocked(bool* saturated) const;
    BYTE WriteRange(Request request, Data& data);
    BYTE SetFixedCurrent(Request request, Data& data);
    BYTE TrimCurrent(Request request, Data& data, float nominal);

    const CIdentity m_identity;
    const std::uint32_t m_deviceId;
    const std::uint16_t m_manufacturerId;
    std::map<std::uint16_t, CCommand> m_commands; // filled by the constructors only

    // Guarded by m_lock.
    BYTE m_pollingAddress = 0;
    bool m_loopCurrentMode = true;
    BYTE m_responsePreambles = 5;
    std::array<BYTE, 24> m_message{};
    std::array<BYTE, 21> m_tagDescriptorDate{};
    std::array<BYTE, 3> m_finalAssembly{};
    std::array<BYTE, 32> m_longTag{};
    std::optional<float> m_fixedCurrent;
    float m_zeroTrim = 4.0f;  // the current measured at the last accepted 4 mA trim
    float m_gainTrim = 20.0f; // at the last 20 mA trim
    bool m_coldStartPending = false;
    bool m_resetRequested = false;
    bool m_configurationChanged = false;
    std::uint16_t m_configurationChanges = 0;
    bool m_malfunction = false;
    BYTE m_deviceSpecificStatus = 0;
    BYTE m_extendedStatus = 0;
    BYTE m_standardizedStatus = 0;
};
