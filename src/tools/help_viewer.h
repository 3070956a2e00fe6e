// The help viewer: one topic of zt.hlp in a window over the current screen.
#pragma once

// Shows help topic `topic`; the caller's screen is left for it to redraw.
void Show_help(int topic);
