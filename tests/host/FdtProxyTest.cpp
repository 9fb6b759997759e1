// The proxies of the FDT interfaces, against the kit's objects: every proxied
// method from another apartment and from a thread outside any apartment, the
// queries through proxies and the Global Interface Table, interface arguments
// between three apartments, no call through a third apartment, the dead-lock
// shape of a frame that does not pump, and owners that have ended.
//
// Threads move in phases on events; a guard resumes held threads and sets the
// events when a test leaves early, and every wait has a hang guard only.
#include "host/FrameThread.h"
#include "host/StandInChildDtm.h"
#include "host/StandInCommunicationEvents.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"
#include "host/StandInParentChannel.h"

#include "KitTestSupport.h"

#include "platform/com/Activation.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtProxies.h"
#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tells a proxy from a real object by asking for the marker interface, which the proxies answer
// and the kit's objects do not. The tests use it to prove that a call crosses apartments, or, for
// an object in its own apartment, that it does not.
bool IsProxy(IUnknown* object)
{
    IUnknown* marker = nullptr;
    if (FAILED(object->QueryInterface(IID_IInterfaceProxyMarker, reinterpret_cast<void**>(&marker))))
        return false;
    // The successful query counted a reference; the marker is needed only for the answer, so it is
    // given back at once.
    marker->Release();
    return true;
}

IGlobalInterfaceTable* Git()
{
    IGlobalInterfaceTable* git = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&git)),
              S_OK);
    return git; // the process-wide table, not counted
}

// Wraps a BSTR without copying it. The variant does not own the text, so VariantClear must not be
// called on it, and it is good only as long as the owner of the BSTR lives.
VARIANT TextVariant(BSTR text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text; // borrowed
    return value;
}

// These live at namespace scope because the call table keeps their raw BSTR pointers after
// ProxiedCalls has returned. As locals of that function they would be freed before the first call
// runs.
const _bstr_t kTag(u"tag");
const _bstr_t kId(u"id-7");
const _bstr_t kDocument(u"<FDT/>");

// ---------------------------------------------------------------------------
// The table of proxied methods
// ---------------------------------------------------------------------------

enum class Kit
{
    // Names the object that a row is called on. Query, LogOf and ScriptOf each turn the value into
    // a fixture member, so a new enumerator needs a case in the three of them.
    Frame,
    Parent,
    Events,
    Control,
    Child,
};

enum class Out
{
    // Says which field of Results the method fills, and so which part of the scripted answer is
    // compared afterwards. With None only the HRESULT comes back.
    None,
    Flag,
    Text,
    Dtm, // an interface pointer out: the registered child DTM
};

struct Results
{
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a proxy that leaves the out flag
    // untouched fails the comparison whichever flag was scripted.
    VARIANT_BOOL flag = 7;
    _bstr_t text;
    IUnknownPtr object;
};

using A = CCallArgument;

template <class I>
I* As(IUnknown* object)
{
    return static_cast<I*>(object);
}

// One call through one proxy: where to get it, how to make it and what the owner has to record.
// method serves as the key for both the script and the log, so it must be spelled exactly as the
// kit object logs it. A misspelt name would find no logged call and fail the row.
struct ProxiedCall
{
    const char* method;
    Kit kit;
    // A reference, not a copy: it is bound to the global IID constants and must not be given a
    // temporary.
    const IID& iid;
    Out out;
    std::function<HRESULT(IUnknown* proxy, Results& results)> call;
    std::vector<CCallArgument> expected;
};

