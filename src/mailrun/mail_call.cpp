// One call of each BBS: the reply packet waiting in UploadDir goes first and
// moves to UploadDir/sent/ only once the BBS confirmed it whole; then the
// packet comes into DownloadDir as <ID>.qwk.part and takes a packet's name
// (the first free one the packet masks take) only when it is whole. A call
// broken at any moment so loses no reply packet and leaves no part of a
// packet under a packet's name; the next call goes on from the .part.
#include "mailrun/mail_call.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "host/archive_library.h"
#include "host/dos_files.h"
#include "host/replace_file.h"
#include "mailrun/known_bbs.h"
#include "mailrun/netrc.h"
#include "mailrun/transfer.h"
#include "qwk/packet_masks.h"
#include "state/config_record.h"

namespace {

constexpr const char* PartEnd = ".part";

// Passwords typed during this run of the program, by BBS id; never written.
std::map<std::string, std::string>& Typed_passwords() {
  static std::map<std::string, std::string> passwords;
  return passwords;
}

std::string Bytes_text(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

// An open file, closed when it goes out of scope.
struct File_descriptor {
  int fd = -1;
  explicit File_descriptor(int opened) : fd(opened) {}
  ~File_descriptor() {
    if (fd >= 0) ::close(fd);
  }
  File_descriptor(const File_descriptor&) = delete;
  File_descriptor& operator=(const File_descriptor&) = delete;
};

// The rename that never replaces a file: false with EEXIST when `to` is taken.
bool Rename_keeping(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a new link fails where the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}


// Messages in the packet: from the sizes of its conference indexes (NNN.NDX,
// five bytes a message) where it has them, which costs no unpacking of a
// large packet; else the headers of its MESSAGES.DAT, walked by their block
// counts. -1 when the packet cannot be read.
long Count_messages(const std::string& packet) {
  std::vector<Archive_member> members;
  if (!List_archive(packet, members)) return -1;
  long indexed = 0;
  bool indexes = false;
  for (const Archive_member& member : members) {
    const std::string& name = member.name;
    std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 3 || !Same_name_ignoring_case(name.substr(dot), ".ndx")) continue;
    if (!std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (member.size < 0) {
      indexes = false;
      break;
    }
    indexes = true;
    indexed += static_cast<long>(member.size / 5);
  }
  if (indexes) return indexed;
  constexpr std::size_t Block = 128;
  long count = 0;
  uint64_t at = 0, next = Block;  // the first block is the packet's own header
  std::string header;
  bool read = Read_archive_member(packet, "MESSAGES.DAT", [&](std::string_view piece) {
    uint64_t piece_start = at;
    at += piece.size();
    while (next < at) {
      std::size_t from = static_cast<std::size_t>(next - piece_start) + header.size();
      std::size_t take = std::min(Block - header.size(), piece.size() - std::min(piece.size(), from));
      header.append(piece.substr(std::min(piece.size(), from), take));
      if (header.size() < Block) return;
      long blocks = 0;
      for (std::size_t k = 116; k < 122; ++k)
        if (header[k] >= '0' && header[k] <= '9') blocks = blocks * 10 + (header[k] - '0');
      ++count;
      next += static_cast<uint64_t>(blocks < 1 ? 1 : blocks) * Block;
      header.clear();
    }
  });
  return read ? count : -1;
}

// The name the packet takes in DownloadDir: <ID>.qwk, else <ID>.qw0 ...,
// a name the packet masks take that no file (in any case) has.
std::string Free_packet_name(const std::string& id) {
  std::vector<std::string> endings{"qwk"};
  for (char digit = '0'; digit <= '9'; ++digit) endings.push_back(std::string("qw") + digit);
  for (int upper = 0; upper < 2; ++upper)
    for (std::string ending : endings) {
      if (upper)
        for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string name = id + "." + ending;
      if (!Matches_packet_mask(name)) continue;
      if (File_size(Config.DownloadDir.str() + "/" + name)) continue;
      return name;
    }
  return "";
}

class Bbs_call {
 public:
  Bbs_call(const Connection& connection, Call_questions& questions) : connection_(connection), questions_(questions) {}

  Call_outcome Run();
  // Esc gave up the call: the BBSes after this one are not called.
  bool cancelled() const { return cancelled_; }

 private:
  std::string Prefix() const { return connection_.id + ": "; }
  std::string Url_of(const std::string& file) const;
  Transfer_result Transfer(Transfer_request request);
  std::string Failure_line(const Transfer_result& result, const std::string& what) const;
  bool Send_reply(std::string& line);
  void Fetch_packet(Call_outcome& outcome, std::string& line);
  bool Http() const { return url_.scheme == "http" || url_.scheme == "https"; }
  Transfer_request Request(Transfer_kind kind, const std::string& file, Call_phase phase) const;

  const Connection& connection_;
  Call_questions& questions_;
  Connection_url url_;
  Bbs_link link_;
  std::string password_, netrc_, pin_;
  bool reached_ = false;
  bool cancelled_ = false;
  bool login_refused_ = false;
};

std::string Bbs_call::Url_of(const std::string& file) const {
  std::string url = (url_.scheme == "ftpes" ? std::string("ftp") : url_.scheme) + "://" + url_.host;
  if (url_.port) url += ":" + std::to_string(url_.port);
  std::string path = url_.path.empty() ? "/" : url_.path;
  if (Http()) return url + path + file;
  if (path.back() != '/') path += '/';
  return url + path + file;
}

Transfer_request Bbs_call::Request(Transfer_kind kind, const std::string& file, Call_phase phase) const {
  Transfer_request request;
  request.kind = kind;
  request.url = Url_of(Http() ? "" : file);
  request.ftp_tls = url_.scheme == "ftpes";
  request.user = connection_.user;
  request.password = password_;
  request.netrc_file = netrc_;
  request.progress.id = connection_.id;
  request.progress.file = file;
  request.progress.phase = phase;
  return request;
}

// Runs the transfer; a certificate that does not verify is shown to the
// user, and once trusted its key is kept and the transfer runs again.
Transfer_result Bbs_call::Transfer(Transfer_request request) {
  request.pinned_key = pin_;
  Transfer_result result = link_.run(request, questions_);
  if (result.failure == Transfer_failure::Cancelled) cancelled_ = true;
  if (result.failure == Transfer_failure::Login) login_refused_ = true;
  if (result.failure == Transfer_failure::Unverified && !result.server_key.empty() && pin_.empty()) {
    if (!questions_.Trust_certificate(url_.host, Key_fingerprint(result.server_key))) return result;
    std::string error;
    if (!Remember_key(Known_bbs_path(), url_.host, result.server_key, error)) {
      result.failure = Transfer_failure::Other;
      result.detail = error;
      return result;
    }
    pin_ = result.server_key;
    request.pinned_key = pin_;
    if (request.kind == Transfer_kind::Upload) ::lseek(request.fd, 0, SEEK_SET);
    result = link_.run(request, questions_);
    if (result.failure == Transfer_failure::Cancelled) cancelled_ = true;
    if (result.failure == Transfer_failure::Login) login_refused_ = true;
  }
  return result;
}

std::string Bbs_call::Failure_line(const Transfer_result& result, const std::string& what) const {
  const std::string& host = url_.host;
  switch (result.failure) {
    case Transfer_failure::None: return "";
    case Transfer_failure::Cancelled: return "Cancelled";
    case Transfer_failure::Unresolved: return "The host name " + host + " is not known";
    case Transfer_failure::Refused: return host + " refused the connection";
    case Transfer_failure::Timed_out: return host + " did not answer in time";
    case Transfer_failure::Login: return "Login incorrect for " + connection_.user + " on " + host;
    case Transfer_failure::Not_found: return "No new mail";
    case Transfer_failure::Busy: return connection_.id + " is busy packing: try again later";
    case Transfer_failure::Upload_refused:
      return "An earlier reply packet still waits on " + connection_.id + ": try again in a minute";
    case Transfer_failure::Unverified:
      return "The certificate of " + host + " does not verify (" + Key_fingerprint(result.server_key) +
             "): not trusted";
    case Transfer_failure::Key_changed:
      return host + " shows another key than the one trusted: " + Key_fingerprint(result.server_key) +
             ", trusted " + Key_fingerprint(pin_) + ": refused";
    case Transfer_failure::No_tls:
      return host + " offers no TLS: the password is not sent in the clear";
    case Transfer_failure::Broken: return "The connection to " + host + " broke off " + what;
    case Transfer_failure::Local_file: return "Cannot write " + what + ": " + result.detail;
    case Transfer_failure::Other: return host + ": " + result.detail;
  }
  return "";
}

// False when the call cannot go on (the BBS was not reached).
bool Bbs_call::Send_reply(std::string& line) {
  std::string upload_dir = Config.UploadDir.str();
  std::vector<DirEntry> replies = Find_files(upload_dir, connection_.id + ".REP", FindKind::Files);
  if (replies.empty()) return true;
  const DirEntry& reply = replies.front();
  std::string path = upload_dir + "/" + reply.Name;
  File_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    line += "Cannot read " + reply.Name + ": " + std::strerror(errno) + "; ";
    return true;
  }
  struct stat st;
  ::fstat(file.fd, &st);
  Transfer_request request = Request(Transfer_kind::Upload, connection_.id + ".rep", Call_phase::Sending);
  request.progress.file = reply.Name;
  if (!Http()) request.url = Url_of(connection_.id + ".rep");
  request.fd = file.fd;
  request.upload_size = static_cast<uint64_t>(st.st_size);
  Transfer_result result = Transfer(request);
  if (result.failure == Transfer_failure::Upload_refused) {
    reached_ = true;
    line += Failure_line(result, "") + "; ";
    return true;
  }
  if (result.failure != Transfer_failure::None) {
    line += Failure_line(result, "while sending " + reply.Name);
    return false;
  }
  reached_ = true;
  // The BBS has it whole: it is kept, never deleted, as the BBS reports no import.
  std::string sent_dir = upload_dir + "/sent";
  ::mkdir(sent_dir.c_str(), 0755);
  std::time_t now = std::time(nullptr);
  std::tm local;
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string kept;
  for (int n = 1;; ++n) {
    kept = sent_dir + "/" + connection_.id + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".rep";
    if (Rename_keeping(path, kept)) break;
    if (errno != EEXIST) {
      line += "Sent " + reply.Name + " (" + Bytes_text(request.upload_size) + ") but cannot move it to " + sent_dir +
              ": " + std::strerror(errno) + "; ";
      return true;
    }
  }
  Sync_directory(sent_dir);
  Sync_directory(upload_dir);
  Forget_directory_listings();
  line += "Sent " + reply.Name + " (" + Bytes_text(request.upload_size) + "); ";
  return true;
}

void Bbs_call::Fetch_packet(Call_outcome& outcome, std::string& line) {
  const std::string packet = connection_.id + ".qwk";
  const std::string download_dir = Config.DownloadDir.str();
  const std::string part = download_dir + "/" + packet + PartEnd;
  uint64_t size = 0;
  if (!Http()) {
    // The BBS packs at SIZE, and may take minutes to.
    Transfer_result sized = Transfer(Request(Transfer_kind::Size, packet, Call_phase::Waiting_for_packet));
    if (sized.failure != Transfer_failure::None) {
      reached_ = sized.failure == Transfer_failure::Not_found || sized.failure == Transfer_failure::Busy;
      line += Failure_line(sized, "while " + connection_.id + " packed");
      return;
    }
    reached_ = true;
    size = sized.size > 0 ? static_cast<uint64_t>(sized.size) : 0;
  }
  File_descriptor file(::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (file.fd < 0) {
    line += "Cannot write " + part + ": " + std::strerror(errno);
    return;
  }
  // One call at a time adds to the part (the screen's and cron's may meet).
  if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
    reached_ = false;
    line += "Another call fetches the packet of " + connection_.id + " now";
    return;
  }
  struct stat st;
  ::fstat(file.fd, &st);
  uint64_t have = static_cast<uint64_t>(st.st_size);
  // A part longer than the packet is of another packet; over HTTP a packet
  // comes whole each time.
  if (Http() || (size > 0 && have > size)) {
    if (::ftruncate(file.fd, 0) != 0) {
      line += "Cannot write " + part + ": " + std::strerror(errno);
      return;
    }
    have = 0;
  }
  Transfer_result result;
  if (size == 0 || have < size) {
    Transfer_request request = Request(Transfer_kind::Download, packet, Call_phase::Fetching);
    request.fd = file.fd;
    request.resume_from = have;
    request.progress.total = size;
    result = Transfer(request);
  }
  ::fstat(file.fd, &st);
  uint64_t got = static_cast<uint64_t>(st.st_size);
  if (Http() && result.failure == Transfer_failure::None && result.size >= 0 && got != static_cast<uint64_t>(result.size))
    result.failure = Transfer_failure::Broken;
  if (!Http() && result.failure == Transfer_failure::None && size > 0 && got != size)
    result.failure = Transfer_failure::Broken;
  if (result.failure != Transfer_failure::None) {
    // A packet that did not come whole is a call that failed.
    reached_ = result.failure == Transfer_failure::Not_found || result.failure == Transfer_failure::Busy;
    std::string at = "at " + std::to_string(got) + (size ? " of " + Bytes_text(size) : " bytes") +
                     (Http() ? "" : ": the next call goes on from there");
    line += Failure_line(result, result.failure == Transfer_failure::Local_file ? part : at);
    // Nothing of a packet that comes whole each time is worth keeping.
    if (Http() || got == 0) {
      ::close(file.fd);
      file.fd = -1;
      ::unlink(part.c_str());
    }
    return;
  }
  reached_ = true;
  if (::fsync(file.fd) != 0) {
    line += "Cannot write " + part + ": " + std::strerror(errno);
    return;
  }
  std::string name = Free_packet_name(connection_.id);
  for (;;) {
    if (name.empty()) {
      line += "Received " + Bytes_text(got) + ", but no packet name is free in " + download_dir + ": kept as " +
              packet + PartEnd;
      return;
    }
    if (Rename_keeping(part, download_dir + "/" + name)) break;
    if (errno != EEXIST) {
      line += "Received " + Bytes_text(got) + ", but cannot name it " + name + ": " + std::strerror(errno);
      return;
    }
    Forget_directory_listings();
    name = Free_packet_name(connection_.id);
  }
  Sync_directory(download_dir);
  Forget_directory_listings();
  outcome.fetched.push_back(name);
  long messages = Count_messages(download_dir + "/" + name);
  line += "Received " + name + " (" + Bytes_text(got);
  if (messages >= 0) line += ", " + std::to_string(messages) + (messages == 1 ? " message" : " messages");
  line += ")";
  if (Http()) {
    Transfer_request confirm = Request(Transfer_kind::Confirm, packet, Call_phase::Fetching);
    confirm.url = Url_of("?received=" + std::to_string(got));
    Transfer_result confirmed = Transfer(confirm);
    if (confirmed.failure != Transfer_failure::None)
      line += "; " + connection_.id + " did not take the receipt: the packet may come again";
  }
}

Call_outcome Bbs_call::Run() {
  Call_outcome outcome;
  outcome.id = connection_.id;
  std::string error;
  if (!Parse_connection_url(connection_.url, url_, error)) {
    outcome.line = Prefix() + error;
    return outcome;
  }
  // The password: connections.ini, typed earlier in this run, netrc, else asked.
  password_ = connection_.password;
  auto typed = Typed_passwords().find(connection_.id);
  if (password_.empty() && typed != Typed_passwords().end()) password_ = typed->second;
  if (password_.empty()) {
    std::string netrc = Netrc_path();
    if (Netrc_has_password(netrc, url_.host, connection_.user)) netrc_ = netrc;
  }
  if (password_.empty() && netrc_.empty()) {
    std::string asked;
    if (!questions_.Ask_password(connection_.id, connection_.user, asked) || asked.empty()) {
      outcome.line = Prefix() + "No password for " + connection_.user + " on " + url_.host +
                     ": give it in connections.ini or netrc";
      return outcome;
    }
    password_ = asked;
    Typed_passwords()[connection_.id] = asked;
  }
  pin_ = Known_key(Known_bbs_path(), url_.host);

  std::string line;
  if (Send_reply(line)) Fetch_packet(outcome, line);
  // A wrong password typed in this run is asked again at the next call.
  if (login_refused_) Typed_passwords().erase(connection_.id);
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "; ") == 0) line.resize(line.size() - 2);
  outcome.reached = reached_ && !login_refused_;
  outcome.line = Prefix() + line;
  return outcome;
}

}  // namespace

std::vector<Call_outcome> Call_bbses(const std::vector<Connection>& list, const std::string& only_id,
                                     Call_questions& questions) {
  std::vector<Call_outcome> outcomes;
  for (const Connection& connection : list) {
    if (!only_id.empty() && !Same_name_ignoring_case(connection.id, only_id)) continue;
    Bbs_call call(connection, questions);
    outcomes.push_back(call.Run());
    if (call.cancelled()) break;
  }
  return outcomes;
}
