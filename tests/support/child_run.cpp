/*
 * Runs a script on the whole program in a forked child and gathers how it ended and what it wrote
 * on standard error. Both public runners go through Run_child; given a `from` path, the child is
 * also traced, and Trace_and_kill leads it from one system call stop to the next until it ends.
 * The remaining functions set this process's file size limit, write shell scripts and capture a
 * command's output.
 */
#include "support/child_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.h"

namespace {

// A system call that changes what is on the disk: between two of them a
// kill leaves the same files behind.
bool Changes_files(const __ptrace_syscall_info& info) {
  const uint64_t nr = info.entry.nr;
  const long writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
  // openat has its flags in the third argument, open in the second. Opening only for reading
  // doesn't count.
  if (nr == SYS_openat) return (info.entry.args[2] & writing) != 0;
  // Some platforms have only the newer forms ending in \"at\", so the older calls are listed only
  // where they are defined.
  const long changing[] = {SYS_write,  SYS_pwrite64, SYS_writev,   SYS_renameat, SYS_renameat2, SYS_unlinkat,
                           SYS_mkdirat, SYS_ftruncate, SYS_truncate, SYS_linkat,
#ifdef SYS_rename
                           SYS_rename, SYS_unlink,   SYS_mkdir,    SYS_rmdir,    SYS_link,
#endif
  };
  for (long c : changing)
    if (nr == static_cast<uint64_t>(c)) return true;
#ifdef SYS_open
  if (nr == SYS_open) return (info.entry.args[1] & writing) != 0;
#endif
  return false;
}

// The traced child stops at every system call's entry and exit; counting
// begins at the first exit after `from` exists.
void Trace_and_kill(pid_t pid, const std::string& from, int kill_at, int& status, int& directory_reads) {
  // The child stops itself right after asking to be traced, so the options are set before the
  // script begins.
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  bool counting = false;
  int count = 0;
  while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int signal = 0;
    // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, which tells them from a plain SIGTRAP.
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info);
      // The increment stands last, so only file-changing entries after counting began raise it.
      // With a kill_at of 3, two changes are complete and the child dies on entering the third.
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && counting && Changes_files(info) && ++count == kill_at)
        ::kill(pid, SIGKILL);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && counting && info.entry.nr == SYS_getdents64) ++directory_reads;
      // Looked at on exits only, so the call that creates `from` is not counted itself. access
      // runs in the tracing process, so a relative path would be taken from its directory, not the
      // child's.
      if (info.op == PTRACE_SYSCALL_INFO_EXIT && !counting) counting = ::access(from.c_str(), F_OK) == 0;
    } else if (WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) {
      // Handed on with the next PTRACE_SYSCALL; without that the child would never receive the
      // signal.
      signal = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
  }
}

ChildEnd Run_child(const std::string& home, const std::function<void(HeadlessRun&)>& script, const std::string* from,
                   int kill_at) {
  ChildEnd end;
  int errors[2];
  if (::pipe(errors) != 0) return end;
  // Otherwise the child would inherit unwritten text and print it a second time with its own
  // flush.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (from) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);
    }
    ::setenv("VICTIM", std::to_string(::getpid()).c_str(), 1);
    ::dup2(errors[1], 2);
    ::close(errors[0]);
    ::close(errors[1]);
    int code;
    {
      // The inner block destroys the run before _exit, which calls no destructors.
      HeadlessRun run(home);
      script(run);
      code = run.start();
    }
    // _exit doesn't flush stdio either. A script that ran out gives -1, which is reported as 100.
    std::fflush(nullptr);
    ::_exit(code < 0 ? 100 : code);
  }
  ::close(errors[1]);
  int status = 0;
  bool ended = false;
  if (from && pid > 0) {
    Trace_and_kill(pid, *from, kill_at, status, end.DirectoryReads);
    // The tracer has already reaped such a child, so another waitpid would fail and the result
    // would be lost.
    ended = WIFEXITED(status) || WIFSIGNALED(status);
  }
  char buffer[4096];
  // Reading comes before the wait for an untraced child, which could otherwise block on a full
  // pipe and never end. The loop ends once no process holds the write end.
  for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
    end.Errors.append(buffer, static_cast<std::size_t>(n));
  ::close(errors[0]);
  if (!ended && (pid < 0 || ::waitpid(pid, &status, 0) != pid)) return end;
  end.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
  return end;
}

}  // namespace

ChildEnd Run_in_child(const std::string& home, const std::function<void(HeadlessRun&)>& script) {
  return Run_child(home, script, nullptr, 0);
}

ChildEnd Run_in_child_killed_at(const std::string& home, const std::function<void(HeadlessRun&)>& script,
                                const std::string& from, int kill_at) {
  return Run_child(home, script, &from, kill_at);
}

void Limit_file_size(long bytes) {
  // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered; the hard one stays, so that Lift_file_size_limit can go back
  // up to it.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

void Lift_file_size_limit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

void Write_script(const std::string& path, const std::string& body) {
  Write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

std::string Command_output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}
