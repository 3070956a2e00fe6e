// The terminal backend: ncursesw shows Video, the key decoder reads keys.
//
// Holds the terminal's mode (plain console, full screen, or given away to a
// child), a copy of the cells last presented (what the terminal shows now,
// so a present sends only the cells that changed and a resize can repaint
// everything), and the bytes read from the terminal that are not a whole key
// yet. Screen cells are (CP437 character, attribute) in Video's layout; the
// terminal may be smaller than 80 columns by Video.Rows, and then shows the
// top left part.
#include "host/terminal_backend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/cp437.h"
#include "host/key_decoder.h"

// The only place that sees curses; its function-like macros stay out.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a sequence before it is the Esc key.
constexpr int EscWaitMs = 40;

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown,
// grey) as curses numbers; curses counts red before blue.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Written by the SIGWINCH handler so that a wait for input wakes up.
int WinchPipe[2] = {-1, -1};

// Set by SIGTERM and SIGHUP: the next wait gives the terminal back and
// ends the program (the replies are on disk and recovered at the next start).
volatile sig_atomic_t StopSignal = 0;

void On_winch(int) {
  int saved = errno;
  char byte = 'w';
  [[maybe_unused]] ssize_t n = ::write(WinchPipe[1], &byte, 1);
  errno = saved;
}

void On_stop(int signal) {
  StopSignal = signal;
  On_winch(signal);
}

