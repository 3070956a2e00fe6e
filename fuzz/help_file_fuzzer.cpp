// Fuzzes the help viewer and its file, zt.hlp, which a user may edit.
//
// Input: the topic (two bytes, little-endian; 0 opens the screen's own
// topic), the keys pressed in the help window (one code a byte),
// Separator, then the help file's bytes, read from ProgramDir. A topic
// holds its lines cut to 80 characters, each ended by E3h; the window puts
// back everything it borrows: every screen cell, the settings, the text
// attribute and the reader's message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "host/video.h"
#include "qwk/qwk_header.h"
#include "reader/reader_state.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "tools/help_viewer.h"
#include "ui/screen.h"

namespace {

void Check_topic(const HelpText& help) {
  if (help.LineCount < 0) std::abort();
  if (help.LineCount == 0) return;
  std::size_t at = 0;
  for (int32_t i = 0; i < help.LineCount; ++i) {
    std::size_t end = help.Block.find(static_cast<char>(QwkLineEnd), at);
    if (end == std::string::npos || end - at > 80) std::abort();
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Enter_fuzz_home();
  Config.ProgramDir = Scratch_dir();
  const int topic = data[0] | data[1] << 8;
  std::vector<std::string_view> parts = Split_parts(As_text(data + 2, size - 2), 2);
  std::string_view keys = parts.size() == 2 ? parts[0] : std::string_view();
  const std::string path = Scratch_dir() + "/zt.hlp";
  Put_file(path, parts.back());
  if (Help_file_path() != path) std::abort();

  Program.HelpContext = static_cast<int16_t>(topic % 64);
  Check_topic(Load_help(topic == 0 ? Program.HelpContext : topic, path));

  // A message in the reader that the window must give back.
  Reader.TextBuffer = "Hello\xE3there\xE3\xE3\xE3";
  Reader.BufferSize = static_cast<int32_t>(Reader.TextBuffer.size());
  Reader.TextEnd = 12;
  Reader.LineCount = 2;
  Reader.TopLine = Reader.TopOffset = 0;
  for (int row = 1; row <= VideoMaxRows; ++row)
    for (int column = 1; column <= VideoColumns; ++column)
      Video.at(column, row) = Cell{static_cast<uint8_t>(row * column), static_cast<uint8_t>(row)};
  const VideoMemory screen = Video;
  const ConfigRecord settings = Config;
  const std::string text = Reader.TextBuffer;
  TextAttr = data[0];

  Fuzz_backend().script_keys(keys.substr(0, 256));
  Show_help(topic);
  Fuzz_backend().script_keys({});
  if (std::memcmp(&screen, &Video, sizeof Video) != 0) std::abort();
  if (std::memcmp(&settings, &Config, sizeof Config) != 0) std::abort();
  if (TextAttr != data[0] || Reader.TextBuffer != text || Reader.LineCount != 2 || Reader.TopLine != 0 ||
      Reader.TopOffset != 0)
    std::abort();
  return 0;
}
