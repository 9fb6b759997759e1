// The transmitter's configuration writes on a writer wired to a stand-in parent
// HART channel with a simulated transmitter of each model: the connect first,
// the commands and request data each request sends, the answer with the first
// response code that is not 0, the values the read groups then show, the
// failures that leave reason 0 and an empty answer, and the check of the
// assembled request data before anything is sent.
#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/devices/transmitter/TransmitterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = CSimTransmitter::Model;

TEST(TransmitterWriteRequests, EachRequestConnectsThenSendsItsCommands)
{
    for (const auto& [name, model] : TransmitterModels())
        for (const catalogue::ExpectedWrite& expected : catalogue::ConfigurationWrites())
        {
            SCOPED_TRACE(std::string(name) + ": request " + std::to_string(expected.id));
            // A new rig for each request, and no GoOnline: a writer that is already online sends
            // no connect, so the request could not show that it makes one itself.
            CTransmitterRig rig(model, {.pollingAddress = 2});
            catalogue::ExpectWriteConnectingFirst(rig, expected);
        }
}

TEST(TransmitterWriteRequests, AWriterOnlineDoesNotConnectAgain)
{
    CTransmitterRig rig(Model::TMX330);
    ASSERT_TRUE(rig.GoOnline());
    // Drops the connect that GoOnline made; without this the check for no connects would fail.
    rig.ClearLog();
    EXPECT_EQ(ValuesOf(rig.Write(22, Attributes({u"21"}))), ResponseCode("0"));
    EXPECT_TRUE(rig.Connects().empty());
    EXPECT_EQ(rig.SentCommands(), (std::vector<SentCommand>{{44, "21"}}));
}

TEST(TransmitterWriteRequests, WrittenValuesComeBackThroughTheReadGroups)
{
    for (const auto& [name, model] : TransmitterModels())
        for (const catalogue::RoundTrip& trip : catalogue::ConfigurationRoundTrips())
        {
            SCOPED_TRACE(std::string(name) + ": request " + std::to_string(trip.write) + ", then group " +
                         std::to_string(trip.group));
            // A rig for each trip keeps the values written by one request from being read as the
            // result of another.
            CTransmitterRig rig(model);
            catalogue::ExpectRoundTrip(rig, trip);
        }
}

TEST(TransmitterWriteRequests, TheAnswerIsTheFirstCodeThatIsNotZero)
{
    struct Case
    {
        const char* name;
        std::function<void(CTransmitterRig&)> arm;
        int id;
        WriteAttributes attributes;
        size_t commands; // all of them are sent
        std::string code;
    };
    // Fixes the template argument once; a call with a command and a code yields the arm step for a
    // row.
    const auto force = &ForceCode<CTransmitterRig>;
    // Request 4 sends 133, 35 and 34. A refusal of 133 with 2 outlives the 0 of the two that
    // follow, and the warning 14 of command 35 stands between two zeros. 1E is 30 preambles. A
    // communication status takes the place of a code as its decimal value, so 0x90 reads 9 * 16 =
    // 144.
    const Case cases[] = {
        {"all accepted", [](CTransmitterRig&) {}, 4, catalogue::written::WorkingRange(), 3, "0"},
        // Where only the last command's code was reported, this read "0".
        {"133 refused with 2, 35 and 34 accepted", force(133, CSimHartDevice::kInvalidSelection), 4,
         catalogue::written::WorkingRange(), 3, "2"},
        {"a write-protected device",
         [](CTransmitterRig& rig) { ASSERT_EQ(Ask(rig.Device(), 132, u"FF").code, CSimHartDevice::kSuccess); }, 1,
         catalogue::written::Information(), 4, "7"},
        {"35 warns that the span is too small", [](CTransmitterRig&) {}, 4,
         Attributes({u"01", u"20", F(5), F(0), F(1)}), 3, "14"},
        {"59 refuses 30 preambles", [](CTransmitterRig&) {}, 23, Attributes({u"00", u"05", u"1E", u"00"}), 3, "3"},
        {"a communication status in place of the response code",
         [](CTransmitterRig& rig) {
             rig.Channel().Faults().Queue(CFaultTarget::Command(44),
                                          {.content = AnswerContent::CommunicationStatus, .value = 0x90});
         },
         22, Attributes({u"21"}), 1, "144"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX370);
        ASSERT_TRUE(rig.GoOnline());
        c.arm(rig);
        rig.ClearLog();
        const Answer answer = rig.Write(c.id, c.attributes);
        // Refused or not, every command of the request goes out, as a response code does not end
        // it. The reason stays 3000 as well: it says that the exchanges went through, and the code
        // in the text says what the device made of them.
        EXPECT_EQ(rig.SentCommands().size(), c.commands);
        EXPECT_EQ(answer.reason, 3000);
        EXPECT_EQ(ValuesOf(answer), ResponseCode(c.code));
    }
}

