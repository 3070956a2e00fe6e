// Building the reply packet from the reply store.
//
// The message file is a run of 128-byte blocks: block 0 the BBS identifier
// padded with blanks, then for each reply n = 0..99 its header block and
// its text blocks (lines ended by E3h, blanks up to the block's end). Every
// header's block count is 1 plus the text blocks after it, counted from the
// bytes really written. Beside it HEADERS.DAT gives every reply its
// section; a reply to a UTF-8 message has its text written in UTF-8 there.
#include "replies/reply_packet.h"

#include <bitset>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/charsets.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "qwk/archivers.h"
#include "qwk/qwk_header.h"
#include "qwk/vote_tallies.h"
#include "reader/reader_screen.h"
#include "reader/area_changes.h"
#include "records/bbs_record.h"
#include "replies/area_change_packet.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "replies/votes.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr const char* HeadersFile = "HEADERS.DAT";
constexpr const char* TodoorFile = "TODOOR.EXT";

// Lies in RepWorkDir from just before a reply packet takes its place in
// UploadDir until its replies are let go.
std::string Sending_marker_path() { return Config.RepWorkDir.str() + "/.sending"; }

void Write_or_stop(DosFile& file, const std::string& bytes, const std::string& path) {
  if (!file.write(bytes.data(), bytes.size())) Run_time_error("write", path);
}

// What an older reply packet of the BBS, still in UploadDir, brings into
// the new one: its messages as they are, after the identifier block, and
// the sections of its HEADERS.DAT that belong to them. They come first in
// the new message file, so their offsets stay what they were.
struct OlderPacket {
  std::string Messages;
  std::string Headers;
  std::string Voting;  // the VOTING.DAT sections of its votes
  std::size_t Count = 0;
};

enum class OlderTaken { Taken, NoRoom, Unreadable };

// A hexadecimal section name "[80]" as its offset; -1 for any other line.
int64_t Section_offset(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return -1;
  std::string_view digits = line.substr(1, line.size() - 2);
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  if (digits.empty() || digits.size() > 15) return -1;
  int64_t offset = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    offset = offset * 16 + digit;
  }
  return offset;
}

// The sections of a HEADERS.DAT whose offsets are those of the messages,
// byte for byte; a section for no message would name a new reply's.
std::string Sections_of(std::string_view file, const std::vector<QwkMessagePlace>& places) {
  std::unordered_set<int64_t> offsets;
  for (const QwkMessagePlace& place : places) offsets.insert(static_cast<int64_t>(place.Offset));
  std::string kept;
  bool keep = false;
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end == std::string_view::npos ? file.size() : end + 1);
    file.remove_prefix(line.size());
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[') {
      int64_t offset = Section_offset(line.substr(0, line.find('\n')));
      keep = offset >= 0 && offsets.count(offset) > 0;
    }
    if (keep) kept += line;
  }
  if (!kept.empty() && kept.back() != '\n') kept += "\r\n";
  return kept;
}

// Unpacks the older packet into the packing directory and takes its
// message file and HEADERS.DAT out of it; the rest of its files go into
// the new packet as they are. Only a message file whose messages fill it
// exactly is taken: anything else might hold more than can be seen.
OlderTaken Take_older_packet(const std::string& rep, const std::string& id, const std::string& packing,
                             OlderPacket& older) {
  uint8_t type = Detect_archive_type(rep);
  if (type == 0) return OlderTaken::Unreadable;
  UnpackResult unpacked = Run_unpacker(rep, packing, Config.UploadDir, type);
  if (unpacked == UnpackResult::NoRoom) return OlderTaken::NoRoom;
  if (unpacked != UnpackResult::Unpacked) return OlderTaken::Unreadable;
  const std::string msg = packing + "/" + id + ".msg";
  std::optional<std::string> messages = Read_whole_file(msg);
  if (!messages) return OlderTaken::Unreadable;
  bool whole = false;
  std::vector<QwkMessagePlace> places = Qwk_message_places(*messages, &whole);
  if (!whole) return OlderTaken::Unreadable;
  older.Messages = messages->substr(QwkBlockSize);
  older.Count = places.size();
  const std::string headers = packing + "/" + HeadersFile;
  older.Headers = Sections_of(Read_whole_file(headers).value_or(""), places);
  const std::string voting = packing + "/" + VotingFile;
  older.Voting = Voting_sections_of(Read_whole_file(voting).value_or(""), places, *messages);
  Delete_file(msg);
  Delete_file(headers);
  Delete_file(voting);
  return OlderTaken::Taken;
}

