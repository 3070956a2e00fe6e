// The compose dialog: where a reply or a new message goes, what it is
// called, whom it is for, a file to paste, public or private.
//
// The fields live for one "r" command: the dialog fills them from the
// message on screen and the user's choices, Write_reply reads them.
#pragma once

#include <cstdint>
#include <string>

#include "qwk/long_headers.h"
#include "state/fixed_text.h"

struct ComposeFields {
  uint16_t ComposeConference;
  Text<25> ComposeSubject;
  Text<25> ComposeReceiver;
  Text<40> ComposePasteFile;
  uint8_t ComposeIsReply;     // 1 reply, 0 new message
  uint8_t ComposeQuote;       // the same as ComposeIsReply
  uint8_t ComposePublic;
  uint8_t ComposeConfChanged; // the user picked a conference
  char ComposeStatus;         // ' ' public, '+' private; set by the caller
  // The message's whole subject and sender where the fields above show
  // only their first 25 characters; dropped when the user changes the field.
  std::string ComposeLongSubject;
  std::string ComposeLongReceiver;
  // A reply goes out in the charset of the message it answers; in another
  // than CP437 it is written in UTF-8 and keeps every character.
  TextCharset ComposeCharset;
  // The subject and receiver in their own characters, UTF-8, while the
  // fields hold their stand-ins; dropped when the user changes the field.
  std::string ComposeOwnSubject;
  std::string ComposeOwnReceiver;
};

extern ComposeFields Compose;

// True when the message on screen lies in the BBS's email area, where
// replies carry no header line, tagline or reader signature.
bool Email_area_in_force();

// 1 when the user accepted, 0 on Esc; fills Compose either way. F1 shows
// the dialog's help topic, also from its fields.
int Compose_dialog(int isReply);
