// The list of the messages addressed to the user.
#pragma once

#include <cstdint>

// Highlights the first personal message at or after current; returns the
// chosen message, -1 for none.
int32_t Personal_list(int32_t current);
