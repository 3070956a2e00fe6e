// The console field's state is the text and p, the number of its characters
// left of the terminal's cursor. The terminal line shows the text from the
// column where the field started; every edit rewrites only the tail from the
// edit position and then backs the cursor up to p.
#include "ui/console_field.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/backend.h"
#include "host/video.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"

namespace {

constexpr int MaxFieldLength = 255;

void Write(const std::string& text) {
  if (!text.empty()) Current_backend().console_write(text);
}

std::string Back(std::size_t count) { return std::string(count, '\b'); }

// Rewrites the line from position `from` (where the cursor is) to the end,
// blanks `erased` cells a deletion left behind, and returns the cursor to p.
void Redraw_tail(const std::string& text, std::size_t from, std::size_t p, std::size_t erased) {
  std::string tail = text.substr(from) + std::string(erased, ' ');
  Write(tail + Back(from + tail.size() - p));
}

// Help is full screen: it takes the terminal for the time it is open and
// gives the console back as it was, with the field's line and cursor.
void Console_help() {
  Backend& backend = Current_backend();
  VideoMemory console = Video;
  Reset_video();
  backend.start_screen(Video.Rows);
  Open_help(Program.HelpContext);
  backend.stop_screen();
  Video = console;
}

}  // namespace

std::string Console_text_field(int maxLength, const std::string& initial) {
  std::size_t limit = static_cast<std::size_t>(std::clamp(maxLength, 0, MaxFieldLength));
  std::string text = initial;
  std::size_t p = text.size();
  Write(text);
  for (;;) {
    KeyPress key = Current_backend().console_read_key();
    if (key.Ctrl) continue;
    uint8_t code = key.Code;
    if (code >= 32 && code <= 165) {
      if (text.size() >= limit) continue;
      text.insert(p, 1, static_cast<char>(code));
      Redraw_tail(text, p, p + 1, 0);
      ++p;
      continue;
    }
    switch (code) {
      case Key::Enter: return text;
      case Key::Esc:
      case Key::Tab: {
        // The line shows the answer that counts: the initial text again.
        std::size_t shown = text.size();
        Write(Back(p));
        Redraw_tail(initial, 0, initial.size(), shown > initial.size() ? shown - initial.size() : 0);
        return initial;
      }
      case Key::Backspace:
        if (p > 0) {
          text.erase(p - 1, 1);
          --p;
          Write("\b");
          Redraw_tail(text, p, p, 1);
        }
        break;
      case Key::Del:
        if (p < text.size()) {
          text.erase(p, 1);
          Redraw_tail(text, p, p, 1);
        }
        break;
      case Key::Left:
        if (p > 0) {
          Write("\b");
          --p;
        }
        break;
      case Key::Right:
        if (p < text.size()) {
          Write(text.substr(p, 1));
          ++p;
        }
        break;
      case Key::Home:
        Write(Back(p));
        p = 0;
        break;
      case Key::End:
        Write(text.substr(p));
        p = text.size();
        break;
      case Key::F1: Console_help(); break;
      default: break;
    }
  }
}
