// Writing and reading the registry file text. The reader is strict: it knows
// every section and key the writer produces and refuses anything else, so a
// damaged or foreign file never yields half a registration.
#include "platform/com/ClassRegistryFile.h"

#include "platform/com/Activation.h"
#include "platform/com/Utf.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

std::string GuidText(const GUID& guid)
{
    // The braced form takes 38 characters (32 digits, four hyphens, two braces), and the 39th
    // holds the terminating NUL.
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return Utf16ToUtf8(text);
}

/// A braced GUID text; false for anything else.
bool ParseGuid(std::string_view text, GUID& guid)
{
    // Testing for the brace first keeps other text, such as a ProgID, from reaching
    // CLSIDFromString, and makes front() valid by ruling out an empty text.
    if (text.empty() || text.front() != '{')
        return false;
    const std::u16string wide = Utf8ToUtf16(text);
    return CLSIDFromString(wide.c_str(), &guid) == S_OK;
}

// Reads a decimal number that must fill the whole text. from_chars stops at the first character it
// cannot use, so "12x" gives 12 but ends early and is refused; a value too large for Number is
// refused through the error code. After a refusal `value` may already have changed.
template <class Number>
bool ParseNumber(std::string_view text, Number& value)
{
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits at the first dot: "1.2" gives 1 and 2, while "1.2.3" fails because "2.3" is not one
// number. A missing part, as in "1.", fails too. `major` may be set even when the result is false.
bool ParseVersion(std::string_view text, WORD& major, WORD& minor)
{
    std::string_view::size_type dot = text.find('.');
    return dot != std::string_view::npos && ParseNumber(text.substr(0, dot), major) &&
           ParseNumber(text.substr(dot + 1), minor);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the same characters, so the result lives only as long as the text passed in.
// A text of nothing but blanks becomes empty.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The result is cut to one byte, so for UTF-16 input the caller must first make sure that the
// character is ASCII, as SameProgId does. Bytes of a UTF-8 key outside A to Z come back unchanged.
char AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a') : static_cast<char>(c);
}

bool SameKey(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from
    // `b` as `a` has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

class FileWriter
{
public:
    void Section(const std::string& header)
    {
        // Puts an empty line between sections but none before the first.
        if (!m_text.empty())
            m_text += '\n';
        m_text += "[" + header + "]\n";
    }
    void Line(const char* key, const std::u16string& value)
    {
        // An empty text gets no line at all; on reading, the missing key leaves the field empty,
        // so both mean the same.
        if (!value.empty())
            Line(key, Utf16ToUtf8(value));
    }
    void Line(const char* key, const std::string& value) { m_text += std::string(key) + " = " + value + "\n"; }
    void Guid(const char* key, const GUID& value)
    {
        // A null id means "not given" and is left out, because the reader refuses a null GUID as a
        // value.
        if (value != GUID_NULL)
            Line(key, GuidText(value));
    }
    // Moves the text out, so the writer is finished after this call.
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

// Guards the line format. A line break inside a value would make its remainder read as a separate
// line, and blanks at either end would be lost because the reader trims values. Returns an empty
// text when nothing is wrong.
std::string CheckText(const char* what, const std::u16string& text)
{
    for (char16_t c : text)
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return std::string(what) + " holds a line break or NUL";
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    if (!text.empty() && (blank(text.front()) || blank(text.back())))
        return std::string(what) + " begins or ends with a blank";
    return {};
}

// Used on both writing and reading, since a ProgID stands inside a section header. The comparison
// with the space also catches tabs, line breaks and the other control characters below it. An
// empty ProgID passes, so callers deal with that case themselves.
std::string CheckProgId(const std::u16string& progId)
{
    for (char16_t c : progId)
        if (c <= u' ' || c == u'[' || c == u']' || c == u'=')
            return "the ProgID \"" + Utf16ToUtf8(progId) + "\" holds a blank, bracket or '='";
    return {};
}

// The set has no '/', so a module name cannot point into another directory. A dot is allowed here;
// CheckRegistrationData refuses it as the first character, which rules out "." and "..".
bool IsModuleNameChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.';
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

enum class SectionKind
{
    // The state before the first header, in which Value refuses each line.
    None,
    Library,
    Class,
    ProgId,
    TypeLib,
};

/// Reads one file; each method returns an empty text or the problem.
class FileReader
{
public:
    // Keeps a reference and fills the file in place, so the file must outlive the reader and start
    // out empty.
    explicit FileReader(ClassRegistryFile& file) : m_file(file) {}

    // Opens a section from the trimmed text between the brackets. For a class, ProgID or type
    // library it appends an empty entry, which the following Value calls fill through back().
    // Section words are matched with exact case, unlike keys.
    std::string Header(std::string_view inner)
    {
        // "class {...}" is split at the first blank into kind and argument. Without a blank the
        // whole text is the kind and the argument stays empty.
        std::string_view::size_type space = inner.find_first_of(" \t");
        std::string_view kind = inner.substr(0, space);
        std::string_view argument = space == std::string_view::npos ? std::string_view() : Trim(inner.substr(space));
        // Keys must be unique within one section only, so the record starts afresh with each
        // header.
        m_keys.clear();
        if (kind == "library" && argument.empty())
        {
            if (m_seenLibrary)
                return "a second [library] section";
            m_seenLibrary = true;
            m_kind = SectionKind::Library;
            return {};
        }
        if (kind == "class" || kind == "typelib")
        {
            GUID id{};
            if (!ParseGuid(argument, id))
                return "the section id is not a braced GUID";
            // The id is formatted again from its parsed value, so two spellings that differ only
            // in letter case count as the same section. The kind in front lets a class and a type
            // library share an id.
            if (!m_sectionIds.insert(std::string(kind) + GuidText(id)).second)
                return "a repeated section";
            if (kind == "class")
            {
                m_kind = SectionKind::Class;
                m_file.data.classes.push_back({});
                m_file.data.classes.back().clsid = id;
                // Set explicitly, so a section without a Programmable line reads as false whatever
                // the type's own default is.
                m_file.data.classes.back().programmable = false;
            }
            else
            {
                m_kind = SectionKind::TypeLib;
                m_file.data.typeLibraries.push_back({});
                m_file.data.typeLibraries.back().libId = id;
            }
            return {};
        }
        if (kind == "progid" && !argument.empty())
        {
            std::u16string name = Utf8ToUtf16(argument);
            if (!CheckProgId(name).empty())
                return "the ProgID holds a blank, bracket or '='";
            // ProgIDs are compared without ASCII case, so "[progid A.B]" followed by "[progid
            // a.b]" is a repeat.
            for (const ProgIdRegistration& known : m_file.progIds)
                if (SameProgId(known.progId, name))
                    return "a repeated section";
            m_kind = SectionKind::ProgId;
            m_file.progIds.push_back({});
            m_file.progIds.back().progId = std::move(name);
            return {};
        }
        return "an unknown section";
    }

    // Handles one key and value of the open section: it first refuses a repeated key, then passes
    // the pair to the method for the section's kind. An empty result means that the value was
    // stored.
    std::string Value(std::string_view key, std::string_view value)
    {
        // A class may belong to several categories, each on its own line, so this key skips the
        // repeat check.
        const bool repeatable = m_kind == SectionKind::Class && SameKey(key, "ImplementedCategory");
        if (!repeatable)
        {
            std::string lower;
            for (char c : key)
                lower += AsciiLower(c);
            if (!m_keys.insert(lower).second)
                return "a repeated key";
        }
        // The back() calls rely on Header having appended an entry whenever it selects one of
        // these kinds.
        switch (m_kind)
        {
        case SectionKind::None: return "a value outside any section";
        case SectionKind::Library: return LibraryValue(key, value);
        case SectionKind::Class: return ClassValue(m_file.data.classes.back(), key, value);
        case SectionKind::ProgId: return ProgIdValue(m_file.progIds.back(), key, value);
        case SectionKind::TypeLib: return TypeLibValue(m_file.data.typeLibraries.back(), key, value);
        }
        return "an unknown section";
    }

    // Checks what can be known only after the last line, so it must run once all lines have been
    // read without a problem. An empty "Name =" or "Path =" counts as missing.
    std::string Finish()
    {
        if (!m_seenLibrary)
            return "no [library] section";
        if (m_file.data.moduleName.empty())
            return "the library has no Name";
        if (m_file.data.modulePath.empty())
            return "the library has no Path";
        // Either key is enough: a ProgID may name its class directly or refer to another ProgID
        // through CurVer.
        for (const ProgIdRegistration& progId : m_file.progIds)
            if (progId.clsid == GUID_NULL && progId.curVer.empty())
                return "the ProgID " + Utf16ToUtf8(progId.progId) + " names neither CLSID nor CurVer";
        return {};
    }

private:
    // Cannot report a problem; it returns an empty text so that callers can hand its result on
    // like that of the other setters.
    static std::string Text(std::u16string& target, std::string_view value)
    {
        target = Utf8ToUtf16(value);
        return {};
    }
    // Refuses the null id as well, because in the data it stands for an absent value.
    static std::string Guid(GUID& target, std::string_view value)
    {
        return ParseGuid(value, target) && target != GUID_NULL ? std::string() : "a value is not a braced GUID";
    }

    std::string LibraryValue(std::string_view key, std::string_view value)
    {
        RegistrationData& data = m_file.data;
        if (SameKey(key, "Name"))
            return Text(data.moduleName, value);
        if (SameKey(key, "Path"))
            return Text(data.modulePath, value);
        if (SameKey(key, "AppID"))
            return Guid(data.appId, value);
        if (SameKey(key, "AppIDName"))
            return Text(data.appIdName, value);
        if (SameKey(key, "AppIDModule"))
            return Text(data.appIdModuleKey, value);
        return "an unknown key";
    }

    static std::string ClassValue(ClassRegistration& c, std::string_view key, std::string_view value)
    {
        if (SameKey(key, "Name"))
            return Text(c.name, value);
        if (SameKey(key, "ProgID"))
            return Text(c.progId, value);
        if (SameKey(key, "VersionIndependentProgID"))
            return Text(c.versionIndependentProgId, value);
        if (SameKey(key, "ThreadingModel"))
            return Text(c.threadingModel, value);
        if (SameKey(key, "Programmable"))
        {
            // Exactly one digit is accepted; words such as "true" make the file malformed.
            if (value != "0" && value != "1")
                return "Programmable is neither 0 nor 1";
            c.programmable = value == "1";
            return {};
        }
        if (SameKey(key, "AppID"))
            return Guid(c.appId, value);
        if (SameKey(key, "TypeLib"))
            return Guid(c.typeLibId, value);
        if (SameKey(key, "ImplementedCategory"))
        {
            // The entry is added before its value is parsed. If the id is bad, the null entry does
            // not survive, because ParseClassRegistryFile then clears the whole file.
            c.implementedCategories.push_back({});
            return Guid(c.implementedCategories.back(), value);
        }
        return "an unknown key";
    }

    static std::string ProgIdValue(ProgIdRegistration& p, std::string_view key, std::string_view value)
    {
        if (SameKey(key, "Name"))
            return Text(p.name, value);
        if (SameKey(key, "CLSID"))
            return Guid(p.clsid, value);
        if (SameKey(key, "CurVer"))
            return Text(p.curVer, value);
        return "an unknown key";
    }

    static std::string TypeLibValue(TypeLibRegistration& t, std::string_view key, std::string_view value)
    {
        if (SameKey(key, "Name"))
            return Text(t.name, value);
        if (SameKey(key, "HelpString"))
            return Text(t.helpString, value);
        if (SameKey(key, "Version"))
            return ParseVersion(value, t.majorVersion, t.minorVersion) ? std::string() : "a malformed Version";
        // Decimal only: "1033" is read, while "0x409" stops at the 'x' and is refused.
        if (SameKey(key, "LCID"))
            return ParseNumber(value, t.locale) ? std::string() : "a malformed LCID";
        return "an unknown key";
    }

    ClassRegistryFile& m_file;
    // Chooses the method that receives the next value; set by Header.
    SectionKind m_kind = SectionKind::None;
    bool m_seenLibrary = false;
    std::set<std::string> m_sectionIds; // "class{...}", "typelib{...}"
    std::set<std::string> m_keys;       // keys of the current section, lower case
};

} // namespace

// Both characters must be below 0x80 before AsciiLower is used, since it cuts to one byte: U+0161
// would become 0x61 and match the letter 'a'. Other characters must be identical.
bool SameProgId(std::u16string_view a, std::u16string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return x == y || (x < 0x80 && y < 0x80 && AsciiLower(x) == AsciiLower(y));
           });
}

