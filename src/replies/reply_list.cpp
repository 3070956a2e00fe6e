// The list window spans (2, DialogTop + 1) to (79, DialogTop + 16); up to
// 12 replies on rows DialogTop + 2 .., one 75-character line each from
// column 4: receiver at 1, subject at 28, conference and its name at 56.
// Rows, cursor and top are those of the shared list keys.
#include "replies/reply_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "host/user_text.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/area_changes.h"
#include "reader/message_render.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/text_viewer.h"
#include "replies/reply_header_dialog.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "replies/votes.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int MaxRows = 12;
constexpr int LineWidth = 75;

// Text that is no number and a number the packet's table lacks both give "", which List_line shows
// as empty parentheses.
std::string Conference_name(const std::string& number_text) {
  int32_t number = 0;
  if (!Read_number(number_text, number)) return "";
  for (const Conference& c : Packet.ConferenceTable)
    if (c.Number == number) return c.Name.str();
  return "";
}

// The three parts are laid over a line of blanks from left to right, so where two overlap the
// later one wins.
std::string List_line(const std::string& to, const std::string& subject, const std::string& conference) {
  std::string line(LineWidth, ' ');
  auto place = [&line](std::size_t column, const std::string& text) {
    // As many characters are replaced as are written, so the line keeps its 75; text past the end
    // is cut, which leaves 20 from column 56.
    line.replace(column - 1, std::min(text.size(), LineWidth - (column - 1)), text.substr(0, LineWidth - (column - 1)));
  };
  // The name gets what the number leaves of 16 characters: 13 for "123", so that number, " (",
  // name and ")" take at most 19 and the closing parenthesis is never cut off.
  int room = std::max(16 - static_cast<int>(conference.size()), 0);
  place(1, to);
  place(28, subject);
  place(56, conference + " (" + Conference_name(conference).substr(0, static_cast<std::size_t>(room)) + ")");
  return line;
}

std::string List_line(const ReplyHeader& reply) {
  // The conference comes from the digits in the header's Number field, where Edit_replyheader puts
  // them; Load_replyview goes by the binary Conference field, so the two must agree.
  const QwkHeader& h = reply.Block;
  // A vote says what it casts where a reply names its receiver.
  return List_line(Is_vote(h) ? Vote_list_text(reply.Number) : Qwk_field_text(h.To, 25), Qwk_field_text(h.Subject, 25),
                   Qwk_field_text(h.Number, 7));
}

// A pending area change, listed after the replies: it goes out with them.
std::string List_line(const AreaChange& change) {
  return List_line("(area change)", Area_change_text(change), std::to_string(change.Conference));
}

// Entries run through the replies first and the area changes after them: with 3 replies, entry 4
// is changes[1]. A row past both is written as blanks.
void Draw_rows(int cursor, int top, int rows, const std::vector<AreaChange>& changes) {
  for (int i = 0; i < rows; ++i) {
    const int entry = top + i;
    Text_color(entry == cursor ? Config.WindowHighlight : Config.WindowFg);
    Text_background(Config.WindowBg);
    // For a reply the difference is negative and the cast makes it huge; it serves as an index
    // only once entry >= ReplyCount has been tested.
    const std::size_t change = static_cast<std::size_t>(entry - ReplyCount);
    std::string line = entry < ReplyCount && entry < static_cast<int>(ReplyIndex.size())
                           ? List_line(ReplyIndex[static_cast<std::size_t>(entry)])
                       : entry >= ReplyCount && change < changes.size() ? List_line(changes[change])
                                                                        : std::string(LineWidth, ' ');
    Goto_xy(4, DialogTop + i + 2);
    // A reply in another charset shows its receiver and subject in their own characters.
    const ReplyLongFields fields = entry < ReplyCount && entry < static_cast<int>(ReplyIndex.size())
                                       ? Load_reply_long_fields(ReplyIndex[static_cast<std::size_t>(entry)].Number)
                                       : ReplyLongFields{};
    if (!fields.TextUtf8) {
      Write_glyphs(line);
      continue;
    }
    const MessageChars to = Field_in_chars(fields.To, TextCharset::Utf8);
    const MessageChars subject = Field_in_chars(fields.Subject, TextCharset::Utf8);
    Write_chars(Line_in_own_chars(line, {&to, &subject}));
  }
}

