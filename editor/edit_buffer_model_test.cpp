// The edit buffer against a model: a vector of lines and a cursor, on which
// each command is written out directly. Random command sequences run on
// both; after every command the block's invariants must hold and the texts
// and cursors must agree. A failing sequence is shrunk and printed as a
// table row for the regression table below.
//
// ZEB_MODEL_SOAK=<seeds> runs that many seeds instead of the fixed set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "editor/commands.h"
#include "editor/editor_test_support.h"
#include "editor/text_chars.h"
#include "platform/pc/dos_fault.h"

namespace editor {
namespace {

struct Op {
  int cmd;
  std::string arg;  // the character typed, or the text inserted
};

// --- the model ---------------------------------------------------------------------

struct Model {
  std::vector<std::string> lines{""};
  int line = 0;  // index into lines
  int col = 1;
  bool insert = true;
  bool auto_indent = true;
  int size = 0;        // BufferSize
  int line_limit = 0;  // LineLimit

  int TextLength() const {
    int n = 1;
    for (const auto& l : lines) n += static_cast<int>(l.size());
    return n + 2 * (static_cast<int>(lines.size()) - 1);
  }
  bool Room(int n) const { return TextLength() + 2 + n <= size; }
  std::string& L() { return lines[static_cast<size_t>(line)]; }

  void Resplit() {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      size_t start = 0;
      for (;;) {
        size_t at = l.find("\r\n", start);
        out.push_back(l.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 2;
      }
    }
    lines = out;
    line = std::min(line, static_cast<int>(lines.size()) - 1);
  }

  // Split line i before column c, dropping the blanks in front of it.
  bool Split(int i, int c, int limit) {
    if (static_cast<int>(lines.size()) >= limit) return false;
    std::string& l = lines[static_cast<size_t>(i)];
    int q = c - 1;
    while (q > 0 && l[static_cast<size_t>(q - 1)] == ' ') --q;
    const int blanks = (c - 1) - q;
    if (!Room(2 - blanks)) return false;
    std::string right = l.substr(static_cast<size_t>(c - 1));
    l.resize(static_cast<size_t>(q));
    lines.insert(lines.begin() + i + 1, right);
    return true;
  }

  // Makes line i current: a line over 254 is broken at its last blank at or
  // before column 254, or at 254.
  void Enter(int i) {
    line = i;
    for (;;) {
      std::string& l = L();
      if (l.size() <= 254) return;
      int b = 254;
      while (b > 1 && l[static_cast<size_t>(b - 1)] != ' ') --b;
      if (b == 1) b = 254;
      if (!Split(line, b, line_limit + 1)) return;
    }
  }

  // Trailing blanks go, except from a line too long for the line copy
  // (the editor then holds only its first bytes).
  void Trim() {
    std::string& l = L();
    if (l.size() > 255) return;
    while (!l.empty() && l.back() == ' ') l.pop_back();
  }

