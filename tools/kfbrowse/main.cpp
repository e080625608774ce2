// kfbrowse: shows key 1 of a keyed file of a known layout (a file made by
// `kfutil gen`, key_layout.h) in the index browser on the terminal, one row
// a record: the key its record gives and the record number. For trying the
// browser by hand and for the terminal test.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "keyfile/browser/browse.h"
#include "keyfile/error_text.h"
#include "keyfile/keyfile.h"
#include "platform/pc/backend.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfsource.h"

namespace {

using namespace keyfile;

constexpr int kFirstRow = 3;
constexpr int kRows = 20;
constexpr uint8_t kTextAttr = 0x07, kHighlightAttr = 0x70, kTitleAttr = 0x1F;

void Line(int row, std::string text, uint8_t attr) {
  text.resize(pc::kScreenCols - 1, ' ');
  pc::TheScreen().Write(row, 1, text, attr);
}

constexpr const char* kUsage =
    "usage: kfbrowse NAME\n"
    "       kfbrowse --help\n";

constexpr const char* kHelp =
    "Shows key 1 of the keyed file NAME (NAME.DAT, NAME.IX), a file of a known layout\n"
    "such as kfutil gen makes, in the index browser. Keys as in the program's lists (Up,\n"
    "Down, PgUp, PgDn, Home, End, the Ctrl-key forms, the mouse on the rows and on the\n"
    "scroll bar in column 80); Enter shows the chosen record's number on line 24; Esc or\n"
    "the right button leaves with exit code 0, Ctrl-Break (Ctrl-\\) ends with 255. A file\n"
    "that cannot be opened or read ends with a message and exit code 1; a wrong command\n"
    "line with exit code 2.\n";

const kfcheck::KeyLayout* layout = nullptr;  // the file's

// Key 1 as the record gives it, and the record number.
void RecordLine(BrowserRow& row, int16_t, std::span<uint8_t> record, uint16_t) {
  if (row.ref == -1) {
    row.line = "**   **   **   **   **   **";
    return;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%7d", row.ref);
  row.line = layout->key_of(record, 1) + "  " + number;
}

// A row: a marker in column 1 for the highlighted one, the line from
// `offset` on in the columns 2..79. A filled row keeps the offset within its
// line; an empty one has no line to measure it by and leaves it alone.
void DrawRecord(BrowserRow& row, int16_t, int n, int first_row, bool highlight, int& offset) {
  std::string text;
  if (row.ref != 0) {
    offset = std::clamp(offset, 0, std::max<int>(0, static_cast<int>(row.line.size()) - 1));
    text = row.line.substr(static_cast<size_t>(offset));
  }
  Line(first_row + n - 1, (highlight ? ">" : " ") + text, highlight ? kHighlightAttr : kTextAttr);
}

// The message is written once the terminal is given back: on the alternate
// screen it would vanish with it.
[[noreturn]] void Fatal(const std::string& text) {
  pc::RunExitProcs();
  if (pc::Backend* backend = pc::InstalledBackend()) backend->Shutdown();
  std::fprintf(stderr, "kfbrowse: %s\n", text.c_str());
  pc::Halt(1);
}

int Wrong(const std::string& text) {
  std::fprintf(stderr, "kfbrowse: %s\n%s", text.c_str(), kUsage);
  return 2;
}

// The layout of the file, read apart from the engine; null when it is none known.
const kfcheck::KeyLayout* LayoutOf(const std::string& name) {
  kfcheck::OpenKeyedFiles open;
  uint16_t error = 0;
  if (!kfcheck::OpenFiles(name, open, error)) return nullptr;
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  kfcheck::ReadInfo(open.files(), info, ignored);
  return kfcheck::LayoutOfFile(info);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (argc < 2) return Wrong("NAME is missing");
  if (argv[1][0] == '-' && argv[1][1] != '\0') {
    return Wrong(std::string("unknown option '") + argv[1] + "'");
  }
  if (argc > 2) return Wrong(std::string("unexpected argument '") + argv[2] + "'");
  const std::string name = argv[1];
  const std::string data_name = kfcheck::NamesOf(name).data;
  StartKeyedFileEngine();
  InitKeyedFiles(false);
  if (ReserveBufferPages(5000) == 0) Fatal("no heap for the page cache");
  FileBlock* fb = nullptr;
  OpenKeyedFile(fb, name);
  if (!IsamSuccess) Fatal(data_name + ": cannot open: " + DescribeIsamError(IsamError));
  layout = LayoutOf(name);
  if (layout == nullptr) {
    Fatal(data_name + ": of no layout kfbrowse knows the keys of (" +
          kfcheck::DescribeKeyLayouts() + ")");
  }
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

  std::vector<uint8_t> record(static_cast<size_t>(layout->record_length));
  uint16_t length = 0;
  int row = 0, offset = 0;
  RecordRef ref = 0;
  KeyString key;
  uint8_t command = 0;
  for (;;) {
    const int result = BrowseIndex(fb, false, 1, KeyString(), KeyString(std::string(1, '\xFF')),
                                   kFirstRow, kRows, row, offset, record, length, ref, key, command,
                                   nullptr, RecordLine, DrawRecord);
    if (result == kBrowseEmpty) {
      Line(24, "There are no records; press a key.", kTextAttr);
      pc::ReadKey();
      break;
    }
    if (result != kBrowseDone)
      Fatal(data_name + ": the browse failed: " + DescribeIsamError(IsamError));
    if (command == kBrowseQuit) break;
    Line(24, "record " + std::to_string(ref) + ": " + key.str(), kTextAttr);
    command = 0;
  }
  CloseKeyedFile(fb);
  ReleaseBufferPages();
  pc::Halt(0);
}
