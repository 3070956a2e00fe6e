// Fuzzes the viewer of the BBS's information files (the welcome, news and
// goodbye screens, NEWFILES.DAT) and the ANSI console that draws them.
//
// Input: a screen mode byte, two band bytes, the keys pressed in the viewer
// (one code a byte), Separator, then the file's bytes. The console draws
// the whole file into a band of the screen and must leave every other row
// as it was, and end with the colours that following the file's colour
// changes gives; the viewer's lines hold no line end, no end-of-file mark
// and at most 255 characters; viewing the file rings nothing and leaves the
// text attribute as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "host/video.h"
#include "qwk/info_file_viewer.h"
#include "ui/ansi_console.h"
#include "ui/screen.h"

namespace {

void Fill_screen() {
  for (int row = 1; row <= VideoMaxRows; ++row)
    for (int column = 1; column <= VideoColumns; ++column)
      Video.at(column, row) = Cell{static_cast<uint8_t>(row + column), static_cast<uint8_t>(row)};
}

void Check_console(std::string_view bytes, int top, int bottom) {
  Fill_screen();
  VideoMemory before = Video;
  AnsiConsole console(top, bottom);
  console.write(bytes);
  console.blank_to_end_of_row();
  const int last = std::min(bottom, Video.Rows);
  for (int row = 1; row <= VideoMaxRows; ++row) {
    if (row >= top && row <= last) continue;
    if (std::memcmp(before.Cells[row - 1], Video.Cells[row - 1], sizeof Video.Cells[0]) != 0) std::abort();
  }
  if (console.column() < 1 || console.column() > VideoColumns || console.row() < top || console.row() > last)
    std::abort();
  AnsiColours followed;
  AnsiConsole::follow_colours(bytes, followed);
  if (!(followed == console.colours)) std::abort();
}

void Check_lines(const std::string& bytes) {
  for (const std::string& line : Info_file_lines(bytes))
    if (line.size() > 255 || line.find('\n') != std::string::npos || line.find('\x1A') != std::string::npos)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Enter_fuzz_home();
  Set_screenmode(data[0] % 3);
  const int top = 1 + data[1] % Video.Rows;
  const int bottom = top + data[2] % (VideoMaxRows + 1 - top);
  std::vector<std::string_view> parts = Split_parts(As_text(data + 3, size - 3), 2);
  std::string_view keys = parts.size() == 2 ? parts[0] : std::string_view();
  const std::string bytes(parts.back());

  Check_console(bytes, top, bottom);
  Check_lines(bytes);

  const std::string path = Scratch_dir() + "/NEWFILES.DAT";
  Put_file(path, bytes);
  Fuzz_backend().script_keys(keys.substr(0, 256));
  const int beeps = Fuzz_backend().beeps();
  TextAttr = data[1];
  Show_info_file(path);
  if (TextAttr != data[1] || Fuzz_backend().beeps() != beeps) std::abort();
  Fuzz_backend().script_keys({});
  Set_screenmode(0);
  return 0;
}
