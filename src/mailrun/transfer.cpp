// The one file that speaks libcurl. A link holds a multi handle and one easy
// handle: each transfer is added to the multi handle and driven from here, so
// the caller's questions are polled and its progress shown while bytes move,
// while the BBS packs, and while a host does not answer. The connection stays
// in the multi handle's cache between the transfers of one call.
//
// The password goes to curl only as an option (never in a URL, a command
// line or a log: curl's verbose output stays off). TLS is verified against the
// system's store, or, for a host the user trusted, against its pinned key
// only; the key a server shows is read in the handshake (OpenSSL's verify
// hook), before anything is sent on the connection.
#include "mailrun/transfer.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long ConnectSeconds = 30;
// A BBS may take this long to pack (its own limit is ten minutes).
constexpr long PackingSeconds = 600;
constexpr long BufferBytes = 256 * 1024;
// Also the longest sleep in run's loop. A poll can come one sleep late, so the gap is about 100 ms
// at worst, the ten a second that Cancelled is promised.
constexpr auto PollEvery = std::chrono::milliseconds(50);
// With one late sleep of 50 ms the gap is about 250 ms, which still gives the four reports a
// second Show_progress is promised.
constexpr auto ShowEvery = std::chrono::milliseconds(200);

struct Curl_library {
  Curl_library() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~Curl_library() { curl_global_cleanup(); }
};

// The static is built once, on the first call. Bbs_link's constructor calls this before it makes
// its handles, so even a link with static storage is destroyed before curl's global cleanup runs.
void Use_library() { static Curl_library library; }

// What one transfer shares between run and the callbacks curl makes. It lives on run's stack and
// curl holds its address, so it must stay in place until the transfer is over.
struct Run_state {
  const Transfer_request* request = nullptr;
  CURL* easy = nullptr;
  bool http = false;
  uint64_t written = 0;
  // The errno of a failed local read or write, 0 if none. Curl's own code says only that a
  // callback failed, so the reason is kept here.
  int file_error = 0;
  std::string server_key;
  CURLU* url = nullptr;  // the URL with the user in it, for netrc
};

// Builds the text CURLOPT_PINNEDPUBLICKEY expects: the SHA-256 of the DER public key, in base64,
// after "sha256//". An empty result means the key could not be encoded.
std::string Pin_of(X509* certificate) {
  X509_PUBKEY* key = X509_get_X509_PUBKEY(certificate);
  // With a null pointer here, i2d_X509_PUBKEY allocates the buffer itself, hence the OPENSSL_free
  // below.
  unsigned char* der = nullptr;
  int length = key ? i2d_X509_PUBKEY(key, &der) : -1;
  if (length <= 0) return "";
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<std::size_t>(length), hash);
  OPENSSL_free(der);
  // Base64 turns each 3 bytes into 4 characters, rounded up: 32 bytes give 4 * 11 = 44, plus 1 for
  // the terminating NUL.
  unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(text, hash, SHA256_DIGEST_LENGTH);
  return "sha256//" + std::string(reinterpret_cast<char*>(text));
}

// Notes the key of the server's own certificate, then verifies as OpenSSL
// would have: curl still decides what a failed verification means.
int Verify_certificate(X509_STORE_CTX* store, void* arg) {
  auto* state = static_cast<Run_state*>(arg);
  // The key is noted before verification, so a handshake that fails still reports it in the
  // result's server_key.
  if (X509* leaf = X509_STORE_CTX_get0_cert(store)) state->server_key = Pin_of(leaf);
  return X509_verify_cert(store);
}

// Curl calls this with the TLS context before the handshake; arg is the Run_state that
// Verify_certificate will fill.
CURLcode Set_up_tls(CURL*, void* ssl_ctx, void* arg) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), Verify_certificate, arg);
  return CURLE_OK;
}

