// A BBS's FTP or HTTP(S) server on 127.0.0.1, started for one test: the
// python servers beside this file (bbs_ftp_server.py, bbs_http_server.py).
// The BBS's state lives in `dir`: pack/<ID>.qwk is the mail it will pack,
// root/<ID>.rep the reply packet it got.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Bbs_server_options {
  bool http = false;
  std::string dir, id = "MYBBS", user = "SomeUser", password = "secret";
  bool tls = false;          // ftpes / https with a self-signed certificate
  std::string certificate;   // where it is kept (made when missing); default dir/cert.pem
  int drop_after = -1;       // the server goes away once this many packet bytes went out
  bool hold_packing = false; // packs only once dir/release exists
  bool busy = false;         // 451 / 503
};

class Bbs_server {
 public:
  explicit Bbs_server(const Bbs_server_options& options);
  ~Bbs_server();
  Bbs_server(const Bbs_server&) = delete;
  Bbs_server& operator=(const Bbs_server&) = delete;
  int port() const { return port_; }
  // The URL for connections.ini: ftp://, ftpes://, http:// or https:// 127.0.0.1:port, the script's path for HTTP.
  std::string url() const;
  // Waits for the server to end by itself, as it does after a drop.
  void stop();
  pid_t pid() const { return pid_; }
  // Returns once the server (with hold_packing) has begun to pack at a client's ask.
  void wait_for_packing();

 private:
  Bbs_server_options options_;
  pid_t pid_ = -1;
  int port_ = 0;
  int out_ = -1;  // the server's standard output
};

// zantrel --call run as cron runs it, in its own process with ZANTREL_HOME set.
struct Call_run {
  int exit_code = -1;
  std::string out, err;
};
class Call_child {
 public:
  Call_child(const std::string& home, const std::vector<std::string>& arguments);
  ~Call_child();
  pid_t pid() const { return pid_; }
  // Waits for the end; what it printed and its exit status.
  Call_run finish();

 private:
  std::string home_;
  pid_t pid_ = -1;
};
Call_run Run_call(const std::string& home, const std::vector<std::string>& arguments = {"--call"});

// The mail waiting on the BBS: a packet file put where the server packs it from.
void Put_mail_on_bbs(const Bbs_server_options& options, const std::string& packet_bytes);