  void Apply(const Op& op);
};

int LeadingBlanks(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? 0 : static_cast<int>(i);
}

void Model::Apply(const Op& op) {
  const int n = static_cast<int>(L().size());
  const int c = col;
  const int last = static_cast<int>(lines.size()) - 1;
  switch (op.cmd) {
    case kCmdTypeChar: {
      const char ch = op.arg[0];
      if (c > 254) break;
      if (!insert) {
        if (c <= n)
          L()[static_cast<size_t>(c - 1)] = ch;
        else if (ch != ' ' && Room(c - n))
          L() = L() + std::string(static_cast<size_t>(c - 1 - n), ' ') + ch;
        ++col;
      } else if (n >= 254) {
      } else if (c > n) {
        if (ch != ' ') {
          if (!Room(c - n)) break;
          L() = L() + std::string(static_cast<size_t>(c - 1 - n), ' ') + ch;
        }
        ++col;
      } else if (Room(1)) {
        L().insert(static_cast<size_t>(c - 1), 1, ch);
        ++col;
      }
      break;
    }
    case kCmdEnter:
    case kCmdInsertLine: {
      const bool enter = op.cmd == kCmdEnter;
      int indent = LeadingBlanks(L());
      if (c <= indent) indent = 0;
      if (insert || !enter) {
        const int add = auto_indent && c <= n ? indent : 0;
        if (static_cast<int>(lines.size()) >= line_limit || !Room(2 + add)) break;
        Split(line, std::min(c, n + 1), line_limit);
        lines[static_cast<size_t>(line + 1)].insert(0, static_cast<size_t>(add), ' ');
      }
      if (!enter) {
        Enter(line);
        break;
      }
      Trim();
      Enter(std::min(line + 1, static_cast<int>(lines.size()) - 1));
      col = insert && auto_indent ? indent + 1 : 1;
      break;
    }
    case kCmdBackspace:
      if (c >= 2) {
        --col;
        if (c - 1 <= n) L().erase(static_cast<size_t>(c - 2), 1);
      } else if (line > 0) {
        Trim();
        const int prev = static_cast<int>(lines[static_cast<size_t>(line - 1)].size());
        lines[static_cast<size_t>(line - 1)] += L();
        lines.erase(lines.begin() + line);
        col = prev + 1;
        --line;
        Resplit();
        Enter(line);
      }
      break;
    case kCmdDeleteChar:
      if (c <= n) L().erase(static_cast<size_t>(c - 1), 1);
      break;
    case kCmdDeleteToLineEnd:
      if (c <= n) L().resize(static_cast<size_t>(c - 1));
      break;
    case kCmdDeleteLine:
      if (line == last) {
        L().clear();
      } else {
        lines.erase(lines.begin() + line);
        Enter(line);
      }
      col = 1;
      break;
    case kCmdDeleteWord:
      if (c > n) {
        if (line == last) break;
        if (c - 1 > 254 || !Room(c - 1 - n)) break;
        L().resize(static_cast<size_t>(c - 1), ' ');
        L() += lines[static_cast<size_t>(line + 1)];
        lines.erase(lines.begin() + line + 1);
        Resplit();
        Enter(line);
      } else {
        auto cls = [](char ch) {
          return ch == ' ' ? 0 : IsWordChar(static_cast<uint8_t>(ch)) ? 1 : 2;
        };
        int k = c;
        const std::string& l = L();
        if (l[static_cast<size_t>(c - 1)] != ' ') {
          const int want = cls(l[static_cast<size_t>(c - 1)]);
          while (k <= n && cls(l[static_cast<size_t>(k - 1)]) == want) ++k;
        }
        while (k <= n && l[static_cast<size_t>(k - 1)] == ' ') ++k;
        L().erase(static_cast<size_t>(c - 1), static_cast<size_t>(k - c));
      }
      break;
    case kCmdLeft:
      if (c > 1) --col;
      break;
    case kCmdRight:
      col = std::min(c + 1, 255);
      break;
    case kCmdUp:
      if (line > 0) {
        Trim();
        Enter(line - 1);
      }
      break;
    case kCmdDown:
      if (line < last) {
        Trim();
        Enter(line + 1);
      }
      break;
    case kCmdLineStart:
      col = 1;
      break;
    case kCmdLineEnd:
      col = n + 1;
      break;
    case kCmdTextStart:
      Trim();
      Enter(0);
      col = 1;
      break;
    case kCmdTextEnd:
      Trim();
      Enter(static_cast<int>(lines.size()) - 1);
      col = static_cast<int>(L().size()) + 1;
      break;
    case kCmdToggleInsert:
      insert = !insert;
      break;
    case kCmdClinicalNoteStamp: {  // stands for InsertString(op.arg)
      if (c > n + 1) {
        if (c - 1 > 254 || !Room(c - 1 - n)) break;
        L().resize(static_cast<size_t>(c - 1), ' ');
      }
      if (!Room(static_cast<int>(op.arg.size()))) break;
      std::string flat;
      int offset = 0;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (i) flat += "\r\n";
        if (i == line) offset = static_cast<int>(flat.size()) + col - 1;
        flat += lines[static_cast<size_t>(i)];
      }
      flat.insert(static_cast<size_t>(offset), op.arg);
      const int target = offset + static_cast<int>(op.arg.size());
      lines = {flat};
      line = 0;
      Resplit();
      // The cursor goes behind the inserted text.
      int at = 0;
      for (int i = 0;; ++i) {
        const int len = static_cast<int>(lines[static_cast<size_t>(i)].size());
        if (target <= at + len || i == static_cast<int>(lines.size()) - 1) {
          line = i;
          col = target - at + 1;
          break;
        }
        at += len + 2;
      }
      // Breaking an over-long line moves the cursor with its text.
      for (;;) {
        std::string& l = L();
        if (l.size() <= 254) break;
        int b = 254;
        while (b > 1 && l[static_cast<size_t>(b - 1)] != ' ') --b;
        if (b == 1) b = 254;
        int q = b - 1;
        while (q > 0 && l[static_cast<size_t>(q - 1)] == ' ') --q;
        if (!Split(line, b, line_limit + 1)) break;
        // A cursor right at the break stays at the end of the first part.
        if (col > b) {
          col -= b - 1;
          ++line;
        } else if (col > q + 1) {
          col = q + 1;
        }
      }
      break;
    }
    default:
      break;
  }
  col = std::clamp(col, 1, 255);
  Resplit();
  Trim();
}

std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) {
    if (ch >= 0x20 && ch < 0x7F)
      out += static_cast<char>(ch);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    }
  }
  return out;
}