// Curl takes a return value other than the byte count as a failure and ends with
// CURLE_WRITE_ERROR. Data to be ignored must therefore still be reported as consumed.
size_t Write_body(char* data, size_t size, size_t count, void* arg) {
  auto* state = static_cast<Run_state*>(arg);
  size_t bytes = size * count;
  if (state->request->kind != Transfer_kind::Download) return bytes;
  // An error page is no packet.
  if (state->http) {
    long code = 0;
    curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200) return bytes;
  }
  size_t done = 0;
  while (done < bytes) {
    // write may take only part of the data, so the loop goes on from where it stopped.
    ssize_t put = ::write(state->request->fd, data + done, bytes - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      state->file_error = put < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<size_t>(put);
  }
  state->written += bytes;
  return bytes;
}

// Reads from the descriptor's current position, so the caller must have it at the start of the
// data. A return of 0 at end of file tells curl that the body is finished.
size_t Read_body(char* buffer, size_t size, size_t count, void* arg) {
  auto* state = static_cast<Run_state*>(arg);
  for (;;) {
    ssize_t got = ::read(state->request->fd, buffer, size * count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      state->file_error = errno;
      return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
  }
}

void Set_options(CURL* easy, const Transfer_request& request, Run_state& state, char* error_text,
                 curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // curl finds the netrc entry of a user given in the URL (as its own
  // command line does), not of one given as CURLOPT_USERNAME.
  if (request.password.empty() && !request.netrc_file.empty() && !request.user.empty()) {
    // CURLOPT_CURLU takes the place of the plain URL set above. The user is percent-encoded, so
    // "a@b" goes in as "a%40b" and its @ does not split the host. Curl keeps using this handle
    // during the transfer, so run frees it only after the transfer is removed.
    if (CURLU* url = curl_url()) {
      if (curl_url_set(url, CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK &&
          curl_url_set(url, CURLUPART_USER, request.user.c_str(), CURLU_URLENCODE) == CURLUE_OK)
        curl_easy_setopt(easy, CURLOPT_CURLU, url);
      state.url = url;
    }
  }
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,http,https");
  // Keeps curl from using signals for its timeouts, which would act on the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, ConnectSeconds);
  // Limits the wait for an FTP server's reply. The low-speed pair below covers silence in general:
  // under 1 byte a second for 600 seconds ends the transfer as timed out. Both must be as long as
  // the packing, when no data comes.
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, PackingSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, PackingSeconds);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, BufferBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Write_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  if (!request.user.empty() && !state.url) curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
  if (!request.password.empty()) {
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
  } else if (!request.netrc_file.empty()) {
    // Reached only when the request has no password of its own, so a given password wins over the
    // file.
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    curl_easy_setopt(easy, CURLOPT_NETRC_FILE, request.netrc_file.c_str());
  }

  if (request.pinned_key.empty()) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host being called.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  } else {
    // The user trusted this key, not a certificate authority: the key alone decides.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    // The text must have the form Pin_of makes. Another key ends the handshake with
    // CURLE_SSL_PINNEDPUBKEYNOTMATCH, which Failure_of turns into Key_changed.
    curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, request.pinned_key.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, Set_up_tls);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &state);

  if (!state.http) {
    if (request.ftp_tls) {
      // ALL makes TLS a condition for both the control and the data connection: a server without
      // it fails the transfer, seen as No_tls, instead of going on in the clear.
      curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    }
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }

  switch (request.kind) {
    case Transfer_kind::Size:
      // Asks for no body; the size is then read from the content length after the transfer.
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case Transfer_kind::Download:
      // Only FTP resumes here. An HTTP download asks for the whole packet, while the progress adds
      // resume_from in both cases, so it must be 0 over HTTP.
      if (state.http) curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      else if (request.resume_from > 0)
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.resume_from));
      break;
    case Transfer_kind::Upload:
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, Read_body);
      curl_easy_setopt(easy, CURLOPT_READDATA, &state);
      if (state.http) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.upload_size));
      } else {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload_size));
      }
      break;
    case Transfer_kind::Confirm:
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // Gives the POST a body of length 0. Without POSTFIELDS curl would ask the read callback for
      // data, which for this kind is not set and defaults to standard input.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      break;
  }
}