// clang-format off
std::vector<ProxiedCall> ProxiedCalls()
{
    // Raw pointers, borrowed from texts at namespace scope. The lambdas below capture them by
    // value, which copies only the pointer, so the rows stay usable after this function returns
    // and the expected arguments refer to the very same texts.
    const BSTR null = kNullText.GetBSTR();
    const BSTR empty = kEmptyText.GetBSTR();
    const BSTR tag = kTag.GetBSTR();
    const BSTR id = kId.GetBSTR();
    const BSTR document = kDocument.GetBSTR();
    const VARIANT text = TextVariant(document);
    const VARIANT nullText = TextVariant(null);
    // Null, empty and filled texts are spread over the parameters so that a proxy that swaps two
    // arguments or turns null into empty is noticed. AnswerOfRow works from the position in this
    // list, so a row put in the middle gives the rows behind it other answers; add both in the
    // knowledge that expected arguments are not affected by it.
    return {
        // IFdtContainer
        {"IFdtContainer::GetXMLSchemaPath", Kit::Frame, IID_IFdtContainer, Out::Text,
         [](IUnknown* p, Results& r) { return As<IFdtContainer>(p)->GetXMLSchemaPath(r.text.GetAddress()); }, {}},
        {"IFdtContainer::LockDataSet", Kit::Frame, IID_IFdtContainer, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtContainer>(p)->LockDataSet(null, &r.flag); }, {A::Text(null)}},
        {"IFdtContainer::UnlockDataSet", Kit::Frame, IID_IFdtContainer, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtContainer>(p)->UnlockDataSet(empty, &r.flag); },
         {A::Text(empty)}},
        {"IFdtContainer::SaveRequest", Kit::Frame, IID_IFdtContainer, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtContainer>(p)->SaveRequest(tag, &r.flag); }, {A::Text(tag)}},
        // IDtmEvents
        {"IDtmEvents::OnApplicationClosed", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnApplicationClosed(null); }, {A::Text(null)}},
        {"IDtmEvents::OnDownloadFinished", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnDownloadFinished(id, VARIANT_TRUE); },
         {A::Text(id), A::Number(VARIANT_TRUE)}},
        {"IDtmEvents::OnErrorMessage", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnErrorMessage(empty, document); },
         {A::Text(empty), A::Text(document)}},
        {"IDtmEvents::OnFunctionChanged", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnFunctionChanged(tag); }, {A::Text(tag)}},
        {"IDtmEvents::OnInvokedFunctionFinished", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnInvokedFunctionFinished(id, VARIANT_FALSE); },
         {A::Text(id), A::Number(VARIANT_FALSE)}},
        {"IDtmEvents::OnOnlineStateChanged", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnOnlineStateChanged(tag, VARIANT_TRUE); },
         {A::Text(tag), A::Number(VARIANT_TRUE)}},
        {"IDtmEvents::OnParameterChanged", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnParameterChanged(tag, null); },
         {A::Text(tag), A::Text(null)}},
        {"IDtmEvents::OnPreparedToRelease", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnPreparedToRelease(empty); }, {A::Text(empty)}},
        {"IDtmEvents::OnPreparedToReleaseCommunication", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnPreparedToReleaseCommunication(tag); },
         {A::Text(tag)}},
        {"IDtmEvents::OnPrint", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnPrint(tag, document); },
         {A::Text(tag), A::Text(document)}},
        {"IDtmEvents::OnProgress", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnProgress(tag, null, -1, VARIANT_TRUE); },
         {A::Text(tag), A::Text(null), A::Number(-1), A::Number(VARIANT_TRUE)}},
        {"IDtmEvents::OnProgress", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnProgress(empty, document, 100, VARIANT_FALSE); },
         {A::Text(empty), A::Text(document), A::Number(100), A::Number(VARIANT_FALSE)}},
        {"IDtmEvents::OnScanResponse", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnScanResponse(id, document); },
         {A::Text(id), A::Text(document)}},
        {"IDtmEvents::OnUploadFinished", Kit::Frame, IID_IDtmEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents>(p)->OnUploadFinished(empty, VARIANT_FALSE); },
         {A::Text(empty), A::Number(VARIANT_FALSE)}},
        // IDtmEvents2, IDtmAuditTrailEvents
        {"IDtmEvents2::OnStateTransition", Kit::Frame, IID_IDtmEvents2, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmEvents2>(p)->OnStateTransition(tag, empty); },
         {A::Text(tag), A::Text(empty)}},
        {"IDtmAuditTrailEvents::OnStartTransaction", Kit::Frame, IID_IDtmAuditTrailEvents, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IDtmAuditTrailEvents>(p)->OnStartTransaction(null, &r.flag); },
         {A::Text(null)}},
        {"IDtmAuditTrailEvents::OnAuditTrailEvent", Kit::Frame, IID_IDtmAuditTrailEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IDtmAuditTrailEvents>(p)->OnAuditTrailEvent(tag, document); },
         {A::Text(tag), A::Text(document)}},
        {"IDtmAuditTrailEvents::OnEndTransaction", Kit::Frame, IID_IDtmAuditTrailEvents, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IDtmAuditTrailEvents>(p)->OnEndTransaction(empty, &r.flag); },
         {A::Text(empty)}},
        // IFdtActiveX, IFdtDialog
        {"IFdtActiveX::OpenActiveXControlRequest", Kit::Frame, IID_IFdtActiveX, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtActiveX>(p)->OpenActiveXControlRequest(tag, null, &r.flag); },
         {A::Text(tag), A::Text(null)}},
        {"IFdtActiveX::CloseActiveXControlRequest", Kit::Frame, IID_IFdtActiveX, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtActiveX>(p)->CloseActiveXControlRequest(id, &r.flag); },
         {A::Text(id)}},
        {"IFdtDialog::UserDialog", Kit::Frame, IID_IFdtDialog, Out::Text,
         [=](IUnknown* p, Results& r) { return As<IFdtDialog>(p)->UserDialog(empty, document, r.text.GetAddress()); },
         {A::Text(empty), A::Text(document)}},
        // IFdtTopology
        {"IFdtTopology::GetChildNodes", Kit::Frame, IID_IFdtTopology, Out::Text,
         [=](IUnknown* p, Results& r) { return As<IFdtTopology>(p)->GetChildNodes(tag, null, r.text.GetAddress()); },
         {A::Text(tag), A::Text(null)}},
        {"IFdtTopology::CreateChild", Kit::Frame, IID_IFdtTopology, Out::Text,
         [=](IUnknown* p, Results& r) {
             return As<IFdtTopology>(p)->CreateChild(empty, document, r.text.GetAddress());
         },
         {A::Text(empty), A::Text(document)}},
        {"IFdtTopology::DeleteChild", Kit::Frame, IID_IFdtTopology, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtTopology>(p)->DeleteChild(document, tag, &r.flag); },
         {A::Text(document), A::Text(tag)}},
        {"IFdtTopology::GetDtmForSystemTag", Kit::Frame, IID_IFdtTopology, Out::Dtm,
         [=](IUnknown* p, Results& r) { return As<IFdtTopology>(p)->GetDtmForSystemTag(tag, &r.object); },
         {A::Text(tag)}},
        {"IFdtTopology::ReleaseDtmForSystemTag", Kit::Frame, IID_IFdtTopology, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtTopology>(p)->ReleaseDtmForSystemTag(null, &r.flag); },
         {A::Text(null)}},
        // IFrameScanEvents, IFrameViewEvents
        {"IFrameScanEvents::OnScanResponse", Kit::Frame, IID_IFrameScanEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFrameScanEvents>(p)->OnScanResponse(null, empty); },
         {A::Text(null), A::Text(empty)}},
        {"IFrameViewEvents::ViewEvent1", Kit::Frame, IID_IFrameViewEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFrameViewEvents>(p)->ViewEvent1(tag, null); },
         {A::Text(tag), A::Text(null)}},
        {"IFrameViewEvents::ViewEvent2", Kit::Frame, IID_IFrameViewEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFrameViewEvents>(p)->ViewEvent2(empty, tag); },
         {A::Text(empty), A::Text(tag)}},
        {"IFrameViewEvents::ViewEvent3", Kit::Frame, IID_IFrameViewEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFrameViewEvents>(p)->ViewEvent3(null, empty); },
         {A::Text(null), A::Text(empty)}},
        {"IFrameViewEvents::ViewEvent4", Kit::Frame, IID_IFrameViewEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFrameViewEvents>(p)->ViewEvent4(document, id); },
         {A::Text(document), A::Text(id)}},
        // IFdtCommunication
        {"IFdtCommunication::Abort", Kit::Parent, IID_IFdtCommunication, Out::None,
         [=](IUnknown* p, Results&) { return As<IFdtCommunication>(p)->Abort(null); }, {A::Text(null)}},
        {"IFdtCommunication::ConnectRequest", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) {
             // The callback is null here, so the row covers the passing of a null interface
             // pointer. A real callback needs a second apartment and is tested further down.
             return As<IFdtCommunication>(p)->ConnectRequest(nullptr, id, tag, empty, &r.flag);
         },
         {A::Object(nullptr), A::Text(id), A::Text(tag), A::Text(empty)}},
        {"IFdtCommunication::DisconnectRequest", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtCommunication>(p)->DisconnectRequest(id, null, &r.flag); },
         {A::Text(id), A::Text(null)}},
        {"IFdtCommunication::TransactionRequest", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) {
             return As<IFdtCommunication>(p)->TransactionRequest(empty, document, &r.flag);
         },
         {A::Text(empty), A::Text(document)}},
        {"IFdtCommunication::GetSupportedProtocols", Kit::Parent, IID_IFdtCommunication, Out::Text,
         [](IUnknown* p, Results& r) { return As<IFdtCommunication>(p)->GetSupportedProtocols(r.text.GetAddress()); },
         {}},
        {"IFdtCommunication::SequenceBegin", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtCommunication>(p)->SequenceBegin(null, &r.flag); },
         {A::Text(null)}},
        {"IFdtCommunication::SequenceStart", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtCommunication>(p)->SequenceStart(empty, &r.flag); },
         {A::Text(empty)}},
        {"IFdtCommunication::SequenceEnd", Kit::Parent, IID_IFdtCommunication, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IFdtCommunication>(p)->SequenceEnd(document, &r.flag); },
         {A::Text(document)}},
        // IFdtCommunicationEvents, IFdtCommunicationEvents2
        {"IFdtCommunicationEvents::OnAbort", Kit::Events, IID_IFdtCommunicationEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFdtCommunicationEvents>(p)->OnAbort(null); }, {A::Text(null)}},
        {"IFdtCommunicationEvents::OnConnectResponse", Kit::Events, IID_IFdtCommunicationEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFdtCommunicationEvents>(p)->OnConnectResponse(id, empty); },
         {A::Text(id), A::Text(empty)}},
        {"IFdtCommunicationEvents::OnDisconnectResponse", Kit::Events, IID_IFdtCommunicationEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFdtCommunicationEvents>(p)->OnDisconnectResponse(empty, document); },
         {A::Text(empty), A::Text(document)}},
        {"IFdtCommunicationEvents::OnTransactionResponse", Kit::Events, IID_IFdtCommunicationEvents, Out::None,
         [=](IUnknown* p, Results&) { return As<IFdtCommunicationEvents>(p)->OnTransactionResponse(id, null); },
         {A::Text(id), A::Text(null)}},
        {"IFdtCommunicationEvents2::OnConnectResponse2", Kit::Events, IID_IFdtCommunicationEvents2, Out::None,
         [=](IUnknown* p, Results&) {
             // Three different texts in three positions, so that any exchange of two of them shows
             // in the recorded arguments.
             return As<IFdtCommunicationEvents2>(p)->OnConnectResponse2(null, document, empty);
         },
         {A::Text(null), A::Text(document), A::Text(empty)}},
        // IDtmActiveXControl, IUpdateUI
        {"IDtmActiveXControl::Init", Kit::Control, IID_IDtmActiveXControl, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IDtmActiveXControl>(p)->Init(null, empty, nullptr, &r.flag); },
         {A::Text(null), A::Text(empty), A::Object(nullptr)}},
        {"IDtmActiveXControl::PrepareToRelease", Kit::Control, IID_IDtmActiveXControl, Out::Flag,
         [](IUnknown* p, Results& r) { return As<IDtmActiveXControl>(p)->PrepareToRelease(&r.flag); }, {}},
        {"IUpdateUI::UpdateUI", Kit::Control, IID_IUpdateUI, Out::None,
         [=](IUnknown* p, Results&) { return As<IUpdateUI>(p)->UpdateUI(0, text); },
         {A::Number(0), A::Variant(text)}},
        {"IUpdateUI::UpdateUI", Kit::Control, IID_IUpdateUI, Out::None,
         [=](IUnknown* p, Results&) { return As<IUpdateUI>(p)->UpdateUI(3000, nullText); },
         {A::Number(3000), A::Variant(nullText)}},
        // IDtmParameter
        {"IDtmParameter::GetParameters", Kit::Child, IID_IDtmParameter, Out::Text,
         [=](IUnknown* p, Results& r) { return As<IDtmParameter>(p)->GetParameters(null, r.text.GetAddress()); },
         {A::Text(null)}},
        {"IDtmParameter::SetParameters", Kit::Child, IID_IDtmParameter, Out::Flag,
         [=](IUnknown* p, Results& r) { return As<IDtmParameter>(p)->SetParameters(empty, document, &r.flag); },
         {A::Text(empty), A::Text(document)}},
    };
    // clang-format on
}

