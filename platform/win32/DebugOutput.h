// Debug output: the process-wide channel for texts without a log file.
//
// OutputDebugStringW hands each text whole to one process-wide sink. The
// default sink writes the text as UTF-8 to stderr in one write. Tests capture
// the texts instead; the capture is installed for its own lifetime:
//
//   DebugOutputCapture capture;
//   OutputDebugStringW(u"hello\n");
//   EXPECT_EQ(capture.Texts(), std::vector<std::u16string>{u"hello\n"});
#pragma once

#include "platform/com/ComTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Receives one text per OutputDebugStringW call. Calls are serialised.
using DebugOutputSink = std::function<void(std::u16string_view text)>;

/// Sends a NUL-terminated text to the current sink; null sends nothing.
DTM_PLATFORM_API void OutputDebugStringW(const OLECHAR* text);

/// Installs `sink` and returns the one it replaces; an empty sink restores
/// stderr. Waits for a text that is being delivered. A sink must not call
/// OutputDebugStringW or SetDebugOutputSink itself.
DTM_PLATFORM_API DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

/// Collects every debug text of the process while it lives, then puts the
/// previous sink back. Captures nest; the innermost one receives the texts.
/// Thread-safe: texts may arrive from any thread while another reads them.
class DTM_PLATFORM_API DebugOutputCapture
{
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    /// The texts received so far, in order of arrival.
    std::vector<std::u16string> Texts() const;
    /// Forgets the texts received so far.
    void Clear();

private:
    struct Store;
    std::shared_ptr<Store> m_store;
    DebugOutputSink m_previous;
};
