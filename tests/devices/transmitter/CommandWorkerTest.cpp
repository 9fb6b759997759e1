// The command worker of the transmitter device class, driven through the
// business object made in this program (TMX330) on a frame thread against the
// stand-in parent HART channel with simulated transmitters at polling
// addresses 0, 5 and 7: the connect address, the connect under the device
// lock, upload and download outcomes, their order, and the release and new
// start of communication. Linked directly, so that a test can hold the
// library's DeviceLock and hand the worker's handler a request itself.
#include "models/TMX330/TMX330Module.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"

#include "devices/common/DeviceLock.h"
#include "devices/transmitter/CommandRequest.h"

#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/documents/DTMParameterDocument.h"
#include "framework/dtmbase/DTMBaseImpl.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/PathUtilities.h"
#include "framework/foundation/XMLLoader.h"

#include "host/FrameRelease.h"
#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"
#include "host/StandInFrame.h"

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Stream.h"
#include "platform/com/Utf.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Dtm = CComObject<CTMX330DTMCore>;

const _bstr_t kUserInformation(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");
const _bstr_t kDeviceType(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                          u"<fdt:VersionInformation name='TMX330'/></fdt:DtmDeviceType>");
const char16_t* const kAdvice = u"Please ensure that the DTM is online with the correct device address, and the "
                                u"physical device is connected properly.";

constexpr DWORD kConnectTimeout = 50000;

std::string Narrow(std::u16string_view text)
{
    return Utf16ToUtf8(std::u16string(text));
}

/// The bytes of `stream` from its start.
std::vector<BYTE> BytesOf(IStream* stream)
{
    std::vector<BYTE> bytes;
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    BYTE chunk[256];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

/// A new memory stream holding `bytes`, at its start.
_com_ptr_t<IStream> StreamOf(const std::vector<BYTE>& bytes)
{
    IStream* raw = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    _com_ptr_t<IStream> stream(raw, false);
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

/// Replaces the one occurrence of `from` by `to` (same length), in UTF-8 or in UTF-16;
/// false when it does not occur exactly once in either.
bool ReplaceOnce(std::vector<BYTE>& bytes, std::u16string_view from, std::u16string_view to)
{
    const auto encode = [](std::u16string_view text, bool wide) {
        std::vector<BYTE> encoded;
        for (char16_t c : text)
        {
            encoded.push_back(static_cast<BYTE>(c & 0xFF));
            if (wide)
                encoded.push_back(static_cast<BYTE>(c >> 8));
        }
        return encoded;
    };
    for (bool wide : {false, true})
    {
        const std::vector<BYTE> pattern = encode(from, wide);
        std::vector<size_t> found;
        for (auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()); at != bytes.end();
             at = std::search(at + 1, bytes.end(), pattern.begin(), pattern.end()))
            found.push_back(static_cast<size_t>(at - bytes.begin()));
        if (found.size() != 1)
            continue;
        const std::vector<BYTE> replacement = encode(to, wide);
        std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(found[0]));
        return true;
    }
    return false;
}

/// A tag of this run alone: log entries of other test programs writing the same file carry theirs.
std::u16string UniqueTag()
{
    static int s_count = 0;
    return Utf8ToUtf16("CW-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
}

/// How many entries of the library log (log.txt beside this program) were written
/// under `tag` and hold `part`. Entries start with a "[time] [TID=n] Level: l, tag" line.
size_t Logged(std::u16string_view tag, std::string_view part)
{
    std::ifstream file(Utf16ToUtf8(std::u16string(
        CombineFilePath(GetModuleDirectory(GetThisModule().GetModuleInstance()), _bstr_t(u"log.txt")).view())));
    const std::string header = ", " + Utf16ToUtf8(std::u16string(tag));
    size_t count = 0;
    bool mine = false;
    bool counted = false;
    for (std::string line; std::getline(file, line);)
    {
        if (line.ends_with('\r'))
            line.pop_back();
        if (line.starts_with("[") && line.find("] Level: ") != std::string::npos)
        {
            mine = line.size() >= header.size() && line.ends_with(header);
            counted = false;
            continue;
        }
        if (mine && !counted && line.find(part) != std::string::npos)
        {
            ++count;
            counted = true;
        }
    }
    return count;
}

class CommandWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        m_container = CStandInFrame::Create(m_frame);
        m_channel = CParentHartChannel::Create(&m_frame);
        for (BYTE address : {BYTE{0}, BYTE{5}, BYTE{7}})
            m_channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330,
                                                                      CSimDeviceOptions{.pollingAddress = address}));
        m_communication = m_channel.Query<IFdtCommunication>();
    }
    void TearDown() override
    {
        for (Dtm* dtm : m_dtms)
            OnFrame([&] {
                VARIANT_BOOL result = VARIANT_FALSE;
                EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
                dtm->Release();
            });
        m_frame.Drain();
        m_communication = nullptr;
        m_channel = {};
        m_container = {};
        m_frame.Drain();
        ResetTickCountForTesting();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    void OnFrame(const std::function<void()>& call) { EXPECT_TRUE(m_frame.Invoke(call)); }
    VARIANT_BOOL Flag(const std::function<HRESULT(VARIANT_BOOL*)>& call)
    {
        VARIANT_BOOL result = VARIANT_TRUE;
        OnFrame([&] { EXPECT_EQ(call(&result), S_OK); });
        return result;
    }

    /// A new business object with its environment, released at the end of the test.
    Dtm* Made()
    {
        Dtm* dtm = nullptr;
        OnFrame([&] {
            ASSERT_EQ(Dtm::CreateInstance(&dtm), S_OK);
            dtm->AddRef();
        });
        if (dtm)
            m_dtms.push_back(dtm);
        return dtm;
    }
    void Environment(Dtm* dtm)
    {
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Environment(_bstr_t(u"SYS-4"), m_container.Get(), r); }),
                  VARIANT_TRUE);
    }
    void Configure(Dtm* dtm)
    {
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
    }
    /// A business object with a new data set of its device type.
    Dtm* NewDataSet()
    {
        Dtm* dtm = Made();
        OnFrame([&] { EXPECT_EQ(dtm->InitNew(), S_OK); });
        Environment(dtm);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->InitNew(kDeviceType, r); }), VARIANT_TRUE);
        Configure(dtm);
        return dtm;
    }
    /// A business object with the data set of `stream`.
    Dtm* Loaded(IStream* stream)
    {
        Dtm* dtm = Made();
        OnFrame([&] {
            EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
            EXPECT_EQ(dtm->Load(stream), S_OK);
        });
        Environment(dtm);
        Configure(dtm);
        return dtm;
    }
    /// The data set of `dtm`, saved.
    _com_ptr_t<IStream> Saved(Dtm* dtm)
    {
        IStream* raw = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
        _com_ptr_t<IStream> stream(raw, false);
        OnFrame([&] { EXPECT_EQ(dtm->Save(stream, TRUE), S_OK); });
        return stream;
    }
    void SetParameters(Dtm* dtm, std::u16string_view tag, int address)
    {
        OnFrame([&] {
            std::unique_ptr<CDTMParameterDocument> document = CDTMBaseImpl::NewParameterDocument();
            document->SetTag(_bstr_t(tag));
            CSlaveAddressInfo bus;
            bus.SetSlaveAddress(address);
            document->SetBusInformation(&bus);
            EXPECT_TRUE(dtm->Core().SetParameters(document.get()));
        });
    }

    VARIANT_BOOL SetCommunication(Dtm* dtm)
    {
        return Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(m_communication, r); });
    }
    /// Hook 11 and its signal, then the release of the channel.
    void ReleaseCommunication(Dtm* dtm)
    {
        const size_t before = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, dtm), VARIANT_TRUE);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", before + 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
    }
    VARIANT_BOOL Download(Dtm* dtm, const char16_t* id)
    {
        return Flag([&](VARIANT_BOOL* r) { return dtm->DownloadRequest(_bstr_t(id), _bstr_t(u""), r); });
    }
    VARIANT_BOOL Upload(Dtm* dtm, const char16_t* id)
    {
        return Flag([&](VARIANT_BOOL* r) { return dtm->UploadRequest(_bstr_t(id), _bstr_t(u""), r); });
    }
    /// Waits for the `count`-th finished signal of `name` and answers (id, success) of each.
    std::vector<std::pair<std::u16string, bool>> Finished(const char* name, size_t count)
    {
        EXPECT_TRUE(m_container->Log().WaitForCalls(name, count)) << name;
        std::vector<std::pair<std::u16string, bool>> finished;
        for (const CCall& call : m_container->Log().Calls(name))
            finished.emplace_back(call.Text(0), call.Arguments().at(1).NumberValue() == VARIANT_TRUE);
        return finished;
    }
    bool WaitOnline(size_t count) { return m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", count); }
    /// Queues a download and waits for its end: the worker runs one request after the
    /// other, so what it was given before is done. Answers the download's success.
    bool Settle(Dtm* dtm)
    {
        const size_t before = FrameCalls("IDtmEvents::OnDownloadFinished");
        EXPECT_EQ(Download(dtm, u"settle"), VARIANT_TRUE);
        const auto finished = Finished("IDtmEvents::OnDownloadFinished", before + 1);
        return finished.size() > before && finished.back() == std::make_pair(std::u16string(u"settle"), true);
    }

    /// The requests of `kind` ("ConnectRequest", "DisconnectRequest") the channel received.
    std::vector<CChannelRequestRecord> Requests(const char* kind)
    {
        std::vector<CChannelRequestRecord> found;
        for (const CChannelRequestRecord& request : m_channel->ChannelLog().Requests())
            if (request.method.find(kind) != std::string::npos)
                found.push_back(request);
        return found;
    }
    std::vector<std::u16string> Texts(const char* name, size_t index)
    {
        std::vector<std::u16string> texts;
        for (const CCall& call : m_container->Log().Calls(name))
            texts.push_back(call.Text(index));
        return texts;
    }
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }

    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
    CFrameObjectRef<CParentHartChannel> m_channel;
    IFdtCommunicationPtr m_communication;
    std::vector<Dtm*> m_dtms;
};

