/*
 * Runs the reader on an open packet: it loads a message, waits for a key, carries the key out and
 * repeats until ReaderQuit is set. While no key is waiting, the same loop drives the screensaver,
 * autoscroll and changes of the window height, sleeping in between until the next of the timed
 * ones is due. Keys either scroll the text, move to another message past the read or filtered
 * ones, open a dialog, or become a command line for CommandInterpreter. All of it works on the
 * shared Reader state, where TopLine and TopOffset must always describe the same line.
 */
#include "reader/reader_loop.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/fatal.h"
#include "host/ticks.h"
#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/reply_prefix.h"
#include "reader/command_interpreter.h"
#include "reader/key_dialogs.h"
#include "reader/message_render.h"
#include "reader/pull_down_menus.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

ReaderStateData Reader;

namespace {

// Whole milliseconds of a timer tick, rounded up.
constexpr int TickMilliseconds = 55;

// Gives -1 for an empty packet, so Next_message then finds nothing to move to.
int32_t Last_message() { return static_cast<int32_t>(Packet.MessageCount) - 1; }

// TopLine counts from 0 and may reach LineCount - TextRows + 1. With 100 lines and 20 rows, paging
// is possible up to TopLine 80, and the End key stops at 81, with one empty row below the text.
bool Can_page_down() { return Reader.TopLine < Reader.LineCount - Config.TextRows + 1 && Config.TextRows < Reader.LineCount; }

// A filter against a message's subject, sender and receiver.
bool Fields_match(const BbsFilter& filter, const std::string& subject, const std::string& from, const std::string& to,
                  std::size_t subject_width) {
  std::string text = filter.Text.str();
  // Type 1 compares the subject without its reply prefix, and case matters. A filter text longer
  // than the field can hold is refused at once.
  if (filter.Type == 1) {
    return text.size() <= subject_width && text == Strip_reply_prefix(subject);
  }
  // Type 2 compares names, ignoring case, in three forms: "=> Bob" matches the receiver, "Ann =>
  // Bob" both names, and "Ann =>" the sender. The last has no blank after the arrow, so it is not
  // taken for the second form.
  if (filter.Type == 2) {
    std::string t = Upper_text(text);
    std::string key;
    if (t.rfind("=> ", 0) == 0)
      key = "=> " + to;
    else if (Find_text(t, " => ") > 0)
      key = from + " => " + to;
    else
      key = from + " =>";
    return Upper_text(key) == t;
  }
  return false;
}

// The header's own fields, and as the reader shows them: the long ones of
// HEADERS.DAT where the packet has them, else the header's in their own
// charset.
bool Filter_matches(const BbsFilter& filter, const QwkHeader& header, int32_t block) {
  std::string subject = Qwk_field_text(header.Subject, 25);
  std::string from = Qwk_field_text(header.From, 25);
  std::string to = Qwk_field_text(header.To, 25);
  // The header's own fields are tried first, which spares the lookup of the long ones when they
  // already match.
  if (Fields_match(filter, subject, from, to, 25)) return true;
  std::string shown_subject = Long_subject(block, subject), shown_from = Long_from(block, from),
              shown_to = Long_to(block, to);
  // Nothing new to compare when the long fields are the same as the short ones.
  if (shown_subject == subject && shown_from == from && shown_to == to) return false;
  // The width passed is the filter's own length, which lifts the 25-character limit for long
  // subjects.
  return Fields_match(filter, shown_subject, shown_from, shown_to, filter.Text.str().size());
}

void Greet() {
  if (Reader.PersonalCount > 1)
    Show_status("There are " + std::to_string(Reader.PersonalCount) + " messages addressed to you.");
  else if (Reader.PersonalCount == 1)
    Show_status("There is 1 message addressed to you.");
  else
    Show_status("There are no messages addressed to you.");
}

void Autoscroll_step() {
  // Starts the delay to the next step anew.
  Program.TickCount = 0;
  int32_t rows = Config.TextRows;
  // AutoscrollRow stands for the last row reached. When the text has been scrolled by hand it is
  // brought back to the bottom row of the window, TopLine + rows.
  if (Reader.TopLine > 0 && Reader.AutoscrollRow < rows) {
    Reader.AutoscrollRow = rows + Reader.TopLine;
  } else if (Reader.AutoscrollRow > rows && Reader.AutoscrollRow != rows + Reader.TopLine &&
             Reader.AutoscrollRow < Reader.LineCount) {
    Reader.AutoscrollRow = rows + Reader.TopLine;
  }
  ++Reader.AutoscrollRow;
  if (Config.ShowAutoscrollInfo == 1) Show_status("Autoscrolling on row " + std::to_string(Reader.AutoscrollRow));
  // The count first runs down the window without moving the text. With 20 rows and a count
  // starting at 0, the first 19 steps only count, and the 20th scrolls by one line.
  if (Reader.AutoscrollRow >= rows && rows < Reader.LineCount && Reader.TopLine < Reader.LineCount - rows + 1) {
    Scroll_down(1);
    Draw_text();
    Draw_percent();
  } else if (Reader.CurrentMessage != Last_message() &&
             Reader.AutoscrollRow > Reader.LineCount + Config.AutoscrollRows) {
    // Reached once the count is AutoscrollRows beyond the end of the text: with 5 lines and
    // AutoscrollRows 10, on count 16. The last message stays on the screen.
    Next_message();
  }
}

// How long the key loop may sleep: until the next autoscroll step or the
// screensaver is due, or, when neither will be, until a key comes (-1).
int Idle_milliseconds() {
  Catch_up_ticks();
  std::optional<int32_t> ticks;
  int32_t delay = Config.AutoscrollDelay;
  // At about 18.2 ticks a second the delay is in tenths of a second: 10 gives 1820 / 100 = 18
  // ticks. With 5 ticks already gone, 13 remain, or 715 ms.
  if (Reader.AutoscrollOn == 1 && delay > 0) ticks = delay * 182 / 100 - Program.TickCount;
  int32_t saver = Program.ScreensaverDelayTicks;
  if (Program.ScreensaverArmed == 1 && saver > 0) ticks = std::min(ticks.value_or(saver), saver - Program.IdleTicks);
  if (!ticks) return -1;
  // At least one tick, because a step that is overdue would give a zero or negative time, and -1
  // means to wait without limit.
  return std::max(*ticks, 1) * TickMilliseconds;
}

// The "window" mode follows the window's height: the reader is laid out
// again when it changed (a resize may be seen by the wait or by the look
// for a key).
void Follow_window_height() {
  if (Config.ReaderScreenMode != WindowScreenMode || Window_mode_rows() == ScreenRows) return;
  Set_screenmode(WindowScreenMode);
  Redraw_screen();
}

// While no key is waiting: the screensaver and autoscroll.
void Wait_for_key() {
  while (!Key_pressed()) {
    // The saver is disarmed while it runs, and its idle time and due flag are cleared afterwards;
    // a flag left set would start it again on the next pass.
    if (Program.ScreensaverDue == 1) {
      Program.IdleTicks = 0;
      Program.ScreensaverArmed = 0;
      Run_screensaver();
      Program.ScreensaverArmed = 1;
      Program.IdleTicks = 0;
      Program.ScreensaverDue = 0;
    }
    int32_t delay = Config.AutoscrollDelay;
    // Must use the same formula as Idle_milliseconds, or the sleep would end before the step is
    // due or well after it.
    if (Reader.AutoscrollOn == 1 && delay > 0 && Program.TickCount >= delay * 182 / 100) Autoscroll_step();
    Follow_window_height();
    Wait_for_input(Idle_milliseconds());
    Follow_window_height();
  }
}

// The Alt combinations; true when the key was one of them.
bool Handle_alt_key(uint8_t key) {
  // A true result ends the handling of the key in Handle_key, so these codes are not looked at
  // again as plain keys.
  if (!Alt_pressed()) return false;
  switch (key) {
    case 147: CommandInterpreter("rep"); return true;
    case 158: CommandInterpreter("pop"); return true;
    case 144: CommandInterpreter("push"); return true;
    case 161: CommandInterpreter("fn"); return true;
    case 153: CommandInterpreter("p"); return true;
    case 152: CommandInterpreter("org"); return true;
    case 164: CommandInterpreter("shell"); return true;
    case 173: Reader.ReaderQuit = 1; return true;
    case 160:
      Reader.ReaderQuit = 1;
      Program.QuitRequested = 1;
      return true;
    case 178: CommandInterpreter("mark"); return true;
    case 166: CommandInterpreter("ll"); return true;
    case 148: CommandInterpreter("rot"); return true;
    case 175: CommandInterpreter("vote"); return true;
    case 248: case 249: case 250: case 251:
      // The codes 248 to 251 are menus 0 to 3. Pull_down_menu opens at the position stored here,
      // so it must be set before the call.
      Reader.MenuNumber = static_cast<uint8_t>(key - 248);
      Reader.MenuItem = 0;
      Pull_down_menu();
      return true;
    default: return false;
  }
}

void Handle_key(uint8_t key) {
  if (Handle_alt_key(key)) return;
  // Other Ctrl and Alt combinations are dropped here, so that they do not act as the plain key.
  if (Ctrl_pressed() || Alt_pressed()) return;
  if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');

  switch (key) {
    case Key::Enter: case '+': Next_message(); return;
    case Key::Right:
      if (Config.LeftRightKeys == 1) Next_message();
      return;
    case '-': Previous_message(); return;
    case Key::Left:
      if (Config.LeftRightKeys == 1) Previous_message();
      return;
    case Key::Esc: Pull_down_menu(); return;
    case Key::F1:
      Open_help(20);
      Redraw_recoloured_screen();
      return;
    case Key::Down:
      if (Config.TextRows < Reader.LineCount && Reader.TopLine < Reader.LineCount - Config.TextRows + 1) {
        Scroll_down(1);
        Draw_text();
      }
      return;
    case Key::Up:
      if (Config.TextRows < Reader.LineCount && Reader.TopLine > 0) {
        if (Reader.TopLine == 1) {
          Reader.TopLine = 0;
          Reader.TopOffset = 0;
        } else {
          Scroll_up(1);
        }
        Draw_text();
      }
      return;
    case Key::Home:
      if (Reader.TopLine > 0) {
        Reader.TopLine = 0;
        Reader.TopOffset = 0;
        Draw_text();
      }
      return;
    case Key::End:
      if (Can_page_down()) {
        // From TopLine 5 with 100 lines and 20 rows this scrolls 100 - 5 - 20 + 1 = 76 lines, to
        // TopLine 81.
        Scroll_down(Reader.LineCount - Reader.TopLine - Config.TextRows + 1);
        Draw_text();
      }
      return;
    case Key::PgUp:
      if (Reader.TopLine > 0) {
        // Within one window height of the top it goes straight to the start. Otherwise a page is
        // one line less than the window, so one line of the old page stays visible.
        if (Reader.TopLine <= Config.TextRows) {
          Reader.TopLine = 0;
          Reader.TopOffset = 0;
        } else {
          Scroll_up(Config.TextRows - 1);
        }
        Draw_text();
      }
      return;
    case Key::PgDn:
      if (Can_page_down()) {
        Scroll_down(Config.TextRows - 1);
        Draw_text();
      }
      return;
    case ' ':
      // Space reads through the packet: a page at a time, then on to the next message.
      if (Can_page_down()) {
        Scroll_down(Config.TextRows - 1);
        Draw_text();
      } else {
        Next_message();
      }
      return;
    case Key::Tab: Command_line_dialog(); return;
    case 'a': Select_area_dialog(); return;
    case 'c': CommandInterpreter("as"); return;
    case 'e': CommandInterpreter("r e"); return;
    case 'f': CommandInterpreter("f"); return;
    case 'h': CommandInterpreter("h"); return;
    case 'i': CommandInterpreter("filter"); return;
    case 'j': Jump_dialog(); return;
    case 'l': CommandInterpreter("l"); return;
    case 'm': CommandInterpreter("sm"); return;
    case 'n': Continue_search(); return;
    case 'o': CommandInterpreter("o"); return;
    case 'p': CommandInterpreter("sp"); return;
    case 'r': CommandInterpreter("r"); return;
    case 's': Save_dialog(); return;
    case 't': CommandInterpreter("topw"); return;
    case 'u': CommandInterpreter("tops"); return;
    case 'v': CommandInterpreter("view"); return;
    case 'z': Search_dialog(); return;
    default:
      // F1 is taken by the help above, so only F2 to F10 come here; F2 uses entry 1 of the macros.
      if (key >= Key::F1 + 1 && key <= Key::F10) {
        const auto& macro = Config.FunctionKeyMacros[key - Key::F1];
        if (!macro.empty()) Run_macro(macro.str());
      }
      return;
  }
}

}  // namespace

