// The synchronous HART access against the kit's parent channel: one table of
// parent behaviour against the outcome of each operation, the waits of
// time-outs never set under the test clock, the installed schema's part in
// the connect request, a disconnect on the parent's own apartment, two
// objects connecting at once, and the VARIANT_BOOL conversions.
#include "framework/communication/HART/HartAccessSynchron.h"

#include "HartTestSupport.h"

#include "tests/framework/communication/CommunicationTestSupport.h"
#include "tests/framework/communication/ProviderTestRig.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The reference the parent hands out on connecting; later requests and the abort must carry the
// same one.
constexpr const char16_t* kReference = u"ref-1";

/// A data-exchange answer: the response data (none when empty) and a command response.
std::u16string ExchangeAnswer(std::u16string_view data, BYTE deviceStatus = 0, BYTE code = 0)
{
    std::u16string content;
    // Without data the element is left out altogether, not written with an empty byteArray, so the
    // answer then consists of the status alone.
    if (!data.empty())
        content += u"<fdt:CommunicationData byteArray='" + std::u16string(data) + u"'/>";
    content += u"<Status deviceStatus='" + Text(CConversions::byte_to_string(deviceStatus)) +
               u"'><CommandResponse value='" + Text(CConversions::byte_to_string(code)) + u"'/></Status>";
    return ResponseDocument(u"DataExchangeResponse", ReferenceAttribute(kReference), content);
}

/// The text of the node `query` selects in the document `xml`; nullopt when none.
std::optional<std::u16string> ValueIn(const std::u16string& xml, const char16_t* query)
{
    // A text that does not parse also gives nullopt. A test that expects nullopt should therefore
    // check another value of the same document as well, to show that it was readable.
    const IXMLDOMDocument2Ptr document = xmltest::Parse(xml);
    if (!document)
        return std::nullopt;
    const IXMLDOMNodePtr node = xmltest::Select(document, query);
    if (!node)
        return std::nullopt;
    return Text(XMLDomCalls::NodeText(node));
}

/// The provider's rig with one access object on its provider.
struct AccessRig : CProviderRig
{
    // The access object is a member of this struct and the provider belongs to the base, so the
    // access object is destroyed first and does not outlive the provider it points to.
    explicit AccessRig(CFrameThread* parentHome = nullptr) : CProviderRig(parentHome) { access.SetProvider(&provider); }

    /// The parent answers connects with `attributes` on the response element.
    void AnswerConnects(const std::u16string& attributes = ReferenceAttribute(kReference),
                        ParentEvent event = ParentEvent::OwnEvent)
    {
        // The answer is planned before the request is made, because Connect blocks its thread
        // until the answer is there.
        parent->SetResponses(ParentRequest::Connect,
                             AnswerPlan(ResponseDocument(u"ConnectResponse", attributes), event));
    }
    void AnswerExchanges(const std::u16string& answer)
    {
        parent->SetResponses(ParentRequest::Transaction, AnswerPlan(answer));
    }
    /// Connected with kReference.
    void ConnectNow()
    {
        AnswerConnects();
        access.Connect(kRigTag, 0, u"");
        // A failed ASSERT returns from this helper alone; the calling test goes on, so its later
        // checks may fail as a consequence.
        ASSERT_TRUE(access.IsConnected());
    }
    /// An exchange of command 3 that keeps its data ("stale" before) and outcome.
    Outcome Exchange(CHartAccessSynchron& on)
    {
        // An empty text after a failed exchange shows that DataExchange cleared the output itself.
        // The result lands in the rig's data and status whichever access object is passed, so two
        // exchanges through this helper must not overlap.
        data = u"stale";
        return OutcomeOf([&] { on.DataExchange(data, 3, status, u""); });
    }
    /// The invoke id of the parent's `index`-th transaction request.
    std::u16string TransactionId(size_t index)
    {
        // Text 0 of a logged transaction request is its invoke id and text 1 the request document.
        // The call throws when fewer requests than that were logged.
        return parent->Log().Calls("IFdtCommunication::TransactionRequest").at(index).Text(0);
    }

