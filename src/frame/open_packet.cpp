#include "frame/open_packet.h"

#include <cerrno>

#include "frame/packet_import.h"
#include "frame/packet_list.h"
#include "frame/tick_handler.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "qwk/archivers.h"
#include "qwk/message_sort.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/area_changes.h"
#include "reader/reader_loop.h"
#include "reader/reader_state.h"
#include "reader/reader_words.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "records/packet_info.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

void Empty_temp_dir() { Delete_files(Config.TempDir, "*.*"); }

// A window of centred lines in the window colours, confirmed by a key.
void Notice(int left, int top, int right, int bottom, const std::vector<std::string>& lines) {
  Draw_window(left, top, right, bottom, Config.WindowBg, Config.WindowFg, "");
  Text_color(Config.WindowFg);
  for (std::size_t k = 0; k < lines.size(); ++k) Write_centered(lines[k], top + 1 + static_cast<int>(k));
  Read_key();
  Skip_second_key();
}

std::string Bbs_file(const std::string& id) { return Config.ProgramDir.str() + "/" + Safe_bbs_id(id) + ".inf"; }

// 512 MB, or 64 KB for a bound below a megabyte.
std::string Size_text(int64_t bytes) {
  if (bytes >= (int64_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes >> 10) + " KB";
}

enum class Recovery { Normal, Recovered, Abort };

// Replies left in RepWorkDir by an earlier run: use them, drop them, or stop.
Recovery Ask_recovery() {
  // The packet list has already dropped what an interrupted copy left.
  if (Find_files(Config.RepWorkDir, "*.*").empty()) return Recovery::Normal;
  auto markers = Find_files(Config.RepWorkDir, "*.id");
  std::string id = markers.empty() ? "" : markers.front().Name.substr(0, markers.front().Name.find('.'));
  Draw_window(11, 8, 70, 15, Config.WindowBg, Config.WindowFg, "");
  Write_at(13, 9, "Replypack of " + id + " already open.");
  Write_at(13, 10, "Do you want to");
  Write_at(13, 11, "1) use it instead of opening a new one (recovery)");
  Write_at(13, 12, "2) open packed replies normally and delete existing ones");
  Write_at(13, 13, "3) abort and return to Packet Manager (default)");
  Write_at(13, 14, id != Packet.BbsId.view() ? "!NOTE! Existing replies are *NOT* to this BBS!"
                                             : "Recommended: Alternative 1");
  uint8_t key = Read_key();
  Skip_second_key();
  if (key == '1') {
    Finish_interrupted_edit();
    Load_replyindex();
    return Recovery::Recovered;
  }
  if (key == '2') {
    Empty_reply_store();
    return Recovery::Normal;
  }
  Empty_temp_dir();
  return Recovery::Abort;
}

// The reader takes MaxMessages messages at most; when the packet holds more,
// the user learns how many and which conferences are not read (the index
// is in conference order, so they are the last ones).
void Tell_what_does_not_fit() {
  const std::vector<CutConference>& cut = Packet.CutConferences;
  if (cut.empty()) return;
  uint64_t total = Packet.MessageCount;
  for (const CutConference& c : cut) total += c.LeftOut;
  std::vector<std::string> lines = {"* Too many messages *",
                                    "The packet holds " + std::to_string(total) + " messages; only the first " +
                                        std::to_string(MaxMessages) + " can be read."};
  std::size_t whole = 0;  // the first conference left out whole
  std::string left_out = "Left out: ";
  if (cut.front().Kept > 0) {
    whole = 1;
    left_out += "conference " + std::to_string(cut.front().Number) + " after its first " +
                std::to_string(cut.front().Kept) + " messages";
    lines.push_back(left_out + (cut.size() > 1 ? "," : "."));
    left_out = "and ";
  }
  if (whole < cut.size()) {
    std::string first = std::to_string(cut[whole].Number);
    lines.push_back(left_out + (whole + 1 == cut.size() ? "conference " + first
                                                          : "conferences " + first + " to " +
                                                                std::to_string(cut.back().Number)) + ".");
  }
  int top = 8;
  Notice(5, top, 76, top + static_cast<int>(lines.size()) + 1, lines);
}

uint16_t Read_count() {
  uint16_t count = 0;
  for (uint8_t flags : MessageFlags) count = static_cast<uint16_t>(count + ((flags & FlagRead) ? 1 : 0));
  return count;
}

}  // namespace

