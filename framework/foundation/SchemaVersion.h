// SchemaVersion: a four-part version number (major, minor, release, build)
// read from the short version texts of FDT documents and compared part by part.
//
// Parse takes major from the text before the first dot and one decimal digit
// each for minor, release and build from the text after the last dot, so
// "1.21" is 1.2.1 and "2.305" is 2.3.0.5. It never throws: a text it cannot
// read is logged at level 1 and the parts not yet set keep their values.
//
//   SchemaVersion parent;
//   parent.Parse(u"1.21");
//   if (parent.Compare(1, 2, 1, 0) >= 0) ...   // the parent runs FDT 1.2.1 or later
#pragma once

#include "platform/com/Bstr.h"

#include <cstdint>

/// A plain value; copyable.
class SchemaVersion
{
public:
    /// 0.0.0.0.
    SchemaVersion() = default;

    void Set(int32_t major, int32_t minor, int32_t release, int32_t build);

    /// The first non-zero difference of this version minus the given one, in
    /// the order major, minor, release, build; 0 when all four are equal. A
    /// difference beyond the 32-bit range is clamped to it (its sign is kept).
    int Compare(int32_t major, int32_t minor, int32_t release, int32_t build) const;
    int Compare(const SchemaVersion& other) const;

    /// Reads the parts from a version text (see above). A text without "."
    /// (573) or with a major part that is not a decimal number is written to
    /// the log and changes nothing; an empty text after the last dot changes
    /// only major, a non-digit there gives 0 for its part.
    void Parse(const _bstr_t& text);

    int32_t GetMajor() const { return m_major; }
    int32_t GetMinor() const { return m_minor; }
    int32_t GetRelease() const { return m_release; }
    int32_t GetBuild() const { return m_build; }

private:
    int32_t m_major = 0;
    int32_t m_minor = 0;
    int32_t m_release = 0;
    int32_t m_build = 0;
};
