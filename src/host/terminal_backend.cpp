// The terminal backend: Video shown with the terminal's own control strings
// (from terminfo), keys read through the key decoder.
//
// Holds the terminal's mode (plain console, full screen, given away to a
// child, or stopped by Ctrl-Z), a copy of the cells last presented (what the
// terminal shows now, so a present sends only the cells that changed, in one
// write, and a resize can repaint everything), and the bytes read from the
// terminal that are not a whole key yet. Screen cells are (CP437 character,
// attribute) in Video's layout, rows and columns from 0 here. The terminal
// must hold 80 columns by Video.Rows; while it is smaller it shows one line
// saying so.
#include "host/terminal_backend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/char_width.h"
#include "host/charsets.h"
#include "host/cp437.h"
#include "host/fatal.h"
#include "host/key_decoder.h"
#include "host/user_text.h"

// The only place that sees the terminal database; its capability-name
// macros (lines, columns, ...) are not used below.
#include <term.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a sequence before it is the Esc key.
constexpr int EscWaitMs = 40;

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown,
// grey) as the terminal's colour numbers, which count red before blue.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Written by the signal handlers so that a wait for input wakes up.
int WakePipe[2] = {-1, -1};

// Where keys come from and the screen goes: standard input and output, or
// the controlling terminal itself where they are not a terminal (the
// output piped into tee, the input from a file).
int TerminalIn = 0, TerminalOut = 1;

// Set by SIGTERM and SIGHUP: the next wait gives the terminal back and
// ends the program (the replies are on disk and recovered at the next start).
volatile sig_atomic_t StopSignal = 0;
// Set by SIGWINCH and SIGTSTP, handled at the next wait.
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t StopRequested = 0;

void Wake() {
  int saved = errno;
  char byte = 'w';
  [[maybe_unused]] ssize_t n = ::write(WakePipe[1], &byte, 1);
  errno = saved;
}

void On_winch(int) {
  Resized = 1;
  Wake();
}

void On_tstp(int) {
  StopRequested = 1;
  Wake();
}

void On_stop(int signal) {
  StopSignal = signal;
  Wake();
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void Install_signal_handlers() {
  if (WakePipe[0] >= 0 || ::pipe(WakePipe) != 0) return;
  for (int fd : WakePipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  Catch(SIGWINCH, On_winch);
  Catch(SIGCONT, On_winch);  // stopped from outside: the shell may have drawn over the screen
  Catch(SIGTSTP, On_tstp);
  Catch(SIGTERM, On_stop);
  Catch(SIGHUP, On_stop);
}

// Console text: the line controls act as on the DOS console, every other
// byte shows as its glyph.
std::string Console_bytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t' || c == '\a' || c == '\b')
      out += c;
    else
      out += Cp437_to_utf8(std::string_view(&c, 1));
  }
  return out;
}

bool Term_is_xterm() {
  const char* term = std::getenv("TERM");
  return term && std::strncmp(term, "xterm", 5) == 0;
}

std::string Term_name() {
  const char* term = std::getenv("TERM");
  return term && *term ? Printable_text(term) : "(none)";
}

// A capability string, empty when the terminal lacks it.
std::string Capability(const char* name) {
  char* value = ::tigetstr(name);
  return value && value != reinterpret_cast<char*>(-1) ? value : "";
}

bool Flag(const char* name) { return ::tigetflag(name) > 0; }

// Writes all of bytes to the terminal in one call where the terminal takes it.
void Write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(TerminalOut, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{TerminalOut, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;  // the terminal is gone; the next read says so
    }
  }
}

}  // namespace

struct TerminalBackend::State {
  KeyDecoder Decoder;
  std::deque<KeyPress> Keys;  // decoded, not read yet
  Clock::time_point LastByte{};

  // The terminal's description: loaded once, checked before the full screen.
  bool Loaded = false;
  std::string LoadError;
  std::string Cup, Clear, EnterCa, ExitCa, Hide, Show, Normal;
  bool CupIsAnsi = false;  // cup is ESC [ row ; column H, counted from 1
  std::string EraseLine;  // to the end of the row, in the colour set (empty: not usable)
  // Scrolling a band of rows: its margins, one line up or down, n lines.
  std::string ScrollRegion, ScrollUp, ScrollDown, ScrollUpBy, ScrollDownBy;
  bool Wraps = false;     // writing the bottom right cell scrolls the screen

