/*
 * Plays a scripted user to the program and records what it shows. The script builders append steps
 * to one queue, and the input calls consume or mark its front, so steps take effect in script
 * order. present keeps a copy of the latest screen, and a snapshot step copies that, so it holds
 * what was last presented. Once the queue is empty, read_key and wait_input throw, while
 * key_waiting just answers false.
 */
#include "host/headless_backend.h"

#include <map>

#include "host/cp437.h"
#include "host/key_codes.h"

namespace {

// Names are matched with their case, so "enter" is unknown. "lt" is needed because
// Parse_key_notation takes every bare "<" as the start of a name.
const std::map<std::string, KeyPress>& Named_keys() {
  static const std::map<std::string, KeyPress> names = {
      {"Enter", {13, false, false}}, {"Esc", {27, false, false}},   {"Tab", {9, false, false}},
      {"BS", {8, false, false}},     {"S-Tab", {143, false, false}}, {"Home", {199, false, false}},
      {"Up", {200, false, false}},   {"PgUp", {201, false, false}},  {"Left", {203, false, false}},
      {"Right", {205, false, false}}, {"End", {207, false, false}},  {"Down", {208, false, false}},
      {"PgDn", {209, false, false}}, {"Ins", {210, false, false}},   {"Del", {211, false, false}},
      {"lt", {'<', false, false}},
  };
  return names;
}

// Writes press only on success.
bool Parse_name(const std::string& name, KeyPress& press) {
  auto& names = Named_keys();
  if (auto it = names.find(name); it != names.end()) {
    press = it->second;
    return true;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = std::atoi(name.c_str() + 1);
    // atoi stops at the first non-digit and skips zeros, so "F1x" and "F01" both give 1; comparing
    // with "1" rejects them.
    if (n >= 1 && n <= 12 && name.substr(1) == std::to_string(n)) {
      press = {Function_key_code(n), false, false};
      return true;
    }
  }
  if (name.size() == 3 && name[1] == '-') {
    if (name[0] == 'A') {
      // The sign must be tested before the cast to uint8_t would lose it.
      int code = Alt_key_code(name[2]);
      if (code < 0) return false;
      press = {static_cast<uint8_t>(code), true, false};
      return true;
    }
    if (name[0] == 'C') {
      char c = name[2];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c < 'A' || c > 'Z') return false;
      // Either case gives the same code: "C-c" becomes 'C' - 'A' + 1 = 3.
      press = {static_cast<uint8_t>(c - 'A' + 1), false, true};
      return true;
    }
  }
  return false;
}

}  // namespace

// On failure, presses keeps what was parsed before the bad part.
bool Parse_key_notation(const std::string& notation, std::vector<KeyPress>& presses) {
  std::string_view rest = notation;
  while (!rest.empty()) {
    if (rest[0] == '<') {
      std::size_t close = rest.find('>');
      if (close == std::string_view::npos) return false;
      KeyPress press{};
      if (!Parse_name(std::string(rest.substr(1, close - 1)), press)) return false;
      presses.push_back(press);
      rest.remove_prefix(close + 1);
      continue;
    }
    char32_t c;
    std::size_t used = Decode_utf8(rest, c);
    // An unfinished character at the end uses no bytes, so going on would loop forever.
    if (used == 0) return false;
    rest.remove_prefix(used);
    int b = Unicode_to_cp437(c);
    if (b < 0) return false;
    // A raw byte below 32 counts as Ctrl, as 3 does for <C-c>, except the four codes that
    // Named_keys gives without Ctrl.
    presses.push_back({static_cast<uint8_t>(b), false, b < 32 && b != 8 && b != 9 && b != 13 && b != 27});
  }
  return true;
}

// Parses everything first, so bad notation queues nothing.
bool HeadlessBackend::type(const std::string& notation, bool ahead) {
  std::vector<KeyPress> presses;
  if (!Parse_key_notation(notation, presses)) return false;
  for (const auto& p : presses) key(p, ahead);
  return true;
}

void HeadlessBackend::key(KeyPress press, bool ahead) {
  Step step;
  step.Kind = Step::Kind::Key;
  step.Press = press;
  step.Ahead = ahead;
  steps_.push_back(std::move(step));
}

void HeadlessBackend::snap(const std::string& name) {
  Step step;
  step.Kind = Step::Kind::Snap;
  step.Name = name;
  steps_.push_back(std::move(step));
}

void HeadlessBackend::ticks(long count) {
  Step step;
  step.Kind = Step::Kind::Ticks;
  step.Count = count;
  steps_.push_back(std::move(step));
}

void HeadlessBackend::call(std::function<void()> action) {
  Step step;
  step.Kind = Step::Kind::Call;
  step.Action = std::move(action);
  steps_.push_back(std::move(step));
}

// With duplicate names the first snapshot wins. The pointer may dangle once another snapshot is
// taken.
const Snapshot* HeadlessBackend::snapshot(const std::string& name) const {
  for (const auto& s : snapshots_)
    if (s.Name == name) return &s;
  return nullptr;
}

void HeadlessBackend::run_one_step() {
  // The step leaves the queue before it runs, so an action can safely queue more steps, which go
  // to the back.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  switch (step.Kind) {
    case Step::Kind::Snap: snapshots_.push_back({step.Name, shown_, full_screen_}); break;
    case Step::Kind::Ticks:
      if (ticks_) ticks_->advance(step.Count);
      break;
    case Step::Kind::Call: step.Action(); break;
    case Step::Kind::Key: break;
  }
}

void HeadlessBackend::run_waiting_steps() {
  while (!steps_.empty() && steps_.front().Kind != Step::Kind::Key) run_one_step();
}

void HeadlessBackend::console_write(std::string_view text) { console_.append(text); }

KeyPress HeadlessBackend::console_read_key() { return read_key(); }

void HeadlessBackend::start_screen(int rows) {
  full_screen_ = true;
  shown_.Rows = rows;
}

void HeadlessBackend::stop_screen() { full_screen_ = false; }

void HeadlessBackend::present(const VideoMemory& video) {
  shown_ = video;
  if (watcher_) watcher_(video);
}

// Takes the key whether or not it has arrived, since a blocking read waits for it anyway.
KeyPress HeadlessBackend::read_key() {
  run_waiting_steps();
  if (steps_.empty()) throw HeadlessInputEnded{};
  KeyPress press = steps_.front().Press;
  steps_.pop_front();
  return press;
}

// Never runs a step: a snapshot at the front hides the key behind it until wait_input or read_key
// runs it. A key not typed ahead then answers false once, and true after that.
bool HeadlessBackend::key_waiting() {
  if (steps_.empty() || steps_.front().Kind != Step::Kind::Key) return false;
  Step& head = steps_.front();
  if (head.Ahead || head.Arrived) return true;
  head.Arrived = true;  // the user saw the program look, and types now
  return false;
}

// One idle moment of a key loop: one step of the script happens in it, so a
// loop that polls sees each tick step and each snapshot on its own.
void HeadlessBackend::wait_input(int ms) {
  // Recorded before the throw, so waits() includes the wait that ended the run.
  waits_.push_back(ms);
  if (steps_.empty()) throw HeadlessInputEnded{};
  if (steps_.front().Kind != Step::Kind::Key) {
    run_one_step();
    return;
  }
  // Waiting counts as having looked, so the next key_waiting answers true.
  steps_.front().Arrived = true;
}

void HeadlessBackend::suspend() { ++suspends_; }
void HeadlessBackend::resume() {}
void HeadlessBackend::beep() { ++beeps_; }
