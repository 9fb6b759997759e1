// Transmitter poll benchmark: one poll round of the transmitter user interface
// (reads of groups 11, 12, 14, 15 and 16: six HART transactions) through
// IUIServices::ReadRequest up to the bound control's UpdateUI, repeated on one
// connected TMX330 business object, the simulated device answering at once.
// The time is the DTM side's per HART transaction, the simulator's own parsing
// and command (timed inside the channel) reported apart, beside the bare thread
// hand-off of the same run (FrameSteadyRun).
#include "FrameSteadyRun.h"

namespace {

const int kRegistered = RegisterFrameSteady({.name = "Transmitter/PollRoundPerTransaction",
                                             .measure = "poll round",
                                             .steady = "read 11\nread 12\nread 14\nread 15\nread 16\n"});

} // namespace