// The scripted answer of row `index`: successes and failures, both flags, null,
// empty and other texts.
CAnswer AnswerOfRow(size_t index, Out out)
{
    // The out object cannot be scripted as a text or flag. The default answer lets the frame hand
    // out the DTM that SetUp registered under "tag", the very tag this row asks for.
    if (out == Out::Dtm)
        return CAnswer{}; // the registered DTM with S_OK
    CAnswer answer;
    // Odd rows fail with a code of their own and even rows give S_FALSE, a success that differs
    // from S_OK, so a proxy that flattens results is caught. Row 1 expects 0x80040201, row 25
    // expects 0x80040219.
    answer.hr = index % 2 ? HResult(0x80040200u + static_cast<std::uint32_t>(index)) : S_FALSE;
    answer.flag = index % 2 ? VARIANT_TRUE : VARIANT_FALSE;
    // The text changes with a step of three and the result with a step of two, so the combinations
    // repeat only after six rows. Row 24 gives S_FALSE with a null text, row 25 a failure with an
    // empty one, row 26 S_FALSE with a filled one.
    switch (index % 3)
    {
    case 0: answer.text = std::nullopt; break;
    case 1: answer.text = u""; break;
    default: answer.text = u"<answer/>"; break;
    }
    return answer;
}

// ---------------------------------------------------------------------------
// Fixture: the kit's objects on one frame thread, another apartment beside it
// ---------------------------------------------------------------------------

