// One BBS's transfers through libcurl: a link keeps its connection (and so
// its login) from one transfer to the next, runs each transfer while the
// caller's Call_questions see its progress and may cancel it, and says what
// went wrong in words the call turns into the user's lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mailrun/mail_call.h"

enum class Transfer_kind {
  Size,      // FTP SIZE: the BBS packs the packet before it answers
  Download,  // FTP RETR (from resume_from on), HTTP GET
  Upload,    // FTP STOR, HTTP POST with the file as the body
  Confirm,   // HTTP POST with an empty body
};

struct Transfer_request {
  Transfer_kind kind = Transfer_kind::Download;
  std::string url;          // ftp://, http:// or https://, no user in it
  bool ftp_tls = false;     // ftpes: AUTH TLS, PBSZ 0, PROT P
  std::string user, password;
  std::string netrc_file;   // used when password is empty
  std::string pinned_key;   // "sha256//...": accept this key only; "" verify against the system's store
  int fd = -1;              // Download: written from its current end; Upload: read from its start
  uint64_t resume_from = 0; // Download over FTP
  uint64_t upload_size = 0;
  Call_progress progress;   // id, file and phase shown while it runs
};

enum class Transfer_failure {
  None,
  Cancelled,
  Unresolved,     // the host name does not resolve
  Refused,        // nothing listens at the port
  Timed_out,
  Login,          // 530 / 401
  Not_found,      // 550 (no new mail)
  Busy,           // 451 / 503
  Upload_refused, // 553 / 409
  Unverified,     // a certificate the system's store does not vouch for
  Key_changed,    // a certificate whose key is not the one pinned
  No_tls,         // an ftpes:// server that refuses AUTH TLS
  Broken,         // the connection went in the middle
  Local_file,     // the file here could not be written or read
  Other,
};

struct Transfer_result {
  Transfer_failure failure = Transfer_failure::None;
  long response_code = 0;        // the last FTP or HTTP answer
  uint64_t bytes = 0;            // moved by this transfer
  int64_t size = -1;             // what the server gave as the file's size, -1 unknown
  std::string server_key;        // the pin of the key the server showed, when TLS ran
  std::string detail;            // curl's own words for Other
};

class Bbs_link {
 public:
  Bbs_link();
  ~Bbs_link();
  Bbs_link(const Bbs_link&) = delete;
  Bbs_link& operator=(const Bbs_link&) = delete;
  Transfer_result run(const Transfer_request& request, Call_questions& questions);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};
