// The keys of the area lists that ask for area changes: Ins or "+"
// subscribes to the highlighted area (all its messages), "p" subscribes to
// the messages to the user only, Del or "-" drops it, and "r" sets which of
// its messages the BBS sends again. Asking for what is already pending
// takes that change back.
#pragma once

#include <cstdint>

// True when the key was one of these (it has then been handled, and the
// list must be drawn again).
bool Area_change_key(uint8_t key, int conference);

// Whether the lists show the subscription column: the packet says which
// areas the user reads, or changes are pending.
bool Area_flags_shown();
