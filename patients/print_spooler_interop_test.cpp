// Printing through the system's print spooler, as an office would set it up:
// a cupsd of the test's own (configuration, spool, logs and its socket in a
// temporary folder; nothing of the machine's printing is touched), a raw
// queue whose device is a socket printer that this test plays, and
// ZEB_PRN='|lp -d zebraw -o raw'. What reaches the printer must be the
// golden printouts byte for byte: the release and intake forms from the
// shell's entries, the statement and the 12/90 claim from the patient list.
//
// Every wait is on an event: the scheduler answering, the printer's
// connection and the end of its data, the queue having no job left.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patients/form_fixtures.h"
#include "patients/office_forms.h"
#include "patients/patient_database.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"

namespace patients {
namespace {

namespace key = pc::key;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `args` (found on PATH) with `out` getting its standard output; its
// exit code, or -1 when it could not be run.
int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    dup2(pipefd[1], STDERR_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipefd[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scheduler with one raw queue, "zebraw", on a socket printer at a port
// of the loopback interface that this object listens on.
class Spooler {
 public:
  static constexpr const char* kQueue = "zebraw";

  // Empty on success, else what failed.
  std::string Start() {
    char pattern[] = "/tmp/zeb-cups-XXXXXX";
    if (!mkdtemp(pattern)) return "no temporary folder";
    dir_ = pattern;
    // The scheduler runs the printer's backend as its own unprivileged user,
    // which must reach the spool folder below.
    chmod(dir_.c_str(), 0755);
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log"}) {
      std::filesystem::create_directory(dir_ + "/" + sub);
    }
    chmod((dir_ + "/tmp").c_str(), 01777);
    std::ofstream(dir_ + "/conf/cupsd.conf") << "Listen " << Socket() << "\n"
                                             << "LogLevel warn\n"
                                             << "Browsing Off\n"
                                             << "WebInterface No\n"
                                             << "<Location />\n  Order allow,deny\n  Allow all\n"
                                             << "</Location>\n";
    std::ofstream(dir_ + "/conf/cups-files.conf")
        << "ServerRoot " << dir_ << "/conf\n"
        << "RequestRoot " << dir_ << "/spool\n"
        << "CacheDir " << dir_ << "/cache\n"
        << "StateDir " << dir_ << "/state\n"
        << "TempDir " << dir_ << "/tmp\n"
        << "ErrorLog " << dir_ << "/log/error_log\n"
        << "AccessLog " << dir_ << "/log/access_log\n"
        << "PageLog " << dir_ << "/log/page_log\n";
    setenv("CUPS_SERVER", Socket().c_str(), 1);

    if (std::string e = Listen(); !e.empty()) return e;
    cupsd_ = fork();
    if (cupsd_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no scheduler behind
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/conf/cupsd.conf").c_str(), "-s",
            (dir_ + "/conf/cups-files.conf").c_str(), nullptr);
      _exit(127);
    }
    if (cupsd_ < 0) return "cannot start cupsd";
    std::string out;
    while (Run({"lpstat", "-r"}, &out) != 0 || out.find("scheduler is running") != 0) {
      if (!SchedulerRuns()) return "cupsd ended: " + ReadAll(dir_ + "/log/error_log");
      usleep(20'000);
    }
    const std::string device = "socket://127.0.0.1:" + std::to_string(port_);
    if (Run({"lpadmin", "-p", kQueue, "-v", device, "-E"}, &out) != 0) return "lpadmin: " + out;
    return {};
  }

  ~Spooler() {
    if (cupsd_ > 0) {
      kill(cupsd_, SIGTERM);
      waitpid(cupsd_, nullptr, 0);
    }
    if (listener_ >= 0) close(listener_);
    unsetenv("CUPS_SERVER");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The bytes of the next job the printer receives, once the queue holds no
  // job any more; `error` tells when the queue stopped or the scheduler ended
  // instead.
  std::string TakeJob(std::string& error) {
    std::string job;
    for (;;) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) == 1) break;
      if (std::string why = QueueTrouble(); !why.empty()) {
        error = why;
        return job;
      }
    }
    const int conn = accept(listener_, nullptr, nullptr);
    char buffer[4096];
    for (ssize_t n; (n = read(conn, buffer, sizeof buffer)) > 0;) job.append(buffer, n);
    close(conn);
    std::string pending;
    while (Run({"lpstat", "-o", kQueue}, &pending) == 0 && !pending.empty()) {
      if (std::string why = QueueTrouble(); !why.empty()) {
        error = why;
        break;
      }
      usleep(20'000);
    }
    return job;
  }

 private:
  std::string Socket() const { return dir_ + "/cups.sock"; }

  std::string Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return "no socket printer";
    }
    port_ = ntohs(addr.sin_port);
    return {};
  }

