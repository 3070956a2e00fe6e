/*
 * Drives a program in a private tmux server by running one tmux command per action. The commands
 * go through Output_of, which starts a process and collects what it prints; the socket path ties
 * them to the server the constructor started. The waiting methods poll the pane until a text shows
 * or goes, and the packet methods chain them with key presses, so that a key is sent only once the
 * program asks for it.
 */
#include "support/tmux_pane.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

// Both output streams share one pipe, so a command's error message comes back in the text. A
// failed pipe or spawn gives an empty string, and the exit status is dropped.
std::string Output_of(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // Read to the end before waiting: a child with more output than the pipe holds would block in
  // its write and never exit. The end comes only when no write end is open, which is why the
  // parent closes its own copy first.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A newline at the very end adds no empty line, while an empty line in the middle is kept.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The socket path is made from socket_dir_, which must therefore stay declared before socket_.
// Taking /dev/null as the configuration keeps the user's tmux settings out.
TmuxPane::TmuxPane(const std::string& directory, const std::string& script, int columns, int rows)
    : socket_(socket_dir_.file("tmux")) {
  // A data home of its own: a program started without a home of its own
  // makes one there, never in the user's real one.
  Output_of({"tmux", "-u", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-e", "XDG_DATA_HOME=" + data_home(),
             "-x", std::to_string(columns), "-y", std::to_string(rows), "-c", directory, "sh", "-c", script});
}

// Runs before socket_dir_ is destroyed, while the socket is still there to reach the server by.
TmuxPane::~TmuxPane() { Output_of({"tmux", "-S", socket_, "kill-server"}); }

std::string TmuxPane::capture(bool history) const {
  std::vector<std::string> args = {"tmux", "-u", "-S", socket_, "capture-pane", "-p"};
  if (history) args.insert(args.end(), {"-S", "-"});
  return Output_of(args);
}

std::string TmuxPane::capture_with_colours() const {
  return Output_of({"tmux", "-u", "-S", socket_, "capture-pane", "-p", "-e"});
}

std::string TmuxPane::title() const {
  std::string title = Output_of({"tmux", "-S", socket_, "display-message", "-p", "#{pane_title}"});
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

void TmuxPane::send_keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"tmux", "-S", socket_, "send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Output_of(args);
}

void TmuxPane::resize(int columns, int rows) const {
  Output_of({"tmux", "-S", socket_, "resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// The pane's own process is the sh that runs the script, so the program is looked up by its
// parent's id; the result is empty when the shell has no child.
std::string TmuxPane::child_pid() const {
  std::string shell = Output_of({"tmux", "-S", socket_, "display-message", "-p", "#{pane_pid}"});
  while (!shell.empty() && (shell.back() == '\n' || shell.back() == ' ')) shell.pop_back();
  std::string child = Output_of({"pgrep", "-P", shell});
  return child.substr(0, child.find('\n'));
}

// When several of the texts are on the pane, the one listed first wins, not the one highest up.
int TmuxPane::wait_for(const std::vector<std::string>& texts) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string pane = capture();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (pane.find(texts[i]) != std::string::npos) return static_cast<int>(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// Text that has not appeared yet counts as gone at the first look, so wait for it to show before
// calling this.
bool TmuxPane::wait_until_gone(const std::string& text) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxPane::wait_for_file(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    // Tells only that the file exists, not that its writer is done.
    if (::access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxPane::import_and_open(const std::string& subject) const {
  if (wait_for({"-- No mail --"}) != 0) return false;
  send_keys({"d"});
  if (wait_for({"Handle as a new packet (y/n)?"}) != 0) return false;
  send_keys({"y"});
  return open_packet(subject);
}

bool TmuxPane::open_packet(const std::string& subject) const {
  if (wait_for({"- Select mail packet -"}) != 0) return false;
  send_keys({"Enter"});
  return wait_for({"Subject: " + subject}) == 0;
}

// The packet manager of a home without packets, as a real terminal shows it.
const std::vector<std::string> NoMailScreen = {
    "   Zantrel 1.16",
    "                              * Packet Manager *",
    "",
    "",
    "",
    "                                 -- No mail --",
    "",
    "",
    "",
    "           There are no mail packets to be read in PACKET directory.",
    "         Press D to check download directory or anything else to quit.",
    "                       Press S for setup or F1 for help.",
    "             Press C to call your BBSes, N for their connections.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};
