// The reply list over the reader screen: the replies waiting in the reply
// store, each one to view in the reader's text area, to edit again with the
// editor, to re-address, or to delete.
#pragma once

#include <cstdint>

// Returns on Esc, or after "No replies written." when none are (left).
void Reply_list();

// Reply n (its number in the store) in the reader's text area; the message
// on screen is back afterwards.
void View_reply(int n);
// Runs the user's editor on reply n's text and counts its blocks again.
void Edit_replytext(int n);
// Makes reply n the shown message's header fields and line count; false
// (after "File not found!") when its header does not open.
bool Load_replyview(int n);
