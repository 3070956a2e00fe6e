/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the key codes and the Alt and Ctrl flags
 * that come out. Bytes go in through feed(); next(true) hands out keys that are already certain,
 * while next(false) forces a decision on bytes still held because more might have followed. Keys()
 * drains the decoder both ways and turns each key into text, the form in which the tables state
 * their expectations. One table holds input decided at once, the other beginnings that must wait,
 * and further tests split a key between two reads and overrun a sequence. A fresh decoder for each
 * row keeps leftovers from reaching the next.
 */
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A key as "code", with "+Alt" and "+Ctrl" when those were held.
std::string Show(KeyPress k) {
  // Text makes failures readable: code 243 with Ctrl held shows as "243+Ctrl". A flag set wrongly
  // changes the text, so it fails the comparison as surely as a wrong code.
  return std::to_string(k.Code) + (k.Alt ? "+Alt" : "") + (k.Ctrl ? "+Ctrl" : "");
}

std::string Plain(int code) { return std::to_string(code); }
std::string Alt(int code) { return std::to_string(code) + "+Alt"; }
std::string Ctrl(int code) { return std::to_string(code) + "+Ctrl"; }

// Every key the decoder gives for bytes that arrived at once; with
// settle, also what it decides once nothing more follows.
std::vector<std::string> Keys(KeyDecoder& decoder, bool settle) {
  // Each loop ends at the first empty result. The settling loop comes second, so keys that are
  // already complete are taken before anything held is forced.
  std::vector<std::string> keys;
  while (auto k = decoder.next(true)) keys.push_back(Show(*k));
  if (settle)
    while (auto k = decoder.next(false)) keys.push_back(Show(*k));
  return keys;
}

// Keys without a character are expected as their PC scan code plus 128, kept to one byte: Up is 72
// + 128 = 200, and F11 is 133 + 128 = 261, which wraps to 5. Typed characters are expected in
// CP437, so the UTF-8 bytes C3 A4 become 0x84. Some literals are split, as in "\x1b" "B", because
// a hex escape would otherwise swallow a following hex digit.
struct Case {
  const char* Terminal;
  std::string Bytes;
  std::vector<std::string> Expected;
};

