// A store of the accounts killed (SIGKILL) at every DOS call, and a disk
// that fills at every write: afterwards the patient's record and
// ARCHIVE.DAT are the files as they stood before the store or after it,
// never a mix in which aging would count a transaction twice, and no visit
// whose store was acknowledged is lost.
//
// Each run is a child process on the headless machine: two visits of the
// accounting screen through the patient list, each storing one posting
// that pushes the oldest slot out to the archive.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "patients/account_aging.h"
#include "patients/account_form_entries.h"
#include "patients/account_model_fixture.h"
#include "patients/account_posting.h"
#include "patients/archive_intent.h"
#include "patients/layout.h"
#include "patients/patient_database.h"
#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "patients/sign_on.h"
#include "patients/store_fixture.h"
#include "patients/transaction_archive.h"
#include "patients/update_patient.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr int32_t kNumber = 3000;
constexpr size_t kRecordLength = 2247;

using Bytes = std::vector<uint8_t>;

Bytes FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

AccountTransaction Tx(int32_t patient, DayNumber day, const char* type, Cents amount) {
  AccountTransaction t;
  t.PatientNumber = patient;
  t.DayNumber = day;
  t.TransactionType.Assign(type);
  t.PaidBy.Assign(type[0] == 'C' ? "P" : "H");
  t.ProvNum.Assign("3 ");
  t.CheckNumber.Assign(type[0] == 'C' ? "77" : "NONE");
  t.Amount = SixByteReal::FromCents(amount);
  return t;
}

// The files at one moment: the patient's record as PATIENTS.DAT holds it
// and the whole of ARCHIVE.DAT.
struct Files {
  Bytes record, archive;
  friend bool operator==(const Files&, const Files&) = default;
};

// The pipe on which the child reports each acknowledged store.
int ack_fd = -1;

