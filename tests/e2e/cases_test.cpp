// Runs every folder of tests/e2e/cases as one end-to-end case (see README.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/child_run.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path CasesDir = fs::path(ZANTREL_TEST_DIR) / "e2e" / "cases";

// A missing cases folder gives an empty list instead of an exception. The names are sorted because
// directory_iterator promises no order, and the tests should run in the same order everywhere.
std::vector<std::string> Case_names() {
  std::vector<std::string> names;
  if (fs::is_directory(CasesDir))
    for (const auto& entry : fs::directory_iterator(CasesDir))
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Feeds the keys file to the backend; false on a name it cannot read.
bool Script_keys(const std::string& text, HeadlessBackend& backend, std::string& error) {
  // Line breaks are dropped first, so a keys file may be wrapped anywhere, even inside a key name.
  // A return therefore has to be written as a named key.
  std::string keys;
  for (char c : text)
    if (c != '\n' && c != '\r') keys += c;
  bool ahead = false;
  std::size_t pos = 0;
  std::string pending;
  // Keys gather in pending and go to the backend in one piece. Each directive flushes them first,
  // since otherwise a snap would be taken before the keys written ahead of it.
  auto flush = [&] {
    if (!pending.empty() && !backend.type(pending, ahead)) {
      error = "cannot read keys: " + pending;
      return false;
    }
    pending.clear();
    return true;
  };
  while (pos < keys.size()) {
    // Only these four openings are directives. Any other "<", as in "<Enter>", stays in the
    // pending text for the backend to read.
    if (keys.compare(pos, 6, "<snap ") == 0 || keys.compare(pos, 7, "<ticks ") == 0 ||
        keys.compare(pos, 7, "<ahead>") == 0 || keys.compare(pos, 8, "</ahead>") == 0) {
      if (!flush()) return false;
      std::size_t close = keys.find('>', pos);
      // The text between the brackets, without them: "<snap top>" gives "snap top", and offset 5
      // leaves "top"; "<ticks 3>" gives "ticks 3", and offset 6 leaves "3".
      std::string directive = keys.substr(pos + 1, close - pos - 1);
      if (directive == "ahead")
        ahead = true;
      else if (directive == "/ahead")
        ahead = false;
      else if (directive.rfind("snap ", 0) == 0)
        backend.snap(directive.substr(5));
      else
        backend.ticks(std::atol(directive.c_str() + 6));
      pos = close + 1;
      continue;
    }
    pending += keys[pos++];
  }
  return flush();
}

// Compares with the expected file, or writes it when updating.
void Expect_file(const fs::path& expected_path, const std::string& actual) {
  // Being set is enough, whatever the value. Nothing is compared then, so an updating run cannot
  // fail here.
  if (std::getenv("ZANTREL_UPDATE_CASES")) {
    std::ofstream(expected_path, std::ios::binary) << actual;
    return;
  }
  std::string expected = Read_file(expected_path.string());
  if (expected == actual) return;
  TempDir scratch;
  Write_file(scratch.file("actual"), actual);
  std::string command = "diff -u '" + expected_path.string() + "' '" + scratch.file("actual") + "' 2>&1";
  ADD_FAILURE() << expected_path.filename().string() << " differs:\n" << Command_output(command);
}

// The console with the home's path written as "<home>".
std::string With_home_named(std::string text, const std::string& home) {
  // The search goes on after the 6 characters of "<home>", so inserted text is not scanned again.
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 6))
    text.replace(at, home.size(), "<home>");
  return text;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(EndToEnd, Case) {
  fs::path dir = CasesDir / GetParam();
  TempDir home;
  // The run works on a copy, so whatever it writes leaves the case folder as it was. A case
  // without a home folder starts with an empty one.
  if (fs::is_directory(dir / "home")) fs::copy(dir / "home", home.path(), fs::copy_options::recursive);

  // The user's home is the case's home too: what the program offers there
  // is the same on every machine.
  EnvSetting user_home("HOME", home.path().c_str());
  HeadlessRun run(home.path());
  std::string error;
  ASSERT_TRUE(Script_keys(Read_file((dir / "keys").string()), run.keys(), error)) << error;
  run.start();

  bool compared = false;
  // The files present decide what is checked. To add a check, create an empty file of the right
  // name and run with updating on.
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name == "screen") {
      Expect_file(entry.path(), Screen_text(run.screen()));
    } else if (name.rfind("screen.", 0) == 0) {
      // "screen.help" is compared with the snapshot "help", which the keys file takes with "<snap
      // help>".
      Expect_file(entry.path(), Screen_text(run.snapshot(name.substr(7))));
    } else if (name == "attrs") {
      Expect_file(entry.path(), Screen_attributes(run.screen()));
    } else if (name.rfind("attrs.", 0) == 0) {
      Expect_file(entry.path(), Screen_attributes(run.snapshot(name.substr(6))));
    } else if (name == "console") {
      // The temporary home has another path in each run, so the raw console text could not match a
      // stored file.
      Expect_file(entry.path(), With_home_named(run.console(), home.path()));
    } else {
      continue;
    }
    compared = true;
  }
  // Without this, a folder holding just keys would pass while checking nothing.
  EXPECT_TRUE(compared) << "the case has no expected screen or console";
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(Case_names()),
                         [](const auto& info) {
                           // gtest takes only letters, digits and underscores in a test name, so
                           // "long-text" runs as "long_text". Two folders that differ only in such
                           // characters would collide, and gtest refuses duplicate names.
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
// With no case folders the suite has no tests, which gtest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);
