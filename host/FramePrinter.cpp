// The command-line frame's output lines.
#include "host/FramePrinter.h"

#include "platform/com/Utf.h"

#include <cstdio>

namespace {

constexpr size_t kInlineText = 60; // longer texts, or texts with line breaks, go below their line

bool Inline(const std::u16string& text)
{
    return text.size() <= kInlineText && text.find(u'\n') == std::u16string::npos;
}

} // namespace

std::string CFramePrinter::Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

void CFramePrinter::BeginStep(size_t number, const CFrameStepLine& step)
{
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a short
    // literal put in front of or into a string.
    m_step.clear();
    m_step += '[';
    m_step += std::to_string(number);
    m_step += ' ';
    m_step += CFrameScript::Word(step.step);
    for (const std::string& argument : step.arguments)
    {
        m_step += ' ';
        m_step += argument;
    }
    m_step += ']';
}

void CFramePrinter::Line(std::string_view text, bool ok)
{
    if (m_quiet && ok)
        return;
    m_out << (ok ? "" : "FAIL ") << m_step << " " << text << "\n";
}

void CFramePrinter::Indented(std::u16string_view text, bool ok)
{
    if (m_quiet && ok)
        return;
    const std::string narrow = Utf16ToUtf8(std::u16string(text));
    size_t start = 0;
    while (start <= narrow.size())
    {
        size_t end = narrow.find('\n', start);
        if (end == std::string::npos)
            end = narrow.size();
        m_out << "        " << narrow.substr(start, end - start) << "\n";
        start = end + 1;
    }
}

void CFramePrinter::Call(std::string_view operation, HRESULT hr, std::string_view result, std::u16string_view text,
                         bool ok)
{
    std::string line(operation);
    line += ' ';
    line += Hex(hr);
    if (!result.empty())
    {
        line += ' ';
        line += result;
    }
    Line(line, ok);
    if (!text.empty())
        Indented(text, ok);
}

void CFramePrinter::Recorded(std::string_view source, const CCall& call)
{
    if (m_quiet)
        return;
    std::string line = std::string(source) + " " + call.Name() + "(";
    std::u16string below;
    bool first = true;
    for (const CCallArgument& argument : call.Arguments())
    {
        line += first ? "" : ", ";
        first = false;
        if (argument.Type() == VT_BSTR && argument.IsNull())
            line += "null";
        else if (argument.Type() == VT_BSTR && Inline(argument.TextValue()))
            line += "\"" + Utf16ToUtf8(argument.TextValue()) + "\"";
        else if (argument.Type() == VT_BSTR)
        {
            line += "<text below>";
            below += (below.empty() ? u"" : u"\n") + argument.TextValue();
        }
        else if (argument.Type() == VT_UNKNOWN)
            line += argument.IsNull() ? "null" : "object";
        else if (argument.Type() == VT_I4)
            line += std::to_string(argument.NumberValue());
        else
            line += "VARIANT type " + std::to_string(argument.Type());
    }
    line += ") thread " + std::to_string(call.ThreadId());
    if (call.ThreadId() == m_frameThread)
        line += " (frame)";
    Line(line, true);
    if (!below.empty())
        Indented(below, true);
}

void CFramePrinter::Note(std::string_view text, bool ok)
{
    Line(text, ok);
}

void CFramePrinter::Plain(std::string_view text)
{
    if (!m_quiet)
        m_out << text << "\n";
}

void CFramePrinter::Summary(size_t steps, size_t failedSteps)
{
    m_step = "[summary]";
    m_out << "summary: " << steps << " steps, " << (steps - failedSteps) << " as expected, " << failedSteps
          << " not: " << (failedSteps ? "FAILED" : "OK") << "\n";
}
