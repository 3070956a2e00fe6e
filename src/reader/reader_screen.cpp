// Drawing the reader screen from the reader state.
//
// Rows 1-4: the header in HeaderFg on HeaderBg, written at the cursor.
// Rows TextTop .. TextTop + TextRows - 1: one line of TextBuffer per row,
// from TopLine (starting at byte TopOffset), in its LineColors attribute,
// written straight into the cells. Row ScreenRows: the status row.
#include "reader/reader_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "host/char_width.h"
#include "host/charsets.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "reader/message_colours.h"
#include "reader/message_render.h"
#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int HeaderRows = 4;
constexpr int LastColumn = 80;

uint8_t Normal_message_attr() { return static_cast<uint8_t>(Config.MessageFg + 16 * Config.MessageBg); }

void Header_colors() {
  Text_color(Config.HeaderFg);
  Text_background(Config.HeaderBg);
}

// Header text at the cursor, cut before column 80: a row that runs long is
// cut, it never spills into the row below. The fields come from the packet:
// a control byte in them is a glyph like any other.
void Header_write(const std::string& text) {
  int room = LastColumn - Where_x();
  if (room > 0) Write_glyphs(text.substr(0, static_cast<std::size_t>(room)));
}

// As Header_write, header fields in their own characters where they have them.
void Header_write_own(const std::string& text, std::initializer_list<const MessageChars*> fields) {
  int room = LastColumn - Where_x();
  if (room > 0) Write_chars(Line_in_own_chars(text.substr(0, static_cast<std::size_t>(room)), fields));
}

// Blanks from the cursor up to (not including) column c.
void Fill_to(int column) {
  if (Where_x() < column) Header_write(Blanks(column - Where_x()));
}

// "N rows" from column 59, ending before column 69 so a blank always parts
// it from the percentage. A count too long for that loses the word, and
// then, like a long BBS name, writes over the end of the message numbers.
void Write_rows_field() {
  constexpr int RowsColumn = 59, RowsEnd = 69;
  const std::string count = std::to_string(Reader.LineCount);
  int start = Where_x() <= RowsColumn ? RowsColumn : Where_x() + 1;
  std::string text = count + " rows";
  if (start + static_cast<int>(text.size()) > RowsEnd) text = count;
  start = std::min(start, RowsEnd - static_cast<int>(text.size()));
  Fill_to(start);
  Goto_xy(start, Where_y());
  Header_write(text);
}

uint8_t Current_flags() {
  std::size_t i = static_cast<std::size_t>(Reader.CurrentMessage);
  return Reader.CurrentMessage >= 0 && i < MessageFlags.size() ? MessageFlags[i] : 0;
}

}  // namespace

void Draw_text() {
  const std::string& buffer = Reader.TextBuffer;
  const int32_t rows = std::min<int32_t>(Config.TextRows, Reader.LineCount);
  std::size_t offset = static_cast<std::size_t>(std::max<int32_t>(Reader.TopOffset, 0));
  for (int32_t r = 0; r < rows; ++r) {
    std::size_t line = static_cast<std::size_t>(Reader.TopLine + r);
    uint8_t attr = line < Reader.LineColors.size() ? Reader.LineColors[line] : Normal_message_attr();
    int row = Config.TextTop + r;
    bool shown = row >= 1 && row <= Video.Rows;
    int column = 1;
    const std::vector<uint16_t>& colours = Reader.CharColors;
    const std::u32string& chars = Reader.TextChars;
    const std::size_t source = !chars.empty() && line < Reader.LineSources.size()
                                   ? static_cast<std::size_t>(Reader.LineSources[line])
                                   : chars.size();
    for (std::size_t at = source; offset < buffer.size() && buffer[offset] != QwkLineEnd; ++offset, ++at) {
      if (!shown || column > LastColumn) continue;
      uint16_t own = offset < colours.size() ? colours[offset] : LineColour;
      Cell cell = Cp437_cell(static_cast<uint8_t>(buffer[offset]), own == LineColour ? attr : static_cast<uint8_t>(own));
      // The message's own character, where the text still holds its CP437 stand-in.
      // A wide character takes two columns, as the wrap counted them; its
      // stand-in leaves a blank beside it, and so does one cut at the last column.
      const bool wide = at < chars.size() && Char_columns(chars[at]) == 2;
      const bool own_char = at < chars.size() && Nearest_cp437(chars[at]) == buffer[offset] &&
                            !(wide && column == LastColumn);
      if (own_char) cell.Char = chars[at];
      Video.at(column++, row) = cell;
      if (wide && column <= LastColumn) Video.at(column++, row) = Cell{own_char ? WideTail : U' ', cell.Attr};
    }
    ++offset;
    if (shown)
      for (; column <= LastColumn; ++column) Video.at(column, row) = Cell{' ', attr};
  }
}

void Clear_text_tail() {
  Wait_retrace();
  if (Config.TextRows <= Reader.LineCount) return;
  const Cell blank{' ', Normal_message_attr()};
  for (int32_t row = Config.TextTop + std::max<int32_t>(Reader.LineCount, 0); row < Config.TextTop + Config.TextRows; ++row)
    if (row >= 1 && row <= Video.Rows)
      for (int column = 1; column <= LastColumn; ++column) Video.at(column, row) = blank;
}

