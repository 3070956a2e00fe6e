// Fuzzes reading the kludge lines at the top of a message's text: the long
// From, To and Subject and the @ lines that today's BBSes put there.
//
// Input: one byte of flags (bit 0: LF ends lines too, as in a UTF-8 text),
// the 128-byte header block the text belongs to, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "qwk/body_kludges.h"
#include "qwk/qwk_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 + sizeof(QwkHeader)) return 0;
  const bool lf_ends_lines = (data[0] & 1) != 0;
  QwkHeader header;
  std::memcpy(&header, data + 1, sizeof header);
  const std::string_view text = As_text(data + 1 + sizeof header, size - 1 - sizeof header);
  const BodyKludges kludges = Read_body_kludges(text, header, lf_ends_lines);
  if (kludges.TextStart > text.size()) std::abort();
  if ((kludges.TextStart == 0) != (kludges.Lines == 0)) std::abort();
  // What is left as text starts where its lines are counted to start.
  if (!lf_ends_lines && Start_after_lines(text, kludges.Lines) != kludges.TextStart) std::abort();
  return 0;
}
