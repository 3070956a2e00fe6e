// A BBS's FTP or HTTP(S) server on 127.0.0.1, started for one test: the
// python servers beside this file (bbs_ftp_server.py, bbs_http_server.py).
// The BBS's state lives in `dir`: pack/<ID>.qwk is the mail it will pack,
// root/<ID>.rep the reply packet it got.
#pragma once

#include <sys/types.h>

#include <string>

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

 private:
  Bbs_server_options options_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// The mail waiting on the BBS: a packet file put where the server packs it from.
void Put_mail_on_bbs(const Bbs_server_options& options, const std::string& packet_bytes);