void Draw_list(int cursor, int top, int rows, const std::vector<AreaChange>& changes) {
  Wait_retrace();
  Draw_window(2, DialogTop + 1, 79, DialogTop + 16, Config.WindowBg, Config.WindowFg, "Replies");
  Write_centered("[enter] - view  *  [e] - edit  *  [h] - edit header  *  [del] - delete", DialogTop + 15);
  Draw_rows(cursor, top, rows, changes);
}

void No_replies() {
  Draw_window(10, DialogTop + 4, 70, DialogTop + 8, Config.WindowBg, Config.WindowFg, "");
  Write_centered("No replies written.", DialogTop + 6);
  Read_key();
  Skip_second_key();
  Redraw_text();
}

// Any key but y or Y means no. The window is left standing, as Reply_list paints the list again
// after either answer.
bool Confirm_delete() {
  Draw_window(20, DialogTop + 5, 60, DialogTop + 9, Config.WindowBg, Config.WindowFg, "Delete reply");
  Write_centered("Are you sure? (y/N)", DialogTop + 7);
  uint8_t key = Read_key();
  Skip_second_key();
  return key == 'y' || key == 'Y';
}

// The editor sees the text in the user's charset; the store keeps CP437,
// or UTF-8 for a reply in another charset.
void Edit_in_user_charset(const std::string& path, bool in_utf8) {
  // The file is converted in place, so one flag must choose both the way there and the way back,
  // or the text would no longer match what its .lhd file says.
  in_utf8 ? Rewrite_utf8_file_for_user(path) : Rewrite_file_for_user(path);
  Run_command(Editor_command(path), ChildMode::Interactive);
  in_utf8 ? Rewrite_utf8_file_from_user(path) : Rewrite_file_from_user(path);
}

}  // namespace

// The mark covers the edit and both conversions. The blocks are counted last, from the text as
// converted back, since the editor may have changed its length.
void Edit_replytext(int n) {
  {
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Mark_text_in_editor(n);
    Edit_in_user_charset(Reply_text_path(n), Load_reply_long_fields(n).TextUtf8);
    Unmark_text_in_editor();
  }
  Update_blockcount(n);
}

// Fills Reader.MessageView, the record of the message on screen, so a caller that wants that
// message back must keep it first, as View_reply does.
bool Load_replyview(int n) {
  QwkHeader& header = Reader.MessageView.Header;
  DosFile file(Reply_header_path(n), DosFile::Mode::Read);
  // Read into a local block first, so a missing or short file returns before the shown message is
  // touched.
  QwkHeader read{};
  if (!file.is_open() || file.read(&read, sizeof read) != sizeof read) {
    Message_box("File not found!");
    return false;
  }
  header = read;
  MessageViewData& view = Reader.MessageView;
  view.Number = " reply ";
  std::string date = Qwk_field_text(header.Date, 8);
  // "12-26-26" becomes "26.12.26". A shorter date stays as it is, for substr throws when it starts
  // past the end.
  if (Config.EuropeanDates == 1 && date.size() >= 8) date = date.substr(3, 2) + "." + date.substr(0, 2) + "." + date.substr(6, 2);
  view.Date = date;
  view.Time = Qwk_field_text(header.Time, 5);
  view.To = Qwk_field_text(header.To, 25);
  view.From = Qwk_field_text(header.From, 25);
  view.Subject = Qwk_field_text(header.Subject, 25);
  view.ShownSubject = view.Subject.str();
  view.ShownFrom = view.From.str();
  view.ShownTo = view.To.str();
  // The view still holds the previous message's values; what this reply may not fill has to be
  // emptied here and below.
  view.OwnSubject = view.OwnFrom = view.OwnTo = MessageChars{};
  // A reply in another charset: its whole receiver and subject, in their own characters.
  const ReplyLongFields fields = Load_reply_long_fields(n);
  if (fields.TextUtf8) {
    view.OwnTo = Field_in_chars(fields.To, TextCharset::Utf8);
    view.OwnSubject = Field_in_chars(fields.Subject, TextCharset::Utf8);
    // An empty long field leaves the header's text, set above, on show.
    if (!fields.To.empty()) view.ShownTo = view.OwnTo.Cp437;
    if (!fields.Subject.empty()) view.ShownSubject = view.OwnSubject.Cp437.substr(0, 68);
  }
  view.Zone.clear(), view.Via.clear(), view.ReplyTo.clear();
  std::string reference = Qwk_field_text(header.Reference, 8);
  view.Reference = reference == "0" ? std::string("-") : reference;
  view.VoteScore = "";
  view.AreaName = "Unknown";
  // The table's number is cut to 16 bits, the width of the header's field, before the two are
  // compared. A match without a name is passed over, and "Unknown" stays if no other is found.
  for (const Conference& c : Packet.ConferenceTable)
    if (static_cast<uint16_t>(c.Number) == header.Conference && !c.Name.empty()) {
      view.AreaName = c.Name.str();
      break;
    }
  Reader.LineCount = static_cast<int32_t>(Count_lines(Reply_text_path(n)));
  return true;
}

