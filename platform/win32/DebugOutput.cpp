// The process-wide debug output sink and the capture tests install.
//
// Texts are delivered under one lock, so each text reaches the sink whole and
// a sink is never replaced while it is being called.
#include "platform/win32/DebugOutput.h"

#include "platform/com/Utf.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

struct SinkSlot
{
    std::mutex mutex;
    DebugOutputSink sink; // guarded by mutex; empty: stderr
};

// Never destroyed, so texts sent while the process exits still have a sink.
SinkSlot& Slot()
{
    static SinkSlot* slot = new SinkSlot;
    return *slot;
}

void WriteToStderr(std::u16string_view text)
{
    std::string bytes = Utf16ToUtf8(text);
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // debug output is best effort
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

void OutputDebugStringW(const OLECHAR* text)
{
    if (!text)
        return;
    std::u16string_view view(text);
    SinkSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    try
    {
        if (slot.sink)
            slot.sink(view);
        else
            WriteToStderr(view);
    }
    catch (...)
    {
        // A text that cannot be delivered (memory is short) is dropped; callers never see a failure.
    }
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    SinkSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    std::swap(slot.sink, sink);
    return sink;
}

struct DebugOutputCapture::Store
{
    mutable std::mutex mutex;
    std::vector<std::u16string> texts; // guarded by mutex
};

DebugOutputCapture::DebugOutputCapture() : m_store(std::make_shared<Store>())
{
    m_previous = SetDebugOutputSink([store = m_store](std::u16string_view text) {
        std::lock_guard lock(store->mutex);
        store->texts.emplace_back(text);
    });
}

DebugOutputCapture::~DebugOutputCapture()
{
    SetDebugOutputSink(std::move(m_previous));
}

std::vector<std::u16string> DebugOutputCapture::Texts() const
{
    std::lock_guard lock(m_store->mutex);
    return m_store->texts;
}

void DebugOutputCapture::Clear()
{
    std::lock_guard lock(m_store->mutex);
    m_store->texts.clear();
}
