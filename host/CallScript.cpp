// The per-method scripts of the kit's objects.
#include "host/CallScript.h"

#include <algorithm>
#include <stdexcept>

// Keeps one script per method name and hands out one step per call through Next. The setters check
// the name against the list given at construction before they take the lock and edit the map. Next
// returns copies, so its caller can run the action after the lock is released.
bool CCallScript::Answers(std::string_view method) const
{
    return std::find(m_answered.begin(), m_answered.end(), method) != m_answered.end();
}

void CCallScript::RequireAnswered(std::string_view method) const
{
    if (!Answers(method))
        throw std::invalid_argument("no stand-in object of this kind answers \"" + std::string(method) +
                                    "\": nothing can be scripted for it");
}

void CCallScript::Queue(std::string_view method, CAnswer answer)
{
    RequireAnswered(method);
    std::lock_guard lock(m_lock);
    m_methods[std::string(method)].queued.push_back(std::move(answer));
}

void CCallScript::SetDefault(std::string_view method, CAnswer answer)
{
    RequireAnswered(method);
    std::lock_guard lock(m_lock);
    m_methods[std::string(method)].fallback = std::move(answer);
}

void CCallScript::SetAction(std::string_view method, CallAction action, ActionTiming timing)
{
    RequireAnswered(method);
    std::lock_guard lock(m_lock);
    MethodScript& script = m_methods[std::string(method)];
    script.action = std::move(action);
    script.timing = timing;
}

// Stores an empty function and puts the timing back to InsideCall; queued answers and the default
// stay.
void CCallScript::ClearAction(std::string_view method)
{
    SetAction(method, nullptr);
}

void CCallScript::Reset()
{
    std::lock_guard lock(m_lock);
    m_methods.clear();
}

// With A and B queued and D as default, four calls get A, B, D, D. A method with only an action
// gives a step without an answer.
CCallScript::Step CCallScript::Next(std::string_view method)
{
    std::lock_guard lock(m_lock);
    Step step;
    const auto found = m_methods.find(method);
    if (found == m_methods.end())
        return step;
    MethodScript& script = found->second;
    if (!script.queued.empty())
    {
        step.answer = std::move(script.queued.front());
        script.queued.pop_front();
    }
    else
    {
        step.answer = script.fallback;
    }
    // Copied, not moved, because the action must still be there for the next call.
    step.action = script.action;
    step.timing = script.timing;
    return step;
}