/// Runs the worker's handler with a request of `kind` on a thread of its own apartment,
/// as the worker does; `waiting` is told the thread's id first.
class CHandlerThread
{
public:
    CHandlerThread(CDTMCoreImpl& core, CommandRequestKind kind)
        : m_thread([this, &core, kind] {
              CoInitialize(nullptr);
              m_id = GetCurrentThreadId();
              m_started.Set();
              CommandRequest request{kind, _bstr_t(u"")};
              core.ProcessCommandRequest(&request);
              CoUninitialize();
          })
    {
        EXPECT_TRUE(m_started.Wait());
    }
    ~CHandlerThread() { Join(); }
    CHandlerThread(const CHandlerThread&) = delete;
    CHandlerThread& operator=(const CHandlerThread&) = delete;

    DWORD Id() const { return m_id; }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    CKitEvent m_started;
    DWORD m_id = 0;
    std::thread m_thread; // last: it uses the members above
};

TEST_F(CommandWorkerTest, TheConnectUsesTheStoredAddress)
{
    struct Case
    {
        const char* name;
        std::optional<int> stored;   // saved and loaded into a new instance; none: a new data set
        std::optional<int> set;      // parameters set after the load
        std::u16string_view crafted; // the stored address text replaced by this one
        std::optional<BYTE> connectsAt;
    };
    const Case cases[] = {
        {"a new data set", std::nullopt, std::nullopt, u"", BYTE{0}},
        {"loaded with 5", 5, std::nullopt, u"", BYTE{5}},
        {"loaded with 5, then parameters with 7", 5, 7, u"", BYTE{7}},
        {"a stored address that is no byte", 100, std::nullopt, u"300", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_channel->ChannelLog().Clear();
        const size_t online = FrameCalls("IDtmEvents::OnOnlineStateChanged");
        const size_t downloads = FrameCalls("IDtmEvents::OnDownloadFinished");
        Dtm* dtm = NewDataSet();
        const std::u16string tag = UniqueTag();
        if (c.stored)
        {
            SetParameters(dtm, tag, *c.stored);
            _com_ptr_t<IStream> stream = Saved(dtm);
            if (!c.crafted.empty())
            {
                std::vector<BYTE> bytes = BytesOf(stream);
                ASSERT_TRUE(ReplaceOnce(bytes, u"slaveAddress=\"100\"", u"slaveAddress=\"300\"") ||
                            ReplaceOnce(bytes, u"slaveAddress='100'", u"slaveAddress='300'"));
                stream = StreamOf(bytes);
            }
            dtm = Loaded(stream);
        }
        if (c.set)
            SetParameters(dtm, tag, *c.set);
        EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
        if (c.connectsAt)
        {
            ASSERT_TRUE(WaitOnline(online + 1));
            // The worker runs one request after the other: the download runs after the connect.
            EXPECT_EQ(Download(dtm, u"after"), VARIANT_TRUE);
            EXPECT_EQ(Finished("IDtmEvents::OnDownloadFinished", downloads + 1).back(),
                      std::make_pair(std::u16string(u"after"), true));
            const std::vector<CChannelRequestRecord> connects = Requests("ConnectRequest");
            ASSERT_EQ(connects.size(), 1u);
            EXPECT_EQ(connects[0].shortAddress, c.connectsAt);
            EXPECT_EQ(connects[0].tag, c.stored ? tag : u"TMX330");
            EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Connected");
        }
        else
        {
            EXPECT_EQ(Download(dtm, u"after"), VARIANT_TRUE);
            EXPECT_EQ(Finished("IDtmEvents::OnDownloadFinished", downloads + 1).back(),
                      std::make_pair(std::u16string(u"after"), false));
            EXPECT_TRUE(Requests("ConnectRequest").empty()) << "no connect at all";
            EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), online);
            EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Disconnected");
            EXPECT_EQ(Logged(tag, "Value is out of range"), 1u);
        }
        ReleaseCommunication(dtm);
    }
}

