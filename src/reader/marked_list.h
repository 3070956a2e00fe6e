// The list of marked messages, where "u" takes a mark off.
#pragma once

#include <cstdint>

// Highlights the first marked message at or after current; returns the
// chosen message, -1 for none. Marks taken off stay off.
int32_t Marked_list(int32_t current);
