// The dtmframe command line.
#include "host/FrameOptions.h"

#include <algorithm>
#include <charconv>

namespace {

/// The cursor over the arguments.
class CArguments
{
public:
    // Only a reference is kept, so the argument vector must outlive the cursor.
    explicit CArguments(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    bool AtEnd() const noexcept { return m_at == m_arguments.size(); }
    // Does no bounds check; callers test AtEnd first.
    const std::string& Take() { return m_arguments[m_at++]; }
    /// The value of `option`; CFrameUsageError when none follows.
    const std::string& Value(const std::string& option)
    {
        // An option in the value's place counts as a missing value: "--save --quiet" is an error,
        // not a file named "--quiet".
        if (AtEnd() || IsOption(m_arguments[m_at]))
            throw CFrameUsageError(option + " needs a value");
        return Take();
    }
    /// The values up to the next option; at least `minimum` of them.
    std::vector<std::string> Values(const std::string& option, size_t minimum)
    {
        std::vector<std::string> values;
        // Stops in front of the next option without consuming it, so the main loop in Read handles
        // it next.
        while (!AtEnd() && !IsOption(m_arguments[m_at]))
            values.push_back(Take());
        if (values.size() < minimum)
            throw CFrameUsageError(option + " needs a value");
        return values;
    }

private:
    // Only texts longer than two characters that begin with two hyphens count as options. "-h",
    // "-5" and a bare "--" are therefore taken as values when they follow an option that wants
    // one.
    static bool IsOption(const std::string& text) { return text.size() > 2 && text.compare(0, 2, "--") == 0; }

    const std::vector<std::string>& m_arguments;
    size_t m_at = 0;
};

std::uint32_t NumberOf(const std::string& option, const std::string& text, std::uint32_t limit)
{
    std::uint32_t value = 0;
    // from_chars takes no leading blank or plus sign, and no minus sign for an unsigned type. It
    // stops at the first character that is not a digit, so "12x" is caught by comparing the end
    // pointer, and a number too large for 32 bits by the error code.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        throw CFrameUsageError(option + " takes a number from 0 to " + std::to_string(limit) + ", not '" + text + "'");
    return value;
}

/// A request step of the options. Its group or id is checked as the script
/// reader checks it; the attributes of a write are texts of their own.
CFrameStepLine StepOf(FrameStep step, std::vector<std::string> arguments)
{
    // The script word serves twice: it starts the line given to the script reader, and with two
    // hyphens in front it names the option in the error message.
    const std::string word(CFrameScript::Word(step));
    std::string line = word;
    if (!arguments.empty())
        line += " " + arguments[0];
    try
    {
        // Twelve is the id and the attributes A1 to A11 of a write. Throwing inside the try block
        // gives this case the same message as a group or id the script reader refuses; the inner
        // text is dropped.
        if (arguments.size() > 12)
            throw CFrameUsageError("too many attributes");
        (void)CFrameScript::Read(line);
    }
    catch (const CFrameUsageError&)
    {
        throw CFrameUsageError("--" + line + (arguments.size() > 1 ? " ..." : "") + ": not a request " + word +
                               " can make");
    }
    // The step carries the arguments as they came, not the line parsed above, so an attribute with
    // blanks in it remains one argument.
    return CFrameStepLine{.step = step, .arguments = std::move(arguments)};
}

/// The index of the first step of `step` in `steps`; steps.size() when none.
size_t FirstOf(const std::vector<CFrameStepLine>& steps, FrameStep step, size_t from = 0)
{
    // `from` may be at most steps.size(). The result counts from the start of the vector even when
    // the search begins later.
    const auto found = std::find_if(steps.begin() + static_cast<std::ptrdiff_t>(from), steps.end(),
                                    [&](const CFrameStepLine& line) { return line.step == step; });
    return static_cast<size_t>(found - steps.begin());
}

} // namespace

// The defaults named here are plain text. The ProgID and the 60000 ms are set by the member
// initializers of CFrameOptions, and the accepted options by the chain in Read, so a change there
// has to be repeated here.
const std::string_view CFrameOptions::kUsage =
    "usage: dtmframe [options]\n"
    "Runs a DTM business object against a simulated HART device, as a frame application would.\n"
    "  --registry DIR       the class-registry directory (default: one inside the build tree)\n"
    "  --register LIB...    the libraries to register first (default: the build tree's)\n"
    "  --progid PROGID      the business object to create (default TMX330.DTMCore)\n"
    "  --model MODEL        the simulated device: TMX310, TMX330, TMX370, CNV40-P, CNV40-F\n"
    "                       (default: the ProgID's model)\n"
    "  --address N          the device's polling address, handed to the DTM before the connect\n"
    "  --fdt121             the parent channel answers the connect through OnConnectResponse2\n"
    "  --read GROUP...      read these groups (in place of the default run's requests)\n"
    "  --write ID A1...A11  a write request (in place of the default run's requests)\n"
    "  --upload             an upload request (transmitters only)\n"
    "  --save FILE          copy the saved data set into FILE\n"
    "  --load FILE          the first instance loads its data set from FILE\n"
    "  --schemas DIR        the schema directory the frame names\n"
    "  --fault SWITCH       a switch of the channel, the device or the frame:\n"
    "                       device:absent | device:malfunction | channel:connect:refused |\n"
    "                       channel:connect:error | channel:disconnect:refused |\n"
    "                       channel:transaction:refused | channel:command=N:code=V |\n"
    "                       channel:command=N:delay=MS | channel:command=N:silent |\n"
    "                       frame:lock:refused | frame:unlock:refused | frame:save:refused\n"
    "  --answer TEXT        the frame's answer to the DTM's user dialogs\n"
    "  --wait-ms MS         the bound of every wait for the DTM (default 60000)\n"
    "  --script FILE        run the steps of FILE instead of the default run\n"
    "  --quiet              print the failures and the summary only\n"
    "  --ui                 once the DTM is online, open its user interface in a window (on\n"
    "                       screen when a display is there, else on the platform\n"
    "                       QT_QPA_PLATFORM names), beside the frame's own control; the\n"
    "                       window closes before the release steps\n"
    "  --ui-seconds N       keep the window open N seconds before it closes (default: until\n"
    "                       its user closes it)\n"
    "  --ui-screenshot FILE save what the window shows as a PNG file just before it closes\n"
    "  --ui-dump            print the page on show with its fields as the window closes\n"
    "  --help               this text\n"
    "Exit code: 0 when every step answered as expected, 1 otherwise, 2 for a usage error.\n";

CFrameOptions CFrameOptions::Read(const std::vector<std::string>& arguments, const CFrameDefaults& defaults)
{
    // Reading has two phases. The loop only collects, so options may come in any order; the checks
    // that compare options with each other or with the model follow once all are known.
    CFrameOptions options;
    options.registry = defaults.registry;
    options.libraries = defaults.libraries;
    // Needed because options.libraries is already filled with the defaults and cannot show whether
    // --register was given.
    bool registerNamed = false;
    std::string modelName;
    CArguments cursor(arguments);
    while (!cursor.AtEnd())
    {
        const std::string option = cursor.Take();
        // The loop goes on after --help, so an unknown option behind it is still a usage error.
        if (option == "--help" || option == "-h")
            options.help = true;
        else if (option == "--registry")
            options.registry = cursor.Value(option);
        else if (option == "--register")
        {
            // Replaces the list, so a second --register discards the libraries of the first. The
            // request options append instead.
            options.libraries = cursor.Values(option, 1);
            registerNamed = true;
        }
        else if (option == "--progid")
            options.progId = cursor.Value(option);
        else if (option == "--model")
            modelName = cursor.Value(option);
        else if (option == "--address")
            options.address = static_cast<std::uint8_t>(NumberOf(option, cursor.Value(option), 63));
        else if (option == "--fdt121")
            options.fdt121 = true;
        else if (option == "--read")
        {
            // Each group becomes a step of its own: "--read A B" adds two Read steps, whereas
            // --write puts all its values into one step.
            for (std::string& group : cursor.Values(option, 1))
                options.requests.push_back(StepOf(FrameStep::Read, {std::move(group)}));
        }
        else if (option == "--write")
            options.requests.push_back(StepOf(FrameStep::Write, cursor.Values(option, 1)));
        else if (option == "--upload")
            options.requests.push_back(StepOf(FrameStep::Upload, {}));
        else if (option == "--save")
            options.saveFile = cursor.Value(option);
        else if (option == "--load")
            options.loadFile = cursor.Value(option);
        else if (option == "--schemas")
            options.schemas = cursor.Value(option);
        else if (option == "--fault")
            options.faults.push_back(CFrameScript::ReadFault(cursor.Value(option)));
        else if (option == "--answer")
            options.answer = cursor.Value(option);
        else if (option == "--wait-ms")
            options.waitMs = NumberOf(option, cursor.Value(option), 3600000);
        else if (option == "--script")
            options.scriptFile = cursor.Value(option);
        else if (option == "--quiet")
            options.quiet = true;
        else if (option == "--ui")
            options.ui = true;
        else if (option == "--ui-seconds")
            options.uiSeconds = NumberOf(option, cursor.Value(option), 86400);
        else if (option == "--ui-screenshot")
            options.uiScreenshot = cursor.Value(option);
        else if (option == "--ui-dump")
            options.uiDump = true;
        else
            throw CFrameUsageError("unknown option '" + option + "'");
    }
    // Help skips the checks below, so it works without a known model. The model is still null
    // here, and main prints the usage text without using it.
    if (options.help)
        return options;
    // A named model wins and is not compared with the ProgID. That lets a ProgID outside the table
    // run, as long as --model says which device to simulate.
    options.model = modelName.empty() ? FrameModelOfProgId(options.progId) : FindFrameModel(modelName);
    if (!options.model)
        throw CFrameUsageError(modelName.empty() ? "--model is needed: '" + options.progId + "' names no known model"
                                                 : "unknown model '" + modelName + "'");
    // Waits until the model is known, since --upload may stand before --model on the command line.
    const bool uploads = std::any_of(options.requests.begin(), options.requests.end(),
                                     [](const CFrameStepLine& line) { return line.step == FrameStep::Upload; });
    if (uploads && !options.model->transmitter)
        throw CFrameUsageError("--upload is for the transmitters only");
    // The address is tested for presence, not value, so "--address 0" is refused here too. Options
    // that leave the steps alone, such as --fault, --answer and --wait-ms, still combine with a
    // script.
    if (!options.scriptFile.empty() &&
        (!options.requests.empty() || options.address || !options.saveFile.empty() || !options.loadFile.empty()))
        throw CFrameUsageError("--read, --write, --upload, --address, --save and --load change the default run; "
                               "with --script, write their steps in the script");
    // Presence counts here as well: "--ui-seconds 0" without --ui is an error.
    if (!options.ui && (options.uiSeconds || !options.uiScreenshot.empty() || options.uiDump))
        throw CFrameUsageError("--ui-seconds, --ui-screenshot and --ui-dump go with --ui");
    // These two platforms show nothing on a screen, so a run without a time limit would wait for a
    // user who cannot close the window.
    if (options.ui && !options.uiSeconds && (defaults.qtPlatform == "offscreen" || defaults.qtPlatform == "minimal"))
        throw CFrameUsageError("--ui on the " + defaults.qtPlatform +
                               " platform needs --ui-seconds: nobody can close a window there");
    // The control libraries go behind the default ones. A list given with --register is taken as
    // complete, so with --ui it has to name the controls itself.
    if (options.ui && !registerNamed)
        options.libraries.insert(options.libraries.end(), defaults.controlLibraries.begin(),
                                 defaults.controlLibraries.end());
    // Reached only with empty defaults, because --register demands at least one value.
    if (options.libraries.empty())
        throw CFrameUsageError("no library to register");
    return options;
}

CFrameScript CFrameOptions::Script(const std::optional<std::string>& scriptText) const
{
    // Tests whether a text was passed, not whether it has content: an empty script file is still
    // read as the script and does not fall back to the default run.
    if (scriptText)
        return CFrameScript::Read(*scriptText);
    // The edits below rely on the default run's layout. Each looks its steps up afresh, because
    // the edit before it may have shifted them.
    CFrameScript script = CFrameScript::Default();
    std::vector<CFrameStepLine>& steps = script.Steps();
    if (!requests.empty())
    {
        // Replaces what lies strictly between Bind and the first Parameters step after it. With
        // Bind at 3 and Parameters at 7, steps 4 to 6 go and the requests are inserted at 4 in
        // command-line order. Both steps must exist in that order, since FirstOf answers
        // steps.size() for a missing one and the erase range would be invalid. Positions are kept
        // as indexes because erase and insert invalidate iterators.
        const size_t bind = FirstOf(steps, FrameStep::Bind);
        const size_t parameters = FirstOf(steps, FrameStep::Parameters, bind);
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(bind + 1),
                    steps.begin() + static_cast<std::ptrdiff_t>(parameters));
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(bind + 1), requests.begin(), requests.end());
    }
    if (address)
    {
        // The address step takes the position of the first Connect and pushes it back by one, so
        // the DTM has its address before it connects.
        const size_t connect = FirstOf(steps, FrameStep::Connect);
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(connect),
                     CFrameStepLine{.step = FrameStep::Address, .arguments = {std::to_string(*address)}});
    }
    // Only the first Save step gets the file, and its previous arguments are replaced; later Save
    // steps stay as they are. The default run must contain one, as the index is used unchecked.
    if (!saveFile.empty())
        steps[FirstOf(steps, FrameStep::Save)].arguments = {saveFile};
    if (!loadFile.empty())
    {
        // The first New turns into a Load at the same position, and the first InitNew is erased
        // because the loaded data set takes the place of a fresh initialisation. This holds only
        // while the first InitNew belongs to the first New. Instances created later in the run
        // keep their own steps.
        const size_t first = FirstOf(steps, FrameStep::New);
        steps[first] = CFrameStepLine{.step = FrameStep::Load, .arguments = {loadFile}};
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(FirstOf(steps, FrameStep::InitNew)));
    }
    return script;
}
