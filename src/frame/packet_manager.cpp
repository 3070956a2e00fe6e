// The packet manager: the list of stored packets the program starts in and
// comes back to, with opening, deleting, fetching new packets, help, the
// shell, the Setup screens, the mail run and quitting. One call is one pass; "restart"
// starts it over.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/connections_screen.h"
#include "frame/dos_shell.h"
#include "frame/mail_call_screen.h"
#include "frame/manager_setup.h"
#include "frame/open_packet.h"
#include "frame/packet_import.h"
#include "frame/packet_list.h"
#include "frame/program.h"
#include "host/dos_files.h"
#include "host/video.h"
#include "records/packet_info.h"
#include "replies/reply_packet.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "tools/help_viewer.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int ListRows = 16;
// The list fills rows 8 to 23. Handle_key has the numbers 15 and 16 written out for the last row
// and the row count, so they must change together with ListRows.
constexpr int FirstListRow = 8;

void Draw_frame() {
  Text_color(Config.ManagerFg);
  Text_background(Config.ManagerBg);
  Clear_screen();
  Text_color(Config.ManagerTitleFg);
  Text_background(Config.ManagerTitleBg);
  Write_at(1, 1, std::string(160, ' '));
  Write_at(4, 1, std::string(ProgramName) + " " + ProgramVersion);
  Write_at(31, 2, "* Packet Manager *");
}

// Repaints all sixteen rows from ListTop on; rows past the end of the list are written as blanks,
// so nothing of a longer view stays behind.
void Draw_rows(const std::vector<PacketListEntry>& list) {
  Wait_retrace();
  for (int r = 0; r < ListRows; ++r) {
    std::size_t i = static_cast<std::size_t>(Program.ListTop + r);
    // The highlight follows ListSelected, not ListRow. It is on the screen only while ListSelected
    // lies within the sixteen entries from ListTop, which the movement keys see to by keeping
    // ListSelected = ListTop + ListRow.
    bool selected = static_cast<int>(i) == Program.ListSelected;
    Text_color(selected ? Config.ManagerHighlight : Config.ManagerFg);
    Text_background(Config.ManagerBg);
    std::string row = i < list.size() ? Packet_row(list[i]) : std::string(80, ' ');
    for (int column = 1; column <= 80; ++column)
      Video.at(column, FirstListRow + r) = Cp437_cell(static_cast<uint8_t>(row[static_cast<std::size_t>(column - 1)]), TextAttr);
  }
}

void Draw_list_screen(const std::vector<PacketListEntry>& list) {
  Text_color(Config.ManagerHighlight);
  Text_background(Config.ManagerBg);
  std::string help = "[esc] - quit * [c] - call * [d] - check downloads * [del] - delete * [s] - setup";
  for (int column = 1; column <= 80; ++column) Video.at(column, 25) = Cell{' ', TextAttr};
  // The help text is exactly 80 characters, so 40 - 40 gives 0 and max lifts the start to column
  // 1. A longer text would run past the row.
  int start = std::max(1, 40 - static_cast<int>(help.size()) / 2);
  for (std::size_t k = 0; k < help.size(); ++k)
    Video.at(start + static_cast<int>(k), 25) = Cp437_cell(static_cast<uint8_t>(help[k]), TextAttr);
  Text_color(Config.ManagerFg);
  Write_centered("- Select mail packet - ", 4);
  Write_at(4, 6, "File name     Size       Date     Fr/To  Read  BBS name");
  std::size_t longest = 8;
  for (const auto& e : list) longest = std::max(longest, e.BbsName.size());
  // The BBS name starts 47 characters into the heading, at column 4 + 47 = 51, where Packet_row
  // puts it too. The line reaches to the end of the longest name, or of the heading's own 8
  // letters.
  Write_at(4, 7, std::string(47 + longest, '\xC4'));
  Draw_rows(list);
}

