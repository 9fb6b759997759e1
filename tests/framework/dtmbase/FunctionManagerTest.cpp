// The function manager over a small functions document of its own (two
// elements sharing an id, one without Status/@visible, a user interface, a
// command, a function without an object, a standard function): the status
// written for phase, state and open user interfaces; labels and names through
// the language; the phase document; the checks and dispatch of function calls;
// the control's ProgID and class id; the call documents; the add operations
// and registration with taken ids; template loads that fail.
#include "framework/dtmbase/FunctionManagerImpl.h"

#include "framework/dtmbase/FunctionActiveX.h"
#include "framework/dtmbase/FunctionBase.h"
#include "framework/dtmbase/UIManager.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/TempDirectory.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

// Ids and attributes are chosen so that each test can tell the document's values from those of an
// object. Id 1 stands twice, printable in one element and not in the other, and says checked='1'
// where the object will say 0. Ids 4, 5 and 6 get no object in the fixture, so checks on them read
// the element itself: 4 is enabled, 5 is a disabled standard function, 6 carries no printable
// attribute. Changing an id, an attribute or the order of elements changes what several tables
// below expect.
constexpr const char16_t* kFunctions =
    u"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    u"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'>"
    u"<Functions label='---' fdt:name='' help=''>"
    u"<Function fdt:name='first' help='' printable='1' label='old' hasGUI='0' functionId='1'>"
    u"<Status toggle='0' checked='1' hidden='0' enabled='1' separator='0' visible='0'/></Function>"
    u"<Function fdt:name='second' help='' printable='0' label='old' hasGUI='0' functionId='1'>"
    u"<Status toggle='0' checked='1' hidden='0' enabled='1' separator='0'/></Function>"
    u"<Function fdt:name='ui' help='' printable='0' label='' hasGUI='1' functionId='2'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"<Function fdt:name='command' help='' printable='0' label='' hasGUI='0' functionId='3'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"<Function fdt:name='no object' help='' printable='0' label='' hasGUI='0' functionId='4'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"<StandardFunction fdt:name='standard' help='' printableStandardFunction='1' functionId='5'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='0' separator='0'/>"
    u"<appId:ApplicationId applicationId='fdtConfiguration'/></StandardFunction>"
    u"<Function fdt:name='not printable' help='' label='' hasGUI='0' functionId='6'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='0' separator='0'/></Function>"
    u"</Functions></FDT>";

// This text has to agree in three places: the function registered under id 2, the names under
// which tests register open controls, and the version-independent ProgID written to the class
// registry.
constexpr const char16_t* kUserInterface = u"PrjTest.UserCntrl";

/// An operation-phase document with `phase` as its word.
_bstr_t PhaseDocument(const std::u16string& phase)
{
    // The word is pasted in without escaping, so it must hold no quote or markup. The default
    // namespace is the one GetXML insists on; the same element without it is refused as invalid
    // XML format.
    return _bstr_t(u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'><OperationPhase operationPhase='" + phase +
                   u"'/></FDT>");
}

/// A function-call document; `functionId` is the attribute as written, none when empty.
_bstr_t CallDocument(const std::u16string& functionId)
{
    // An empty argument leaves the attribute out altogether instead of writing an empty one.
    // GetFunctionId reads such a document as id 0, which is how the call tests produce an id that
    // no element has.
    std::u16string text = u"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                          u"xmlns:func='x-schema:DTMFunctionsSchema.xml'><FDTFunctionCall";
    if (!functionId.empty())
        text += u" func:functionId='" + functionId + u"'";
    text += u"/></FDT>";
    return _bstr_t(text);
}

/// The value of the node `xpath` selects in the document of `xml`; none when nothing is selected.
std::optional<std::string> ValueIn(const _bstr_t& xml, const char16_t* xpath)
{
    // A text that does not parse and a path that selects nothing both give nullopt, so a
    // comparison with an expected string fails as an ordinary mismatch in either case and nothing
    // dereferences a null document.
    const IXMLDOMDocument2Ptr document = xmltest::Parse(xml.view());
    if (!document || !xmltest::Select(document, xpath))
        return std::nullopt;
    return U8(CXMLUtilities::GetNodeValue(document, xpath, true));
}

/// A plain function whose phases and name a test chooses.
class PhasedFunction final : public CFunctionBase
{
public:
    PhasedFunction(LONG functionId, std::vector<FdtOperationPhase> phases, const _bstr_t& name = _bstr_t())
        : CFunctionBase(functionId)
    {
        // The list goes straight into the base class's member. An empty list sets no limit: the
        // test that passes one still finds the function enabled in the engineering phase.
        m_phases = std::move(phases);
        // With an empty name both name members stay as the base constructor left them. The flag
        // has to be set together with the text, as it marks that the object has a name of its own
        // to write over the element's.
        if (!name.view().empty())
        {
            m_name = name;
            m_hasName = true;
        }
    }
};

/// A function that runs itself, recording how it was run.
class RecordingCommand final : public CFunctionBase, public IFunctionCommand
{
public:
    // The vector is held by reference, so it must stay in place for as long as the command can be
    // run. Tests read the runs from their own vector after the manager has taken ownership of the
    // command.
    explicit RecordingCommand(LONG functionId, std::vector<std::u16string>& runs)
        : CFunctionBase(functionId), m_runs(runs)
    {}
    // It records the run and reports nothing to the sink. A command row that expects no
    // SignalFunctionFinished therefore shows that the manager adds none of its own after a
    // function that runs itself.
    void Execute(const _bstr_t& invokeId, IDTMNotification* notification) override
    {
        m_runs.push_back(std::u16string(invokeId.view()) + (notification ? u" with sink" : u" without sink"));
    }

private:
    std::vector<std::u16string>& m_runs;
};

