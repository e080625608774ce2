// notesbench: the cost of the notes editor's commands on the largest block
// the keeper takes (65,521 bytes), empty, half full and full of text, beside
// the cost of one copy of the whole block measured in the same run.
//
//   notesbench [REPEATS]
//
// Each command runs as the command loop runs it (the command, then the
// screen refresh) with the cursor in the middle of the text; commands that
// change the text are paired with their undoing so the text keeps its size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/note_editor.h"
#include "editor/note_keeper.h"
#include "platform/pc/headless.h"

namespace {

using editor::NoteEditor;
constexpr uint16_t kBlock = 65521;

std::string Text(size_t bytes) {
  static const char* kWords[] = {"patient", "reports",  "less",  "pain",      "after",
                                 "the",     "session,", "sleep", "improved;", "follow-up",
                                 "in",      "two",      "weeks."};
  std::string text, line;
  int lines = 0;
  for (size_t i = 0; text.size() + line.size() < bytes; ++i) {
    line += kWords[i % 13];
    if (line.size() > 66) {
      // Paragraphs of eight lines, as notes are written.
      text += line + (++lines % 8 == 0 ? "\r\n\r\n" : "\r\n");
      line.clear();
    } else {
      line += ' ';
    }
  }
  return text.substr(0, bytes);
}

std::unique_ptr<NoteEditor> Editor(size_t bytes) {
  auto ed = std::make_unique<NoteEditor>(pc::Rect{3, 1, 25, 79}, editor::kNotesColours, kBlock);
  if (!ed->Init()) std::exit(1);
  const std::string text = Text(bytes);
  std::memcpy(ed->Block(), text.data(), text.size());
  ed->Block()[text.size()] = editor::kEndMarker;
  ed->SetNewText();
  ed->SetErrorHook([](int, int, std::string_view) {});
  ed->MoveToLine(ed->LineCount / 2, true);
  ed->CursorCol = 20;
  ed->RefreshEditor();
  return ed;
}

double Microseconds(int repeats, const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) f();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / repeats;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 200;
  pc::Headless machine;
  std::vector<uint8_t> a(kBlock, 'a'), b(kBlock);
  const double copy = Microseconds(repeats * 10, [&] {
    std::memcpy(b.data(), a.data(), a.size());
    a[b[7] % kBlock] ^= 1;  // keeps the copy from being optimised away
  });

  struct Sample {
    const char* name;
    std::function<void(NoteEditor&)> run;
  };
  auto cmd = [](std::initializer_list<int> cmds) {
    return [cmds](NoteEditor& ed) {
      for (int c : cmds) {
        ed.Execute(c, 'x');
        ed.RefreshEditor();
      }
    };
  };
  using namespace editor;
  const Sample samples[] = {
      {"type a character and delete it", cmd({kCmdTypeChar, kCmdBackspace})},
      {"split a line and join it again", cmd({kCmdEnter, kCmdBackspace})},
      {"line down and up", cmd({kCmdDown, kCmdUp})},
      {"page down and up", cmd({kCmdPageDown, kCmdPageUp})},
      {"text end and back to the middle",
       [](NoteEditor& ed) {
         const int line = ed.CurrentLine;
         ed.Execute(kCmdTextEnd, 0);
         ed.RefreshEditor();
         ed.MoveToLine(line, true);
         ed.RefreshEditor();
       }},
      {"delete a word and restore the line", cmd({kCmdDeleteWord, kCmdRestoreLine})},
      {"search the whole text, not found",
       [](NoteEditor& ed) {
         ed.SearchText = "zebra";
         ed.SearchOptions = "G";
         ed.SearchReplace(false, 1);
         ed.TakeError();
         ed.RefreshEditor();
       }},
      {"reformat a paragraph",
       [](NoteEditor& ed) {
         const int line = ed.CurrentLine;
         ed.Execute(kCmdReformatParagraph, 0);
         ed.RefreshEditor();
         ed.MoveToLine(line, true);
         ed.RefreshEditor();
       }},
  };

  std::printf("one copy of the %u-byte block: %.2f us\n\n", kBlock, copy);
  std::printf("%-36s %12s %12s %12s %10s\n", "command (us per command)", "empty", "half full",
              "full", "full/copy");
  for (const Sample& s : samples) {
    double us[3];
    const size_t sizes[3] = {0, kBlock / 2, kBlock - 400};
    for (int i = 0; i < 3; ++i) {
      auto ed = Editor(sizes[i]);
      us[i] = Microseconds(repeats, [&] { s.run(*ed); });
    }
    std::printf("%-36s %12.2f %12.2f %12.2f %10.2f\n", s.name, us[0], us[1], us[2], us[2] / copy);
  }
  return 0;
}