// For a class with "RegTestA.Counter.1" and "RegTestA.Counter" this gives two entries with the
// same name and CLSID: the first without a CurVer, the second with CurVer "RegTestA.Counter.1". An
// empty ProgID gives no entry.
std::vector<ProgIdRegistration> ProgIdsOf(const RegistrationData& data)
{
    std::vector<ProgIdRegistration> progIds;
    for (const ClassRegistration& c : data.classes)
    {
        if (!c.progId.empty())
            progIds.push_back({c.progId, c.name, c.clsid, {}});
        if (!c.versionIndependentProgId.empty())
            progIds.push_back({c.versionIndependentProgId, c.name, c.clsid, c.progId});
    }
    return progIds;
}

std::string CheckRegistrationData(const RegistrationData& data)
{
    // The emptiness test comes first because front() needs at least one character.
    if (data.moduleName.empty() || data.moduleName.front() == u'.' || data.moduleName.size() > 200 ||
        !std::all_of(data.moduleName.begin(), data.moduleName.end(), IsModuleNameChar))
        return "the module name \"" + Utf16ToUtf8(data.moduleName) + "\" is not usable as a file name";
    if (data.modulePath.empty() || data.modulePath.front() != u'/')
        return "the library path \"" + Utf16ToUtf8(data.modulePath) + "\" is not absolute";
    std::string problem;
    // Keeps the first problem found; later checks still run but leave it in place.
    auto check = [&problem](const char* what, const std::u16string& text) {
        if (problem.empty())
            problem = CheckText(what, text);
    };
    check("the library path", data.modulePath);
    check("the AppID name", data.appIdName);
    check("the AppID module key", data.appIdModuleKey);
    // Collects the ProgIDs of all classes, versioned and version-independent together. Each one
    // becomes a section of its own, and the reader refuses a file in which two of those have the
    // same name.
    std::vector<std::u16string> progIds;
    for (const ClassRegistration& c : data.classes)
    {
        if (problem.empty() && c.clsid == GUID_NULL)
            problem = "the class \"" + Utf16ToUtf8(c.name) + "\" has the null class id";
        check("a class name", c.name);
        check("a threading model", c.threadingModel);
        for (const std::u16string* progId : {&c.progId, &c.versionIndependentProgId})
        {
            if (progId->empty())
                continue;
            if (problem.empty())
                problem = CheckProgId(*progId);
            for (const std::u16string& other : progIds)
                if (problem.empty() && SameProgId(other, *progId))
                    problem = "the ProgID \"" + Utf16ToUtf8(*progId) + "\" is given twice";
            progIds.push_back(*progId);
        }
    }
    for (const TypeLibRegistration& t : data.typeLibraries)
    {
        check("a type library name", t.name);
        check("a type library help string", t.helpString);
    }
    return problem;
}

