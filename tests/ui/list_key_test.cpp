// The shared list key handler: positions after each movement key, and the
// list's invariants over long walks through lists of every shape.
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/keyboard.h"
#include "ui/list_key.h"

namespace {

// Cursor is the chosen entry, Top the first entry shown and Row the cursor's line in the window,
// all counted from 0. Top is always Cursor - Row in these cases: {39, 11, 28} is the last of 40
// entries on the last of 12 rows.
struct Position {
  int Cursor, Row, Top;
  bool operator==(const Position&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Position.
void PrintTo(const Position& p, std::ostream* os) { *os << "{" << p.Cursor << ", " << p.Row << ", " << p.Top << "}"; }

struct KeyCase {
  // It becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* Name;
  int Count, Rows;
  Position From;
  uint8_t Key;
  Position To;
  // 1 means the position changed. When nothing moved, Up, Down and PgUp give 0, while PgDn, Home,
  // End and keys that are not for movement give 2.
  int Result;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }

class ListKeyMoves : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ListKeyMoves, MovesAndReports) {
  const KeyCase& c = GetParam();
  Position p = c.From;
  EXPECT_EQ(List_key(p.Cursor, p.Row, p.Top, c.Count, c.Rows, c.Key), c.Result);
  EXPECT_EQ(p, c.To);
}

constexpr Position Start{0, 0, 0};

// A page step moves Cursor and Top by Rows and keeps Row: PgUp from {39, 11, 28} with 12 rows
// gives 39 - 12 = 27 and 28 - 12 = 16. A step past either end stops at the position Home or End
// would give: from {30, 2, 28}, entry 42 does not exist, so PgDn lands on {39, 11, 28}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListKeyMoves,
    ::testing::Values(
        // A list shorter than its window.
        KeyCase{"ShortEnd", 3, 12, Start, Key::End, {2, 2, 0}, 1},
        KeyCase{"ShortPgDn", 3, 12, Start, Key::PgDn, {2, 2, 0}, 1},
        KeyCase{"ShortPgUpFromLast", 3, 12, {2, 2, 0}, Key::PgUp, Start, 1},
        // An empty list never moves.
        KeyCase{"EmptyDown", 0, 12, Start, Key::Down, Start, 0},
        KeyCase{"EmptyUp", 0, 12, Start, Key::Up, Start, 0},
        KeyCase{"EmptyPgUp", 0, 12, Start, Key::PgUp, Start, 0},
        KeyCase{"EmptyPgDn", 0, 12, Start, Key::PgDn, Start, 2},
        KeyCase{"EmptyEnd", 0, 12, Start, Key::End, Start, 2},
        KeyCase{"EmptyHome", 0, 12, Start, Key::Home, Start, 2},
        // 40 entries in 12 rows.
        KeyCase{"LongPgDnFromTop", 40, 12, Start, Key::PgDn, {12, 0, 12}, 1},
        KeyCase{"LongEnd", 40, 12, Start, Key::End, {39, 11, 28}, 1},
        KeyCase{"LongPgUpFromEnd", 40, 12, {39, 11, 28}, Key::PgUp, {27, 11, 16}, 1},
        KeyCase{"LongPgUpNearTop", 40, 12, {5, 5, 0}, Key::PgUp, Start, 1},
        KeyCase{"LongPgDnNearEnd", 40, 12, {30, 2, 28}, Key::PgDn, {39, 11, 28}, 1},
        KeyCase{"LongDownScrolls", 40, 12, {11, 11, 0}, Key::Down, {12, 11, 1}, 1},
        KeyCase{"LongUpScrolls", 40, 12, {12, 0, 12}, Key::Up, {11, 0, 11}, 1},
        KeyCase{"LongDownInWindow", 40, 12, {3, 3, 0}, Key::Down, {4, 4, 0}, 1},
        KeyCase{"LongHome", 40, 12, {39, 11, 28}, Key::Home, Start, 1},
        // Lists longer than 16 bits can count: a directory of 40,000 or
        // 1,000,000 names.
        KeyCase{"HugeEnd", 40000, 17, Start, Key::End, {39999, 16, 39983}, 1},
        KeyCase{"HugePgUpFromEnd", 40000, 17, {39999, 16, 39983}, Key::PgUp, {39982, 16, 39966}, 1},
        KeyCase{"HugeHomeFromEnd", 40000, 17, {39999, 16, 39983}, Key::Home, Start, 1},
        KeyCase{"MillionEnd", 1000000, 17, Start, Key::End, {999999, 16, 999983}, 1},
        KeyCase{"MillionPgDnNearEnd", 1000000, 17, {999990, 0, 999990}, Key::PgDn, {999999, 16, 999983}, 1},
        KeyCase{"MillionDownScrolls", 1000000, 17, {40000, 16, 39984}, Key::Down, {40001, 16, 39985}, 1},
        // Keys that cannot move.
        KeyCase{"DownOnLast", 40, 12, {39, 11, 28}, Key::Down, {39, 11, 28}, 0},
        KeyCase{"UpOnFirst", 40, 12, Start, Key::Up, Start, 0},
        KeyCase{"PgUpOnFirst", 40, 12, Start, Key::PgUp, Start, 0},
        KeyCase{"PgDnOnLast", 40, 12, {39, 11, 28}, Key::PgDn, {39, 11, 28}, 2},
        KeyCase{"EndOnLast", 40, 12, {39, 11, 28}, Key::End, {39, 11, 28}, 2},
        KeyCase{"HomeOnFirst", 40, 12, Start, Key::Home, Start, 2},
        // Keys that are not movement keys.
        KeyCase{"Letter", 40, 12, {5, 5, 0}, 'x', {5, 5, 0}, 2},
        KeyCase{"Enter", 40, 12, {20, 4, 16}, Key::Enter, {20, 4, 16}, 2},
        KeyCase{"Left", 40, 12, {20, 4, 16}, Key::Left, {20, 4, 16}, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ListKeyWalk, KeepsTheInvariantsForEveryShape) {
  const uint8_t keys[] = {Key::Down, Key::PgDn, Key::Down, Key::Down, Key::End, Key::Up, Key::PgUp,
                          Key::Down, Key::PgDn, Key::PgDn, Key::Up,   Key::Home, Key::PgUp, Key::End,
                          Key::PgDn, Key::PgUp, Key::PgUp, Key::Down, Key::Up, Key::Up};
  // 11, 12 and 13 lie around the 12-row window; 32768 and 70000 exceed a signed and an unsigned
  // 16-bit number. An empty list is left out because no cursor could be below a count of 0.
  for (int count : {1, 2, 11, 12, 13, 40, 1000, 32768, 40000, 70000}) {
    for (int rows : {1, 5, 12}) {
      Position p = Start;
      for (int round = 0; round < 5; ++round) {
        for (uint8_t key : keys) {
          // List_key changes the position in place, so the old one must be copied first.
          Position before = p;
          int result = List_key(p.Cursor, p.Row, p.Top, count, rows, key);
          SCOPED_TRACE(::testing::Message() << "count " << count << " rows " << rows << " key " << int(key));
          ASSERT_GE(p.Cursor, 0);
          ASSERT_LT(p.Cursor, count);
          ASSERT_GE(p.Row, 0);
          ASSERT_LT(p.Row, rows);
          ASSERT_EQ(p.Top, p.Cursor - p.Row);
          // The last window stays full, so 40 entries in 12 rows allow a Top of 28 at most. For a
          // shorter list the limit would be negative.
          if (count > rows) {
            ASSERT_LE(p.Top, count - rows);
          }
          ASSERT_EQ(result == 1, !(p == before));
        }
      }
    }
  }
}

}  // namespace
