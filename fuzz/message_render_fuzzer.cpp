// Fuzzes showing a message: the text wrapped into the reader's buffer and
// the four header rows, in every display mode and screen size.
//
// Input: two mode bytes, then the packet's files as a files input
// (fuzz_files.h). Mode byte 0: bit 0 EuropeanDates, 1 elite, 2 ROT13,
// 3 net headers stripped, 4 Scandinavian letters fixed, 5-6 AutoScandAction,
// 7 StripRe. Mode byte 1: bits 0-1 screen mode, 2 ShowReadBookmark, 3-5 the
// bookmark flags of every message. Up to 16 messages are shown, the last
// one among them. Whatever a packet holds, the header stays in its rows
// and nothing rings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "state/config_record.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/program_state.h"
#include "fuzz_files.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/message_render.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "ui/screen.h"

namespace {

void Check_buffer() {
  if (Reader.TextEnd < 0 || Reader.TextEnd > Reader.BufferSize) std::abort();
  if (Reader.TextBuffer.size() != static_cast<std::size_t>(Reader.BufferSize)) std::abort();
  if (Reader.LineCount < 1) std::abort();
  if (Reader.LineColors.size() < static_cast<std::size_t>(Reader.LineCount)) std::abort();
}

void Show(int32_t i) {
  Reader.CurrentMessage = i;
  int beeps = Fuzz_backend().beeps();
  Load_message();
  Check_buffer();
  if (Fuzz_backend().beeps() != beeps) std::abort();
  // The text rows hold only the text: drawing it again changes nothing.
  VideoMemory shown = Video;
  Draw_text();
  if (std::memcmp(&shown.Cells, &Video.Cells, sizeof Video.Cells) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Enter_fuzz_home();
  const uint8_t mode = data[0], screen = data[1];
  Config.EuropeanDates = mode & 1;
  Program.EliteMode = (mode >> 1) & 1;
  Reader.Rot13Mode = (mode >> 2) & 1;
  Default_bbs_record();
  BbsRecord.BbsStripNetHeaders = (mode >> 3) & 1;
  BbsRecord.BbsFixScand = (mode >> 4) & 1;
  Config.AutoScandAction = (mode >> 5) & 3;
  Config.StripRe = mode >> 7;
  Config.ShowReadBookmark = (screen >> 2) & 1;

  const std::string temp = Config.TempDir.str();
  Replace_files(temp, Parse_files(As_text(data + 2, size - 2)));
  if (::chdir(temp.c_str()) != 0) std::abort();
  Packet.ConferenceMessageCounts.fill(0);
  if (Load_qwk_packet() != 0) return 0;
  Set_screenmode(screen & 3);
  MessageFlags.assign(Packet.MessageCount, static_cast<uint8_t>((screen >> 3) & 7));
  if (!Reader.MessagesFile.open("messages.dat", DosFile::Mode::Read)) std::abort();

  const int32_t count = Packet.MessageCount;
  for (int32_t i = 0; i < count && i < 15; ++i) Show(i);
  if (count > 0) Show(count - 1);
  if (count > 0) Show(count);  // past the end: the last message again

  Reader.MessagesFile.close();
  MessageFlags.clear();
  Free_packet_model();
  Set_screenmode(0);
  return 0;
}
