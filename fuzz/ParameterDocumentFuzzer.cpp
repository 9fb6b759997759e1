// Fuzz target: the parameter document a frame hands the DTM (SetParameters),
// loaded as the DTM's own document is, then read the way the device part
// reads it: tag, data-set state, the FDT 1.2.1 flag and the HART bus address.
//
// Promises checked: a text is refused only with CBaseException; every reader
// of a loaded document answers or throws CBaseException or, for a value that
// does not convert, the conversions' std::exception that the entry points'
// catch sets report as 550; a loaded document's text loads again with the
// same tag.
#include "FuzzSupport.h"

#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/dtmbase/DTMParameterDocumentImpl.h"
#include "framework/foundation/BaseException.h"

#include <exception>

namespace {

// Runs one reader; a framework error or a refused conversion is an answer too.
template <class Read>
void Answers(Read read)
{
    try
    {
        read();
    }
    catch (const CBaseException&)
    {}
    catch (const std::exception&)
    {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    if (text.empty())
        return 0; // an empty text is the default template, not outside input
    CDTMParameterDocumentImpl document;
    try
    {
        document.Initialize(nullptr, _bstr_t(text));
    }
    catch (const CBaseException&)
    {
        return 0;
    }
    _bstr_t tag;
    bool tagRead = false;
    Answers([&] {
        tag = document.GetTag();
        tagRead = true;
    });
    Answers([&] { document.GetDataSetState(); });
    Answers([&] { document.GetModifiedInDevice(); });
    Answers([&] { document.HasExportedVariables(); });
    Answers([&] {
        CSlaveAddressInfo address;
        document.GetBusInformation(&address);
        address.GetSlaveAddress();
    });

    const _bstr_t written = document.GetXML();
    CDTMParameterDocumentImpl again;
    try
    {
        again.Initialize(nullptr, written);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a loaded parameter document's text does not load", written.view());
    }
    if (tagRead)
        FUZZ_CHECK_TEXT(again.GetTag() == tag, "the text loads with another tag", written.view());
    return 0;
}
