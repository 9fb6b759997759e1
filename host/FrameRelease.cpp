// The frame's repeated request for the preparation of the release of communication.
#include "host/FrameRelease.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include <chrono>
#include <thread>

// Each try goes through the frame's Invoke, while the pause between tries is spent on the calling
// thread. The time limit is looked at only after an answer, so at least one try is made.
VARIANT_BOOL PrepareReleaseOfCommunication(CFrameThread& frame, IDtm* dtm)
{
    const CKitTimeLimit limit(kKitHangGuard);
    for (;;)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        HRESULT hr = E_FAIL;
        if (!frame.Invoke([&] { hr = dtm->PrepareToReleaseCommunication(&result); }) || FAILED(hr))
            return VARIANT_FALSE;
        if (result == VARIANT_TRUE || limit.Left() == 0)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