// The text around the first byte where `a` differs from `b`.
std::string Around(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i < 30 ? 0 : i - 30;
  return "byte " + std::to_string(i) + " of " + std::to_string(a.size()) + ": " +
         Escaped(a.substr(from, 60));
}

// --- the driver ------------------------------------------------------------------

struct Script {
  uint16_t size;
  int line_limit;
  std::string initial;
  std::vector<Op> ops;
};

// Runs `run` on both; the first disagreement, or empty.
std::string Check(const Script& run, NoteEditor& ed, size_t* failed_at = nullptr) {
  Model m;
  m.size = run.size;
  m.line_limit = run.line_limit;
  m.auto_indent = true;
  m.lines = {""};
  {
    std::string t = run.initial;
    m.lines = {t};
    m.Resplit();
    m.Enter(0);
    m.Trim();
  }
  ed.RefreshEditor();
  auto compare = [&](size_t i) -> std::string {
    std::string why = CheckInvariants(ed);
    if (!why.empty()) return why;
    if (LogicalLines(ed) != m.lines)
      return "text differs:\n  editor " + Around(Joined(LogicalLines(ed)), Joined(m.lines)) +
             "\n  model  " + Around(Joined(m.lines), Joined(LogicalLines(ed))) + "\n  cursor " +
             std::to_string(ed.CurrentLine) + "," + std::to_string(ed.CursorCol) +
             (ed.OversizeLine ? " (line copy of a longer line)" : "") + ", line copy " +
             Escaped(ed.LineCopy) + "\n  model line " + Escaped(m.L());
    if (ed.CurrentLine != m.line + 1 || ed.CursorCol != m.col)
      return "cursor differs: editor " + std::to_string(ed.CurrentLine) + "," +
             std::to_string(ed.CursorCol) + " model " + std::to_string(m.line + 1) + "," +
             std::to_string(m.col);
    (void)i;
    return {};
  };
  std::string why = compare(0);
  if (!why.empty()) return "after loading: " + why;
  for (size_t i = 0; i < run.ops.size(); ++i) {
    const Op& op = run.ops[i];
    const std::string before = "before: model line " + Escaped(m.L()) + " at " +
                               std::to_string(m.line + 1) + "," + std::to_string(m.col) +
                               ", editor line copy " + Escaped(ed.LineCopy);
    if (op.cmd == kCmdClinicalNoteStamp)
      ed.InsertString(op.arg);
    else
      ed.Execute(op.cmd, op.arg.empty() ? 0 : static_cast<uint8_t>(op.arg[0]));
    ed.RefreshEditor();
    m.Apply(op);
    why = compare(i + 1);
    if (!why.empty()) {
      if (failed_at) *failed_at = i;
      return "after op " + std::to_string(i) + " (cmd " + std::to_string(op.cmd) + "): " + why +
             "\n  " + before;
    }
  }
  return {};
}

