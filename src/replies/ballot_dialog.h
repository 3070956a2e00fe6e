// The window in which the user chooses the answers of a poll: its question,
// then each answer with a box to tick. Up and Down move, Space ticks or
// clears an answer (no more than the poll lets one choose), Enter votes for
// the ticked answers or, with none ticked, for the one under the cursor.
#pragma once

#include <cstdint>

#include "qwk/voting_file.h"

// The chosen answers as bits (bit i for answer i); 0 on Esc.
uint32_t Ballot_dialog(const VotingSection& poll);
