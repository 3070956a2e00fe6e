// The real program's start in homes it cannot use, and its arguments: each
// stops with one line saying what is wrong and what to do, before any
// question is asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// The pane after the program ended or asked its first question.
std::string Start_in(const std::string& home) {
  std::string script = "ZANTREL_HOME=" + Shell_quote(home) + " TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) +
                       "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane("/", script, 200, 25);
  pane.wait_for({"rc=", "Enter your download directory:"});
  return pane.capture();
}

}  // namespace

TEST(TmuxStartUp, UnwritableHomeStopsBeforeTheFirstRunQuestions) {
  TempDir base;
  std::string home = base.file("read-only");
  std::filesystem::create_directories(home);
  ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
  if (::access(home.c_str(), W_OK) == 0) home = "/sys";  // the superuser writes anywhere else
  std::string shown = Start_in(home);
  EXPECT_NE(shown.find("zantrel: write in the program directory " + home +
                       ": Permission denied; set ZANTREL_HOME to a writable directory\nrc=1"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Enter your"), std::string::npos) << shown;
  ::chmod(base.file("read-only").c_str(), 0755);
}

TEST(TmuxStartUp, LongHomeNamesWhatIsTooLongAndWhatToDo) {
  TempDir base;
  std::string home = base.path() + "/" + std::string(70, 'd');
  std::string shown = Start_in(home);
  EXPECT_NE(shown.find("zantrel: the program directory " + home +
                       " is longer than 64 characters: set ZANTREL_HOME to a shorter directory\nrc=1"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Enter your"), std::string::npos) << shown;
}

TEST(TmuxStartUp, UnknownArgumentIsNamed) {
  struct {
    std::vector<std::string> Args;
    std::string Named;
  } cases[] = {
      {{"--help", "extra"}, "extra"},
      {{"--version", "more"}, "more"},
      {{"-x"}, "-x"},
      {{"extra", "--help"}, "extra"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {ZANTREL_BINARY};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::string output = Output_of(argv);
    EXPECT_EQ(output.substr(0, output.find('\n')), "zantrel: unknown argument " + c.Named) << output;
  }
}
