#include "qwk/messages_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Big enough that a walk over short messages reads rarely, small enough
// that a walk over long ones does not read much more than it uses (and, as
// measured, below the size at which the program's peak memory grows).
constexpr std::size_t WindowSize = 24576;

int64_t Header_offset(int32_t block) { return static_cast<int64_t>(block - 1) * QwkBlockSize; }

}  // namespace

bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header) {
  if (block < 2) return false;
  int64_t offset = Header_offset(block);
  if (offset + QwkBlockSize > messages.size()) return false;
  return messages.seek(offset) && messages.read(&header, sizeof header) == sizeof header;
}

MessagesFile::MessagesFile(const std::string& name) : file_(name, DosFile::Mode::Read) {
  if (!file_.is_open()) return;
  size_ = file_.size();
  window_ = std::make_unique_for_overwrite<char[]>(WindowSize);
}

bool MessagesFile::read(int64_t offset, void* out, std::size_t count) {
  failed_ = false;
  int64_t end = offset + static_cast<int64_t>(count);
  if (!file_.is_open() || offset < 0 || end > size_) return false;
  if (count > WindowSize) {
    failed_ = !file_.seek(offset) || file_.read(out, count) != count;
    return !failed_;
  }
  if (offset < window_start_ || end > window_start_ + static_cast<int64_t>(window_length_)) {
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(WindowSize, size_ - offset));
    window_start_ = offset;
    window_length_ = file_.seek(offset) ? file_.read(window_.get(), want) : 0;
    if (window_length_ < count) {
      failed_ = true;
      return false;
    }
  }
  std::memcpy(out, window_.get() + (offset - window_start_), count);
  return true;
}

bool Read_message_header(MessagesFile& messages, int32_t block, QwkHeader& header) {
  return block >= 2 && messages.read(Header_offset(block), &header, sizeof header);
}
