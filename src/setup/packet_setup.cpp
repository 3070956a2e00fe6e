// "Packet..          ": sorting, reading and replying options; the lines
// marked (B) and the messages-written count belong to the open BBS.
#include <string>
#include <unordered_map>

#include "config/setting_names.h"
#include "qwk/message_sort.h"
#include "qwk/packet_model.h"
#include "reader/bbs_colour_codes.h"
#include "reader/command_interpreter.h"
#include "reader/message_render.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "setup/setting_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

const char* const Labels[17] = {
    "Sort packets by         : ", "Sort messages by        : ", "Messages written to BBS : ",
    "Strip RE from subject   : ", "Strip net headers (B)   : ", "Fix scand. chars (B)    : ",
    "Auto scand. char action : ", "Show 'read' bookmark    : ", "Skip read messages      : ",
    "Marginal to replies     : ", "Cut spaces from replies : ", "Maximum quote length (B): ",
    "Email area number (B)   : ", "Ctrl-A colour codes (B) : ", "@X colour codes (B)     : ",
    "Heart colour codes (B)  : ", "Pipe colour codes (B)   : ",
};

// The kind of colour code on lines 13 to 16.
constexpr uint8_t CodeKinds[4] = {CtrlACodes, PcBoardCodes, HeartCodes, PipeCodes};

std::string Value(int i) {
  switch (i) {
    case 0: return Setting_name(PacketSortNames, Config.PacketSortKey);
    case 1: return Setting_name(MessageSortNames, Config.MessageSortKey);
    case 2: return std::to_string(BbsRecord.BbsMessagesWritten);
    case 3: return On_off(Config.StripRe);
    case 4: return On_off(BbsRecord.BbsStripNetHeaders);
    case 5: return On_off(BbsRecord.BbsFixScand);
    case 6: return Setting_name(ScandActionNames, Config.AutoScandAction);
    case 7: return On_off(Config.ShowReadBookmark);
    case 8: return On_off(Config.SkipReadMessages);
    case 9: return On_off(Config.MarginInReplies);
    case 10: return On_off(Config.CutSpacesFromReplies);
    case 11: return std::to_string(BbsRecord.BbsMaxQuoteLength);
    case 12: return std::to_string(BbsRecord.BbsEmailArea);
    default: return On_off((BbsRecord.BbsColourCodesOff & CodeKinds[i - 13]) == 0);
  }
}

// Label and value, then blanks up to column 59.
std::string Line(int i) {
  if (i == 12 && BbsRecord.BbsEmailArea >= 32768) return Pad_text("Email area number (B)   : off", 38);
  return Pad_text(Labels[i] + Value(i), 38);
}

void Flip(uint8_t& flag) { flag = flag ? 0 : 1; }

// The messages in the new order, the same message on screen. Read and
// marked flags go with their messages: they are kept by position, so a
// re-sort that left them behind would hand them to other messages.
void Resort_messages() {
  Config.MessageSortKey = static_cast<uint8_t>(Config.MessageSortKey >= 2 ? 0 : Config.MessageSortKey + 1);
  Show_status("Sorting messages..");
  int32_t shown = -1;
  std::size_t count = Packet.MessageIndex.size();
  if (Reader.CurrentMessage >= 0 && static_cast<std::size_t>(Reader.CurrentMessage) < count)
    shown = Packet.MessageIndex[static_cast<std::size_t>(Reader.CurrentMessage)].Block;
  std::unordered_map<int32_t, uint8_t> flags;
  for (std::size_t k = 0; k < count && k < MessageFlags.size(); ++k) {
    int32_t block = Packet.MessageIndex[k].Block;  // a packed entry: copied, not referred to
    flags[block] = MessageFlags[k];
  }

  Sort_messages(Config.MessageSortKey);
  Show_status("");

  count = Packet.MessageIndex.size();
  for (std::size_t k = 0; k < count && k < MessageFlags.size(); ++k) {
    int32_t block = Packet.MessageIndex[k].Block;
    auto found = flags.find(block);
    MessageFlags[k] = found == flags.end() ? 0 : found->second;
  }
  int32_t current = Packet.MessageCount > 0 ? Packet.MessageCount - 1 : 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (Packet.MessageIndex[k].Block == shown) {
      current = static_cast<int32_t>(k);
      break;
    }
  }
  Reader.CurrentMessage = current;
  Load_message();
}

// A number typed at column 48 of line i's row, limited to maximum; false
// when nothing usable was typed.
bool Number_at(int i, int length, uint16_t maximum, uint16_t& value) {
  return Typed_number(Number_field(48, DialogTop + 2 + i, length), maximum, value);
}

bool Edit(int i) {
  uint16_t number = 0;
  switch (i) {
    case 0: Config.PacketSortKey = static_cast<uint8_t>(Config.PacketSortKey >= 7 ? 0 : Config.PacketSortKey + 1); break;
    case 1: Resort_messages(); return true;
    case 2:
      // Any count but 65535, which stands for no answer.
      if (Number_at(i, 5, 65534, number)) BbsRecord.BbsMessagesWritten = number;
      break;
    case 3: Flip(Config.StripRe); break;
    case 4: CommandInterpreter("netstrip"); return true;
    case 5: CommandInterpreter("scand"); return true;
    case 6: Config.AutoScandAction = static_cast<uint8_t>(Config.AutoScandAction >= 2 ? 0 : Config.AutoScandAction + 1); break;
    case 7: Flip(Config.ShowReadBookmark); break;
    case 8: Flip(Config.SkipReadMessages); break;
    case 9: Flip(Config.MarginInReplies); break;
    case 10: Flip(Config.CutSpacesFromReplies); break;
    case 11:
      if (Number_at(i, 2, 80, number)) BbsRecord.BbsMaxQuoteLength = static_cast<uint8_t>(number);
      break;
    case 12:
      if (Number_at(i, 5, 32768, number)) BbsRecord.BbsEmailArea = number;  // 32768: off
      break;
    default:
      BbsRecord.BbsColourCodesOff ^= CodeKinds[i - 13];
      Load_message();  // the open message shows with the new setting
      return true;
  }
  return false;
}

}  // namespace

void Packet_setup() {
  Run_setting_screen(SettingScreen{20, DialogTop + 1, 60, DialogTop + 19, 22, 17, 50, true, Line, Edit});
}
