// notesbench: the cost of the notes editor's commands on the largest block
// the keeper takes (65,521 bytes), empty, half full and full of text, beside
// the cost of one copy of the whole block measured in the same run.
//
//   notesbench [REPEATS [NAME]]
//
// NAME picks the samples whose name holds it (for a profiler's run).
//
// Each command runs as the command loop runs it (the command, then the
// screen refresh with the keeper's status line) with the cursor in the
// middle of the text; commands that change the text are paired with their
// undoing so the text keeps its size. The figures are per command: the
// time and how many copies of the block it costs.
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
  ed->SetStatusHook(editor::DrawNoteStatusLine);
  ed->SetScrollBarColumn(80);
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
    int commands;  // how many commands one run holds
    std::function<void(NoteEditor&)> run;
  };
  // The commands are copied: an initializer_list's array ends with the
  // expression that made it.
  auto cmd = [](std::initializer_list<int> list) {
    return [cmds = std::vector<int>(list)](NoteEditor& ed) {
      for (int c : cmds) {
        ed.Execute(c, 'x');
        ed.RefreshEditor();
      }
    };
  };
  auto search = [](const char* options) {
    return [options](NoteEditor& ed) {
      ed.SearchText = "zebra";
      ed.SearchOptions = options;
      ed.SearchReplace(false, 1);
      ed.TakeError();
      ed.RefreshEditor();
    };
  };
  using namespace editor;
  const Sample samples[] = {
      {"type a character, delete it", 2, cmd({kCmdTypeChar, kCmdBackspace})},
      {"split a line, join it again", 2, cmd({kCmdEnter, kCmdBackspace})},
      {"line down, up", 2, cmd({kCmdDown, kCmdUp})},
      {"page down, up", 2, cmd({kCmdPageDown, kCmdPageUp})},
      {"text end, text start", 2, cmd({kCmdTextEnd, kCmdTextStart})},
      {"go to the middle line, to line 1", 2,
       [](NoteEditor& ed) {
         ed.MoveToLine(ed.LineCount / 2, true);
         ed.RefreshEditor();
         ed.MoveToLine(1, true);
         ed.RefreshEditor();
       }},
      {"delete a word, restore the line", 2, cmd({kCmdDeleteWord, kCmdRestoreLine})},
      {"insert the stamp, delete it as a block", 2,
       [](NoteEditor& ed) {
         ed.InsertText(NoteEditor::StampText(pc::Now()), true);
         ed.RefreshEditor();
         ed.SetBufferOptions(editor::kBlockShown, true);
         ed.Execute(kCmdDeleteBlock, 0);
         ed.RefreshEditor();
       }},
      {"search all, not found", 1, search("G")},
      {"search all ignoring case, not found", 1, search("GU")},
      {"search back from the end, not found", 1, search("GB")},
      {"reformat a paragraph, come back", 2,
       [](NoteEditor& ed) {
         const int line = ed.CurrentLine;
         ed.Execute(kCmdReformatParagraph, 0);
         ed.RefreshEditor();
         ed.MoveToLine(line, true);
         ed.RefreshEditor();
       }},
  };

  std::printf("one copy of the %u-byte block: %.2f us\n\n", kBlock, copy);
  std::printf("%-36s %17s %17s %17s\n", "us per command (copies of the block)", "empty",
              "half full", "full");
  for (const Sample& s : samples) {
    if (argc > 2 && !std::strstr(s.name, argv[2])) continue;
    std::printf("%-36s", s.name);
    const size_t sizes[3] = {0, kBlock / 2, kBlock - 400};
    for (size_t bytes : sizes) {
      auto ed = Editor(bytes);
      const double us = Microseconds(repeats, [&] { s.run(*ed); }) / s.commands;
      std::printf(" %9.2f (%5.2f)", us, us / copy);
    }
    std::printf("\n");
  }
  return 0;
}