class FunctionManagerTest : public ::testing::Test
{
protected:
    // The manager is initialized before the template is loaded, and functions are registered last.
    // Ids 2 and 3 are taken from here on; id 1 is left free so that tests can register the kind of
    // function they need for it. The starting state is Configured, which counts as not
    // communicating.
    void SetUp() override
    {
        m_status.SetTag(u"TT-1");
        m_status.SetState(DTMState::Configured, false, u"");
        m_manager.Initialize(&m_status, &m_notification, &m_uiManager, &m_owner);
        m_manager.LoadTemplate(kFunctions);
        m_manager.RegisterFunction(std::make_unique<CFunctionActiveX>(2, kUserInterface, &m_uiManager));
        m_manager.RegisterFunction(std::make_unique<RecordingCommand>(3, m_commandRuns));
    }
    // The language support is reached through a global accessor, so texts added by one test would
    // still translate labels in the next one if they were not cleared here.
    void TearDown() override { GetLanguageSupport()->Clear(); }

    /// The registered function of `functionId` as a CFunctionBase.
    CFunctionBase* Base(LONG functionId) { return dynamic_cast<CFunctionBase*>(m_manager.FindFunction(functionId)); }

    // This reads the document as it stands, without the refresh that GetXML does. Comparing two of
    // these strings shows whether an operation touched the document, with no status or label
    // written in between.
    std::string DocumentXml() { return xmltest::Xml(m_manager.GetDocument()); }

    // Members are destroyed in reverse order, so the fakes and the UI manager, whose addresses the
    // manager and its functions hold, outlive the manager. Keep them declared above it.
    FakeDTMStatus m_status;
    FakeDTMNotification m_notification;
    FakeDTMBaseCallback m_owner;
    CUIManager m_uiManager; // not started: registrations without controls only
    CFunctionManagerImpl m_manager;
    // It is destroyed before the manager that owns the command referring to it. That works because
    // the command touches the vector only in Execute, which nothing calls during destruction.
    std::vector<std::u16string> m_commandRuns;
};

// ---------------------------------------------------------------------------
// The status written into the document

TEST_F(FunctionManagerTest, EnabledFollowsTheAvailabilityInEveryState)
{
    struct Row
    {
        FunctionAvailability availability;
        DTMState state;
        const char* enabled;
    };
    // Being online, going online, going offline and having communication set all count as
    // communicating, while Configured does not. The last row casts a value outside the named ones
    // used here and expects the function to be enabled, as with Always.
    const Row rows[] = {
        {FunctionAvailability::WhileCommunicating, DTMState::Configured, "0"},
        {FunctionAvailability::WhileCommunicating, DTMState::Online, "1"},
        {FunctionAvailability::WhileCommunicating, DTMState::GoingOffline, "1"},
        {FunctionAvailability::WhileCommunicating, DTMState::GoingOnline, "1"},
        {FunctionAvailability::WhileCommunicating, DTMState::CommunicationSet, "1"},
        {FunctionAvailability::WhileNotCommunicating, DTMState::Configured, "1"},
        {FunctionAvailability::WhileNotCommunicating, DTMState::Online, "0"},
        {FunctionAvailability::Always, DTMState::Online, "1"},
        {FunctionAvailability::Always, DTMState::Configured, "1"},
        {static_cast<FunctionAvailability>(7), DTMState::Configured, "1"},
    };
    // A plain base function has no phase limit, so the phase passed to GetXML plays no part and
    // the result depends on availability and state alone.
    m_manager.RegisterFunction(std::make_unique<CFunctionBase>(1));
    // Base finds the object by id and casts it, and the result would be null for an unregistered
    // id. The pointer stays usable across the rows because the manager keeps the same object.
    CFunctionBase* const function = Base(1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "availability " << static_cast<int>(row.availability) << " in state "
                                        << static_cast<int>(row.state));
        function->SetAvailability(row.availability);
        // The same object and document serve all rows, so each GetXML has to work out the status
        // afresh. The first row writes 0; the second changes just the state to Online and must
        // turn that 0 into 1.
        m_status.SetState(row.state, false, u"");
        const _bstr_t xml = m_manager.GetXML(PhaseDocument(u"engineering"));
        // Both elements of the id show the object's status.
        EXPECT_EQ(ValueIn(xml, u"//Function[@fdt:name='first']/Status/@enabled"), row.enabled);
        EXPECT_EQ(ValueIn(xml, u"//Function[@fdt:name='second']/Status/@enabled"), row.enabled);
    }
}

