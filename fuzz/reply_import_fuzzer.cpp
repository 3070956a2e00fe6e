// Fuzzes the ways replies come in from files: a QWK message file taken back
// from a reply packet ("openrep"), and the n.hdr and n.txt files of a reply
// set unpacked into the store.
//
// Input: a files input (fuzz_files.h), up to a real reply packet's size
// (scripts/fuzz.sh lets it grow to 1 MB). A file whose name ends in ".msg"
// (any case) is imported as the message file; the others are the store's
// files before the import. The store is then read as the reader reads it,
// and every text turned into QWK blocks as the reply packet would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "state/config_record.h"
#include "fuzz_files.h"
#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "replies/reply_packet.h"
#include "replies/reply_store.h"
#include "ui/text_utils.h"

namespace {

bool Is_message_file(const std::string& name) {
  return name.size() >= 4 && Upper_text(name.substr(name.size() - 4)) == ".MSG";
}

std::string Read_all(const std::string& path) {
  DosFile file(path, DosFile::Mode::Read);
  if (!file.is_open()) return {};
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

void Check_index() {
  if (ReplyCount != ReplyIndex.size() || ReplyCount > MaxReplies) std::abort();
  int previous = -1;
  for (const ReplyHeader& entry : ReplyIndex) {
    if (entry.Number >= MaxReplies || entry.Number <= previous) std::abort();
    previous = entry.Number;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  Packet.BbsId = "FUZZBBS";
  std::vector<FuzzFile> store, messages;
  for (const FuzzFile& file : Parse_files(As_text(data, size)))
    (Is_message_file(file.Name) ? messages : store).push_back(file);
  Replace_files(Config.RepWorkDir.str(), store);

  Load_replyindex();
  Check_index();
  for (const FuzzFile& file : messages) {
    std::string path = Scratch_dir() + "/in.msg";
    Put_file(path, file.Bytes);
    if (Import_replies(path) != 0) std::abort();
    Check_index();
  }
  // Asked once: the number looks at every reply of the store.
  if (Next_replynumber() > MaxReplies) std::abort();
  for (const ReplyHeader& entry : ReplyIndex) {
    std::string text = Read_all(Reply_text_path(entry.Number));
    if (Qwk_text_size(Reply_text_path(entry.Number)) < 0) std::abort();
    std::string blocks = Qwk_text_blocks(text);
    if (blocks.empty() || blocks.size() % QwkBlockSize != 0) std::abort();
  }
  ReplyIndex.clear();
  ReplyCount = 0;
  return 0;
}