const int kCommands[] = {
    kCmdTypeChar,        kCmdTypeChar,   kCmdTypeChar,   kCmdTypeChar,     kCmdTypeChar,
    kCmdEnter,           kCmdInsertLine, kCmdBackspace,  kCmdBackspace,    kCmdDeleteChar,
    kCmdDeleteToLineEnd, kCmdDeleteLine, kCmdDeleteWord, kCmdLeft,         kCmdRight,
    kCmdRight,           kCmdUp,         kCmdDown,       kCmdLineStart,    kCmdLineEnd,
    kCmdLineEnd,         kCmdTextStart,  kCmdTextEnd,    kCmdToggleInsert, kCmdClinicalNoteStamp};

std::string RandomText(std::mt19937& rng, int len, bool line_ends) {
  static const char kChars[] = {'a', 'b', ' ', ' ', '.', '\t', '\x82', '\x00'};
  std::string s;
  for (int i = 0; i < len; ++i) {
    const unsigned r = rng() % 40;
    if (line_ends && r == 0)
      s += "\r\n";
    else if (line_ends && r == 1)
      s += '\r';
    else if (line_ends && r == 2)
      s += '\n';
    else
      s += kChars[rng() % sizeof kChars];
  }
  return s;
}

Script RandomRun(uint32_t seed, int ops) {
  std::mt19937 rng(seed);
  Script run;
  run.size = static_cast<uint16_t>(160 + rng() % 300);
  run.line_limit = 8 + static_cast<int>(rng() % 8);
  // Files with long lines, lone CRs and LFs.
  const int len = static_cast<int>(rng() % (run.size - 3));
  std::string text = RandomText(rng, len, true);
  if (rng() % 4 == 0) text = std::string(static_cast<size_t>(std::min(len, 300)), 'x');
  // The model loads what the editor would: at most BufferSize - 3 bytes.
  text.resize(std::min(text.size(), static_cast<size_t>(run.size - 3)));
  int pairs = 0;
  for (size_t i = 1; i < text.size(); ++i) pairs += text[i - 1] == '\r' && text[i] == '\n';
  if (pairs + 1 > run.line_limit) run.line_limit = pairs + 1;
  run.initial = text;
  for (int i = 0; i < ops; ++i) {
    Op op{kCommands[rng() % std::size(kCommands)], ""};
    if (op.cmd == kCmdTypeChar) op.arg = std::string(1, "ab .x"[rng() % 5]);
    if (op.cmd == kCmdClinicalNoteStamp) {
      op.arg = RandomText(rng, 1 + static_cast<int>(rng() % 120), rng() % 3 == 0);
      for (char& ch : op.arg)
        if (ch == '\x1A') ch = 'z';
    }
    // Jumps to far columns reach the line ends and the 254/255 edge.
    if (op.cmd == kCmdRight && rng() % 8 == 0) op.cmd = kCmdLineEnd;
    run.ops.push_back(op);
  }
  return run;
}

class ModelTest : public EditorTest {
 protected:
  std::string RunOnFreshEditor(const Script& run, size_t* failed_at = nullptr) {
    errors.clear();
    auto ed = Make("", run.size);
    if (!run.initial.empty()) {
      HostFile("MODEL.TXT", run.initial);
      uint32_t n = 0;
      ed->ReadTextFile("MODEL.TXT", n);
    }
    ed->LineLimit = run.line_limit;
    ed->ClearEditorOptions(kWordWrap | kSmartTabs);
    return Check(run, *ed, failed_at);
  }

