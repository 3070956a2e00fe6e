// Builds unpacked QWK packets for tests: control.dat, messages.dat and one
// .ndx file per conference that has messages, in a few lines:
//
//   PacketBuilder p;
//   p.conference(0, "Main Board").conference(17, "Modems");
//   p.message({.Conference = 17, .From = "JOHN SMITH", .Subject = "Hi", .Text = "Line 1\nLine 2"});
//   p.write(dir);
//
// Message texts use "\n" for the E3h line end. Numbers are given as the
// text the header holds, so tests can put garbage in on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TestMessage {
  uint16_t Conference = 0;
  std::string From = "SYSOP";
  std::string To = "ALL";
  std::string Subject = "Test";
  std::string Number;     // empty: the message's position + 1
  std::string Reference;  // blank when empty
  std::string Date = "01-02-99";
  std::string Time = "12:00";
  std::string Status = " ";
  std::string Text = "Hello";
  std::string Blocks;  // empty: the true block count
  char LineEnd = '\xE3';  // what "\n" becomes: LF for a UTF-8 packet's text
};

class PacketBuilder {
 public:
  PacketBuilder& bbs(const std::string& name, const std::string& id) {
    bbs_name_ = name;
    bbs_id_ = id;
    return *this;
  }
  PacketBuilder& sysop(const std::string& line) { sysop_ = line; return *this; }
  PacketBuilder& user(const std::string& name) { user_ = name; return *this; }
  PacketBuilder& date(const std::string& line) { date_ = line; return *this; }
  PacketBuilder& conference(int number, const std::string& name) {
    conferences_.push_back({number, name});
    return *this;
  }
  PacketBuilder& message(const TestMessage& m) {
    messages_.push_back(m);
    return *this;
  }
  PacketBuilder& info_files(const std::string& welcome, const std::string& news, const std::string& goodbye) {
    welcome_ = welcome;
    news_ = news;
    goodbye_ = goodbye;
    return *this;
  }
  // Bytes written as the file `name` after the built files, replacing a
  // built file of that name: garbage control.dat lines, hand-made .ndx
  // records, a cut messages.dat.
  PacketBuilder& raw_file(const std::string& name, const std::string& bytes) {
    raw_files_.push_back({name, bytes});
    return *this;
  }
  // CONTROL.DAT, MESSAGES.DAT, 017.NDX as real packets often have them.
  PacketBuilder& upper_case_names(bool on = true) {
    upper_ = on;
    return *this;
  }

  // messages.dat holds the conferences' messages in turns, the first of
  // each conference, then the second of each, and so on, as some BBSes
  // pack them; the .ndx files still list each conference's messages in the
  // order they were added, so the reading order stays the same.
  PacketBuilder& interleave_conferences(bool on = true) {
    interleave_ = on;
    return *this;
  }

  std::string control_dat() const;
  std::string messages_dat() const;
  // The .ndx bytes of one conference: 5 bytes per message.
  std::string ndx(int conference) const;
  static std::string ndx_name(int conference);

  // Writes the files into dir (which must exist).
  void write(const std::string& dir) const;

 private:
  struct Conf {
    int Number;
    std::string Name;
  };
  std::string bbs_name_ = "Test BBS";
  std::string bbs_id_ = "TESTBBS";
  std::string sysop_ = "Sysop Name";
  std::string user_ = "JOHN SMITH";
  std::string date_ = "03-21-1999,18:30:00";
  std::string welcome_ = "HELLO", news_ = "NEWS", goodbye_ = "GOODBYE";
  std::vector<Conf> conferences_;
  std::vector<TestMessage> messages_;
  bool upper_ = false;
  bool interleave_ = false;
  // The messages (positions in messages_) in the order messages.dat holds them.
  std::vector<std::size_t> file_order() const;
  // Each message's header block number (by position in messages_).
  std::vector<int32_t> header_blocks() const;
  std::string ndx_of(int conference, const std::vector<int32_t>& blocks) const;
  struct RawFile {
    std::string Name;
    std::string Bytes;
  };
  std::vector<RawFile> raw_files_;
};

// A whole number as the 4 bytes of a Microsoft Binary Format single.
std::array<uint8_t, 4> Mbf_bytes(int32_t value);
// .ndx records of the given header block numbers (conference byte 0).
std::string Ndx_records(const std::vector<int32_t>& blocks);
// The 128 bytes of one header block.
std::string Qwk_header_block(const TestMessage& m, int position, int blocks);
