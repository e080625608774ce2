// PrnFile: the print job on the printer PRN to which the patient module's
// forms print. The caller opens it before a form or a run of forms and
// closes it afterwards; the forms write through PrnWrite.
#pragma once

#include <cstdint>
#include <string_view>

namespace patients {

// The DOS error of the first failed write since the job was opened; 0 none.
extern uint16_t PrnIoResult;

// Starts a job; false when the printer cannot be used (then nothing is open).
bool OpenPrnFile();
// Appends to the job, unless an earlier write of it failed.
void PrnWrite(std::string_view bytes);
// Ends the job; false when it or a write of it failed.
bool ClosePrnFile();
// True when nothing has been written to the job yet, or the last byte was a
// line feed or a form feed: the print head is at the start of a line.
bool PrnAtLineStart();

}  // namespace patients
