// Shared fixtures of the editor's tests: a fresh folder, the headless
// machine, a notes editor on a small window, and the structural checks of
// the edit buffer's invariants.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/note_editor.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/headless.h"
#include "platform/ui/colours.h"

namespace editor {

// Colours whose control-character pair differs from the text pair.
inline ui::ColourSet EditorTestColours() {
  ui::ColourSet set{};
  for (int i = 0; i < ui::kColourSlots; ++i)
    set[static_cast<size_t>(i)] = {static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>(i + 1)};
  set[0] = {0x1F, 0x07};
  set[1] = {0x1E, 0x0F};
  return set;
}

// The text as the user sees it: the block's lines with the current line as
// it is being edited.
inline std::vector<std::string> LogicalLines(EditBuffer& ed) {
  std::vector<std::string> lines;
  std::string text(ed.Text());
  size_t start = 0;
  for (;;) {
    size_t at = text.find("\r\n", start);
    lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 2;
  }
  std::string& cur = lines[static_cast<size_t>(ed.CurrentLine - 1)];
  if (ed.OversizeLine)
    cur = ed.LineCopy + cur.substr(ed.SavedLine.size());
  else
    cur = ed.LineCopy;
  return lines;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// The invariants of the text block; an empty result when all hold.
inline std::string CheckInvariants(EditBuffer& ed) {
  const uint8_t* b = ed.Block();
  if (ed.TextLength < 1 || ed.TextLength > ed.BufferSize) return "TextLength out of the block";
  if (b[ed.TextLength - 1] != kEndMarker) return "no ^Z at TextLength";
  int pairs = 0;
  for (int p = 1; p < ed.TextLength; ++p) {
    if (b[p - 1] == kEndMarker) return "^Z inside the text";
    if (p >= 2 && b[p - 1] == kLF && b[p - 2] == kCR) ++pairs;
  }
  if (ed.LineCount != pairs + 1) return "LineCount out of step";
  const int pending = static_cast<int>(ed.LineCopy.size()) - static_cast<int>(ed.SavedLine.size());
  if (ed.TextLength + 2 + pending > ed.BufferSize) return "room rule broken";
  if (ed.LineCopy.size() > 255) return "line copy too long";
  // Line starts from a scan of the whole text.
  std::vector<int> starts{1};
  for (int p = 2; p < ed.TextLength; ++p)
    if (b[p - 1] == kLF && b[p - 2] == kCR) starts.push_back(p + 1);
  if (ed.CurrentLine < 1 || ed.CurrentLine > ed.LineCount) return "CurrentLine out of range";
  if (ed.CurrentLineOffset != starts[static_cast<size_t>(ed.CurrentLine - 1)])
    return "CurrentLineOffset stale";
  if (ed.TopLine < 1 || ed.TopLine > ed.LineCount) return "TopLine out of range";
  if (ed.TopLineOffset != starts[static_cast<size_t>(ed.TopLine - 1)]) return "TopLineOffset stale";
  const int saved_at = ed.CurrentLineOffset - 1;
  const std::string stored(reinterpret_cast<const char*>(b) + saved_at,
                           static_cast<size_t>(ed.LineLength(ed.CurrentLine)));
  if (ed.OversizeLine ? stored.compare(0, ed.SavedLine.size(), ed.SavedLine) != 0
                      : stored != ed.SavedLine)
    return "SavedLine differs from the block";
  for (int line = ed.LineCount; line >= 1; line -= 3)
    if (ed.LineStartOffset(line) != starts[static_cast<size_t>(line - 1)])
      return "LineStartOffset wrong for line " + std::to_string(line);
  if (auto* ne = dynamic_cast<NoteEditor*>(&ed)) {
    if (ne->BlockMarked()) {
      int first = 0, last = 0;
      ne->BlockOffsets(first, last);
      if (first < 1 || last >= ed.TextLength || first > last + 1)
        return "block range outside the text";
    }
    for (int k = 0; k < 10; ++k)
      if ((ne->MarkersSet & (1u << k)) && ne->Markers[static_cast<size_t>(k)].line > ed.LineCount)
        return "marker below the text";
  }
  return {};
}

class EditorTest : public pc::DosTestDir {
 protected:
  // An editor on a window of `rows` rows and `cols` columns with a block of
  // `size` bytes holding `text` (loaded as a file would be).
  std::unique_ptr<NoteEditor> Make(const std::string& text, uint16_t size = 2000, int rows = 6,
                                   int cols = 20) {
    auto ed = std::make_unique<NoteEditor>(pc::Rect{1, 1, rows, cols}, EditorTestColours(), size);
    EXPECT_TRUE(ed->Init());
    ed->SetErrorHook([this](int, int code, std::string_view) { errors.push_back(code); });
    if (!text.empty()) {
      HostFile("FIXTURE.TXT", text);
      uint32_t file_size = 0;
      ed->ReadTextFile("FIXTURE.TXT", file_size);
      ed->FileName.clear();
    }
    return ed;
  }

  pc::Headless machine;
  std::vector<int> errors;
};

}  // namespace editor
