// The progress window (8, DialogTop + 3)-(72, DialogTop + 11) shows the BBS
// in its title, what happens on DialogTop + 5, the bar on DialogTop + 7,
// bytes and rate on DialogTop + 8 and the way out on DialogTop + 10. The
// questions (a certificate to trust, a password) come in windows of their
// own; the screen under them is put back before the call goes on.
//
// Keys are read while the call runs, so Esc is heard during a transfer and
// while a BBS packs; other keys typed then are dropped. What the mail run
// says is UTF-8; the screen shows CP437.
#include "frame/mail_call_screen.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "frame/notice_window.h"
#include "frame/packet_import.h"
#include "host/cp437.h"
#include "host/video.h"
#include "mailrun/connections.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "tools/help_viewer.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

constexpr int Left = 8, Right = 72;
constexpr int TextColumn = 11;
constexpr int TextWidth = 59;
constexpr int BarWidth = 50;
constexpr int PasswordLength = 40;
constexpr const char* Title = "Mail run";

std::string Shown(const std::string& utf8) { return Utf8_to_cp437(utf8); }

// 850 B/s, 12.3 KB/s, 4.5 MB/s.
std::string Rate_text(double bytes_per_second) {
  char text[32];
  if (bytes_per_second < 1024) std::snprintf(text, sizeof text, "%.0f B/s", bytes_per_second);
  else if (bytes_per_second < 1024.0 * 1024) std::snprintf(text, sizeof text, "%.1f KB/s", bytes_per_second / 1024);
  else std::snprintf(text, sizeof text, "%.1f MB/s", bytes_per_second / (1024.0 * 1024));
  return text;
}

