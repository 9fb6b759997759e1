// Frame scenario benchmark: the steady part of the command-line frame's default
// run (reads of groups 1, 2, 6 and 12, then write 4) repeated on one connected
// TMX330 business object, the simulated device answering at once. The time is
// the DTM side's per HART transaction, beside the bare thread hand-off
// (FrameSteadyRun).
#include "FrameSteadyRun.h"

namespace {

const int kRegistered = RegisterFrameSteady({.name = "Frame/SteadyRunPerTransaction",
                                             .measure = "steady run",
                                             .steady = "read 1\nread 2\nread 6\nread 12\n"
                                                       "write 4 00 20 43160000 00000000 3F800000\n"});

} // namespace
