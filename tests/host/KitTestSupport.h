// Helpers of the kit's tests: a guard that resumes held frame threads and sets
// phase events when a test leaves early, and short names for texts.
//
//   CFrameThread frame;
//   ReleaseOnExit guard({&frame}, {&started});
//   frame.HoldWithoutPumping();
#pragma once

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/com/Bstr.h"

#include <initializer_list>
#include <vector>

/// Resumes every named frame thread and sets every named event when it goes out of
/// scope, so that a failing test ends instead of hanging. Declare it after them.
class ReleaseOnExit
{
public:
    ReleaseOnExit(std::initializer_list<CFrameThread*> frames, std::initializer_list<CKitEvent*> events)
        : m_frames(frames), m_events(events)
    {}
    ~ReleaseOnExit()
    {
        for (CKitEvent* event : m_events)
            event->Set();
        for (CFrameThread* frame : m_frames)
            frame->Resume();
    }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    std::vector<CFrameThread*> m_frames;
    std::vector<CKitEvent*> m_events;
};

/// A null text and an empty one, which calls must keep apart.
inline const _bstr_t kNullText;
inline const _bstr_t kEmptyText(std::u16string_view(u""));
