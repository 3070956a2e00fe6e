// Building the reply packet from the reply store.
//
// The message file is a run of 128-byte blocks: block 0 the BBS identifier
// padded with blanks, then for each reply n = 0..99 its header block and
// its text blocks (lines ended by E3h, blanks up to the block's end). Every
// header's block count is 1 plus the text blocks after it, counted from the
// bytes really written. Beside it HEADERS.DAT gives the replies with long
// fields or UTF-8 text their section; a reply to a UTF-8 message has its
// text written in UTF-8 there.
#include "replies/reply_packet.h"

#include <cstddef>
#include <cstring>

#include "host/charsets.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "qwk/archivers.h"
#include "qwk/qwk_header.h"
#include "reader/reader_screen.h"
#include "records/bbs_record.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr const char* HeadersFile = "HEADERS.DAT";

void Write_or_stop(DosFile& file, const std::string& bytes, const std::string& path) {
  if (!file.write(bytes.data(), bytes.size())) Run_time_error("write", path);
}

// The overwrite question for an older packet; true to go on.
bool May_overwrite(const std::string& id, const std::string& rep) {
  Draw_window(18, DialogTop + 4, 62, DialogTop + 9, Config.WindowBg, Config.WindowFg, "");
  Write_at(21, DialogTop + 6, id + ".REP   " + File_date_text(rep) + "   " + File_size_text(rep) + " bytes");
  Write_centered("Overwrite existing reply packet? (y/N)", DialogTop + 7);
  uint8_t key = Read_key();
  Skip_second_key();
  return key == 'y' || key == 'Y';
}

// The message file from block 0 and every stored reply.
void Write_message_file(const std::string& bbsId, const std::string& name) {
  DosFile msg;
  if (!msg.open(name, DosFile::Mode::Create)) Run_time_error("create", name);
  Write_or_stop(msg, Pad_text(bbsId.substr(0, QwkBlockSize), QwkBlockSize), name);
  // HEADERS.DAT names each reply by the offset of its header block.
  int64_t offset = QwkBlockSize;
  std::string headers;

  for (int n = 0; n < MaxReplies; ++n) {
    std::string hdr_path = Reply_header_path(n);
    if (!File_is_regular(hdr_path)) continue;
    Update_blockcount(n);
    char header[QwkBlockSize];
    std::memset(header, ' ', sizeof header);
    {
      DosFile hdr(hdr_path, DosFile::Mode::Read);
      if (!hdr.is_open()) Run_time_error("read", hdr_path);
      hdr.read(header, sizeof header);
    }
    std::string txt_path = Reply_text_path(n);
    std::string text = Read_whole_file(txt_path).value_or("");
    const ReplyLongFields long_fields = Load_reply_long_fields(n);
    if (long_fields.Utf8) text = Cp437_text_to_utf8(text);
    std::string blocks = Qwk_text_blocks(text);
    // The count the blocks really take, so a header never promises more or
    // fewer blocks than follow it.
    std::string count = Pad_text(std::to_string(blocks.size() / QwkBlockSize + 1), sizeof(QwkHeader::Blocks));
    std::memcpy(header + offsetof(QwkHeader, Blocks), count.data(), count.size());
    headers += Reply_headers_section(offset, long_fields, Qwk_field_text(header + offsetof(QwkHeader, Subject), 25),
                                     Qwk_field_text(header + offsetof(QwkHeader, To), 25));
    Write_or_stop(msg, std::string(header, sizeof header), name);
    Write_or_stop(msg, blocks, name);
    offset += static_cast<int64_t>(sizeof header + blocks.size());
  }
  if (!msg.close()) Run_time_error("close", name);
  // Only replies that need one have a section; without any, no file at all.
  if (!headers.empty() && !Replace_file(HeadersFile, headers)) Run_time_error("write", HeadersFile);
}

}  // namespace

std::string Qwk_text_blocks(const std::string& text) {
  std::string out = Qwk_text(text);
  out.append(QwkBlockSize - out.size() % QwkBlockSize, ' ');
  return out;
}

void Build_replypacket(const std::string& bbsId) {
  if (ReplyCount == 0) return;
  const std::string id = Safe_bbs_id(bbsId);
  DirGuard back;
  if (!Change_directory(Config.UploadDir)) {
    Show_status("Error: Upload directory does not exist!");
    Redraw_text();
    return;
  }
  // Absolute, as the packer runs in RepWorkDir.
  const std::string rep = Current_directory() + "/" + id + ".rep";
  if (!Change_directory(Config.RepWorkDir)) Run_time_error("change directory to", Config.RepWorkDir);

  if (File_is_regular(rep) && !May_overwrite(id, rep)) {
    Show_status("Aborted.");
    Redraw_text();
    return;
  }
  // The packer packs every file of its directory: the message file is built
  // and packed in a directory of its own, and the replies stay where they
  // are until the packet is complete in UploadDir.
  const std::string packing = Make_packing_dir();
  if (!Change_directory(packing)) Run_time_error("change directory to", packing);
  const std::string msg = id + ".msg";
  const std::string packed = id + ".rep";
  Write_message_file(bbsId, msg);
  Run_packer(Shell_quote(packed), PacketArchiveType);

  // Only a packet safely in UploadDir lets the replies go; until then they
  // stay in the store under their own numbers.
  bool sent = File_is_regular(packed) && Copy_file(packed, rep) == 0;
  Change_directory(Config.RepWorkDir);
  Remove_packing_dir();
  if (!sent) {
    Message_box("Failed to create reply pack! Restoring replies");
    Load_replyindex();
    Change_directory(back.saved());
    Redraw_screen();
    return;
  }
  RepliesLetGo = static_cast<uint16_t>(RepliesLetGo + ReplyCount);
  Empty_reply_store();
  Load_replyindex();
  Change_directory(back.saved());
  Redraw_screen();
  Show_status("Reply pack created.");
}
