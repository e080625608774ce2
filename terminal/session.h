// The terminal program's state for one run: the port, the modem, the
// capture log, the options and the names the prompts remember.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/ansi_terminal.h"
#include "terminal/capture_log.h"
#include "terminal/comm_config.h"
#include "terminal/terminal_uart.h"

namespace terminal {

struct TerminalOptions {
  bool ansi = true;
  bool echo = false;
  bool add_line_feeds = false;
  bool include_directories = false;
};

// The longest configuration-file name, typed or given on the command line.
inline constexpr size_t kConfigNameMax = 79;
inline constexpr size_t kConfigPromptMax = 45;
inline constexpr size_t kDialStringMax = 30;
inline constexpr size_t kFileNameMax = 50;

struct Session {
  Session() = default;
  // A session that ends is no longer closed by the exit procedure.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TerminalUart port;
  TerminalModem modem{port};
  CaptureLog log;
  TerminalOptions options;
  std::string config_name{kDefaultConfigName};
  std::string save_name, load_name;
  // No number is built in: the user types the one to call.
  std::string dial_string;
  std::string disk_log_name, upload_name, download_name;
  // The emulator on the terminal window, made when the loop starts.
  std::unique_ptr<serial::AnsiTerminal> ansi;
};

// ---- Start-up and configuration.
// The program: exit code 0 after a normal end, 1 after a fatal error.
int TerminalMain(Session& s, const std::vector<std::string>& args);
void StartComms(Session& s, const std::vector<std::string>& args);
// The file's settings, or the defaults when it does not exist.
CommConfigRecord ReadStartupConfig(std::string_view name);
CommConfigRecord PackCommConfig(const Session& s);
// Opens the port with the record's line, flow and port settings.
bool OpenPort(Session& s, const CommConfigRecord& record);
void SaveCommConfig(Session& s);
void LoadCommConfig(Session& s);
// Closes the port and opens it with the record's settings; when they fail,
// with the old ones again (fatal only when those fail too).
void ApplyCommConfig(Session& s, const CommConfigRecord& record);
// The port's abort and error procedures.
void InstallPortHooks(Session& s);
bool AbortRequested();
void ReportPortError(serial::SerialPort& port, int& code);

// ---- The terminal loop and its keys.
void RunTerminal(Session& s);
// Takes every byte waiting (up to a batch) and shows it; false when none was.
bool ShowReceived(Session& s);
void ShowTerminalHelp();
void ShowPortStatusLine(Session& s);
void PortParametersMenu(Session& s);
void OptionsMenu(Session& s);
void ChangeComPort(Session& s, int com);
void DialNumber(Session& s);
void HangUpModem(Session& s);
void SendModemInit(Session& s);
void ToggleDiskLog(Session& s);
void ShellToDos(Session& s);

// ---- Transfers.
void UploadFile(Session& s);
void DownloadFile(Session& s);

}  // namespace terminal
