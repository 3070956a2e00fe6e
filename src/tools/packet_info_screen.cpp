// The window (10, DialogTop + 2)-(70, DialogTop + 18) with one fact per row
// from DialogTop + 4, at column 12. It only reads: the packet's control.dat
// strings and counts, the reader's personal-mail counts, the BBS record and
// its filters, and the replies written so far (which is why it sits with the
// tools, above the reply store).
#include "tools/packet_info_screen.h"

#include <string>

#include "qwk/archivers.h"
#include "qwk/packet_model.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

std::string Packer_name(uint8_t type) {
  switch (type) {
    case 1: return "Pkzip/pkunzip";
    case 2: return "ARJ";
    case 3: return "LHA";
    case 4: return "RAR";
    default: return "Unknown";
  }
}

}  // namespace

void Show_packet_info() {
  const int top = DialogTop;
  Draw_window(10, top + 2, 70, top + 18, Config.WindowBg, Config.WindowFg, "BBS/packet info");
  const std::string lines[] = {
      "BBS name: " + Packet.BbsName.str(),
      "Sysop: " + Packet.SysopName.str(),
      "Packet ID: " + Packet.BbsId.str(),
      "Date of packet: " + Packet.PacketDate.str(),
      "Conferences: " + std::to_string(Packet.ConferenceTable.size()),
      "Messages: " + std::to_string(Packet.MessageCount) + " (to you: " + std::to_string(Reader.PersonalCount) +
          ", from you: " + std::to_string(Reader.PersonalTotal - Reader.PersonalCount) + ")",
      "Messages written (BBS): " + std::to_string(BbsRecord.BbsMessagesWritten),
      "Replies written: " + std::to_string(ReplyCount),
      "Sigfile: " + Program.CurrentSigFile.str(),
      "Packer type: " + Packer_name(PacketArchiveType),
      "Fix scands: " + On_off(BbsRecord.BbsFixScand),
      "Strip net headers: " + On_off(BbsRecord.BbsStripNetHeaders),
      "Number of filters: " + std::to_string(BbsRecord.BbsFilterCount),
  };
  int row = top + 4;
  for (const std::string& line : lines) Write_at(12, row++, line.substr(0, 58));
  Read_key();
  Skip_second_key();
  Redraw_screen();
}