// The section and key names must match those FileReader accepts, because an unknown one makes the
// reader refuse the whole file. A new key therefore needs a change on both sides.
std::string FormatClassRegistryFile(const RegistrationData& data)
{
    FileWriter out;
    out.Section("library");
    out.Line("Name", data.moduleName);
    out.Line("Path", data.modulePath);
    out.Guid("AppID", data.appId);
    out.Line("AppIDName", data.appIdName);
    out.Line("AppIDModule", data.appIdModuleKey);
    for (const ClassRegistration& c : data.classes)
    {
        out.Section("class " + GuidText(c.clsid));
        out.Line("Name", c.name);
        out.Line("ProgID", c.progId);
        out.Line("VersionIndependentProgID", c.versionIndependentProgId);
        // Written for both states, unlike the texts and ids, which are left out when empty or
        // null.
        out.Line("Programmable", std::string(c.programmable ? "1" : "0"));
        out.Line("ThreadingModel", c.threadingModel);
        out.Guid("AppID", c.appId);
        out.Guid("TypeLib", c.typeLibId);
        for (const CATID& category : c.implementedCategories)
            out.Guid("ImplementedCategory", category);
    }
    // These sections are derived from the classes and repeat their names and ids, so that a ProgID
    // can be looked up without going through the class sections.
    for (const ProgIdRegistration& p : ProgIdsOf(data))
    {
        out.Section("progid " + Utf16ToUtf8(p.progId));
        out.Line("Name", p.name);
        out.Guid("CLSID", p.clsid);
        out.Line("CurVer", p.curVer);
    }
    for (const TypeLibRegistration& t : data.typeLibraries)
    {
        out.Section("typelib " + GuidText(t.libId));
        out.Line("Name", t.name);
        out.Line("HelpString", t.helpString);
        out.Line("Version", std::to_string(t.majorVersion) + "." + std::to_string(t.minorVersion));
        out.Line("LCID", std::to_string(t.locale));
    }
    // The leading '#' makes the reader skip this line.
    return "# The class registration of one library, written at its registration.\n" + out.Take();
}