class AccountCrash : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    machine_.SetStartTime(pc::MakeDateTime(1996, 6, 15, 9));
    today_ = DayNumberOf(1996, 6, 15);
    SetTodayStrings();
    // Ann Smith owes 60.00: her two oldest slots are debits of 20.00, 45 days
    // old, the rest credits; her three archived debits, 200 days old, explain
    // the other 20.00. Every aging reads the archive back.
    PatientRecord smith = Patient("Smith", "Ann");
    smith.PatientNumber = kNumber;
    for (int k = 0; k < 8; ++k) smith.Transactions[k] = Tx(kNumber, today_ - 5 - 3 * k, "C", 1000);
    for (int k = 8; k < 10; ++k) smith.Transactions[k] = Tx(kNumber, today_ - 45, "D", 2000);
    smith.AccountTotals.Credits = SixByteReal::FromCents(8000);
    smith.AccountTotals.Debits = SixByteReal::FromCents(14000);
    smith.AccountTotals.Balance = SixByteReal::FromCents(6000);
    smith.AccountTotals.Due30 = SixByteReal::FromCents(4000);
    smith.AccountTotals.Due120 = SixByteReal::FromCents(2000);
    MakePatients({smith});
    std::ofstream archive(std::string(kArchiveFileName), std::ios::binary);
    for (int i = 0; i < 3; ++i) {
      for (const AccountTransaction& t :
           {Tx(kNumber, today_ - 200 + i, "D", 2000), Tx(3001, today_ - 150 + i, "D", 4500)}) {
        const auto bytes = RecordBytes(t);
        archive.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      }
    }
    archive.close();
    states_[0] = Now();
    dirs_[0] = SnapshotDir();
  }

  Files Now() const {
    const Bytes data = FileBytes("PATIENTS.DAT");
    Files f;
    if (data.size() >= 2 * kRecordLength)
      f.record.assign(data.begin() + kRecordLength, data.begin() + 2 * kRecordLength);
    f.archive = FileBytes(std::string(kArchiveFileName));
    return f;
  }

  // The practice folder's files, to start a run from.
  using Dir = std::map<std::string, Bytes>;
  Dir SnapshotDir() const {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      files[e.path().filename()] = FileBytes(e.path());
    return files;
  }
  void RestoreDir(const Dir& files) const {
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(e.path());
    for (const auto& [name, bytes] : files)
      std::ofstream(dir_ / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  struct Run {
    bool killed = false;
    int acknowledged = 0;  // stores acknowledged before the end
    uint64_t calls = 0;    // DOS calls of a run to its end
    std::string trail;     // the message line's texts of a run to its end
  };

  // Visit `visit` (1 or 2) in a child on the files of the state before it,
  // with `fault` armed at DOS call `at` (none when 0), counted from the
  // patient module's start.
  Run RunChild(int visit, uint64_t at, pc::DosFault fault) {
    RestoreDir(dirs_[visit - 1]);
    return InChild([&] { ChildVisit(visit, at, fault); });
  }

  // The next start of the patient module after a run: the last-ten view of
  // the patient (which writes nothing), after Y to the rebuilds that a file
  // left open may ask for.
  Run Restart() {
    return InChild([&] {
      MenuAction = 95;
      // A rebuild's progress display reads the keys typed while it runs (Esc
      // would stop it), so the keys after the answers outlast one.
      Answer('y');
      Answer('y');
      Key(key::kEnter);
      Key(key::kEnter);
      Key(key::kEsc);
      Key(key::kEsc);
      pc::ResetDosCallCount();
      PatientDatabase();
    });
  }

  template <class Body>
  Run InChild(const Body& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      ack_fd = fds[1];
      body();
      const uint64_t calls = pc::DosCallCount();
      const std::string trail = Bottoms();
      (void)!write(ack_fd, trail.data(), trail.size());
      (void)!write(ack_fd, &calls, sizeof calls);
      _exit(0);
    }
    close(fds[1]);
    Run run;
    Bytes got;
    uint8_t buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      got.insert(got.end(), buffer, buffer + n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const auto trail = std::find(got.begin(), got.end(), ' ');
    run.acknowledged = static_cast<int>(std::count(got.begin(), trail, 'A'));
    if (!run.killed && got.size() >= sizeof(uint64_t)) {
      std::memcpy(&run.calls, got.data() + got.size() - sizeof(uint64_t), sizeof(uint64_t));
      run.trail.assign(trail, got.end() - sizeof(uint64_t));
    }
    return run;
  }

  void ChildVisit(int visit, uint64_t at, pc::DosFault fault) {
    AccountsAndForms.UpdatePatient = [] {
      const PatientRecordBytes before = PatientRecordToBytes(CurrentPatient);
      UpdatePatient();
      if (PatientRecordToBytes(CurrentPatient) != before) (void)!write(ack_fd, "A", 1);
    };
    MenuAction = 10;
    Key(key::kEnter);
    Keys(visit == 1 ? "c25\r1\ri\r" : "d30\r\r");
    Keys("q");
    Answer('y');  // Store Changed data?
    // The messages a full disk brings, answered as a user would: N to "Try
    // again?", and any key where one is asked for; on the list N does
    // nothing and Esc leaves it.
    for (int i = 0; i < 3; ++i) {
      Answer('n');
      Key(key::kEsc);
    }
    if (at != 0)
      pc::ArmDosFault(at, fault);
    else
      pc::ResetDosCallCount();
    PatientDatabase();
  }

  // Which state `f` is: 0 before the first store, 1 after it, 2 after the
  // second; -1 for none of them.
  int StateOf(const Files& f) const {
    for (int i = 0; i < 3; ++i)
      if (f == states_[i]) return i;
    return -1;
  }
  static std::string AccountText(const Bytes& record) {
    if (record.size() != kRecordLength) return "(no record)";
    PatientRecord r;
    ReadPatientRecord(
        std::span<const uint8_t, kPatientRecordSize>(record.data(), kPatientRecordSize), r);
    const model::RecordAccount a = model::DecodeAccount(r);
    std::ostringstream out;
    out << "credits " << a.credits << " debits " << a.debits << " balance " << a.balance
        << " slots";
    for (const model::Tx& t : a.slots) out << " " << t.type << t.amount << "@" << t.day;
    return out.str();
  }
  std::string Describe(const Files& f) const {
    std::string text = AccountText(f.record) + "\nrecord ";
    int r = -1, a = -1;
    for (int i = 0; i < 3; ++i) {
      if (f.record == states_[i].record) r = i;
      if (f.archive == states_[i].archive) a = i;
    }
    text += r < 0 ? "of no state" : "of state " + std::to_string(r);
    text += ", archive ";
    text += a < 0 ? "of " + std::to_string(f.archive.size()) + " bytes (no state)"
                  : "of state " + std::to_string(a);
    return text;
  }

  // Runs `fault` at every DOS call of each of the two visits, each from the
  // files the store before it left.
  void Sweep(pc::DosFault fault) {
    for (int visit = 1; visit <= 2; ++visit) {
      const Run clean = RunChild(visit, 0, pc::DosFault::kNone);
      ASSERT_FALSE(clean.killed);
      ASSERT_EQ(clean.acknowledged, 1);
      states_[visit] = Now();
      ASSERT_EQ(states_[visit].archive.size(), states_[visit - 1].archive.size() + 32);
      ASSERT_GT(clean.calls, 10u);
      if (visit == 1) dirs_[1] = SnapshotDir();
      calls_[visit] = clean.calls;
    }
    for (int visit = 1; visit <= 2; ++visit) {
      for (uint64_t at = 1; at <= calls_[visit]; ++at) Check(visit, at, fault);
    }
  }

  void Check(int visit, uint64_t at, pc::DosFault fault) {
    SCOPED_TRACE("visit " + std::to_string(visit) + ", call " + std::to_string(at));
    const Run run = RunChild(visit, at, fault);
    if (fault == pc::DosFault::kKill) {
      EXPECT_TRUE(run.killed);
    }
    const Run restart = Restart();
    EXPECT_FALSE(restart.killed);
    EXPECT_FALSE(std::filesystem::exists(kArchiveIntentName)) << restart.trail;
    // The files as the store left them or as it would have: the visit
    // before stays (it was acknowledged), and this one is there when its
    // store was acknowledged.
    const Files after = Now();
    const int state = StateOf(after);
    EXPECT_TRUE(state == visit || (state == visit - 1 && run.acknowledged == 0))
        << run.acknowledged << " stores acknowledged, " << Describe(after) << "\n"
        << run.trail << "after the restart:\n"
        << restart.trail;
    if (state < 0) return;
    // Aging counts each transaction once: the dues of the state. Before
    // the stores 40.00 of the 60.00 is 31-60 days old and 20.00 over 120;
    // after either store 35.00 is 31-60 days old.
    PatientRecord stored;
    ReadPatientRecord(
        std::span<const uint8_t, kPatientRecordSize>(after.record.data(), kPatientRecordSize),
        stored);
    const AccountDues dues = AgeAsOf(stored, today_);
    EXPECT_EQ(dues.due30, state == 0 ? 4000 : 3500);
    EXPECT_EQ(dues.due120, state == 0 ? 2000 : 0);
  }

  DayNumber today_ = 0;
  uint64_t calls_[3] = {};
  Files states_[3];  // before the first store, after it, after the second
  Dir dirs_[2];      // the folder before the first store and after it
};

TEST_F(AccountCrash, KilledAtEveryCallOfTwoStores) {
  Sweep(pc::DosFault::kKill);
}

TEST_F(AccountCrash, DiskFillingAtEveryWriteOfTwoStores) {
  Sweep(pc::DosFault::kShortWrite);
}

}  // namespace
}  // namespace patients