  // Drops operations while the run still fails, then prints it.
  std::string Shrink(Script run) {
    for (size_t i = run.ops.size(); i-- > 0;) {
      Script smaller = run;
      smaller.ops.erase(smaller.ops.begin() + static_cast<long>(i));
      if (!RunOnFreshEditor(smaller).empty()) run = smaller;
    }
    std::ostringstream row;
    row << "{" << run.size << ", " << run.line_limit << ", \"";
    for (unsigned char ch : run.initial) row << "\\x" << std::hex << int(ch) << std::dec;
    row << "\", {";
    for (const Op& op : run.ops) {
      row << "{" << op.cmd << ", \"";
      for (unsigned char ch : op.arg) row << "\\x" << std::hex << int(ch) << std::dec;
      row << "\"}, ";
    }
    row << "}}";
    return row.str();
  }
};

TEST_F(ModelTest, RandomCommandSequencesAgreeWithTheModel) {
  int seeds = 150;
  if (const char* soak = std::getenv("ZEB_MODEL_SOAK")) seeds = std::atoi(soak);
  int first = 1;
  if (const char* one = std::getenv("ZEB_MODEL_SEED")) first = seeds = std::atoi(one);
  for (int seed = first; seed <= seeds; ++seed) {
    const Script run = RandomRun(static_cast<uint32_t>(seed), 300);
    const std::string why = RunOnFreshEditor(run);
    if (!why.empty()) {
      ADD_FAILURE() << "seed " << seed << ": " << why << "\nshrunk: " << Shrink(run);
      return;
    }
  }
}

// Sequences the random test once found, kept as regressions.
TEST_F(ModelTest, RegressionSequences) {
  const Script runs[] = {
      // A lone CR and a lone LF brought together by deleting what stood
      // between them, and by joining two lines.
      {200,
       20,
       "a\rX\nb",
       {{kCmdRight, ""}, {kCmdRight, ""}, {kCmdDeleteChar, ""}, {kCmdDown, ""}}},
      {200, 20, "a\r\r\n\nb", {{kCmdDown, ""}, {kCmdBackspace, ""}, {kCmdDown, ""}}},
      // A line too long to break (no room for its line end) ended at the
      // cursor, and emptied as the last line.
      {287,
       20,
       "a\r\n" + std::string(280, 'q'),
       {{kCmdDown, ""}, {kCmdRight, ""}, {kCmdDeleteToLineEnd, ""}}},
      {287, 20, "a\r\n" + std::string(280, 'q'), {{kCmdDown, ""}, {kCmdDeleteLine, ""}}},
      // Typing into a full line of 255 characters.
      {600, 20, std::string(255, 'q'), {{kCmdTypeChar, "a"}, {kCmdTypeChar, "b"}}},
      // Enter with auto-indent in an indented line of a nearly full block.
      {262,
       20,
       std::string(10, ' ') + std::string(240, 'w'),
       {{kCmdLineEnd, ""}, {kCmdLeft, ""}, {kCmdLeft, ""}, {kCmdEnter, ""}, {kCmdEnter, ""}}},
  };
  for (const Script& run : runs) EXPECT_EQ(RunOnFreshEditor(run), "") << Shrink(run);
}

