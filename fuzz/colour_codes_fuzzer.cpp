// Fuzzes turning BBS colour codes in a message text into ANSI colour
// sequences, and taking those out again as the reader does.
//
// Input: a message text as a packet brings it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_files.h"
#include "reader/bbs_colour_codes.h"
#include "reader/message_colours.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = As_text(data, size);
  if (!Has_bbs_colour_codes(text)) return 0;
  const std::string as_ansi = Bbs_colour_codes_as_ansi(text);
  std::vector<uint16_t> colours;
  const std::string shown = Take_ansi_colours(as_ansi, 0, colours);
  if (shown.size() != colours.size()) std::abort();
  return 0;
}
