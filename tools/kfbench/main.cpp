// kfbench: the keyed-file engine against SQLite on one PATIENTS-shaped
// workload, phase by phase, under the same guarantees:
//   - engine normal mode (one lock for the session, nothing forced to the
//     disk, an unclean mark as the only protection) against SQLite holding
//     its lock for the session (locking_mode=EXCLUSIVE) with its journal in
//     memory and synchronous=OFF, one transaction per statement; beside it
//     SQLite in WAL mode and SQLite with 8 KiB pages, likewise;
//   - engine save mode against SQLite with synchronous=FULL and a rollback
//     journal on the disk (both commit every operation to the disk, so this
//     set runs on fewer patients: at most 5000 unless a second size is given);
//   - for reference, SQLite inserting every patient in one transaction.
// Both sides get the same memory for their page caches. A write phase of the
// engine ends with the close and open again that put its deferred pages and
// headers into the files, so that every write is timed with the phase that
// made it; the step phases run again until each has lasted long enough to
// time, and report the time of one pass. Beside the engine's time stands the
// share of it that the process spent running its own code (user time): the
// rest went to the kernel's file calls and to waiting for the disk, which the
// engine's code can make faster only by making fewer calls.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keyfile/error_text.h"
#include "keyfile/keyfile.h"
#include "platform/pc/dos_file.h"
#include "tools/kfutil/gen.h"