// A save or load that fails at any DOS call leaves the text as it was, and
// the file whole.
TEST_F(ModelTest, FaultsInTheFileLayerNeverHarmTheText) {
  for (int seed = 1; seed <= 20; ++seed) {
    const Script run = RandomRun(static_cast<uint32_t>(1000 + seed), 40);
    auto ed = Make("", run.size);
    ed->LineLimit = 1000;
    ed->FileName = "FAULT.TXT";
    ed->ClearEditorOptions(kWordWrap);
    HostFile("FAULT.TXT", "old\x1A");
    Check(run, *ed);
    ed->StoreCurrentLine(true);
    const std::string text(ed->Text());
    pc::ResetDosCallCount();
    ed->WriteTextFile();
    const uint64_t calls = pc::DosCallCount();
    const std::string saved = HostText("FAULT.TXT");
    for (uint64_t n = 1; n <= calls; ++n) {
      HostFile("FAULT.TXT", "old\x1A");
      std::filesystem::remove(Host("FAULT.BAK"));
      ed->SetModified(true);
      pc::ArmDosFault(n, pc::DosFault::kIoError);
      ed->WriteTextFile();
      const std::string now = HostText("FAULT.TXT");
      EXPECT_TRUE(now == "old\x1A" || now == saved) << "seed " << seed << " call " << n;
      EXPECT_EQ(ed->Text(), text);
      // A failed load keeps the text.
      pc::ArmDosFault(1 + n % 4, pc::DosFault::kIoError);
      uint32_t size = 0;
      errors.clear();
      ed->ReadTextFile("FAULT.TXT", size);
      if (!errors.empty()) {
        ed->TakeError();
        EXPECT_EQ(ed->Text(), text) << "seed " << seed << " load " << n;
      }
      pc::ResetDosCallCount();
      ed->FileName = "FAULT.TXT";
      if (ed->Text() != text) break;  // a load that succeeded took the file
    }
  }
}

}  // namespace
}  // namespace editor

namespace editor {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text + " ") {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

// Wrapping and reformatting move only blanks and line ends (and break a
// word longer than the margin): the letters stay in order, and after a reformat of the whole text
// every line holds within the margin unless it is a single word longer than it.
TEST_F(ModelTest, WrapAndReformatKeepTheWords) {
  for (int seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::string text;
    const int paragraphs = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < paragraphs; ++p) {
      if (p) text += "\r\n\r\n";
      const int lines = 1 + static_cast<int>(rng() % 5);
      for (int l = 0; l < lines; ++l) {
        if (l) text += "\r\n";
        if (rng() % 3 == 0) text += "  ";
        const int words = 1 + static_cast<int>(rng() % 12);
        for (int w = 0; w < words; ++w) {
          if (w) text += std::string(1 + rng() % 2, ' ');
          text += std::string(1 + rng() % (rng() % 10 == 0 ? 40 : 8), "abcdefgh"[rng() % 8]);
        }
      }
    }
    auto ed = Make(text, 4000, 6, 30);
    ed->RightMargin = 12 + static_cast<int>(rng() % 20);
    ed->RefreshEditor();
    // Typing at the end of a line wraps it.
    ed->Execute(kCmdTextEnd, 0);
    ed->RefreshEditor();
    for (int i = 0; i < 30; ++i) {
      ed->Execute(kCmdTypeChar, i % 6 == 5 ? ' ' : 'z');
      ed->RefreshEditor();
      ASSERT_EQ(CheckInvariants(*ed), "") << "seed " << seed;
    }
    std::string typed_text = Joined(LogicalLines(*ed));
    ed->Execute(kCmdReformatAll, 0);
    ed->RefreshEditor();
    ASSERT_EQ(CheckInvariants(*ed), "") << "seed " << seed;
    const std::string after = Joined(LogicalLines(*ed));
    // A word longer than the margin is broken at the margin; nothing else
    // but blanks and line ends changes.
    auto letters = [](const std::string& t) {
      std::string out;
      for (const std::string& w : Words(t)) out += w;
      return out;
    };
    EXPECT_EQ(letters(after), letters(typed_text)) << "seed " << seed;
    for (const std::string& w : Words(typed_text)) {
      if (static_cast<int>(w.size()) < ed->RightMargin) {
        EXPECT_NE((" " + after + " ").find(w), std::string::npos) << "seed " << seed << ": " << w;
      }
    }
    for (const std::string& line : LogicalLines(*ed)) {
      if (static_cast<int>(line.size()) > ed->RightMargin) {
        EXPECT_EQ(Words(line).size(), 1u) << "seed " << seed << ": " << line;
      }
    }
  }
}

}  // namespace
}  // namespace editor
