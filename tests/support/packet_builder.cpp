/*
 * Turns the conferences and messages collected in a PacketBuilder into the bytes of a QWK packet.
 * messages_dat() and header_blocks() both walk file_order() and both size the texts with
 * Text_blocks, which keeps the block numbers in the index files in step with messages.dat; a
 * change to one needs the same change in the other. write() puts the built files down first and
 * the raw files last, so that a test can overwrite what was built.
 */
#include "support/packet_builder.h"

#include <cstdio>

#include "support/temp_dir.h"

namespace {

// Cuts or pads to exactly width bytes. The header's later fields sit at fixed offsets, so one
// field of another length would shift them.
std::string Field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Lines joined by their line end (E3h), padded with blanks to whole blocks.
std::string Text_blocks(const std::string& text, char line_end) {
  // "Hello" gets its closing line end, 6 bytes, then 122 blanks to fill 128. An empty text stays
  // empty and takes no block.
  std::string body;
  for (char c : text) body += c == '\n' ? line_end : c;
  if (!body.empty() && body.back() != line_end) body += line_end;
  if (body.size() % 128) body.append(128 - body.size() % 128, ' ');
  return body;
}

}  // namespace

// The value 5 needs 3 bits, so exponent is 3 and the mantissa is 5 << 21 = A00000h. The top bit
// gives way to the sign, and the bytes are 00 00 20 83. Above 24 bits the low bits are dropped.
std::array<uint8_t, 4> Mbf_bytes(int32_t value) {
  if (value == 0) return {0, 0, 0, 0};
  bool negative = value < 0;
  uint32_t magnitude = negative ? static_cast<uint32_t>(-static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
  int exponent = 0;  // value = 0.1mmm... * 2^exponent
  while ((magnitude >> exponent) != 0) ++exponent;
  // Normalise to 24 bits with the top bit implicit.
  uint32_t mantissa = exponent > 24 ? magnitude >> (exponent - 24) : magnitude << (24 - exponent);
  return {static_cast<uint8_t>(mantissa & 0xFF), static_cast<uint8_t>((mantissa >> 8) & 0xFF),
          static_cast<uint8_t>(((mantissa >> 16) & 0x7F) | (negative ? 0x80 : 0)), static_cast<uint8_t>(exponent + 128)};
}

// The widths add up to 128: 122 bytes of text fields, E1h, two bytes of conference, two of
// position + 1 (low byte first) and a blank. Number and Blocks from the test go in unchecked.
std::string Qwk_header_block(const TestMessage& m, int position, int blocks) {
  std::string number = m.Number.empty() ? std::to_string(position + 1) : m.Number;
  std::string block_count = m.Blocks.empty() ? std::to_string(blocks) : m.Blocks;
  std::string h;
  h += Field(m.Status, 1);
  h += Field(number, 7);
  h += Field(m.Date, 8);
  h += Field(m.Time, 5);
  h += Field(m.To, 25);
  h += Field(m.From, 25);
  h += Field(m.Subject, 25);
  h += Field("", 12);
  h += Field(m.Reference, 8);
  h += Field(block_count, 6);
  h += '\xE1';
  h += static_cast<char>(m.Conference & 0xFF);
  h += static_cast<char>(m.Conference >> 8);
  h += static_cast<char>((position + 1) & 0xFF);
  h += static_cast<char>(((position + 1) >> 8) & 0xFF);
  h += ' ';
  return h;
}

std::string PacketBuilder::control_dat() const {
  std::string lines[] = {bbs_name_, "Anytown", "555-1234", sysop_, "00000," + bbs_id_, date_, user_, "",
                         "0", std::to_string(messages_.size()), std::to_string(static_cast<int>(conferences_.size()) - 1)};
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  for (const auto& c : conferences_) out += std::to_string(c.Number) + "\r\n" + c.Name + "\r\n";
  out += welcome_ + "\r\n" + news_ + "\r\n" + goodbye_ + "\r\n";
  return out;
}

// Returns positions in messages_, not conference numbers.
std::vector<std::size_t> PacketBuilder::file_order() const {
  std::vector<std::size_t> order;
  if (!interleave_) {
    for (std::size_t i = 0; i < messages_.size(); ++i) order.push_back(i);
    return order;
  }
  // Each conference's messages in the order added, conferences in the order first seen.
  std::vector<std::vector<std::size_t>> turns;
  std::vector<int> seen;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    std::size_t c = 0;
    while (c < seen.size() && seen[c] != messages_[i].Conference) ++c;
    if (c == seen.size()) {
      seen.push_back(messages_[i].Conference);
      turns.emplace_back();
    }
    turns[c].push_back(i);
  }
  // Messages of conferences 0, 0, 17, 0 give the turns {0, 1, 3} and {2}, and so the order 0, 2,
  // 1, 3. Each position is in exactly one turn, so the loop ends.
  for (std::size_t k = 0; order.size() < messages_.size(); ++k)
    for (const auto& conference : turns)
      if (k < conference.size()) order.push_back(conference[k]);
  return order;
}

