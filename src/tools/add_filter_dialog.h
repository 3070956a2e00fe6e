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
