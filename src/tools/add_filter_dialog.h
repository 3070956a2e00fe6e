// "Add filter": four filters made from the message being read.
#pragma once

#include <cstdint>
#include <string>

struct NewFilter {
  uint8_t Type;      // 0: cancelled; 1 SUBJECT, 2 PERSON
  std::string Text;  // at most 45 characters
};

// Lets the user pick one of the four; Esc gives type 0.
NewFilter Add_filter_dialog();
// Adds the chosen filter to the open BBS, or tells the user why the disk
// did not take it.
void Add_filter(const NewFilter& filter);
