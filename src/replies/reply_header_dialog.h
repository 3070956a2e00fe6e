// The header editor of a written reply: conference, subject, receiver and
// public or private.
#pragma once

// Edits entry `index` of ReplyIndex and writes its .hdr file back on Esc,
// the only way out; the reply index is then loaded again.
void Edit_replyheader(int index);
