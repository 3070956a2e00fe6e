#include "qwk/messages_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "qwk/packet_model.h"

namespace {

// Big enough that a walk over short messages reads rarely, small enough
// that a walk over long ones does not read much more than it uses (and, as
// measured, below the size at which the program's peak memory grows).
constexpr std::size_t WindowSize = 24576;

int64_t Header_offset(int32_t block) { return static_cast<int64_t>(block - 1) * QwkBlockSize; }

// A map the bus error of a file cut short under it may come from. The
// signal handler puts zeros over the pages past the fault, so the read
// that met it ends, and notes where the file was cut: every read from
// there on reports a failure.
struct MapGuard {
  std::atomic<uintptr_t> Start{0};  // 0: free
  std::atomic<std::size_t> Length{0};
  std::atomic<std::size_t> CutAt{0};  // offset from which the bytes are no longer the file's
};

constexpr int MapGuards = 8;
MapGuard Guards[MapGuards];
uintptr_t PageSize = 4096;
struct sigaction BusErrorBefore {};
bool GuardInstalled = false;

void On_bus_error(int, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (MapGuard& guard : Guards) {
    const uintptr_t start = guard.Start.load();
    const std::size_t length = guard.Length.load();
    if (start == 0 || address < start || address >= start + length) continue;
    const uintptr_t page = address & ~(PageSize - 1);
    if (mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) == MAP_FAILED)
      break;
    std::size_t cut = page - start;
    std::size_t was = guard.CutAt.load();
    while (cut < was && !guard.CutAt.compare_exchange_weak(was, cut)) {
    }
    return;
  }
  // Not a map of ours: the fault comes again under what handled it before.
  sigaction(SIGBUS, &BusErrorBefore, nullptr);
}

MapGuard* Take_guard(const char* data, std::size_t length) {
  if (!GuardInstalled) {
    PageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = On_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &BusErrorBefore) != 0) return nullptr;
    GuardInstalled = true;
  }
  for (MapGuard& guard : Guards) {
    if (guard.Start.load() != 0) continue;
    guard.Length.store(length);
    guard.CutAt.store(length);
    guard.Start.store(reinterpret_cast<uintptr_t>(data));
    return &guard;
  }
  return nullptr;
}

}  // namespace

struct MessagesMap {
  const char* Data = nullptr;
  std::size_t Length = 0;
  MapGuard* Guard = nullptr;
  dev_t Device = 0;
  ino_t Inode = 0;
  timespec Modified{};

  MessagesMap() = default;
  MessagesMap(const MessagesMap&) = delete;
  MessagesMap& operator=(const MessagesMap&) = delete;
  ~MessagesMap() {
    Guard->Start.store(0);
    munmap(const_cast<char*>(Data), Length);
  }
  // Whether the bytes before offset `end` are still the file's.
  bool intact_to(std::size_t end) const { return end <= Guard->CutAt.load(); }
  bool of(const struct stat& file) const {
    return file.st_dev == Device && file.st_ino == Inode && static_cast<std::size_t>(file.st_size) == Length &&
           file.st_mtim.tv_sec == Modified.tv_sec && file.st_mtim.tv_nsec == Modified.tv_nsec;
  }
};

namespace {

int Holds = 0;
std::shared_ptr<MessagesMap> Held;  // the map the holds keep

// A map of the whole file as it is now; null when it cannot be made.
std::shared_ptr<MessagesMap> New_map(int fd, const struct stat& file) {
  if (file.st_size <= 0) return nullptr;
  const std::size_t length = static_cast<std::size_t>(file.st_size);
  void* data = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  MapGuard* guard = Take_guard(static_cast<const char*>(data), length);
  if (!guard) {
    munmap(data, length);
    return nullptr;
  }
  auto map = std::make_shared<MessagesMap>();
  map->Data = static_cast<const char*>(data);
  map->Length = length;
  map->Guard = guard;
  map->Device = file.st_dev;
  map->Inode = file.st_ino;
  map->Modified = file.st_mtim;
  return map;
}

std::shared_ptr<MessagesMap> Map_of(int fd, const struct stat& file) {
  if (Held && Held->of(file)) return Held;
  std::shared_ptr<MessagesMap> map = New_map(fd, file);
  if (map && Holds > 0) Held = map;
  return map;
}

}  // namespace

bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header) {
  if (block < 2) return false;
  int64_t offset = Header_offset(block);
  if (offset + QwkBlockSize > messages.size()) return false;
  return messages.seek(offset) && messages.read(&header, sizeof header) == sizeof header;
}

MessagesFile::MessagesFile(const std::string& name) : file_(name, DosFile::Mode::Read) {
  if (!file_.is_open()) return;
  struct stat file {};
  const int fd = fileno(file_.handle());
  if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
    size_ = file.st_size;
    map_ = Map_of(fd, file);
  } else {
    size_ = file_.size();
  }
  if (!map_) window_ = std::make_unique_for_overwrite<char[]>(WindowSize);
}

MessagesFile::~MessagesFile() = default;

bool MessagesFile::read(int64_t offset, void* out, std::size_t count) {
  failed_ = false;
  int64_t end = offset + static_cast<int64_t>(count);
  if (!file_.is_open() || offset < 0 || end > size_) return false;
  if (!map_) return read_window(offset, out, count);
  std::memcpy(out, map_->Data + offset, count);
  failed_ = !map_->intact_to(static_cast<std::size_t>(end));
  return !failed_;
}

bool MessagesFile::read_window(int64_t offset, void* out, std::size_t count) {
  int64_t end = offset + static_cast<int64_t>(count);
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

std::string_view MessagesFile::view(int64_t offset, std::size_t count) {
  failed_ = false;
  out_of_memory_ = false;
  if (!file_.is_open() || offset < 0 || offset >= size_) return {};
  count = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
  if (map_) return std::string_view(map_->Data + offset, count);
  try {
    spill_.resize(count);
  } catch (const std::bad_alloc&) {
    out_of_memory_ = true;
    return {};
  }
  std::size_t got = file_.seek(offset) ? file_.read(spill_.data(), count) : 0;
  failed_ = got < count;
  return std::string_view(spill_.data(), got);
}

bool MessagesFile::intact(std::string_view bytes) const {
  if (!map_ || bytes.empty() || bytes.data() < map_->Data || bytes.data() >= map_->Data + map_->Length) return true;
  return map_->intact_to(static_cast<std::size_t>(bytes.data() + bytes.size() - map_->Data));
}

bool Read_message_header(MessagesFile& messages, int32_t block, QwkHeader& header) {
  return block >= 2 && messages.read(Header_offset(block), &header, sizeof header);
}

std::vector<uint16_t> Index_in_file_order(int32_t first, int32_t end) {
  first = std::max(first, 0);
  end = std::min<int32_t>(end, static_cast<int32_t>(Packet.MessageIndex.size()));
  std::vector<uint16_t> order;
  if (first >= end) return order;
  const std::size_t n = static_cast<std::size_t>(end - first);
  order.reserve(n);
  auto block = [&](std::size_t k) { return Packet.MessageIndex[first + k].Block; };
  bool ascending = true;
  int32_t low = block(0), high = block(0);
  for (std::size_t k = 1; k < n; ++k) {
    ascending = ascending && block(k - 1) <= block(k);
    low = std::min(low, block(k));
    high = std::max(high, block(k));
  }
  if (ascending) {
    for (std::size_t k = 0; k < n; ++k) order.push_back(static_cast<uint16_t>(first + k));
    return order;
  }
  // A counting sort into as many stretches of the file as there are
  // positions: one pass, where sorting would cost a good part of the walk.
  const double per_block = static_cast<double>(n) / (static_cast<double>(high) - low + 1);
  auto stretch = [&](std::size_t k) {
    return std::min(n - 1, static_cast<std::size_t>((static_cast<double>(block(k)) - low) * per_block));
  };
  std::vector<uint32_t> starts(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) ++starts[stretch(k) + 1];
  for (std::size_t k = 1; k <= n; ++k) starts[k] += starts[k - 1];
  order.resize(n);
  for (std::size_t k = 0; k < n; ++k) order[starts[stretch(k)]++] = static_cast<uint16_t>(first + k);
  return order;
}

MessagesMapHold::MessagesMapHold() { ++Holds; }

MessagesMapHold::~MessagesMapHold() {
  if (--Holds == 0) Held.reset();
}