// The "-- No mail --" screen; true when the pass should start over.
bool No_mail() {
  Text_color(Config.ManagerFg);
  Text_background(Config.ManagerBg);
  Write_centered("-- No mail --", 6);
  Write_centered("There are no mail packets to be read in PACKET directory.", 10);
  Write_centered("Press D to check download directory or anything else to quit.", 11);
  Write_centered("Press S for setup or F1 for help.", 12);
  Write_centered("Press C to call your BBSes, N for their connections.", 13);
  uint8_t key = Read_key();
  // With Alt or Ctrl held no letter counts, and the key is handled as any other key: it quits.
  if (Alt_pressed() || Ctrl_pressed()) key = 0;
  // A new user's way to put the directories right, or to read what to do.
  switch (key) {
    // True makes PacketManager read the directory again, so a packet just imported shows up at
    // once.
    case 'd': Check_downloads_window(); return true;
    case 's':
    case 'S': Manager_setup_menu(); return true;
    case 'c':
    case 'C': Mail_call_screen(); return true;
    case 'n':
    case 'N': Connections_screen(); return true;
    case Key::F1: Show_help(10); return true;
    default: Program.QuitRequested = 1; return false;
  }
}

void Crash_notice() {
  // The start of a reply that was never whole is no reply left behind.
  Drop_unfinished_replies();
  // Looked at again after the drop above: if only unfinished replies were there, nothing is left
  // to recover and no notice is due.
  if (Find_files(Config.RepWorkDir, "*.*").empty()) return;
  auto markers = Find_files(Config.RepWorkDir, "*.id");
  // The marker's name before its dot tells the user which packet to open: ABC.id gives "ABC.*".
  // Without a marker the id is empty and the notice names none.
  std::string id = markers.empty() ? "" : markers.front().Name.substr(0, markers.front().Name.find('.'));
  Draw_window(15, 7, 65, 14, Config.WindowBg, Config.WindowFg, "");
  Text_color(Config.WindowFg);
  Write_centered("* Reply packet already open *", 8);
  Write_centered("Zantrel probably crashed last time and left", 9);
  Write_centered("replies unsaved. They are still stored on the", 10);
  Write_centered("hard disk, but need to be recovered.", 11);
  Write_centered("Open a " + id + " mailpacket (" + id + ".*)", 12);
  Write_centered("and select alternative 1.", 13);
  Read_key();
  Skip_second_key();
}

// Keeps ListSelected = ListTop + ListRow. At the top of the view the list scrolls instead:
// selected 5, top 5, row 0 becomes selected 4, top 4, row 0. On the first packet nothing happens.
void Move_up() {
  if (Program.ListSelected > 0) {
    --Program.ListSelected;
    if (--Program.ListRow < 0) {
      --Program.ListTop;
      Program.ListRow = 0;
    }
  }
}

// Asks, then deletes the selected packet.
void Delete_selected(const std::vector<PacketListEntry>& list) {
  const std::string name = list[static_cast<std::size_t>(Program.ListSelected)].FileName.str();
  Draw_window(10, 10, 70, 14, Config.WindowBg, Config.WindowFg, "");
  Write_centered("Do you really want to delete " + name + "? (y/N)", 12);
  uint8_t key = Read_key();
  Skip_second_key();
  if (key != 'y' && key != 'Y') return;
  if (int error = Delete_packet(name)) {
    Draw_window(10, 10, 70, 14, Config.WindowBg, Config.WindowFg, "");
    Write_centered(Failure_text("Cannot delete " + name, name, error), 12);
    Read_key();
    Skip_second_key();
    return;
  }
  int n = static_cast<int>(list.size());
  // The list passed in still counts the deleted packet. Normally the next packet moves into the
  // selected place; after the last one there is none, so the selection steps up. A sole packet
  // needs no step, as the empty list leads to No_mail.
  if (Program.ListSelected == n - 1 && Program.ListSelected > 0) Move_up();
}

// Redraw stays in the key loop and repaints the rows only. Restart rebuilds the list from the
// directory and draws the whole screen. End leaves PacketManager, and Zantrel_main calls it again
// unless QuitRequested is set.
enum class After { Redraw, Restart, End };

