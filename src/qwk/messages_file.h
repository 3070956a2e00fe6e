// Reading header blocks out of messages.dat through an index entry's block
// number. Block numbers come from the packet, so every read is checked
// against the file: block 1 is the packet header and never a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/dos_files.h"
#include "qwk/qwk_header.h"

// Reads the header at `block`; false when the block is not a message header
// position or lies (partly) past the end of the file.
bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header);

// messages.dat open for the searches and lists that walk many headers. It
// reads the file a window at a time, so a walk in packet order reads each
// part of the file once, and it takes the file's size once, at the open:
// an open packet's files do not change.
class MessagesFile {
 public:
  explicit MessagesFile(const std::string& name);
  MessagesFile(const MessagesFile&) = delete;
  MessagesFile& operator=(const MessagesFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  int64_t size() const { return size_; }
  // `count` bytes at `offset`: false when they do not lie wholly inside the
  // file, or when reading fails (then failed() is true).
  bool read(int64_t offset, void* out, std::size_t count);
  bool failed() const { return failed_; }

 private:
  DosFile file_;
  int64_t size_ = 0;
  std::unique_ptr<char[]> window_;
  int64_t window_start_ = 0;
  std::size_t window_length_ = 0;
  bool failed_ = false;
};

bool Read_message_header(MessagesFile& messages, int32_t block, QwkHeader& header);
