// Fuzzes reading HEADERS.DAT and bringing texts of other charsets into CP437.
//
// Input: a HEADERS.DAT file. Every Message-ID finds its message, every section's fields are brought into CP437
// as the reader shows them, and the whole input is taken as a message text
// in each charset. A UTF-8 or Latin-1 text never grows past three bytes
// per byte, and keeps its line ends. Folded lines never make a field
// longer than the cut, and the file with a copy of itself after it (every
// section repeated) gives the same fields: the first section counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "fuzz_files.h"
#include "qwk/long_headers.h"

volatile std::size_t Sink;

namespace {

std::size_t Line_ends(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\xE3';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view file = As_text(data, size);
  Parse_long_headers(file);
  for (const auto& [block, header] : LongHeaders) {
    if (block < 1) std::abort();
    Sink = Long_subject(block, "").size() + Long_from(block, "").size() + Long_to(block, "").size();
    Sink = static_cast<std::size_t>(Charset_of(&header));
    // A Message-ID finds the first message that has it.
    if (!header.MessageId.empty()) {
      int32_t found = Block_of_message_id(header.MessageId);
      if (found < 1 || found > block || Message_id(found) != header.MessageId) std::abort();
    }
  }
  const std::unordered_map<int32_t, LongHeader> once = LongHeaders;
  const std::string text(file);
  // The copy follows a section of its own, so its keys before its first
  // section name go there; all its other sections come a second time.
  const std::unordered_map<int32_t, LongHeader> doubled = Parsed_long_headers(text + "\n[0]\n" + text);
  for (const auto& [block, header] : once) {
    if (header.Subject.size() > 1024 || header.To.size() > 1024 || header.From.size() > 1024) std::abort();
    auto again = doubled.find(block);
    if (again == doubled.end()) std::abort();
    if (again->second.Subject != header.Subject || again->second.From != header.From ||
        again->second.To != header.To || again->second.Utf8 != header.Utf8 || again->second.Chrs != header.Chrs)
      std::abort();
  }
  for (TextCharset charset : {TextCharset::Cp437, TextCharset::Utf8, TextCharset::Latin1}) {
    std::string cp437 = Text_in_cp437(text, charset);
    if (charset == TextCharset::Latin1 && cp437.size() != text.size()) std::abort();
    if (charset != TextCharset::Cp437 && cp437.size() > text.size()) std::abort();
    if (charset == TextCharset::Latin1 && Line_ends(cp437) != Line_ends(text)) std::abort();
    Sink = cp437.size();
  }
  return 0;
}
