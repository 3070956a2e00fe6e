// Fuzzes turning what a terminal sends into key presses.
//
// Input: chunks of terminal bytes separated by Separator (fuzz_files.h),
// fed one chunk at a time as reads from the terminal would bring them. After
// each chunk the keys are taken while more may come; at the end, with no
// more to come, the buffer must empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "host/key_decoder.h"

volatile uint8_t Sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::size_t fed = 0, keys = 0;
  for (std::string_view chunk : Split_parts(As_text(data, size), 4096)) {
    decoder.feed(chunk);
    fed += chunk.size();
    while (auto key = decoder.next(true)) {
      Sink = key->Code;
      ++keys;
    }
  }
  while (auto key = decoder.next(false)) {
    Sink = key->Code;
    ++keys;
  }
  if (!decoder.empty() || keys > fed) std::abort();
  return 0;
}
