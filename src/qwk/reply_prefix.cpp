// Removing one reply prefix from a subject.
#include "qwk/reply_prefix.h"

#include <string_view>

#include "ui/text_utils.h"

std::string Strip_reply_prefix(const std::string& text) {
  // Longest first: "RE: " must win over "RE:" so the blank goes with it.
  static constexpr std::string_view Prefixes[] = {"RE: ", "RE:", "R: "};
  std::string upper = Upper_text(text);
  for (std::string_view prefix : Prefixes)
    if (std::string_view(upper).substr(0, prefix.size()) == prefix) return text.substr(prefix.size());
  return text;
}
