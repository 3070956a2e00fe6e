// Config: every setting of the program, one 2717-byte record.
//
// The record is the file: zantrel.cnf holds it byte for byte, little-endian,
// without header or separators. The layout below is fixed; the static
// asserts at the end pin each field to its offset.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "state/fixed_text.h"

// ConfigVersion and PackInfoCount are the two fields wider than a byte; on a big-endian machine
// their bytes would lie the other way round in the file, so such a build stops here.
static_assert(std::endian::native == std::endian::little, "records are read and written as they lie in memory");

#pragma pack(push, 1)
// Packing leaves no gaps between fields. Without it PackInfoCount, at the odd offset 2715, would
// move to 2716 and the record would grow to 2718 bytes. That field is therefore not aligned for a
// uint16_t: copy its value rather than take a pointer or reference to it.
struct ConfigRecord {
  uint16_t ConfigVersion;
  Text<80> ProgramDir;
  Text<80> PacketDir;
  Text<80> ReplyDir;
  Text<80> TempDir;
  Text<80> RepWorkDir;
  Text<80> BookmarkDir;
  Text<80> DownloadDir;
  Text<80> UploadDir;
  Text<40> ArchiverCommands[10];  // (archive type - 1) * 2 unpacks, + 1 packs; 8 and 9 reserved
  Text<40> EditorCommand;
  Text<40> TaglineFile;
  Text<80> ReaderSig;
  Text<40> DefaultSigFile;
  // Keeps 81 bytes of the file in place, from 1264 up to SearchWholeWords at 1345.
  uint8_t Reserved1[81];
  uint8_t SearchWholeWords;
  uint8_t SearchCaseSensitive;
  uint8_t SearchLocate;
  // Element k belongs to key F(k + 1). Element 0, for F1, keeps its place although the macro
  // screen does not let it be edited.
  Text<40> FunctionKeyMacros[10];  // F1..F10
  // Name k and text k form one macro, so the two arrays must be kept in step.
  Text<12> CustomMacroNames[10];
  Text<40> CustomMacroTexts[10];
  Text<12> PacketMasks[10];
  // Backgrounds come before foregrounds here and after them in the Color setup list. The two
  // orders need not agree, since that screen reaches each colour by member pointer, not by
  // position.
  uint8_t HeaderBg;
  uint8_t HeaderFg;
  uint8_t MessageBg;
  uint8_t MessageFg;
  uint8_t QuoteFg;
  uint8_t InfoBg;
  uint8_t InfoFg;
  uint8_t TextRows;
  uint8_t TextTop;
  uint8_t ReaderScreenMode;
  uint8_t EuropeanDates;
  uint8_t StripRe;
  // The packet screen steps this from 0 to 7 and then back to 0.
  uint8_t PacketSortKey;
  uint8_t MarginInReplies;
  uint8_t LeftRightKeys;
  uint8_t BeepOnPersonals;
  uint8_t CutSpacesFromReplies;
  uint8_t ShowReadBookmark;
  uint8_t MessageSortKey;
  uint8_t ScreensaverDelayMinutes;
  uint8_t ReservedFlag;
  uint8_t AutoscrollDelay;
  uint8_t AutoscrollRows;
  uint8_t ShowAutoscrollInfo;
  uint8_t SkipReadMessages;
  uint8_t WindowBg;
  uint8_t WindowFg;
  uint8_t WindowHighlight;
  uint8_t MenuBg;
  uint8_t MenuFg;
  uint8_t MenuHotkey;
  uint8_t ManagerBg;
  uint8_t ManagerFg;
  uint8_t ManagerHighlight;
  uint8_t ManagerTitleBg;
  uint8_t ManagerTitleFg;
  uint8_t ListShowBookmark;
  // This and TaglineFg lie apart from the other message colours; moving them up beside QuoteFg
  // would shift the settings in between.
  uint8_t SpecialFg;
  uint8_t TaglineFg;
  uint8_t MessageListLayout;
  uint8_t AutoScandAction;
  uint8_t SelectTagline;
  // A setting added in front of this array must take its bytes from it, or PackInfoCount leaves
  // 2715: one new byte cuts 245 to 244.
  uint8_t Reserved2[245];
  uint16_t PackInfoCount;
};
#pragma pack(pop)

constexpr std::size_t ConfigFileSize = 2717;
constexpr uint16_t ConfigCurrentVersion = 2;