class FdtProxy : public ::testing::Test
{
protected:
    // The registration makes the frame answer GetDtmForSystemTag for "tag". It also gives the
    // frame a hold on the child, which TearDown has to undo.
    void SetUp() override
    {
        ASSERT_TRUE(m_frame && m_parent && m_events && m_control && m_child);
        m_frame->RegisterDtm(u"tag", m_child->GetUnknown());
    }
    // The registration goes first, because the frame would otherwise keep the child in use. Drain
    // then lets the frame thread finish the work still queued for it, so releases handed over to
    // that thread are done before the count is taken. Without it the count could still include
    // objects on their way out.
    void TearDown() override
    {
        m_frame->RegisterDtm(u"tag", nullptr);
        m_frame.Reset();
        m_parent.Reset();
        m_events.Reset();
        m_control.Reset();
        m_child.Reset();
        m_frameThread.Drain();
        EXPECT_EQ(CKitObject::LiveObjects(), 0) << "every kit object was released";
    }

    // What comes back depends on the calling thread: from outside the frame thread it is a proxy,
    // which the table test relies on. The caller receives a counted reference and has to release
    // it.
    HRESULT Query(Kit kit, REFIID iid, void** result) const
    {
        switch (kit)
        {
        case Kit::Frame: return m_frame.Query(iid, result);
        case Kit::Parent: return m_parent.Query(iid, result);
        case Kit::Events: return m_events.Query(iid, result);
        case Kit::Control: return m_control.Query(iid, result);
        case Kit::Child: return m_child.Query(iid, result);
        }
        // Reached only with a value that is no enumerator; the switch itself returns for each kit.
        return E_FAIL;
    }
    CCallLog& LogOf(Kit kit) const
    {
        switch (kit)
        {
        case Kit::Frame: return m_frame->Log();
        case Kit::Parent: return m_parent->Log();
        case Kit::Events: return m_events->Log();
        case Kit::Control: return m_control->Log();
        // The child is served after the switch instead of inside it, so the function returns a
        // reference on each path.
        case Kit::Child: break;
        }
        return m_child->Log();
    }
    CCallScript& ScriptOf(Kit kit) const
    {
        switch (kit)
        {
        case Kit::Frame: return m_frame->Script();
        case Kit::Parent: return m_parent->Script();
        case Kit::Events: return m_events->Script();
        case Kit::Control: return m_control->Script();
        case Kit::Child: break;
        }
        return m_child->Script();
    }

