/*
 * Turns movement keys into new list positions. List_key works on copies of cursor, row and top,
 * lets each key move them by a simple rule, then runs shared clamps that put the window back
 * inside the list before the copies are stored. View_key has only a first line to keep and clamps
 * it directly.
 */
#include "ui/list_key.h"

#include <algorithm>

#include "ui/keyboard.h"

int List_key(int& cursor, int& row, int& top, int count, int rows, uint8_t key) {
  // Signed: last is -1 for an empty list, span negative for a list shorter
  // than its window; the clamps at the end bring top back to 0.
  const int last = count - 1;
  const int span = count - rows;
  const int page = rows;
  int c = cursor, r = row, t = top;
  int result = 2;

  switch (key) {
    case Key::Down:
      if (c < last) {
        ++c;
        ++r;
        result = 1;
      } else {
        result = 0;
      }
      if (r > page - 1) {
        ++t;
        --r;
      }
      break;
    case Key::Up:
      if (c > 0) {
        --c;
        --r;
        result = 1;
      } else {
        result = 0;
      }
      if (r < 0) {
        --t;
        ++r;
      }
      break;
    case Key::PgUp:
      result = 0;
      if (c > 0) {
        result = 1;
        // With 10 rows, cursor 12, row 9 and top 3 give c = 2 and t = -7; the clamp below turns
        // that into top 0, row 2.
        if (c < page) {
          c = r = t = 0;
        } else {
          c -= page;
          t -= page;
        }
      }
      break;
    case Key::PgDn:
      if (c < last) {
        result = 1;
        // For 25 entries, 10 rows and cursor 13 on row 3, c becomes 23 and t 20; span is 15, so t
        // = 15 and r = 8.
        c = last - c > page ? c + page : last;
        t = c - r;
        if (t > span) {
          t = span;
          r = c - t;
        }
      }
      break;
    case Key::Home:
      if (c > 0) {
        result = 1;
        c = r = t = 0;
      }
      break;
    case Key::End:
      if (c < last) {
        result = 1;
        r = page - 1;
        c = last;
        t = c - r;
      }
      break;
    default: break;
  }

  // This clamp must precede the next one: 3 entries in 10 rows give span -7, so t drops to -7 here
  // and then returns to 0 with r = c.
  if (t > span) {
    t = span;
    r = c - t;
  }
  if (t < 0) {
    t = 0;
    r = c;
  }
  if (r < 0) {
    r = 0;
    t = c;
  }
  cursor = c;
  row = r;
  top = t;
  return result;
}

bool View_key(int& first, int count, int page, uint8_t key) {
  const int last_first = std::max(count - page, 0);
  switch (key) {
    case Key::Down: first = std::min(first + 1, last_first); return true;
    case Key::Up: first = std::max(first - 1, 0); return true;
    case Key::PgDn: first = std::min(first + page, last_first); return true;
    case Key::PgUp: first = std::max(first - page, 0); return true;
    case Key::Home: first = 0; return true;
    case Key::End: first = last_first; return true;
    default: return false;
  }
}
