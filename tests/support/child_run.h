// The whole program in a child process, for what ends a run from outside:
// a stand-in program that kills the program at a chosen step (it finds the
// program's process id in $VICTIM), or a disk that takes no more bytes.
//
//   ChildEnd end = Run_in_child(home, [](HeadlessRun& run) { run.keys().type("<Enter>r<Enter>"); });
//   EXPECT_TRUE(end.Killed);
#pragma once

#include <functional>
#include <string>

#include "support/headless_run.h"

struct ChildEnd {
  bool Killed = false;  // by SIGKILL
  int ExitCode = -1;    // when it ended by itself
  std::string Errors;   // what it wrote on standard error
  int DirectoryReads = 0;  // traced runs: pieces of directory listings read after `from`
};

// Runs the script's keys on the whole program in a forked child.
ChildEnd Run_in_child(const std::string& home, const std::function<void(HeadlessRun&)>& script);

// Runs the script as Run_in_child does, under a tracer that kills the
// program as it enters its `kill_at`-th system call (from 1) that changes
// files (opens one for writing, writes, renames, removes, makes a
// directory), counted from when the file `from` has come into being; with
// a kill_at past the run, it ends by itself.
ChildEnd Run_in_child_killed_at(const std::string& home, const std::function<void(HeadlessRun&)>& script,
                                const std::string& from, int kill_at);

// From now on this process can write no regular file past `bytes`, as on a
// full disk (its writes fail; children may raise the limit again).
void Limit_file_size(long bytes);
// The disk has room again.
void Lift_file_size_limit();

// A shell script at path, made executable.
void Write_script(const std::string& path, const std::string& body);

// What the shell command writes on standard output (all of it).
std::string Command_output(const std::string& command);
