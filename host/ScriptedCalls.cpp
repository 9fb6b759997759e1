// Recording, scripted answers and actions of the kit's objects.
#include "host/ScriptedCalls.h"

#include "host/FrameThread.h"

#include <cassert>

// Every recorded call passes through here: it is logged, the next scripted step for its method may
// run an action, and the step's answer, if it has one, replaces the object's own. The Write
// helpers then turn that answer into out values and an HRESULT.
CAnswer CScriptedCalls::Handle(std::string_view method, std::vector<CCallArgument> arguments, const CAnswer& ownAnswer)
{
    return Answer(Record(method, std::move(arguments)), ownAnswer);
}

CCall CScriptedCalls::Record(std::string_view method, std::vector<CCallArgument> arguments)
{
    assert(m_script.Answers(method) && "every method an object records is in its list of answered methods");
    return m_log.Record(method, std::move(arguments));
}

CAnswer CScriptedCalls::Answer(const CCall& call, const CAnswer& ownAnswer)
{
    CCallScript::Step step = m_script.Next(call.Name());
    if (step.action)
    {
        // A posted action keeps its own copy of the call, because it runs after this reference may
        // have ended.
        if (step.timing == ActionTiming::Posted && m_home)
            m_home->Post([action = std::move(step.action), call] { action(call); });
        else
            step.action(call);
    }
    return step.answer ? *step.answer : ownAnswer;
}

HRESULT WriteFlag(const CAnswer& answer, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = answer.flag;
    return answer.hr;
}

// An empty text gives an empty BSTR, an absent one gives null.
BSTR AllocText(const std::optional<std::u16string>& text)
{
    return text ? SysAllocStringLen(text->data(), static_cast<UINT>(text->size())) : nullptr;
}

HRESULT WriteText(const CAnswer& answer, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = AllocText(answer.text);
    return answer.hr;
}
