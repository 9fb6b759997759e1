// PrepareReleaseOfCommunication: the frame's request that a DTM prepare the
// release of its communication.
//
// A DTM busy with a request refuses the preparation: a connect whose online
// notice came before its end, a read a closed control left. A frame asks again
// until the DTM takes it, as here, bounded by the kit's hang guard.
//
//   EXPECT_EQ(PrepareReleaseOfCommunication(frame, dtm), VARIANT_TRUE);
#pragma once

#include "platform/fdt/FdtDtmInterfaces.h"

class CFrameThread;

/// Calls IDtm::PrepareToReleaseCommunication on the frame thread, again every 20 ms
/// while it answers VARIANT_FALSE; the last flag (VARIANT_FALSE too once the frame
/// thread is gone or the call fails).
VARIANT_BOOL PrepareReleaseOfCommunication(CFrameThread& frame, IDtm* dtm);
