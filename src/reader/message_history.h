// The list of the ten messages left last.
#pragma once

#include <cstdint>

// Returns the chosen message, -1 for none or an empty slot.
int32_t Show_msghistory();
