// ScriptedMessageBoxes: message boxes answered from a script, for headless tests.
//
// Every box shown is recorded. Each box takes the next answer of the script; an
// answer may carry an action that runs while the box is open, before it answers:
// deliver a notice, advance the clock, pump the thread's messages. Once the
// script is used up, an OK box answers IDOK and a Yes/No box IDNO. It is the
// default service of every form. Used on the form's thread only.
//
//   auto boxes = std::make_shared<ui::ScriptedMessageBoxes>();
//   boxes->Answer(ui::IDYES, [&] { form.Run(notice); });
//   form.SetMessageBoxes(boxes);
//   ...
//   EXPECT_EQ(boxes->Shown().at(0).title, u"Device Reset");
#pragma once

#include "platform/ui/MessageBoxes.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

/// One box as it was shown, with the answer it gave.
struct ShownMessageBox
{
    std::u16string text;
    std::u16string title;
    MessageBoxIcon icon = MessageBoxIcon::None;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    int answer = 0;

    friend bool operator==(const ShownMessageBox&, const ShownMessageBox&) = default;
};

class DTM_PLATFORM_API ScriptedMessageBoxes final : public MessageBoxes
{
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;

    /// Appends an answer to the script: `answer` (IDOK, IDYES or IDNO) after
    /// `whileOpen` ran, when given.
    void Answer(int answer, std::function<void()> whileOpen = {});
    /// Takes the next answer of the script. ControlError, recorded without an
    /// answer, when it is one the box's buttons cannot give. An exception of the
    /// action passes to the caller; the box then counts as shown.
    int Show(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
             MessageBoxButtons buttons) override;

    /// Every box shown so far, in order.
    const std::vector<ShownMessageBox>& Shown() const noexcept { return m_shown; }
    /// The answers of the script not taken yet.
    std::size_t Remaining() const noexcept { return m_script.size(); }

private:
    struct ScriptedAnswer
    {
        int answer;
        std::function<void()> whileOpen;
    };

    std::deque<ScriptedAnswer> m_script;
    std::vector<ShownMessageBox> m_shown;
};

} // namespace ui
