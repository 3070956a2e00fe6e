// Fuzzes the charset boundary of text from the user's own programs: the
// reply the editor hands back, signature, tagline and paste files, and text
// files viewed, which arrive in any mix of UTF-8 and CP437 lines.
//
// Input: the bytes of such a file. Taken line by line, the lines and their
// line ends stay; a valid UTF-8 line becomes one CP437 byte per character,
// any other line stays as it is. CP437 text written out for a UTF-8 locale
// and read back is the same text, and rewriting a file gives the bytes the
// text gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_files.h"
#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/user_text.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::size_t Characters(std::string_view utf8) {
  std::size_t count = 0;
  while (!utf8.empty()) {
    char32_t c;
    utf8.remove_prefix(Decode_utf8(utf8, c));
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  const std::string_view bytes = As_text(data, size);
  const std::string text = Text_from_user(bytes);

  std::vector<std::string_view> in = Lines(bytes), out = Lines(text);
  if (in.size() != out.size()) std::abort();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (Is_valid_utf8(in[i]) ? out[i].size() != Characters(in[i]) : out[i] != in[i]) std::abort();
    // The line end is the one the user's program wrote.
    if (in[i].ends_with("\r\n") != out[i].ends_with("\r\n")) std::abort();
  }
  if (Text_from_user(Cp437_text_to_utf8(bytes)) != bytes) std::abort();

  const std::string path = Scratch_dir() + "/reply.txt";
  Put_file(path, bytes);
  Rewrite_file_from_user(path);
  std::optional<std::string> rewritten = Read_whole_file(path);
  if (!rewritten || *rewritten != text) std::abort();
  return 0;
}
