// The name of a conference of the open packet, as lists and codes show it.
#pragma once

#include <cstdint>
#include <string>

// The first conference table entry with that number gives the name; an
// entry numbered above 5000 never matches. "Unknown" when none matches or
// the name is empty.
std::string Conference_name(uint16_t number);