    /// Makes every proxied call on the calling thread and checks what the kit object saw
    /// and what the caller got.
    void CallEveryProxiedMethod()
    {
        const std::vector<ProxiedCall> calls = ProxiedCalls();
        // An ASSERT in this loop leaves only this method, so a row that cannot be queried ends the
        // remaining rows but not the calling test. SCOPED_TRACE names the row in each failure.
        for (size_t index = 0; index < calls.size(); ++index)
        {
            const ProxiedCall& row = calls[index];
            SCOPED_TRACE(row.method);
            IUnknown* proxy = nullptr;
            ASSERT_EQ(Query(row.kit, row.iid, reinterpret_cast<void**>(&proxy)), S_OK);
            // false takes over the reference that Query counted instead of adding one, so it is
            // released once at the end of the row, also when an ASSERT leaves early.
            const IUnknownPtr held(proxy, false);
            EXPECT_TRUE(IsProxy(proxy));
            const CAnswer answer = AnswerOfRow(index, row.out);
            // The answer must be queued before the call, since the kit object picks it up while
            // the call runs on its own thread.
            ScriptOf(row.kit).Queue(row.method, answer);
            // Two methods, OnProgress and UpdateUI, have two rows each, and the log keeps the
            // earlier entries. An order number drawn before the call proves that the last entry
            // belongs to this row and not to its predecessor.
            const std::uint64_t before = CCallLog::NextOrder();

            Results results;
            // The comparison is with the exact HRESULT, so S_FALSE must arrive as S_FALSE and each
            // failure with its own code.
            EXPECT_EQ(row.call(proxy, results), answer.hr);

            const std::vector<CCall> seen = LogOf(row.kit).Calls(row.method);
            ASSERT_FALSE(seen.empty());
            const CCall& last = seen.back();
            EXPECT_GE(last.Order(), before);
            EXPECT_EQ(last.ThreadId(), m_frameThread.ThreadId()) << "the call ran on the owner's thread";
            EXPECT_EQ(last.Arguments(), row.expected);
            // The out values are compared even when the scripted HRESULT is a failure: a proxy has
            // to carry them back regardless of the result.
            switch (row.out)
            {
            case Out::None: break;
            case Out::Flag: EXPECT_EQ(results.flag, answer.flag); break;
            case Out::Text:
                // Null and empty are kept apart here. A missing text must arrive as a null BSTR,
                // and only a text that exists is compared by content.
                EXPECT_EQ(results.text.GetBSTR() == nullptr, !answer.text.has_value());
                if (answer.text)
                {
                    EXPECT_EQ(results.text.view(), *answer.text);
                }
                break;
            case Out::Dtm: ExpectUsableChild(results.object); break;
            }
        }
    }

