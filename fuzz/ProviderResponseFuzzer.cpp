// Fuzz target: the readers of what the parent channel answers: the
// communication provider's of the parent-version document of a connect
// response and of the reference and communication error of a response
// document, and ContainsCommunicationError.
//
// Input: the parent-version document, then (after a line "--") the response.
// Promises checked: nothing escapes a reader; a parent version that reads
// replaces the one held and one that does not read keeps it, so the version
// held is the earlier 1.2.0.0 or the one read, no part of it negative; a
// response has a reference exactly when it answers false, and that reference
// is neither empty nor the all-zero one; a response that cannot be read is a
// communication error without a reference; ContainsCommunicationError, the
// HART access's reader of the same answers, fails with 526 exactly when the
// text does not load.
#include "FuzzSupport.h"
#include "XmlFuzzSupport.h"

#include "framework/communication/CommunicationProvider.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/CommunicationError.h"

namespace {

constexpr const char16_t* kNullReference = u"00000000-0000-0000-0000-000000000000";

constexpr const char16_t* kKnownVersion =
    u"<FDT xmlns:dtmInfo='x-schema:DTMInformationSchema.xml'><ParentVersion>"
    u"<dtmInfo:FDTVersion major='1' minor='2' release='0' build='0'/></ParentVersion></FDT>";

/// A provider that never connects; the readers of connect responses are reached
/// as an answer to no request, which reads the version and delivers nothing.
class ReadingProvider : public CCommunicationProvider
{
public:
    void ReadConnectResponse(const _bstr_t& parentVersion, const _bstr_t& response)
    {
        HandleConnectResponse2(_bstr_t(u"no request"), parentVersion, response);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::u16string> parts = fuzz::SplitParts<char16_t>(fuzz::TextOf(data, size), 2);
    const _bstr_t version(parts[0]);
    const _bstr_t response(parts[1]);

    ReadingProvider provider;
    provider.ReadConnectResponse(_bstr_t(kKnownVersion), _bstr_t(u""));
    const SchemaVersion known = provider.GetParentFdtVersion();
    FUZZ_CHECK(known.GetMajor() == 1 && known.GetMinor() == 2, "a known parent version does not read");
    provider.ReadConnectResponse(version, response);
    const SchemaVersion held = provider.GetParentFdtVersion();
    FUZZ_CHECK(provider.GetConnectionState() == ConnectionState::Disconnected,
               "an answer to no request changes the connection");

    // The version read by a provider of its own: the default 0.0.0.0 when it does not read.
    ReadingProvider fresh;
    fresh.ReadConnectResponse(version, response);
    const SchemaVersion alone = fresh.GetParentFdtVersion();
    FUZZ_CHECK(held.Compare(alone) == 0 || (alone.Compare(SchemaVersion()) == 0 && held.Compare(known) == 0),
               "a parent version that reads is not the one held, or one that does not read changes it");
    FUZZ_CHECK(alone.GetMajor() >= 0 && alone.GetMinor() >= 0 && alone.GetRelease() >= 0 && alone.GetBuild() >= 0,
               "a parent version reads a negative part");

    _bstr_t reference(u"kept");
    const bool none = provider.GetCommunicationReference(response, reference);
    if (none)
        FUZZ_CHECK(reference.length() == 0, "a response without a reference leaves one");
    else
        FUZZ_CHECK_TEXT(reference.length() != 0 && reference != _bstr_t(kNullReference),
                        "a response gives an empty or all-zero reference", reference.view());

    const bool error = provider.HasCommunicationError(response);
    IXMLDOMDocument2Ptr document = fuzz::NewDocument();
    const bool loads = fuzz::LoadText(document, parts[1]);
    if (!loads)
    {
        FUZZ_CHECK(error, "a response that does not load is no communication error");
        FUZZ_CHECK(none, "a response that does not load gives a reference");
    }

    // The HART access's reader of the same answers: 526 exactly for a text that does not load.
    try
    {
        (void)ContainsCommunicationError(response);
        FUZZ_CHECK(loads, "a response that does not load is read for a communication error");
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(!loads && e.GetErrorCode() == ERR_INVALID_XML_FORMAT,
                   "a communication error fails to read with another error, or on a text that loads");
    }
    return 0;
}
