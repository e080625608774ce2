/*
 * Runs one keyed file as a scrolling list. RunPracticeList starts the engine, opens the file and
 * installs the browser's keys and mouse, then alternates between BrowseIndex and the module's
 * select callback until the command is quit. That command byte steers the loop: the browser sets
 * it, and the answers to an empty list and to select overwrite it. Rows are drawn through a cache
 * that lives as long as the run.
 */
#include "patients/practice_list.h"

#include <algorithm>

#include "keyfile/status.h"
#include "patients/practice_input.h"
#include "patients/practice_state.h"
#include "patients/text_helpers.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr int kFirstListRow = 4;
constexpr int kListRows = 20;
// With 78 columns shown, offset 17 brings characters 18 to 95 of a line into view.
constexpr int kMaxOffset = 17;
constexpr int kRowWidth = 78;

struct ClickZone {
  uint8_t first, last, command;
};
// Both ends of a zone belong to it. The numbers are those kBindings gives the function keys: a
// click in columns 3 to 8 and F2 both yield 30.
constexpr ClickZone kBottomLineZones[] = {
    {3, 8, 30},   {10, 15, 31}, {17, 23, 32}, {25, 30, 33}, {32, 40, 34},
    {42, 49, 36}, {51, 57, 37}, {59, 69, 28}, {71, 78, keyfile::kBrowseQuit},
};

std::string FromOffset(std::string_view line, int offset) {
  // The length test keeps substr from throwing when a line is shorter than the offset.
  return PadCut(offset < static_cast<int>(line.size()) ? line.substr(offset) : "", kRowWidth);
}

void SetUpBrowser(PracticeList& list) {
  keyfile::FileBlock* block = list.file.Block();
  keyfile::BrowseIdleHook = keyfile::WaitForFileChange;
  keyfile::SetKeyReposition(block, 1);
  keyfile::SetKeyReposition(block, 2);
  struct Binding {
    pc::KeyWord k;
    uint8_t command;
  };
  constexpr Binding kBindings[] = {
      {key::kF1, 29}, {key::kF2, 30}, {key::kF3, 31}, {key::kF4, 32},
      {key::kF5, 33}, {key::kF6, 34}, {key::kF8, 36}, {key::kF9, 37},
      {key::kF10, 28}, {key::kEnd, keyfile::kBrowseOffsetEnd},
      {key::kHome, keyfile::kBrowseOffsetStart},
  };
  for (const Binding& b : kBindings) {
    if (b.k == key::kF6 && !list.bind_f6) continue;
    keyfile::AddBrowseKey(b.command, 1, b.k, 0);
  }
  keyfile::BrowseClickHook = MapBottomLineClick;
  if (pc::MousePresent()) {
    keyfile::EnableBrowseMouse();
    keyfile::BrowseBarAuto = false;
    keyfile::BrowseBarTop = 4;
    keyfile::BrowseBarCells = 18;
    keyfile::BrowseBarRelative = true;
    pc::SetTextPointer(0x0000, 0x7004);
  }
  keyfile::BrowseScrollAmount = 1;
}

}  // namespace

void ListRowCache::Reset() {
  entries_.fill(Entry{});
}

// Tests and records in one step, so a caller that gets false must draw the row, or the cache will
// claim something the screen does not show. An n outside 1 to 20 would index past the array.
bool ListRowCache::Unchanged(int n, keyfile::RecordRef ref, int offset, bool highlighted) {
  Entry& e = entries_[n - 1];
  if (e.ref == ref && e.offset == offset && e.highlighted == highlighted) return true;
  e = {ref, offset, highlighted};
  return false;
}

void DrawListRow(ListRowCache& cache, std::string_view header, const PracticeColours& colours,
                 const keyfile::BrowserRow& row, int n, int first_row, bool highlight,
                 int& offset) {
  // The cap goes back to the caller through the reference. It comes before the cache test, so a
  // step from 17 to 18 counts as unchanged and draws nothing.
  offset = std::min(offset, kMaxOffset);
  if (cache.Unchanged(n, row.ref, offset, highlight)) return;
  // The header shifts sideways with the rows. A new offset makes row 1 differ from its cache
  // entry, and that redraws the header too.
  if (n == 1) {
    CurrentAttribute = colours[kListHeaderColour];
    WriteAt(FromOffset(header, offset), 2, 3);
  }
  CurrentAttribute = colours[highlight ? kHighlightColour : kNormalColour];
  WriteAt(FromOffset(row.line, offset), 2, first_row + n - 1);
}

