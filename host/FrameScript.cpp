// The command-line frame's script and fault readers.
#include "host/FrameScript.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

/// What the arguments of a step must look like.
enum class ArgumentKind
{
    Word,   // any text without blanks
    Number, // a decimal number, up to `limit`
};

// One row per step word. `minimum` and `maximum` count the arguments after the word, so a step
// without arguments has 0 and 0.
struct StepRule
{
    FrameStep step;
    std::string_view word;
    size_t minimum;
    size_t maximum;
    ArgumentKind kind;
    std::uint32_t limit;        // the greatest number of a Number argument (the first one only)
    std::string_view arguments; // for the error text
};

// The one table behind both directions: RuleOf searches it by word for reading, CFrameScript::Word
// by step for writing. A FrameStep without a row could not be read and would be written as "?".
// The limit of a Word row is not looked at, hence 0.
constexpr StepRule kRules[] = {
    {FrameStep::Create, "create", 0, 1, ArgumentKind::Word, 0, "[PROGID]"},
    {FrameStep::New, "new", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Load, "load", 0, 1, ArgumentKind::Word, 0, "[FILE]"},
    {FrameStep::Environment, "environment", 0, 1, ArgumentKind::Word, 0, "[TAG]"},
    {FrameStep::Information, "information", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::InitNew, "init-new", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Config, "config", 0, 1, ArgumentKind::Word, 0, "[LEVEL]"},
    {FrameStep::ActiveXProgId, "activex-progid", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Address, "address", 1, 1, ArgumentKind::Number, 63, "N (0 to 63)"},
    {FrameStep::Connect, "connect", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Bind, "bind", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Read, "read", 1, 1, ArgumentKind::Number, 999, "GROUP (a number up to 999)"},
    {FrameStep::Write, "write", 1, 12, ArgumentKind::Number, 999, "ID (a number up to 999) [A1 ... A11]"},
    {FrameStep::Upload, "upload", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Parameters, "parameters", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::CompareParameters, "compare-parameters", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Save, "save", 0, 1, ArgumentKind::Word, 0, "[FILE]"},
    {FrameStep::Unbind, "unbind", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::ReleaseCommunication, "release-communication", 0, 0, ArgumentKind::Word, 0, ""},
    {FrameStep::Release, "release", 0, 0, ArgumentKind::Word, 0, ""},
};

// Matches the whole word, case included; nullptr when no row has it. The pointer leads into the
// static table, so it stays valid after the call.
const StepRule* RuleOf(std::string_view word)
{
    const auto found =
        std::find_if(std::begin(kRules), std::end(kRules), [&](const StepRule& rule) { return rule.word == word; });
    return found == std::end(kRules) ? nullptr : found;
}

bool IsBlank(char c)
{
    // The carriage return counts as a blank because Read splits at '\n' only: a row "new\r" from a
    // CRLF text still gives the word "new".
    return c == ' ' || c == '\t' || c == '\r';
}

/// The words of one line, up to a "#" that starts a word.
std::vector<std::string> WordsOf(std::string_view line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        // Tested only where a word would start, so "load a#b" keeps the argument "a#b" while "load
        // #b" has none.
        if (at == line.size() || line[at] == '#')
            break;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        words.emplace_back(line.substr(start, at - start));
    }
    return words;
}

/// The decimal number of `text` up to `limit`; nullopt for anything else.
std::optional<std::uint32_t> NumberOf(std::string_view text, std::uint32_t limit)
{
    // Ten digits are at most 9999999999, which fits 64 bits, so the conversion below cannot
    // overflow and its result needs no check. Signs and blanks are refused here, and so are eleven
    // digits even when the leading ones are zeros.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Compared while still 64 bits wide: narrowed first, 4294967296 would become 0 and pass any
    // limit.
    if (value > limit)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

/// The text of a usage error about line `line` of a script.
std::string AtLine(int line, const std::string& problem)
{
    return "script line " + std::to_string(line) + ": " + problem;
}

// `words` must hold at least the step word, which Read ensures by skipping empty rows. The
// arguments stay text as typed; a number is checked here but not converted.
CFrameStepLine ReadStep(const std::vector<std::string>& words, int line)
{
    const StepRule* rule = RuleOf(words.front());
    if (!rule)
        throw CFrameUsageError(AtLine(line, "unknown step '" + words.front() + "'"));
    const size_t count = words.size() - 1;
    const std::string usage =
        std::string(rule->word) + (rule->arguments.empty() ? "" : " ") + std::string(rule->arguments);
    // Must come before the number check, which reads words[1]: each Number row has a minimum of 1,
    // so that element exists from here on.
    if (count < rule->minimum || count > rule->maximum)
        throw CFrameUsageError(AtLine(line, "usage: " + usage));
    // Only the first argument is held to the limit. "address 64" fails against 63, while in "write
    // 4 00 20" the 4 is checked and the attributes pass as they are.
    if (rule->kind == ArgumentKind::Number && !NumberOf(words[1], rule->limit))
        throw CFrameUsageError(AtLine(line, "'" + words[1] + "' is no number of " + usage));
    return CFrameStepLine{.step = rule->step, .arguments = {words.begin() + 1, words.end()}, .line = line};
}

// The parts are views into `text`, which must outlive them. N separators give N + 1 parts, empty
// ones included: "a\n" gives "a" and "", and an empty text gives one empty part.
std::vector<std::string_view> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        // May equal the size of `text` after a trailing separator; substr accepts that position
        // and yields the last, empty part.
        start = end + 1;
    }
}

