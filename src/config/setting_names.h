// The names the settings screens show for the choice settings of Config.
#pragma once

// PacketSortKey 0..7.
inline constexpr const char* PacketSortNames[8] = {"extension", "bbs",    "date",   "size",
                                                   "msg amount", "msg from", "msg to", "msg to/fr"};
// MessageSortKey 0..2.
inline constexpr const char* MessageSortNames[3] = {"none", "author", "subject"};
// AutoScandAction 0..2.
inline constexpr const char* ScandActionNames[3] = {"none", "notify", "convert"};
// ReaderScreenMode 0..3.
inline constexpr const char* ScreenModeNames[4] = {"80x25", "80x30", "80x50", "window"};

// A stored value past its table shows as the last name.
template <int N>
const char* Setting_name(const char* const (&names)[N], int value) {
  return names[value < 0 ? 0 : value >= N ? N - 1 : value];
}