void View_reply(int n) {
  // Kept before Load_replyview overwrites it, and put back even when loading fails.
  ShownMessage shown = Keep_shown_message();
  if (Load_replyview(n)) {
    Draw_header();
    View_text_file(Reply_text_path(n), ViewMode::Reply, Load_reply_long_fields(n).TextUtf8);
  }
  Restore_shown_message(std::move(shown));
  Color_lines();
  Redraw_screen();
}

void Reply_list() {
  int cursor = 0, row = 0, top = 0;
  std::vector<AreaChange> changes = Load_area_changes();
  // Set once, on opening: after a deletion the number of rows stays, and Draw_rows blanks the
  // spare one.
  const int rows = std::min<int>(MaxRows, ReplyCount + static_cast<int>(changes.size()));
  for (;;) {
    changes = Load_area_changes();
    const int count = ReplyCount + static_cast<int>(changes.size());
    // Also the way out once the last entry is deleted. The second test keeps ReplyIndex[cursor]
    // below within bounds for a cursor under ReplyCount.
    if (count == 0 || ReplyIndex.size() < ReplyCount) {
      No_replies();
      return;
    }
    Draw_list(cursor, top, rows, changes);
    // Setting again to true leaves this loop and paints the whole list anew, as a window or view
    // may have covered it; false goes on reading keys, with the rows alone repainted when List_key
    // returns 1.
    for (bool again = false; !again;) {
      uint8_t key = Read_key();
      if (Alt_pressed() || Ctrl_pressed()) continue;
      again = true;
      // An area change has no text or header: it can only be deleted.
      if (cursor >= ReplyCount) {
        const std::size_t change = static_cast<std::size_t>(cursor - ReplyCount);
        if (key == Key::Esc) return;
        if (key == Key::Del && Confirm_delete()) {
          changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(change));
          Store_area_changes(changes);
          // With 5 entries and the cursor on the last, 4, only 0 to 3 remain, so List_key gets an
          // Up with the new count to bring it back onto the list.
          if (cursor >= count - 1) List_key(cursor, row, top, count - 1, rows, Key::Up);
          List_key(cursor, row, top, count - 1, rows, 0);
        } else if (key != Key::Del) {
          again = false;
          if (List_key(cursor, row, top, count, rows, key) == 1) Draw_rows(cursor, top, rows, changes);
        }
        continue;
      }
      // The reply's number in the store, not its place in the list: viewing, editing and deleting
      // go by n, while Edit_replyheader takes the index, cursor.
      const int n = ReplyIndex[static_cast<std::size_t>(cursor)].Number;
      // A vote has no text or header of the user's to change.
      if (Is_vote(ReplyIndex[static_cast<std::size_t>(cursor)].Block) &&
          (key == 'e' || key == 'E' || key == 'h' || key == 'H')) {
        Show_status("A vote cannot be edited: delete it and vote again.");
        again = false;
        continue;
      }
      switch (key) {
        case Key::Esc: return;
        case Key::Del:
          if (Confirm_delete()) {
            Delete_reply(n);
            if (cursor >= count - 1) List_key(cursor, row, top, count - 1, rows, Key::Up);
            List_key(cursor, row, top, count - 1, rows, 0);
          }
          break;
        case Key::Enter:
        case ' ': View_reply(n); break;
        case 'e':
        case 'E':
          Cursor_on();
          Edit_replytext(n);
          Cursor_off();
          Redraw_screen();
          break;
        case 'h':
        case 'H': Edit_replyheader(cursor); break;
        default:
          again = false;
          if (List_key(cursor, row, top, count, rows, key) == 1) Draw_rows(cursor, top, rows, changes);
          break;
      }
    }
  }
}
