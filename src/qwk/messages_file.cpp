#include "qwk/messages_file.h"

bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header) {
  if (block < 2) return false;
  int64_t offset = static_cast<int64_t>(block - 1) * QwkBlockSize;
  if (offset + QwkBlockSize > messages.size()) return false;
  return messages.seek(offset) && messages.read(&header, sizeof header) == sizeof header;
}