TEST(TransmitterWriteRequests, AFailedConnectSendsNothingAndTheNextRequestWorks)
{
    struct Case
    {
        const char* name;
        std::function<void(CTransmitterRig&)> arm;
        bool silent; // the connect is never answered: the test clock ends its wait
    };
    const Case cases[] = {
        {"refused",
         [](CTransmitterRig& rig) {
             rig.Channel().Script().Queue("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
         },
         false},
        {"an FDT communication error",
         [](CTransmitterRig& rig) {
             rig.Channel().Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                                          {.content = AnswerContent::CommunicationError, .word = u"busy"});
         },
         false},
        {"no answer",
         [](CTransmitterRig& rig) {
             rig.Channel().Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect), {.answers = 0});
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX310);
        c.arm(rig);
        Answer answer{-1, u"-"};
        // Kept as a lambda because the silent case has to run the same call inside RunPastSilence.
        // The count there is 1: the connect is the only request made.
        const auto write = [&] { answer = rig.Write(8, Attributes({u"FF"})); };
        if (c.silent)
            rig.RunPastSilence(write, 1, kConnectTimeout);
        else
            write();
        EXPECT_EQ(answer.reason, 0);
        EXPECT_EQ(answer.text, u"");
        // Exactly one connect shows that a failed one is not tried again within the request.
        EXPECT_EQ(rig.Connects().size(), 1u);
        EXPECT_TRUE(rig.SentCommands().empty());

        // The fault is spent, so the second request must connect anew and then send its command; a
        // writer that took itself for online after the failure would show no connect here.
        rig.ClearLog();
        EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({u"FF"}))), ResponseCode("0"));
        EXPECT_EQ(rig.Connects().size(), 1u);
        EXPECT_EQ(rig.SentCommands(), (std::vector<SentCommand>{{132, "FF"}}));
    }
}