  enum class Colours { None, Eight, Sixteen } Palette = Colours::None;
  std::string AttrCodes[256];  // the control string that sets each attribute byte
  std::string Glyphs[256];     // each CP437 byte as UTF-8
  // Characters outside CP437 are shown as themselves; without a UTF-8
  // locale, as their nearest CP437 glyph.
  bool AnyCharacter = false;

  bool Active = false;     // full screen shown
  bool Suspended = false;  // given to a child between suspend and resume
  int Rows = 0;            // rows the program draws
  int TermRows = 0, TermColumns = 0;
  int OriginalRows = 0, OriginalColumns = 0;
  bool AskedForResize = false;

  VideoMemory Shown{};
  bool ShownValid = false;
  bool RepaintAll = true;
  bool SizeNoticeShown = false;
  int CursorState = -1;  // -1 unknown, 0 hidden, 1 shown
  int CursorRow = -1, CursorColumn = -1;
  std::string Out;  // the bytes of one present

  bool Raw = false;
  termios Saved{};

  // The controlling terminal, opened when standard input or output is not
  // a terminal; which standard files are not one, for the children.
  int Tty = -1;
  bool NotTerminal[3] = {false, false, false};
  std::string OpenError;

  void open_terminal() {
    for (int fd = 0; fd < 3; ++fd) NotTerminal[fd] = !::isatty(fd);
    if (!NotTerminal[0] && !NotTerminal[1]) return;
    Tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Tty < 0) {
      if (NotTerminal[1])
        OpenError = std::string("zantrel: no terminal: standard output is not one and /dev/tty cannot be opened (") +
                    std::strerror(errno) + "); start zantrel in a terminal";
      return;
    }
    if (NotTerminal[0]) TerminalIn = Tty;
    if (NotTerminal[1]) TerminalOut = Tty;
  }

  void close_terminal() {
    if (Tty >= 0) ::close(Tty);
    Tty = -1;
    TerminalIn = 0;
    TerminalOut = 1;
  }

  // The terminal is gone: nothing more can be read.
  // Both end the program at once, without the exit handlers: with the
  // terminal gone or a signal asking to stop, nothing is left to do but
  // leave (replies stay on disk for recovery), and a handler that waits for
  // the terminal could keep a lost process running.
  [[noreturn]] void gone(int error) {
    restore();
    std::fprintf(stderr, "zantrel: reading the terminal: %s\n", error ? std::strerror(error) : "end of input");
    std::fflush(nullptr);
    std::_Exit(1);
  }

  [[noreturn]] void stopped(int signal) {
    restore();
    std::fprintf(stderr, "zantrel: stopped by signal %d\n", signal);
    std::fflush(nullptr);
    std::_Exit(128 + signal);
  }

  // Reads the terminal's description; false with LoadError set when it cannot
  // show a full screen.
  bool load() {
    if (Loaded) return LoadError.empty();
    Loaded = true;
    int error = 0;
    if (::setupterm(nullptr, TerminalOut, &error) != 0) {
      LoadError = error == 0 ? "zantrel: unknown terminal type " + Term_name()
                             : "zantrel: no terminal description found for " + Term_name();
      return false;
    }
    Cup = Capability("cup");
    CupIsAnsi = Cup == "\x1b[%i%p1%d;%p2%dH";
    if (Cup.empty()) {
      LoadError = "zantrel: the terminal (TERM=" + Term_name() +
                  ") cannot address the cursor; start zantrel in a full-screen terminal";
      return false;
    }
    // A terminal description is told about first, a missing terminal next.
    if (!OpenError.empty()) {
      LoadError = OpenError;
      return false;
    }
    Clear = Capability("clear");
    if (Clear.empty()) Clear = std::string(::tiparm(Cup.c_str(), 0, 0)) + Capability("ed");
    EnterCa = Capability("smcup");
    ExitCa = Capability("rmcup");
    Hide = Capability("civis");
    Show = Capability("cnorm");
    Normal = Capability("sgr0");
    Wraps = Flag("am") && !Flag("xenl");
    int colours = ::tigetnum("colors");
    std::string foreground = Capability("setaf"), background = Capability("setab");
    if (!foreground.empty() && !background.empty())
      Palette = colours >= 16 ? Colours::Sixteen : colours >= 8 ? Colours::Eight : Colours::None;
    if (Flag("bce") && Palette != Colours::None) EraseLine = Capability("el");
    ScrollRegion = Capability("csr");
    ScrollUp = Capability("ind");
    ScrollDown = Capability("ri");
    ScrollUpBy = Capability("indn");
    ScrollDownBy = Capability("rin");
    make_attr_codes(foreground, background);
    for (int c = 0; c < 256; ++c) {
      char byte = static_cast<char>(c);
      Glyphs[c] = Cp437_to_utf8(std::string_view(&byte, 1));
    }
    AnyCharacter = User_locale_is_utf8();
    return true;
  }

  // Foreground 0-15 through the terminal's 16 colours, or the low 8 and
  // bold; background 0-7; blink where the terminal has it. Without colour:
  // bold and reverse.
  void make_attr_codes(const std::string& foreground, const std::string& background) {
    std::string bold = Capability("bold"), blink = Capability("blink"), reverse = Capability("rev");
    for (int attr = 0; attr < 256; ++attr) {
      int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
      std::string& code = AttrCodes[attr];
      code = Normal;
      if ((attr & 0x80) && !blink.empty()) code += blink;
      switch (Palette) {
        case Colours::Sixteen:
          code += ::tiparm(foreground.c_str(), AnsiColour[fg & 7] + (fg & 8));
          code += ::tiparm(background.c_str(), AnsiColour[bg]);
          break;
        case Colours::Eight:
          if (fg & 8) code += bold;
          code += ::tiparm(foreground.c_str(), AnsiColour[fg & 7]);
          code += ::tiparm(background.c_str(), AnsiColour[bg]);
          break;
        case Colours::None:
          if (fg & 8) code += bold;
          if (bg != 0) code += reverse;
          break;
      }
    }
  }

  void enter_raw() {
    if (Raw || !::isatty(TerminalIn) || ::tcgetattr(TerminalIn, &Saved) != 0) return;
    termios raw = Saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    Raw = ::tcsetattr(TerminalIn, TCSADRAIN, &raw) == 0;
  }

  void leave_raw() {
    if (Raw) ::tcsetattr(TerminalIn, TCSADRAIN, &Saved);
    Raw = false;
  }

  // Takes the terminal for the full screen: raw keys, the alternate screen,
  // no cursor, and everything drawn again at the next present.
  void take_terminal() {
    std::fflush(stdout);
    enter_raw();
    Write_all(EnterCa + Normal + Clear + Hide);
    CursorState = 0;
    Active = true;
    Suspended = false;
    sync_size();
  }

  // The full screen's end: the user's screen and modes as they were.
  void give_terminal() {
    Write_all(Normal + Show + ExitCa);
    leave_raw();
    CursorState = -1;
  }

  // Gives the user's terminal back as it was.
  void restore() {
    if (Active) give_terminal();
    Active = Suspended = false;
    leave_raw();
    std::fflush(stdout);
  }

  // Ctrl-Z: the terminal goes back to the shell and the program stops until
  // the shell continues it; then everything is drawn again.
  void stop_for_shell() {
    bool was_active = Active;
    if (was_active) give_terminal();
    bool was_raw = Raw;
    leave_raw();
    std::fflush(stdout);
    Catch(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    // The continue signal marks a new size; taking the terminal back reads it.
    Resized = 0;
    Catch(SIGTSTP, On_tstp);
    if (was_active)
      take_terminal();
    else if (was_raw)
      enter_raw();
    if (Active && ShownValid) draw(Shown);
  }

  void move_to(int row, int column) {
    if (row == CursorRow && column == CursorColumn) return;
    if (CupIsAnsi) {
      // The common form, written without the terminfo interpreter: a page
      // of text moves the cursor once for every row.
      Out += "\x1b[";
      Append_number(row + 1);
      Out += ';';
      Append_number(column + 1);
      Out += 'H';
    } else {
      Out += ::tiparm(Cup.c_str(), row, column);
    }
    CursorRow = row;
    CursorColumn = column;
  }

  void Append_number(int n) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < 12);
    while (count > 0) Out += digits[--count];
  }

  void show_cursor(bool visible) {
    int state = visible ? 1 : 0;
    if (state == CursorState) return;
    Out += visible ? Show : Hide;
    CursorState = state;
  }

  // While the window is smaller than the screen: one centred line.
  void draw_size_notice(int rows) {
    if (SizeNoticeShown) return;
    std::string text = "Please make the window at least 80 x " + std::to_string(rows);
    if (static_cast<int>(text.size()) > TermColumns) text.resize(static_cast<std::size_t>(std::max(TermColumns, 0)));
    Out += Normal;
    Out += Clear;
    CursorRow = CursorColumn = -1;
    move_to(std::max(TermRows - 1, 0) / 2, std::max(TermColumns - static_cast<int>(text.size()), 0) / 2);
    Out += text;
    CursorRow = CursorColumn = -1;
    show_cursor(false);
    SizeNoticeShown = true;
  }

  // Writes the cells of video that differ from what the terminal shows, and
  // places or hides the cursor; nothing at all when nothing changed.
  void draw(const VideoMemory& video) {
    Out.clear();
    if (TermRows < video.Rows || TermColumns < VideoColumns) {
      draw_size_notice(video.Rows);
      RepaintAll = true;
    } else {
      bool all = RepaintAll || !ShownValid || video.Rows != Shown.Rows;
      if (all) {
        Out += Normal;
        Out += Clear;
        CursorRow = CursorColumn = -1;
      }
      // A key that changed nothing on screen costs one compare.
      bool changed = all || !std::equal(video.Cells[0], video.Cells[0] + VideoColumns * video.Rows, Shown.Cells[0]);
      bool redraw[VideoMaxRows] = {};
      if (!all && changed) scroll_moved_rows(video, redraw);
      int attr = -1;
      for (int row = 0; row < video.Rows && changed; ++row) {
        const Cell* now = video.Cells[row];
        const Cell* before = Shown.Cells[row];
        bool whole_row = all || redraw[row];
        if (!whole_row && std::equal(now, now + VideoColumns, before)) continue;
        int blank_tail = Blank_tail(now);
        for (int column = 0; column < VideoColumns; ++column) {
          if (!whole_row && !Cell_changed(now, before, column)) continue;
          if (Covered(now, column)) continue;  // written with the wide character to its left
          if (column >= blank_tail && VideoColumns - column > 4 && !EraseLine.empty() &&
              TermColumns == VideoColumns) {
            move_to(row, column);
            if (now[column].Attr != attr) Out += AttrCodes[attr = now[column].Attr];
            Out += EraseLine;
            break;
          }
          const int width = Shown_width(now, column);
          if (Wraps && row == TermRows - 1 && column + width == TermColumns) continue;
          // A short run of unchanged cells is cheaper to write again than to jump over.
          if (row == CursorRow && column > CursorColumn && column - CursorColumn <= 4) {
            for (int same = CursorColumn; same < column; same += Shown_width(now, same)) put(now, same, attr);
            CursorColumn = column;
          }
          // Most cells follow the one just written: no call to move.
          if (row != CursorRow || column != CursorColumn) move_to(row, column);
          put(now, column, attr);
          CursorColumn += width;
          if (CursorColumn >= VideoColumns) CursorRow = CursorColumn = -1;  // the terminal may wrap
        }
      }
      SizeNoticeShown = false;
      RepaintAll = false;
      bool cursor = video.CursorVisible && video.CursorRow >= 1 && video.CursorRow <= video.Rows &&
                    video.CursorColumn >= 1 && video.CursorColumn <= VideoColumns;
      if (cursor) move_to(video.CursorRow - 1, video.CursorColumn - 1);
      show_cursor(cursor);
    }
    // Only the rows shown: the buffer has room for the tallest window.
    std::copy(video.Cells[0], video.Cells[0] + VideoColumns * video.Rows, Shown.Cells[0]);
    Shown.Rows = video.Rows;
    Shown.CursorColumn = video.CursorColumn;
    Shown.CursorRow = video.CursorRow;
    Shown.CursorVisible = video.CursorVisible;
    ShownValid = true;
    if (!Out.empty()) Write_all(Out);
  }

  // Where a band of rows moved up or down by a few lines (the message text
  // scrolled), the terminal scrolls that band instead of being sent those
  // rows again. Shown follows the move; the rows that come in blank are
  // marked in redraw.
  void scroll_moved_rows(const VideoMemory& video, bool redraw[]) {
    if (ScrollRegion.empty() || ScrollUp.empty() || ScrollDown.empty() || TermRows < video.Rows) return;
    // Rows of blanks are told apart by their colour: a short message's page
    // of them would otherwise be compared cell by cell for every shift tried.
    const int rows = video.Rows;
    int blank[2 * VideoMaxRows];
    Blank_rows(video, blank);
    auto same = [&](int row, int shown_row) {
      const int a = blank[row], b = blank[rows + shown_row];
      if (a >= 0 || b >= 0) return a == b;
      return std::equal(video.Cells[row], video.Cells[row] + VideoColumns, Shown.Cells[shown_row]);
    };
    int best_shift = 0, best_first = 0, best_last = -1, best_gain = 2;  // gain: rows not sent again
    for (int shift : {1, -1, 2, -2, 3, -3}) {
      int run = 0, gain = 0;
      for (int row = 0; row <= rows; ++row) {
        int from = row + shift;
        bool moved = row < rows && from >= 0 && from < rows && same(row, from);
        if (moved) {
          ++run;
          gain += !same(row, row);
          continue;
        }
        if (gain > best_gain) {
          best_shift = shift;
          best_first = row - run;
          best_last = row - 1;
          best_gain = gain;
        }
        run = gain = 0;
      }
    }
    if (best_shift == 0) return;
    int moved_by = std::abs(best_shift);
    int top = best_shift > 0 ? best_first : best_first - moved_by;
    int bottom = best_shift > 0 ? best_last + moved_by : best_last;
    Out += ::tiparm(ScrollRegion.c_str(), top, bottom);
    CursorRow = CursorColumn = -1;  // setting the margins may home the cursor
    move_to(best_shift > 0 ? bottom : top, 0);
    const std::string& by = best_shift > 0 ? ScrollUpBy : ScrollDownBy;
    if (moved_by > 1 && !by.empty())
      Out += ::tiparm(by.c_str(), moved_by);
    else
      for (int n = 0; n < moved_by; ++n) Out += best_shift > 0 ? ScrollUp : ScrollDown;
    Out += ::tiparm(ScrollRegion.c_str(), 0, TermRows - 1);
    CursorRow = CursorColumn = -1;
    if (best_shift > 0) {
      for (int row = best_first; row <= best_last; ++row) std::memcpy(Shown.Cells[row], Shown.Cells[row + moved_by], sizeof Shown.Cells[row]);
      for (int row = best_last + 1; row <= bottom; ++row) redraw[row] = true;
    } else {
      for (int row = best_last; row >= best_first; --row) std::memcpy(Shown.Cells[row], Shown.Cells[row - moved_by], sizeof Shown.Cells[row]);
      for (int row = top; row < best_first; ++row) redraw[row] = true;
    }
  }

  // For the rows of video (0 to Rows - 1) and of Shown (Rows to 2 Rows - 1):
  // the colour of a row of blanks of one colour, -1 for any other row.
  void Blank_rows(const VideoMemory& video, int blank[]) const {
    const int rows = video.Rows;
    for (int i = 0; i < 2 * rows; ++i) {
      const Cell* cells = i < rows ? video.Cells[i] : Shown.Cells[i - rows];
      const Cell first = cells[0];
      blank[i] = first.Char == ' ' && std::all_of(cells + 1, cells + VideoColumns, [&](Cell c) { return c == first; })
                     ? first.Attr
                     : -1;
    }
  }

  // The first column of the blanks of one colour that end a row.
  static int Blank_tail(const Cell* cells) {
    auto blank = [](Cell cell) { return cell.Char == ' ' || cell.Char == 0; };
    int first = VideoColumns;
    while (first > 0 && blank(cells[first - 1]) && cells[first - 1].Attr == cells[VideoColumns - 1].Attr) --first;
    return first;
  }

  // A wide character is shown in two columns where its right half follows
  // it and the terminal takes any character; else as its nearest CP437 glyph.
  int Shown_width(const Cell* cells, int column) const {
    return AnyCharacter && column + 1 < VideoColumns && cells[column + 1].Char == WideTail &&
                   Char_columns(cells[column].Char) == 2
               ? 2
               : 1;
  }

  // The right half of a wide character shown whole.
  bool Covered(const Cell* cells, int column) const { return column > 0 && Shown_width(cells, column - 1) == 2; }

  // What the terminal shows at column may differ: the cell changed, or the
  // wide character it is half of, or the half that made it one.
  static bool Cell_changed(const Cell* now, const Cell* before, int column) {
    if (now[column] != before[column]) return true;
    if (column + 1 < VideoColumns && now[column + 1] != before[column + 1] &&
        (Char_columns(now[column].Char) == 2 || before[column + 1].Char == WideTail))
      return true;
    return column > 0 && now[column].Char == WideTail && now[column - 1] != before[column - 1];
  }

  void put(const Cell* cells, int column, int& attr) {
    Cell cell = cells[column];
    if (cell.Attr != attr) {
      Out += AttrCodes[cell.Attr];
      attr = cell.Attr;
    }
    // Plain ASCII, most cells of most screens, is neither wide nor a half.
    if (cell.Char >= 0x20 && cell.Char < 0x7F)
      Out += static_cast<char>(cell.Char);
    // A right half without its character, or a wide one without room, is blank.
    else if (cell.Char == WideTail || (Char_columns(cell.Char) == 2 && Shown_width(cells, column) == 1 && AnyCharacter))
      Out += ' ';
    else if (AnyCharacter && cell.Char >= 0xA0)
      Append_utf8(Out, cell.Char);
    else
      Out += Glyphs[static_cast<uint8_t>(Nearest_cp437(cell.Char))];
  }

  // The terminal's size now; everything is drawn again at the next present.
  void sync_size() {
    winsize size{};
    if (::ioctl(TerminalOut, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      TermRows = size.ws_row;
      TermColumns = size.ws_col;
    } else {
      TermRows = std::max(::tigetnum("lines"), 0);
      TermColumns = std::max(::tigetnum("cols"), 0);
    }
    RepaintAll = true;
    SizeNoticeShown = false;
  }

  // After a resize: repaint everything from the copy.
  void take_new_size() {
    sync_size();
    if (Active && ShownValid) draw(Shown);
  }

  // Waits up to timeout_ms (-1: as long as it takes) for the terminal, and
  // feeds what it sent to the decoder.
  void wait_and_read(int timeout_ms) {
    pollfd fds[2] = {{TerminalIn, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, WakePipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) return;
      gone(errno);
    }
    if (WakePipe[0] >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (::read(WakePipe[0], drain, sizeof drain) > 0) {
      }
      if (StopSignal) stopped(StopSignal);
      if (StopRequested) {
        StopRequested = 0;
        stop_for_shell();
      }
      if (Resized) {
        Resized = 0;
        if (Active) take_new_size();
      }
    }
    if (fds[0].revents & POLLNVAL) gone(EBADF);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      ssize_t got = ::read(TerminalIn, bytes, sizeof bytes);
      if (got > 0) {
        Decoder.feed(std::string_view(bytes, static_cast<std::size_t>(got)));
        LastByte = Clock::now();
      } else if (got == 0) {
        gone(0);
      } else if (errno != EINTR && errno != EAGAIN) {
        gone(errno);
      }
    }
  }

  int ms_since_last_byte() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - LastByte).count());
  }

  // Milliseconds an unfinished key still waits for its next byte.
  int esc_wait_left() const { return std::max(0, EscWaitMs - ms_since_last_byte()) + 1; }

  // Queues a decoded key; Ctrl-Z is not a key but the shell's stop.
  void queue(KeyPress key) {
    if (key.Code == 26 && key.Ctrl && !key.Alt)
      stop_for_shell();
    else
      Keys.push_back(key);
  }

  // Queues the keys decoded so far; an unfinished one is decided once the
  // terminal has been quiet long enough.
  bool key_ready() {
    while (auto key = Decoder.next(true)) queue(*key);
    if (!Decoder.empty() && ms_since_last_byte() >= EscWaitMs)
      while (auto key = Decoder.next(false)) queue(*key);
    return !Keys.empty();
  }

  KeyPress take_key() {
    while (!key_ready()) wait_and_read(Decoder.empty() ? -1 : esc_wait_left());
    KeyPress key = Keys.front();
    Keys.pop_front();
    return key;
  }
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) { state_->open_terminal(); }