// Walks the text from TopOffset and moves the top past each line end it meets, so TopLine and
// TopOffset change together. It stops at the end of the text, perhaps after fewer than n lines.
// Drawing is left to the caller.
void Scroll_down(int32_t n) {
  int32_t passed = 0;
  int32_t offset = Reader.TopOffset;
  const int32_t size = static_cast<int32_t>(Reader.TextBuffer.size());
  while (passed < n && Reader.TopLine <= Reader.LineCount && offset < size) {
    if (Reader.TextBuffer[static_cast<std::size_t>(offset)] == QwkLineEnd) {
      ++Reader.TopLine;
      ++passed;
      Reader.TopOffset = offset + 1;
    }
    ++offset;
  }
}

void Scroll_up(int32_t n) {
  const std::string& text = Reader.TextBuffer;
  auto line_start = [&](int32_t offset) {
    while (offset > 0 && text[static_cast<std::size_t>(offset - 1)] != QwkLineEnd) --offset;
    return offset;
  };
  // Stops at the start of the text, so n may be larger than the lines above the top.
  for (int32_t k = 0; k < n && Reader.TopOffset > 0; ++k) {
    int32_t start = line_start(Reader.TopOffset);
    if (start == 0) break;
    // The byte at start - 1 is the line end of the line above, so searching back from it finds
    // where that line begins. With line ends at 2 and 5, a top at 6 moves to 3.
    Reader.TopOffset = line_start(start - 1);
    --Reader.TopLine;
  }
}