namespace {

using kfutil::Patient;

constexpr const char* kEngineFile = "KFBENCH";
constexpr const char* kSqliteFile = "kfbench.sqlite";
// Every file a run makes in the current directory and removes again: the
// engine's by their DOS names, SQLite's by their host names.
constexpr const char* kEngineFiles[] = {"KFBENCH.DAT", "KFBENCH.IX", "KFBENCH.DIA"};
constexpr const char* kSqliteFiles[] = {"kfbench.sqlite", "kfbench.sqlite-journal",
                                        "kfbench.sqlite-wal"};
// A DOS file holds at most 2^31 - 1 bytes, and the data file holds the
// header record and one record per patient.
constexpr long kMinPatients = 2;
constexpr long kMaxPatients = INT32_MAX / kfutil::kPatientRecordLength - 1;
static_assert(kMaxPatients == 955710, "the help names the largest count");
// A step phase runs again until it has lasted this long.
constexpr double kMinStepSeconds = 0.25;

constexpr const char* kUsage =
    "usage: kfbench [PATIENTS [DURABLE_PATIENTS]]\n"
    "       kfbench --help\n";

constexpr const char* kHelp =
    "Times the keyed-file engine against SQLite on PATIENTS patients (100000 when not\n"
    "given), and the engine's save mode against SQLite with synchronous=FULL on\n"
    "DURABLE_PATIENTS (at most 5000 when not given); each from 2 to 955710, the most\n"
    "whose data file stays within the 2 GiB a DOS file can hold. It works on\n"
    "KFBENCH.DAT, KFBENCH.IX and kfbench.sqlite in the current directory and removes\n"
    "them at the end; it does not start while any of them exists.\n";
constexpr const char* kRangeProvider = "3 ";
constexpr int kRewriteOffset = 300;  // a byte the rewrite changes

const char* const kPhases[] = {
    "insert (record + 2 keys)",      "find by key 1, read record",
    "step through key 1 (one pass)", "step through provider \"3 \" (pass)",
    "rewrite every record",          "remove half the patients, close",
};
constexpr int kPhaseCount = 6;

struct Workload {
  std::vector<Patient> patients;
  std::vector<std::vector<uint8_t>> records;
  std::vector<size_t> find_order;  // a random order of the patients
};

Workload MakeWorkload(int32_t count) {
  Workload w;
  kfutil::PatientMaker maker(2026);
  for (int32_t i = 0; i < count; ++i) {
    w.patients.push_back(maker.Next());
    w.records.push_back(kfutil::PatientRecord(w.patients.back()));
  }
  w.find_order.resize(w.patients.size());
  for (size_t i = 0; i < w.find_order.size(); ++i) w.find_order[i] = i;
  std::shuffle(w.find_order.begin(), w.find_order.end(), std::mt19937(7));
  return w;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's time running its own code so far.
double UserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

// A phase's time (of one pass for a repeated phase) and its user time.
struct Times {
  std::vector<double> seconds;
  std::vector<double> user;
};

// Runs the phases in order, timing each; false with `failure` at the first failure.
class Timer {
 public:
  explicit Timer(Times& times) : times_(times) {}
  bool Phase(const std::function<bool()>& body) {
    const auto start = Clock::now();
    const double user = UserSeconds();
    const bool ok = body();
    Record(SecondsSince(start), UserSeconds() - user, 1);
    return ok;
  }
  // Runs `body` until the passes have lasted kMinStepSeconds; the time of one pass.
  bool Repeated(const std::function<bool()>& body) {
    const auto start = Clock::now();
    const double user = UserSeconds();
    int passes = 0;
    double seconds = 0;
    bool ok = true;
    do {
      ok = body();
      ++passes;
      seconds = SecondsSince(start);
    } while (ok && seconds < kMinStepSeconds);
    Record(seconds, UserSeconds() - user, passes);
    return ok;
  }

 private:
  void Record(double seconds, double user, int passes) {
    times_.seconds.push_back(seconds / passes);
    times_.user.push_back(user / passes);
  }
  Times& times_;
};

std::string EngineFailure(const char* what) {
  return std::string(kEngineFile) + ": " + what + ": " +
         keyfile::DescribeIsamError(keyfile::IsamError);
}

void OpenEngine(keyfile::FileBlock*& block, bool save_mode) {
  if (save_mode) {
    keyfile::OpenKeyedFileJournaled(block, kEngineFile);
  } else {
    keyfile::OpenKeyedFile(block, kEngineFile);
  }
}

bool RunEngine(const Workload& w, bool save_mode, Times& times, std::string& failure,
               int32_t& in_range) {
  using namespace keyfile;
  keyfile::EraseKeyedFile(kEngineFile);
  FileBlock* block = nullptr;
  CreateKeyedFile(block, kEngineFile, kfutil::kPatientRecordLength, 2, kfutil::PatientKeys());
  if (IsamSuccess && save_mode) {
    CloseKeyedFile(block);
    if (IsamSuccess) OpenKeyedFileJournaled(block, kEngineFile);
  }
  if (!IsamSuccess) {
    failure = EngineFailure("create");
    return false;
  }
  const size_t n = w.patients.size();
  std::vector<RecordRef> refs(n);
  std::vector<uint8_t> buffer(kfutil::kPatientRecordLength);
  Timer timer(times);
  auto fail = [&](const char* what) {
    failure = EngineFailure(what);
    return false;
  };
  // The close writes what normal mode deferred (index pages, key headers, the
  // clean mark); the open makes the block ready for the next phase.
  auto reopen = [&] {
    CloseKeyedFile(block);
    if (IsamSuccess) OpenEngine(block, save_mode);
    return IsamSuccess ? true : fail("close and open again");
  };
  bool ok = timer.Phase([&] {
    for (size_t i = 0; i < n; ++i) {
      InsertRecord(block, refs[i], w.records[i]);
      if (IsamSuccess) InsertKey(block, 1, refs[i], KeyString(w.patients[i].name_key));
      if (IsamSuccess) InsertKey(block, 2, refs[i], KeyString(w.patients[i].provider));
      if (!IsamSuccess) return fail("insert");
    }
    return reopen();
  });
  ok = ok && timer.Phase([&] {
    for (size_t i : w.find_order) {
      RecordRef ref = 0;
      FindExactKey(block, 1, ref, KeyString(w.patients[i].name_key));
      if (IsamSuccess) ReadRecord(block, ref, buffer);
      if (!IsamSuccess || ref != refs[i]) return fail("find");
    }
    return true;
  });
  ok = ok && timer.Repeated([&] {
    ResetKeyCursor(block, 1);
    size_t seen = 0;
    for (;; ++seen) {
      RecordRef ref = 0;
      KeyString value;
      StepToNextKey(block, 1, ref, value);
      if (!IsamSuccess) break;
    }
    return IsamError == kErrNoNextKey && seen == n ? true : fail("step through key 1");
  });
  ok = ok && timer.Repeated([&] {
    RecordRef ref = 0;
    KeyString value(kRangeProvider);
    in_range = 0;
    for (FindKeyAtLeast(block, 2, ref, value); IsamSuccess && value == KeyString(kRangeProvider);
         StepToNextKey(block, 2, ref, value)) {
      ReadRecord(block, ref, buffer);
      if (!IsamSuccess) return fail("read in the provider range");
      ++in_range;
    }
    return true;
  });
  ok = ok && timer.Phase([&] {
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint8_t> changed = w.records[i];
      changed[kRewriteOffset] ^= 0x5A;
      WriteRecord(block, refs[i], changed);
      if (!IsamSuccess) return fail("rewrite");
    }
    return reopen();
  });
  ok = ok && timer.Phase([&] {
    for (size_t i = 0; i < n; i += 2) {
      RemoveKey(block, 1, refs[i], KeyString(w.patients[i].name_key));
      if (IsamSuccess) RemoveKey(block, 2, refs[i], KeyString(w.patients[i].provider));
      if (IsamSuccess) RemoveRecord(block, refs[i]);
      if (!IsamSuccess) return fail("remove");
    }
    CloseKeyedFile(block);
    return IsamSuccess ? true : fail("close");
  });
  if (!ok && block != nullptr) CloseKeyedFile(block);
  keyfile::EraseKeyedFile(kEngineFile);
  return ok;
}

// The guarantees SQLite runs under, as pragmas run before the tables are made.
struct SqliteMode {
  const char* name;
  const char* pragmas;
};

// Engine normal mode's guarantees: the lock held for the session, no journal
// on the disk, nothing forced to the disk.
constexpr SqliteMode kSqliteMemoryJournal = {
    "SQLite", "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;"};
constexpr SqliteMode kSqliteWal = {
    "WAL", "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"};
constexpr SqliteMode kSqliteBigPages = {
    "8 KiB pages",
    "PRAGMA page_size=8192; PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=MEMORY; "
    "PRAGMA synchronous=OFF;"};
// Save mode's: every operation on the disk before it returns.
constexpr SqliteMode kSqliteFull = {
    "SQLite",
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"};

class Sqlite {
 public:
  ~Sqlite() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  bool Open(const SqliteMode& mode, int64_t cache_kib, std::string& failure) {
    std::filesystem::remove(kSqliteFile);
    if (sqlite3_open(kSqliteFile, &db_) != SQLITE_OK) return Fail(failure);
    const std::string setup = std::string(mode.pragmas) + " PRAGMA cache_size=-" +
                              std::to_string(cache_kib) +
                              "; CREATE TABLE patients(ref INTEGER PRIMARY KEY, name BLOB NOT NULL "
                              "UNIQUE, prov BLOB NOT NULL, data BLOB NOT NULL);"
                              "CREATE INDEX patients_prov ON patients(prov);";
    return Exec(setup.c_str(), failure);
  }
  bool Exec(const char* sql, std::string& failure) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(failure);
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
    statements_.push_back(s);
    return s;
  }
  bool Fail(std::string& failure) {
    failure = std::string(kSqliteFile) +
              ": SQLite: " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open");
    return false;
  }
  void Close() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

void BindText(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_blob(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// With `all_phases` false only the insert runs, all in one transaction.
bool RunSqlite(const Workload& w, const SqliteMode& mode, int64_t cache_kib, bool all_phases,
               Times& times, std::string& failure) {
  Sqlite db;
  if (!db.Open(mode, cache_kib, failure)) return false;
  sqlite3_stmt* insert = db.Prepare("INSERT INTO patients(ref, name, prov, data) VALUES(?,?,?,?)");
  sqlite3_stmt* find = db.Prepare("SELECT ref, data FROM patients WHERE name = ?");
  sqlite3_stmt* step = db.Prepare("SELECT name, ref FROM patients ORDER BY name");
  sqlite3_stmt* range = db.Prepare("SELECT ref, data FROM patients WHERE prov = ? ORDER BY ref");
  sqlite3_stmt* rewrite = db.Prepare("UPDATE patients SET data = ? WHERE ref = ?");
  sqlite3_stmt* remove = db.Prepare("DELETE FROM patients WHERE ref = ?");
  if (!insert || !find || !step || !range || !rewrite || !remove) return db.Fail(failure);
  const size_t n = w.patients.size();
  std::vector<uint8_t> buffer(kfutil::kPatientRecordLength);
  auto run = [&](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || db.Fail(failure);
  };
  Timer timer(times);
  bool ok = timer.Phase([&] {
    if (!all_phases && !db.Exec("BEGIN", failure)) return false;
    for (size_t i = 0; i < n; ++i) {
      sqlite3_bind_int64(insert, 1, static_cast<int64_t>(i) + 1);
      BindText(insert, 2, w.patients[i].name_key);
      BindText(insert, 3, w.patients[i].provider);
      sqlite3_bind_blob(insert, 4, w.records[i].data(), static_cast<int>(w.records[i].size()),
                        SQLITE_STATIC);
      if (!run(insert)) return false;
    }
    return all_phases || db.Exec("COMMIT", failure);
  });
  if (!all_phases) return ok;
  ok = ok && timer.Phase([&] {
    for (size_t i : w.find_order) {
      BindText(find, 1, w.patients[i].name_key);
      if (sqlite3_step(find) != SQLITE_ROW) return db.Fail(failure);
      const void* data = sqlite3_column_blob(find, 1);
      std::copy_n(static_cast<const uint8_t*>(data), buffer.size(), buffer.begin());
      sqlite3_reset(find);
    }
    return true;
  });
  ok = ok && timer.Repeated([&] {
    size_t seen = 0;
    while (sqlite3_step(step) == SQLITE_ROW) {
      sqlite3_column_blob(step, 0);
      sqlite3_column_int64(step, 1);
      ++seen;
    }
    sqlite3_reset(step);
    return seen == n || db.Fail(failure);
  });
  ok = ok && timer.Repeated([&] {
    const std::string provider = kRangeProvider;  // bound without a copy: it must outlive the scan
    BindText(range, 1, provider);
    while (sqlite3_step(range) == SQLITE_ROW) {
      const void* data = sqlite3_column_blob(range, 1);
      std::copy_n(static_cast<const uint8_t*>(data), buffer.size(), buffer.begin());
    }
    sqlite3_reset(range);
    return true;
  });
  ok = ok && timer.Phase([&] {
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint8_t> changed = w.records[i];
      changed[kRewriteOffset] ^= 0x5A;
      sqlite3_bind_blob(rewrite, 1, changed.data(), static_cast<int>(changed.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int64(rewrite, 2, static_cast<int64_t>(i) + 1);
      if (!run(rewrite)) return false;
    }
    return true;
  });
  ok = ok && timer.Phase([&] {
    for (size_t i = 0; i < n; i += 2) {
      sqlite3_bind_int64(remove, 1, static_cast<int64_t>(i) + 1);
      if (!run(remove)) return false;
    }
    db.Close();
    return true;
  });
  for (const char* file : kSqliteFiles) std::filesystem::remove(file);
  return ok;
}

// One table: the engine's time of each phase and the share of it in its own
// code, then each SQLite mode's time and its ratio to the engine's (above
// 1: the engine is faster).
void PrintSet(const char* title, const Times& engine, const std::vector<const SqliteMode*>& modes,
              const std::vector<Times>& sqlite) {
  std::printf("\n%s\n%-36s %10s %7s", title, "phase", "engine s", "user");
  for (const SqliteMode* mode : modes) {
    const std::string name = mode->name;
    std::printf(" %14s %8s", (name + " s").c_str(), "ratio");
  }
  std::printf("\n");
  for (int i = 0; i < kPhaseCount; ++i) {
    const double seconds = engine.seconds[i];
    std::printf("%-36s %10.4f %6.0f%%", kPhases[i], seconds,
                seconds > 0 ? 100 * engine.user[i] / seconds : 0.0);
    for (const Times& times : sqlite) {
      std::printf(" %14.4f %8.2f", times.seconds[i],
                  seconds > 0 ? times.seconds[i] / seconds : 0.0);
    }
    std::printf("\n");
  }
}

double LoadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

int Wrong(const std::string& text) {
  std::fprintf(stderr, "kfbench: %s\n%s", text.c_str(), kUsage);
  return 2;
}

// A patient count from the command line, or a message naming it.
bool Count(const char* what, const char* text, long& value, std::string& wrong) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  const bool number = end != text && *end == '\0' && errno == 0;
  if (number && value >= kMinPatients && value <= kMaxPatients) return true;
  if (number && value > kMaxPatients) {
    wrong = std::string(what) + " " + text +
            " would make a data file larger than the 2 GiB a DOS file can hold: at most " +
            std::to_string(kMaxPatients) + " patients of " +
            std::to_string(kfutil::kPatientRecordLength) + " bytes";
    return false;
  }
  wrong = std::string(what) + " '" + text + "' is not a whole number from " +
          std::to_string(kMinPatients) + " to " + std::to_string(kMaxPatients);
  return false;
}

int Present(const char* file) {
  std::printf(
      "kfbench: %s exists; kfbench makes and removes its own files under that name, "
      "so it runs only where none of them is\n",
      file);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  long count = 100'000;
  long durable = -1;
  std::string wrong;
  if (argc > 3) return Wrong(std::string("unexpected argument '") + argv[3] + "'");
  if ((argc > 1 && !Count("PATIENTS", argv[1], count, wrong)) ||
      (argc > 2 && !Count("DURABLE_PATIENTS", argv[2], durable, wrong))) {
    return Wrong(wrong);
  }
  if (durable < 0) durable = std::min(count, 5000L);
  // The run replaces and removes its files: someone else's are left alone.
  for (const char* file : kEngineFiles) {
    uint8_t attr = 0;
    if (pc::DosGetAttr(file, attr) == 0) return Present(file);
  }
  for (const char* file : kSqliteFiles) {
    if (std::filesystem::exists(std::filesystem::symlink_status(file))) return Present(file);
  }

  keyfile::InitKeyedFiles(false);
  // The practice program's cache: the heap but 5000 bytes.
  const int buffers = keyfile::ReserveBufferPages(5000);
  if (buffers == 0) {
    std::printf("kfbench: no heap for the page cache\n");
    return 1;
  }
  constexpr int64_t kBufferBytes = 2451;
  const int64_t cache_kib = std::max<int64_t>(1, buffers * kBufferBytes / 1024);
  std::printf("kfbench: %ld patients of %d bytes; engine cache %d buffers, SQLite cache %ld KiB\n",
              count, kfutil::kPatientRecordLength, buffers, static_cast<long>(cache_kib));

  const double load_before = LoadAverage();
  std::string failure;
  int32_t in_range = 0;
  const Workload w = MakeWorkload(static_cast<int32_t>(count));
  const std::vector<const SqliteMode*> normal_modes = {&kSqliteMemoryJournal, &kSqliteWal,
                                                       &kSqliteBigPages};
  Times engine, reference;
  std::vector<Times> sqlite(normal_modes.size());
  bool ok = RunEngine(w, false, engine, failure, in_range);
  for (size_t i = 0; ok && i < normal_modes.size(); ++i) {
    ok = RunSqlite(w, *normal_modes[i], cache_kib, true, sqlite[i], failure);
  }
  if (!ok || !RunSqlite(w, kSqliteMemoryJournal, cache_kib, false, reference, failure)) {
    std::printf("kfbench: %s\n", failure.c_str());
    return 1;
  }
  std::printf("provider \"3 \" holds %d patients\n", in_range);
  PrintSet(
      "engine normal mode | SQLite locking_mode=EXCLUSIVE, journal_mode=MEMORY, synchronous=OFF, "
      "one transaction per statement; WAL: journal_mode=WAL; 8 KiB pages: page_size=8192",
      engine, normal_modes, sqlite);
  std::printf("%-36s %10s %7s %14.4f %8.2f\n", "reference: SQLite insert, 1 transaction", "", "",
              reference.seconds[0], reference.seconds[0] / engine.seconds[0]);

  const Workload d = MakeWorkload(static_cast<int32_t>(durable));
  Times engine_save;
  std::vector<Times> sqlite_full(1);
  if (!RunEngine(d, true, engine_save, failure, in_range) ||
      !RunSqlite(d, kSqliteFull, cache_kib, true, sqlite_full[0], failure)) {
    std::printf("kfbench: %s\n", failure.c_str());
    return 1;
  }
  char title[200];
  std::snprintf(title, sizeof title,
                "engine save mode | SQLite locking_mode=EXCLUSIVE, synchronous=FULL, rollback "
                "journal (%ld patients)",
                durable);
  PrintSet(title, engine_save, {&kSqliteFull}, sqlite_full);
  std::printf(
      "\nratio: SQLite's time over the engine's (above 1: the engine is faster); user: the "
      "share of the engine's time spent in its own code, the rest in the kernel's file calls and "
      "waiting for the disk\n");
  std::printf("load average (1 minute) on %u cores: %.1f before, %.1f after\n",
              std::thread::hardware_concurrency(), load_before, LoadAverage());
  keyfile::ReleaseBufferPages();
  return 0;
}
