// The command-line frame's steps against the business object.
#include "host/FrameRunner.h"

#include "host/HostedControl.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/com/Activation.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtInterfaceIds.h"
#include "platform/xml/MsXml.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

// Runs a script of steps against one business object and reports each outcome through the printer.
// RunSteps labels a step, RunStep picks its method, and that method reaches the object through
// OnFrame, mostly by way of WithFace, Flag or Text, so that m_dtm is used on the frame thread
// only. The frame and control objects record what the business object calls back; steps wait on
// those logs, and PrintRecorded prints what is new. State such as the saved bytes, the information
// document and the address passes from one step to later ones, so the script's order matters.
DTM_SMARTPTR_TYPEDEF(IStream);

namespace {

constexpr DWORD kInprocServer = 0x17;
/// The HRESULT of a step that needs an instance when there is none.
constexpr HRESULT kNoInstance = E_UNEXPECTED;
constexpr std::string_view kUpdateUI = "IUpdateUI::UpdateUI";
constexpr std::u16string_view kNotice = u"<DTMInfo";
/// The user-interface function's call document, as a hosted control is opened with.
constexpr std::u16string_view kFunctionCall = CHostedControl::kFunctionCall;

std::u16string Wide(std::string_view text)
{
    return Utf8ToUtf16(std::string(text));
}

// VARIANT_TRUE is -1, so an object that answers 1 is shown as "VARIANT_BOOL 1" instead of passing
// for true. Flag compares with VARIANT_TRUE in the same strict way.
std::string FlagText(VARIANT_BOOL flag)
{
    if (flag == VARIANT_TRUE)
        return "VARIANT_TRUE";
    if (flag == VARIANT_FALSE)
        return "VARIANT_FALSE";
    return "VARIANT_BOOL " + std::to_string(flag);
}

/// A parsed document, not validated; null when `text` is no XML.
IXMLDOMDocument2Ptr Parse(const std::u16string& text)
{
    IXMLDOMDocument2Ptr document;
    if (FAILED(document.CreateInstance(CLSID_DOMDocument30)))
        return nullptr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->put_validateOnParse(VARIANT_FALSE);
    // loadXML reports malformed text by S_FALSE and a false flag, which FAILED alone would let
    // through; hence the test of both.
    if (FAILED(document->loadXML(_bstr_t(text).GetBSTR(), &loaded)) || loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

IXMLDOMNodePtr First(const IXMLDOMDocument2Ptr& document, const char16_t* query)
{
    IXMLDOMNode* node = nullptr;
    // selectSingleNode answers S_FALSE when nothing matches, so only S_OK means that there is a
    // node. A null document is accepted, which lets callers pass the result of Parse straight in.
    if (!document || document->selectSingleNode(_bstr_t(query).GetBSTR(), &node) != S_OK)
        return nullptr;
    // The false takes over the reference that selectSingleNode already added; adding another would
    // leak the node.
    return IXMLDOMNodePtr(node, false);
}

/// The value of the first attribute `query` selects in `text`; nullopt for none.
std::optional<std::u16string> AttributeOf(const std::u16string& text, const char16_t* query)
{
    const IXMLDOMNodePtr node = First(Parse(text), query);
    BSTR value = nullptr;
    if (!node || FAILED(node->get_text(&value)))
        return std::nullopt;
    // The text is copied before the BSTR is freed, since the view only points into it.
    std::u16string result(BstrView(value));
    SysFreeString(value);
    return result;
}

std::u16string XmlOf(const IXMLDOMNodePtr& node)
{
    BSTR xml = nullptr;
    if (!node || FAILED(node->get_xml(&xml)))
        return {};
    std::u16string result(BstrView(xml));
    SysFreeString(xml);
    return result;
}

std::string Narrow(std::u16string_view text)
{
    return Utf16ToUtf8(std::u16string(text));
}

/// The bytes of a memory stream, from its start.
std::vector<std::uint8_t> BytesOf(IStream* stream)
{
    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return bytes;
    std::uint8_t chunk[4096];
    ULONG read = 0;
    // The end of the stream is told by a read of zero bytes, not by the HRESULT, as a short read
    // may also succeed. A stream of 5000 bytes comes in chunks of 4096 and 904.
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

/// A new memory stream holding `bytes`, at its start; null when none could be made.
IStreamPtr StreamOf(const std::vector<std::uint8_t>& bytes)
{
    IStream* raw = nullptr;
    // TRUE ties the memory block to the stream: it is freed with the last reference, so nobody has
    // to free it separately.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw)))
        return nullptr;
    IStreamPtr stream(raw, false);
    LARGE_INTEGER start{};
    // Writing leaves the position at the end, so without the seek back a reader would find no
    // bytes. An empty vector skips the write and gives an empty stream.
    if ((!bytes.empty() && FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr))) ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return nullptr;
    return stream;
}

} // namespace

// With a user interface the calling thread itself becomes the frame thread; otherwise the frame
// gets a CFrameThread of its own. m_frameThread refers to the owned object, which therefore has to
// be initialised first.
CFrameRunner::CFrameRunner(const CFrameOptions& options, CFramePrinter& print)
    : m_options(options), m_print(print),
      m_ownedFrameThread(options.ui ? std::make_unique<CFrameThread>(CFrameThread::adoptCallingThread)
                                    : std::make_unique<CFrameThread>()),
      m_frameThread(*m_ownedFrameThread)
{
    // Lets the printer mark the recorded calls that came in on this thread.
    m_print.SetFrameThread(m_frameThread.ThreadId());
    m_frame = CStandInFrame::Create(m_frameThread);
    if (options.ui)
        m_ui = std::make_unique<CFrameUi>(
            m_frameThread,
            CFrameUiOptions{.seconds = options.uiSeconds, .screenshot = options.uiScreenshot, .dump = options.uiDump});
    NewControl();
    m_channel = CParentHartChannel::Create();
    m_frame->SetSchemaPath(Wide(options.schemas));
    m_frame->SetUserDialogAnswer(Wide(options.answer.value_or("")));
    // No control is hosted here: the frame refuses to open one.
    m_frame->Script().SetDefault("IFdtActiveX::OpenActiveXControlRequest", {.flag = VARIANT_FALSE});
    m_channel->SetFdt121Mode(options.fdt121);
    // Comes last because the faults are set on the frame and the channel, which have to exist by
    // then.
    ApplyFaults();
}

CFrameRunner::~CFrameRunner()
{
    // The order matters: the window goes first, then the instance that may still use the control,
    // the channel and the frame. Drain comes before the channel and the frame are given up, so
    // work still queued on the frame thread finds them. Unused libraries are unloaded at the very
    // end, when these references are gone.
    m_ui.reset();
    DropInstance();
    m_control.Reset();
    m_frameThread.Drain();
    m_channel.Reset();
    m_frame.Reset();
    m_frameThread.Invoke([] { CoFreeUnusedLibraries(); });
}

// Opens the business object's user interface on the frame thread and prints the result. A missing
// display is no failure: a successful open that shows no window is reported as headless and still
// counts as open, so CloseUi has to close it later.
bool CFrameRunner::OpenUi()
{
    CFrameUi::COpened opened;
    OnFrame([&] {
        // m_dtm is tested inside the call because it belongs to the frame thread; without an
        // instance the outcome is kNoInstance, which Refusal puts into words.
        opened = m_dtm ? m_ui->Open(m_dtm.GetInterfacePtr(), m_frame->Script())
                       : CFrameUi::COpened{.hr = kNoInstance, .shown = false, .progId = {}};
        return opened.hr;
    });
    const bool ok = SUCCEEDED(opened.hr);
    m_print.Call("user interface " + (opened.progId.empty() ? std::string("(none)") : Narrow(opened.progId)), opened.hr,
                 ok ? (opened.shown ? "shown in a window" : "no display: headless") : Refusal(opened.hr), {}, ok);
    m_uiOpen = ok;
    return ok;
}

// Holds the user interface for its time, closes it and reports the outcome. With nothing open it
// returns true, so callers need not test first. False means a failed close, a handler that failed,
// or a screenshot that was tried and not saved.
bool CFrameRunner::CloseUi()
{
    if (!m_uiOpen)
        return true;
    // Cleared before the work starts, so a second call, such as the one at the end of the script,
    // does not close again even when this close fails.
    m_uiOpen = false;
    m_print.Note(m_options.uiSeconds ? "the user interface stays open " + std::to_string(*m_options.uiSeconds) + " s"
                                     : "the user interface stays open until its window is closed");
    // Runs on the script's thread and not through OnFrame, whose time limit would end the run
    // during a long hold.
    if (m_ui->Hold())
        m_print.Note("its window was closed");
    // Prints what was recorded while the interface was held, so that it stands before the lines
    // about closing.
    PrintRecorded();
    CFrameUi::CClosed closed;
    OnFrame([&] {
        closed = m_ui->Close();
        return closed.hr;
    });
    bool ok = true;
    // The value is absent when there is no screenshot result to report; only a present false fails
    // the close.
    if (closed.screenshotSaved)
    {
        m_print.Note((*closed.screenshotSaved ? "screenshot saved into " : "no screenshot saved into ") +
                         m_options.uiScreenshot,
                     *closed.screenshotSaved);
        ok = *closed.screenshotSaved;
    }
    if (m_options.uiDump)
        m_print.Asked("the form on show:", closed.description);
    // A handler that failed ends silently on screen; the frame tells.
    for (const std::u16string& failure : closed.failures)
        m_print.Note("a handler of the user interface failed: " + Narrow(failure), false);
    ok = ok && closed.failures.empty();
    const bool released = SUCCEEDED(closed.hr); // S_FALSE: the business object closed it already
    m_print.Call("user interface closed: IDtmActiveXControl::PrepareToRelease", closed.hr, "", {}, released);
    return ok && released;
}

// Gives the run a fresh control that may bind with the model's registration text. The new control
// has its own log, so the count of printed calls starts again at 0; keeping the old count would
// skip its first calls.
void CFrameRunner::NewControl()
{
    m_control = CStandInControl::Create(m_frameThread);
    m_control->EnableBinding(std::u16string(m_options.model->registrationText));
    m_controlSeen = 0;
}

// Turns the fault options into prepared answers of the frame and the channel. A refused request
// returns VARIANT_FALSE from the call itself, while faults set through Faults() shape the answer
// that follows an accepted request.
void CFrameRunner::ApplyFaults()
{
    using Kind = CFrameFault::Kind;
    for (const CFrameFault& fault : m_options.faults)
    {
        const CFaultTarget command = CFaultTarget::Command(fault.command);
        switch (fault.kind)
        {
        // The two device faults are only noted here, because the device is not made until the
        // first connect; Connect reads both flags.
        case Kind::DeviceAbsent: m_deviceAbsent = true; break;
        case Kind::DeviceMalfunction: m_malfunction = true; break;
        case Kind::ConnectRefused:
            m_channel->Script().SetDefault("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
            break;
        case Kind::ConnectError:
            m_channel->Faults().SetAlways(CFaultTarget::Kind(ParentRequest::Connect),
                                          {.content = AnswerContent::CommunicationError});
            break;
        case Kind::DisconnectRefused:
            m_channel->Script().SetDefault("IFdtCommunication::DisconnectRequest", {.flag = VARIANT_FALSE});
            break;
        case Kind::TransactionRefused:
            m_channel->Script().SetDefault("IFdtCommunication::TransactionRequest", {.flag = VARIANT_FALSE});
            break;
        case Kind::CommandCode:
            m_channel->Faults().SetAlways(
                command, {.content = AnswerContent::ForcedCode, .value = static_cast<BYTE>(fault.value)});
            break;
        case Kind::CommandDelay: m_channel->Faults().SetAlways(command, {.delay = fault.value}); break;
        case Kind::CommandSilent: m_channel->Faults().SetAlways(command, {.answers = 0}); break;
        case Kind::LockRefused:
            m_frame->Script().SetDefault("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});
            break;
        case Kind::UnlockRefused:
            m_frame->Script().SetDefault("IFdtContainer::UnlockDataSet", {.flag = VARIANT_FALSE});
            break;
        case Kind::SaveRefused:
            m_frame->Script().SetDefault("IFdtContainer::SaveRequest", {.flag = VARIANT_FALSE});
            break;
        }
    }
}

// Runs the script and returns the exit status, 0 or 1. When the calling thread is also the frame
// thread, the steps move to a second thread: run here, they would block the very thread that has
// to serve the window and the calls they wait for.
int CFrameRunner::Run(const CFrameScript& script)
{
    if (!m_ui || !m_frameThread.IsCurrent())
        return RunSteps(script);
    // The frame's apartment is this thread: it serves the frame while the script runs.
    int status = 1;
    std::thread steps([&] {
        status = RunSteps(script);
        // The last act of the script thread, as it lets RunUntilQuit return; the join then makes
        // status readable here without a race.
        m_frameThread.Quit();
    });
    m_frameThread.RunUntilQuit();
    steps.join();
    return status;
}

// Counts at most one failure for each step, however many of its lines were marked FAIL, and goes
// on after a failed step. The result is 0 only when no step failed and the last close of the user
// interface went well.
int CFrameRunner::RunSteps(const CFrameScript& script)
{
    m_stepNumber = 0;
    m_failedSteps = 0;
    for (const CFrameStepLine& step : script.Steps())
    {
        m_print.BeginStep(++m_stepNumber, step);
        // These three steps take away what the open user interface works with, so it has to be
        // closed before them.
        const bool releases = step.step == FrameStep::Unbind || step.step == FrameStep::ReleaseCommunication ||
                              step.step == FrameStep::Release;
        bool ok = !releases || CloseUi();
        // RunStep stands first in the condition, so the step is carried out even when closing the
        // user interface failed; the earlier failure still counts.
        ok = RunStep(step) && ok;
        // The user interface opens by itself after a connect that succeeded. A second connect
        // while it is open leaves it as it is.
        if (ok && m_ui && !m_uiOpen && step.step == FrameStep::Connect)
            ok = OpenUi();
        if (!ok)
            ++m_failedSteps;
        PrintRecorded();
    }
    // For scripts that end without a release step, the interface still has to close before the
    // instance goes.
    if (!CloseUi())
        ++m_failedSteps;
    // Dropped before the last print, so that events raised during the release still appear above
    // the summary.
    DropInstance();
    PrintRecorded();
    m_print.Summary(m_stepNumber, m_failedSteps);
    return m_failedSteps == 0 ? 0 : 1;
}

bool CFrameRunner::RunStep(const CFrameStepLine& step)
{
    switch (step.step)
    {
    case FrameStep::Create: return Create(step);
    case FrameStep::New: return New();
    case FrameStep::Load: return Load(step);
    case FrameStep::Environment: return Environment(step);
    case FrameStep::Information: return Information();
    case FrameStep::InitNew: return InitNew();
    case FrameStep::Config: return Config(step);
    case FrameStep::ActiveXProgId: return ActiveXProgId();
    case FrameStep::Address: return Address(step);
    case FrameStep::Connect: return Connect();
    case FrameStep::Bind: return Bind();
    case FrameStep::Read:
    case FrameStep::Write: return Request(step);
    case FrameStep::Upload: return Upload();
    case FrameStep::Parameters: return Parameters();
    case FrameStep::CompareParameters: return CompareParameters();
    case FrameStep::Save: return Save(step);
    case FrameStep::Unbind: return Unbind();
    case FrameStep::ReleaseCommunication: return ReleaseCommunication();
    case FrameStep::Release: return Release();
    }
    return false;
}

// Prints the calls of frame and control that were not printed yet, as one sequence. Steps call it
// before their own closing line so that the events stand above the conclusion drawn from them.
void CFrameRunner::PrintRecorded()
{
    // Only what came since the last print is copied: the logs grow over a long run.
    const std::vector<CCall> frameCalls = m_frame->Log().CallsFrom(m_frameSeen);
    const std::vector<CCall> controlCalls = m_control->Log().CallsFrom(m_controlSeen);
    auto frame = frameCalls.begin();
    auto control = controlCalls.begin();
    // Merged in the process-wide order of recording.
    while (frame != frameCalls.end() || control != controlCalls.end())
    {
        // Takes the frame's call when the control has none left or when its order number is lower.
        // Frame calls 3 and 7 with control call 5 come out as 3, 5, 7.
        if (control == controlCalls.end() || (frame != frameCalls.end() && frame->Order() < control->Order()))
        {
            m_print.Recorded("event", *frame);
            ++frame;
        }
        else
        {
            m_print.Recorded(control->Name() == kUpdateUI ? "update" : "control", *control);
            ++control;
        }
    }
    // Advanced by what was copied and not by the present size of the log, as calls may arrive
    // during printing; those come with the next print.
    m_frameSeen += frameCalls.size();
    m_controlSeen += controlCalls.size();
}

// Runs a call on the frame thread and returns its HRESULT. From another thread it posts the call
// and waits up to waitMs; past that, Abandon ends the process. An exception in a posted call
// becomes E_UNEXPECTED instead of leaving the frame thread's loop.
HRESULT CFrameRunner::OnFrame(const std::function<HRESULT()>& call)
{
    // On the frame thread itself the call runs at once: posting and then waiting would block the
    // thread that has to run it.
    if (m_frameThread.IsCurrent())
        return call();
    // The call's state outlives a wait that gives up.
    struct CCallState
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;         // guarded by lock
        HRESULT hr = E_UNEXPECTED; // guarded by lock
    };
    const auto state = std::make_shared<CCallState>();
    // The call is captured by reference, which holds because this method returns only after done
    // is set; on a timeout the process ends instead. The state is shared, as the waiter may leave
    // between done being set and the notification.
    m_frameThread.Post([state, &call] {
        HRESULT hr = E_UNEXPECTED;
        try
        {
            hr = call();
        }
        catch (...)
        {}
        {
            std::lock_guard lock(state->lock);
            state->hr = hr;
            state->done = true;
        }
        state->finished.notify_all();
    });
    std::unique_lock lock(state->lock);
    // The predicate covers a call that finished before the wait began, and wake-ups without cause.
    if (!state->finished.wait_for(lock, std::chrono::milliseconds(m_options.waitMs), [&] { return state->done; }))
        Abandon();
    return state->hr;
}

// Ends the process when a call does not come back. Both prints flush the stream, which matters
// because _Exit runs no destructors and need not flush anything.
void CFrameRunner::Abandon()
{
    m_print.Note("the frame thread did not come back from the call within " + std::to_string(m_options.waitMs) +
                     " ms: the business object blocks it, so the run ends here",
                 false);
    // The blocked step has not been counted as failed yet, since RunSteps counts it only after its
    // return; hence the one added here.
    m_print.Summary(m_stepNumber, m_failedSteps + 1);
    // The blocked call still uses this run's objects: nothing can be released safely.
    std::_Exit(1);
}

// Words for the HRESULT of a call that never reached the object; other codes give an empty text
// and speak through their number alone.
std::string CFrameRunner::Refusal(HRESULT hr)
{
    if (hr == kNoInstance)
        return "no instance";
    if (hr == E_NOINTERFACE)
        return "interface not offered";
    return "";
}

template <class I>
HRESULT CFrameRunner::WithFace(const std::function<HRESULT(I*)>& call, bool* reached)
{
    *reached = false;
    return OnFrame([&] {
        if (!m_dtm)
            return kNoInstance;
        I* raw = nullptr;
        const HRESULT hr = m_dtm->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(&raw));
        // A success code with a null pointer is treated as an interface that is not offered, so
        // the call never gets a null face.
        if (FAILED(hr) || !raw)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        const _com_ptr_t<I> face(raw, false); // released here, on the frame thread
        *reached = true;
        return call(raw);
    });
}

// For operations that answer by a VARIANT_BOOL. The step passes only on exactly S_OK with
// VARIANT_TRUE; S_FALSE fails even with a true flag. The flag is printed only when the call
// succeeded, as it says nothing after an error.
template <class I>
bool CFrameRunner::Flag(std::string_view operation, const std::function<HRESULT(I*, VARIANT_BOOL*)>& call)
{
    VARIANT_BOOL result = VARIANT_FALSE;
    bool reached = false;
    const HRESULT hr = WithFace<I>([&](I* face) { return call(face, &result); }, &reached);
    const bool ok = reached && hr == S_OK && result == VARIANT_TRUE;
    m_print.Call(operation, hr, reached ? (SUCCEEDED(hr) ? FlagText(result) : "") : Refusal(hr), {}, ok);
    return ok;
}

// For operations that return a document. Success needs a text that is not empty: a null BSTR is
// printed as "(no text)", and an empty one fails without that remark. In both cases the caller
// gets nullopt.
template <class I>
std::optional<std::u16string> CFrameRunner::Text(std::string_view operation,
                                                 const std::function<HRESULT(I*, BSTR*)>& call)
{
    std::u16string text;
    bool answered = false;
    bool reached = false;
    const HRESULT hr = WithFace<I>(
        [&](I* face) {
            BSTR out = nullptr;
            const HRESULT result = call(face, &out);
            answered = out != nullptr;
            text = BstrView(out);
            // The caller owns an out BSTR, so it is freed here once copied; SysFreeString accepts
            // null.
            SysFreeString(out);
            return result;
        },
        &reached);
    const bool ok = reached && SUCCEEDED(hr) && !text.empty();
    m_print.Call(operation, hr, !reached ? Refusal(hr) : (answered ? "" : "(no text)"), text, ok);
    if (!ok)
        return std::nullopt;
    return text;
}

// count is a total since the start of the log, not a number of new calls. Callers take the count
// before their request and wait for one more, so an event that arrives during the request is not
// missed.
bool CFrameRunner::WaitForFrame(std::string_view name, size_t count)
{
    const bool came = m_frame->Log().WaitForCalls(name, count, m_options.waitMs);
    if (!came)
        m_print.Note("no " + std::string(name) + " within " + std::to_string(m_options.waitMs) + " ms", false);
    return came;
}

// Makes the instance from the step's ProgID, or from the one in the options. It refuses while an
// instance is running, since replacing that one would release it without its release steps.
bool CFrameRunner::Create(const CFrameStepLine& step)
{
    if (m_dtm)
    {
        m_print.Note("an instance is running: release it first", false);
        return false;
    }
    const std::string progId = step.arguments.empty() ? m_options.progId : step.arguments[0];
    CLSID clsid{};
    HRESULT hr = OnFrame([&] { return CLSIDFromProgID(Wide(progId).c_str(), &clsid); });
    if (SUCCEEDED(hr))
    {
        hr = OnFrame([&] {
            IUnknown* raw = nullptr;
            const HRESULT created =
                CoCreateInstance(clsid, nullptr, kInprocServer, IID_IUnknown, reinterpret_cast<void**>(&raw));
            // Takes over the reference from CoCreateInstance without adding one. On failure raw is
            // null and m_dtm stays empty, which is why the result is tested for both the code and
            // the pointer.
            m_dtm = IUnknownPtr(raw, false);
            return created;
        });
    }
    const bool ok = SUCCEEDED(hr) && m_dtm;
    m_print.Call("CoCreateInstance " + progId, hr, "", {}, ok);
    return ok;
}

bool CFrameRunner::New()
{
    bool reached = false;
    const HRESULT hr =
        WithFace<IPersistStreamInit>([](IPersistStreamInit* persist) { return persist->InitNew(); }, &reached);
    m_print.Call("IPersistStreamInit::InitNew", hr, reached ? "" : Refusal(hr), {}, hr == S_OK);
    return hr == S_OK;
}

bool CFrameRunner::Load(const CFrameStepLine& step)
{
    // Without a file argument the bytes of the last successful Save are loaded, so save followed
    // by load makes a round trip in memory. Before any save this is an empty stream unless m_saved
    // was filled otherwise.
    std::vector<std::uint8_t> bytes = m_saved;
    if (!step.arguments.empty())
    {
        std::ifstream file(step.arguments[0], std::ios::binary);
        if (!file)
        {
            m_print.Note("cannot read " + step.arguments[0], false);
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool reached = false;
    const HRESULT hr = WithFace<IPersistStreamInit>(
        [&](IPersistStreamInit* persist) {
            // The stream is made inside the call so that it is created, used and released on the
            // frame thread.
            const IStreamPtr stream = StreamOf(bytes);
            return stream ? persist->Load(stream) : E_OUTOFMEMORY;
        },
        &reached);
    m_print.Call("IPersistStreamInit::Load (" + std::to_string(bytes.size()) + " bytes)", hr,
                 reached ? "" : Refusal(hr), {}, hr == S_OK);
    return hr == S_OK;
}

bool CFrameRunner::Environment(const CFrameStepLine& step)
{
    // The tag is kept, so a later environment step without an argument uses the same one again.
    if (!step.arguments.empty())
        m_systemTag = Wide(step.arguments[0]);
    IFdtContainer* container = m_frame.Get(); // the object itself on the frame thread
    return Flag<IDtm>("IDtm::Environment", [&](IDtm* dtm, VARIANT_BOOL* r) {
        return dtm->Environment(_bstr_t(m_systemTag).GetBSTR(), container, r);
    });
}

bool CFrameRunner::Information()
{
    const std::optional<std::u16string> text = Text<IDtmInformation>(
        "IDtmInformation::GetInformation", [](IDtmInformation* face, BSTR* out) { return face->GetInformation(out); });
    // A failed request empties the stored document, so InitNew cannot go on with the information
    // of an earlier instance.
    m_information = text.value_or(u"");
    return text.has_value();
}

// Needs the information step first: the device type is cut out of that document and handed to the
// object in a small document of its own. If none is found, the object is not called.
bool CFrameRunner::InitNew()
{
    std::u16string deviceType;
    // The XML objects are COM objects too, so they are made and released on the frame thread; only
    // the finished string leaves the call.
    OnFrame([&] {
        const IXMLDOMNodePtr node = First(Parse(m_information), u"//fdt:DtmDeviceType");
        BSTR uri = nullptr;
        if (!node || FAILED(node->get_namespaceURI(&uri)))
            return S_OK;
        // The element in a root that keeps its prefix bound.
        deviceType = u"<FDT xmlns:fdt='" + std::u16string(BstrView(uri)) + u"'>" + XmlOf(node) + u"</FDT>";
        SysFreeString(uri);
        return S_OK;
    });
    if (deviceType.empty())
    {
        m_print.Note("the information names no fdt:DtmDeviceType", false);
        return false;
    }
    return Flag<IDtm>("IDtm::InitNew",
                      [&](IDtm* dtm, VARIANT_BOOL* r) { return dtm->InitNew(_bstr_t(deviceType).GetBSTR(), r); });
}

bool CFrameRunner::Config(const CFrameStepLine& step)
{
    const std::u16string level = Wide(step.arguments.empty() ? "planningEngineer" : step.arguments[0]);
    const std::u16string user =
        u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation userLevel='" + level + u"'/></FDT>";
    return Flag<IDtm>("IDtm::Config",
                      [&](IDtm* dtm, VARIANT_BOOL* r) { return dtm->Config(_bstr_t(user).GetBSTR(), r); });
}

// Passes when any ProgID is returned; the text is printed by Text but not kept for later steps.
bool CFrameRunner::ActiveXProgId()
{
    return Text<IDtmActiveXInformation>("IDtmActiveXInformation::GetActiveXProgId",
                                        [&](IDtmActiveXInformation* face, BSTR* out) {
                                            return face->GetActiveXProgId(
                                                _bstr_t(std::u16string(kFunctionCall)).GetBSTR(), out);
                                        })
        .has_value();
}

std::optional<std::u16string> CFrameRunner::GetParameters()
{
    return Text<IDtmParameter>("IDtmParameter::GetParameters", [](IDtmParameter* face, BSTR* out) {
        return face->GetParameters(_bstr_t(u"FDT").GetBSTR(), out);
    });
}

// Changes the slave address by reading the whole parameter document, replacing one attribute and
// writing everything back, so the other parameters keep the values just read.
bool CFrameRunner::Address(const CFrameStepLine& step)
{
    // Kept for Connect, which makes the simulated device at this address. To have an effect on the
    // device, the step must come before the first connect.
    m_address = static_cast<std::uint8_t>(std::stoi(step.arguments[0]));
    if (m_device)
        m_print.Note("the simulated device keeps its polling address " + std::to_string(m_device->PollingAddress()));
    const std::optional<std::u16string> document = GetParameters();
    if (!document)
        return false;
    std::u16string changed;
    OnFrame([&] {
        const IXMLDOMDocument2Ptr parsed = Parse(*document);
        const IXMLDOMNodePtr slave = First(parsed, u"//SlaveAddress/@slaveAddress");
        // changed is filled only when the attribute exists and took the new value; left empty, it
        // stops the step before SetParameters.
        if (slave && SUCCEEDED(slave->put_text(_bstr_t(Wide(step.arguments[0])).GetBSTR())))
            changed = XmlOf(parsed);
        return S_OK;
    });
    if (changed.empty())
    {
        m_print.Note("the parameter document has no SlaveAddress/@slaveAddress", false);
        return false;
    }
    return Flag<IDtmParameter>("IDtmParameter::SetParameters", [&](IDtmParameter* face, VARIANT_BOOL* r) {
        return face->SetParameters(_bstr_t(u"FDT").GetBSTR(), _bstr_t(changed).GetBSTR(), r);
    });
}

// Hands the channel to the object and waits until it reports being online. The step passes only if
// SetCommunication itself succeeded as well; an online event alone is not enough.
bool CFrameRunner::Connect()
{
    // The simulated device joins the bus at the first connect, at the run's address.
    if (!m_device && !m_deviceAbsent)
    {
        m_device = m_options.model->MakeDevice(m_address);
        m_device->SetMalfunction(m_malfunction);
        m_channel->Bus().Attach(m_device);
    }
    // Counted before the call, because the event may already arrive during SetCommunication.
    const size_t before = m_frame->Log().Count("IDtmEvents::OnOnlineStateChanged");
    const bool ok = Flag<IDtm>("IDtm::SetCommunication", [&](IDtm* dtm, VARIANT_BOOL* r) {
        // A proxy for the frame thread; the channel lives on its own apartment.
        const IFdtCommunicationPtr communication = m_channel.Query<IFdtCommunication>();
        return dtm->SetCommunication(communication.GetInterfacePtr(), r);
    });
    // Online is the first online-state event that says so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.waitMs);
    // Events that do not say online are passed over and the next one is awaited, all within one
    // deadline. With 5000 ms in all, an offline event after 2000 ms leaves 3000 ms for the rest.
    for (size_t count = before + 1;; ++count)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            !m_frame->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", count, static_cast<DWORD>(left.count())))
        {
            PrintRecorded();
            m_print.Note("not online within " + std::to_string(m_options.waitMs) + " ms", false);
            return false;
        }
        // The wait counts from one and the log's index from zero. With two earlier events, the
        // loop waits for a third and reads index 2.
        const CCall event = m_frame->Log().CallOf("IDtmEvents::OnOnlineStateChanged", count - 1);
        if (event.Number(1) == VARIANT_TRUE)
            break;
    }
    PrintRecorded();
    for (const CChannelConnection& connection : m_channel->Connections())
        m_print.Note("connection " + Narrow(connection.reference) + " tag \"" + Narrow(connection.tag) +
                     "\" shortAddress " + std::to_string(connection.shortAddress));
    m_print.Note("online");
    return ok;
}

bool CFrameRunner::Bind()
{
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = OnFrame([&] {
        if (!m_dtm)
            return kNoInstance;
        // The counter is shared with Upload, so no two invoke ids carry the same number: a counter
        // at 4 gives "ui-5" here and then "upload-6".
        const _bstr_t invokeId(u"ui-" + Wide(std::to_string(++m_invokeCounter)));
        const HRESULT bound = m_control->Init(invokeId.GetBSTR(), _bstr_t(std::u16string(kFunctionCall)).GetBSTR(),
                                              m_dtm.GetInterfacePtr(), &result);
        return bound;
    });
    const bool ok = hr == S_OK && result == VARIANT_TRUE;
    m_print.Call("IDtmActiveXControl::Init", hr, hr == kNoInstance ? Refusal(hr) : FlagText(result), {}, ok);
    return ok;
}

// Sends a read or write request through the control and waits for its answer. A successful return
// only means that the request was taken; the step's result comes from the later update.
bool CFrameRunner::Request(const CFrameStepLine& step)
{
    const bool read = step.step == FrameStep::Read;
    std::array<_bstr_t, CViewDataRequest::AttributeCount> attributes;
    // Argument 0 is the group, so attribute slot i takes argument i + 1. With a group and two
    // values, slots 0 and 1 are filled and the remaining ones get "None".
    for (size_t i = 0; i < attributes.size(); ++i)
        attributes[i] = _bstr_t(i + 1 < step.arguments.size() ? Wide(step.arguments[i + 1]) : u"None");
    const std::u16string group = Wide(step.arguments[0]);
    // Taken before the request, so updates that belong to earlier requests are not taken for its
    // answer.
    const size_t mark = m_control->Log().Count(kUpdateUI);
    std::u16string immediate;
    const HRESULT hr = OnFrame([&] {
        const std::u16string document(CViewDataRequest::Build(attributes).view());
        return read ? m_control->ReadRequest(group, document, &immediate)
                    : m_control->WriteRequest(group, document, &immediate);
    });
    m_print.Call(read ? "IUIServices::ReadRequest" : "IUIServices::WriteRequest", hr,
                 hr == E_UNEXPECTED ? "the control is not bound" : "", immediate, hr == S_OK);
    if (hr != S_OK)
        return false;
    // The answer: the first update after the request that is no DTMInfo notice.
    for (size_t count = mark + 1;; ++count)
    {
        if (!m_control->Log().WaitForCalls(kUpdateUI, count, m_options.waitMs))
        {
            PrintRecorded();
            m_print.Note("no answer within " + std::to_string(m_options.waitMs) + " ms", false);
            return false;
        }
        const CCall update = m_control->Log().CallOf(kUpdateUI, count - 1);
        const std::u16string& text = update.Text(1);
        // Only the start of the text is compared, so a notice is recognised whatever attributes
        // follow its element name.
        if (std::u16string_view(text).substr(0, kNotice.size()) == kNotice)
            continue;
        PrintRecorded();
        // Reason 0 with an empty text counts as no answer; another reason passes even without a
        // text.
        const bool answered = update.Number(0) != 0 || !text.empty();
        m_print.Note("answer: reason " + std::to_string(update.Number(0)) + (answered ? "" : " with an empty text"),
                     answered);
        return answered;
    }
}

bool CFrameRunner::Upload()
{
    // With one earlier upload this is 1: the step waits for a second event and then reads index 1,
    // the first one that is new.
    const size_t before = m_frame->Log().Count("IDtmEvents::OnUploadFinished");
    const std::u16string invokeId = u"upload-" + Wide(std::to_string(++m_invokeCounter));
    if (!Flag<IDtmOnlineParameter>(
            "IDtmOnlineParameter::UploadRequest", [&](IDtmOnlineParameter* face, VARIANT_BOOL* r) {
                return face->UploadRequest(_bstr_t(invokeId).GetBSTR(), _bstr_t(u"").GetBSTR(), r);
            }))
        return false;
    if (!WaitForFrame("IDtmEvents::OnUploadFinished", before + 1))
        return false;
    PrintRecorded();
    const CCall finished = m_frame->Log().CallOf("IDtmEvents::OnUploadFinished", before);
    // The event arriving only ends the wait; its flag at index 1 decides whether the upload
    // succeeded.
    const bool ok = finished.Number(1) == VARIANT_TRUE;
    m_print.Note(ok ? "upload finished" : "upload finished without success", ok);
    return ok;
}

bool CFrameRunner::Parameters()
{
    const std::optional<std::u16string> document = GetParameters();
    if (!document)
        return false;
    // Each document is kept in order, as CompareParameters works on the last two.
    m_parameters.push_back(*document);
    return true;
}

bool CFrameRunner::CompareParameters()
{
    if (m_parameters.size() < 2)
    {
        m_print.Note("two parameter documents are needed", false);
        return false;
    }
    bool ok = true;
    // The names follow the order of the parameters steps, one before and one after a save and
    // load. With three documents kept, index 1 is compared with index 2 and index 0 is left out.
    const std::u16string& saved = m_parameters[m_parameters.size() - 2];
    const std::u16string& loaded = m_parameters.back();
    const struct
    {
        const char* name;
        const char16_t* query;
    } fields[] = {{"tag", u"//DtmDevice/@fdt:tag"}, {"slaveAddress", u"//SlaveAddress/@slaveAddress"}};
    for (const auto& field : fields)
    {
        std::optional<std::u16string> before;
        std::optional<std::u16string> after;
        OnFrame([&] {
            before = AttributeOf(saved, field.query);
            after = AttributeOf(loaded, field.query);
            return S_OK;
        });
        // An attribute missing from both documents counts as a difference, since equality needs
        // two values. The loop goes on after a mismatch so that both fields are printed.
        const bool same = before && after && *before == *after;
        m_print.Note(std::string(field.name) + " saved \"" + Narrow(before.value_or(u"(none)")) + "\" loaded \"" +
                         Narrow(after.value_or(u"(none)")) + "\"",
                     same);
        ok = ok && same;
    }
    return ok;
}

bool CFrameRunner::Save(const CFrameStepLine& step)
{
    std::vector<std::uint8_t> bytes;
    bool reached = false;
    const HRESULT hr = WithFace<IPersistStreamInit>(
        [&](IPersistStreamInit* persist) {
            const IStreamPtr stream = StreamOf({});
            if (!stream)
                return E_OUTOFMEMORY;
            // TRUE asks the object to clear its dirty mark, as after a real save.
            const HRESULT saved = persist->Save(stream, TRUE);
            bytes = BytesOf(stream);
            return saved;
        },
        &reached);
    const bool ok = hr == S_OK && !bytes.empty();
    m_print.Call("IPersistStreamInit::Save (" + std::to_string(bytes.size()) + " bytes)", hr,
                 reached ? "" : Refusal(hr), {}, ok);
    if (!ok)
        return false;
    // Replaced only after a good save, so a failed one leaves the earlier bytes for Load. This
    // happens before the file is written and holds even if that write fails.
    m_saved = bytes;
    if (step.arguments.empty())
        return true;
    std::ofstream file(step.arguments[0], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the stream is tested, because buffered bytes may fail only when they are
    // flushed. A file that could not be opened ends in the same failed state.
    file.close();
    m_print.Note("saved into " + step.arguments[0], static_cast<bool>(file));
    return static_cast<bool>(file);
}

bool CFrameRunner::Unbind()
{
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = OnFrame([&] { return m_control->PrepareToRelease(&result); });
    // Success needs more than the returned flag: the control must also have let go of the services
    // it was given.
    const bool unbound = !m_control->HoldsServices();
    const bool ok = hr == S_OK && result == VARIANT_TRUE && unbound;
    m_print.Call("IDtmActiveXControl::PrepareToRelease", hr,
                 FlagText(result) + (unbound ? ", unbound" : ", still bound"), {}, ok);
    // The frame ends the control as it closes its window; a later bind gets a new one.
    PrintRecorded();
    // PrintRecorded has to come first, since the old control's log is no longer reachable after
    // this and its last calls would be lost from the output.
    NewControl();
    return ok;
}

bool CFrameRunner::ReleaseCommunication()
{
    const size_t before = m_frame->Log().Count("IDtmEvents::OnPreparedToReleaseCommunication");
    // The signal is awaited only after an accepted preparation; the release follows anyway.
    bool ok = Flag<IDtm>("IDtm::PrepareToReleaseCommunication",
                         [](IDtm* dtm, VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); });
    // The && skips the wait after a refused preparation, which would otherwise only run into its
    // time limit.
    ok = ok && WaitForFrame("IDtmEvents::OnPreparedToReleaseCommunication", before + 1);
    PrintRecorded();
    // The call stands before ok in the condition, so it is made even when the preparation failed,
    // while that failure still decides the result.
    ok = Flag<IDtm>("IDtm::ReleaseCommunication",
                    [](IDtm* dtm, VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }) &&
         ok;
    return ok;
}

// Asks the object to prepare, waits for its signal if it agreed, and then drops the instance in
// any case, so a later create step is not held up by a refusal.
bool CFrameRunner::Release()
{
    const size_t before = m_frame->Log().Count("IDtmEvents::OnPreparedToRelease");
    bool ok = Flag<IDtm>("IDtm::PrepareToRelease", [](IDtm* dtm, VARIANT_BOOL* r) { return dtm->PrepareToRelease(r); });
    ok = ok && WaitForFrame("IDtmEvents::OnPreparedToRelease", before + 1);
    PrintRecorded();
    // Asked on the frame thread and before the drop, as afterwards there would be no telling
    // whether an instance was held.
    const bool held = OnFrame([&] { return m_dtm ? S_OK : S_FALSE; }) == S_OK;
    DropInstance();
    if (held)
        m_print.Note("the frame's reference dropped");
    return ok;
}

// Gives the runner an instance made elsewhere in place of one from Create. The assignment runs on
// the frame thread like other uses of m_dtm, and the smart pointer adds a reference of its own.
void CFrameRunner::Adopt(IUnknown* instance)
{
    OnFrame([&] {
        m_dtm = instance;
        return S_OK;
    });
}

// Releases the instance on the frame thread; with none held it does nothing, so it may be called
// again, as the destructor does after a finished run.
void CFrameRunner::DropInstance()
{
    OnFrame([&] {
        m_dtm = nullptr;
        return S_OK;
    });
    // What the release posted runs before the next step.
    OnFrame([] { return S_OK; });
}