bool ParseClassRegistryFile(std::string_view text, ClassRegistryFile& file, std::string& problem)
{
    // Clears what an earlier call may have left, since the reader appends to the lists.
    file = {};
    problem.clear();
    FileReader reader(file);
    int lineNumber = 0;
    // Takes one line at a time off the front of the text and stops at the first problem.
    while (!text.empty() && problem.empty())
    {
        std::string_view::size_type end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line break; then everything left is consumed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Accepts files with CR LF line ends. The CR has to go before Trim, which removes only
        // spaces and tabs.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        // Tested after trimming, so an indented '#' or ';' also starts a comment. Later in a line
        // these characters belong to the value.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[')
        {
            // A lone "[" fails here, because its last character is not ']'. Every header that
            // passes therefore has at least two characters, and size() - 2 cannot wrap around.
            if (line.back() != ']')
                problem = "a section header without ']'";
            else
                problem = reader.Header(Trim(line.substr(1, line.size() - 2)));
        }
        else
        {
            // The first '=' separates key and value, so a value may contain more of them: "Name =
            // a=b" gives "a=b". An empty key is refused, an empty value is passed on.
            std::string_view::size_type equals = line.find('=');
            if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty())
                problem = "a line that is neither a section nor a key = value";
            else
                problem = reader.Value(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        }
        if (!problem.empty())
            problem = "line " + std::to_string(lineNumber) + ": " + problem;
    }
    // Problems from Finish concern the file as a whole and carry no line number.
    if (problem.empty())
        problem = reader.Finish();
    if (!problem.empty())
    {
        // Drops the sections read before the problem, so the caller cannot use half a
        // registration.
        file = {};
        return false;
    }
    return true;
}
