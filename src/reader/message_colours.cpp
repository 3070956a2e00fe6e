/*
 * Splits a text into its plain bytes and a colour for each of them. A single pass carries the
 * current Sgr state: a byte copied out gets the colour of that state, a sequence ending in m
 * changes it, and other control sequences are dropped without effect. Text and colours grow
 * together, so an index means the same byte in both.
 */
#include "reader/message_colours.h"

namespace {

// ANSI colour numbers 0..7 as the PC's.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int Foreground = -1, Background = -1;  // ANSI 0..7, -1 the message's own
  bool Bold = false, Blink = false, Reverse = false;

  bool plain() const { return Foreground < 0 && Background < 0 && !Bold && !Blink && !Reverse; }

  // Foreground takes bits 0 to 3, background bits 4 to 6 and blink bit 7. Bold red on background 1
  // gives 12 | 1 << 4 = 0x1C; with Reverse the colours swap but the brightness stays in front,
  // giving 0x49.
  uint16_t colour(uint8_t background) const {
    if (plain()) return LineColour;
    int fg = (Foreground < 0 ? 7 : PcColour[Foreground]) + (Bold ? 8 : 0);
    int bg = Background < 0 ? background & 7 : PcColour[Background];
    if (Reverse) {
      int swap = fg & 7;
      fg = bg + (fg & 8);
      bg = swap;
    }
    return static_cast<uint16_t>(fg | (bg << 4) | (Blink ? 0x80 : 0));
  }

  void apply(int p) {
    if (p == 0) *this = Sgr{};
    else if (p == 1) Bold = true;
    else if (p == 5) Blink = true;
    else if (p == 7) Reverse = true;
    else if (p == 22) Bold = false;
    else if (p == 25) Blink = false;
    else if (p == 27) Reverse = false;
    else if (p >= 30 && p <= 37) Foreground = p - 30;
    else if (p == 39) Foreground = -1;
    else if (p >= 40 && p <= 47) Background = p - 40;
    else if (p == 49) Background = -1;
  }
};

}  // namespace

bool Has_ansi_sequences(std::string_view text) { return text.find("\x1b[") != std::string::npos; }

std::string Take_ansi_colours(const std::string& text, uint8_t background, std::vector<uint16_t>& colours) {
  std::string out;
  out.reserve(text.size());
  colours.clear();
  colours.reserve(text.size());
  Sgr sgr;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') {
      out += text[i++];
      colours.push_back(sgr.colour(background));
      continue;
    }
    // A control sequence: parameters, then one final byte; cut off at the
    // text's end, it is dropped all the same.
    std::size_t j = i + 2;
    int params[16];
    int count = 0, value = -1;
    for (; j < text.size(); ++j) {
      char c = text[j];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
        // The cap keeps a long run of digits from overflowing the int.
        if (value > 9999) value = 9999;
      } else if (c == ';') {
        if (count < 16) params[count++] = value < 0 ? 0 : value;
        value = -1;
      } else if (c >= 0x40 && c <= 0x7E) {
        break;
      } else if (c < 0x20 || c > 0x3F) {
        break;  // not a sequence after all: the byte stays text
      }
    }
    if (j < text.size() && text[j] == 'm') {
      // The last parameter has no semicolon after it; an empty one counts as 0, so ESC [ m resets
      // the state.
      if (count < 16) params[count++] = value < 0 ? 0 : value;
      for (int k = 0; k < count; ++k) sgr.apply(params[k]);
    }
    // Only a final byte belongs to the sequence; another byte that stopped the scan is looked at
    // afresh in the next round.
    if (j < text.size() && text[j] >= 0x40 && text[j] <= 0x7E) ++j;
    i = j;
  }
  return out;
}