TEST_F(CommandWorkerTest, TheConnectWaitsForTheDeviceLock)
{
    Dtm* dtm = NewDataSet();
    CKitEvent held, release;
    std::thread holder([&] {
        EnterCriticalSection(&DeviceLock());
        held.Set();
        EXPECT_TRUE(release.Wait());
        LeaveCriticalSection(&DeviceLock());
    });
    ASSERT_TRUE(held.Wait());
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    // Only an absence can be shown here: a connect past the lock would reach the channel at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Requests("ConnectRequest").empty()) << "the connect went past a held device lock";
    release.Set();
    holder.join();
    ASSERT_TRUE(WaitOnline(1));
    EXPECT_EQ(Requests("ConnectRequest").size(), 1u);
    // Released at once: the frame thread's own provider calls meet the state report
    // of the connect, which may still hold the provider's lock while it calls the frame.
    ReleaseCommunication(dtm);
}

TEST_F(CommandWorkerTest, AConnectWhileConnectedSendsNothing)
{
    Dtm* dtm = NewDataSet();
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(1));
    EXPECT_TRUE(Settle(dtm));
    CHandlerThread(dtm->Core(), CommandRequestKind::Connect).Join();
    EXPECT_EQ(Requests("ConnectRequest").size(), 1u);
    EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Connected");
    // Kinds the worker does not know are ignored.
    CHandlerThread(dtm->Core(), static_cast<CommandRequestKind>(7)).Join();
    dtm->Core().ProcessCommandRequest(nullptr);
    EXPECT_EQ(m_channel->ChannelLog().Requests().size(), 1u) << "the connect alone";
    ReleaseCommunication(dtm);
}

