// A BBS advertisement drawn with cursor movement, shown by the real binary's
// reader, cell by cell the same as tmux draws the same bytes written raw to
// an 80-column pane: the characters, their colours and their backgrounds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/process.h"
#include "state/config_record.h"
#include "support/ansi_picture.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// The reader's text rows in a 80x25 terminal.
constexpr int TextTop = 5;
constexpr int TextRows = 20;
// Tall enough for the whole picture: the pane never scrolls.
constexpr int RawRows = 40;

// One cell of a capture with colours: ANSI colour numbers 0..15, -1 for the
// terminal's default; Known is false past the last cell tmux reports.
struct ShownCell {
  std::string Char = " ";
  int Fg = -1, Bg = -1;
  bool Bold = false;
  bool Known = false;
};
using ShownRows = std::vector<std::vector<ShownCell>>;

void Apply_sgr(const std::string& params, ShownCell& pen) {
  std::vector<int> p;
  std::stringstream in(params);
  for (std::string item; std::getline(in, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
  if (p.empty()) p.push_back(0);
  for (std::size_t k = 0; k < p.size(); ++k) {
    const int v = p[k];
    if (v == 0) pen = ShownCell{};
    else if (v == 1) pen.Bold = true;
    else if (v == 22) pen.Bold = false;
    else if (v >= 30 && v <= 37) pen.Fg = v - 30;
    else if (v == 39) pen.Fg = -1;
    else if (v >= 40 && v <= 47) pen.Bg = v - 40;
    else if (v == 49) pen.Bg = -1;
    else if (v >= 90 && v <= 97) pen.Fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) pen.Bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (v == 38 ? pen.Fg : pen.Bg) = p[k + 2];
      k += 2;
    }
  }
}

// The rows of `capture-pane -p -e`, each 80 cells.
ShownRows Cells_of(const std::string& capture) {
  ShownRows rows(1);
  ShownCell pen;
  for (std::size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();  // the colours go on into the next row
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') Apply_sgr(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
    } else {
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ShownCell cell = pen;
      cell.Char = capture.substr(i, length);
      cell.Known = true;
      rows.back().push_back(cell);
      i += length;
    }
  }
  for (auto& row : rows) row.resize(80);
  return rows;
}

// PC colours of a cell: the terminal's default is the message's colour,
// bold a bright foreground.
int Pc_foreground(const ShownCell& cell) {
  static constexpr int Pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (cell.Fg < 0) return Config.MessageFg | (cell.Bold ? 8 : 0);
  return Pc[cell.Fg & 7] | (cell.Fg >= 8 || cell.Bold ? 8 : 0);
}
int Pc_background(const ShownCell& cell) {
  static constexpr int Pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return cell.Bg < 0 ? Config.MessageBg : Pc[cell.Bg & 7];
}

// What differs between a row of the reader and a row of the raw pane: the
// character, the background where both panes report it, and the colour of
// a character that is not blank.
std::string Differences(const std::vector<ShownCell>& reader, const std::vector<ShownCell>& raw, int raw_row) {
  std::string differences;
  for (std::size_t c = 0; c < 80; ++c) {
    const ShownCell& a = reader[c];
    const ShownCell& b = raw[c];
    std::string what;
    if (a.Char != b.Char) what = "'" + a.Char + "' for '" + b.Char + "'";
    else if (a.Known && b.Known && Pc_background(a) != Pc_background(b))
      what = "background " + std::to_string(Pc_background(a)) + " for " + std::to_string(Pc_background(b));
    else if (a.Char != " " && Pc_foreground(a) != Pc_foreground(b))
      what = "colour " + std::to_string(Pc_foreground(a)) + " for " + std::to_string(Pc_foreground(b));
    if (!what.empty()) differences += "row " + std::to_string(raw_row) + " column " + std::to_string(c + 1) + ": " + what + "\n";
  }
  return differences;
}

// The picture as a terminal gets it: CP437 in UTF-8, lines ending in CR LF.
std::string For_the_terminal(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    if (c == '\n') out += "\r\n";
    else if (static_cast<unsigned char>(c) >= 0x80) out += Cp437_to_utf8(std::string_view(&c, 1));
    else out += c;
  }
  return out;
}

}  // namespace

TEST(TmuxAnsiPicture, TheReaderDrawsWhatTheTerminalDraws) {
  TempDir home;
  Prepare_home(home.path());
  const std::string picture = Bbs_advertisement();
  {
    std::ofstream out(home.file("picture.ans"), std::ios::binary);
    out << For_the_terminal(picture);
  }
  // The marker goes to the last row once every byte before it is drawn.
  TmuxPane raw(home.path(), "cat picture.ans; printf '\\033[0m\\033[" + std::to_string(RawRows) + ";1Hdrawn'; sleep 600",
               80, RawRows);
  ASSERT_EQ(raw.wait_for({"drawn"}), 0) << raw.capture();
  ShownRows terminal = Cells_of(raw.capture_with_colours());
  const std::vector<std::string> shown = Lines(raw.capture());
  ASSERT_GE(terminal.size(), static_cast<std::size_t>(RawRows));
  ASSERT_GE(shown.size(), static_cast<std::size_t>(RawRows));
  // The picture's rows: down to its last row that shows something.
  terminal.resize(RawRows - 1);
  while (!terminal.empty() && shown[terminal.size() - 1].empty()) terminal.pop_back();
  const int height = static_cast<int>(terminal.size());
  ASSERT_GT(height, TextRows);  // taller than the reader's window: it scrolls

  PacketBuilder packet;
  packet.bbs("Tmux Picture BBS", "PICTBBS").user("JOHN SMITH").conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Call us", .Text = picture});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/PICTBBS.QWK")));
  TmuxPane pane(home.path(), "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30");
  ASSERT_TRUE(pane.open_packet("Call us")) << pane.capture();
  EXPECT_NE(Lines(pane.capture())[0].find(std::to_string(height) + " rows"), std::string::npos) << pane.capture();

  // The first page from the picture's first row, then a page down.
  auto compare_page = [&](int first_row) {
    ShownRows reader = Cells_of(pane.capture_with_colours());
    ASSERT_GE(reader.size(), static_cast<std::size_t>(TextTop + TextRows - 1));
    std::string differences;
    for (int k = 0; k < TextRows && first_row + k <= height; ++k)
      differences += Differences(reader[static_cast<std::size_t>(TextTop - 1 + k)],
                                 terminal[static_cast<std::size_t>(first_row + k - 1)], first_row + k);
    EXPECT_EQ(differences, "") << pane.capture() << raw.capture();
  };
  compare_page(1);
  pane.send_keys({"PgDn"});
  ASSERT_EQ(pane.wait_for({Last_advertisement_line()}), 0) << pane.capture();
  compare_page(TextRows);

  pane.send_keys({"M-d"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
