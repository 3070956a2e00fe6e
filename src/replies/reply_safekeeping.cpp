// Reply sets and reply packets turned back into replies.
//
// A reply set is ReplyDir/BbsId.rpl, an archive of everything in RepWorkDir
// (n.txt, n.hdr, the BbsId.id marker) in the open packet's archive format,
// with an identical copy in ReplyDir/backup that the program never reads.
// A reply packet is UploadDir/BbsId.rep, holding the message file BbsId.msg
// and, for replies with long fields or in UTF-8, HEADERS.DAT.
#include "replies/reply_safekeeping.h"

#include <optional>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "host/process.h"
#include "qwk/archivers.h"
#include "qwk/packet_model.h"
#include "reader/area_changes.h"
#include "reader/reader_screen.h"
#include "records/bbs_record.h"
#include "replies/area_change_packet.h"
#include "replies/reply_packet.h"
#include "replies/reply_store.h"
#include "replies/votes.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

void Save_failed() {
  Draw_window(5, DialogTop + 4, 75, DialogTop + 6, Config.WindowBg, Config.WindowFg, "");
  Write_centered("Unexpected error: Failed to save replies. Files are left untouched.", DialogTop + 5);
  Read_key();
}

// The directory with the separator the name after it needs.
std::string With_separator(const std::string& directory) {
  if (!directory.empty() && directory.back() == '/') return directory;
  return directory + "/";
}

// The number of replies in a reply set, looked at in the packing directory.
int Replies_in_set(const std::string& set) {
  uint8_t type = Detect_archive_type(set);
  if (type == 0) return 0;
  const std::string look = Make_packing_dir();
  Run_unpacker(set, look, Config.ReplyDir, type);
  int count = static_cast<int>(Count_files(look + "/*.hdr"));
  Remove_packing_dir();
  return count;
}

// A backup holding more replies than the new set, when the user neither
// deleted nor sent any, stays unless the user says otherwise: the store may
// have come back incomplete from a crash.
bool Backup_must_stay(const std::string& id, const std::string& backup) {
  if (!File_is_regular(backup)) return false;
  int held = Replies_in_set(backup);
  if (held <= ReplyCount + RepliesLetGo) return false;
  Draw_window(8, DialogTop + 3, 72, DialogTop + 7, Config.WindowBg, Config.WindowFg, "");
  Write_centered("The backup of " + id + " holds " + std::to_string(held) + " replies, the new set " +
                     std::to_string(ReplyCount) + ".",
                 DialogTop + 4);
  Write_centered("Replace the backup? (y/N)", DialogTop + 6);
  uint8_t key = Read_key();
  Skip_second_key();
  return key != 'y' && key != 'Y';
}

// Names the reply packet whose replies "openrep" brought into the store;
// it goes with the store into the reply set.
std::string Reopened_marker_path(const std::string& bbs_id) {
  return Config.RepWorkDir.str() + "/" + Safe_bbs_id(bbs_id) + ".opened";
}

}  // namespace

void Save_replies(const std::string& bbs_id) {
  std::string id = Safe_bbs_id(bbs_id);
  std::string set = id + ".rpl";
  std::string saved = Reply_set_path(bbs_id);
  std::string backup = With_separator(Config.ReplyDir) + "backup/" + set;

  DirGuard back;
  if (!Change_directory(Config.RepWorkDir)) Run_time_error("change directory to", Config.RepWorkDir);

  const bool kept = ReplyCount > 0 || Items_beside_replies() > 0;
  if (Count_files("*.*") > 0 && kept) {
    Write_reply_marker(bbs_id);

    // A set left here by an earlier run would pass for this run's archive
    // when packing fails, and the replies would be deleted unsaved.
    Delete_file(set);
    Run_packer(set, PacketArchiveType);
    if (!File_is_regular(set)) {
      Save_failed();
      return;
    }
    bool keep_backup = File_is_regular(saved) && Backup_must_stay(id, backup);
    // Only a set safely in ReplyDir, and in the backup unless the user keeps
    // the older one, lets the replies go.
    if (Copy_file(set, saved) != 0 || (!keep_backup && Copy_file(set, backup) != 0)) {
      Delete_file(set);
      Save_failed();
      return;
    }
    Empty_reply_store();
  }

  // An empty store lets the set go only when its replies went into a reply
  // packet or were deleted; a set that did not come in stays for the user.
  if (!kept && RepliesLetGo + AreaChangesLetGo > 0 && File_is_regular(saved)) Delete_file(saved);
}