void Draw_header() {
  const MessageViewData& view = Reader.MessageView;
  Header_colors();
  // Column 80 is never reached by the header's text or fills; it still
  // belongs to the header bar.
  for (int row = 1; row <= HeaderRows; ++row) Video.at(LastColumn, row) = Cell{' ', TextAttr};

  // A long BBS name is cut so a blank still parts it from "msg" at column 33.
  constexpr std::size_t BbsNameRoom = 28;
  Goto_xy(1, 1);
  Header_write(" @ " + Packet.BbsName.str().substr(0, BbsNameRoom));
  if (Where_x() > 32)
    Goto_xy(33, 1);
  else
    Fill_to(33);
  Header_write("msg " + std::to_string(Reader.CurrentMessage + 1) + "/" + std::to_string(Packet.MessageCount) +
               " (" + std::to_string(view.PositionInArea) + "/" + std::to_string(view.AreaCount) + ")");
  Write_rows_field();
  Fill_to(70);
  Draw_percent();
  Header_colors();

  // A long area name is cut so the fields after it stay on the row.
  const std::string conference = " (" + std::to_string(view.Header.Conference) + ") ";
  // The time in the author's zone, where an @TZ line names it.
  const std::string zone = view.Zone.empty() ? "" : " " + view.Zone;
  const std::string rest = "  #" + view.Number.str() + "   " + view.Date.str() + "  " + view.Time.str() + zone +
                           "   (" + view.Reference.str() + ")  " + Status_text(view.Header.Status) +
                           (view.VoteScore.empty() ? "" : "  " + view.VoteScore.str());
  const int area_room = LastColumn - 1 - static_cast<int>(conference.size() + rest.size());
  Goto_xy(1, 2);
  Header_write(conference + view.AreaName.str().substr(0, static_cast<std::size_t>(std::max(area_room, 0))) + rest);
  Fill_to(LastColumn);

  // Long names are cut to stay clear of the flags from column 60, when
  // there is a flag to show; without one they take the row.
  std::string from = view.ShownFrom.empty() ? view.From.str() : view.ShownFrom.str();
  std::string to = view.ShownTo.empty() ? view.To.str() : view.ShownTo.str();
  const uint8_t flags = Current_flags();
  const bool read_shown = (flags & FlagRead) && Config.ShowReadBookmark == 1;
  const bool flag_shown = read_shown || (flags & (FlagReplied | FlagMarked));
  constexpr std::size_t NamesRoom = 58 - 5;
  if (flag_shown && from.size() + to.size() > NamesRoom) {
    std::size_t half = NamesRoom / 2;
    if (from.size() > half && to.size() > half) {
      from.resize(half);
      to.resize(NamesRoom - half);
    } else if (from.size() > half) {
      from.resize(NamesRoom - to.size());
    } else {
      to.resize(NamesRoom - from.size());
    }
  }
  Goto_xy(1, 3);
  // The network route after the names, as far as the row has room.
  const std::string via = view.Via.empty() ? "" : "  via " + view.Via;
  Header_write_own(" " + from + " => " + to + via, {&view.OwnFrom, &view.OwnTo});
  Fill_to(LastColumn);
  if (read_shown) {
    Goto_xy(60, 3);
    Header_write("Read");
  }
  if (flags & FlagReplied) {
    Goto_xy(65, 3);
    Header_write("Replied");
  }
  if (flags & FlagMarked) {
    Goto_xy(73, 3);
    Header_write("Marked");
  }

  Goto_xy(1, 4);
  Header_write_own(" Subject: " + view.ShownSubject.str(), {&view.OwnSubject});
  Fill_to(LastColumn);

  Text_color(Config.InfoFg);
  Text_background(Config.InfoBg);
  Show_status(std::string(StatusText));
}

void Draw_percent() {
  if (Reader.LineCount == 0) Reader.LineCount = 1;
  double p = (static_cast<double>(Config.TextRows) + Reader.TopLine) / Reader.LineCount * 100.0;
  if (p > 100) p = 100;
  Header_colors();
  Goto_xy(70, 1);
  Header_write(std::to_string(std::lround(p)) + "%  ");
  Fill_to(LastColumn);
}

void Redraw_text() {
  Clear_text_tail();
  Draw_text();
}

void Redraw_screen() {
  Redraw_text();
  Draw_header();
}

void Redraw_recoloured_screen() {
  Color_lines();
  Redraw_screen();
}

void Notice_window(const std::string& text) {
  Draw_window(10, DialogTop + 2, 70, DialogTop + 6, Config.WindowBg, Config.WindowFg, "");
  Write_centered(text, DialogTop + 4);
  Read_key();
  Skip_second_key();
}

void Show_notice(const std::string& text) {
  Notice_window(text);
  Redraw_text();
}

std::string Status_text(char status) {
  switch (status) {
    case ' ': return "(unread)";
    case '-': return "(read)";
    case '+': return "(private, unread)";
    case '*': return "(private, read)";
    case 'V': return "(poll)";
    default: return "";
  }
}
