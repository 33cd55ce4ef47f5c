#pragma once
// The file picker: a pop-up directory window in which the subdirectories and
// the files that match a pattern stand in four columns. The cursor keys move a
// bar, Enter on a directory opens it, Enter on a file chooses it, Esc gives up.
#include <cstdint>
#include <string>

#include "console/Console.h"

namespace talvor {

// The five colours a caller hands in. The frame, the title and the entries are
// drawn in text on back, the bar in barText on barBack; border is taken and
// not drawn, as on the PC.
struct PickerColors {
  int back = 7, border = 0, text = 0, barBack = 1, barText = 15;
};

// The window's size: a frame of 63 columns by 11 rows around 9 rows of four
// entries in cells of 13 characters, 15 columns apart.
inline constexpr int kPickerWidth = 63, kPickerHeight = 11, kPickerRows = 9, kPickerColumns = 4,
                     kPickerPage = kPickerRows * kPickerColumns, kPickerCell = 13,
                     kPickerPitch = 15;

// Which entries the window shows and where the bar stands: the first entry of
// the page (a multiple of 4) and the bar's place on the page (0 to 35).
struct PickerPage {
  int count = 0;
  int first = 0;
  int bar = 0;
  int Selected() const { return first + bar; }
};

// What an extended key (Home, End, the arrows, PgUp, PgDn, by scan code) does
// to the page; true when the page shows other entries and is drawn anew.
// Other scan codes change nothing.
bool MovePickerBar(PickerPage& page, uint8_t scan);

// The picker with its window's top-left corner at (x, y). On entry `name` is a
// pattern (a directory and "*" or "?" in its last part allowed); on return it
// is the chosen file's full name as it stands on disk (the pattern's expanded
// directory as FindPath finds it, then the entry), or empty when nothing was
// chosen. The screen under the window comes back as it was.
void PickFile(Console& con, int x, int y, std::string& name, const PickerColors& colors);

// The picker as the commands open it (a missing or wildcard file at the
// prompt, the target of MEMORY PUT): at column 10, row 9, in the scheme's
// Dirpick colours, or without colour in the inverse of the current text
// colours with a bright white bar text. True when a file was chosen.
bool ChooseFile(Console& con, std::string& name);

}  // namespace talvor