void Unpack_reply_set(const std::string& bbs_id) {
  std::string set = Reply_set_path(bbs_id);
  if (!File_is_regular(set)) return;
  uint8_t type = Detect_archive_type(set);
  if (type == 0) {
    Message_box("Reply file corrupted! Check backup directory.");
    return;
  }
  Begin_store_copy();
  UnpackResult result = Run_unpacker(set, Config.RepWorkDir, Config.ReplyDir, type);
  End_store_copy();
  // A set that would not unpack whole is not taken in part.
  if (result != UnpackResult::Unpacked) {
    Empty_reply_store();
    Message_box("Reply file corrupted! Check backup directory.");
  }
  Load_replyindex();
}

std::string Reply_set_path(const std::string& bbs_id) {
  return With_separator(Config.ReplyDir) + Safe_bbs_id(bbs_id) + ".rpl";
}

void Let_sent_replies_go(const std::string& set) {
  Delete_file(set);
  Empty_reply_store();
}

bool Reopened_packet_is(const std::string& bbs_id, const std::string& packet) {
  std::optional<std::string> mark = Read_whole_file(Reopened_marker_path(bbs_id));
  return mark && !mark->empty() && *mark == Packet_fingerprint(packet);
}

void Open_reply_packet() {
  std::string id = Safe_bbs_id(Packet.BbsId.str());
  std::string packet = With_separator(Config.UploadDir) + id + ".rep";
  if (!File_is_regular(packet)) {
    Message_box("Reply packet not found");
    Redraw_screen();
    return;
  }

  if (ReplyCount > 0) {
    Draw_window(3, DialogTop + 2, 78, DialogTop + 6, Config.WindowBg, Config.WindowFg, "Replies already exist");
    Write_centered("You might mix up old replies with existing ones. Continue (Y/n)?", DialogTop + 4);
    uint8_t key = Read_key();
    Skip_second_key();
    if (key == 'n' || key == 'N') {
      Redraw_screen();
      return;
    }
  }

  // Unpacked apart from the packet's own files: its HEADERS.DAT must not
  // take the place of the open packet's.
  const std::string look = Make_packing_dir();
  UnpackResult unpacked = Run_unpacker(packet, look, Config.UploadDir, Detect_archive_type(packet));
  std::string messages = look + "/" + id + ".msg";
  std::optional<std::string> file = Read_whole_file(messages);
  std::optional<std::string> headers = Read_whole_file(look + "/HEADERS.DAT");
  std::optional<std::string> todoor = Read_whole_file(look + "/TODOOR.EXT");
  std::optional<std::string> voting = Read_whole_file(look + "/" + VotingFile);
  Load_replyindex();
  const uint16_t before = ReplyCount;
  std::size_t changes_back = 0;
  std::string refused;
  if (unpacked == UnpackResult::NoRoom) {
    refused = "No room on the disk for unpacking " + id + ".rep";
  } else if (unpacked != UnpackResult::Unpacked || !file) {
    refused = "Could not unpack " + id + ".rep";
  } else {
    // All of them or none: a part taken in would pass for the whole packet.
    std::size_t held = Qwk_message_places(*file).size();
    std::size_t fit = Free_reply_numbers(held).size();
    if (held > fit) {
      refused = id + ".rep holds " + std::to_string(held) + " replies; " + std::to_string(fit) + " fit.";
    } else {
      Import_replies(messages, headers.value_or(""), voting.value_or(""));
      changes_back = Take_area_changes_back(todoor.value_or(""));
    }
  }
  Remove_packing_dir();

  // The question's window would otherwise stay over the text.
  Redraw_screen();
  if (!refused.empty()) {
    Message_box(refused);
    Redraw_screen();
    return;
  }
  // A new reply packet need not take this one's replies in again.
  if ((ReplyCount > before || changes_back > 0) && !Replace_file(Reopened_marker_path(id), Packet_fingerprint(packet)))
    Run_time_error("write", Reopened_marker_path(id));
  // A packet without a message in it (or with no valid header) brings nothing.
  Show_status(ReplyCount > before || changes_back > 0 ? "Replies appended." : "No replies found in " + id + ".rep");
}