TEST_F(FunctionManagerTest, EveryElementOfAnIdShowsTheObjectAndGainsNoAttribute)
{
    // The object differs from both elements on purpose: it has another name and is not checked,
    // while the template says checked='1'. A value that was merely left over from the template
    // would fail the comparisons.
    m_manager.RegisterFunction(std::make_unique<PhasedFunction>(1, std::vector<FdtOperationPhase>{}, u"Named"));
    Base(1)->SetLabel(u"Fresh");
    const _bstr_t xml = m_manager.GetXML(PhaseDocument(u"engineering"));

    // Elements are picked by position, counted from zero, because their names are overwritten: [0]
    // is the one written as 'first' and [1] the one written as 'second'. Selecting by the old name
    // would find nothing after GetXML.
    for (const char16_t* element : {u"//Function[0]", u"//Function[1]"})
    {
        SCOPED_TRACE(U8(element));
        const std::u16string prefix(element);
        EXPECT_EQ(ValueIn(xml, (prefix + u"/Status/@enabled").c_str()), "1");
        EXPECT_EQ(ValueIn(xml, (prefix + u"/Status/@checked").c_str()), "0") << "the object is not checked";
        EXPECT_EQ(ValueIn(xml, (prefix + u"/@label").c_str()), "Fresh");
        EXPECT_EQ(ValueIn(xml, (prefix + u"/@fdt:name").c_str()), "Named");
    }
    // Just the first element had the attribute, as '0'. It becomes 1 there, while the second
    // element, which lacked it, must still lack it: values are written into attributes that exist.
    EXPECT_EQ(ValueIn(xml, u"//Function[0]/Status/@visible"), "1");
    EXPECT_EQ(ValueIn(xml, u"//Function[1]/Status/@visible"), std::nullopt) << "no attribute is created";
    // Elements of ids without an object keep what the document says.
    EXPECT_EQ(ValueIn(xml, u"//StandardFunction/Status/@enabled"), "0");
    // Id 4 has an element and no registered function, so GetXML has nothing to write into it and
    // must pass over it without failing.
    EXPECT_EQ(ValueIn(xml, u"//Function[@functionId='4']/@fdt:name"), "no object");
}

TEST_F(FunctionManagerTest, AUserInterfaceIsDisabledWhileAControlOfItIsOpen)
{
    struct Row
    {
        const char16_t* registered; // null: nothing registered
        const char* enabled;
    };
    // A control counts as open for function 2 under the bare ProgID or under the ProgID followed
    // by a dot, the function's id and "=FunctionId". With 2 in that place the function is
    // disabled; with 3 the control belongs to another function, so it stays enabled, although both
    // names begin with the same ProgID.
    const Row rows[] = {
        {nullptr, "1"},
        {kUserInterface, "0"},
        {u"PrjTest.UserCntrl.2=FunctionId", "0"},
        {u"PrjTest.UserCntrl.3=FunctionId", "1"},
        {u"Other.UserCntrl", "1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.registered ? U8(row.registered) : "nothing registered");
        // A null control is enough, since what matters here is the name held by the UI manager.
        // The id "ui-1" is reused in each row and so has to be freed before the next one.
        if (row.registered)
            m_uiManager.RegisterControl(row.registered, u"ui-1", nullptr);
        EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Function[@functionId='2']/Status/@enabled"),
                  row.enabled);
        // In the first row nothing was registered under this id, so the call also shows that
        // unregistering an unknown id passes quietly.
        m_uiManager.UnregisterControl(u"ui-1");
        EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Function[@functionId='2']/Status/@enabled"),
                  "1")
            << "enabled again after the control unregistered";
    }
}

TEST_F(FunctionManagerTest, LabelsAndTemplateValuesComeFromTheLanguage)
{
    GetLanguageSupport()->AddText(u"IDS_RESET", u"Reset device");
    struct Row
    {
        const char16_t* label;
        const char* written;
    };
    // The label is tried as a text key. IDS_RESET has a text and is replaced by it; the other two
    // have none and are written as they are, so plain labels need no entry in the language.
    const Row rows[] = {
        {u"IDS_RESET", "Reset device"},
        {u"IDS_UNKNOWN", "IDS_UNKNOWN"},
        {u"Plain text", "Plain text"},
    };
    m_manager.RegisterFunction(std::make_unique<CFunctionBase>(1));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(U8(row.label));
        Base(1)->SetLabel(row.label);
        EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Function[0]/@label"), row.written);
    }

    // A template's "{key}" values are translated when it loads; a key without a text
    // shows as missing.
    m_manager.LoadTemplate(u"<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><Functions label='{IDS_RESET}'>"
                           u"<Function label='{IDS_NONE}' functionId='1'/></Functions></FDT>");
    // The document is read directly because function 1 is still registered and its label is "Plain
    // text" from the last row. GetXML would write that label over the translated template value
    // that is to be checked.
    const _bstr_t xml = XMLDomCalls::NodeXml(m_manager.GetDocument());
    EXPECT_EQ(ValueIn(xml, u"//Functions/@label"), "Reset device");
    // A missing text is treated differently here than for an object's label: the template's
    // {IDS_NONE} becomes ##IDS_NONE, whereas the unknown label IDS_UNKNOWN above was kept
    // unchanged.
    EXPECT_EQ(ValueIn(xml, u"//Function/@label"), "##IDS_NONE");
}

