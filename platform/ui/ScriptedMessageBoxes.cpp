// ScriptedMessageBoxes: the script, the record, and the default answers.
#include "platform/ui/ScriptedMessageBoxes.h"

#include "platform/ui/ControlError.h"

#include "platform/win32/CrtText.h"

#include <utility>

namespace ui {

namespace {

// Show records the box, takes the front script entry or a default, runs the entry's action, then
// has CanAnswer check the answer before it is stored and returned. Answer appends to the back of
// the script, so entries are used in the order they were given.
bool CanAnswer(MessageBoxButtons buttons, int answer)
{
    switch (buttons)
    {
    case MessageBoxButtons::Ok: return answer == IDOK;
    case MessageBoxButtons::YesNo: return answer == IDYES || answer == IDNO;
    }
    return false;
}

} // namespace

ScriptedMessageBoxes::ScriptedMessageBoxes() = default;

ScriptedMessageBoxes::~ScriptedMessageBoxes() = default;

void ScriptedMessageBoxes::Answer(int answer, std::function<void()> whileOpen)
{
    m_script.push_back({answer, std::move(whileOpen)});
}

int ScriptedMessageBoxes::Show(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
                               MessageBoxButtons buttons)
{
    const std::size_t record = m_shown.size();
    m_shown.push_back({std::u16string(text), std::u16string(title), icon, buttons, 0});

    int answer = buttons == MessageBoxButtons::Ok ? IDOK : IDNO;
    if (!m_script.empty())
    {
        // Taken off the script before its action runs, so a box shown by the action gets the
        // following entry, not this one again.
        ScriptedAnswer next = std::move(m_script.front());
        m_script.pop_front();
        if (next.whileOpen)
            next.whileOpen(); // may show further boxes: keep the record by index
        answer = next.answer;
    }
    // IDYES scripted for an OK box throws here, leaving the record's answer at 0.
    if (!CanAnswer(buttons, answer))
        throw ControlError(u"scripted answer " + FormatInt32(answer) + u" is not one of the buttons of the box \"" +
                           std::u16string(title) + u"\"");
    m_shown[record].answer = answer;
    return answer;
}

} // namespace ui
