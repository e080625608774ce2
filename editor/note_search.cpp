// Find and replace, the number prompts and the smart tab of the notes editor.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/note_editor.h"
#include "editor/text_chars.h"

namespace editor {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return s;
}

}  // namespace

namespace {

// Bytes of notes text from the most to the least common, roughly: a search
// scans for the rarest byte of its pattern and compares around each one
// found, so that the scan passes over most of the text at memchr's speed.
constexpr std::string_view kByFrequency =
    " etaoinsrhldcumfpgwyb,.vk-ETAISONHRDLCUMFPGWYBVK;:()/0123456789xjqzXJQZ";

// Gives the index in kByFrequency: a blank ranks 0, 'e' ranks 1. Bytes that the table lacks share
// the highest rank and so count as the rarest.
int Rarity(uint8_t ch) {
  const size_t i = kByFrequency.find(static_cast<char>(ch));
  return i == std::string_view::npos ? static_cast<int>(kByFrequency.size()) : static_cast<int>(i);
}

}  // namespace

// True if the m bytes from `start` touch no CR LF pair, not even half of one. For start 10 and m 3
// the loop tests pairs beginning at 9 to 12: 9 catches an LF at 10, and 12 a CR whose LF lies at
// 13, just behind the match.
bool NoteEditor::WithinOneLine(int start, int m) const {
  // A pair's CR inside the bytes, or its LF at their start.
  for (int q = std::max(1, start - 1); q < start + m && q < TextLength; ++q)
    if (Byte(q) == kCR && Byte(q + 1) == kLF) return false;
  return true;
}

// Returns the 1-based offset where an occurrence starts, or 0. `from` and `to` bound that start,
// not the end of the match. With ignore_case the pattern has to come in upper case already, since
// only the bytes of the text are folded in the comparison.
int NoteEditor::FindInText(const std::string& pattern, bool ignore_case, bool backward, int from,
                           int to) const {
  const int m = static_cast<int>(pattern.size());
  from = std::max(from, 1);
  to = std::min(to, TextLength - m);  // the ^Z is never part of a match
  if (m == 0 || from > to) return 0;
  // Ignoring case, the probe byte is found in either case.
  int k = 0;
  for (int i = 1; i < m; ++i) {
    const uint8_t a = static_cast<uint8_t>(pattern[static_cast<size_t>(i)]);
    const uint8_t b = static_cast<uint8_t>(pattern[static_cast<size_t>(k)]);
    // For THE ignoring case the ranks of t, h and e are 2, 9 and 1, so H at k = 1 becomes the
    // probe. On equal ranks the earlier byte stays.
    if (Rarity(ignore_case ? LoCase(a) : a) > Rarity(ignore_case ? LoCase(b) : b)) k = i;
  }
  const uint8_t probe = static_cast<uint8_t>(pattern[static_cast<size_t>(k)]);
  const uint8_t other = ignore_case ? LoCase(probe) : probe;
  const bool line_ends = pattern.find_first_of("\r\n") != std::string::npos;
  auto matches = [&](int start) {
    for (int i = 0; i < m; ++i) {
      const uint8_t b = Byte(start + i);
      if ((ignore_case ? UpCase(b) : b) != static_cast<uint8_t>(pattern[static_cast<size_t>(i)]))
        return false;
    }
    return !line_ends || WithinOneLine(start, m);
  };
  // The probe of an occurrence starting at s lies at s + k.
  const int first = from + k, last = to + k;
  auto next = [&](uint8_t b, int h) {  // the first b in h..last, 0 for none
    if (h > last) return 0;
    const void* at = std::memchr(block_ + h - 1, b, static_cast<size_t>(last - h + 1));
    return at ? static_cast<int>(static_cast<const uint8_t*>(at) - block_) + 1 : 0;
  };
  auto previous = [&](uint8_t b, int h) {  // the last b in first..h, 0 for none
    if (h < first) return 0;
    const void* at = memrchr(block_ + first - 1, b, static_cast<size_t>(h - first + 1));
    return at ? static_cast<int>(static_cast<const uint8_t*>(at) - block_) + 1 : 0;
  };
  auto step = [&](uint8_t b, int h) { return backward ? previous(b, h - 1) : next(b, h + 1); };
  // Two scans run side by side, one for each case of the probe; 0 means that a scan has run out.
  // The hit nearer in the search direction is tried first, which keeps the occurrences in text
  // order, and only the scan that gave it moves on.
  int a = backward ? previous(probe, last) : next(probe, first);
  int o = other == probe ? 0 : backward ? previous(other, last) : next(other, first);
  while (a || o) {
    int hit = a ? a : o;
    if (a && o) hit = backward ? std::max(a, o) : std::min(a, o);
    if (matches(hit - k)) return hit - k;
    if (hit == a) a = step(probe, hit);
    if (hit == o) o = step(other, hit);
  }
  return 0;
}