TEST_F(CommandWorkerTest, AFailedConnectIsLoggedAndTheNextSetCommunicationConnects)
{
    Dtm* dtm = NewDataSet();
    const std::u16string tag = UniqueTag();
    SetParameters(dtm, tag, 0);
    // The connect of hook 10 is refused (no reference in the answer).
    m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                              CChannelFault{.content = AnswerContent::MissingReference});
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    EXPECT_EQ(Download(dtm, u"d1"), VARIANT_TRUE);
    EXPECT_EQ(Finished("IDtmEvents::OnDownloadFinished", 1).back(), std::make_pair(std::u16string(u"d1"), false));
    EXPECT_EQ(Logged(tag, "No connection is established"), 1u);
    EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Disconnected");

    // A connect never answered ends after 50000 ms on the test clock.
    m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect), CChannelFault{.answers = 0});
    {
        CHandlerThread connecting(dtm->Core(), CommandRequestKind::Connect);
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(connecting.Id(), kKitHangGuard));
        AdvanceTickCountForTesting(kConnectTimeout);
    }
    EXPECT_EQ(Logged(tag, "No response available"), 1u);
    EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Disconnected");
    EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), 0u);

    ReleaseCommunication(dtm);
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(1));
    EXPECT_TRUE(Settle(dtm));
    EXPECT_EQ(Requests("ConnectRequest").size(), 3u);
    EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Connected");
    ReleaseCommunication(dtm);
}