TEST_F(FunctionManagerTest, ThePhaseDocumentNeedsItsNamespaceAndAnyOtherWordMatchesEveryPhase)
{
    struct Row
    {
        const char* name;
        _bstr_t document;
        int error;
        FdtOperationPhase phase;
        const char* enabled; // of a function limited to engineering
    };
    // The error column decides which half of the loop applies: 0 means the text is produced and
    // the last two columns are compared, any other value means GetXML raises and they are unused.
    // Both 'foo' and an absent attribute give NotSupported, and that phase enables even a function
    // limited to engineering.
    const Row rows[] = {
        {"engineering", PhaseDocument(u"engineering"), 0, FdtOperationPhase::Engineering, "1"},
        {"service", PhaseDocument(u"service"), 0, FdtOperationPhase::Service, "0"},
        {"an unknown word", PhaseDocument(u"foo"), 0, FdtOperationPhase::NotSupported, "1"},
        {"no word", u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'><OperationPhase/></FDT>", 0,
         FdtOperationPhase::NotSupported, "1"},
        {"without the namespace",
         u"<FDT><OperationPhase operationPhase='engineering'/></FDT>",
         ERR_INVALID_XML_FORMAT,
         {},
         nullptr},
        {"not XML", u"<FDT", ERR_INVALID_XML_FORMAT, {}, nullptr},
    };
    // The limit to one phase is what makes the rows differ: engineering matches it and gives 1,
    // service does not and gives 0.
    m_manager.RegisterFunction(std::make_unique<PhasedFunction>(1, std::vector{FdtOperationPhase::Engineering}));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The owner's log gathers calls across rows. Without clearing it, the count of exactly one
        // hook per GetXML would fail from the second row on.
        m_owner.Log().Clear();
        _bstr_t xml;
        const std::optional<CBaseException> error = xmltest::Raised([&] { xml = m_manager.GetXML(row.document); });
        if (row.error != 0)
        {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->GetErrorCode(), row.error);
            EXPECT_NE(U8(error->GetLocation()).find("CFunctionManagerImpl::GetXML"), std::string::npos);
            // The phase document is checked before the owner's hook runs, so an owner never sees a
            // phase from a document that is then refused.
            EXPECT_TRUE(m_owner.Log().Calls().empty()) << "the owner is not asked";
            continue;
        }
        ASSERT_FALSE(error) << U8(error->GetDetails());
        EXPECT_EQ(ValueIn(xml, u"//Function[0]/Status/@enabled"), row.enabled);
        // The hook runs once for each GetXML, not once per element, and its first argument is the
        // phase as a number.
        const std::vector<CCall> hooks = m_owner.Log().Calls("IDTMBaseCallback::UpdateFunctionsDocument");
        ASSERT_EQ(hooks.size(), 1u);
        EXPECT_EQ(hooks[0].Number(0), static_cast<LONG>(row.phase));
    }
}

TEST_F(FunctionManagerTest, TheOwnersEditOfTheDocumentReachesTheFrame)
{
    // The hook edits the document through the manager while GetXML is still running. The edit
    // shows in the returned text, so the text must be taken after the hook returns, and
    // GetDocument must hand out the working document and not a copy.
    m_owner.SetOnCall([&](const CCall& call) {
        if (call.Name() == "IDTMBaseCallback::UpdateFunctionsDocument")
            CXMLUtilities::SetNodeValue(m_manager.GetDocument(), u"//Functions/@help", u"edited");
    });
    EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Functions/@help"), "edited");
}

