// The reply command words: writing a reply or a new message ("r", "r e"),
// building the reply packet ("rep") and taking one back ("openrep"), and
// voting on a message or poll ("vote").
#include "replies/reply_words.h"

#include "qwk/packet_model.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/compose_dialog.h"
#include "replies/reply_packet.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "replies/votes.h"
#include "replies/write_reply.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

// Every 500th message written earns a window of its own.
void Congratulate() {
  int32_t written = BbsRecord.BbsMessagesWritten;
  if (written <= 0 || written % 500 != 0) return;
  Draw_window(10, DialogTop + 2, 70, DialogTop + 6, 4, 7, "");
  Write_centered("Congratulations! You have written " + std::to_string(written) + " messages!", DialogTop + 4);
  Read_key();
  Skip_second_key();
  Redraw_screen();
}

void Reply(const std::string& s, const std::string&) {
  if (Reply_limit_reached()) {
    Show_status(ReplyLimitText);
    return;
  }
  // Only a message written now is congratulated: not a dialog left with
  // Esc, nor a reply dropped again, at a count that was already 500.
  const int32_t written_before = BbsRecord.BbsMessagesWritten;
  if (Compose_dialog(Word_of(s, 1) == "e" ? 0 : 1) == 0) {
    Redraw_text();
  } else {
    Compose.ComposeStatus = Compose.ComposePublic ? ' ' : '+';
    // A reply sent to another conference refers to nothing there.
    Text<7> number = Reader.MessageView.Number;
    if (Compose.ComposeConfChanged) Reader.MessageView.Number = "0";
    Write_reply(Reader.TextBuffer, Reader.BufferSize, Compose.ComposeReceiver.str(), Compose.ComposeSubject.str(),
                Compose.ComposeConference, Compose.ComposePasteFile.str());
    Reader.MessageView.Number = number;
  }
  if (BbsRecord.BbsMessagesWritten > written_before) Congratulate();
}

void Reply_packet(const std::string&, const std::string&) {
  if (ReplyCount > 0 || Items_beside_replies() > 0) {
    Build_replypacket(Packet.BbsId.str());
  } else {
    Message_box("No replies written, can't create reply packet.");
    Redraw_screen();
  }
}

const CommandWord Words[] = {
    {"openrep", [](const std::string&, const std::string&) { Open_reply_packet(); }},
    {"r", Reply},
    {"rep", Reply_packet},
    {"vote", Vote},
};

}  // namespace

CommandTable Reply_command_words() { return Words; }