// Turns curl's code and the server's last answer into one cause. A completed HTTP exchange is
// judged by its status alone; otherwise curl's specific codes come first, then the FTP reply, then
// the broad group of broken connections.
Transfer_failure Failure_of(CURLcode code, long answer, const Transfer_request& request, bool http) {
  if (http && code == CURLE_OK) {
    if (answer == 401 || answer == 403) return Transfer_failure::Login;
    if (answer == 503) return Transfer_failure::Busy;
    if (answer == 409) return Transfer_failure::Upload_refused;
    // For a download, 204 means there is no packet; for the other kinds it counts as success in
    // the 2xx test below.
    if (answer == 204 && request.kind == Transfer_kind::Download) return Transfer_failure::Not_found;
    if (answer >= 200 && answer < 300) return Transfer_failure::None;
    return Transfer_failure::Other;
  }
  switch (code) {
    case CURLE_OK: return Transfer_failure::None;
    case CURLE_COULDNT_RESOLVE_HOST: return Transfer_failure::Unresolved;
    case CURLE_COULDNT_CONNECT: return Transfer_failure::Refused;
    case CURLE_OPERATION_TIMEDOUT: return Transfer_failure::Timed_out;
    case CURLE_LOGIN_DENIED: return Transfer_failure::Login;
    case CURLE_PEER_FAILED_VERIFICATION: return Transfer_failure::Unverified;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return Transfer_failure::Key_changed;
    case CURLE_USE_SSL_FAILED: return Transfer_failure::No_tls;
    // These three come from the callbacks giving up on the local file.
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK: return Transfer_failure::Local_file;
    default: break;
  }
  // Must come before the broken-connection codes: a CURLE_PARTIAL_FILE whose last reply was 451 is
  // Busy, not Broken.
  if (!http) {
    if (answer == 530) return Transfer_failure::Login;
    if (answer == 451) return Transfer_failure::Busy;
    if (answer == 553 && request.kind == Transfer_kind::Upload) return Transfer_failure::Upload_refused;
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || answer == 550) return Transfer_failure::Not_found;
  }
  switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_WEIRD_SERVER_REPLY: return Transfer_failure::Broken;
    default: return Transfer_failure::Other;
  }
}

}  // namespace

struct Bbs_link::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  // Set once the host has been reached and not cleared again, so later transfers on this link do
  // not show Connecting.
  bool connected = false;
};

Bbs_link::Bbs_link() : handles_(std::make_unique<Handles>()) {
  Use_library();
  handles_->multi = curl_multi_init();
  handles_->easy = curl_easy_init();
}

Bbs_link::~Bbs_link() {
  // run takes the easy handle out of the multi handle before it returns, so both can be freed
  // here, the easy one first.
  curl_easy_cleanup(handles_->easy);
  curl_multi_cleanup(handles_->multi);
}

