#include <memory>

#include "platform/pc/keyboard.h"
#include "platform/serial/ascii.h"
#include "platform/serial/kermit.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"
#include "platform/serial/zmodem.h"
#include "terminal/screen.h"
#include "terminal/session.h"
#include "terminal/status_window.h"
#include "terminal/text.h"

namespace terminal {
namespace {

constexpr uint32_t kTenSeconds = 182;  // ticks

// The word of the protocol menu's title.
enum class MenuWord { kDownload = 0, kUpload = 1 };

void XmodemWaits(serial::Transfer& t) {
  t.SetBlockWait(kTenSeconds);
  t.SetHandshakeWait(kTenSeconds);
}

std::unique_ptr<serial::Transfer> MakeTransfer(uint8_t key, serial::Line& line) {
  using namespace serial;
  std::unique_ptr<Transfer> t;
  switch (key) {
    case '1':
      t = std::make_unique<Xmodem>(line, false, false);
      XmodemWaits(*t);
      break;
    case '2':
      t = std::make_unique<Xmodem>(line, true, false);
      XmodemWaits(*t);
      break;
    case '3':
      t = std::make_unique<Ymodem>(line, true, false);
      XmodemWaits(*t);
      break;
    case '4':
      t = std::make_unique<Ymodem>(line, true, true);
      XmodemWaits(*t);
      break;
    case '5': {
      auto z = std::make_unique<Zmodem>(line);
      z->SetFileManagement(true, false, Zmodem::kManageReplace);
      t = std::move(z);
      break;
    }
    case '6': {
      auto k = std::make_unique<Kermit>(line);
      k->SetLongPackets(1024);
      k->SetWindowSize(15);
      t = std::move(k);
      break;
    }
    case '7': {
      auto a = std::make_unique<Ascii>(line);
      a->SetCharDelay(0);
      a->SetLineDelay(0);
      a->OptionsOn(kOptionAsciiStopAtCtrlZ);
      t = std::move(a);
      break;
    }
    default:
      break;
  }
  return t;
}

std::unique_ptr<serial::Transfer> PickProtocol(Session& s, MenuWord word) {
  std::string title = std::string("Pick the ") +
                      (word == MenuWord::kDownload ? "Download" : "Upload") + " Protocol";
  uint8_t key = 0;
  {
    PopupGuard window(OpenPopup(25, 8, 55, 19, RoleAttr(kRoleProtocolMenu),
                                RoleAttr(kRoleProtocolMenu), true, title));
    if (!window) return nullptr;
    WriteLn("\xDA\xC4");
    WriteLn("\xB3   1 - Xmodem");
    WriteLn("\xB3   2 - Xmodem  1K");
    WriteLn("\xB3   3 - Ymodem  [Batch]");
    WriteLn("\xB3   4 - YmodemG [Batch]");
    WriteLn("\xC0\xC4\x10 5 - Zmodem  [Batch]");
    WriteLn("    6 - Kermit  [Batch]");
    WriteLn("    7 - ASCII");
    Write(" Make Selection: ");
    for (;;) {
      pc::KeyWord k = pc::ReadKey();
      key = pc::IsExtended(k) ? pc::KeyScan(k) : pc::KeyChar(k);
      if (key == 0x1B || (key >= '1' && key <= '7')) break;
      AlarmBeep();
    }
  }
  if (key == 0x1B) return nullptr;
  return MakeTransfer(key, s.port);
}

// The line at 8 data bits, no parity and 1 stop bit for a transfer, and
// its settings back afterwards (the baud stays as it is).
class LineSettingsSaver {
 public:
  explicit LineSettingsSaver(serial::SerialPort& port) : port_(port), saved_(port.Settings()) {
    port_.SetLine(serial::LineSettings{saved_.baud, serial::kParityNone, 8, 1});
  }
  ~LineSettingsSaver() {
    serial::LineSettings line = saved_;
    line.baud = port_.Settings().baud;
    port_.SetLine(line);
  }
  LineSettingsSaver(const LineSettingsSaver&) = delete;
  LineSettingsSaver& operator=(const LineSettingsSaver&) = delete;

 private:
  serial::SerialPort& port_;
  serial::LineSettings saved_;
};

// Runs a transmit or receive with the status window; true on success. The
// transfer handles the port's errors itself while it runs.
bool RunTransfer(Session& s, serial::Transfer& t, TransferDirection direction, auto run) {
  LineSettingsSaver saver(s.port);
  TransferStatusWindow window(s.port, s.modem.ConnectSpeed(), direction);
  t.SetStatusProc([&window](serial::Transfer& tr, bool starting, bool ending) {
    window.Show(tr, starting, ending);
  });
  s.port.SetProtocolActive(true);
  bool ok = run();
  s.port.SetProtocolActive(false);
  return ok;
}

void CancelUpload(std::string_view message) {
  PromptMessage(message, true, true);
  ClearPrompt();
}

}  // namespace

void UploadFile(Session& s) {
  std::unique_ptr<serial::Transfer> t = PickProtocol(s, MenuWord::kUpload);
  if (!t) return;
  if (!PromptString("ENTER FILE TO UPLOAD: ", kFileNameMax, s.upload_name)) {
    ClearPrompt();
    return;
  }
  const std::string& name = s.upload_name;
  // A mask is looked for by the transmit itself; a plain name must exist.
  if (HasWildcards(name)) {
    if (!t->IsBatch())
      return CancelUpload("* YOUR SELECTION DOES NOT SUPPORT BATCH FILE TRANSFERS *");
  } else if (!NameExists(name)) {
    return CancelUpload(name + " does NOT exist");
  }
  if (t->IsBatch()) {
    if (s.options.include_directories) {
      t->OptionsOn(serial::kOptionIncludeDirectory);
    } else {
      t->OptionsOff(serial::kOptionIncludeDirectory);
    }
  }
  if (s.modem.ConnectSpeed() != 0) t->SetLineSpeed(s.modem.ConnectSpeed());
  bool ok = RunTransfer(s, *t, TransferDirection::kUpload, [&] { return t->Transmit(name); });
  if (ok) {
    FlashMessage("UPLOAD COMPLETED", 2000);
  } else {
    PromptMessage("UPLOAD FAILED: " + serial::StatusCodeText(t->status_code()), true, true);
  }
  ClearPrompt();
}

void DownloadFile(Session& s) {
  std::unique_ptr<serial::Transfer> t = PickProtocol(s, MenuWord::kDownload);
  if (!t) return;
  if (t->IsBatch()) {
    s.download_name.clear();
  } else {
    if (!PromptString("ENTER NAME FOR FILE: ", kFileNameMax, s.download_name)) {
      ClearPrompt();
      return;
    }
    if (NameExists(s.download_name) &&
        !AskYesNoDefault(s.download_name + " ALREADY exists, Overwrite it? ", 'N'))
      return;
  }
  // The file arrives beside its target and replaces it only when whole, so
  // a failed download leaves the old file.
  bool ok = RunTransfer(s, *t, TransferDirection::kDownload,
                        [&] { return t->Receive(s.download_name, serial::WriteMode::kOverwrite); });
  if (ok) {
    FlashMessage("Download complete", 2000);
  } else {
    PromptMessage("Download failed: " + serial::StatusCodeText(t->status_code()), true, true);
  }
  ClearPrompt();
}

}  // namespace terminal
