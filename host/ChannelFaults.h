// CChannelFault and CChannelFaults: the faults a test asks the stand-in parent
// HART channel to commit, and the switchboard that hands them out.
//
// A fault shapes the answers of one accepted request: how many (none, one or
// two), when (inside the request call, or a number of milliseconds after it, on
// the channel's clock), under which invoke id and through which event, and what
// they say (the content). A switch targets a request kind or one HART command
// of the transaction requests, and holds for the next request, the next n, or
// always. Refusing or failing a request is the kit's call script
// (CStandInParentChannel::Script), not a fault here.
//
// Contents that do not fit the answer of a request (a missing reference for a
// transaction, say) leave that answer as it is. Any thread may set switches.
//
//   channel->Faults().Queue(CFaultTarget::Command(13), {.delay = 25000});          // the next 13 answers late
//   channel->Faults().SetAlways(CFaultTarget::Kind(ParentRequest::Connect),
//                               {.content = AnswerContent::CommunicationError, .word = u"busy"});
#pragma once

#include "host/StandInParentChannel.h"

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

/// What the answer of a request says.
enum class AnswerContent
{
    Natural, // the channel's own answer
    /// E with `word` (one of the FDT communication-error texts) in place of the answer.
    CommunicationError,
    /// Text that is not XML.
    NotXml,
    /// OnAbort with the connection's reference in place of the answer; the connection is dropped.
    Abort,
    // Connect answers.
    ZeroReference,    // the all-zero reference; no connection is made
    MissingReference, // no communicationReference attribute; no connection is made
    /// The parent version (OnConnectResponse2) without the attribute `versionAttribute`.
    VersionMissingAttribute,
    /// The parent version with "x" in the attribute `versionAttribute`.
    VersionNotANumber,
    // Transaction answers.
    NoStatus,            // no Status element
    ValueOutOfRange,     // CommandResponse value='300'
    BothStatusChildren,  // CommandResponse, then CommunicationStatus with `value`
    CommunicationStatus, // a HART communication failure: CommunicationStatus `value` (bit 7 set), no data
    DataCut,             // the response data cut to `bytes` bytes
    OddByteArray,        // a byteArray with an odd count of digits
    NonHexByteArray,     // a byteArray holding characters that are no hexadecimal digits
    /// The response code `value`, with the device's data when `withData` (the device
    /// executes the command) or without (the device is not asked).
    ForcedCode,
};

/// How the channel answers one accepted request.
struct CChannelFault
{
    /// Answers: 0 never, 1, or 2 (the same answer twice).
    int answers = 1;
    /// Answer inside the request call, before it returns.
    bool insideCall = false;
    /// Otherwise answer this many milliseconds after the request, on the platform's clock.
    DWORD delay = 0;
    /// The invoke id to answer under instead of the request's.
    std::optional<std::u16string> invokeId = std::nullopt;
    /// The event to answer through instead of the request's own.
    ParentEvent event = ParentEvent::OwnEvent;
    AnswerContent content = AnswerContent::Natural;
    /// The FDT communication-error text of AnswerContent::CommunicationError.
    std::u16string word = u"abort";
    /// The parent-version attribute of the Version... contents.
    std::u16string versionAttribute = u"build";
    /// The status value of CommunicationStatus and BothStatusChildren, or the forced response code.
    BYTE value = 0x80;
    bool withData = false;
    /// The number of data bytes DataCut keeps.
    size_t bytes = 0;
    /// Connect only: the callback stays referenced this long after its connection is
    /// dropped (INFINITE: until the channel ends), as by a parent that lets go late.
    std::optional<DWORD> keepCallbackFor = std::nullopt;
};

/// What a switch applies to: a request kind, or one command of the transactions.
class CFaultTarget
{
public:
    static CFaultTarget Kind(ParentRequest kind) { return CFaultTarget(kind, -1); }
    static CFaultTarget Command(BYTE command) { return CFaultTarget(ParentRequest::Transaction, command); }

    friend auto operator<=>(const CFaultTarget&, const CFaultTarget&) = default;

private:
    CFaultTarget(ParentRequest kind, int command) : m_kind(kind), m_command(command) {}

    ParentRequest m_kind;
    int m_command; // -1 for the whole kind
};

class CChannelFaults
{
public:
    CChannelFaults() = default;
    CChannelFaults(const CChannelFaults&) = delete;
    CChannelFaults& operator=(const CChannelFaults&) = delete;

    /// The next `times` requests of `target` get `fault` (after those queued before).
    void Queue(CFaultTarget target, CChannelFault fault, int times = 1);
    /// Every request of `target` without a queued fault gets `fault`.
    void SetAlways(CFaultTarget target, CChannelFault fault);
    /// Forgets the queued and the lasting fault of `target`.
    void Clear(CFaultTarget target);
    void Reset();

    /// The fault of one request, used up if queued: the command's queue, its lasting
    /// fault, then those of the kind; nullopt answers naturally.
    std::optional<CChannelFault> Take(ParentRequest kind, std::optional<BYTE> command);

private:
    struct CSwitch
    {
        std::deque<std::pair<CChannelFault, int>> queued; // fault and the requests left
        std::optional<CChannelFault> always;
    };

    std::optional<CChannelFault> TakeLocked(CFaultTarget target);

    std::mutex m_lock;
    std::map<CFaultTarget, CSwitch> m_switches; // guarded by m_lock
};
