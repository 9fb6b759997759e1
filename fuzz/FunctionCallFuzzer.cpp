// Fuzz target: the frame's documents that the function manager reads, the
// operation-phase document of a functions request and the function-call
// document of an invoke request or a control question.
//
// Input: byte 0 chooses the reader (0: GetXML with the operation phase, 1:
// ExecuteFunction, 2: FindActiveXClassId, 3: FindActiveXProgId, modulo 4);
// the rest is the document's text in UTF-16LE (an odd last byte dropped).
//
// Properties: a reader either answers or throws a CBaseException of its
// family (526 for a document that does not load or lacks its namespace, 530
// for a refused function, 535 for an unknown control, 549 for an id that is
// no 32-bit number, 528 never: the manager is initialised); nothing else
// escapes. GetXML answers a document that loads again. A call that ends
// normally reports its end once (the function without an object) or runs the
// command; a refused call reports nothing. A class id is 36 characters.
#include "FuzzSupport.h"

#include "framework/dtmbase/FunctionActiveX.h"
#include "framework/dtmbase/FunctionBase.h"
#include "framework/dtmbase/FunctionManagerImpl.h"
#include "framework/dtmbase/UIManager.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"

#include "tests/framework/dtmbase/FakeDTMNotification.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

constexpr const char16_t* kFunctions =
    u"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    u"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'><Functions label='---' fdt:name='' help=''>"
    u"<Function fdt:name='plain' help='' printable='1' label='' hasGUI='0' functionId='1'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"<Function fdt:name='ui' help='' printable='0' label='' hasGUI='1' functionId='2'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"<Function fdt:name='command' help='' printable='0' label='' hasGUI='0' functionId='3'>"
    u"<Status toggle='0' checked='0' hidden='0' enabled='1' separator='0'/></Function>"
    u"</Functions></FDT>";

/// A function that runs itself and counts its runs.
class CountingCommand final : public CFunctionBase, public IFunctionCommand
{
public:
    explicit CountingCommand(int& runs) : CFunctionBase(3), m_runs(runs) {}
    void Execute(const _bstr_t& /*invokeId*/, IDTMNotification* /*notification*/) override { ++m_runs; }

private:
    int& m_runs;
};

/// One initialised manager with a plain function, a user interface whose control
/// is registered nowhere and a command; made once.
class Fixture
{
public:
    Fixture()
    {
        m_manager.Initialize(nullptr, &m_notification, &m_uiManager, nullptr);
        m_manager.LoadTemplate(kFunctions);
        m_manager.RegisterFunction(std::make_unique<CFunctionActiveX>(2, u"Fuzz.UserCntrl", &m_uiManager));
        m_manager.RegisterFunction(std::make_unique<CountingCommand>(m_commandRuns));
    }

    CFunctionManagerImpl& Manager() { return m_manager; }
    size_t Finished() const { return m_notification.Log().Calls("IDTMNotification::SignalFunctionFinished").size(); }
    int CommandRuns() const { return m_commandRuns; }

private:
    FakeDTMNotification m_notification;
    CUIManager m_uiManager; // not started: no control is ever open
    CFunctionManagerImpl m_manager;
    int m_commandRuns = 0;
};

/// Runs `reader`; true when it answered, false when it threw one of `codes`.
template <class Reader>
bool Answers(Reader&& reader, std::initializer_list<int> codes)
{
    try
    {
        reader();
        return true;
    }
    catch (const CBaseException& e)
    {
        for (const int code : codes)
            if (e.GetErrorCode() == code)
                return false;
        FUZZ_FAIL("a failure outside the reader's family");
    }
    catch (...)
    {
        FUZZ_FAIL("something other than a CBaseException escaped");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size == 0)
        return 0;
    const _bstr_t text(CLittleEndian::ReadUtf16(data + 1, (size - 1) / 2));
    CFunctionManagerImpl& manager = fixture.Manager();
    switch (data[0] % 4)
    {
    case 0:
    {
        _bstr_t functions;
        if (Answers([&] { functions = manager.GetXML(text); }, {ERR_INVALID_XML_FORMAT}))
        {
            IXMLDOMDocument2Ptr reloaded;
            GetXMLLoader()->LoadFromString(reloaded, functions, false, GetNullNamespaceManager());
        }
        break;
    }
    case 1:
    {
        const size_t finished = fixture.Finished();
        const int runs = fixture.CommandRuns();
        const bool answered = Answers([&] { manager.ExecuteFunction(u"fuzz", text); },
                                      {ERR_INVALID_XML_FORMAT, ERR_FUNCTION_NOT_FOUND, ERR_COM_EXCEPTION});
        const size_t reported = fixture.Finished() - finished;
        const int ran = fixture.CommandRuns() - runs;
        if (answered)
            FUZZ_CHECK(reported + static_cast<size_t>(ran) == 1, "an accepted call reports its end exactly once");
        else
            FUZZ_CHECK(reported == 0 && ran == 0, "a refused call reports nothing and runs nothing");
        break;
    }
    case 2:
    {
        _bstr_t classId;
        if (Answers([&] { classId = manager.FindActiveXClassId(text); },
                    {ERR_INVALID_XML_FORMAT, ERR_FUNCTION_NOT_FOUND, ERR_COM_EXCEPTION, ERR_INVALID_ACTIVEX_PROGID}))
            FUZZ_CHECK(classId.length() == 36, "a class id without braces");
        break;
    }
    default:
    {
        _bstr_t progId;
        if (Answers([&] { progId = manager.FindActiveXProgId(text); },
                    {ERR_INVALID_XML_FORMAT, ERR_FUNCTION_NOT_FOUND, ERR_COM_EXCEPTION}))
            FUZZ_CHECK(progId == _bstr_t(u"Fuzz.UserCntrl"), "the only control's ProgID");
        break;
    }
    }
    return 0;
}
