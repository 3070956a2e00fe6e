// Reading header blocks out of messages.dat through an index entry's block
// number. Block numbers come from the packet, so every read is checked
// against the file: block 1 is the packet header and never a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_files.h"
#include "qwk/qwk_header.h"

// Reads the header at `block`; false when the block is not a message header
// position or lies (partly) past the end of the file.
bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header);

struct MessagesMap;

// messages.dat open for the searches and lists that walk many headers. It
// maps the file, so a header or a text costs the same wherever it lies: a
// packet need not hold its messages in reading order. The file's size is
// taken once, at the open, and the map never reaches past it; an open
// packet's files do not change, but should messages.dat be cut short under
// the map, the bytes past its new end read as failed, never as a crash.
// Where the file cannot be mapped it is read a window at a time.
class MessagesFile {
 public:
  explicit MessagesFile(const std::string& name);
  ~MessagesFile();
  MessagesFile(const MessagesFile&) = delete;
  MessagesFile& operator=(const MessagesFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  int64_t size() const { return size_; }
  // `count` bytes at `offset`: false when they do not lie wholly inside the
  // file, or when reading fails (then failed() is true).
  bool read(int64_t offset, void* out, std::size_t count);
  bool failed() const { return failed_; }

  // Up to `count` bytes at `offset`, fewer at the end of the file, none
  // past it; valid until the next call. Check intact() once they are used.
  std::string_view view(int64_t offset, std::size_t count);
  // Whether the bytes a view gave are still the file's: false once the file
  // was cut short before their end.
  bool intact(std::string_view bytes) const;
  // A view that needed more memory than there is.
  bool out_of_memory() const { return out_of_memory_; }

 private:
  bool read_window(int64_t offset, void* out, std::size_t count);

  DosFile file_;
  int64_t size_ = 0;
  std::shared_ptr<MessagesMap> map_;
  std::unique_ptr<char[]> window_;
  int64_t window_start_ = 0;
  std::size_t window_length_ = 0;
  std::vector<char> spill_;  // a view's bytes when there is no map
  bool failed_ = false;
  bool out_of_memory_ = false;
};

bool Read_message_header(MessagesFile& messages, int32_t block, QwkHeader& header);

// MessageIndex positions first .. end - 1 in the order messages.dat holds
// their headers, near enough for a walk to read the file forward: a packet
// need not hold its messages in reading order. Positions of one stretch of
// the file keep their reading order; a packet in reading order comes back
// as it is.
std::vector<uint16_t> Index_in_file_order(int32_t first, int32_t end);

// While one lives, every MessagesFile of the same messages.dat shares one
// map of it, so what one walk over the headers brought in stays for the
// next: the reader holds one while a packet is open.
class MessagesMapHold {
 public:
  MessagesMapHold();
  ~MessagesMapHold();
  MessagesMapHold(const MessagesMapHold&) = delete;
  MessagesMapHold& operator=(const MessagesMapHold&) = delete;
};
