#include "shell/dispatch.h"

#include <algorithm>
#include <iterator>

namespace shell {
namespace {

using enum Feature;
using enum FeatureWindow;
constexpr std::nullopt_t kKeep = std::nullopt;

// clang-format off
constexpr DispatchEntry kTable[] = {
    // View Patient Accounts: the last-ten-transactions view.
    {3,  kMainCleared, kPatientModule, 4,  95,    false},
    {4,  kMainCleared, kPatientModule, 24, kKeep, true},
    {5,  kMainCleared, kPatientModule, 25, kKeep, true},
    // Post Patient Accounts.
    {7,  kMain, kPatientModule, 4,  10,    kKeep},
    {8,  kMain, kPatientModule, 22, kKeep, kKeep},
    // Enter Treatment Dates.
    {11, kMain, kPatientModule, 4,  5,     kKeep},
    {12, kMain, kPatientModule, 23, kKeep, kKeep},
    {20, kMain, kTerminalProgram, kKeep, kKeep, kKeep},
    {23, kNone, kNoteKeeper,      kKeep, kKeep, kKeep},
    // Patients.
    {25, kMain, kPatientModule, 2, kKeep, kKeep},
    {26, kMain, kPatientModule, 3, kKeep, kKeep},
    {27, kMain, kPatientModule, 1, kKeep, kKeep},
    {28, kMain, kPatientModule, 4, 11,    kKeep},
    {29, kMain, kPatientModule, 4, 13,    kKeep},
    {32, kMain, kPatientModule, 0, kKeep, kKeep},
    {33, kMain, kPatientModule, 9, kKeep, kKeep},
    // Insurance Billings.
    {37, kMain, kPatientModule, 8, kKeep, kKeep},
    {38, kMain, kPatientModule, 4, 87,    kKeep},
    {39, kMain, kChampusNotice, kKeep, kKeep, kKeep},
    {43, kNone, kHcfaLayout,    kKeep, kKeep, kKeep},
    // Super Bill.
    {46, kMain, kPatientModule, 89, kKeep, kKeep},
    {47, kMain, kPatientModule, 4,  90,    kKeep},
    // EZ Office Forms.
    {60, kNone, kIntakeForm,  kKeep, kKeep, kKeep},
    {61, kNone, kReleaseForm, kKeep, kKeep, kKeep},
    // Therapists.
    {78, kMain, kTherapistModule, 3, kKeep, kKeep},
    {79, kMain, kTherapistModule, 1, kKeep, kKeep},
    {80, kMain, kTherapistModule, 0, kKeep, kKeep},
    {83, kMain, kDropToDos,   kKeep, kKeep, kKeep},
    {88, kNone, kReturnToExit, kKeep, kKeep, kKeep},
};
// clang-format on

}  // namespace

const DispatchEntry* FindDispatch(int key) {
  auto it = std::find_if(std::begin(kTable), std::end(kTable),
                         [key](const DispatchEntry& entry) { return entry.key == key; });
  return it == std::end(kTable) ? nullptr : &*it;
}

}  // namespace shell
