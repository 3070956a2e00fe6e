/*
 * Builds one fixed ANSI screen as a byte string, appended piece by piece. A piece starts from the
 * cursor and colours that the pieces before it left, so adding or dropping a row moves what the
 * relative steps land on and what the absolute positions overwrite. The closing words stand a
 * second time in Last_advertisement_line, and the two must be changed together.
 */
#include "support/ansi_picture.h"

namespace {

std::string Times(int count, const std::string& text) {
  std::string out;
  for (int k = 0; k < count; ++k) out += text;
  return out;
}

}  // namespace

std::string Bbs_advertisement() {
  const std::string esc = "\x1b[";
  std::string p;
  // A double box across all 80 columns: its rows end on the 80th cell.
  p += esc + "2J" + esc + "1;33;44m\xC9" + Times(78, "\xCD") + "\xBB\n";
  // The text ends in column 26; K fills the rest of the row with the background, and 79C
  // overshoots but stops at column 80, so the border lands there whatever the text's length.
  p += "\xBA" + esc + "0;1;37;44m   THE DIGITAL DUNGEON   " + esc + "K" + esc + "79C" + esc + "1;33m\xBA\n";
  p += "\xBA" + esc + "0;36;44m 300-33600 bps * open 24 hours * sysop Grue" + esc + "K" + esc + "79C" + esc + "1;33m\xBA\n";
  p += esc + "1;33;44m\xC8" + Times(78, "\xCD") + "\xBC" + esc + "0m\n";
  p += "\n";
  p += esc + "1;31m\xDB\xDB\xDB" + esc + "0;31m\xB2\xB1\xB0 " + esc + "1;32;42m ONLINE GAMES " + esc + "0m and " + esc +
       "1mfiles" + esc + "22m for everyone\n";
  // Saved, moved down and back, restored.
  p += esc + "s" + esc + "35msaved" + esc + "3B" + esc + "5D" + esc + "1;35mbelow" + esc + "ubacked\n";
  // An absolute position, then up and back from it.
  p += esc + "12;30H" + esc + "1;37;41m CALL NOW! " + esc + "0m" + esc + "2A" + esc + "10D" + esc + "36mup\n";
  // A row of half blocks that runs on into the next row.
  p += esc + "0;34m" + Times(80, "\xDC") + esc + "1mcontinued\n";
  p += esc + "1;36;44m" + Times(80, "\xB1") + "\n";
  p += esc + "0mafter the" + esc + "41m\t" + esc + "0mfull row\n";
  p += esc + "33mjunk junk junk" + esc + "15;6H" + esc + "K" + esc + "32mok\n";
  // The two backspaces step from behind the last blank onto the x, so the cells read boX.
  p += esc + "0;1m\xDA\xC4\xC4\xC4\xBF " + esc + "0;37;41m box \b\bX" + esc + "0m\n";
  const char* menu[] = {"Message areas", "File areas", "Door games", "Who is online", "Bulletins", "Chat with Grue",
                        "New files", "Goodbye"};
  int colour = 1;
  for (const char* item : menu) {
    p += esc + "1;3" + std::to_string(colour) + "m  (" + std::string(1, item[0]) + ") " + esc + "0;3" +
         std::to_string(colour % 7 + 1) + "m" + item + "\n";
    // Runs from 1 to 7 and starts over: the seventh item has 37 for its letter and 31 for its
    // name, the eighth has 31 and 32 again.
    colour = colour % 7 + 1;
  }
  p += esc + "1;30m" + Times(40, "\xC4") + "\n";
  p += esc + "0;33;40mzzzzzzzzzzzzzzzz\n";
  p += "zzzzzzzzzz" + esc + "A" + esc + "4D" + esc + "J" + esc + "1;37mtail\n";
  p += esc + "0;1;34;47m Telnet: dungeon.example.org " + esc + "0m\n";
  p += "\n";
  p += esc + "1;35mSee you online!" + esc + "0m";
  return p;
}

const char* Last_advertisement_line() { return "See you online!"; }
