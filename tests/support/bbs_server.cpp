/*
 * Runs a python BBS server or the program itself as a child process for a test. A Bbs_server
 * learns its port from the first line on a pipe and keeps that pipe open, so that wait_for_packing
 * can follow the same output later. A Call_child writes to two files in the home directory, which
 * finish reads and removes once the child has ended. In both classes a pid_ of -1 means that no
 * child is left to wait for.
 */
#include "support/bbs_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

Bbs_server::Bbs_server(const Bbs_server_options& options) : options_(options) {
  std::filesystem::create_directories(options.dir);
  std::string script = std::string(ZANTREL_TEST_DIR) + (options.http ? "/support/bbs_http_server.py" : "/support/bbs_ftp_server.py");
  std::vector<std::string> args{"/usr/bin/python3", script, "--dir", options.dir, "--id", options.id,
                                "--user", options.user, "--password", options.password};
  if (options.tls) {
    // The key is looked for beside the certificate: dir/cert.pem goes with dir/cert.pem.key.
    std::string cert = options.certificate.empty() ? options.dir + "/cert.pem" : options.certificate;
    args.insert(args.end(), {"--tls-cert", cert, "--tls-key", cert + ".key"});
  }
  // Zero is a real value here and is passed on; only a negative one leaves the option out.
  if (options.drop_after >= 0) args.insert(args.end(), {"--drop-after", std::to_string(options.drop_after)});
  if (options.hold_packing) args.push_back("--hold-packing");
  if (options.busy) args.push_back("--busy");
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    std::string log = options.dir + "/server.log";
    std::FILE* err = std::fopen(log.c_str(), "a");
    if (err) ::dup2(::fileno(err), 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay unchanged until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The server says its port once it listens.
  std::string line;
  // Read byte by byte so that nothing after the first newline is taken from the pipe;
  // wait_for_packing needs what follows. If the server ends early, the read stops and the sscanf
  // finds no port.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  out_ = out[0];
  if (std::sscanf(line.c_str(), "PORT %d", &port_) != 1)
    ADD_FAILURE() << "the test BBS did not start: " << Read_file(options.dir + "/server.log");
}

Bbs_server::~Bbs_server() {
  // The signal has to come first, as stop only waits and would hang on a server that is still
  // running.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  stop();
  if (out_ >= 0) ::close(out_);
}

void Bbs_server::wait_for_packing() {
  std::string line;
  char c;
  // Returns on the last letter of the word without needing its newline, and also when the server's
  // output ends.
  while (line != "PACKING" && ::read(out_, &c, 1) == 1) {
    if (c == '\n') {
      if (line == "PACKING") break;
      line.clear();
    } else {
      line += c;
    }
  }
}

Call_child::Call_child(const std::string& home, const std::vector<std::string>& arguments) : home_(home) {
  pid_ = ::fork();
  if (pid_ == 0) {
    std::FILE* out = std::fopen((home + "/call.out").c_str(), "w");
    std::FILE* err = std::fopen((home + "/call.err").c_str(), "w");
    if (!out || !err) ::_exit(126);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(err), 2);
    ::setenv("ZANTREL_HOME", home.c_str(), 1);
    std::vector<std::string> args{ZANTREL_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

Call_child::~Call_child() {
  // Still positive only if finish was not called, so an abandoned child neither runs on nor stays
  // a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

Call_run Call_child::finish() {
  Call_run run;
  int status = 0;
  // A child ended by a signal keeps the default of -1. 126 is what the child gives when it can't
  // open its output files, 127 when execv fails.
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  // The child is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  run.out = Read_file(home_ + "/call.out");
  run.err = Read_file(home_ + "/call.err");
  std::filesystem::remove(home_ + "/call.out");
  std::filesystem::remove(home_ + "/call.err");
  return run;
}

Call_run Run_call(const std::string& home, const std::vector<std::string>& arguments) {
  Call_child child(home, arguments);
  return child.finish();
}

void Bbs_server::stop() {
  // Makes a repeated call harmless, such as the destructor's after a test has called stop itself.
  if (pid_ <= 0) return;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string Bbs_server::url() const {
  std::string scheme = options_.http ? (options_.tls ? "https" : "http") : (options_.tls ? "ftpes" : "ftp");
  return scheme + "://127.0.0.1:" + std::to_string(port_) + (options_.http ? "/qwk.ssjs" : "/");
}

void Put_mail_on_bbs(const Bbs_server_options& options, const std::string& packet_bytes) {
  Write_file(options.dir + "/pack/" + options.id + ".qwk", packet_bytes);
}
