// CFrameScript: a run of the command-line frame as data, one step per line,
// and the reader of such texts and of the fault switches (--fault SWITCH).
//
// A script line is a step word and its arguments, separated by blanks; "#"
// starts a comment, blank lines are skipped. The steps act on the run's one
// current business-object instance:
//
//   create [PROGID]           create an instance by ProgID (default: the run's)
//   new                       IPersistStreamInit::InitNew
//   load [FILE]               IPersistStreamInit::Load of FILE, else of the stream saved last
//   environment [TAG]         IDtm::Environment with the frame as container (default HOST-1)
//   information               IDtmInformation::GetInformation
//   init-new                  IDtm::InitNew with the information's first device type
//   config [LEVEL]            IDtm::Config with a user-information document (default planningEngineer)
//   activex-progid            IDtmActiveXInformation::GetActiveXProgId of function 2
//   address N                 IDtmParameter::SetParameters with the polling address N (0-63),
//                             where the simulated device joins the bus at the first connect
//   connect                   IDtm::SetCommunication, then the online event
//   bind                      the control's Init
//   read GROUP                a read request of GROUP, then its answer
//   write ID [A1 ... A11]     a write request, "None" for the attributes not given
//   upload                    IDtmOnlineParameter::UploadRequest, then OnUploadFinished
//   parameters                IDtmParameter::GetParameters
//   compare-parameters        tag and slave address of the last two parameter documents agree
//   save [FILE]               IPersistStreamInit::Save into a memory stream (and FILE)
//   unbind                    the control's PrepareToRelease
//   release-communication     PrepareToReleaseCommunication, its event, ReleaseCommunication
//   release                   PrepareToRelease, its event, and the frame's reference dropped
//
// A fault switch is TARGET:SWITCH, see kFaultUsage. A text that is not a
// script, or a switch that is none, raises CFrameUsageError naming the line.
// Stateless readers; any thread.
//
//   CFrameScript script = CFrameScript::Read(text);          // throws CFrameUsageError
//   CFrameFault fault = CFrameScript::ReadFault("device:absent");
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A command line or a script the frame cannot run; its exit code is 2.
class CFrameUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class FrameStep
{
    Create,
    New,
    Load,
    Environment,
    Information,
    InitNew,
    Config,
    ActiveXProgId,
    Address,
    Connect,
    Bind,
    Read,
    Write,
    Upload,
    Parameters,
    CompareParameters,
    Save,
    Unbind,
    ReleaseCommunication,
    Release,
};

struct CFrameStepLine
{
    FrameStep step = FrameStep::Create;
    std::vector<std::string> arguments{};
    int line = 0; // in the script text; 0 for a step made by the options

    friend bool operator==(const CFrameStepLine& a, const CFrameStepLine& b)
    {
        return a.step == b.step && a.arguments == b.arguments;
    }
};

/// One switch of the channel, the simulated device or the frame.
struct CFrameFault
{
    enum class Kind
    {
        DeviceAbsent,       // device:absent           no device at the address
        DeviceMalfunction,  // device:malfunction      the device reports a malfunction
        ConnectRefused,     // channel:connect:refused
        ConnectError,       // channel:connect:error   answered with a communication error
        DisconnectRefused,  // channel:disconnect:refused
        TransactionRefused, // channel:transaction:refused
        CommandCode,        // channel:command=N:code=V  command N answered with response code V
        CommandDelay,       // channel:command=N:delay=MS
        CommandSilent,      // channel:command=N:silent  command N gets no answer
        LockRefused,        // frame:lock:refused
        UnlockRefused,      // frame:unlock:refused
        SaveRefused,        // frame:save:refused
    };
    Kind kind = Kind::DeviceAbsent;
    std::uint8_t command = 0;
    std::uint32_t value = 0; // the response code or the delay in milliseconds
};

class CFrameScript
{
public:
    /// The switches --fault takes, for the usage text.
    static constexpr std::string_view kFaultUsage =
        "device:absent | device:malfunction | channel:connect:refused | channel:connect:error |\n"
        "channel:disconnect:refused | channel:transaction:refused | channel:command=N:code=V |\n"
        "channel:command=N:delay=MS | channel:command=N:silent | frame:lock:refused |\n"
        "frame:unlock:refused | frame:save:refused";

    CFrameScript() = default;
    explicit CFrameScript(std::vector<CFrameStepLine> steps) : m_steps(std::move(steps)) {}

    /// The embedded default run: a TMX330 against a simulated TMX330 at address 0.
    static const std::string_view kDefaultText;
    static CFrameScript Default() { return Read(kDefaultText); }

    /// The script of `text`; CFrameUsageError names the first line that is not a step.
    static CFrameScript Read(std::string_view text);
    /// The switch of `word`; CFrameUsageError when it is none.
    static CFrameFault ReadFault(std::string_view word);
    /// The step word of `step` ("release-communication").
    static std::string_view Word(FrameStep step);

    const std::vector<CFrameStepLine>& Steps() const noexcept { return m_steps; }
    std::vector<CFrameStepLine>& Steps() noexcept { return m_steps; }
    /// The script as text, one step per line, which Read reads back to the same steps.
    std::string Text() const;

private:
    std::vector<CFrameStepLine> m_steps;
};