uint8_t Is_skipped(int32_t i) {
  // Skipping read messages takes the place of the filters, which are not looked at while it is on.
  if (Config.SkipReadMessages != 0) return (MessageFlags[static_cast<std::size_t>(i)] & FlagRead) ? 1 : 0;
  if (BbsRecord.BbsFilterCount == 0 || BbsFilters.empty()) return 0;
  // The reader's own messages.dat: a run of filtered messages opens no file per message.
  const int32_t block = Packet.MessageIndex[static_cast<std::size_t>(i)].Block;
  QwkHeader header;
  // A header that cannot be read counts as not skipped, so the message stays reachable.
  if (!Reader.MessagesFile.is_open() || !Read_message_header(Reader.MessagesFile, block, header)) return 0;
  for (const BbsFilter& filter : BbsFilters)
    if (Filter_matches(filter, header, block)) return 1;
  return 0;
}

// Does nothing on the last message. Leave_message needs the old number, so it comes before the
// step. The walk ends at the last message even if that one should be skipped: from 1 of 0..4 with
// 2 to 4 filtered it lands on 4.
void Next_message() {
  if (Reader.CurrentMessage >= Last_message()) return;
  Leave_message(Reader.CurrentMessage);
  ++Reader.CurrentMessage;
  while (Reader.CurrentMessage < Last_message() && Is_skipped(Reader.CurrentMessage)) ++Reader.CurrentMessage;
  Load_message();
}