TerminalBackend::~TerminalBackend() {
  state_->restore();
  state_->close_terminal();
}

void TerminalBackend::give_child_terminal() {
  const State& s = *state_;
  if (s.Tty < 0) return;
  for (int fd = 0; fd < 3; ++fd)
    if (s.NotTerminal[fd]) ::dup2(s.Tty, fd);
}

std::string TerminalBackend::check_terminal() {
  State& s = *state_;
  s.load();
  return s.LoadError;
}

void TerminalBackend::console_write(std::string_view text) {
  std::string bytes = Console_bytes(text);
  if (TerminalOut != 1) {
    Write_all(bytes);
    return;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

KeyPress TerminalBackend::console_read_key() {
  State& s = *state_;
  if (s.Active) return s.take_key();
  std::fflush(stdout);
  Install_signal_handlers();
  // The console stays raw from the first key read until the full screen or
  // the end: keys typed between two reads are neither echoed nor turned from
  // CR into LF by the terminal.
  s.enter_raw();
  return s.take_key();
}

int TerminalBackend::window_rows() { return state_->TermRows; }

void TerminalBackend::start_screen(int rows) {
  State& s = *state_;
  if (!s.load()) {
    s.restore();
    std::fprintf(stderr, "%s\n", s.LoadError.c_str());
    std::exit(1);
  }
  Install_signal_handlers();
  if (!s.Active) {
    s.take_terminal();
    if (s.OriginalRows == 0) {
      s.OriginalRows = s.TermRows;
      s.OriginalColumns = s.TermColumns;
    }
  }
  // A window that already has the rows (the "window" mode) keeps its size.
  if (s.Rows != 0 && rows != s.Rows && rows != s.TermRows && Term_is_xterm()) {
    Write_all("\033[8;" + std::to_string(rows) + ";80t");
    s.AskedForResize = true;
  }
  s.Rows = rows;
}

void TerminalBackend::stop_screen() {
  State& s = *state_;
  if (!s.Active && !s.Suspended) {
    s.leave_raw();
    return;
  }
  if (s.AskedForResize) {
    Write_all("\033[8;" + std::to_string(s.OriginalRows) + ";" + std::to_string(s.OriginalColumns) + "t");
    s.AskedForResize = false;
  }
  s.restore();
}

void TerminalBackend::present(const VideoMemory& video) {
  if (state_->Active) state_->draw(video);
}

KeyPress TerminalBackend::read_key() {
  if (!state_->Active) return console_read_key();
  return state_->take_key();
}

bool TerminalBackend::key_waiting() {
  State& s = *state_;
  if (s.key_ready()) return true;
  s.wait_and_read(0);
  return s.key_ready();
}

void TerminalBackend::wait_input(int ms) {
  State& s = *state_;
  if (s.key_ready()) return;
  int timeout = ms < 0 ? -1 : ms;
  if (!s.Decoder.empty()) timeout = timeout < 0 ? s.esc_wait_left() : std::min(timeout, s.esc_wait_left());
  s.wait_and_read(timeout);
}

void TerminalBackend::suspend() {
  State& s = *state_;
  if (!s.Active) return;
  s.give_terminal();
  std::fflush(stdout);
  s.Active = false;
  s.Suspended = true;
  // The child has the terminal: Ctrl-Z stops it and the program together,
  // as one job of the shell.
  Catch(SIGTSTP, SIG_DFL);
}

void TerminalBackend::resume() {
  State& s = *state_;
  if (!s.Suspended) return;
  StopRequested = 0;
  Catch(SIGTSTP, On_tstp);
  s.take_terminal();
  if (s.ShownValid) s.draw(s.Shown);
}

void TerminalBackend::beep() {
  if (state_->Active) {
    Write_all("\a");
  } else {
    console_write("\a");
  }
}