// Carries out one key and tells PacketManager how to go on. The references change the position in
// Program itself, so it outlives the pass. The movement keys rely on a list that is not empty and
// keep selected = top + row, with row from 0 to 15.
After Handle_key(uint8_t key, const std::vector<PacketListEntry>& list) {
  const int n = static_cast<int>(list.size());
  int32_t& selected = Program.ListSelected;
  int32_t& row = Program.ListRow;
  int32_t& top = Program.ListTop;
  if (Alt_pressed() && key == 164) {  // Alt-J
    Dos_shell();
    return After::Restart;
  }
  if (Alt_pressed() && key == 173) {  // Alt-X
    Program.QuitRequested = 1;
    return After::End;
  }
  // Comes before the letters are looked at, so that Alt or Ctrl with a letter does not start that
  // letter's command.
  if (Alt_pressed() || Ctrl_pressed()) return After::Redraw;
  if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
  switch (key) {
    case Key::Down:
      if (selected < n - 1) {
        ++selected;
        if (++row > 15) {
          ++top;
          row = 15;
        }
      }
      return After::Redraw;
    case Key::Up: Move_up(); return After::Redraw;
    case Key::Home:
      if (selected > 0) selected = row = top = 0;
      return After::Redraw;
    case Key::End:
      if (selected < n - 1) {
        selected = n - 1;
        // With 40 packets top is 24 and the last one, 39, stands on row 15. With fewer than 16,
        // top stays 0.
        top = std::max(n - 16, 0);
        row = selected - top;
      }
      return After::Redraw;
    case Key::PgUp:
      if (selected > 0) {
        // Moves half a view. Selected 20 on row 5 becomes 12; the row would be -3, so it stops at
        // 0 and top becomes 12.
        selected = std::max(selected - 8, 0);
        row = std::max(row - 8, 0);
        top = selected - row;
      }
      return After::Redraw;
    case Key::PgDn:
      if (selected < n - 1) {
        selected = std::min(selected + 8, n - 1);
        row += 8;
        // Past the bottom the row wraps and the view scrolls: from selected 10 on row 10, row 18
        // becomes 3 and top is 18 - 3 = 15.
        if (row > 15) row -= 15;
        top = selected - row;
        // Keeps the last view full: with 40 packets, selected 38 on row 3 would put top at 35, so
        // top becomes 24 and row 14. In a list shorter than 16, n - 16 is negative, which the next
        // test puts back to 0.
        if (top > n - 16) {
          top = n - 16;
          row = selected - top;
        }
        if (top < 0) {
          top = 0;
          row = selected;
        }
      }
      return After::Redraw;
    // Restarts even when the user says no, because the question's window has covered part of the
    // list.
    case Key::Del: Delete_selected(list); return After::Restart;
    case 'd': Check_downloads_window(); return After::Restart;
    case Key::Enter:
    case ' ': {
      std::string name = list[static_cast<std::size_t>(selected)].FileName.str();
      // False ends only this pass; unless QuitRequested has been set, Zantrel_main begins another
      // with a fresh list.
      return Open_packet(name) ? After::Restart : After::End;
    }
    case Key::Esc: Program.QuitRequested = 1; return After::End;
    case Key::F1: Show_help(10); return After::Restart;
    case 's': Manager_setup_menu(); return After::Restart;
    case 'c': Mail_call_screen(); return After::Restart;
    case 'n': Connections_screen(); return After::Restart;
    default: return After::Redraw;
  }
}

}  // namespace

void PacketManager() {
  for (;;) {
    Cursor_off();
    std::vector<PacketListEntry> list;
    // Count_dir_files also stops the program with a reason when PacketDir cannot be entered,
    // rather than letting it pass for a directory without mail.
    if (Count_dir_files(Config.PacketDir) > 0) list = Build_packet_list();
    Draw_frame();
    if (list.empty()) {
      if (No_mail()) continue;
      return;
    }
    // The position is kept between visits; a shorter list brings it back in.
    int n = static_cast<int>(list.size());
    if (Program.ListSelected > n - 1) {
      Program.ListSelected = n - 1;
      Program.ListTop = std::max(n - 16, 0);
      Program.ListRow = Program.ListSelected - Program.ListTop;
    }
    // Replies whose packet reached UploadDir before the run stopped were
    // sent; the rest of an interrupted unpacking or clean-up is no stranded
    // reply either.
    Finish_interrupted_send();
    Drop_interrupted_copy();
    // Checked only after the two clean-ups above, so that what they remove does not raise the
    // notice.
    if (!Find_files(Config.RepWorkDir, "*.*").empty()) {
      Crash_notice();
      Draw_frame();  // the notice's window goes with it
    }
    Draw_list_screen(list);
    After after = After::Redraw;
    while (after == After::Redraw) {
      uint8_t key = Read_key();
      after = Handle_key(key, list);
      if (after == After::Redraw) Draw_rows(list);
    }
    if (after == After::End) return;
  }
}
