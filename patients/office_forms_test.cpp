#include "patients/office_forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "patients/form_fixtures.h"
#include "patients/provider_record.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/headless.h"
#include "tools/prnpage/prn_golden.h"
#include "tools/prnpage/prn_page.h"

namespace patients {
namespace {

class OfficeFormsTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    unsetenv("ZEB_PRN");  // PRN.OUT in the test folder
    ActiveProvider = ProviderRecord{};
    ActiveProvider.FirstName.Assign("Margaret");
    ActiveProvider.LastName.Assign("Okafor-Lindqvist");  // cut to 15
    ActiveProvider.Title.Assign("LCSW");
    ActiveProvider.Address.Assign("400 Harbor View Rd, Ste 2");
    ActiveProvider.City.Assign("Port Alden");
    ActiveProvider.State.Assign("ME");
    ActiveProvider.ZipCode.Assign("04101-2210");
    ActiveProvider.Telephone.Assign("207-555-0148");
    ActiveProvider.LicenseNumber.Assign("LC-0042197");
  }
  void TearDown() override {
    unsetenv("ZEB_PRN");
    DosTestDir::TearDown();
  }
  std::string Printed() { return HostText("PRN.OUT"); }
  void ShippedTemplate(const std::string& name) {
    std::filesystem::copy_file(std::string(ZEB_FORM_TEMPLATE_DIR) + "/" + name, Host(name));
  }
  // The letterhead and the name line of the provider above.
  static constexpr std::string_view kLetterhead =
      "                         MARGARET OKAFOR-LINDQVIS, LCSW\r\n"
      "                            400 Harbor View Rd, Ste 2\r\n"
      "                            Port Alden ,ME 04101-2210\r\n"
      "                             Telephone  207-555-0148\r\n";
  static constexpr std::string_view kNameLine = "Margaret Okafor-Lindqvis, LCSW";
  pc::Headless machine;
};

void ExpectGolden(const std::string& name, const std::string& bytes) {
  EXPECT_EQ(prnpage::CheckPrintedGolden(ZEB_PRINT_GOLDEN_DIR, name, bytes), "");
}

TEST_F(OfficeFormsTest, ShippedTemplatesPrintAsTheGoldens) {
  // The provider of the other forms' goldens; the spooler test prints the
  // same.
  ActiveProvider = form_fixtures::OfficeProvider();
  ShippedTemplate("release.frm");
  ShippedTemplate("PTINTAKE.FRM");
  PrintReleaseForm();
  const std::string release = Printed();
  ExpectGolden("release_shipped", release);
  // Where the fill-ins land on the page: under the four letterhead lines,
  // template line 10 is page line 14 and line 39 page line 43.
  const prnpage::Printout page = prnpage::Render(release);
  EXPECT_TRUE(page.problems.empty());
  ASSERT_EQ(page.pages.size(), 1u);
  const std::vector<std::string>& lines = page.pages[0];
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(lines[13], "Anna Kowalski, PhD.");
  EXPECT_EQ(lines[42], "Anna Kowalski, PhD" + std::string(42, ' ') + "Date");
  EXPECT_EQ(lines[43], "License:  PSY-04417");

  std::filesystem::remove(Host("PRN.OUT"));
  PrintIntakeForm();
  const std::string intake = Printed();
  ExpectGolden("intake_shipped", intake);
  EXPECT_TRUE(prnpage::Render(intake).problems.empty());
  EXPECT_EQ(machine.Row(25), std::string(80, ' '));  // no message
}

// A template of `count` lines "Lnn", each ended by `end`.
std::string Numbered(int count, const std::string& end = "\r\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) text += (n < 10 ? "L0" : "L") + std::to_string(n) + end;
  return text;
}

TEST_F(OfficeFormsTest, ReleaseTemplateLengths) {
  // Line 10 becomes the name line, line 39 the signature block; nothing after
  // it is printed, and nothing of the two template lines themselves.
  std::string signature = std::string(kNameLine) + "\r" + std::string(60, ' ') + "Date\r\n" +
                          "License:\r" + std::string(10, ' ') + "LC-0042197\r\n";
  const auto lines = [](int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += (n < 10 ? "L0" : "L") + std::to_string(n) + "\r\n";
    return text;
  };
  const std::string named = std::string(kNameLine) + ".\r\n";
  struct Case {
    int count;
    std::string body;
  } cases[] = {
      {0, ""},
      {9, lines(1, 9)},
      {10, lines(1, 9) + named},
      {38, lines(1, 9) + named + lines(11, 38)},
      {39, lines(1, 9) + named + lines(11, 38) + signature},
      {45, lines(1, 9) + named + lines(11, 38) + signature},
  };
  for (const Case& c : cases) {
    HostFile("release.frm", Numbered(c.count));
    std::filesystem::remove(Host("PRN.OUT"));
    PrintReleaseForm();
    EXPECT_EQ(Printed(), std::string(kLetterhead) + c.body + "\f") << c.count << " lines";
  }
  EXPECT_TRUE(prnpage::Render(Printed()).problems.empty());
}

