#include "patients/office_forms.h"

#include <string>
#include <string_view>

#include "patients/form_template.h"
#include "patients/practice_screen.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/provider_record.h"
#include "platform/pc/clock.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

constexpr int kReleaseNameLine = 10;
constexpr int kReleaseSignatureLine = 39;
constexpr int kIntakeLinesPerPage = 55;
constexpr int kTemplateErrorMs = 5000;

// `label` and the DOS error at the cursor, for five seconds.
void ShowTemplateError(std::string_view label, uint16_t error) {
  pc::WriteLine(std::string(label) + std::to_string(error));
  pc::Delay(kTemplateErrorMs);
}

// Opens the template, or shows the error and gives false.
bool OpenTemplate(FormTemplate& form, std::string_view name, std::string_view label) {
  const uint16_t error = form.Open(name);
  if (error != 0) ShowTemplateError(label, error);
  return error == 0;
}

// Runs `print` as one print job; `print` gives false when it printed nothing.
// A printer that cannot be used, or a job whose bytes did not all reach it,
// is reported; the job is ended on every path, and nothing is submitted when
// nothing was printed.
template <class Print>
void PrintJob(Print print) {
  CheckPrinter();
  SetPatientColours();
  if (!OpenPrnFile()) {
    ShowPrinterError();
    return;
  }
  const bool printed = print();
  if (!ClosePrnFile() && printed) ShowPrinterError();
}

}  // namespace

void PrintReleaseForm() {
  PrintJob([] {
    FormTemplate form;
    if (!OpenTemplate(form, "release.frm", "Error = ")) return false;
    PrintReleaseLetterhead();
    const std::string name_line = ProviderNameLine();
    std::string line;
    for (int number = 1; form.ReadLine(line); ++number) {
      if (number == kReleaseNameLine) {
        PrnWrite(name_line + ".");
      } else if (number == kReleaseSignatureLine) {
        PrnWrite(name_line);
        PrintAt(61, "Date");
        PrintLineEnd();
        PrnWrite("License:");
        PrintAt(11, ActiveProvider.LicenseNumber.View());
      } else if (number < kReleaseSignatureLine) {
        PrnWrite(line);
      } else {
        continue;
      }
      PrintLineEnd();
    }
    PrintFormFeed();
    // A template that breaks off is told, after the form it gave is ended.
    if (form.Error() != 0) ShowTemplateError("Error = ", form.Error());
    return true;
  });
}

void PrintIntakeForm() {
  PrintJob([] {
    FormTemplate form;
    if (!OpenTemplate(form, "PTINTAKE.FRM", "Error Code = ")) return false;
    std::string line;
    for (int on_page = 0; form.ReadLine(line);) {
      PrnWrite(line);
      PrintLineEnd();
      if (++on_page == kIntakeLinesPerPage) {
        PrintFormFeed();
        PrintLineEnd();
        on_page = 0;
      }
    }
    PrintFormFeed();
    PrintLineEnd();
    if (form.Error() != 0) ShowTemplateError("Error Code = ", form.Error());
    return true;
  });
}

}  // namespace patients