// Whole keys: decoded as they arrive, nothing left waiting.
const Case Complete[] = {
    {"xterm Up", "\x1b[A", {Plain(200)}},
    {"xterm Down", "\x1b[B", {Plain(208)}},
    {"xterm Right", "\x1b[C", {Plain(205)}},
    {"xterm Left", "\x1b[D", {Plain(203)}},
    {"xterm application Up", "\x1bOA", {Plain(200)}},
    {"xterm application Left", "\x1bOD", {Plain(203)}},
    {"xterm Home", "\x1b[H", {Plain(199)}},
    {"xterm application Home", "\x1bOH", {Plain(199)}},
    {"Linux console Home", "\x1b[1~", {Plain(199)}},
    {"rxvt/tmux Home", "\x1b[7~", {Plain(199)}},
    {"xterm End", "\x1b[F", {Plain(207)}},
    {"xterm application End", "\x1bOF", {Plain(207)}},
    {"Linux console End", "\x1b[4~", {Plain(207)}},
    {"rxvt/tmux End", "\x1b[8~", {Plain(207)}},
    {"PgUp", "\x1b[5~", {Plain(201)}},
    {"PgDn", "\x1b[6~", {Plain(209)}},
    {"Ins", "\x1b[2~", {Plain(210)}},
    {"Del", "\x1b[3~", {Plain(211)}},
    {"xterm F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Plain(187), Plain(188), Plain(189), Plain(190)}},
    {"xterm F5..F10",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {Plain(191), Plain(192), Plain(193), Plain(194), Plain(195), Plain(196)}},
    {"xterm F11 F12 wrap past 255", "\x1b[23~\x1b[24~", {Plain(5), Plain(6)}},
    {"Linux console F1..F5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {Plain(187), Plain(188), Plain(189), Plain(190), Plain(191)}},
    {"vt220 F1", "\x1b[11~", {Plain(187)}},
    {"Shift-Tab", "\x1b[Z", {Plain(143)}},
    {"Ctrl-Left", "\x1b[1;5D", {Ctrl(243)}},
    {"Ctrl-Right", "\x1b[1;5C", {Ctrl(244)}},
    {"Ctrl-End", "\x1b[1;5F", {Ctrl(245)}},
    {"Ctrl-Home", "\x1b[1;5H", {Ctrl(247)}},
    {"Ctrl-PgUp", "\x1b[5;5~", {Ctrl(4)}},
    {"Ctrl-PgDn", "\x1b[6;5~", {Ctrl(246)}},
    {"Ctrl-Up has no PC code", "\x1b[1;5A", {Ctrl(200)}},
    {"Alt-Up", "\x1b[1;3A", {Alt(200)}},
    {"Shift-F1", "\x1b[1;2P", {Plain(212)}},
    {"Shift-F10", "\x1b[21;2~", {Plain(221)}},
    {"Ctrl-F5", "\x1b[15;5~", {Ctrl(226)}},
    {"Alt-F4", "\x1b[1;3S", {Alt(235)}},
    {"Alt-x", "\x1bx", {Alt(173)}},
    {"Alt-B", "\x1b" "B", {Alt(176)}},
    {"Alt-1", "\x1b" "1", {Alt(248)}},
    {"Ctrl-A Ctrl-Q Ctrl-Z", "\x01\x11\x1a", {Ctrl(1), Ctrl(17), Ctrl(26)}},
    {"Tab Enter and Ctrl-J", "\t\r\n", {Plain(9), Plain(13), Ctrl(10)}},
    {"DEL and BS are Backspace", "\x7f\x08", {Plain(8), Plain(8)}},
    {"typed text", "aZ ~", {Plain('a'), Plain('Z'), Plain(' '), Plain('~')}},
    {"UTF-8 a o with umlauts, a with ring", "\xc3\xa4\xc3\xb6\xc3\xa5", {Plain(0x84), Plain(0x94), Plain(0x86)}},
    {"outside CP437 ignored", "\xe2\x82\xac" "a\xe3\x82\xa2", {Plain('a')}},
    {"a control glyph typed is no control key", "\xe2\x98\xba", {}},
    {"SS3 with a number no key has", "\x1bO5555555555555P" "x", {Plain('x')}},
    {"unknown CSI swallowed whole", "\x1b[200~x\x1b[?1;2c\x1b[1;5X", {Plain('x')}},
    {"keys run together", "ab\x1b[Ac\x1bOP", {Plain('a'), Plain('b'), Plain(200), Plain('c'), Plain(187)}},
    {"Esc before a sequence", "\x1b\x1b[A", {Plain(27), Plain(200)}},
    {"Esc then Enter", "\x1b\r", {Plain(27), Plain(13)}},
    {"Alt with a key the PC lacks", "\x1b.q", {Plain('q')}},
};

TEST(KeyDecoder, DecodesWholeKeysAsTheyArrive) {
  for (const Case& c : Complete) {
    KeyDecoder decoder;
    decoder.feed(c.Bytes);
    // Without settling, a complete sequence must not need the pause that tells a lone Esc from the
    // start of a longer key.
    EXPECT_EQ(Keys(decoder, false), c.Expected) << c.Terminal;
    EXPECT_TRUE(decoder.empty()) << c.Terminal;
  }
}

// Beginnings that wait for a following byte, and what they are when none comes.
const Case Settled[] = {
    {"lone ESC", "\x1b", {Plain(27)}},
    {"ESC ESC", "\x1b\x1b", {Plain(27), Plain(27)}},
    {"ESC O is Alt-O", "\x1bO", {Alt(152)}},
    {"ESC [ is Alt-[, nothing to type", "\x1b[", {}},
    {"sequence cut short", "a\x1b[1;5", {Plain('a')}},
    {"half a UTF-8 character", "b\xc3", {Plain('b')}},
};

TEST(KeyDecoder, HoldsAnUnfinishedKeyUntilNothingMoreComes) {
  for (const Case& c : Settled) {
    KeyDecoder decoder;
    decoder.feed(c.Bytes);
    std::vector<std::string> keys = Keys(decoder, false);
    // Something must still be held here; otherwise the decoder guessed too early and a late byte
    // would be misread.
    EXPECT_FALSE(decoder.empty()) << c.Terminal;
    // The keys of both phases are joined in order. For "a\x1b[1;5" the first phase gives 'a' and
    // the second drops the cut sequence, so its digits never appear as typed text.
    for (const auto& k : Keys(decoder, true)) keys.push_back(k);
    EXPECT_EQ(keys, c.Expected) << c.Terminal;
    EXPECT_TRUE(decoder.empty()) << c.Terminal;
  }
}

// The cuts fall at the points where a decoder could go wrong. "\x1b[" alone could be Alt-[, but
// with "[B" after it the bytes are the Linux console's F2, code 188.
TEST(KeyDecoder, JoinsAKeySplitAcrossReads) {
  struct Split {
    std::string First, Second;
    std::string Expected;
  };
  const Split splits[] = {
      {"\x1b[1;", "5C", Ctrl(244)}, {"\x1b", "[A", Plain(200)},   {"\x1b[", "[B", Plain(188)},
      {"\x1bO", "Q", Plain(188)},   {"\xc3", "\xb6", Plain(0x94)},
  };
  for (const Split& s : splits) {
    KeyDecoder decoder;
    decoder.feed(s.First);
    // The first half must yield nothing, since a key given out now could not be taken back when
    // the rest arrives.
    EXPECT_EQ(Keys(decoder, false), std::vector<std::string>{}) << s.Expected;
    decoder.feed(s.Second);
    EXPECT_EQ(Keys(decoder, false), std::vector<std::string>{s.Expected});
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoder, DropsAnEndlessParameterRun) {
  KeyDecoder decoder;
  // A hundred digits with no final byte: without a limit the decoder would go on collecting. It
  // has to discard the run, giving out none of the digits as keys, and then read the next 'x'
  // normally.
  decoder.feed("\x1b[" + std::string(100, '1'));
  EXPECT_EQ(Keys(decoder, false), std::vector<std::string>{});
  EXPECT_TRUE(decoder.empty());
  decoder.feed("x");
  EXPECT_EQ(Keys(decoder, false), std::vector<std::string>{Plain('x')});
}

}  // namespace