bool Open_packet(const std::string& name) {
  DirGuard back;  // ProgramDir, where the packet manager lives
  switch (Unpack_packet(name)) {
    case UnpackResult::Unpacked: break;
    case UnpackResult::Empty:
      Notice(15, 7, 65, 12,
             {"* Unpacking failed! *", "The file may be corrupted or packed with an",
              "unsupported program. You might also be", "out of memory."});
      return false;
    case UnpackResult::TooLarge:
      Notice(15, 7, 65, 12,
             {"* Unpacking stopped! *", "The packet unpacks to more than " + Size_text(UnpackMaxBytes) + ",",
              "more than any mail packet holds.",
              "Nothing of it was kept."});
      return false;
    case UnpackResult::NoRoom:
      Notice(15, 7, 65, 12,
             {"* Unpacking stopped! *", "The packet needs more room than is left", "on the disk of the TEMP directory.",
              "Nothing of it was kept."});
      return false;
  }
  int first_open = 1;
  Program.CurrentSigFile = Config.DefaultSigFile.view();

  OpenPacketInfo.InfoName = "xxxxxxxxxxxxx";
  Load_packet_info(name, OpenPacketInfo);
  if (!(OpenPacketInfo.InfoName == "xxxxxxxxxxxxx")) first_open = 0;
  if (OpenPacketInfo.InfoMessages == 0) first_open = 1;

  const std::string base = Packet_base(name);
  BbsFilters.clear();
  Default_bbs_record();
  Load_bbs_record(Bbs_file(base));
  Load_bbs_filters(Bbs_file(base));
  Packet.BbsId = Safe_bbs_id(base).substr(0, 8);
  if (first_open == 1) Save_bbs_record(Bbs_file(Packet.BbsId));

  Program.CurrentSigFile = BbsRecord.BbsSigFile.view();
  Reader.CurrentMessage = OpenPacketInfo.InfoLastMessage;
  Reader.PersonalTotal = OpenPacketInfo.InfoFromOrTo;
  Reader.PersonalCount = OpenPacketInfo.InfoToYou;
  ReplyIndex.clear();
  ReplyCount = 0;
  RepliesLetGo = 0;
  AreaChangesLetGo = 0;
  Reset_interpreter_for_packet();
  Reader.MenuNumber = 0;
  Reader.MenuItem = 0;
  Program.TickCount = 0;
  Reader.AutoscrollOn = 0;

  Recovery choice = Ask_recovery();
  if (choice == Recovery::Abort) return false;

  Reader.TextBuffer.clear();
  if (!Change_directory(Config.TempDir)) Run_time_error("change directory to", Config.TempDir);
  Packet.ConferenceMessageCounts.fill(0);
  Program.MessageHistory.fill(-1);

  if (Load_qwk_packet() != 0) {
    Draw_window(15, 8, 65, 10, Config.WindowBg, Config.WindowFg, "");
    Text_color(Config.WindowHighlight);
    Write_centered("QWK-packet corrupted", 9);
    Read_key();
    Skip_second_key();
    Empty_temp_dir();
    Free_packet_model();
    return true;
  }
  // A packet without an identifier keeps the one of its file name: an empty
  // one would name the BBS's files ".inf", ".rpl" and ".id", hidden files that
  // no search finds, so stranded replies would go unnoticed.
  if (Packet.BbsId.empty()) Packet.BbsId = Safe_bbs_id(base).substr(0, 8);
  Name_bbs_record_from_packet();
  Tell_what_does_not_fit();

  if (choice == Recovery::Normal) Unpack_reply_set(Packet.BbsId);
  Load_message_flags(name, Packet.MessageCount);
  {
    // The sort, one conference at a time, and the reader share one map of messages.dat.
    MessagesMapHold hold;
    if (Config.MessageSortKey != 0) {
      Draw_window(25, 8, 55, 10, Config.WindowBg, Config.WindowFg, "");
      Write_centered("Sorting messages", 9);
      Show_screen_now();
      Sort_messages(Config.MessageSortKey);
    }

    if (Config.ReaderScreenMode != 0) Set_screenmode(Config.ReaderScreenMode);
    Cursor_off();
    Reader.Rot13Mode = 0;
    Install_tick_handler();
    Run_reader(first_open);
    Remove_tick_handler();
    if (Config.ReaderScreenMode != 0) Set_screenmode(0);
  }

  OpenPacketInfo.InfoName = name;
  OpenPacketInfo.InfoLastMessage = static_cast<uint16_t>(Reader.CurrentMessage);
  OpenPacketInfo.InfoBbsName = Packet.BbsName.str().substr(0, 32);
  OpenPacketInfo.InfoFromOrTo = Reader.PersonalTotal;
  OpenPacketInfo.InfoToYou = Reader.PersonalCount;
  OpenPacketInfo.InfoMessages = Packet.MessageCount;
  if (static_cast<std::size_t>(Reader.CurrentMessage) < MessageFlags.size())
    MessageFlags[static_cast<std::size_t>(Reader.CurrentMessage)] |= FlagRead;
  OpenPacketInfo.InfoReadCount = Read_count();

  PersonalTable.clear();
  Save_message_flags(name, Packet.MessageCount);
  MessageFlags.clear();
  Save_packet_info(OpenPacketInfo);

  Save_replies(Packet.BbsId);
  // The messages' state is saved by now; a BBS file that cannot be written
  // costs only its settings, so the user is told and goes on.
  if (int error = Save_bbs_record(Bbs_file(Packet.BbsId)); error != 0) {
    const std::string id = Packet.BbsId.str();
    Message_box(Failure_text("Cannot save the settings of " + id, "the settings of " + id, error));
  }

  ReplyIndex.clear();
  BbsFilters.clear();
  Empty_temp_dir();
  return false;
}