    CHartAccessSynchron access;
    _bstr_t data;
    HartStatus status;
};

// Each row scripts the parent, runs one operation and returns its outcome; the loop below compares
// code and details and checks that the provider holds no record afterwards. Code 0 means that
// nothing was raised. With ERR_NO_RESPONSE the details are a number telling how the wait ended: 0
// for the time-out, 2 when another waiter was there already, 3 after an abort.
TEST(HartAccessSynchronTest, OutcomesOfTheParentsBehaviour)
{
    struct Case
    {
        const char* name;
        std::function<Outcome(AccessRig&)> script;
        int code;
        std::u16string details;
    };
    const Case cases[] = {
        {"an exchange answered",
         [](AccessRig& r) {
             r.ConnectNow();
             r.AnswerExchanges(ExchangeAnswer(u"0A0b", 64, 5));
             // The answer's data comes back in two ways, as the return value and in the output
             // argument, and both must agree.
             const Outcome outcome = OutcomeOf([&] {
                 const _bstr_t returned = r.access.DataExchange(r.data, 13, r.status, u"01Ff");
                 EXPECT_EQ(Text(returned), u"0A0b");
             });
             EXPECT_EQ(Text(r.data), u"0A0b");
             // The two numbers given to ExchangeAnswer return in the status: 64 as the device
             // status and 5 as the code, marked as a command response and not as a communication
             // error.
             EXPECT_EQ(r.status, (HartStatus{64, HartStatusKind::CommandResponse, 5}));
             const std::u16string request =
                 r.parent->Log().Calls("IFdtCommunication::TransactionRequest").at(0).Text(1);
             // These values are read from the document the parent received, so they cover the way
             // in: command number, the reference from the connect, and the data unchanged in its
             // mixed case.
             EXPECT_EQ(ValueIn(request, u"//DataExchangeRequest/@commandNumber"), u"13");
             EXPECT_EQ(ValueIn(request, u"//DataExchangeRequest/@communicationReference"), kReference);
             EXPECT_EQ(ValueIn(request, u"//fdt:CommunicationData/@byteArray"), u"01Ff");
             return outcome;
         },
         0, u""},
        {"an exchange never answered",
         [](AccessRig& r) {
             r.ConnectNow();
             Outcome outcome;
             {
                 // The steps after the construction of a CBackgroundCall rely on its call having
                 // reached its wait. If the clock moved earlier, the wait would start from the
                 // advanced time and not end here.
                 CBackgroundCall exchange([&] { outcome = r.Exchange(r.access); });
                 AdvanceTickCountForTesting(CHartAccessSynchron::kDefaultTransactionTimeout);
                 // The join comes before anything reads the outcome or the rig's data, which the
                 // background thread writes.
                 EXPECT_TRUE(exchange.Join());
             }
             EXPECT_EQ(Text(r.data), u"");
             // A time-out ends the exchange but not the connection: no disconnect request goes out
             // and the object can be used on.
             EXPECT_TRUE(r.parent->Log().Calls("IFdtCommunication::DisconnectRequest").empty());
             EXPECT_TRUE(r.access.IsConnected());
             // The next exchange works at once; the late answer is dropped.
             r.AnswerExchanges(ExchangeAnswer(u"0C"));
             EXPECT_EQ(r.Exchange(r.access).code, 0);
             EXPECT_EQ(Text(r.data), u"0C");
             // Index 0 is the request that timed out, whose record is gone. The parent still gets
             // S_OK for the late answer, so dropping it is not reported as a failure.
             EXPECT_EQ(
                 r.parent->SendResponse(ParentEvent::TransactionResponse, r.TransactionId(0), ExchangeAnswer(u"FF")),
                 S_OK);
             EXPECT_EQ(r.provider.CountPendingForTesting(), 0u);
             CCommunicationTransaction any;
             // An empty id with kind None accepts any answer, so FF would be found here if it had
             // been queued. The limit of 0 makes the call look once without waiting.
             EXPECT_EQ(r.provider.WaitForResponse(u"", any, 0), WaitResult::Timeout) << "the late answer was queued";
             return outcome;
         },
         ERR_NO_RESPONSE, u"0"},
        {"an abort during the exchange",
         [](AccessRig& r) {
             r.ConnectNow();
             Outcome outcome;
             CBackgroundCall exchange([&] { outcome = r.Exchange(r.access); });
             // The abort names the connection, not an invoke id, and still ends the exchange
             // waiting on it. The test clock is not moved, so the end cannot come from the
             // time-out.
             EXPECT_EQ(r.parent->SendAbort(kReference), S_OK);
             EXPECT_TRUE(exchange.Join());
             EXPECT_EQ(Text(r.data), u"");
             return outcome;
         },
         ERR_NO_RESPONSE, u"3"},
        {"a second waiter on the provider",
         [](AccessRig& r) {
             r.ConnectNow();
             // Both objects share one provider, which serves one waiter at a time. The second
             // exchange is turned away while the first waits, and the first must neither lose its
             // place nor its answer.
             CHartAccessSynchron writer;
             writer.SetProvider(&r.provider);
             Outcome first;
             CBackgroundCall exchange([&] { first = r.Exchange(r.access); });
             // These are locals because the background exchange is writing to the rig's data and
             // status at the same time.
             _bstr_t data(u"stale");
             HartStatus status;
             const Outcome outcome = OutcomeOf([&] { writer.DataExchange(data, 1, status, u""); });
             EXPECT_EQ(Text(data), u"");
             // Request 0 is the one of the first exchange, since that was waiting before the
             // writer started. Its answer arrives normally, and the pending count of 0 shows that
             // the record of the refused exchange was taken out too.
             EXPECT_EQ(
                 r.parent->SendResponse(ParentEvent::TransactionResponse, r.TransactionId(0), ExchangeAnswer(u"01")),
                 S_OK);
             EXPECT_TRUE(exchange.Join());
             EXPECT_EQ(first.code, 0);
             EXPECT_EQ(r.provider.CountPendingForTesting(), 0u);
             return outcome;
         },
         ERR_NO_RESPONSE, u"2"},
        {"an exchange answered with a communication error",
         [](AccessRig& r) {
             r.ConnectNow();
             // The answer is valid XML and belongs to the request, yet reports an error instead of
             // data. The whole document becomes the details of the exception, so the caller can
             // read the cause.
             r.AnswerExchanges(kCommunicationErrorDocument);
             const Outcome outcome = r.Exchange(r.access);
             EXPECT_EQ(Text(r.data), u"");
             return outcome;
         },
         ERR_FDT_COMMUNICATION_ERROR, kCommunicationErrorDocument},
        {"an exchange answered with a text that is no XML",
         [](AccessRig& r) {
             r.ConnectNow();
             // The answer reaches the waiter like any other and fails when it is loaded, so the
             // code is that of the XML loader and not that of a missing answer.
             r.AnswerExchanges(u"<FDT");
             const Outcome outcome = r.Exchange(r.access);
             EXPECT_EQ(Text(r.data), u"");
             return outcome;
         },
         ERR_INVALID_XML_FORMAT, std::u16string()},
        {"a connect answered with the all-zero reference",
         [](AccessRig& r) {
             r.AnswerConnects(ReferenceAttribute(u"00000000-0000-0000-0000-000000000000"));
             return OutcomeOf([&] { r.access.Connect(kRigTag, 0, u""); });
         },
         ERR_NO_CONNECTION, u""},
        {"a connect answered without reference",
         [](AccessRig& r) {
             // The response element has no attributes here: the answer arrives, but there is no
             // reference to work with.
             r.AnswerConnects(u"");
             return OutcomeOf([&] { r.access.Connect(kRigTag, 0, u""); });
         },
         ERR_NO_CONNECTION, u""},
        {"a connect answered with a bad parent version",
         [](AccessRig& r) {
             // A broken provider keeps the record: the connect would wait its 50 s.
             r.parent->SetParentVersion(u"<FDT/>");
             // ConnectResponse2 is the event that also carries the parent version set above. The
             // version cannot be used although the reference is good, and the connect has to fail
             // at once.
             r.AnswerConnects(ReferenceAttribute(kReference), ParentEvent::ConnectResponse2);
             return OutcomeOf([&] { r.access.Connect(kRigTag, 0, u""); });
         },
         ERR_NO_CONNECTION, u""},
        {"a connect answered with a communication error and a bad parent version",
         [](AccessRig& r) {
             r.parent->SetParentVersion(u"<FDT/>");
             // Compared with the case before, the response is now an error document. The
             // communication error wins over the unusable version, so the caller learns the
             // parent's own reason.
             r.parent->SetResponses(ParentRequest::Connect,
                                    AnswerPlan(kCommunicationErrorDocument, ParentEvent::ConnectResponse2));
             return OutcomeOf([&] { r.access.Connect(kRigTag, 0, u""); });
         },
         ERR_FDT_COMMUNICATION_ERROR, kCommunicationErrorDocument},
        {"a connect refused",
         [](AccessRig& r) {
             // The parent returns VARIANT_FALSE from the request itself, so no answer will follow.
             // The test moves no clock, which means the refusal has to be raised without a wait.
             r.parent->Script().Queue("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
             const Outcome outcome = OutcomeOf([&] { r.access.Connect(kRigTag, 0, u""); });
             EXPECT_FALSE(r.access.IsConnected());
             return outcome;
         },
         ERR_REQUEST_DENIED, u""},
        {"a disconnect answered",
         [](AccessRig& r) {
             r.ConnectNow();
             // The connection ends with the answer to the disconnect, and the request must name
             // the reference obtained on connecting.
             r.parent->SetResponses(ParentRequest::Disconnect, AnswerPlan(ResponseDocument(u"DisconnectResponse")));
             const Outcome outcome = OutcomeOf([&] { r.access.Disconnect(); });
             EXPECT_FALSE(r.access.IsConnected());
             const std::u16string request = r.parent->Log().Calls("IFdtCommunication::DisconnectRequest").at(0).Text(1);
             EXPECT_EQ(ValueIn(request, u"//DisconnectRequest/@communicationReference"), kReference);
             return outcome;
         },
         0, u""},
        {"a disconnect answered with a communication error",
         [](AccessRig& r) {
             r.ConnectNow();
             r.parent->SetResponses(ParentRequest::Disconnect, AnswerPlan(kCommunicationErrorDocument));
             const Outcome outcome = OutcomeOf([&] { r.access.Disconnect(); });
             // A disconnect that the parent answers with an error leaves the connection as it was,
             // so the caller can try again.
             EXPECT_TRUE(r.access.IsConnected());
             return outcome;
         },
         ERR_FDT_COMMUNICATION_ERROR, kCommunicationErrorDocument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig per row keeps the log and the pending records apart; the scripts count on
        // their first request having index 0.
        AccessRig rig;
        const Outcome outcome = c.script(rig);
        EXPECT_EQ(outcome.code, c.code);
        if (c.code != ERR_INVALID_XML_FORMAT) // whose details are the loader's report
        {
            EXPECT_EQ(outcome.details, c.details);
        }
        EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u) << "a record was left behind";
    }
}

// The provider is checked before anything else, also by the mere query IsConnected.
TEST(HartAccessSynchronTest, EveryOperationNeedsAProvider)
{
    CHartAccessSynchron access;
    _bstr_t data(u"stale");
    HartStatus status;
    EXPECT_EQ(xmltest::RaisedCode([&] { (void)access.IsConnected(); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(xmltest::RaisedCode([&] { access.Connect(u"T", 0, u""); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(xmltest::RaisedCode([&] { access.Disconnect(); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(xmltest::RaisedCode([&] { access.DataExchange(data, 0, status, u""); }), ERR_CLASS_NOT_INITIALIZED);
    // The output is cleared even when the exchange stops at the missing provider, so old data
    // cannot be taken for an answer.
    EXPECT_EQ(Text(data), u"");
}

// The parent is given no answer for the operation under test, so the wait can end by its time-out
// alone. The order of SetTimeouts is connect, exchange, disconnect: the limits 3000, 1000 and 2000
// differ so that a mix-up would show. Without that call connect waits 50000 and the other two
// 20000 each.
TEST(HartAccessSynchronTest, WaitsEndAtTheirTimeOutsAlsoWhenNoneWasSet)
{
    enum class Operation
    {
        Connect,
        Exchange,
        Disconnect,
    };
    struct Case
    {
        const char* name;
        bool set; // SetTimeouts(3000, 1000, 2000) first
        Operation operation;
        DWORD limit;
    };
    const Case cases[] = {
        {"connect, never set", false, Operation::Connect, 50000},
        {"exchange, never set", false, Operation::Exchange, 20000},
        {"disconnect, never set", false, Operation::Disconnect, 20000},
        {"connect, set", true, Operation::Connect, 3000},
        {"exchange, set", true, Operation::Exchange, 1000},
        {"disconnect, set", true, Operation::Disconnect, 2000},
    };
    // Real time moves the clock too: the wait is checked a little before its end.
    constexpr DWORD kMargin = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AccessRig rig;
        if (c.set)
            rig.access.SetTimeouts(3000, 1000, 2000);
        // Exchange and disconnect need a connection first, whereas a connect under test must start
        // without one.
        if (c.operation != Operation::Connect)
            rig.ConnectNow();
        // Declared before the background call, so it is destroyed after it and stays valid for the
        // thread that writes it.
        Outcome outcome;
        CBackgroundCall call([&] {
            switch (c.operation)
            {
            case Operation::Connect: outcome = OutcomeOf([&] { rig.access.Connect(kRigTag, 0, u""); }); return;
            case Operation::Exchange: outcome = rig.Exchange(rig.access); return;
            case Operation::Disconnect: outcome = OutcomeOf([&] { rig.access.Disconnect(); }); return;
            }
        });
        // For the exchange with a limit of 1000 the clock goes forward by 900 and the call must
        // still wait; the next 100 complete the limit and it must end. This catches a time-out
        // that is too short as well as one that is too long.
        AdvanceTickCountForTesting(c.limit - kMargin);
        EXPECT_TRUE(call.IsWaiting()) << "the wait ended before its time-out";
        AdvanceTickCountForTesting(kMargin);
        // The outcome is read only after the join succeeded; otherwise the background thread might
        // still be writing it.
        ASSERT_TRUE(call.Join());
        EXPECT_EQ(outcome.code, ERR_NO_RESPONSE);
        EXPECT_EQ(outcome.details, u"0");
        EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
    }
}

TEST(HartAccessSynchronTest, TheInstalledSchemaAndTheRequiredVersionDecideTheSystemTag)
{
    struct Case
    {
        const char* name;
        bool schema; // the fixture schema, whose root defaults to schema version 1.21
        SchemaVersion required;
        bool systemTag;
    };
    SchemaVersion v2;
    v2.Set(2, 0, 0, 0);
    SchemaVersion v120;
    v120.Set(1, 2, 0, 0);
    const Case cases[] = {
        {"no schema installed", false, v2, false},
        {"a schema older than the required version", true, v2, true},
        {"a required version before 1.2.1", true, v120, false},
        {"no required version", true, SchemaVersion(), false},
    };
    // The schema cache is shared with other tests. This object clears it on leaving the test, also
    // when an ASSERT in the loop returns early.
    const OnExit reset([] { GetXMLLoader()->ResetSchemaCache(); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Schemas from the row before would otherwise remain and decide the result of this one.
        GetXMLLoader()->ResetSchemaCache();
        if (c.schema)
        {
            ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(DTM_HART_FIXTURE_DIR),
                                                   {u"FDTDataTypesSchema.xml", u"FDTHARTCommunicationSchema.xml"}));
        }
        AccessRig rig;
        rig.AnswerConnects();
        rig.access.Connect(kRigTag, 7, u"SYS", c.required);
        const CCall connect = rig.parent->Log().Calls("IFdtCommunication::ConnectRequest").at(0);
        // Of the texts of a logged connect request, 1 is the invoke id, 2 the protocol and 3 the
        // request document.
        EXPECT_EQ(connect.Text(2), kHartProtocolId);
        EXPECT_EQ(ValueIn(connect.Text(3), u"//ConnectRequest/@fdt:tag"), kRigTag);
        EXPECT_EQ(ValueIn(connect.Text(3), u"//ShortAddress/@shortAddress"), u"7");
        // The tag and the short address read above show that the document parses, so a nullopt
        // here really means a missing attribute.
        EXPECT_EQ(ValueIn(connect.Text(3), u"//ConnectRequest/@fdt:systemTag"),
                  c.systemTag ? std::optional<std::u16string>(u"SYS") : std::nullopt);
    }
}

// The parent's objects live on the apartment thread, and Disconnect runs on that same thread. Its
// answer is a posted message there, so the wait has to dispatch messages while it blocks;
// otherwise the answer could not run before the wait was over.
TEST(HartAccessSynchronTest, ADisconnectOnTheParentsApartmentServesItsLateAnswer)
{
    CFrameThread apartment;
    AccessRig rig(&apartment);
    rig.ConnectNow();
    // The answer is posted to the apartment, which runs it only while it dispatches.
    rig.parent->Script().SetAction(
        "IFdtCommunication::DisconnectRequest",
        [&rig](const CCall& request) {
            // Text 0 of the disconnect request is its invoke id; sending it back is what ties the
            // answer to the waiting record.
            EXPECT_EQ(rig.parent->SendResponse(ParentEvent::DisconnectResponse, request.Text(0),
                                               ResponseDocument(u"DisconnectResponse")),
                      S_OK);
        },
        ActionTiming::Posted);

    // The code starts at -1, so a call that did not run cannot pass for a success with code 0.
    Outcome outcome{-1, u""};
    ASSERT_TRUE(apartment.Invoke([&] { outcome = OutcomeOf([&] { rig.access.Disconnect(); }); }));
    EXPECT_EQ(outcome.code, 0) << "a plain wait lets the answer wait until the time-out";
    EXPECT_EQ(rig.provider.GetConnectionState(), ConnectionState::Disconnected);
}

// The second connect comes while the first still waits for its answer. It must be refused on this
// side, before a request goes out, and must leave the first one's record alone.
TEST(HartAccessSynchronTest, TwoObjectsConnectingAtOnceMakeOneConnection)
{
    AccessRig rig; // the parent does not answer on its own
    CHartAccessSynchron second;
    second.SetProvider(&rig.provider);

    Outcome first{-1, u""};
    // The first connect runs in the background because it blocks until the answer sent further
    // down; by then the second attempt must already have been refused on this thread.
    CBackgroundCall connecting([&] { first = OutcomeOf([&] { rig.access.Connect(kRigTag, 0, u""); }); });
    const Outcome refused = OutcomeOf([&] { second.Connect(kRigTag, 0, u""); });
    EXPECT_EQ(refused.code, kErrorAlreadyConnected);
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 1u) << "the first connect keeps its record";

    const std::vector<CCall> connects = rig.parent->Log().Calls("IFdtCommunication::ConnectRequest");
    ASSERT_EQ(connects.size(), 1u) << "the second connect reached the parent";
    // The answer goes to the invoke id of the one logged request, which is that of the first
    // connect.
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::ConnectResponse, connects.at(0).Text(1),
                                       ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference))),
              S_OK);
    ASSERT_TRUE(connecting.Join());
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(rig.access.IsConnected());
    // The connection belongs to the provider, not to the access object. The second object
    // therefore counts as connected too, although its own Connect was refused.
    EXPECT_TRUE(second.IsConnected());
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
}

TEST(HartAccessSynchronTest, VariantBoolConversions)
{
    EXPECT_EQ(ToVariantBool(true), VARIANT_TRUE);
    EXPECT_EQ(ToVariantBool(false), VARIANT_FALSE);
    EXPECT_TRUE(FromVariantBool(VARIANT_TRUE));
    EXPECT_FALSE(FromVariantBool(VARIANT_FALSE));
    // VARIANT_TRUE is -1, with all 16 bits set. A plain 1 is neither of the two defined values and
    // converts to false, unlike in an ordinary C++ test for not zero.
    EXPECT_FALSE(FromVariantBool(1));
}

} // namespace