TEST_F(CommandWorkerTest, UploadAndDownloadOutcomes)
{
    struct Case
    {
        const char* name;
        bool upload;
        bool connected;
        bool lockGranted;
        bool success;
    };
    const Case cases[] = {
        {"download online", false, true, true, true}, {"download offline", false, false, true, false},
        {"upload online", true, true, true, true},    {"upload online, lock refused", true, true, false, false},
        {"upload offline", true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_container->Log().Clear();
        Dtm* dtm = NewDataSet();
        const LONG stateBefore = dtm->Core().GetDataSetState();
        if (!c.connected)
            m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                                      CChannelFault{.content = AnswerContent::MissingReference});
        if (!c.lockGranted)
            m_container->Script().Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});
        EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
        if (c.connected)
        {
            ASSERT_TRUE(WaitOnline(1));
        }
        const char* finishedName = c.upload ? "IDtmEvents::OnUploadFinished" : "IDtmEvents::OnDownloadFinished";
        EXPECT_EQ(c.upload ? Upload(dtm, u"op") : Download(dtm, u"op"), VARIANT_TRUE);
        EXPECT_EQ(Finished(finishedName, 1), (std::vector<std::pair<std::u16string, bool>>{{u"op", c.success}}));

        const std::vector<std::u16string> errors = Texts("IDtmEvents::OnErrorMessage", 1);
        const std::vector<std::u16string> dialogs = Texts("IFdtDialog::UserDialog", 1);
        if (c.success)
        {
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(dialogs.empty());
            EXPECT_EQ(dtm->Core().GetDataSetState(), 3);
        }
        else
        {
            EXPECT_EQ(errors, std::vector<std::u16string>{c.upload ? u"Upload failed!" : u"Download failed!"});
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_NE(dialogs[0].find(u"Tutorial DTM"), std::u16string::npos) << Narrow(dialogs[0]);
            std::u16string text = c.upload ? u"Upload failed. " : u"Download failed. ";
            text += kAdvice;
            EXPECT_NE(dialogs[0].find(text), std::u16string::npos) << Narrow(dialogs[0]);
            EXPECT_EQ(dtm->Core().GetDataSetState(), stateBefore);
        }
        // The data set is unlocked after the finished signal: the next request runs after that.
        static_cast<void>(Settle(dtm));
        EXPECT_EQ(FrameCalls("IFdtContainer::LockDataSet"), c.upload ? 1u : 0u);
        EXPECT_EQ(FrameCalls("IFdtContainer::UnlockDataSet"), c.upload && c.lockGranted ? 1u : 0u)
            << "unlocked exactly when it was locked";
        ReleaseCommunication(dtm);
    }
}