std::string LockedRowLine() {
  std::string line;
  while (line.size() < keyfile::kBrowseLineMax) line += "**   ";
  // Pieces of five characters can overshoot the maximum; this cuts the line to exactly that
  // length.
  line.resize(keyfile::kBrowseLineMax);
  return line;
}

void MapBottomLineClick(uint8_t column, uint8_t row, uint8_t& command) {
  if (row != pc::kScreenRows) return;
  // The zones do not overlap, so at most one matches; a click in a gap, such as column 9, leaves
  // `command` as it came.
  for (const ClickZone& zone : kBottomLineZones) {
    if (column >= zone.first && column <= zone.last) command = zone.command;
  }
}

bool PrefixMatch(std::string_view template_field, std::string_view field) {
  if (template_field.empty()) return true;
  // "smi" matches "Smith", but "smithson" does not, since the field must be at least as long as
  // the template.
  return UpCaseText(field).starts_with(UpCaseText(template_field));
}

void RunPracticeList(PracticeList& list) {
  // The engine has no network, so the browser may look for the ends of the
  // range at each call.
  if (keyfile::GetNetworkType() == 0) keyfile::BrowseKnownBounds = true;
  list.draw_header(" Initializing ");
  // This call and the next end the program on failure, so SetUpBrowser can count on an open block
  // for its reposition settings.
  StartPracticeEngine(list.reserve, list.colours);
  OpenOrEnd(list.file);
  SetUpBrowser(list);

  ListRowCache cache;
  const keyfile::BrowseRowProc draw = [&](keyfile::BrowserRow& row, int16_t, int n,
                                          int first_row, bool highlight, int& offset) {
    DrawListRow(cache, list.header, list.colours, row, n, first_row, highlight, offset);
  };
  // Declared outside the loop so that the browser resumes at the same row and sideways offset
  // after an operation.
  int row = 0;
  int offset = 0;
  uint8_t command = 0;
  while (command != keyfile::kBrowseQuit) {
    // The select callback may have drawn over the list, so no row can be taken as still on the
    // screen.
    cache.Reset();
    list.draw_header(list.title);
    if (const std::string_view mode = list.mode_line(); !mode.empty()) {
      ShowBottomLine(mode, list.colours);
    }
    command = 0;
    uint16_t length = 0;
    const int result = keyfile::BrowseIndex(
        list.file.Block(), false, list.key_number, keyfile::KeyString(), keyfile::KeyString("\xFF"),
        kFirstListRow, kListRows, row, offset, list.record, length, list.ref, list.key, command,
        nullptr, list.line, draw);
    ShowBottomLine("", list.colours);
    bool forced_add = false;
    if (result == keyfile::kBrowseEmpty) {
      // Under a filter an empty result does not mean an empty file. The filter is switched off and
      // an add is forced without a question.
      if (keyfile::BrowseFilterOn()) {
        ShowMessageWait(list.none_for_provider, true, list.colours);
        list.set_filter(false);
        ShowMessageFor(list.adding, 2000, list.colours);
        command = keyfile::kBrowseSelect;
        MenuAction = 2;
        forced_add = true;
      } else if (AskYesNoLine("There are no records. Add one?", list.colours)) {
        command = keyfile::kBrowseSelect;
        MenuAction = 2;
      } else {
        command = keyfile::kBrowseQuit;
      }
    } else if (result == keyfile::kBrowseError) {
      ShowMessageFor("Disk error, aborting. ", 2000, list.colours);
      ShowIsamError(keyfile::IsamError, list.colours);
      EndOnFileFailure();
    }
    // Quit ends the loop at its test; any other command but select just starts another round.
    if (command != keyfile::kBrowseSelect) continue;
    switch (list.select(forced_add)) {
      case AfterSelect::kStay:
        break;
      case AfterSelect::kStayAtTop:
        row = 0;
        break;
      case AfterSelect::kLeave:
        // Leaving by way of the loop test means the file is still closed below.
        command = keyfile::kBrowseQuit;
        break;
    }
  }
  CloseAndRelease(list.file);
}

}  // namespace patients