    /// `dtm` is the child DTM, usable on the calling thread.
    void ExpectUsableChild(const IUnknownPtr& dtm)
    {
        // The pointer was obtained inside a call that ran on the frame thread, so it has to be
        // translated for the caller's thread on its way out. A raw pointer would let the caller
        // run the child's code on the wrong thread.
        ASSERT_NE(dtm, nullptr);
        EXPECT_TRUE(IsProxy(dtm));
        IDtmParameterPtr parameters;
        // The DTM comes as IUnknown, so the query itself already has to travel through the proxy
        // before the call can.
        ASSERT_EQ(dtm->QueryInterface(IID_IDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        _bstr_t document;
        EXPECT_EQ(parameters->GetParameters(kNullText.GetBSTR(), document.GetAddress()), S_OK);
        const std::vector<CCall> calls = m_child->Log().Calls("IDtmParameter::GetParameters");
        ASSERT_FALSE(calls.empty());
        // The log is the child's own, so this also proves that the pointer leads to the registered
        // child and not to another object.
        EXPECT_EQ(calls.back().ThreadId(), m_frameThread.ThreadId());
    }

    // The threads are declared before the objects because members are initialised in this order
    // and destroyed in reverse: the threads run before the first object is created on them and
    // outlast the last one.
    CFrameThread m_frameThread;
    CFrameThread m_otherApartment;
    CFrameObjectRef<CStandInFrame> m_frame = CStandInFrame::Create(m_frameThread);
    // Takes the thread as a pointer; without an argument the parent gets an apartment thread of
    // its own, as in later tests. Here the five objects share m_frameThread, which is why one
    // thread id can be checked for each row.
    CFrameObjectRef<CStandInParentChannel> m_parent = CStandInParentChannel::Create(&m_frameThread);
    CFrameObjectRef<CStandInCommunicationEvents> m_events = CStandInCommunicationEvents::Create(m_frameThread);
    CFrameObjectRef<CStandInControl> m_control = CStandInControl::Create(m_frameThread);
    CFrameObjectRef<CStandInChildDtm> m_child = CStandInChildDtm::Create(m_frameThread);
};

TEST_F(FdtProxy, EveryCrossingInterfaceHasAProxy)
{
    const IID* crossing[] = {&IID_IFdtContainer,
                             &IID_IDtmEvents,
                             &IID_IDtmEvents2,
                             &IID_IDtmAuditTrailEvents,
                             &IID_IFdtActiveX,
                             &IID_IFdtDialog,
                             &IID_IFdtTopology,
                             &IID_IFrameScanEvents,
                             &IID_IFrameViewEvents,
                             &IID_IFdtCommunication,
                             &IID_IFdtCommunicationEvents,
                             &IID_IFdtCommunicationEvents2,
                             &IID_IDtmActiveXControl,
                             &IID_IUpdateUI,
                             &IID_IDtmParameter};
    for (const IID* iid : crossing)
        EXPECT_NE(FindInterfaceProxy(*iid), nullptr);
    // The lookup above finds an interface that lacks its proxy; the comparison of sizes finds the
    // opposite, a proxy that was added without being listed here. Both lists have 15 entries now,
    // and a new interface has to go into both.
    EXPECT_EQ(FdtInterfaceProxies().size(), std::size(crossing));
}

TEST_F(FdtProxy, EveryMethodRunsOnTheOwnerWithItsArgumentsFromAnotherApartment)
{
    // Runs the whole table on the second thread, so that the caller has an apartment of its own
    // that differs from the owner's.
    ASSERT_TRUE(m_otherApartment.Invoke([&] { CallEveryProxiedMethod(); }));
}

TEST_F(FdtProxy, EveryMethodRunsOnTheOwnerWithItsArgumentsFromAThreadOutsideApartments)
{
    // The table means something here only if the test's thread has entered no apartment, so this
    // is checked first. A fixture or an earlier test that leaves the thread in one would stop it.
    ASSERT_TRUE(CApartmentRef::Current().IsNull());
    CallEveryProxiedMethod();
}

TEST_F(FdtProxy, QueriesThroughProxiesAnswerTheOwnersResult)
{
    const IFdtContainerPtr container = m_frame.Query<IFdtContainer>();
    ASSERT_NE(container, nullptr);
    struct Row
    {
        const char* name;
        HRESULT gate;
        HRESULT expected;
    };
    // Each row replaces the gate's answer for IDtmEvents and asks again through the same container
    // proxy. E_ACCESSDENIED has to come back unchanged: a proxy that reports each failed query as
    // E_NOINTERFACE would hide the owner's reason.
    const Row rows[] = {
        {"offered", S_OK, S_OK},
        {"switched off", E_NOINTERFACE, E_NOINTERFACE},
        {"failing", E_ACCESSDENIED, E_ACCESSDENIED},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_frame->Gate().FailQuery(IID_IDtmEvents, row.gate);
        // A value that is not null, so that the check below proves the failed query wrote null.
        // COM requires that, and callers test the pointer.
        IDtmEvents* events = reinterpret_cast<IDtmEvents*>(1);
        EXPECT_EQ(container->QueryInterface(IID_IDtmEvents, reinterpret_cast<void**>(&events)), row.expected);
        if (FAILED(row.expected))
        {
            EXPECT_EQ(events, nullptr);
            // Nothing was handed out, so there is nothing to call or release for this row.
            continue;
        }
        ASSERT_NE(events, nullptr);
        EXPECT_TRUE(IsProxy(events));
        EXPECT_EQ(events->OnFunctionChanged(kTag.GetBSTR()), S_OK);
        EXPECT_EQ(m_frame->Log().Calls("IDtmEvents::OnFunctionChanged").back().ThreadId(), m_frameThread.ThreadId());
        // Starts at 7 so that the 0 is known to come from the call. It shows that the IDispatch
        // part of the interface answers through the proxy as well.
        UINT typeInfos = 7;
        EXPECT_EQ(events->GetTypeInfoCount(&typeInfos), S_OK);
        EXPECT_EQ(typeInfos, 0u);
        // events is a raw pointer, so the reference from the query is given back by hand. A
        // reference left here would still be counted in TearDown.
        events->Release();
    }

    const IDtmActiveXControlPtr control = m_control.Query<IDtmActiveXControl>();
    ASSERT_NE(control, nullptr);
    IUpdateUIPtr update;
    // Goes from the proxy of one interface to another interface of the same object, this time on
    // the control.
    ASSERT_EQ(control->QueryInterface(IID_IUpdateUI, reinterpret_cast<void**>(&update)), S_OK);
    VARIANT details = TextVariant(kDocument.GetBSTR());
    EXPECT_EQ(update->UpdateUI(600, details), S_OK);
    EXPECT_EQ(m_control->Log().Calls("IUpdateUI::UpdateUI").back().ThreadId(), m_frameThread.ThreadId());

    // The events sink registered by its own thread, fetched elsewhere as IUnknown.
    IGlobalInterfaceTable* git = Git();
    // Written by the lambda on the frame thread and read here afterwards, which works because
    // Invoke returns only once the lambda has run.
    DWORD cookie = 0;
    m_frameThread.Invoke([&] {
        const IFdtCommunicationEventsPtr events = m_events.Query<IFdtCommunicationEvents>();
        EXPECT_EQ(git->RegisterInterfaceInGlobal(events, IID_IFdtCommunicationEvents, &cookie), S_OK);
    });
    IUnknownPtr unknown;
    // The interface asked for differs from the one registered. The pointer fetched as IUnknown
    // still has to lead back to the events interface through an ordinary query.
    ASSERT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IFdtCommunicationEventsPtr events;
    ASSERT_EQ(unknown->QueryInterface(IID_IFdtCommunicationEvents, reinterpret_cast<void**>(&events)), S_OK);
    EXPECT_EQ(events->OnAbort(kId.GetBSTR()), S_OK);
    EXPECT_EQ(m_events->Log().Calls("IFdtCommunicationEvents::OnAbort").back().ThreadId(), m_frameThread.ThreadId());
    // The table holds a reference of its own until the cookie is revoked. If this were left out,
    // the events object would stay alive and TearDown would count it.
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);
}

// ---------------------------------------------------------------------------
// Interface arguments, chains and dead-locks
// ---------------------------------------------------------------------------

TEST_F(FdtProxy, AnEventsObjectPassedToTheParentIsCalledOnItsOwnApartment)
{
    // With the parent on its own thread, the request and its answer cross apartments separately:
    // the caller goes to the parent's thread, and from there the parent goes to this one.
    CFrameThread eventsThread;
    auto events = CStandInCommunicationEvents::Create(eventsThread);
    auto parent = CStandInParentChannel::Create(); // on its own apartment thread
    // The parent gives one answer while the request is still running. Its text is made from the
    // invoke id, so "c1" is answered with "answer to c1" and an answer cannot be taken for that of
    // the other row.
    parent->SetResponses(ParentRequest::Connect,
                         {.count = 1,
                          .text = [](const CParentRequest& request) { return u"answer to " + request.invokeId; },
                          .insideCall = true});

    // Queries the parent anew on the thread that runs it, so each caller uses a pointer made for
    // its own apartment. It returns nothing because ASSERT_NE needs a void function.
    const auto connect = [&](IFdtCommunicationEvents* callback, const char16_t* invokeId) {
        const IFdtCommunicationPtr communication = parent.Query<IFdtCommunication>();
        ASSERT_NE(communication, nullptr);
        VARIANT_BOOL accepted = VARIANT_FALSE;
        // The temporary _bstr_t for the invoke id lives until the end of this full expression, so
        // the borrowed BSTR is valid for the whole call.
        EXPECT_EQ(communication->ConnectRequest(callback, _bstr_t(invokeId).GetBSTR(), kTag.GetBSTR(),
                                                kDocument.GetBSTR(), &accepted),
                  S_OK);
        EXPECT_EQ(accepted, VARIANT_TRUE);
    };
    struct Row
    {
        const char* caller;
        bool onEventsThread;
        const char16_t* invokeId;
    };
    const Row rows[] = {{"outside any apartment", false, u"c1"}, {"the events apartment itself", true, u"c2"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.caller);
        // An order number drawn right after the request has returned. It is comparable with the
        // order numbers in the log, so it can show whether the answer came earlier.
        std::uint64_t returned = 0;
        if (row.onEventsThread)
        {
            // The real object of the caller's own apartment, wrapped for the parent; the
            // answer comes back while the caller waits and keeps dispatching.
            eventsThread.Invoke([&] {
                const IFdtCommunicationEventsPtr real = events.Query<IFdtCommunicationEvents>();
                // Within its own apartment the object is handed out directly; the wrapping is left
                // to the call that carries it to the parent.
                EXPECT_FALSE(IsProxy(real));
                connect(real, row.invokeId);
                returned = CCallLog::NextOrder();
            });
        }
        else
        {
            const IFdtCommunicationEventsPtr proxy = events.Query<IFdtCommunicationEvents>();
            EXPECT_TRUE(IsProxy(proxy));
            connect(proxy, row.invokeId);
            returned = CCallLog::NextOrder();
        }
        const std::vector<CCall> answers = events->Log().Calls("IFdtCommunicationEvents::OnConnectResponse");
        ASSERT_FALSE(answers.empty());
        // The first argument recorded is the invoke id and the second the answer's text; together
        // they tie the answer to this row's request.
        EXPECT_EQ(answers.back().Text(0), row.invokeId);
        EXPECT_EQ(answers.back().Text(1), u"answer to " + std::u16string(row.invokeId));
        EXPECT_EQ(answers.back().ThreadId(), eventsThread.ThreadId());
        EXPECT_LT(answers.back().Order(), returned) << "answered inside the request";
        const CCall request = parent->Log().Calls("IFdtCommunication::ConnectRequest").back();
        EXPECT_EQ(request.ThreadId(), parent.Home().ThreadId());
        // Argument 0 of ConnectRequest is the callback pointer.
        EXPECT_FALSE(request.IsNull(0)) << "the parent got a callback";
    }
    // The parent goes first, while the events thread still runs, so that a callback it holds can
    // be released on its owner's thread.
    parent.Reset();
    events.Reset();
}

TEST_F(FdtProxy, AProxyRegisteredInTheTableReachesItsOwnerWithoutTheRegisteringThread)
{
    // A thread of its own, because this test brings it to a stop and the fixture's objects must
    // not be affected.
    CFrameThread frameThread;
    auto parent = CStandInParentChannel::Create(); // on its own apartment thread
    IGlobalInterfaceTable* git = Git();
    DWORD cookie = 0;
    frameThread.Invoke([&] {
        // As a DTM keeps the parent handed to it on the frame thread.
        const IFdtCommunicationPtr proxy = parent.Query<IFdtCommunication>();
        // Inside the lambda an ASSERT leaves only the lambda, so the test would go on with cookie
        // 0. The check of the cookie after Invoke ends it in that case.
        ASSERT_TRUE(IsProxy(proxy));
        EXPECT_EQ(git->RegisterInterfaceInGlobal(proxy, IID_IFdtCommunication, &cookie), S_OK);
    });
    ASSERT_NE(cookie, 0u);

    CKitEvent workerDone;
    // Declared after the event and before the hold: it is destroyed before the event it refers to,
    // and from the moment the thread stops there is something to resume it on each way out.
    ReleaseOnExit guard({&frameThread}, {&workerDone});
    frameThread.HoldWithoutPumping();
    // Both start as failures, so a step that the worker never reaches is reported and does not
    // pass for a success.
    HRESULT fetched = E_FAIL;
    HRESULT called = E_FAIL;
    std::thread worker([&] {
        IFdtCommunicationPtr communication;
        fetched = git->GetInterfaceFromGlobal(cookie, IID_IFdtCommunication, reinterpret_cast<void**>(&communication));
        if (communication)
        {
            VARIANT_BOOL accepted = VARIANT_FALSE;
            called = communication->TransactionRequest(kId.GetBSTR(), kDocument.GetBSTR(), &accepted);
        }
        workerDone.Set();
    });
    // The order matters. The result is taken while the registering thread is still held, so true
    // proves that the call needed nothing from it. The thread is resumed before the join, so that
    // a call which did wait for it can end and the join does not hang. done is judged only after
    // that.
    const bool done = workerDone.Wait();
    frameThread.Resume();
    worker.join();
    EXPECT_TRUE(done) << "the worker's call waited for the held registering thread";
    // fetched and called are plain variables written by the worker; the join above makes it
    // correct to read them here.
    EXPECT_EQ(fetched, S_OK);
    EXPECT_EQ(called, S_OK);
    const std::vector<CCall> requests = parent->Log().Calls("IFdtCommunication::TransactionRequest");
    // Exactly one request on the parent's own thread: the call went straight to the owner and did
    // not pass through the thread that registered the proxy.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].ThreadId(), parent.Home().ThreadId());

    frameThread.Invoke([&] {
        IFdtCommunicationPtr communication;
        // The thread that registered the pointer gets a proxy again, since the parent lives in
        // another apartment for it too.
        EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IFdtCommunication, reinterpret_cast<void**>(&communication)),
                  S_OK);
        EXPECT_TRUE(IsProxy(communication));
    });
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);
}