void Install_winch_handler() {
  if (WinchPipe[0] >= 0 || ::pipe(WinchPipe) != 0) return;
  for (int fd : WinchPipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction action {};
  action.sa_handler = On_winch;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = On_stop;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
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

}  // namespace

struct TerminalBackend::State {
  KeyDecoder Decoder;
  std::deque<KeyPress> Keys;  // decoded, not read yet
  Clock::time_point LastByte{};

  SCREEN* Screen = nullptr;
  bool Active = false;     // full screen shown
  bool Suspended = false;  // given to a child between suspend and resume
  int Rows = 0;            // rows the program draws
  int OriginalRows = 0, OriginalColumns = 0;
  bool AskedForResize = false;

  enum class Colours { None, Eight, Sixteen } Palette = Colours::None;

  VideoMemory Shown{};
  bool ShownValid = false;
  bool RepaintAll = true;
  int CursorState = -1;  // last curs_set value

  bool ConsoleRaw = false;
  termios ConsoleSaved{};

  // The terminal is gone: nothing more can be read.
  [[noreturn]] void gone(int error) {
    restore();
    std::fprintf(stderr, "zantrel: reading the terminal: %s\n", error ? std::strerror(error) : "end of input");
    std::exit(1);
  }

  [[noreturn]] void stopped(int signal) {
    restore();
    std::fprintf(stderr, "zantrel: stopped by signal %d\n", signal);
    std::exit(128 + signal);
  }

  // Gives the user's terminal back as it was.
  void restore() {
    if (Active || Suspended) ::endwin();
    Active = Suspended = false;
    leave_console_raw();
    std::fflush(stdout);
  }

  // Plain console reading: keys one by one, without echo.
  void enter_console_raw() {
    if (ConsoleRaw || !::isatty(0) || ::tcgetattr(0, &ConsoleSaved) != 0) return;
    termios raw = ConsoleSaved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ConsoleRaw = ::tcsetattr(0, TCSANOW, &raw) == 0;
  }

  void leave_console_raw() {
    if (ConsoleRaw) ::tcsetattr(0, TCSANOW, &ConsoleSaved);
    ConsoleRaw = false;
  }

  void setup_colours() {
    if (!::has_colors() || ::start_color() == ERR) return;
    // Pair 0 is light grey on black, the PC's blank.
    ::assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      Palette = Colours::Sixteen;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          if (int pair = (bg * 16 + fg) ^ 7; pair != 0)
            ::init_pair(static_cast<short>(pair), static_cast<short>(CursesColour[fg & 7] + (fg & 8)), CursesColour[bg]);
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      Palette = Colours::Eight;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          if (int pair = (bg * 8 + fg) ^ 7; pair != 0) ::init_pair(static_cast<short>(pair), CursesColour[fg], CursesColour[bg]);
    }
  }

  // One cell at 0-based row and column.
  void put(int row, int column, Cell cell) {
    int fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
    attr_t attrs = (cell.Attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (Palette) {
      case Colours::Sixteen:
        pair = static_cast<short>((bg * 16 + fg) ^ 7);
        break;
      case Colours::Eight:
        pair = static_cast<short>((bg * 8 + (fg & 7)) ^ 7);
        if (fg & 8) attrs |= A_BOLD;
        break;
      case Colours::None:
        if (fg & 8) attrs |= A_BOLD;
        if (bg != 0) attrs |= A_REVERSE;
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyphs[cell.Char]), 0};
    cchar_t shown;
    ::setcchar(&shown, text, attrs, pair, nullptr);
    ::mvwadd_wch(stdscr, row, column, &shown);
  }

  void show_cursor(bool visible) {
    int state = visible ? 1 : 0;
    if (state == CursorState) return;
    ::curs_set(state);
    CursorState = state;
  }

  // Writes the cells of video that differ from what the terminal shows.
  void draw(const VideoMemory& video) {
    bool all = RepaintAll || !ShownValid || video.Rows != Shown.Rows;
    int rows = std::min(video.Rows, LINES), columns = std::min(VideoColumns, COLS);
    if (all) {
      ::werase(stdscr);
      if (RepaintAll) ::clearok(curscr, TRUE);
    }
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column)
        if (all || !(video.Cells[row][column] == Shown.Cells[row][column]))
          put(row, column, video.Cells[row][column]);
    Shown = video;
    ShownValid = true;
    RepaintAll = false;
    bool cursor = video.CursorVisible && video.CursorRow >= 1 && video.CursorRow <= rows && video.CursorColumn >= 1 &&
                  video.CursorColumn <= columns;
    if (cursor) ::wmove(stdscr, video.CursorRow - 1, video.CursorColumn - 1);
    show_cursor(cursor);
    ::wrefresh(stdscr);
  }

  // Tells curses the terminal's size, which may have changed while it was not looking.
  void sync_size() {
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        ::is_term_resized(size.ws_row, size.ws_col))
      ::resizeterm(size.ws_row, size.ws_col);
    RepaintAll = true;
  }

  // After a resize or a child: repaint everything from the copy.
  void take_new_size() {
    sync_size();
    if (Active && ShownValid) draw(Shown);
  }

  // Waits up to timeout_ms (-1: as long as it takes) for the terminal, and
  // feeds what it sent to the decoder.
  void wait_and_read(int timeout_ms) {
    pollfd fds[2] = {{0, POLLIN, 0}, {WinchPipe[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) return;
      gone(errno);
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(WinchPipe[0], drain, sizeof drain) > 0) {
      }
      if (StopSignal) stopped(StopSignal);
      if (Active) take_new_size();
    }
    if (fds[0].revents & POLLNVAL) gone(EBADF);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      ssize_t got = ::read(0, bytes, sizeof bytes);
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

  // Queues the keys decoded so far; an unfinished one is decided once the
  // terminal has been quiet long enough.
  bool key_ready() {
    while (auto key = Decoder.next(true)) Keys.push_back(*key);
    if (!Decoder.empty() && ms_since_last_byte() >= EscWaitMs)
      while (auto key = Decoder.next(false)) Keys.push_back(*key);
    return !Keys.empty();
  }

  KeyPress take_key() {
    while (!key_ready()) wait_and_read(Decoder.empty() ? -1 : esc_wait_left());
    KeyPress key = Keys.front();
    Keys.pop_front();
    return key;
  }
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {}

TerminalBackend::~TerminalBackend() {
  state_->restore();
  if (state_->Screen) ::delscreen(state_->Screen);
}

void TerminalBackend::console_write(std::string_view text) {
  std::string bytes = Console_bytes(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

KeyPress TerminalBackend::console_read_key() {
  State& s = *state_;
  if (s.Active) return s.take_key();
  std::fflush(stdout);
  // The console stays raw from the first key read until the full screen or
  // the end: keys typed between two reads are neither echoed nor turned from
  // CR into LF by the terminal.
  s.enter_console_raw();
  return s.take_key();
}

void TerminalBackend::start_screen(int rows) {
  State& s = *state_;
  if (!s.Screen) {
    // Wide characters need the user's character type, and a UTF-8 one: the
    // glyphs are always sent as UTF-8, like the console lines.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    Install_winch_handler();
    std::fflush(stdout);
    s.leave_console_raw();
    s.Screen = ::newterm(nullptr, stdout, stdin);
    if (!s.Screen) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr, "zantrel: cannot use the terminal type %s\n", term ? term : "(none)");
      std::exit(1);
    }
    ::set_term(s.Screen);
    ::raw();
    ::noecho();
    ::nonl();
    ::keypad(stdscr, FALSE);
    ::meta(stdscr, TRUE);
    ::intrflush(stdscr, FALSE);
    ::scrollok(stdscr, FALSE);
    ::typeahead(-1);  // always finish a frame, even with keys waiting
    s.setup_colours();
    s.OriginalRows = LINES;
    s.OriginalColumns = COLS;
    s.Active = true;
    s.Rows = rows;
    s.RepaintAll = true;
    return;
  }
  if (!s.Active) {
    // Back from the console: curses takes the terminal again on the next refresh.
    ::reset_prog_mode();
    s.Active = true;
    s.Suspended = false;
    s.CursorState = -1;
    s.sync_size();
  }
  if (rows != s.Rows && Term_is_xterm()) {
    std::fprintf(stdout, "\033[8;%d;80t", rows);
    std::fflush(stdout);
    s.AskedForResize = true;
  }
  s.Rows = rows;
}

void TerminalBackend::stop_screen() {
  State& s = *state_;
  s.leave_console_raw();
  if (!s.Active && !s.Suspended) return;
  if (s.AskedForResize) {
    std::fprintf(stdout, "\033[8;%d;%dt", s.OriginalRows, s.OriginalColumns);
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
  int timeout = std::max(ms, 0);
  if (!s.Decoder.empty()) timeout = std::min(timeout, s.esc_wait_left());
  s.wait_and_read(timeout);
}

void TerminalBackend::suspend() {
  State& s = *state_;
  if (!s.Active) return;
  ::def_prog_mode();
  ::endwin();
  std::fflush(stdout);
  s.Active = false;
  s.Suspended = true;
}

void TerminalBackend::resume() {
  State& s = *state_;
  if (!s.Suspended) return;
  ::reset_prog_mode();
  s.Suspended = false;
  s.Active = true;
  s.CursorState = -1;
  s.take_new_size();
}

void TerminalBackend::beep() {
  if (state_->Active) {
    ::beep();
  } else {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}
