// The standard claim form: an insurance claim for one patient on plain
// paper, with its own labels. The provider's letterhead, the patient and
// insured block, the two authorisation lines with their signature rules, the
// physician block with the dates, the diagnoses and the eight treatment
// lines, the total and the balance, and the provider's identification at
// the foot. It prints CurrentPatient with ActiveProvider's data to the open
// PrnFile and writes nothing on the screen.
#pragma once

namespace patients {

// The claim of CurrentPatient, to the open PrnFile.
void PrintStandardClaim();

}  // namespace patients