TEST_F(OfficeFormsTest, IntakeTemplatePagesOf55Lines) {
  const std::string page_end = "\f\r\n";
  struct Case {
    int count;
    std::string printed;
  } cases[] = {
      {0, page_end},
      {1, Numbered(1) + page_end},
      {55, Numbered(55) + page_end + page_end},  // an empty page follows
      {56, Numbered(55) + page_end + "L56\r\n" + page_end},
  };
  for (const Case& c : cases) {
    HostFile("PTINTAKE.FRM", Numbered(c.count));
    std::filesystem::remove(Host("PRN.OUT"));
    PrintIntakeForm();
    EXPECT_EQ(Printed(), c.printed) << c.count << " lines";
  }
}

TEST_F(OfficeFormsTest, TemplateBytesAreReadAsADosTextFile) {
  // Each template gives the intake form's lines; CR LF is what they print with.
  const std::string long_line(300, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::string printed;
  } cases[] = {
      {"LF line ends", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"lone CR ends a line", "one\rtwo\r\n", "one\r\ntwo\r\n"},
      {"last line without an end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"empty lines", "\r\n\r\n", "\r\n\r\n"},
      {"Ctrl-Z ends the file", "one\r\ntw\x1ao\r\nthree\r\n", "one\r\ntw\r\n"},
      {"300 characters", long_line + "\r\nnext\r\n", long_line.substr(0, 255) + "\r\nnext\r\n"},
      {"bytes that are not text",
       std::string("a\0b\x1b[2J\x07\xff\x80\x0c", 11) + "\r\n",
       std::string("a\0b\x1b[2J\x07\xff\x80\x0c", 11) + "\r\n"},
  };
  for (const Case& c : cases) {
    HostFile("PTINTAKE.FRM", c.text);
    std::filesystem::remove(Host("PRN.OUT"));
    PrintIntakeForm();
    EXPECT_EQ(Printed(), c.printed + "\f\r\n") << c.what;
  }
  // The release letter reads its template the same way.
  HostFile("release.frm", Numbered(12, "\n") + long_line);
  PrintReleaseForm();
  EXPECT_NE(Printed().find("L12\r\n" + long_line.substr(0, 255) + "\r\n\f"), std::string::npos);
}

TEST_F(OfficeFormsTest, MissingTemplateShowsTheErrorAndPrintsNothing) {
  struct Case {
    void (*form)();
    const char* message;
  } cases[] = {{PrintReleaseForm, "Error = 2"}, {PrintIntakeForm, "Error Code = 2"}};
  for (const Case& c : cases) {
    // The job would go to a command: nothing may start it.
    setenv("ZEB_PRN", ("|tee " + Host("JOB")).c_str(), 1);
    const uint64_t start = machine.VirtualMs();
    c.form();
    EXPECT_EQ(machine.VirtualMs() - start, 5000u);
    EXPECT_EQ(machine.Row(1).substr(0, std::string(c.message).size()), c.message);
    EXPECT_FALSE(std::filesystem::exists(Host("JOB")));
    EXPECT_EQ(machine.Row(25), std::string(80, ' '));  // no printer error
  }
  // A folder in the template's place cannot be read either.
  std::filesystem::create_directory(Host("release.frm"));
  PrintReleaseForm();
  EXPECT_FALSE(std::filesystem::exists(Host("JOB")));
}

TEST_F(OfficeFormsTest, APrinterThatFailsIsTold) {
  ShippedTemplate("release.frm");
  ShippedTemplate("PTINTAKE.FRM");
  for (const char* target : {"|false", "/nonexistent-zeb-folder/PRN.OUT"}) {
    setenv("ZEB_PRN", target, 1);
    for (void (*form)() : {PrintReleaseForm, PrintIntakeForm}) {
      if (target[0] == '/') {  // the printer check warns first; Esc overrides it
        machine.PushKey(pc::key::kEsc);
        machine.PushKeys("x");
      }
      machine.PushDump();
      machine.PushKeys(" ");
      form();
      EXPECT_EQ(machine.PendingSteps(), 0u) << target;
      EXPECT_NE(machine.Dumps().back().find(" Printer error.  Press any key."), std::string::npos)
          << target;
    }
  }
}

}  // namespace
}  // namespace patients
