// The conference lists. Each run works on its own list of Conference
// entries (number and name, in control.dat order) and a position: the
// highlighted entry, its line on the page and the first visible entry, all
// counted from 0. Message counts come from the packet model by number.
#include "reader/area_selection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qwk/packet_model.h"
#include "qwk/toreader_file.h"
#include "reader/area_change_dialog.h"
#include "reader/area_changes.h"
#include "reader/reader_screen.h"
#include "state/config_record.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

namespace {

constexpr int PageLines = 15;
constexpr int WindowWidth = 60;
constexpr int WindowHeight = 16;
constexpr int NameWidth = 40;
constexpr int AreasHelpTopic = 21;

// A stranger's table may hold numbers outside the counted range.
uint16_t Message_count(int number) {
  if (number < 0 || number > MaxConferenceNumber) return 0;
  return Packet.ConferenceMessageCounts[static_cast<std::size_t>(number)];
}

std::string Right_aligned(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The numbers take 3 columns, or as many as the longest of the list needs,
// the names standing one blank after them.
int Number_width(const std::vector<Conference>& entries) {
  std::size_t width = 3;
  for (const Conference& entry : entries) width = std::max(width, std::to_string(entry.Number).size());
  return static_cast<int>(width);
}

// Between the name (31 characters at most) and the count: "*" for a change
// waiting to be sent, the subscription after it (a all, p to you only, g
// to you and to all), R read-only, F forced.
constexpr int FlagsColumn = 43;

std::string Area_flags_text(int conference, const std::vector<AreaChange>& changes) {
  bool pending = false;
  const char subscribed = Subscription_after_changes(conference, changes, pending);
  const AreaFlags* flags = Area_flags(conference);
  std::string text = pending ? "*" : " ";
  text += subscribed;
  text += flags && flags->ReadOnly ? 'R' : ' ';
  text += flags && flags->Forced ? 'F' : ' ';
  return text;
}

// The lines show flags when the packet tells the user's areas or changes
// wait: read once a page.
struct FlagsView {
  bool Shown = false;
  std::vector<AreaChange> Changes;
};

FlagsView Current_flags() {
  FlagsView view;
  view.Changes = Load_area_changes();
  view.Shown = Areas.Toreader || !view.Changes.empty();
  return view;
}

void Draw_line(int left, int row, const Conference& entry, bool highlighted, int number_width,
               const FlagsView& flags) {
  Text_color(highlighted ? Config.WindowHighlight : Config.WindowFg);
  // Padded to the name's column so a longer number leaves no digit
  // behind when a shorter one takes its line.
  const std::size_t width = static_cast<std::size_t>(number_width);
  Write_at(left + 3, row, Padded("#" + Right_aligned(entry.Number, width), width + 2));
  Write_at(left + 5 + number_width, row, Padded(entry.Name.str(), NameWidth));
  Write_at(left + 52, row, std::to_string(Message_count(entry.Number)) + "  ");
  if (flags.Shown) Write_at(left + FlagsColumn, row, Area_flags_text(entry.Number, flags.Changes));
}

// The page always has lines entries to show: lines is at most the count
// and first at most count - lines.
void Draw_page(int left, int top, const std::vector<Conference>& entries, int cursor, int first,
               int lines, int number_width) {
  Wait_retrace();
  const FlagsView flags = Current_flags();
  for (int k = 0; k < lines; ++k) {
    Draw_line(left, top + 1 + k, entries[static_cast<std::size_t>(first + k)], first + k == cursor, number_width,
              flags);
  }
}

// The shared window and key loop; highlight is an index into entries.
int Run_list(int left, int top, const std::vector<Conference>& entries, int highlight, const std::string& title) {
  // A stranger's control.dat may list up to 65536 conferences: all are offered.
  const int count = static_cast<int>(entries.size());
  const int lines = count < PageLines ? count : PageLines;
  // A current conference without messages listed after the last one that
  // has them would point past the end: the last entry takes the highlight.
  if (highlight >= count) highlight = count > 0 ? count - 1 : 0;

  int cursor = highlight;
  int row = highlight % PageLines;
  int first = cursor - row;
  if (first + lines > count) {
    first = count - lines;
    row = cursor - first;
  }

  const int number_width = Number_width(entries);
  auto draw_window = [&] {
    Draw_window(left, top, left + WindowWidth, top + WindowHeight, Config.WindowBg, Config.WindowFg, title);
    // The keys of area changes, in the bottom frame, where the BBS takes them.
    if (Areas.Toreader) {
      const std::string keys = " [ins] add  [p] to you only  [del] drop  [r] reset ";
      Write_at(left + (WindowWidth + 1 - static_cast<int>(keys.size())) / 2, top + WindowHeight, keys);
    }
    Draw_page(left, top, entries, cursor, first, lines, number_width);
  };
  draw_window();
  for (;;) {
    uint8_t key = Read_key();
    // Help and the questions of area changes cover more than the list:
    // the reader comes back under it.
    if (key == Key::F1) {
      Open_help(AreasHelpTopic);
      Redraw_screen();
      draw_window();
      continue;
    }
    if (count > 0 && Area_change_key(key, entries[static_cast<std::size_t>(cursor)].Number)) {
      Redraw_screen();
      draw_window();
      continue;
    }
    if (List_key(cursor, row, first, count, lines, key) != 0)
      Draw_page(left, top, entries, cursor, first, lines, number_width);
    if (key == Key::Esc) return -1;
    // An empty list has nothing to choose: Enter cancels.
    if (key == Key::Enter) return count > 0 ? entries[static_cast<std::size_t>(cursor)].Number : -1;
  }
}

// Every conference control.dat lists.
int Full_list(int left, int top, int current, const std::string& title) {
  int highlight = 0;
  for (std::size_t i = 0; i < Packet.ConferenceTable.size(); ++i) {
    if (Packet.ConferenceTable[i].Number == current) {
      highlight = static_cast<int>(i);
      break;
    }
  }
  return Run_list(left, top, Packet.ConferenceTable, highlight, title);
}

}  // namespace

int Area_jump_list(int left, int top, int current) {
  std::vector<Conference> entries;
  int highlight = 0;
  for (const Conference& entry : Packet.ConferenceTable) {
    // Noted before copying, so a current conference without messages
    // leaves the highlight on the next one that has them.
    if (entry.Number == current) highlight = static_cast<int>(entries.size());
    if (Message_count(entry.Number) != 0) entries.push_back(entry);
  }
  return Run_list(left, top, entries, highlight, "");
}

int Select_conference(int left, int top, int current) { return Full_list(left, top, current, "Select a conference"); }

int Area_list(int left, int top, int current) { return Full_list(left, top, current, "Areas"); }
