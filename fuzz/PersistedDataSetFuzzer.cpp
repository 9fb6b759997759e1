// Fuzz target: CPersistenceManager::Load, the reader of a DTM's persisted data
// set (header, device type, data-set state, repository and the texts of the
// registered objects) over a memory stream of the input.
//
// The DTM is the one of the persistence manager's tests (PersistenceRig): the
// framework doubles and two string objects registered when the device type is
// accepted. Promises checked: a load fails only with
// CBaseException; a data set that loads saves to bytes that load into a new
// DTM and save again to the same bytes.
#include "StreamFuzzSupport.h"

#include "tests/framework/dtmbase/PersistenceRig.h"

#include "framework/foundation/BaseException.h"

namespace {

/// One DTM's persistence (PersistenceRig) with a load and a save of bytes.
struct PersistedDtm : PersistenceRig
{
    /// Whether the data set of `bytes` loads.
    bool Load(std::string_view bytes)
    {
        const IStreamPtr stream = fuzz::StreamOf(bytes);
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
        return fuzz::ContentOf(stream);
    }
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