  bool SchedulerRuns() { return waitpid(cupsd_, nullptr, WNOHANG) == 0; }

  // Why no job can reach the printer, or empty.
  std::string QueueTrouble() {
    if (!SchedulerRuns()) {
      cupsd_ = -1;
      return "cupsd ended: " + ReadAll(dir_ + "/log/error_log");
    }
    std::string state;
    Run({"lpstat", "-p", kQueue}, &state);
    if (state.find("disabled") != std::string::npos) {
      return "the queue stopped: " + state + ReadAll(dir_ + "/log/error_log");
    }
    return {};
  }

  std::string dir_;
  pid_t cupsd_ = -1;
  int listener_ = -1;
  int port_ = 0;
};

class SpoolerPrint : public StoreScenario {
 protected:
  static void SetUpTestSuite() {
    spooler_ = new Spooler;
    start_error_ = new std::string(spooler_->Start());
  }
  static void TearDownTestSuite() {
    delete spooler_;
    delete start_error_;
  }
  void SetUp() override {
    StoreScenario::SetUp();
    ASSERT_EQ(*start_error_, "");
    setenv("ZEB_PRN", (std::string("|lp -d ") + Spooler::kQueue + " -o raw").c_str(), 1);
    ActiveProvider = form_fixtures::OfficeProvider();
  }
  void TearDown() override {
    unsetenv("ZEB_PRN");
    StoreScenario::TearDown();
  }
  // The job the printer got, compared with the golden `name`.prn.
  void ExpectPrinted(const std::string& name) {
    std::string error;
    const std::string job = spooler_->TakeJob(error);
    EXPECT_EQ(error, "");
    const std::string golden = ReadAll(std::string(ZEB_PRINT_GOLDEN_DIR) + "/" + name + ".prn");
    ASSERT_FALSE(golden.empty()) << name;
    EXPECT_TRUE(job == golden) << name << ": " << job.size() << " bytes arrived, "
                               << golden.size() << " in the golden";
  }
  // Prints from the patient list in `mode` with its follow-up keys.
  void PrintFromList(int16_t mode) {
    MenuAction = mode;
    Key(key::kEnter);
    for (int i = 0; i < 10; ++i) machine_.PushWait(0);  // the print run's key checks
    Key(key::kEsc);
    PatientDatabase();
    EXPECT_EQ(machine_.PendingSteps(), 0u);
    EXPECT_FALSE(Showed(" Printer error")) << Bottoms();
  }

  static Spooler* spooler_;
  static std::string* start_error_;
};

Spooler* SpoolerPrint::spooler_ = nullptr;
std::string* SpoolerPrint::start_error_ = nullptr;

TEST_F(SpoolerPrint, ReleaseAndIntakeForms) {
  for (const char* name : {"release.frm", "PTINTAKE.FRM"}) {
    std::filesystem::copy_file(std::string(ZEB_FORM_TEMPLATE_DIR) + "/" + name, dir_ / name);
  }
  PrintReleaseForm();
  ExpectPrinted("release_shipped");
  PrintIntakeForm();
  ExpectPrinted("intake_shipped");
}

TEST_F(SpoolerPrint, StatementAndClaimFromThePatientList) {
  PatientRecord patient = form_fixtures::Office();
  patient.HcfaFormat.Assign("2");
  MakePatients({patient});
  PrintFromList(90);
  ExpectPrinted("statement_office");

  AlignmentDone = true;
  ClaimFormLayout = 2;
  PrintFromList(88);
  ExpectPrinted("hcfa_1290_office");
}

}  // namespace
}  // namespace patients
