#include "replies/macro_expansion.h"

// The codes come with replying; until then a text passes unchanged.
std::string Expand_macros(const std::string& text) { return text; }