// Scrolls the found text into view. It begins at the cursor column when at_cursor is set and
// otherwise ends there; its length is taken from SearchText.
void NoteEditor::ShowMatch(bool at_cursor) {
  const int n = static_cast<int>(SearchText.size());
  const int first = at_cursor ? CursorCol : CursorCol - n + 1;
  const int last = first + n;
  if (first - 1 < ColumnShift) ColumnShift = std::max(0, first - 1);
  if (last - 1 > ColumnShift + VisibleColumns) ColumnShift = last - 1 - VisibleColumns;
  const int r = Rows();
  if (r >= 3 && LineCount > r) {
    // Keeps about a quarter of the window between the match and either edge: with 20 rows u is 5,
    // so top ends up 5 to 14 lines above the match, as far as the clamp allows.
    const int u = (r - 1) / 4 + 1;
    int top = TopLine;
    if (CurrentLine - top < u) top = CurrentLine - u;
    if (top + r - 1 - CurrentLine < u) top = CurrentLine + u - (r - 1);
    top = std::clamp(top, 1, LineCount);
    if (top != TopLine) SetTopLine(top, false);
  }
  RedrawAll = true;
}

// Takes its strings from the prompts when `ask` is set and otherwise reuses the stored ones; kind
// 2 replaces. Each turn of the loop scans for one hit from line and col, moves there, perhaps
// replaces it, and sets the next start. Only a replace with G or L goes on to another turn.
void NoteEditor::SearchReplace(bool ask, int kind) {
  if (kind == 0) return;
  if (ask) {
    if (!EditorAskString(kAskSearch, "Search for: ", true, true, 30, SearchText)) return;
    if (SearchText.empty()) return;
    if (kind == 2 && !EditorAskString(kAskReplace, "Replace with: ", true, true, 30, ReplaceText))
      return;
    if (!EditorAskString(kAskOptions, "Options: ", true, true, 5, SearchOptions)) return;
    LastSearch = kind;
  }
  if (SearchText.empty()) return;
  // A ^Z inside the text would end it at the next measure.
  const size_t z = ReplaceText.find(static_cast<char>(kEndMarker));
  if (z != std::string::npos) ReplaceText.resize(z);

  const std::string opts = Upper(SearchOptions);
  const bool backward = opts.find('B') != std::string::npos;
  const bool ignore_case = opts.find('U') != std::string::npos;
  const bool global = opts.find('G') != std::string::npos;
  const bool local = !global && opts.find('L') != std::string::npos;
  bool no_ask = opts.find('N') != std::string::npos;
  if (local && !RequireBlock(false)) return;
  const std::string pattern = ignore_case ? Upper(SearchText) : SearchText;
  const int m = static_cast<int>(pattern.size());
  const bool replace = kind == 2;

  // The scan reads the buffer and not LineCopy, so the current line has to be put back first.
  StoreCurrentLine(true);
  search_start_ = {CurrentLine, CursorCol};
  // The loop below is left by break alone: a return inside it would skip the reset of searching_.
  searching_ = true;
  const int start_top = TopLine;
  ReplaceCount = 0;

  int line = CurrentLine, col = CursorCol;
  if (global) {
    if (backward) {
      line = LineCount;
      col = LineLength(LineCount) + 1;
    } else {
      line = 1;
      col = 1;
    }
  } else if (local) {
    if (backward) {
      line = BlockEnd.line;
      col = BlockEnd.col - 1;
    } else {
      line = BlockBegin.line;
      col = BlockBegin.col;
    }
  } else {
    // Steps off the current match: a forward hit of 3 characters at column 5 leaves the cursor on
    // 7 and a repeat starts at 8; a backward hit leaves it on 5 and a repeat starts at 4.
    col = backward ? col - 1 : col + 1;
  }

  bool found_any = false;
  bool stop = false;
  while (!stop && line >= 1 && line <= LineCount) {
    // One scan over the text from the start position: the next occurrence
    // forward, or the last one that starts at or before it backward.
    const int ls = LineStartOffset(line);
    const int end_col = LineEnd(ls) - ls + 1;
    const int at = backward ? (col < 1 ? ls - 1 : ls + std::min(col, end_col) - 1)
                            : ls + std::clamp(col, 1, end_col) - 1;
    const int s = backward ? FindInText(pattern, ignore_case, true, 1, at)
                           : FindInText(pattern, ignore_case, false, at, TextLength - 1);
    if (s == 0) break;
    // Its line: the line ends passed on the way, and its start (the cached
    // pair, for what follows).
    line += s >= ls ? CountLineEnds(ls + 1, s) : -CountLineEnds(s + 1, ls - 1);
    CachedLine = line;
    CachedOffset = LineStartAbove(s + 1, 0);
    const int f = s - CachedOffset + 1;
    const int line_length = LineLength(line);
    // On the block's last line the whole match has to fit: with BlockEnd.col 10 and m 3, column 7
    // is the last it may start in.
    if (local && !(PositionInBlock(line, f) && (line < BlockEnd.line || f + m <= BlockEnd.col))) {
      break;
    }
    found_any = true;
    if (line != CurrentLine) MoveToLine(line, false);
    CursorCol = backward ? f : f + m - 1;
    if (!replace) break;

    // 0 skips this hit, 1 replaces it, 2 ends the search, and 3 replaces it and the later ones
    // without asking.
    int answer = 1;
    if (!no_ask) {
      SetBufferOptions(kMatchShown, true);
      SetBufferOptions(kMatchAtCursor, backward);
      ShowMatch(backward);
      RefreshEditor();
      answer = EditorAskYesNo(kAskReplaceThis, "Replace?", false, true);
      EditOptions &= ~(kMatchShown | kMatchAtCursor);
      RedrawAll = true;
    }
    if (answer == 2) break;
    if (answer == 3) no_ask = true;
    int next_col = backward ? f - 1 : f + m;
    if (answer != 0) {
      const int d = static_cast<int>(ReplaceText.size()) - m;
      if (!RoomInBuffer(d)) break;
      const bool crlf = ReplaceText.find("\r\n") != std::string::npos;
      // The short way edits LineCopy alone. It needs a replacement without CR LF, a result within
      // MaxLineLength and a LineCopy as long as the line in the buffer; otherwise the buffer
      // itself is edited.
      if (!crlf && static_cast<int>(LineCopy.size()) + d <= MaxLineLength &&
          static_cast<int>(LineCopy.size()) == line_length) {
        LineCopy.replace(static_cast<size_t>(f - 1), static_cast<size_t>(m), ReplaceText);
        // Positions inside the replaced text stay; those behind it follow.
        const int r = static_cast<int>(ReplaceText.size());
        MarksCharsShifted(line, f + std::min(m, r), r - m);
        StoreCurrentLine(false);
        // A forward search goes on behind the new text and never looks into it, so replacing a by
        // aa comes to an end.
        CursorCol = f + static_cast<int>(ReplaceText.size());
        next_col = backward ? f - 1 : CursorCol;
      } else {
        // p is the match's offset in the buffer. Removal and insertion are separate edits, and the
        // text is measured after each, because each can change its length.
        const int p = CurrentLineOffset + f - 1;
        const int r = static_cast<int>(ReplaceText.size());
        ShiftPositionsForRemove(p, m, [&] {
          ShiftBufferTail(p, -m);
          MeasureText();
        });
        ShiftPositionsForInsert(p, r, [&] {
          ShiftBufferTail(p, r);
          std::memcpy(block_ + p - 1, ReplaceText.data(), ReplaceText.size());
          MeasureText();
        });
        int nl = 0, nc = 0;
        OffsetToLineCol(p + r, nl, nc);
        EnterTrackedCursor(nl, nc);
        RedrawAll = true;
        if (backward) {
          OffsetToLineCol(std::max(1, p - 1), nl, nc);
          line = nl;
          next_col = nc;
        } else {
          line = CurrentLine;
          next_col = CursorCol;
        }
      }
      ++ReplaceCount;
      BufferChanged = true;
      SetModified(true);
    }
    if (!global && !local) break;
    col = next_col;
    if (backward && col < 1) {
      --line;
      if (line >= 1) col = LineLength(line) + 1;
    }
  }
  StoreCurrentLine(true);
  searching_ = false;
  const Position start = search_start_;
  if (!found_any) {
    // Back to where the search began, by line and column: the offsets are
    // recomputed, so a text changed on the way cannot mislead them.
    SetTopLine(start_top, false);
    MoveToLine(start.line, true);
    CursorCol = start.col;
    ReportError(kErrSearchNotFound);
    return;
  }
  if (replace && (global || local)) {
    MoveToLine(std::min(start.line, LineCount), true);
    CursorCol = start.col;
  }
  if (!replace) {
    SetBufferOptions(kMatchShown, true);
    SetBufferOptions(kMatchAtCursor, backward);
  }
  ShowMatch(backward);
}