// A switch without a number in it, so the word alone decides the kind.
struct FixedFault
{
    std::string_view word;
    CFrameFault::Kind kind;
};

constexpr FixedFault kFixedFaults[] = {
    {"device:absent", CFrameFault::Kind::DeviceAbsent},
    {"device:malfunction", CFrameFault::Kind::DeviceMalfunction},
    {"channel:connect:refused", CFrameFault::Kind::ConnectRefused},
    {"channel:connect:error", CFrameFault::Kind::ConnectError},
    {"channel:disconnect:refused", CFrameFault::Kind::DisconnectRefused},
    {"channel:transaction:refused", CFrameFault::Kind::TransactionRefused},
    {"frame:lock:refused", CFrameFault::Kind::LockRefused},
    {"frame:unlock:refused", CFrameFault::Kind::UnlockRefused},
    {"frame:save:refused", CFrameFault::Kind::SaveRefused},
};

/// The value of "key=VALUE" up to `limit`; nullopt when `part` is not that.
std::optional<std::uint32_t> KeyedNumber(std::string_view part, std::string_view key, std::uint32_t limit)
{
    // The size test comes first: it ensures that the character after the key exists and that at
    // least one follows it. For the key "code", "code=" (5 characters) is refused and "code=7" (6)
    // goes on to NumberOf.
    if (part.size() <= key.size() + 1 || part.substr(0, key.size()) != key || part[key.size()] != '=')
        return std::nullopt;
    return NumberOf(part.substr(key.size() + 1), limit);
}

} // namespace

// Order matters in this text: the second instance's load has no file and takes the stream of the
// earlier save, and compare-parameters needs the documents of both parameters steps.
const std::string_view CFrameScript::kDefaultText =
    R"(# The default run: a TMX330 against a simulated TMX330 at address 0.
create
new
environment HOST-1
information
init-new
config planningEngineer
activex-progid
connect
bind
read 1
read 2
read 6
read 12
write 4 00 20 43160000 00000000 3F800000
read 6
parameters
save
unbind
release-communication
release
# A second instance loads the saved data set.
create
load
environment HOST-1
config planningEngineer
parameters
compare-parameters
release
)";

CFrameScript CFrameScript::Read(std::string_view text)
{
    std::vector<CFrameStepLine> steps;
    int line = 0;
    for (std::string_view row : SplitAt(text, '\n'))
    {
        // Counted before the row is looked at, so blank and comment rows count too and an error
        // names the line as an editor shows it.
        ++line;
        const std::vector<std::string> words = WordsOf(row);
        if (!words.empty())
            steps.push_back(ReadStep(words, line));
    }
    return CFrameScript(std::move(steps));
}

CFrameFault CFrameScript::ReadFault(std::string_view word)
{
    // The fixed words go first: "channel:connect:refused" also has three parts starting with
    // "channel" and would be refused below for lacking a command number.
    for (const FixedFault& fixed : kFixedFaults)
    {
        if (fixed.word == word)
            return CFrameFault{.kind = fixed.kind};
    }
    const std::vector<std::string_view> parts = SplitAt(word, ':');
    std::string refusal = "--fault '";
    refusal.append(word).append("' is none of: ").append(kFaultUsage);
    if (parts.size() < 3 || parts[0] != "channel")
        throw CFrameUsageError(refusal);
    const std::optional<std::uint32_t> command = KeyedNumber(parts[1], "command", 255);
    if (!command)
        throw CFrameUsageError(refusal);
    // The limit of 255 above makes the cast lossless. `kind` still holds its default here, so each
    // branch that returns has to set it.
    CFrameFault fault{.command = static_cast<std::uint8_t>(*command)};
    if (parts.size() == 3 && parts[2] == "silent")
    {
        fault.kind = CFrameFault::Kind::CommandSilent;
        return fault;
    }
    if (parts.size() == 3)
    {
        if (const std::optional<std::uint32_t> code = KeyedNumber(parts[2], "code", 255))
        {
            fault.kind = CFrameFault::Kind::CommandCode;
            fault.value = *code;
            return fault;
        }
        // The delay is in milliseconds, up to one hour: "channel:command=3:delay=1500" gives
        // command 3 and value 1500. A fourth part, or a third that fits no form, ends in the throw
        // below.
        if (const std::optional<std::uint32_t> delay = KeyedNumber(parts[2], "delay", 3600000))
        {
            fault.kind = CFrameFault::Kind::CommandDelay;
            fault.value = *delay;
            return fault;
        }
    }
    throw CFrameUsageError(refusal);
}

std::string_view CFrameScript::Word(FrameStep step)
{
    for (const StepRule& rule : kRules)
    {
        if (rule.step == step)
            return rule.word;
    }
    return "?";
}

// Comments, blank rows and line numbers are not kept. Reading the result back gives equal steps
// because the comparison of CFrameStepLine ignores `line`, and as long as no argument is empty,
// contains a blank or line break, or starts with "#", which holds for steps that came from Read.
std::string CFrameScript::Text() const
{
    std::string text;
    for (const CFrameStepLine& line : m_steps)
    {
        text += Word(line.step);
        for (const std::string& argument : line.arguments)
        {
            text += ' ';
            text += argument;
        }
        text += '\n';
    }
    return text;
}