// The question for an older packet; true to add the new replies to it.
bool May_add_to(const std::string& id, const std::string& rep, std::size_t held) {
  Draw_window(2, DialogTop + 4, 79, DialogTop + 9, Config.WindowBg, Config.WindowFg, "");
  Write_centered(id + ".REP   " + File_date_text(rep) + "   " + File_size_text(rep) + " bytes", DialogTop + 6);
  Write_centered(id + ".REP holds " + std::to_string(held) + " replies not yet sent: add the new ones to it? (Y/n)",
                 DialogTop + 7);
  uint8_t key = Read_key();
  Skip_second_key();
  return key != 'n' && key != 'N' && key != Key::Esc;
}

// Whether the BBS takes the whole To and Subject from kludge lines at the
// top of this reply's text: it does when its last packet held TOREADER.EXT,
// and for mail. Any other BBS would show them as text.
bool Kludges_read(const char* header) {
  constexpr uint16_t NoEmailArea = 32768;
  QwkHeader fields;
  std::memcpy(&fields, header, sizeof fields);
  return BbsRecord.BbsQwke == 1 || (BbsRecord.BbsEmailArea < NoEmailArea && fields.Conference == BbsRecord.BbsEmailArea);
}

// The message file from block 0 and every stored reply.
void Write_message_file(const std::string& bbsId, const std::string& name, const OlderPacket& older) {
  DosFile msg;
  if (!msg.open(name, DosFile::Mode::Create)) Run_time_error("create", name);
  Write_or_stop(msg, Pad_text(bbsId.substr(0, QwkBlockSize), QwkBlockSize), name);
  Write_or_stop(msg, older.Messages, name);
  // HEADERS.DAT names each reply by the offset of its header block.
  int64_t offset = static_cast<int64_t>(QwkBlockSize + older.Messages.size());
  std::string headers = older.Headers;
  std::string voting = older.Voting;
  // One look at the store: a name looked up that is not there costs a
  // reading of the whole directory.
  const std::bitset<MaxReplies> with_long_fields = Replies_with_long_fields();

  for (int n = 0; n < MaxReplies; ++n) {
    std::string hdr_path = Reply_header_path(n);
    if (!File_is_regular(hdr_path)) continue;
    char header[QwkBlockSize];
    std::memset(header, ' ', sizeof header);
    {
      DosFile hdr(hdr_path, DosFile::Mode::Read);
      if (!hdr.is_open()) Run_time_error("read", hdr_path);
      hdr.read(header, sizeof header);
    }
    std::string txt_path = Reply_text_path(n);
    std::string text = Read_whole_file(txt_path).value_or("");
    // A vote is its header block alone; its ballot goes into VOTING.DAT.
    if (header[0] == 'V') {
      voting += Vote_voting_section(offset, text);
      Write_or_stop(msg, std::string(header, sizeof header), name);
      offset += static_cast<int64_t>(sizeof header);
      continue;
    }
    Update_blockcount(n);
    {
      DosFile hdr(hdr_path, DosFile::Mode::Read);
      if (!hdr.is_open()) Run_time_error("read", hdr_path);
      hdr.read(header, sizeof header);
    }
    const ReplyLongFields long_fields = with_long_fields.test(static_cast<std::size_t>(n)) ? Load_reply_long_fields(n)
                                                                                          : ReplyLongFields{};
    QwkHeader stored;
    std::memcpy(&stored, header, sizeof stored);
    const OutgoingReply out = Outgoing_reply(text, long_fields, stored);
    if (long_fields.TextUtf8) Put_outgoing_fields(header, out);
    // A BBS splits a text that says Utf8 at LF only.
    const char line_end = out.Charset == TextCharset::Utf8 ? '\n' : QwkLineEnd;
    std::string blocks = Qwk_text_blocks(out.Text, line_end, Kludges_read(header) ? Reply_kludge_lines(out, line_end) : "");
    // The count the blocks really take, so a header never promises more or
    // fewer blocks than follow it.
    std::string count = Pad_text(std::to_string(blocks.size() / QwkBlockSize + 1), sizeof(QwkHeader::Blocks));
    std::memcpy(header + offsetof(QwkHeader, Blocks), count.data(), count.size());
    QwkHeader fields;
    std::memcpy(&fields, header, sizeof fields);
    headers += Reply_headers_section(offset, long_fields, out, fields);
    Write_or_stop(msg, std::string(header, sizeof header), name);
    Write_or_stop(msg, blocks, name);
    offset += static_cast<int64_t>(sizeof header + blocks.size());
  }
  // The area changes after the replies: control messages, each an empty
  // text in its area, and the lines of TODOOR.EXT.
  const std::vector<AreaChange> changes = Load_area_changes();
  for (const AreaChange& change : changes) {
    if (change.Route != AreaRoute::Control) continue;
    const QwkHeader header = Control_message_header(change);
    const std::string blocks = Qwk_text_blocks("");
    headers += Reply_headers_section(offset, ReplyLongFields{}, header);
    Write_or_stop(msg, std::string(reinterpret_cast<const char*>(&header), sizeof header), name);
    Write_or_stop(msg, blocks, name);
    offset += static_cast<int64_t>(sizeof header + blocks.size());
  }
  const std::string todoor = Todoor_lines(changes);
  if (!todoor.empty()) {
    // An older packet's lines stay first: the BBS takes them in order.
    std::string lines = Read_whole_file(TodoorFile).value_or("");
    if (!lines.empty() && lines.back() != '\n') lines += "\r\n";
    if (!Replace_file(TodoorFile, lines + todoor)) Run_time_error("write", TodoorFile);
  }
  if (!msg.close()) Run_time_error("close", name);
  if (!headers.empty() && !Replace_file(HeadersFile, headers)) Run_time_error("write", HeadersFile);
  if (!voting.empty() && !Replace_file(VotingFile, voting)) Run_time_error("write", VotingFile);
}

}  // namespace

