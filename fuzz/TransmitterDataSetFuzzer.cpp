// Fuzz target: a transmitter's stored data set, the input as the stream that
// IPersistStreamInit::Load of a new TMX330 business object reads (the
// framework's header and device type, then the tag and the slave address the
// device part registers).
//
// Promises checked: a load answers S_OK or E_FAIL; after a failed load the
// object still takes a new data set, and ends as the frame ends it; a data set
// that loads is configured and saves, and the saved stream loads into another
// new object with the same tag, slave address and device type.
#include "StreamFuzzSupport.h"
#include "TransmitterFuzzSupport.h"

#include "framework/documents/DeviceType.h"
#include "framework/foundation/StreamWrapper.h"

DTM_DECLARE_MODULE(CComModule)

namespace {

using Transmitter = CComObject<CTMX330DTMCore>;

/// Loads `bytes` into `dtm`: true for S_OK, false for E_FAIL.
bool Loads(Transmitter* dtm, std::string_view bytes)
{
    const HRESULT hr = dtm->Load(fuzz::StreamOf(bytes));
    FUZZ_CHECK(hr == S_OK || hr == E_FAIL, "a load answers neither S_OK nor E_FAIL");
    return hr == S_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::TransmitterHome& home = fuzz::TransmitterHome::Get();
    home.OnFrame([&] {
        Transmitter* first = home.Create();
        if (!Loads(first, fuzz::BytesOf(data, size)))
        {
            // As a frame goes on without the stored data: a new one.
            FUZZ_CHECK(first->InitNew() == S_OK && home.Enable(first), "a failed load keeps a new data set out");
            home.End(first);
            return;
        }
        FUZZ_CHECK(home.Enable(first) && home.Configure(first), "a loaded data set is not configured");
        const IStreamPtr out = CStreamWrapper::CreateMemoryStream();
        FUZZ_CHECK(first->Save(out, TRUE) == S_OK, "a loaded data set does not save");
        const std::string saved = fuzz::ContentOf(out);
        CDTMCoreImpl& was = first->Core();
        Transmitter* second = home.Create();
        FUZZ_CHECK(Loads(second, saved), "a saved data set does not load");
        CDTMCoreImpl& is = second->Core();
        FUZZ_CHECK_TEXT(is.GetTag().view() == was.GetTag().view(), "the saved data set loads with another tag",
                        is.GetTag().view());
        const _bstr_t address = is.GetSlaveAddressInfo().GetSlaveAddressText();
        FUZZ_CHECK_TEXT(address.view() == was.GetSlaveAddressInfo().GetSlaveAddressText().view(),
                        "the saved data set loads with another slave address", address.view());
        FUZZ_CHECK(is.GetDeviceType()->IsEqual(*was.GetDeviceType()),
                   "the saved data set loads with another device type");
        FUZZ_CHECK(home.Enable(second) && home.Configure(second), "a loaded data set is not configured");
        home.End(second);
        home.End(first);
    });
    home.Drain();
    return 0;
}