// Blocks until the transfer ends or the user cancels, and reports failure in the result. The
// descriptor in the request stays the caller's and is not closed here.
Transfer_result Bbs_link::run(const Transfer_request& request, Call_questions& questions) {
  Transfer_result result;
  CURL* easy = handles_->easy;
  Run_state state;
  state.request = &request;
  state.easy = easy;
  // A prefix test that covers https as well; any other URL is handled as FTP.
  state.http = request.url.rfind("http", 0) == 0;
  char error_text[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  if (state.http) {
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    // A header name without a value removes it, so curl does not hold back a large POST to wait
    // for "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
  }
  // Clears the options of the previous transfer, whose pointers led into a finished call's stack.
  // Connections kept by the multi handle survive this.
  curl_easy_reset(easy);
  Set_options(easy, request, state, error_text, headers);
  curl_multi_add_handle(handles_->multi, easy);

  Call_progress progress = request.progress;
  const Clock::time_point start = Clock::now();
  // Starting one interval back makes the first pass through the loop report at once.
  Clock::time_point polled = start, shown = start - ShowEvery;
  bool cancelled = false;
  for (;;) {
    int running = 0;
    // Does what can be done without waiting. When running is 0 the transfer has ended, well or
    // badly.
    curl_multi_perform(handles_->multi, &running);
    if (running == 0) break;
    Clock::time_point now = Clock::now();
    if (now - polled >= PollEvery) {
      polled = now;
      if (questions.Cancelled()) {
        cancelled = true;
        break;
      }
    }
    if (now - shown >= ShowEvery) {
      shown = now;
      double seconds = std::chrono::duration<double>(now - start).count();
      curl_off_t connect_time = 0, length = -1, sent = 0;
      // Stays 0 until the connection is made, which tells connecting from waiting.
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
      long answer = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer);
      progress.phase = request.progress.phase;
      if (!handles_->connected && connect_time == 0) progress.phase = Call_phase::Connecting;
      else handles_->connected = true;
      // Over HTTP the packing happens before the answer's first byte.
      if (state.http && request.kind == Transfer_kind::Download && answer == 0)
        progress.phase = Call_phase::Waiting_for_packet;
      progress.seconds_waiting = static_cast<int>(seconds);
      if (request.kind == Transfer_kind::Upload) {
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        progress.done = static_cast<uint64_t>(sent);
        progress.total = request.upload_size;
        progress.bytes_per_second = seconds > 0 ? static_cast<double>(sent) / seconds : 0;
      } else if (request.kind == Transfer_kind::Download) {
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        progress.done = request.resume_from + state.written;
        // Curl's length covers only what is still to come: resuming at 1000 with 4000 left gives a
        // total of 5000. A total the caller already knew is kept.
        if (progress.total == 0 && length > 0) progress.total = request.resume_from + static_cast<uint64_t>(length);
        // Counts only bytes of this run, so a resumed part does not inflate the speed.
        progress.bytes_per_second = seconds > 0 ? static_cast<double>(state.written) / seconds : 0;
      }
      questions.Show_progress(progress);
    }
    // Sleeps until a socket is ready or 50 ms have passed, so Esc is noticed even while the host
    // is silent.
    curl_multi_poll(handles_->multi, nullptr, 0, static_cast<int>(PollEvery.count()), nullptr);
  }

  // A cancelled transfer leaves no DONE message and keeps CURLE_OK, which is why cancelled is
  // tested before Failure_of is asked.
  CURLcode code = CURLE_OK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(handles_->multi, &left))
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.response_code);
  // A server that answered is connected, also when the transfer ended before
  // the first progress report: the next one on this session waits on it.
  if (result.response_code != 0) handles_->connected = true;
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // -1 when the server gave no length.
  result.size = length;
  // Ends a cancelled transfer too. Only after this may the headers and the URL handle be freed,
  // since curl uses them until then.
  curl_multi_remove_handle(handles_->multi, easy);
  curl_slist_free_all(headers);
  if (state.url) curl_url_cleanup(state.url);

  // Only a download is counted; for the other kinds this is the size in the request, also when the
  // transfer failed.
  result.bytes = request.kind == Transfer_kind::Download ? state.written : request.upload_size;
  // Empty when no TLS handshake took place, as on a connection reused from the cache.
  result.server_key = state.server_key;
  if (cancelled) {
    result.failure = Transfer_failure::Cancelled;
    return result;
  }
  result.failure = Failure_of(code, result.response_code, request, state.http);
  // A local error noted by a callback overrides whatever cause curl's code or the server's answer
  // suggested.
  if (state.file_error != 0) result.failure = Transfer_failure::Local_file;
  // EIO stands in when curl reports a local failure but no callback noted an errno.
  if (result.failure == Transfer_failure::Local_file) result.detail = std::strerror(state.file_error ? state.file_error : EIO);
  else if (result.failure == Transfer_failure::Other)
    result.detail = error_text[0] ? error_text : (state.http && code == CURLE_OK ? "the server answered " + std::to_string(result.response_code)
                                                                                 : curl_easy_strerror(code));
  return result;
}
