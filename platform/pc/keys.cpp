#include "platform/pc/keys.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace pc {
namespace {

// Scan codes of the US keyboard for the printable ASCII characters 20h..7Eh.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

constexpr uint8_t kDigitAltScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

struct Named {
  const char* name;
  KeyWord key;
};

// Keys that have a name of their own; F-keys, Alt-, Ctrl- and Shift- forms of
// them are built below.
constexpr Named kNamed[] = {
    {"Esc", key::kEsc},
    {"Backspace", key::kBackspace},
    {"Tab", key::kTab},
    {"Enter", key::kEnter},
    {"Ctrl-Enter", key::kCtrlEnter},
    {"Space", key::kSpace},
    {"Ctrl-Break", key::kCtrlBreak},
    {"Home", key::kHome},
    {"Up", key::kUp},
    {"PgUp", key::kPgUp},
    {"Left", key::kLeft},
    {"Right", key::kRight},
    {"End", key::kEnd},
    {"Down", key::kDown},
    {"PgDn", key::kPgDn},
    {"Ins", key::kIns},
    {"Del", key::kDel},
    {"Shift-Tab", key::kShiftTab},
    {"Ctrl-Left", key::kCtrlLeft},
    {"Ctrl-Right", key::kCtrlRight},
    {"Ctrl-End", key::kCtrlEnd},
    {"Ctrl-PgDn", key::kCtrlPgDn},
    {"Ctrl-Home", key::kCtrlHome},
    {"Ctrl-PgUp", key::kCtrlPgUp},
    {"Ctrl-Up", key::kCtrlUp},
    {"Ctrl-Down", key::kCtrlDown},
    {"Ctrl-Ins", key::kCtrlIns},
    {"Ctrl-Del", key::kCtrlDel},
    {"Alt-Home", key::kAltHome},
    {"Alt-Up", key::kAltUp},
    {"Alt-PgUp", key::kAltPgUp},
    {"Alt-Left", key::kAltLeft},
    {"Alt-Right", key::kAltRight},
    {"Alt-End", key::kAltEnd},
    {"Alt-Down", key::kAltDown},
    {"Alt-PgDn", key::kAltPgDn},
    {"Alt-Ins", key::kAltIns},
    {"Alt-Del", key::kAltDel},
    {"Alt-Backspace", key::kAltBackspace},
    {"Alt-Enter", key::kAltEnter},
    {"Alt-Tab", key::kAltTab},
    {"Alt-Esc", key::kAltEsc},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

constexpr const char* kModifierPrefix[4] = {"", "Shift-", "Ctrl-", "Alt-"};
constexpr std::string_view kFunctionKeyNames[12] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                    "F7", "F8", "F9", "F10", "F11", "F12"};

}  // namespace

KeyWord FunctionKey(int n, KeyModifier m) {
  static constexpr uint8_t kLow[4] = {0x3B, 0x54, 0x5E, 0x68};   // F1..F10
  static constexpr uint8_t kHigh[4] = {0x85, 0x87, 0x89, 0x8B};  // F11, F12
  return ExtendedKey(n <= 10 ? kLow[m] + (n - 1) : kHigh[m] + (n - 11));
}

KeyWord KeyForChar(uint8_t ch) {
  if (ch == kBreakKeyByte) return key::kCtrlBreak;
  switch (ch) {
    case 0x00:
      return 0x0300;  // Ctrl-2 (Ctrl-@)
    case 0x08:
      return key::kCtrlH;
    case 0x09:
      return key::kTab;
    case 0x0A:
      return key::kCtrlEnter;
    case 0x0D:
      return key::kEnter;
    case 0x1B:
      return key::kEsc;
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-6
    case 0x1F:
      return 0x0C1F;  // Ctrl--
    case 0x7F:
      return key::kBackspace;
    default:
      break;
  }
  if (ch >= 0x01 && ch <= 0x1A)
    return static_cast<KeyWord>(kPrintableScan['a' - 0x20 + ch - 1] << 8 | ch);
  if (ch >= 0x20 && ch <= 0x7E) return static_cast<KeyWord>(kPrintableScan[ch - 0x20] << 8 | ch);
  return ch;
}

std::optional<KeyWord> AltKeyFor(uint8_t ch) {
  if (std::isalpha(ch))
    return ExtendedKey(KeyScan(KeyForChar(static_cast<uint8_t>(std::tolower(ch)))));
  if (ch >= '0' && ch <= '9') return ExtendedKey(kDigitAltScan[ch - '0']);
  if (ch == '-') return key::kAltMinus;
  if (ch == '=') return key::kAltEquals;
  return std::nullopt;
}

std::optional<KeyWord> KeyFromName(std::string_view name) {
  for (const Named& n : kNamed)
    if (SameName(name, n.name)) return n.key;
  for (int m = 0; m < 4; ++m) {
    std::string_view prefix = kModifierPrefix[m];
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) continue;
    std::string_view rest = name.substr(prefix.size());
    for (int f = 1; f <= 12; ++f)
      if (SameName(rest, kFunctionKeyNames[f - 1]))
        return FunctionKey(f, static_cast<KeyModifier>(m));
    if (rest.size() == 1 && m == 2 && std::isalpha(static_cast<unsigned char>(rest[0])))
      return KeyForChar(static_cast<uint8_t>(std::tolower(rest[0]) - 'a' + 1));
    if (rest.size() == 1 && m == 3) return AltKeyFor(static_cast<uint8_t>(rest[0]));
  }
  if (name.size() == 1) return KeyForChar(static_cast<uint8_t>(name[0]));
  if (name.size() == 4) {
    unsigned value = 0;
    for (char c : name) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(c) - 'a' + 10);
    }
    return static_cast<KeyWord>(value);
  }
  return std::nullopt;
}

std::string KeyName(KeyWord k) {
  for (const Named& n : kNamed)
    if (n.key == k) return n.name;
  for (int m = 0; m < 4; ++m)
    for (int f = 1; f <= 12; ++f)
      if (FunctionKey(f, static_cast<KeyModifier>(m)) == k)
        return std::string(kModifierPrefix[m]).append(kFunctionKeyNames[f - 1]);
  uint8_t ch = KeyChar(k);
  if (ch >= 0x21 && ch <= 0x7E && KeyForChar(ch) == k) return std::string(1, static_cast<char>(ch));
  if (ch >= 0x01 && ch <= 0x1A && KeyForChar(ch) == k)
    return std::string("Ctrl-") + static_cast<char>('A' + ch - 1);
  if (ch == 0)
    for (int c = 'A'; c <= 'Z'; ++c)
      if (AltKeyFor(static_cast<uint8_t>(c)) == k)
        return std::string("Alt-") + static_cast<char>(c);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", k);
  return hex;
}

}  // namespace pc
