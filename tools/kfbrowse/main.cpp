// kfbrowse: shows key 1 of a file made by `kfutil gen` in the index browser
// on the terminal, one row a patient: the name and the record number. For
// trying the browser by hand and for the terminal test.
//   kfbrowse NAME
// Keys as in the program's lists (Up, Down, PgUp, PgDn, Home, End, the
// Ctrl-key forms, the mouse on the rows and on the scroll bar in column 80);
// Enter shows the chosen record's number on line 24; Esc or the right button
// leaves with exit code 0, Ctrl-Break (Ctrl-\) ends with 255. A file that
// cannot be opened ends with a message and exit code 1.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "keyfile/browser/browse.h"
#include "keyfile/keyfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "tools/kfutil/gen.h"

namespace {

using namespace keyfile;

constexpr int kFirstRow = 3;
constexpr int kRows = 20;
constexpr uint8_t kTextAttr = 0x07, kHighlightAttr = 0x70, kTitleAttr = 0x1F;

void Line(int row, std::string text, uint8_t attr) {
  text.resize(pc::kScreenCols - 1, ' ');
  pc::TheScreen().Write(row, 1, text, attr);
}

std::string Counted(std::span<const uint8_t> record, int offset, size_t most) {
  const size_t n = std::min<size_t>(record[offset], most);
  return std::string(reinterpret_cast<const char*>(record.data()) + offset + 1, n);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The name as key 1 holds it (last name in 20 columns, first name in 10),
// made from the record's own fields, and the record number.
void PatientLine(BrowserRow& row, int16_t, std::span<uint8_t> record, uint16_t) {
  if (row.ref == -1) {
    row.line = "**   **   **   **   **   **";
    return;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%7d", row.ref);
  row.line = Padded(Counted(record, kfutil::kLastNameOffset, 20), 20) +
             Padded(Counted(record, kfutil::kFirstNameOffset, 15), 10) + "  " + number;
}

// A row: a marker in column 1 for the highlighted one, the line from
// `offset` on in the columns 2..79. A filled row keeps the offset within its
// line; an empty one has no line to measure it by and leaves it alone.
void DrawPatient(BrowserRow& row, int16_t, int n, int first_row, bool highlight, int& offset) {
  std::string text;
  if (row.ref != 0) {
    offset = std::clamp(offset, 0, std::max<int>(0, static_cast<int>(row.line.size()) - 1));
    text = row.line.substr(static_cast<size_t>(offset));
  }
  Line(first_row + n - 1, (highlight ? ">" : " ") + text, highlight ? kHighlightAttr : kTextAttr);
}

void Fatal(const std::string& text) {
  std::fprintf(stderr, "kfbrowse: %s\n", text.c_str());
  pc::Halt(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kfbrowse NAME\n");
    return 2;
  }
  const std::string name = argv[1];
  StartKeyedFileEngine();
  InitKeyedFiles(false);
  if (ReserveBufferPages(5000) == 0) Fatal("no heap for the page cache");
  FileBlock* fb = nullptr;
  OpenKeyedFile(fb, name);
  if (!IsamSuccess) Fatal(name + ": cannot open, IsamError " + std::to_string(IsamError));
  SetKeyReposition(fb, 1);
  BrowserUnitInit();

  pc::Screen& screen = pc::TheScreen();
  screen.Clear(kTextAttr);
  Line(1, "kfbrowse " + name + ": key 1 of " + std::to_string(LiveRecordCount(fb)) + " records",
       kTitleAttr);
  Line(25, "Up Down PgUp PgDn Home End, the mouse; Enter shows a record; Esc leaves", kTextAttr);
  if (pc::MouseReset()) EnableBrowseMouse();
  BrowseKnownBounds = true;
  BrowseScrollAmount = 1;
  pc::SetBreakCheck(true);

  std::vector<uint8_t> record(kfutil::kPatientRecordLength);
  uint16_t length = 0;
  int row = 0, offset = 0;
  RecordRef ref = 0;
  KeyString key;
  uint8_t command = 0;
  for (;;) {
    const int result = BrowseIndex(fb, false, 1, KeyString(), KeyString(std::string(1, '\xFF')),
                                   kFirstRow, kRows, row, offset, record, length, ref, key, command,
                                   nullptr, PatientLine, DrawPatient);
    if (result == kBrowseEmpty) {
      Line(24, "There are no records; press a key.", kTextAttr);
      pc::ReadKey();
      break;
    }
    if (result != kBrowseDone) Fatal("IsamError " + std::to_string(IsamError));
    if (command == kBrowseQuit) break;
    Line(24, "record " + std::to_string(ref) + ": " + key.str(), kTextAttr);
    command = 0;
  }
  CloseKeyedFile(fb);
  ReleaseBufferPages();
  pc::Halt(0);
}