TEST(TransmitterWriteRequests, AnExchangeThatFailsEndsTheRequestThere)
{
    struct Case
    {
        const char* name;
        CChannelFault fault; // of command 35, the second of request 4
        bool silent;
    };
    // Both faults stop the exchange itself, unlike a response code, which is an answer from the
    // device and lets the request go on.
    const Case cases[] = {
        {"no response", {.answers = 0}, true},
        {"an FDT communication error", {.content = AnswerContent::CommunicationError, .word = u"busy"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX330);
        ASSERT_TRUE(rig.GoOnline());
        rig.ClearLog();
        rig.Channel().Faults().Queue(CFaultTarget::Command(35), c.fault);
        Answer answer{-1, u"-"};
        const auto write = [&] { answer = rig.Write(4, catalogue::written::WorkingRange()); };
        // Two requests are out when the wait starts: command 133, answered, and command 35, not
        // answered.
        if (c.silent)
            rig.RunPastSilence(write, 2, kTransactionTimeout);
        else
            write();
        EXPECT_EQ(answer.reason, 0);
        EXPECT_EQ(answer.text, u"");
        EXPECT_EQ(rig.SentCommands().size(), 2u) << "command 34 is never sent";
        // Asks the device directly for byte 0 of command 15. Nothing is rolled back: 133 was
        // accepted before 35 failed, so a failed request can leave the device partly written.
        EXPECT_EQ(Field(Ask(rig.Device(), 15), 0, 1), u"01") << "the loop alarm of command 133 stays written";
    }
}

TEST(TransmitterWriteRequests, RequestDataAreCheckedBeforeAnythingIsSent)
{
    struct Case
    {
        const char* name;
        int id;
        WriteAttributes attributes;
        std::vector<SentCommand> sent; // empty: refused whole, no connect
        std::string code;
    };
    // Two digits make a byte, and one command carries at most 255: 510 digits pass, 512 do not.
    // Seven digits are no whole number of bytes, and that row is refused though the bad value
    // belongs to the last command. The empty text is valid data of 0 bytes, and the 5 is the
    // device's own reply. Request 3 sends its first attribute last, after the other three.
    const Case cases[] = {
        {"odd length", 8, Attributes({u"0"}), {}, ""},
        {"not hex", 8, Attributes({u"ZZ"}), {}, ""},
        {"a prefix", 8, Attributes({u"0x12"}), {}, ""},
        {"a blank", 8, Attributes({u"12 34"}), {}, ""},
        {"256 bytes for one command",
         1,
         Attributes({catalogue::written::kTag, catalogue::written::kDescriptor, catalogue::written::kDate,
                     catalogue::kMessage, std::u16string(512, u'2'), u"00002A"}),
         {},
         ""},
        {"520 digits",
         1,
         Attributes({catalogue::written::kTag, catalogue::written::kDescriptor, catalogue::written::kDate,
                     catalogue::kMessage, std::u16string(520, u'2'), u"00002A"}),
         {},
         ""},
        // Before the check, request 1 wrote tag, message and long tag and then failed.
        {"a final assembly of 7 digits in the last command",
         1,
         Attributes({catalogue::written::kTag, catalogue::written::kDescriptor, catalogue::written::kDate,
                     catalogue::kMessage, catalogue::kLongTag, u"1000000"}),
         {},
         ""},
        {"255 bytes for one command", 8, Attributes({std::u16string(510, u'0')}), {{132, std::string(510, '0')}}, "0"},
        {"the empty text", 8, Attributes({u""}), {{132, ""}}, "5"},
        {"lower case, sent as it is",
         3,
         Attributes({u"42c80000", F(1), F(2), F(3)}),
         {{31, "048500" + Narrow(F(1) + F(2) + F(3)) + "42c80000"}},
         "0"},
        {"unused attributes are not looked at",
         6,
         Attributes({u"01", u"02", u"ZZ", u"0", u"0x12"}),
         {{139, "0102"}},
         "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX330);
        // The rig is not online, so a request that passes the check makes its own connect, and the
        // absence of one shows that the check came first.
        const Answer answer = rig.Write(c.id, c.attributes);
        EXPECT_EQ(rig.SentCommands(), c.sent);
        if (c.sent.empty())
        {
            EXPECT_TRUE(rig.Connects().empty());
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
        }
        else
        {
            EXPECT_EQ(answer.reason, 3000);
            EXPECT_EQ(ValuesOf(answer), ResponseCode(c.code));
        }
    }
}

TEST(TransmitterWriteRequests, AWriterWithoutProviderAnswersNothing)
{
    CTransmitterHartAccess writer;
    LONG reason = 0;
    _bstr_t answer(u"");
    // Called on the object itself, as there is no rig to go through the write table. It must
    // return 0 without a parent channel to send on.
    EXPECT_EQ(writer.SetWriteProtect(_bstr_t(kRigTag), 0, reason, answer, u"FF"), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(Text(answer), u"");
}

} // namespace
