// Fuzz target: CPersistenceManager::Load, the reader of a DTM's persisted data
// set (header, device type, data-set state, repository and the texts of the
// registered objects) over a memory stream of the input.
//
// The DTM is the one of the persistence manager's tests: the framework
// doubles of tests/framework/dtmbase and two string objects registered when
// the device type is accepted. Promises checked: a load fails only with
// CBaseException; a data set that loads saves to bytes that load into a new
// DTM and save again to the same bytes.
#include "FuzzSupport.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"

#include "framework/documents/DeviceType.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/dtmbase/StringObject.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/StreamWrapper.h"

namespace {

/// One DTM's persistence, as a device part sets it up.
struct PersistedDtm
{
    PersistedDtm()
    {
        owner.SetOnCall([this](const CCall& call) {
            if (call.Name() != "IDTMBaseCallback::OnDeviceTypeAccepted")
                return;
            manager.AddPersistentObject(&tag);
            manager.AddPersistentObject(&address);
        });
        manager.Init(&status, &notification, &container, &owner, &deviceType);
    }

    /// Whether the data set of `bytes` loads.
    bool Load(std::string_view bytes)
    {
        const IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
        if (!bytes.empty())
            FUZZ_CHECK(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) == S_OK,
                       "a memory stream takes no bytes");
        LARGE_INTEGER start{};
        FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
        try
        {
            manager.Load(stream);
            return true;
        }
        catch (const CBaseException&)
        {
            return false;
        }
    }

    /// The bytes a save writes.
    std::string Save()
    {
        const IStreamPtr stream = CStreamWrapper::CreateMemoryStream();
        try
        {
            manager.Save(stream, false);
        }
        catch (const CBaseException&)
        {
            fuzz::Fail(__FILE__, __LINE__, "a loaded data set does not save", {});
        }
        LARGE_INTEGER none{};
        ULARGE_INTEGER end{};
        FUZZ_CHECK(stream->Seek(none, STREAM_SEEK_CUR, &end) == S_OK, "a memory stream has no position");
        LARGE_INTEGER start{};
        FUZZ_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK, "a memory stream does not rewind");
        std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
        ULONG got = 0;
        if (!bytes.empty())
            FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got) == S_OK &&
                           got == bytes.size(),
                       "a memory stream does not give back its bytes");
        return bytes;
    }

    FakeDTMStatus status;
    FakeDTMNotification notification;
    FakeContainerServices container;
    FakeDTMBaseCallback owner;
    CDeviceType deviceType;
    CStringObject tag;
    CStringObject address;
    CPersistenceManager manager; // destroyed first
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PersistedDtm dtm;
    if (!dtm.Load(fuzz::BytesOf(data, size)))
        return 0;
    const std::string saved = dtm.Save();

    PersistedDtm again;
    FUZZ_CHECK(again.Load(saved), "a saved data set does not load");
    const std::string resaved = again.Save();
    FUZZ_CHECK_TEXT(resaved == saved, "a saved data set loads and saves to other bytes",
                    again.tag.GetString().view() == dtm.tag.GetString().view() ? again.address.GetString().view()
                                                                               : again.tag.GetString().view());
    return 0;
}