// The mirror of Next_message; message 0 is shown even when it should be skipped.
void Previous_message() {
  if (Reader.CurrentMessage <= 0) return;
  Leave_message(Reader.CurrentMessage);
  --Reader.CurrentMessage;
  while (Reader.CurrentMessage > 0 && Is_skipped(Reader.CurrentMessage)) --Reader.CurrentMessage;
  Load_message();
}

void Run_screensaver() {
  Text_background(0);
  Program.ScreensaverArmed = 0;
  Clear_screen();
  // The key that ends the saver is used up here and does not reach Handle_key.
  Read_key();
  Skip_second_key();
  if (Config.ScreensaverDelayMinutes > 0) Program.ScreensaverArmed = 1;
  Clear_text_tail();
  Draw_text();
  Draw_header();
}

void Run_reader(int first) {
  // The walks over the headers and the searches share one map of messages.dat while the packet is open.
  MessagesMapHold hold;
  if (!Reader.MessagesFile.open("messages.dat", DosFile::Mode::Read))
    Run_time_error("open", Current_directory() + "/messages.dat");
  // Closing a packet leaves the flag at 1, so without this the loop would not start for the next
  // one.
  Reader.ReaderQuit = 0;
  if (first == 1) {
    Count_personal_mail();
  } else {
    if (Reader.PersonalCount > MaxPersonalCount) {
      Reader.PersonalCount = 0;
      Reader.PersonalTotal = 0;
    }
    Build_personal_table();
  }
  Load_message();
  // Comes after Load_message, which redraws the whole screen and would wipe the greeting.
  if (first == 1) Greet();
  Draw_header();

  while (Reader.ReaderQuit == 0) {
    if (Config.ScreensaverDelayMinutes > 0) Program.ScreensaverArmed = 1;
    Program.IdleTicks = 0;
    Program.ScreensaverDue = 0;
    Program.HelpContext = 0;
    Wait_for_key();
    uint8_t key = Read_key();
    // Disarmed while the key is carried out, and armed again at the top of the loop, so the idle
    // time counts only while the reader itself waits.
    Program.ScreensaverArmed = 0;
    Program.IdleTicks = 0;
    Program.ScreensaverDue = 0;
    Handle_key(key);
    Draw_percent();
  }

  // The packet's tables and the text are emptied on leaving; Is_skipped and the moves between
  // messages must not be called until a packet is loaded again.
  Reader.MessagesFile.close();
  Packet.MessageIndex.clear();
  Packet.ConferenceTable.clear();
  Reader.TextBuffer.clear();
  Reader.LineColors.clear();
}