std::string Qwk_text_blocks(const std::string& text, char line_end, const std::string& kludges) {
  std::string out = kludges + Qwk_text(text, line_end);
  out.append(QwkBlockSize - out.size() % QwkBlockSize, ' ');
  return out;
}

std::string Packet_fingerprint(const std::string& path) {
  std::optional<std::string> bytes = Read_whole_file(path);
  if (!bytes) return "";
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : *bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%zu %016llx", bytes->size(), static_cast<unsigned long long>(hash));
  return text;
}

bool Finish_interrupted_send() {
  // No packing goes on between runs or packets: what is there was cut short.
  Remove_packing_dir();
  std::optional<std::string> marker = Read_whole_file(Sending_marker_path());
  if (!marker) return false;
  // The packet, the reply set, the packet's fingerprint: one line each.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < marker->size();) {
    std::size_t end = marker->find('\n', at);
    if (end == std::string::npos) end = marker->size();
    lines.push_back(marker->substr(at, end - at));
    at = end + 1;
  }
  bool sent = lines.size() == 3 && !lines[2].empty() && Packet_fingerprint(lines[0]) == lines[2];
  // The votes among them count as cast: the reply set names their BBS.
  if (sent) Remember_sent_votes(std::filesystem::path(lines[1]).stem().string());
  if (sent) Let_sent_replies_go(lines[1]);
  Delete_file(Sending_marker_path());
  return sent;
}

void Build_replypacket(const std::string& bbsId) {
  if (ReplyCount == 0 && Items_beside_replies() == 0) return;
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

  // The packer packs every file of its directory: the message file is built
  // and packed in a directory of its own, and the replies stay where they
  // are until the packet is complete in UploadDir.
  const std::string packing = Make_packing_dir();
  OlderPacket older;
  // An older packet not yet sent is never lost: its replies go first into
  // the new one, unless "openrep" has already brought them into the store.
  if (File_is_regular(rep) && !Reopened_packet_is(bbsId, rep)) {
    OlderTaken taken = Take_older_packet(rep, id, packing, older);
    if (taken != OlderTaken::Taken) {
      Remove_packing_dir();
      Message_box(taken == OlderTaken::NoRoom ? "No room on the disk for unpacking " + id + ".REP"
                                              : id + ".REP could not be read; nothing is packed.");
      Redraw_screen();
      return;
    }
    if (!May_add_to(id, rep, older.Count)) {
      Remove_packing_dir();
      Show_status("Aborted.");
      Redraw_text();
      return;
    }
  }
  if (!Change_directory(packing)) Run_time_error("change directory to", packing);
  const std::string msg = id + ".msg";
  const std::string packed = id + ".rep";
  Write_message_file(bbsId, msg, older);
  // An archive of that name among the older packet's files would be added
  // to, not made anew.
  Delete_file(packed);
  Run_packer(packed, PacketArchiveType);

  // The packet whole in UploadDir is the moment the replies are sent: the
  // rename of its copy there. Just before it a mark says which packet that
  // is, so that a run stopped right after it knows the replies went out.
  bool sent = false;
  if (File_is_regular(packed)) {
    const std::string fingerprint = Packet_fingerprint(packed);
    const std::string mark = rep + "\n" + Reply_set_path(bbsId) + "\n" + fingerprint + "\n";
    if (!Replace_file(Sending_marker_path(), mark)) Run_time_error("write", Sending_marker_path());
    sent = Copy_file(packed, rep) == 0;
    if (!sent) Delete_file(Sending_marker_path());
  }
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
  // The BBS takes one ballot per message: no second one goes after these.
  if (!Remember_sent_votes(id)) Message_box("The votes sent could not be noted in " + Vote_tallies_path());
  Let_sent_replies_go(Reply_set_path(bbsId));
  Delete_file(Sending_marker_path());
  Load_replyindex();
  Change_directory(back.saved());
  Redraw_screen();
  Show_status("Reply pack created.");
}