std::string PacketBuilder::messages_dat() const {
  std::string out = Field("Produced by the Zantrel test packet builder", 128);
  for (std::size_t i : file_order()) {
    std::string text = Text_blocks(messages_[i].Text, messages_[i].LineEnd);
    // The position is the one in messages_, so interleaving does not change a message's number.
    // The block count includes the header.
    out += Qwk_header_block(messages_[i], static_cast<int>(i), static_cast<int>(1 + text.size() / 128));
    out += text;
  }
  return out;
}

std::vector<int32_t> PacketBuilder::header_blocks() const {
  std::vector<int32_t> blocks(messages_.size());
  // Blocks count from 1 and the producer text fills block 1. A first message "Hello" has its
  // header in block 2 and its text in 3, so the next header is in block 4.
  int32_t block = 2;
  for (std::size_t i : file_order()) {
    blocks[i] = block;
    block += static_cast<int32_t>(1 + Text_blocks(messages_[i].Text, messages_[i].LineEnd).size() / 128);
  }
  return blocks;
}

std::string PacketBuilder::ndx_of(int conference, const std::vector<int32_t>& blocks) const {
  std::string out;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    if (messages_[i].Conference != conference) continue;
    auto mbf = Mbf_bytes(blocks[i]);
    out.append(reinterpret_cast<const char*>(mbf.data()), 4);
    out += static_cast<char>(conference & 0xFF);
  }
  return out;
}

std::string PacketBuilder::ndx(int conference) const { return ndx_of(conference, header_blocks()); }

std::string PacketBuilder::ndx_name(int conference) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d.ndx", conference);
  return name;
}

void PacketBuilder::write(const std::string& dir) const {
  auto name = [&](const std::string& n) { return dir + "/" + (upper_ ? Upper(n) : n); };
  Write_file(name("control.dat"), control_dat());
  Write_file(name("messages.dat"), messages_dat());
  const std::vector<int32_t> blocks = header_blocks();
  std::vector<int> written;
  for (const auto& m : messages_) {
    bool seen = false;
    for (int c : written) seen = seen || c == m.Conference;
    if (seen) continue;
    written.push_back(m.Conference);
    Write_file(name(ndx_name(m.Conference)), ndx_of(m.Conference, blocks));
  }
  for (const auto& raw : raw_files_) {
    std::string built = name(raw.Name);
    // A raw file replaces the built one whatever its case, as DOS would.
    if (built != dir + "/" + raw.Name) std::remove(built.c_str());
    Write_file(dir + "/" + raw.Name, raw.Bytes);
  }
}

std::string Ndx_records(const std::vector<int32_t>& blocks) {
  std::string out;
  for (int32_t block : blocks) {
    auto mbf = Mbf_bytes(block);
    out.append(reinterpret_cast<const char*>(mbf.data()), 4);
    out += '\0';
  }
  return out;
}
