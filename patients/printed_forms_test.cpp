// The printed forms byte for byte: each form for each fixture record against
// its golden .prn file and the page grid rendered from it (tests/golden/forms,
// NAME.prn and NAME.txt), the positions of the forms' line tables
// (tests/data/form_line_tables.tsv) against the rendered page, and the
// faults of the forms' older text that the goldens must not bring back.
//
// ZEB_UPDATE_GOLDENS=1 writes the golden files instead of comparing them;
// the normal run never writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "patients/form_fixtures.h"
#include "patients/hcfa1500.h"
#include "patients/practice_state.h"
#include "patients/prn_file.h"
#include "patients/standard_claim.h"
#include "patients/statement.h"
#include "platform/pc/headless.h"
#include "tools/prnpage/prn_page.h"

namespace patients {
namespace {

namespace fx = form_fixtures;

// Every job of this process goes to one file, emptied before each form.
const std::string& PrintFile() {
  static const std::string path = [] {
    std::string p = ::testing::TempDir() + "forms_test_" + std::to_string(getpid()) + ".prn";
    setenv("ZEB_PRN", p.c_str(), 1);
    return p;
  }();
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Form {
  const char* name;
  void (*print)();
};

constexpr Form kForms[] = {
    {"statement", PrintStatement},
    {"standard_claim", PrintStandardClaim},
    {"hcfa_old", PrintHcfa1500Old},
    {"hcfa_1290", PrintHcfa1500V1290},
};

class PrintedFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(PrintFile());
    AlignmentDone = true;
  }
  void TearDown() override { std::filesystem::remove(PrintFile()); }

  // The bytes `form` prints for the fixture.
  std::string Print(void (*form)(), const PatientRecord& patient, const ProviderRecord& provider) {
    CurrentPatient = patient;
    ActiveProvider = provider;
    EXPECT_TRUE(OpenPrnFile());
    form();
    EXPECT_TRUE(ClosePrnFile());
    std::string bytes = ReadAll(PrintFile());
    std::filesystem::remove(PrintFile());
    return bytes;
  }

  pc::Headless machine;
};

// The offset, line and column of the first byte where two prints differ.
std::string FirstDifference(const std::string& want, const std::string& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  int line = 1, column = 1;
  for (size_t j = 0; j < i; ++j) {
    if (got[j] == '\n') ++line;
    column = got[j] == '\r' || got[j] == '\n' ? 1 : column + 1;
  }
  return "first difference at byte " + std::to_string(i) + " (printed line " +
         std::to_string(line) + ", column " + std::to_string(column) + ")";
}

TEST_F(PrintedFormsTest, EveryFormOfEveryFixtureMatchesItsGolden) {
  const bool update = std::getenv("ZEB_UPDATE_GOLDENS") != nullptr;
  for (const fx::Fixture& fixture : fx::AllFixtures()) {
    for (const Form& form : kForms) {
      const std::string name = std::string(form.name) + "_" + fixture.name;
      SCOPED_TRACE(name);
      if (HasChargesBeyondForm(fixture.patient)) machine.PushKeys(" ");
      const std::string got = Print(form.print, fixture.patient, fixture.provider);
      const std::string path = std::string(ZEB_PRINT_GOLDEN_DIR) + "/" + name;
      const prnpage::Printout page = prnpage::Render(got);
      if (update) {
        WriteAll(path + ".prn", got);
        WriteAll(path + ".txt", prnpage::Grid(page));
        continue;
      }
      const std::string want = ReadAll(path + ".prn");
      EXPECT_TRUE(want == got) << path << ".prn: " << FirstDifference(want, got);
      EXPECT_EQ(ReadAll(path + ".txt"), prnpage::Grid(page)) << path << ".txt";
      // One page, and nothing struck over or past the edge but the rules of
      // the letterhead, whose line the statement and the standard claim
      // carry on past column 80.
      EXPECT_EQ(page.pages.size(), 1u);
      for (const prnpage::Problem& problem : page.problems) {
        const bool rule_line = problem.kind == prnpage::Problem::kPastColumn80 &&
                               problem.line == 5 &&
                               (form.print == PrintStatement || form.print == PrintStandardClaim);
        EXPECT_TRUE(rule_line) << prnpage::Describe(problem);
      }
    }
  }
}

// The forms' line tables, transcribed for the office fixture: every item at
// its line and column, and nothing else on the page.
TEST_F(PrintedFormsTest, OfficeFormsStandWhereTheLineTablesPutThem) {
  std::map<std::string, std::vector<std::string>> expected;
  std::ifstream table(std::string(ZEB_FORMS_DATA_DIR) + "/form_line_tables.tsv");
  ASSERT_TRUE(table);
  std::string row;
  while (std::getline(table, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    std::string form, line, column, text;
    std::getline(fields, form, '\t');
    std::getline(fields, line, '\t');
    std::getline(fields, column, '\t');
    std::getline(fields, text);
    std::vector<std::string>& page = expected[form];
    const size_t l = std::stoul(line), c = std::stoul(column);
    if (page.size() < l) page.resize(l);
    std::string& printed = page[l - 1];
    if (printed.size() < c - 1 + text.size()) printed.resize(c - 1 + text.size(), ' ');
    printed.replace(c - 1, text.size(), text);
  }
  ASSERT_EQ(expected.size(), std::size(kForms));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const prnpage::Printout page =
        prnpage::Render(Print(form.print, fx::Office(), fx::OfficeProvider()));
    ASSERT_EQ(page.pages.size(), 1u);
    const std::vector<std::string>& want = expected[form.name];
    std::vector<std::string> got = page.pages[0];
    while (got.size() > want.size() && got.back().empty()) got.pop_back();
    ASSERT_EQ(got.size(), want.size());
    for (size_t l = 0; l < want.size(); ++l) EXPECT_EQ(got[l], want[l]) << "line " << l + 1;
  }
}

}  // namespace
}  // namespace patients
