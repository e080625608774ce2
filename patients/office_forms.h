// The office's two forms printed from templates in the current directory:
// the release-of-information letter (release.frm) under the provider's
// letterhead, and the patient intake form (PTINTAKE.FRM) as it stands. Each
// is one print job; neither needs a patient record.
#pragma once

namespace patients {

// The letterhead, then template lines 1 to 38 with line 10 replaced by the
// provider's name line, line 39 replaced by the signature block (name line,
// "Date", licence number); later lines are not printed. Ends with a form feed.
void PrintReleaseForm();
// Every template line, with a form feed and line end after each 55 lines and
// at the end.
void PrintIntakeForm();

}  // namespace patients
