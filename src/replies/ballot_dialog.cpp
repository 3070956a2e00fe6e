// The window spans (6, 3) to (74, 3 + answers + 4): the question on its
// first row, one answer a row below it, the keys on its last row but one.
#include "replies/ballot_dialog.h"

#include <algorithm>
#include <bit>
#include <string>

#include "host/charsets.h"
#include "qwk/long_headers.h"
#include "qwk/poll_text.h"
#include "state/config_record.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int Top = 3;
constexpr int VotesHelpTopic = 71;
constexpr int Width = 64;

// Converted before it is cut, so that Width counts characters on the screen and not UTF-8 bytes.
std::string Shown(const VotingSection& poll, const std::string& text) {
  return Text_in_cp437(text, poll.Utf8 ? TextCharset::Utf8 : TextCharset::Cp437).substr(0, Width);
}

void Draw_answers(const VotingSection& poll, uint32_t ticked, int cursor) {
  for (std::size_t i = 0; i < poll.Answers.size(); ++i) {
    Text_color(static_cast<int>(i) == cursor ? Config.WindowHighlight : Config.WindowFg);
    Text_background(Config.WindowBg);
    std::string row = std::string(ticked & (1u << i) ? "[x] " : "[ ] ") + std::to_string(i + 1) + ". " +
                      Shown(poll, poll.Answers[i]);
    // Blanks up to Width overwrite what the row held before. The box and number count too: "[x] 1.
    // " takes 7 columns, which leaves 57 for the answer.
    row.resize(Width, ' ');
    Write_at(8, Top + 2 + static_cast<int>(i), row);
  }
}

}  // namespace

uint32_t Ballot_dialog(const VotingSection& poll) {
  const int answers = static_cast<int>(poll.Answers.size());
  const int most = Poll_max_votes(poll);
  // With 4 answers the bottom is row 11: the answers take rows 5 to 8 and the keys row 10.
  const int bottom = Top + answers + 4;
  auto draw_window = [&] {
    Draw_window(6, Top, 74, bottom, Config.WindowBg, Config.WindowFg, "Vote");
    Write_at(8, Top + 1, Shown(poll, poll.Subject));
    Write_centered("[space] - choose  *  [enter] - vote  *  [esc] - cancel", bottom - 1);
  };
  draw_window();
  uint32_t ticked = 0;
  int cursor = 0;
  for (;;) {
    // Drawn anew before each key, so the cases below only change ticked and cursor; the frame and
    // question need draw_window again after help has covered them.
    Draw_answers(poll, ticked, cursor);
    const uint8_t key = Read_key();
    switch (key) {
      case Key::Esc: return 0;
      case Key::F1:
        Open_help(VotesHelpTopic);
        draw_window();
        break;
      case Key::Up: cursor = std::max(cursor - 1, 0); break;
      case Key::Down: cursor = std::min(cursor + 1, answers - 1); break;
      case ' ': {
        const uint32_t bit = 1u << cursor;
        // An empty answer in the middle of the list is no choice.
        if (poll.Answers[static_cast<std::size_t>(cursor)].empty()) break;
        // The limit holds only for a new tick: with 2 of 2 ticked, a third is refused, but either
        // of the two can still be cleared.
        if (!(ticked & bit) && std::popcount(ticked) >= most) {
          Show_status(most == 1 ? "This poll takes one answer." : "This poll takes " + std::to_string(most) + " answers at most.");
          break;
        }
        ticked ^= bit;
        // Clears the message an earlier refusal may have left.
        Show_status("");
        break;
      }
      case Key::Enter:
        // On an empty answer with nothing ticked, Enter does nothing and the window stays open, so
        // a result of 0 always means Esc.
        if (ticked == 0 && !poll.Answers[static_cast<std::size_t>(cursor)].empty()) ticked = 1u << cursor;
        if (ticked != 0) return ticked;
        break;
      default: break;
    }
  }
}