std::string Seconds_text(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

// Full blocks for what is done, light shade for the rest; empty while the
// total is not known.
std::string Bar(uint64_t done, uint64_t total) {
  int filled = 0;
  if (total > 0) filled = static_cast<int>(std::min<uint64_t>(done, total) * BarWidth / total);
  return std::string(static_cast<std::size_t>(filled), '\xDB') + std::string(static_cast<std::size_t>(BarWidth - filled), '\xB0');
}

std::string Percent(uint64_t done, uint64_t total) {
  if (total == 0) return "";
  return std::to_string(std::min<uint64_t>(done, total) * 100 / total) + "%";
}

void Write_line(int row, const std::string& text) { Write_at(TextColumn, row, Pad_text(text, TextWidth)); }

// A fingerprint in rows of at most `width`, broken after a colon where it has them.
std::vector<std::string> Fingerprint_rows(const std::string& fingerprint, std::size_t width) {
  std::vector<std::string> rows;
  std::size_t pos = 0;
  while (fingerprint.size() - pos > width) {
    std::size_t cut = fingerprint.rfind(':', pos + width - 1);
    std::size_t end = cut != std::string::npos && cut >= pos ? cut + 1 : pos + width;
    rows.push_back(fingerprint.substr(pos, end - pos));
    pos = end;
  }
  rows.push_back(fingerprint.substr(pos));
  return rows;
}

class Screen_questions : public Call_questions {
 public:
  explicit Screen_questions(const VideoMemory& behind) : behind_(behind) {}

  void Show_progress(const Call_progress& p) override {
    last_ = p;
    shown_ = true;
    Draw();
    Show_screen_now();
  }

  bool Cancelled() override {
    while (!cancelled_ && Key_pressed()) {
      uint8_t key = Read_key();
      if (key == Key::Esc && !Alt_pressed() && !Ctrl_pressed()) {
        cancelled_ = true;
        if (shown_) Draw();
        Show_screen_now();
      }
    }
    return cancelled_;
  }

  bool Trust_certificate(const std::string& host, const std::string& sha256_fingerprint) override {
    const std::string name = Shown(host).substr(0, 40);
    std::vector<std::string> rows = Fingerprint_rows(Shown(sha256_fingerprint), 68);
    const int top = DialogTop + 3;
    const int bottom = top + 7 + static_cast<int>(rows.size());
    Draw_window(3, top, 78, bottom, Config.WindowBg, Config.WindowFg, "Certificate");
    Write_at(5, top + 2, "The certificate of " + name + " does not verify against the");
    Write_at(5, top + 3, "certificates of this system. Its SHA-256 fingerprint is:");
    for (std::size_t i = 0; i < rows.size(); ++i) Write_at(7, top + 4 + static_cast<int>(i), rows[i]);
    Write_at(5, bottom - 2, "Trust this certificate for " + name + "? (y/N)");
    uint8_t key = Read_key();
    while (key == Key::F1) {
      Show_help(MailCallHelpTopic);
      key = Read_key();
    }
    Skip_second_key();
    Put_back();
    return key == 'y' || key == 'Y';
  }

  bool Ask_password(const std::string& id, const std::string& user, std::string& password) override {
    // Asked before the BBS is called: the window under the question names it, not the BBS called before.
    if (shown_ && last_.id != id) {
      Call_progress next;
      next.id = id;
      Show_progress(next);
    }
    const int top = DialogTop + 4;
    Draw_window(10, top, 70, top + 5, Config.WindowBg, Config.WindowFg, "Password");
    std::string whose = user.empty() ? Shown(id) : Shown(user) + " on " + Shown(id);
    Write_at(12, top + 2, Pad_text("Password for " + whose + ":", 56));
    Text_color(Config.WindowHighlight);
    std::string typed;
    bool given = Secret_field(12, top + 3, PasswordLength, typed);
    Put_back();
    if (!given || typed.empty()) return false;
    password = Cp437_to_utf8(typed);
    return true;
  }

 private:
  void Put_back() {
    Video = behind_;
    if (shown_) Draw();
    Show_screen_now();
  }

  void Draw() {
    const Call_progress& p = last_;
    const int top = DialogTop + 3;
    Draw_window(Left, top, Right, top + 8, Config.WindowBg, Config.WindowFg, "Calling " + Shown(p.id));
    const std::string id = Shown(p.id), file = Shown(p.file);
    std::string what, bar, numbers;
    switch (p.phase) {
      case Call_phase::Connecting: what = "Connecting to " + id + "..."; break;
      case Call_phase::Waiting_for_packet:
        what = "Waiting for " + id + " to pack your mail...";
        numbers = Seconds_text(p.seconds_waiting);
        break;
      case Call_phase::Sending:
      case Call_phase::Fetching:
        what = (p.phase == Call_phase::Sending ? "Sending " : "Fetching ") + file;
        bar = Bar(p.done, p.total) + " " + Percent(p.done, p.total);
        numbers = std::to_string(p.done) + (p.total > 0 ? " of " + std::to_string(p.total) : "") + " bytes   " +
                  Rate_text(p.bytes_per_second);
        break;
    }
    Write_line(top + 2, what);
    Write_line(top + 4, bar);
    Write_line(top + 5, numbers);
    Write_line(top + 7, cancelled_ ? "Cancelling the call..." : "Esc cancels the call.");
  }

  const VideoMemory& behind_;
  Call_progress last_;
  bool shown_ = false;
  bool cancelled_ = false;
};

// The summary's line for one BBS, led by its id unless it names it first.
std::string Summary_line(const Call_outcome& outcome) {
  std::string line = Shown(outcome.line);
  const std::string id = Shown(outcome.id);
  if (line.compare(0, id.size(), id) == 0) return line;
  return id + ": " + line;
}

}  // namespace

void Mail_call_screen() {
  Mail_call_screen([](const std::vector<Connection>& list, Call_questions& questions) {
    return Call_bbses(list, "", questions);
  });
}

void Mail_call_screen(const Mail_call& call) {
  const int16_t help_before = Program.HelpContext;
  Program.HelpContext = MailCallHelpTopic;
  std::vector<Connection> list;
  std::string error;
  if (!Read_connections(Connections_path(), list, error)) {
    Notice_window(Title, {Shown(error)});
  } else if (list.empty()) {
    Notice_window(Title, {"There is no BBS to call yet: press N in the packet manager",
                          "to add the connection of your BBS."});
  } else {
    // The whole screen under the call: every window of the call goes over it.
    auto behind = std::make_unique<VideoMemory>(Video);
    Screen_questions questions(*behind);
    std::vector<Call_outcome> outcomes = call(list, questions);
    bool fetched = false;
    for (const Call_outcome& outcome : outcomes) fetched = fetched || !outcome.fetched.empty();
    Video = *behind;
    if (fetched) {
      Check_downloads_window();
      Video = *behind;
    }
    std::vector<std::string> lines;
    for (const Call_outcome& outcome : outcomes) lines.push_back(Summary_line(outcome));
    if (lines.empty()) lines.push_back("No BBS was called.");
    Notice_window(Title, lines);
  }
  Program.HelpContext = help_before;
}
