// One printed line of a form, placed item by item at its columns.
//
// The forms name their items by column (1 to 80) in left-to-right order and
// hand the line over whole, so that each item knows the room it has before
// it is written. The bytes, by the printing conventions:
//  - the first item written on the line is reached by c - 1 blanks alone;
//    every further item by a carriage return and c - 1 blanks, so the head
//    returns and moves out again;
//  - an item that prints nothing (a check box that is not marked, an item
//    whose condition fails) writes nothing, not even its carriage return;
//    an item with an empty text is still positioned;
//  - a text is cut to its room: the column before the next item of the
//    line, column 80, and the box width the form gives. The next item bounds
//    the room whether it prints or not: a check box that is left empty is
//    still a box on the form, and a text run into it would mark it. A value
//    that fits prints unchanged, so no item runs into its neighbour or off
//    the page;
//  - an amount (two decimals) is never cut, which would print a different
//    sum: one that has no room fills its room with "*".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "patients/amount.h"

namespace patients {

class FormLine {
 public:
  // `text` at `column`, cut to `box` characters when box > 0.
  FormLine& Text(int column, std::string_view text, int box = 0);
  // `text` only when `when`; its column bounds the item before it either way.
  FormLine& TextIf(bool when, int column, std::string_view text, int box = 0);
  // "X" at `column` only when `when`, likewise.
  FormLine& Mark(int column, bool when = true);
  // The amount with two decimals.
  FormLine& Amount(int column, Cents cents);

  // Writes the items, and nothing after them.
  void Print() const;
  // Writes the items and the line end (CR LF).
  void PrintEnd() const;
  // Writes the items, then closes the line with `blanks` after a carriage
  // return, and the line end; a line with no item written gets only the
  // blanks and the line end.
  void PrintClosed(std::string_view blanks = "  ") const;

 private:
  struct Item {
    int column;
    std::string text;
    int box;  // 0: no box of its own
    bool amount;
    bool printed;  // false: it only bounds the room of the item before it
  };
  std::vector<Item> items_;
};

// A line of the form that holds no item: two blanks and the line end.
void PrintBlankLine();
// A line of fixed text from column 1, and the line end.
void PrintTextLine(std::string_view text);

}  // namespace patients