// Asks until the answer lies within minimum to maximum. Returns false, with `value` unchanged,
// when the prompt is given up or holds only blanks.
bool NoteEditor::EditAskNumber(int code, std::string_view prompt, int& value, int minimum,
                               int maximum) {
  for (;;) {
    std::string answer = std::to_string(value);
    if (!EditorAskString(code, prompt, true, true, 10, answer)) return false;
    size_t a = answer.find_first_not_of(' ');
    if (a == std::string::npos) return false;
    size_t b = answer.find_last_not_of(' ');
    const std::string digits = answer.substr(a, b - a + 1);
    // At most nine digits keep std::stoi within a 32-bit int, as 999999999 fits. A sign is not a
    // digit, so negative numbers are refused.
    const bool numeric = !digits.empty() && digits.size() <= 9 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) {
                           return std::isdigit(static_cast<unsigned char>(c));
                         });
    if (numeric) {
      const int v = std::stoi(digits);
      if (v >= minimum && v <= maximum) {
        value = v;
        return true;
      }
    }
    ReportError(kErrInvalidNumber);
  }
}

// Aims at the next word start of the line above. If that gives no column beyond the cursor, the
// first nonempty line below may serve, but not when the line above has text and the cursor is
// still within its own line.
void NoteEditor::EditSmartTab() {
  // Skips the rest of the word at column c and the blanks behind it: in "ab  cd" column 1 gives 5,
  // and column 5 gives 7, one past the end. An empty text gives 0 and one shorter than c gives c,
  // which the callers see as no target.
  auto next_word_start = [](const std::string& text, int c) {
    const int n = static_cast<int>(text.size());
    if (n == 0) return 0;
    if (n < c) return c;
    int k = c;
    while (k <= n && text[static_cast<size_t>(k - 1)] != ' ') ++k;
    while (k <= n && text[static_cast<size_t>(k - 1)] == ' ') ++k;
    return k;
  };
  int t = CurrentLine == 1 ? 0 : next_word_start(FetchLine(CurrentLine - 1), CursorCol);
  if (CursorCol >= t) {
    if (t != 0 && CursorCol <= static_cast<int>(LineCopy.size())) return;
    t = 0;
    for (int line = CurrentLine + 1; line <= LineCount; ++line) {
      const std::string below = FetchLine(line);
      if (!below.empty()) {
        t = next_word_start(below, 1);
        break;
      }
    }
    if (CursorCol >= t) return;
  }
  TabToColumn(t);
}

}  // namespace editor