TEST(FunctionManagerBeforeInitializeTest, HasNoDocument)
{
    CFunctionManagerImpl manager;
    EXPECT_FALSE(manager.GetDocument());
    // Each call fails in its own way when there is no document: GetXML names the uninitialized
    // class, the availability check just finds no such function, and adding raises a COM error for
    // the null pointer, which needs the other helper to catch it.
    EXPECT_EQ(xmltest::RaisedCode([&] { manager.GetXML(PhaseDocument(u"runtime")); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(xmltest::RaisedCode([&] { manager.CheckFunctionAvailable(1, false); }), ERR_FUNCTION_NOT_FOUND);
    EXPECT_EQ(xmltest::RaisedComError([&] { manager.AddFunction(1, u"", FunctionAvailability::Always, false); }),
              E_POINTER);

    // All four collaborators may be null. Initialize still builds an empty document, with the same
    // namespaces and Functions attributes as the fixture's template, so functions can be added
    // without loading one.
    manager.Initialize(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(xmltest::Xml(manager.GetDocument()),
              "<FDT xmlns=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
              "xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\"><Functions label=\"---\" fdt:name=\"\" "
              "help=\"\"/></FDT>");
}

// The function is used without a manager, so no status was ever handed to it. It must answer as in
// a state without communication instead of following a null pointer.
TEST(FunctionBaseTest, AFunctionWithoutStatusCountsAsNotCommunicating)
{
    CFunctionBase function(1);
    function.SetAvailability(FunctionAvailability::WhileCommunicating);
    EXPECT_FALSE(function.IsEnabled(FdtOperationPhase::Runtime));
    function.SetAvailability(FunctionAvailability::WhileNotCommunicating);
    EXPECT_TRUE(function.IsEnabled(FdtOperationPhase::Runtime));
}

// ---------------------------------------------------------------------------
// Function calls

TEST_F(FunctionManagerTest, AFunctionCallIsRefusedRunByItselfOrHandedToTheOwner)
{
    // The three hook columns are the fake owner's answer: what OnInvokeFunction returns, whether
    // it says it handled the call itself, and whether it throws. The rest is what the manager must
    // make of that answer.
    struct Row
    {
        const char* name;
        const char16_t* functionId;
        bool hookResult;
        bool hookHandles;
        bool hookThrows;
        int error;
        const char* details;
        std::vector<std::string> finished; // SignalFunctionFinished: "invoke id:result"
        bool hookCalled;
        std::vector<std::u16string> commandRuns;
    };
    // The manager reports the result unless the owner says it has taken that over. For id 4, a
    // return of true without handling gives "inv-9:1", and the same with handling gives no report.
    // A throw without handling gives "inv-9:0" and still reaches the caller, while a throw after
    // handling passes on with no report, so the frame does not hear of one call twice.
    const Row rows[] = {
        {"an id in no element", u"7", false, false, false, ERR_FUNCTION_NOT_FOUND, "7", {}, false, {}},
        {"a disabled element", u"5", false, false, false, ERR_FUNCTION_NOT_FOUND, "5", {}, false, {}},
        {"no id: 0, in no element", u"", false, false, false, ERR_FUNCTION_NOT_FOUND, "0", {}, false, {}},
        {"a user interface",
         u"2",
         false,
         false,
         false,
         ERR_FUNCTION_NOT_FOUND,
         "2 (is user interface!)",
         {},
         false,
         {}},
        {"a command", u"3", false, false, false, 0, nullptr, {}, false, {u"inv-9 with sink"}},
        {"the owner's, not handled", u"4", true, false, false, 0, nullptr, {"inv-9:1"}, true, {}},
        {"the owner's, handled", u"4", true, true, false, 0, nullptr, {}, true, {}},
        {"the owner fails", u"4", true, false, true, ERR_NOT_SUPPORTED, "hook failed", {"inv-9:0"}, true, {}},
        {"the owner fails after handling", u"4", false, true, true, ERR_NOT_SUPPORTED, "hook failed", {}, true, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_notification.Log().Clear();
        m_owner.Log().Clear();
        // The vector is emptied in place and must remain the same object, because the registered
        // command holds a reference to it.
        m_commandRuns.clear();
        // The answer stays set until it is replaced, so it is set in every row, including those in
        // which the owner must not be called at all.
        m_owner.SetInvokeFunctionAnswer(row.hookResult, row.hookHandles, row.hookThrows);

        const std::optional<CBaseException> error =
            xmltest::Raised([&] { m_manager.ExecuteFunction(u"inv-9", CallDocument(row.functionId)); });
        if (row.error == 0)
        {
            EXPECT_FALSE(error) << U8(error->GetDetails());
        }
        else
        {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->GetErrorCode(), row.error);
            EXPECT_EQ(U8(error->GetDetails()), row.details);
            // Just the class prefix is compared, since a refusal and a failure of the owner need
            // not be located in the same method.
            EXPECT_NE(U8(error->GetLocation()).find("CFunctionManagerImpl::"), std::string::npos);
        }
        // Each notice is flattened to text, for instance invoke id inv-9 with result 1 to
        // "inv-9:1", so that number, order and content are compared in one step.
        std::vector<std::string> finished;
        for (const CCall& call : m_notification.Log().Calls("IDTMNotification::SignalFunctionFinished"))
            finished.push_back(Utf16ToUtf8(call.Text(0)) + ":" + std::to_string(call.Number(1)));
        EXPECT_EQ(finished, row.finished);
        // Comparing the count of all logged calls with the finished ones catches a notice of
        // another kind, which the filter above would have dropped.
        EXPECT_EQ(m_notification.Log().Calls().size(), finished.size()) << "no other notice";
        const std::vector<CCall> hooks = m_owner.Log().Calls("IDTMBaseCallback::OnInvokeFunction");
        ASSERT_EQ(hooks.size(), row.hookCalled ? 1u : 0u);
        if (row.hookCalled)
        {
            // The constant 4 holds for every row that reaches this point, as id 4 is the one
            // function in the table that goes to the owner.
            EXPECT_EQ(hooks[0].Number(0), 4);
            EXPECT_EQ(hooks[0].Text(1), u"inv-9");
        }
        EXPECT_EQ(m_commandRuns, row.commandRuns);
    }
}

TEST_F(FunctionManagerTest, TheIdOfACallDocument)
{
    struct Row
    {
        const char* name;
        _bstr_t document;
        int error;
        LONG functionId;
    };
    // A missing attribute is accepted as 0, but text that is no 32-bit number is an error.
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0 and look just like a
    // document without an id. The namespace row has a readable id and is refused all the same, for
    // lack of the call schema on its root.
    const Row rows[] = {
        {"a number", CallDocument(u"42"), 0, 42},
        {"a negative number", CallDocument(u"-3"), 0, -3},
        {"no attribute", CallDocument(u""), 0, 0},
        {"not a number", CallDocument(u"two"), ERR_COM_EXCEPTION, 0},
        {"beyond 32 bits", CallDocument(u"4294967296"), ERR_COM_EXCEPTION, 0},
        {"another namespace", u"<FDT xmlns:func='x-schema:DTMFunctionsSchema.xml'><C func:functionId='1'/></FDT>",
         ERR_INVALID_XML_FORMAT, 0},
        {"not XML", u"FDT", ERR_INVALID_XML_FORMAT, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // No row expects -1, so a call that returned without giving an id would show up in the
        // comparison.
        LONG functionId = -1;
        EXPECT_EQ(xmltest::RaisedCode([&] { functionId = m_manager.GetFunctionId(row.document); }), row.error);
        if (row.error == 0)
        {
            EXPECT_EQ(functionId, row.functionId);
        }
    }
}

TEST_F(FunctionManagerTest, AvailabilityForPrintingAndCallDocuments)
{
    struct Row
    {
        const char* name;
        LONG functionId;
        bool print;
        bool available;
    };
    // Printing and calling look at different attributes. Id 5 is disabled and cannot be called,
    // yet it can be printed by its printableStandardFunction. Id 1 is printable although just one
    // of its two elements says so. Id 6 has neither attribute, which counts the same as '0'.
    const Row rows[] = {
        {"printable function", 1, true, true}, {"printable standard function", 5, true, true},
        {"neither attribute", 6, true, false}, {"printable '0'", 3, true, false},
        {"enabled", 3, false, true},           {"disabled", 5, false, false},
        {"no element", 9, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both creators take the same arguments. The true asks for the availability check, so
        // these rows test the check through its effect on the call document; with false it is
        // skipped, as the last expectation of the test shows.
        const auto create = [&] {
            return row.print ? m_manager.CreatePrintFunctionCall(row.functionId, true, FdtOperationPhase::Runtime,
                                                                 kNoStandardFunction)
                             : m_manager.CreateFunctionCall(row.functionId, true, FdtOperationPhase::Runtime,
                                                            kNoStandardFunction);
        };
        _bstr_t call;
        const std::optional<CBaseException> error = xmltest::Raised([&] { call = create(); });
        if (!row.available)
        {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->GetErrorCode(), ERR_FUNCTION_NOT_FOUND);
            EXPECT_EQ(U8(error->GetDetails()), std::to_string(row.functionId));
            continue;
        }
        ASSERT_FALSE(error);
        EXPECT_EQ(ValueIn(call, u"//FDTFunctionCall/@func:functionId"), std::to_string(row.functionId));
    }
    // Without the check any id gets its document.
    EXPECT_EQ(ValueIn(m_manager.CreatePrintFunctionCall(9, false, FdtOperationPhase::Runtime, kNoStandardFunction),
                      u"//FDTFunctionCall/@func:functionId"),
              "9");
}

TEST_F(FunctionManagerTest, CallDocumentsCarryThePhaseAndTheStandardFunction)
{
    struct Row
    {
        FdtOperationPhase phase;
        FdtStandardFunction standardFunction;
        const char* expected;
    };
    // The standard function becomes an ApplicationId child, and with kNoStandardFunction the call
    // element stays empty. Phase 9 matches no name and is written as notSupported instead of being
    // refused.
    const Row rows[] = {
        {FdtOperationPhase::Engineering, FdtStandardFunction::Configuration,
         "<FDTFunctionCall func:functionId=\"5\" ops:operationPhase=\"engineering\">"
         "<appId:ApplicationId applicationId=\"fdtConfiguration\"/></FDTFunctionCall>"},
        {FdtOperationPhase::Service, kNoStandardFunction,
         "<FDTFunctionCall func:functionId=\"5\" ops:operationPhase=\"service\"/>"},
        {static_cast<FdtOperationPhase>(9), kNoStandardFunction,
         "<FDTFunctionCall func:functionId=\"5\" ops:operationPhase=\"notSupported\"/>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expected);
        // The check has to be off here, because element 5 is disabled and the call would otherwise
        // be refused before any text was built.
        const _bstr_t call = m_manager.CreateFunctionCall(5, false, row.phase, row.standardFunction);
        EXPECT_EQ(U8(call), "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\" "
                            "xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" "
                            "xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\" "
                            "xmlns:ops=\"x-schema:FDTOperationPhaseSchema.xml\">" +
                                std::string(row.expected) + "</FDT>");
    }
}

// ---------------------------------------------------------------------------
// The control of a function

class FunctionManagerClassIdTest : public FunctionManagerTest
{
protected:
    // The base fixture runs first, so that function 2 with its ProgID exists. Then the class
    // registry is pointed at a folder of this test and one class is written there, which keeps the
    // lookup independent of what the machine has registered.
    void SetUp() override
    {
        FunctionManagerTest::SetUp();
        std::filesystem::create_directory(m_folder.Path() / "classes");
        SetClassRegistryDirectory(Utf8ToUtf16((m_folder.Path() / "classes").string()));
        RegistrationData data;
        data.moduleName = u"PrjTest";
        data.modulePath = u"/opt/dtm/lib/libPrjTest.so";
        ClassRegistration registration;
        registration.clsid = kControlClass;
        registration.name = u"UserCntrl Class";
        // The registered ProgID ends in .1, while function 2 names the control without a version.
        // Finding its class therefore depends on the version-independent ProgID set on the next
        // line.
        registration.progId = std::u16string(kUserInterface) + u".1";
        registration.versionIndependentProgId = kUserInterface;
        registration.threadingModel = u"Apartment";
        data.classes.push_back(registration);
        // A fatal failure in SetUp keeps the test body from running, so a registration that could
        // not be written is reported here and not as a puzzling lookup error later.
        ASSERT_EQ(WriteClassRegistration(data), S_OK);
    }
    void TearDown() override
    {
        // The directory setting is not part of the fixture and would carry over into later tests.
        // It is replaced here, while m_folder still exists, since members are destroyed after
        // TearDown.
        SetClassRegistryDirectory(u"");
        FunctionManagerTest::TearDown();
    }

    static constexpr CLSID kControlClass = MakeGuid("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3");
    TempDirectory m_folder;
};

TEST_F(FunctionManagerClassIdTest, TheControlOfAFunctionByProgIdAndClassId)
{
    // Function 8 has an object and no element in the document. Finding its ProgID shows that the
    // lookup goes by registered functions, and the class lookup then fails because that ProgID is
    // in no registration.
    m_manager.RegisterFunction(std::make_unique<CFunctionActiveX>(8, u"Unknown.UserCntrl", &m_uiManager));
    struct Row
    {
        const char* name;
        const char16_t* functionId;
        int progIdError;
        const char* progId;
        int classIdError;
        const char* classId; // the details for a failure
    };
    // The two lookups can part ways: function 8 yields a ProgID but no class, and the error then
    // names the ProgID. When there is no control at all, as for the command or id 9, both fail
    // with the call text as details. The class id is expected in upper case without braces,
    // although the constant is written in lower case.
    const Row rows[] = {
        {"registered control", u"2", 0, "PrjTest.UserCntrl", 0, "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"},
        {"unregistered control", u"8", 0, "Unknown.UserCntrl", ERR_INVALID_ACTIVEX_PROGID, "Unknown.UserCntrl"},
        {"a command", u"3", ERR_FUNCTION_NOT_FOUND, nullptr, ERR_FUNCTION_NOT_FOUND, nullptr},
        {"no function", u"9", ERR_FUNCTION_NOT_FOUND, nullptr, ERR_FUNCTION_NOT_FOUND, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const _bstr_t call = CallDocument(row.functionId);
        _bstr_t progId;
        const std::optional<CBaseException> progIdError =
            xmltest::Raised([&] { progId = m_manager.FindActiveXProgId(call); });
        _bstr_t classId;
        // Each lookup is caught on its own, so the class lookup is still made and checked when the
        // ProgID lookup has failed.
        const std::optional<CBaseException> classIdError =
            xmltest::Raised([&] { classId = m_manager.FindActiveXClassId(call); });

        if (row.progIdError == 0)
        {
            ASSERT_FALSE(progIdError);
            EXPECT_EQ(U8(progId), row.progId);
        }
        else
        {
            ASSERT_TRUE(progIdError);
            EXPECT_EQ(progIdError->GetErrorCode(), row.progIdError);
            EXPECT_EQ(progIdError->GetDetails(), call) << "the call text as details";
        }
        if (row.classIdError == 0)
        {
            ASSERT_FALSE(classIdError);
            EXPECT_EQ(U8(classId), row.classId);
        }
        else
        {
            ASSERT_TRUE(classIdError);
            EXPECT_EQ(classIdError->GetErrorCode(), row.classIdError);
            // A null classId in a failure row stands for the call document as details; a text
            // there is the expected detail itself.
            EXPECT_EQ(classIdError->GetDetails(), row.classId ? _bstr_t(row.classId) : call);
        }
    }
}

TEST(FunctionActiveXTest, RunningOpensTheControlAndReportsTheFramesAnswer)
{
    struct Row
    {
        const char* name;
        bool frameAccepts;
        bool withSink;
    };
    const Row rows[] = {
        {"accepted", true, true},
        {"refused", false, true},
        {"no sink", true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakeContainerServices services;
        FakeDTMNotification notification;
        // The fake frame's answer to the open request is what Execute must pass on as its result:
        // refused gives 0, accepted gives 1.
        services.SetDefaultAnswer("OpenActiveXRequest", row.frameAccepts);
        CUIManager uiManager;
        uiManager.Initialize(&services, &notification);
        CFunctionActiveX function(2, kUserInterface, &uiManager);
        EXPECT_EQ(U8(function.GetProgId()), "PrjTest.UserCntrl");

        function.Execute(u"inv-2", row.withSink ? &notification : nullptr);
        const std::vector<CCall> opens = services.Log().Calls("IContainerServices::OpenActiveXRequest");
        ASSERT_EQ(opens.size(), 1u);
        // The frame is asked with a function-call document that carries this function's id, so it
        // can tell which function the control is for.
        EXPECT_EQ(ValueIn(_bstr_t(opens[0].Text(0)), u"//FDTFunctionCall/@func:functionId"), "2");
        const std::vector<CCall> finished = notification.Log().Calls("IDTMNotification::SignalFunctionFinished");
        // The UI manager was itself given the notification, yet without a sink nothing may be
        // reported. The result goes to the sink passed to Execute and not to one reached by
        // another way.
        ASSERT_EQ(finished.size(), row.withSink ? 1u : 0u);
        if (row.withSink)
        {
            EXPECT_EQ(finished[0].Text(0), u"inv-2");
            EXPECT_EQ(finished[0].Number(1), row.frameAccepts ? 1 : 0);
        }
        uiManager.Shutdown();
    }
}

// ---------------------------------------------------------------------------
// Adding and registering

TEST_F(FunctionManagerTest, TheAddOperationsAppendTheirElementAndRegisterTheirFunction)
{
    const std::string before = DocumentXml();
    // The last argument is the printable flag: true here gives printable="1", false for id 11
    // gives "0", and true for the standard function gives printableStandardFunction="1".
    CFunctionBase* const plain = m_manager.AddFunction(10, u"Plain", FunctionAvailability::WhileCommunicating, true);
    CFunctionActiveX* const resizable =
        m_manager.AddResizableFunction(11, u"Sized", u"Prj.Sized", FunctionAvailability::Always, false);
    CFunctionActiveX* const standard = m_manager.AddStandardFunction(
        12, FdtStandardFunction::OnlineCompare, u"Prj.Compare", FunctionAvailability::Always, true);

    // The returned pointers are the registered objects themselves, owned by the manager. A caller
    // can set them up further without looking them up again.
    EXPECT_EQ(m_manager.FindFunction(10), plain);
    EXPECT_EQ(m_manager.FindFunction(11), resizable);
    EXPECT_EQ(m_manager.FindFunction(12), standard);
    EXPECT_EQ(U8(resizable->GetProgId()), "Prj.Sized");
    EXPECT_EQ(U8(standard->GetProgId()), "Prj.Compare");

    const std::string status = "<Status toggle=\"0\" checked=\"0\" hidden=\"0\" enabled=\"0\" separator=\"0\"/>";
    // New elements take the id as their name, have an empty label and start disabled. Ids 11 and
    // 12 both get a control, but just the resizable function carries hasGUI and resizable
    // attributes.
    const std::string added =
        "<Function fdt:name=\"10\" help=\"\" printable=\"1\" label=\"\" hasGUI=\"0\" functionId=\"10\">" + status +
        "</Function>"
        "<Function fdt:name=\"11\" help=\"\" printable=\"0\" label=\"\" hasGUI=\"1\" resizable=\"1\" "
        "functionId=\"11\">" +
        status +
        "</Function>"
        "<StandardFunction fdt:name=\"12\" help=\"\" printableStandardFunction=\"1\" functionId=\"12\">" +
        status + "<appId:ApplicationId applicationId=\"fdtOnlineCompare\"/></StandardFunction>";
    // The new elements must stand after the existing ones and inside Functions, so the old text is
    // cut at its last closing tag and the expected elements are put between the halves. The rest
    // has to be unchanged to the letter.
    const std::string::size_type end = before.rfind("</Functions>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(DocumentXml(), before.substr(0, end) + added + before.substr(end));

    // The label and the availability stay with the objects until the document is asked for.
    const _bstr_t xml = m_manager.GetXML(PhaseDocument(u"runtime"));
    EXPECT_EQ(ValueIn(xml, u"//Function[@functionId='10']/@label"), "Plain");
    // Id 10 is limited to communication and the fixture is in Configured, so it stays 0. Id 12 is
    // available in every state and changes from the 0 of its new element to 1.
    EXPECT_EQ(ValueIn(xml, u"//Function[@functionId='10']/Status/@enabled"), "0") << "not communicating";
    EXPECT_EQ(ValueIn(xml, u"//Function[@functionId='11']/@label"), "Sized");
    EXPECT_EQ(ValueIn(xml, u"//StandardFunction[@functionId='12']/Status/@enabled"), "1");
}

TEST_F(FunctionManagerTest, ATakenIdIsRefusedBeforeAnythingChanges)
{
    const std::string before = DocumentXml();
    // The pointer is kept to show that the very same object is still registered afterwards, not
    // merely some function with id 2.
    IFunction* const first = m_manager.FindFunction(2);
    struct Row
    {
        const char* name;
        std::function<void()> add;
    };
    // Id 2 was taken in SetUp. Each add operation builds its own kind of element, so each one has
    // to check the id before it appends anything; otherwise a refused add would leave an element
    // without a function of its own.
    const Row rows[] = {
        {"AddFunction", [&] { m_manager.AddFunction(2, u"", FunctionAvailability::Always, false); }},
        {"AddResizableFunction",
         [&] { m_manager.AddResizableFunction(2, u"", u"P", FunctionAvailability::Always, false); }},
        {"AddStandardFunction",
         [&] {
             m_manager.AddStandardFunction(2, FdtStandardFunction::Diagnosis, u"P", FunctionAvailability::Always,
                                           false);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::optional<CBaseException> error = xmltest::Raised(row.add);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_KEY);
        EXPECT_EQ(DocumentXml(), before) << "the document is unchanged";
        EXPECT_EQ(m_manager.FindFunction(2), first);
    }

    std::unique_ptr<IFunction> second = std::make_unique<CFunctionBase>(2);
    // The pointer can still be full after std::move because the parameter is a reference and is
    // emptied only when the function is accepted. A caller may thus retry with another object or
    // simply let it go.
    EXPECT_EQ(xmltest::RaisedCode([&] { m_manager.RegisterFunction(std::move(second)); }), ERR_INVALID_KEY);
    EXPECT_TRUE(second) << "a refused function stays with the caller";
    EXPECT_EQ(m_manager.FindFunction(2), first);
}

TEST_F(FunctionManagerTest, ATemplateThatDoesNotLoadKeepsTheDocumentAndTheFunctions)
{
    m_manager.RegisterFunction(std::make_unique<CFunctionBase>(1));
    Base(1)->SetLabel(u"Kept");
    // The snapshot is taken before any GetXML, so the label "Kept" is in the object and not yet in
    // the document. The comparison below must come before the GetXML that writes it.
    const std::string before = DocumentXml();
    TempDirectory folder;
    // The closing tag of FDT meets a Functions element that is still open, so the text is not well
    // formed. The same text is tried as a string and as a file, and both ways must leave the old
    // document in use.
    const _bstr_t broken = folder.Write("broken.xml", "<FDT><Functions></FDT>");
    EXPECT_EQ(xmltest::RaisedCode([&] { m_manager.LoadTemplate(u"<FDT><Functions></FDT>"); }), ERR_INVALID_XML_FORMAT);
    EXPECT_EQ(xmltest::RaisedCode([&] { m_manager.LoadTemplateFromFile(broken); }), ERR_INVALID_XML_FORMAT);
    EXPECT_EQ(DocumentXml(), before);
    EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Function[1]/@label"), "Kept");

    // A file that loads replaces the document; the registrations match its elements.
    const _bstr_t good = folder.Write("functions.xml", "<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><Functions>"
                                                       "<Function label='' functionId='1'/></Functions></FDT>");
    // Functions are matched to elements by id when GetXML runs, so function 1 needs no second
    // registration after the document is replaced. Functions 2 and 3 remain registered without an
    // element in the new document, and GetXML has to cope with that.
    m_manager.LoadTemplateFromFile(good);
    EXPECT_EQ(ValueIn(m_manager.GetXML(PhaseDocument(u"runtime")), u"//Function/@label"), "Kept");
}

} // namespace