static_assert(sizeof(ConfigRecord) == ConfigFileSize);
static_assert(offsetof(ConfigRecord, ProgramDir) == 2);
static_assert(offsetof(ConfigRecord, PacketDir) == 83);
static_assert(offsetof(ConfigRecord, ReplyDir) == 164);
static_assert(offsetof(ConfigRecord, TempDir) == 245);
static_assert(offsetof(ConfigRecord, RepWorkDir) == 326);
static_assert(offsetof(ConfigRecord, BookmarkDir) == 407);
static_assert(offsetof(ConfigRecord, DownloadDir) == 488);
static_assert(offsetof(ConfigRecord, UploadDir) == 569);
// Each Text<80> takes 81 bytes with its length byte, so the eight directories end at 2 + 8 * 81 =
// 650.
static_assert(offsetof(ConfigRecord, ArchiverCommands) == 650);
static_assert(offsetof(ConfigRecord, EditorCommand) == 1060);
static_assert(offsetof(ConfigRecord, TaglineFile) == 1101);
static_assert(offsetof(ConfigRecord, ReaderSig) == 1142);
static_assert(offsetof(ConfigRecord, DefaultSigFile) == 1223);
static_assert(offsetof(ConfigRecord, Reserved1) == 1264);
static_assert(offsetof(ConfigRecord, SearchWholeWords) == 1345);
static_assert(offsetof(ConfigRecord, SearchCaseSensitive) == 1346);
static_assert(offsetof(ConfigRecord, SearchLocate) == 1347);
static_assert(offsetof(ConfigRecord, FunctionKeyMacros) == 1348);
static_assert(offsetof(ConfigRecord, CustomMacroNames) == 1758);
static_assert(offsetof(ConfigRecord, CustomMacroTexts) == 1888);
static_assert(offsetof(ConfigRecord, PacketMasks) == 2298);
static_assert(offsetof(ConfigRecord, HeaderBg) == 2428);
static_assert(offsetof(ConfigRecord, InfoFg) == 2434);
static_assert(offsetof(ConfigRecord, TextRows) == 2435);
static_assert(offsetof(ConfigRecord, TextTop) == 2436);
static_assert(offsetof(ConfigRecord, ReaderScreenMode) == 2437);
static_assert(offsetof(ConfigRecord, EuropeanDates) == 2438);
static_assert(offsetof(ConfigRecord, PacketSortKey) == 2440);
static_assert(offsetof(ConfigRecord, MessageSortKey) == 2446);
static_assert(offsetof(ConfigRecord, ScreensaverDelayMinutes) == 2447);
static_assert(offsetof(ConfigRecord, ReservedFlag) == 2448);
static_assert(offsetof(ConfigRecord, AutoscrollDelay) == 2449);
static_assert(offsetof(ConfigRecord, SkipReadMessages) == 2452);
static_assert(offsetof(ConfigRecord, WindowBg) == 2453);
static_assert(offsetof(ConfigRecord, MenuBg) == 2456);
static_assert(offsetof(ConfigRecord, ManagerBg) == 2459);
static_assert(offsetof(ConfigRecord, ManagerTitleFg) == 2463);
static_assert(offsetof(ConfigRecord, ListShowBookmark) == 2464);
static_assert(offsetof(ConfigRecord, SpecialFg) == 2465);
static_assert(offsetof(ConfigRecord, TaglineFg) == 2466);
static_assert(offsetof(ConfigRecord, MessageListLayout) == 2467);
static_assert(offsetof(ConfigRecord, AutoScandAction) == 2468);
static_assert(offsetof(ConfigRecord, SelectTagline) == 2469);
static_assert(offsetof(ConfigRecord, Reserved2) == 2470);
static_assert(offsetof(ConfigRecord, PackInfoCount) == 2715);

// The settings in force, for the whole run.
extern ConfigRecord Config;

// Index into ArchiverCommands for an archive type (1 ZIP, 2 ARJ, 3 LHA, 4 RAR).
constexpr int Unpack_command_index(int archive_type) { return (archive_type - 1) * 2; }
// Type 4 (RAR) gives 7 here and 6 for unpacking. Types start at 1: 0 would give -1, in front of
// the array, and 5 gives the reserved 9.
constexpr int Pack_command_index(int archive_type) { return (archive_type - 1) * 2 + 1; }
