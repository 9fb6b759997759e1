// Fuzz target: the communication-error text of a lost connection, which the
// online-state observer copies into the state-transition document an FDT
// 1.2.1 frame receives.
//
// Input: byte 0 chooses the previous and byte 1 the current state (modulo
// 12); the rest is the error text in UTF-16LE (an odd last byte dropped).
//
// Properties: the document is always made, loads again, and its transition
// holds PreviousState and CurrentState with the two states' words, followed by
// exactly one copied fdt:CommunicationError when the error text loads and has
// one, and nothing else.
#include "FuzzSupport.h"

#include "framework/dtmbase/OnlineStateObserver.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// Whether `text` loads and holds an fdt:CommunicationError, as the observer reads it.
bool HoldsError(const _bstr_t& text)
{
    try
    {
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, text, false, GetNullNamespaceManager());
        return XMLDomCalls::SelectFirst(document, u"//fdt:CommunicationError") != nullptr;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static COnlineStateObserver observer; // not registered: only its document is made
    if (size < 2)
        return 0;
    const auto previous = static_cast<DTMState>(data[0] % 12);
    const auto current = static_cast<DTMState>(data[1] % 12);
    const std::u16string error = CLittleEndian::ReadUtf16(data + 2, (size - 2) / 2);
    const _bstr_t errorText(error);

    _bstr_t transition;
    try
    {
        transition = observer.MakeTransitionDocument(previous, current, errorText);
    }
    catch (...)
    {
        FUZZ_FAIL("the document was not made");
    }
    IXMLDOMDocument2Ptr document;
    try
    {
        GetXMLLoader()->LoadFromString(document, transition, false, GetNullNamespaceManager());
    }
    catch (...)
    {
        FUZZ_FAIL("the document does not load again");
    }
    const std::vector<IXMLDOMNodePtr> parts = XMLDomCalls::SelectAll(document, u"/FDT/DtmStateTransition/*");
    const bool withError = !error.empty() && HoldsError(errorText);
    FUZZ_CHECK(parts.size() == (withError ? 3u : 2u), "two states and at most the one error");
    FUZZ_CHECK(XMLDomCalls::NodeName(parts[0]) == _bstr_t(u"PreviousState"), "the previous state first");
    FUZZ_CHECK(XMLDomCalls::NodeName(parts[1]) == _bstr_t(u"CurrentState"), "the current state second");
    FUZZ_CHECK(CXMLUtilities::GetNodeValue(parts[0], u"@fdt:dtmStateMachine", false) ==
                   COnlineStateObserver::GetStateWord(previous),
               "the previous state's word");
    FUZZ_CHECK(CXMLUtilities::GetNodeValue(parts[1], u"@fdt:dtmStateMachine", false) ==
                   COnlineStateObserver::GetStateWord(current),
               "the current state's word");
    if (withError)
        FUZZ_CHECK(XMLDomCalls::NodeName(parts[2]) == _bstr_t(u"fdt:CommunicationError"), "the copied error last");
    return 0;
}
