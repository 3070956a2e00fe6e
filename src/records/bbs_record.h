// The per-BBS record: the first 219 bytes of ProgramDir/<BbsId>.inf,
// followed in the file by the BBS's filter entries of 47 bytes each.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/fixed_text.h"

static_assert(std::endian::native == std::endian::little, "records are read and written as they lie in memory");

#pragma pack(push, 1)
struct BbsRecordData {
  Text<32> BbsRecordName;
  Text<8> BbsRecordId;
  Text<80> BbsSigFile;
  int32_t BbsMessagesWritten;
  uint8_t BbsFixScand;
  uint8_t BbsStripNetHeaders;
  uint16_t BbsFilterCount;  // recomputed from the file size on loading
  uint8_t BbsMaxQuoteLength;
  uint16_t BbsEmailArea;    // 32768 or more: no e-mail area
  uint8_t BbsColourCodesOff;  // kinds of colour codes shown as text; 0: every kind colours
  // 1 when the last packet opened of this BBS held TOREADER.EXT: the BBS
  // reads the To:, From: and Subject: lines at the top of a reply's text.
  uint8_t BbsQwke;
  uint8_t Reserved[2];
  Text<80> BbsReplyHeaderLine;
};

struct BbsFilter {
  uint8_t Type;  // 1 subject, 2 person; 0 deleted in memory, never written
  ::Text<45> Text;
};
#pragma pack(pop)

static_assert(sizeof(BbsRecordData) == 219);
static_assert(offsetof(BbsRecordData, BbsRecordId) == 33);
static_assert(offsetof(BbsRecordData, BbsSigFile) == 42);
static_assert(offsetof(BbsRecordData, BbsMessagesWritten) == 123);
static_assert(offsetof(BbsRecordData, BbsFixScand) == 127);
static_assert(offsetof(BbsRecordData, BbsStripNetHeaders) == 128);
static_assert(offsetof(BbsRecordData, BbsFilterCount) == 129);
static_assert(offsetof(BbsRecordData, BbsMaxQuoteLength) == 131);
static_assert(offsetof(BbsRecordData, BbsEmailArea) == 132);
static_assert(offsetof(BbsRecordData, BbsColourCodesOff) == 134);
static_assert(offsetof(BbsRecordData, BbsQwke) == 135);
static_assert(offsetof(BbsRecordData, Reserved) == 136);
static_assert(offsetof(BbsRecordData, BbsReplyHeaderLine) == 138);
static_assert(sizeof(BbsFilter) == 47);

// The open BBS's record and its filters, in file order.
extern BbsRecordData BbsRecord;
extern std::vector<BbsFilter> BbsFilters;

// A BbsId as it may stand in a file name: every character other than a
// letter, digit, "_" or "-" becomes "_", so "../x" cannot leave ProgramDir.
std::string Safe_bbs_id(const std::string& id);
// ProgramDir + "/" + the safe BbsId of the open packet + ".inf".
std::string Open_bbs_file();

// The settings a BBS starts with before its .inf file is read.
void Default_bbs_record();
// 0, or the errno of the failed open; a file shorter than a record leaves
// BbsRecord as it was.
int Load_bbs_record(const std::string& path);
// Writes the record and the live filter entries; 0, or the errno.
int Save_bbs_record(const std::string& path);
// Reads the filter entries after the record; BbsFilterCount from the size.
void Load_bbs_filters(const std::string& path);
// Appends an entry to the open BBS's .inf file and reads the entries back.
// Returns 0, or the reason the file did not take it (nothing is added then).
int Add_bbs_filter(uint8_t type, const std::string& text);
// Entry i, or type 0 with an empty text when there is no such entry.
BbsFilter Get_bbs_filter(int i);
// Drops entry i from the open BBS's .inf file. Returns 0, or the reason the
// file could not be written (the entry then stays).
int Remove_bbs_filter(int i);

// The BBS record takes the name and identifier of the packet just loaded.
void Name_bbs_record_from_packet();
