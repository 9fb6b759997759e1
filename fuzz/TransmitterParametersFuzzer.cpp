// Fuzz target: the transmitter's parameter hook, SetParameters of a TMX330
// device class with a new data set, on a parameter document of the input's
// text (loaded as the DTM base loads the frame's document).
//
// Promises checked: the hook accepts, and then the tag is the document's and
// the cached address is the slave-address object's number; or it throws a
// CBaseException, and then tag, slave address and cached address are as
// before. Nothing else escapes.
#include "TransmitterFuzzSupport.h"

#include "framework/dtmbase/DTMParameterDocumentImpl.h"
#include "framework/foundation/BaseException.h"

DTM_DECLARE_MODULE(CComModule)

namespace {

/// One business object with a new data set of its own device type, made once.
CComObject<CTMX330DTMCore>& Transmitter()
{
    static CComObject<CTMX330DTMCore>* dtm = [] {
        fuzz::TransmitterHome& home = fuzz::TransmitterHome::Get();
        CComObject<CTMX330DTMCore>* made = nullptr;
        home.OnFrame([&] {
            made = home.Create();
            FUZZ_CHECK(made->InitNew() == S_OK && home.Enable(made), "a new object is not enabled");
            VARIANT_BOOL accepted = VARIANT_FALSE;
            FUZZ_CHECK(made->InitNew(_bstr_t(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                                             u"<fdt:VersionInformation name='TMX330'/></fdt:DtmDeviceType>")
                                         .GetBSTR(),
                                     &accepted) == S_OK &&
                           accepted == VARIANT_TRUE,
                       "the model's device type is refused");
            FUZZ_CHECK(home.Configure(made), "a new data set is not configured");
        });
        return made;
    }();
    return *dtm;
}

/// What the hook may change.
struct Held
{
    std::u16string tag;
    std::u16string addressText;
    BYTE cached = 0;

    static Held Of(CDTMCoreImpl& core)
    {
        return {std::u16string(core.GetTag().view()),
                std::u16string(core.GetSlaveAddressInfo().GetSlaveAddressText().view()), core.GetCachedSlaveAddress()};
    }
    bool operator==(const Held&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    if (text.empty())
        return 0; // an empty text is the default template, not outside input
    CDTMCoreImpl& core = Transmitter().Core();
    fuzz::TransmitterHome::Get().OnFrame([&] {
        CDTMParameterDocumentImpl document;
        try
        {
            document.Initialize(nullptr, _bstr_t(text));
        }
        catch (const CBaseException&)
        {
            return;
        }
        const Held before = Held::Of(core);
        try
        {
            FUZZ_CHECK(core.SetParameters(&document), "the hook answers false");
        }
        catch (const CBaseException&)
        {
            FUZZ_CHECK(Held::Of(core) == before, "a refused document changed the device class");
            return;
        }
        const Held after = Held::Of(core);
        FUZZ_CHECK_TEXT(after.tag == std::u16string(document.GetTag().view()), "the tag is not the document's",
                        after.tag);
        FUZZ_CHECK(after.cached == core.GetSlaveAddressInfo().GetSlaveAddress(),
                   "the cached address is not the slave-address object's");
    });
    fuzz::TransmitterHome::Get().Drain();
    return 0;
}
