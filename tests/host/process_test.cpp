// Child processes: names quoted for the shell arrive unchanged, the
// interpreter comes from COMSPEC, quiet children get /dev/null, and the
// exit status comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/headless_backend.h"
#include "host/process.h"
#include "support/env_setting.h"
#include "support/temp_dir.h"

namespace {


// A stand-in interpreter that writes its arguments, one a line, to `log`.
std::string Recording_interpreter(const TempDir& dir, const std::string& log) {
  std::string path = dir.file("interpreter");
  // "$@" passes each argument as a separate word, so the log shows how the command was divided.
  // With no arguments printf still writes one newline. The log path stands in single quotes, so it
  // must not contain one itself.
  Write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// Clears COMSPEC for the whole test, so a value from the caller's environment cannot change the
// interpreter. Tests that need one set it in an inner block.
struct ProcessFixture : ::testing::Test {
  EnvSetting comspec{"COMSPEC", nullptr};
  TempDir dir;
};

}  // namespace

TEST_F(ProcessFixture, QuotedNamesArriveAsOneUnchangedWord) {
  const char* names[] = {
      "plain.qwk",
      "with blank.qwk",
      "it's.qwk",
      "a;rm -rf x",
      "$HOME and ${PATH}",
      "`echo hi` $(echo hi)",
      "back\\slash \"double\"",
      "\x84\x94\x86 \xff\x80",  // CP437 bytes that are not UTF-8
      "'",
      "",
      "-n",
  };
  std::string out = dir.file("out");
  for (const char* name : names) {
    // The shell itself counts the words: a name split at a blank would give "2|with", and an empty
    // name must still give "1|". The "--" stops "-n" from being taken as an option of set, and
    // printf '%s' leaves backslashes alone.
    std::string command = "set -- " + Shell_quote(name) + "; printf '%s|%s' \"$#\" \"$1\" > " + Shell_quote(out);
    ASSERT_EQ(Run_command(command, ChildMode::Quiet), 0) << name;
    EXPECT_EQ(Read_file(out), std::string("1|") + name);
  }
}

TEST_F(ProcessFixture, InterpreterIsComspecWhenSetAndNotEmpty) {
  std::string log = dir.file("log");
  std::string interpreter = Recording_interpreter(dir, log);
  {
    EnvSetting set("COMSPEC", interpreter.c_str());
    EXPECT_EQ(Command_interpreter(), interpreter);
    EXPECT_EQ(Run_command("unzip x.zip", ChildMode::Quiet), 0);
    // Exactly two arguments: the whole command follows -c as one word. Nothing is unpacked,
    // because the recorder only writes down what it gets.
    EXPECT_EQ(Read_file(log), "-c\nunzip x.zip\n");
  }
  {
    EnvSetting empty("COMSPEC", "");
    EXPECT_EQ(Command_interpreter(), "/bin/sh");
    EXPECT_EQ(Run_command("echo sh > " + Shell_quote(log), ChildMode::Quiet), 0);
    EXPECT_EQ(Read_file(log), "sh\n");
  }
  EXPECT_EQ(Command_interpreter(), "/bin/sh");
}

TEST_F(ProcessFixture, QuietChildHasDevNullForInputOutputAndErrors) {
  // Inside $( ) the output is a pipe, so readlink asks by process number instead of looking at its
  // own descriptors; $$ still names the outer shell there.
  std::string out = dir.file("fds");
  // $$ is the interpreter itself, so its descriptors are the ones it was given.
  std::string command = "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); printf '%s\\n' \"$fds\" > " +
                        Shell_quote(out) + "; echo noise; echo noise >&2";
  ASSERT_EQ(Run_command(command, ChildMode::Quiet), 0);
  EXPECT_EQ(Read_file(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(ProcessFixture, ExitStatusComesBack) {
  // The shell reports an unknown program as 127. In the last row the shell kills itself with
  // signal 15, which must come back as 128 + 15 = 143, not as a plain exit code.
  const struct {
    const char* Command;
    int Status;
  } rows[] = {
      {"true", 0}, {"exit 3", 3}, {"exit 255", 255}, {"false", 1}, {"no-such-program-here", 127},
      {"kill -TERM $$", 128 + 15},
  };
  for (const auto& row : rows) EXPECT_EQ(Run_command(row.Command, ChildMode::Quiet), row.Status) << row.Command;
}

TEST_F(ProcessFixture, MissingInterpreterGives127) {
  EnvSetting set("COMSPEC", dir.file("no-interpreter").c_str());
  // The command is harmless, so the 127 comes from the failed start. It is the same value the
  // shell gives for an unknown program, and a caller cannot tell the two apart.
  EXPECT_EQ(Run_command("true", ChildMode::Quiet), 127);
}

TEST_F(ProcessFixture, InteractiveChildGetsTheTerminalAndGivesItBack) {
  HeadlessBackend backend;
  Set_backend(&backend);
  std::string out = dir.file("ran");
  EXPECT_EQ(Run_command("echo edited > " + Shell_quote(out) + "; exit 4", ChildMode::Interactive), 4);
  EXPECT_EQ(backend.suspends(), 1);
  EXPECT_EQ(Read_file(out), "edited\n");
  EXPECT_EQ(Run_command("true", ChildMode::Quiet), 0);
  EXPECT_EQ(backend.suspends(), 1);  // quiet children leave the screen alone
  // The backend is a local object, so the global pointer is cleared before it dies. An ASSERT
  // failing earlier would return without reaching this line, which is why the checks above are
  // EXPECTs.
  Set_backend(nullptr);
}

TEST_F(ProcessFixture, ShellIsComspecThenShellThenBinSh) {
  HeadlessBackend backend;
  Set_backend(&backend);
  std::string log = dir.file("log");
  std::string interpreter = Recording_interpreter(dir, log);
  {
    // /bin/false would return 1, so the 0 below shows that COMSPEC was preferred over SHELL.
    EnvSetting shell("SHELL", "/bin/false");
    EnvSetting set("COMSPEC", interpreter.c_str());
    EXPECT_EQ(Run_shell(), 0);
    EXPECT_EQ(Read_file(log), "\n");  // started without arguments
  }
  {
    EnvSetting shell("SHELL", interpreter.c_str());
    // Removes the first run's log, whose identical "\n" would otherwise pass for output of this
    // run.
    std::remove(log.c_str());
    EXPECT_EQ(Run_shell(), 0);
    EXPECT_EQ(Read_file(log), "\n");
  }
  // One suspend for each Run_shell call.
  EXPECT_EQ(backend.suspends(), 2);
  Set_backend(nullptr);
}