TEST_F(FdtProxy, ACallIntoAHeldFrameRunsOnlyAfterItResumes)
{
    CFrameThread frameThread;
    auto frame = CStandInFrame::Create(frameThread);
    // Taken before the thread is held, so only the call itself has to wait for the frame.
    const IDtmEventsPtr events = frame.Query<IDtmEvents>();
    ASSERT_NE(events, nullptr);

    CKitEvent calling;
    CKitEvent returned;
    ReleaseOnExit guard({&frameThread}, {&calling, &returned});
    frameThread.HoldWithoutPumping();
    HRESULT result = E_FAIL;
    std::thread worker([&] {
        // Set immediately before the call, so the test thread knows that the worker has started
        // when it looks at returned.
        calling.Set();
        result = events->OnFunctionChanged(kTag.GetBSTR());
        returned.Set();
    });
    ASSERT_TRUE(calling.Wait());
    EXPECT_FALSE(returned.IsSet()) << "the call returned while the frame was held";
    // Drawn while the frame is still held. A call that had slipped through during the hold would
    // carry a smaller number in the log, so the comparison further down proves that it ran after
    // this point.
    const std::uint64_t resumed = CCallLog::NextOrder();
    frameThread.Resume();
    EXPECT_TRUE(returned.Wait());
    // Must come before result is read, because the worker writes that plain variable.
    worker.join();
    EXPECT_EQ(result, S_OK);
    const std::vector<CCall> calls = frame->Log().Calls("IDtmEvents::OnFunctionChanged");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0].Order(), resumed);
    EXPECT_EQ(calls[0].ThreadId(), frameThread.ThreadId());
}

