// The response-code box of both controls.
#include "ui/common/ResponseCodeBox.h"

#include "ui/common/AnswerDocument.h"
#include "ui/common/NumberText.h"

#include "platform/ui/MessageBoxes.h"
#include "platform/win32/CrtText.h"

#include <string>

namespace ResponseCodeBox {

void Show(std::u16string_view answer, ui::Form& form, std::span<const CodeText> table)
{
    int code = 0;
    // Only these two exception types end the call silently; any other, such as std::bad_alloc,
    // passes to the caller.
    try
    {
        code = NumberText::ReadInt16(CAnswerDocument(answer).Value(u"Response Code"));
    }
    catch (const ViewStopped&)
    {
        return;
    }
    catch (const NumberText::NumberTextError&)
    {
        return;
    }
    // 0 is success, 8 success with a warning.
    if (code == 0 || code == 8)
        return;
    std::u16string text;
    // The loop runs to the end, so of two rows with the same code the later one wins.
    for (const CodeText& row : table)
        if (row.code == code)
            text = row.text;
    // Also taken when a matching row's text is empty; an unlisted 5 gives "Device returned
    // response code 5!".
    if (text.empty())
        text = u"Device returned response code " + FormatInt32(code) + u"!";
    form.MessageBox(text, u"Response Code", ui::MessageBoxIcon::Critical, ui::MessageBoxButtons::Ok);
}

} // namespace ResponseCodeBox
