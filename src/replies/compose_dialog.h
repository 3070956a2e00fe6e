// The compose dialog: where a reply or a new message goes, what it is
// called, whom it is for, a file to paste, public or private.
//
// The fields live for one "r" command: the dialog fills them from the
// message on screen and the user's choices, Write_reply reads them.
#pragma once

#include <cstdint>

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
};

extern ComposeFields Compose;

// True when the message on screen lies in the BBS's email area, where
// replies carry no header line, tagline or reader signature.
bool Email_area_in_force();

// 1 when the user accepted, 0 on Esc; fills Compose either way.
int Compose_dialog(int isReply);
