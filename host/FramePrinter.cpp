// The command-line frame's output lines.
#include "host/FramePrinter.h"

#include "platform/com/Utf.h"

#include <cstdio>
#include <sstream>

namespace {

// Turns steps, calls and recorded events into text lines on one output stream. BeginStep stores a
// label that Line puts in front of what Call, Recorded and Note print, so it has to run before the
// first line of a step. Longer texts go through Indented, which converts UTF-16 to UTF-8 and
// splits at line feeds. Quiet mode is tested in each of these paths, while Asked and Summary write
// past it.
constexpr size_t kInlineText = 60; // longer texts, or texts with line breaks, go below their line

// Counts UTF-16 units, not characters: a text of 60 units stays in its line, one of 61 goes below.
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
    // Written through a stream: gcc's overlap warning misfires on the string
    // concatenations of this label in optimised builds.
    std::ostringstream label;
    label << '[' << number << ' ' << CFrameScript::Word(step.step);
    for (const std::string& argument : step.arguments)
        label << ' ' << argument;
    label << ']';
    m_step = label.str();
}

void CFramePrinter::Line(std::string_view text, bool ok)
{
    if (m_quiet && ok)
        return;
    m_out << (ok ? "" : "FAIL ") << m_step << " " << text << "\n";
    m_out.flush(); // a reader sees each line as it happens, also while the frame waits
}

void CFramePrinter::Indented(std::u16string_view text, bool ok, bool asked)
{
    if (m_quiet && ok && !asked)
        return;
    const std::string narrow = Utf16ToUtf8(std::u16string(text));
    size_t start = 0;
    // The test is <=, so an empty text still gives one empty line and "a\n" gives two. The loop
    // ends because start moves one past the line feed, or past the end of the text.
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
    line.append(" ").append(Hex(hr));
    if (!result.empty())
        line.append(" ").append(result);
    Line(line, ok);
    if (!text.empty())
        Indented(text, ok);
}

void CFramePrinter::Recorded(std::string_view source, const CCall& call)
{
    if (m_quiet)
        return;
    std::string line(source);
    line.append(" ").append(call.Name()).append("(");
    std::u16string below;
    bool first = true;
    for (const CCallArgument& argument : call.Arguments())
    {
        line += first ? "" : ", ";
        first = false;
        if (argument.Type() == VT_BSTR && argument.IsNull())
            line += "null";
        else if (argument.Type() == VT_BSTR && Inline(argument.TextValue()))
            line.append("\"").append(Utf16ToUtf8(argument.TextValue())).append("\"");
        else if (argument.Type() == VT_BSTR)
        {
            line += "<text below>";
            // Several long texts of one call share the block below, in argument order, each
            // starting on a new line.
            below += (below.empty() ? u"" : u"\n") + argument.TextValue();
        }
        else if (argument.Type() == VT_UNKNOWN)
            line += argument.IsNull() ? "null" : "object";
        else if (argument.Type() == VT_I4)
            line += std::to_string(argument.NumberValue());
        else
            line.append("VARIANT type ").append(std::to_string(argument.Type()));
    }
    line.append(") thread ").append(std::to_string(call.ThreadId()));
    // Marks the calls made on the thread given to SetFrameThread; until that is set, the
    // comparison is with 0.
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

void CFramePrinter::Asked(std::string_view line, std::u16string_view text)
{
    m_out << m_step << " " << line << "\n";
    Indented(text, true, true);
    m_out.flush();
}

void CFramePrinter::Summary(size_t steps, size_t failedSteps)
{
    m_step = "[summary]";
    // Written directly and not through Line, so quiet mode keeps it. With 5 steps and 2 failed it
    // reads "5 steps, 3 as expected, 2 not: FAILED".
    m_out << "summary: " << steps << " steps, " << (steps - failedSteps) << " as expected, " << failedSteps
          << " not: " << (failedSteps ? "FAILED" : "OK") << "\n";
    m_out.flush();
}