TEST_F(FdtProxy, AnEndedOwnerAnswersDisconnectedAndLateReleasesAreSafe)
{
    auto parent = CStandInParentChannel::Create();
    // Atomic because the owner's thread writes it and the test thread reads it. 0 stands for not
    // destroyed yet, and any other value tells on which thread it happened.
    std::atomic<DWORD> destroyedOn{0};
    DWORD eventsThreadId = 0;
    // Declared outside the block so that it survives the thread that owns the object; the calls
    // after the block depend on that.
    IFdtCommunicationEventsPtr kept;
    {
        // The thread belongs to the block and is the first object in it, so it is destroyed last,
        // after the smart pointers and references created below it. Its end closes the apartment
        // while kept and the parent's callback still point into it.
        auto eventsThread = std::make_unique<CFrameThread>();
        eventsThreadId = eventsThread->ThreadId();
        auto events = CStandInCommunicationEvents::Create(*eventsThread);
        events->OnDestroyed([&] { destroyedOn = GetCurrentThreadId(); });
        kept = events.Query<IFdtCommunicationEvents>();
        const IFdtCommunicationPtr communication = parent.Query<IFdtCommunication>();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        // Gives the parent a second route to the same object. After the block there are then two
        // pointers without a living owner, one in the test and one in the parent.
        ASSERT_EQ(communication->ConnectRequest(kept, kId.GetBSTR(), kTag.GetBSTR(), kDocument.GetBSTR(), &accepted),
                  S_OK);
        ASSERT_TRUE(parent->HasCallback());

        // While the owner runs, the last release through a proxy runs there.
        auto other = CStandInCommunicationEvents::Create(*eventsThread);
        std::atomic<DWORD> otherDestroyedOn{0};
        other->OnDestroyed([&] { otherDestroyedOn = GetCurrentThreadId(); });
        IFdtCommunicationEventsPtr otherProxy = other.Query<IFdtCommunicationEvents>();
        // Drops the creator's hold, so the proxy has the only remaining one and its release
        // decides when the object goes.
        other.Reset();
        EXPECT_EQ(otherDestroyedOn.load(), 0u) << "the proxy still holds it";
        otherProxy = nullptr;
        // Can be checked at once because the release through the proxy comes back only after the
        // object has been destroyed on its own thread.
        EXPECT_EQ(otherDestroyedOn.load(), eventsThreadId);

        events.Reset(); // the proxies keep the object until its apartment ends
        EXPECT_EQ(destroyedOn.load(), 0u);
    }
    EXPECT_EQ(destroyedOn.load(), eventsThreadId) << "released on its owner's thread when the apartment closed";
    // The proxy outlives its apartment and reports the loss as a result code: it neither waits for
    // the ended thread nor touches the object that is gone.
    EXPECT_EQ(kept->OnAbort(kId.GetBSTR()), RPC_E_DISCONNECTED);
    EXPECT_EQ(parent->SendAbort(u"reference"), RPC_E_DISCONNECTED) << "the callback the parent kept";
    // The last references are given up with no owner left to carry out the release. Both pointers
    // have to go without waiting for the ended thread, and the parent must no longer report a
    // callback.
    kept = nullptr;
    parent->ReleaseCallback();
    EXPECT_FALSE(parent->HasCallback());
}

} // namespace