TEST_F(CommandWorkerTest, DownloadsQueuedBackToBackFinishInOrderUnderTheirOwnIds)
{
    Dtm* dtm = NewDataSet();
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(1));
    // Both queued in one frame call, the second replacing the kept id of the first.
    OnFrame([&] {
        for (const char16_t* id : {u"d1", u"d2"})
        {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(dtm->DownloadRequest(_bstr_t(id), _bstr_t(u""), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        }
    });
    EXPECT_EQ(Finished("IDtmEvents::OnDownloadFinished", 2),
              (std::vector<std::pair<std::u16string, bool>>{{u"d1", true}, {u"d2", true}}));
    ReleaseCommunication(dtm);
}

TEST_F(CommandWorkerTest, TheReleaseDisconnectsOnceSignalsOnceAndRefusesLaterRequests)
{
    struct Case
    {
        const char* name;
        bool connected;
        bool disconnectFails = false;
    };
    // A disconnect the parent answers with an error still ends in the release: a DTM
    // that refused every later preparation could never be released.
    for (const Case c : {Case{"connected", true}, Case{"offline", false}, Case{"disconnect fails", true, true}})
    {
        SCOPED_TRACE(c.name);
        m_container->Log().Clear();
        m_channel->ChannelLog().Clear();
        Dtm* dtm = NewDataSet();
        if (!c.connected)
            m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                                      CChannelFault{.content = AnswerContent::MissingReference});
        EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
        if (c.connected)
        {
            ASSERT_TRUE(WaitOnline(1));
        }
        EXPECT_EQ(Settle(dtm), c.connected);
        if (c.disconnectFails)
            m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Disconnect),
                                      CChannelFault{.content = AnswerContent::CommunicationError});

        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, dtm), VARIANT_TRUE);
        EXPECT_EQ(dtm->Core().GetStatusText().view(), u"Disconnected");
        EXPECT_EQ(Upload(dtm, u"late"), VARIANT_FALSE) << "the stopped worker would never run it";
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", 1));
        EXPECT_EQ(Requests("DisconnectRequest").size(), c.connected ? 1u : 0u);
        const std::vector<std::u16string> progress = Texts("IDtmEvents::OnProgress", 1);
        for (const std::u16string& text : progress)
            EXPECT_EQ(text, u"Shutdown ... Please wait...");
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        m_frame.Drain();
        EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), 1u);
        EXPECT_EQ(FrameCalls("IDtmEvents::OnUploadFinished"), 0u);
    }
}

TEST_F(CommandWorkerTest, SetCommunicationAfterAReleaseConnectsAgain)
{
    Dtm* dtm = NewDataSet();
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(1));
    EXPECT_TRUE(Settle(dtm));
    ReleaseCommunication(dtm);
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(3)) << "offline at the release, online again";
    EXPECT_TRUE(Settle(dtm));
    EXPECT_EQ(Requests("ConnectRequest").size(), 2u);

    // A frame that releases and sets communication again before the signal of hook 11 came:
    // the new start waits for the shutdown thread, which still signals once.
    OnFrame([&] {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->PrepareToReleaseCommunication(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm->ReleaseCommunication(&result), S_OK);
        EXPECT_EQ(dtm->SetCommunication(m_communication, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
    });
    ASSERT_TRUE(WaitOnline(5));
    EXPECT_TRUE(Settle(dtm));
    EXPECT_EQ(Requests("ConnectRequest").size(), 3u);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), 2u);
    ReleaseCommunication(dtm);
}

} // namespace

TEST_F(CommandWorkerTest, ReleasingTheObjectRightAfterTheReleaseOfCommunicationWaitsForTheShutdownThread)
{
    Dtm* dtm = NewDataSet();
    EXPECT_EQ(SetCommunication(dtm), VARIANT_TRUE);
    ASSERT_TRUE(WaitOnline(1));
    EXPECT_TRUE(Settle(dtm));
    m_dtms.clear();
    OnFrame([&] {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->PrepareToReleaseCommunication(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm->ReleaseCommunication(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        dtm->Release();
    });
    // The object's end joins the shutdown thread, pumping: nothing of that thread runs on
    // after it (the sanitizer builds see that). Its signal, once communication was
    // released, is the framework's to drop.
    EXPECT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToRelease", 1));
    m_frame.Drain();
    EXPECT_LE(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), 1u);
    EXPECT_EQ(Requests("DisconnectRequest").size(), 1u);
}
