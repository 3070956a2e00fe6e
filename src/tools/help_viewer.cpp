#include "tools/help_viewer.h"

// Stand-in until the viewer itself is built: F1 shows nothing yet.
void Show_help(int /*topic*/) {}
