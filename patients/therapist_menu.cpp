/*
 * Looks the signed-on provider up in the therapist file and runs the therapist list, narrowed to
 * that provider. ProviderTemplate builds the pattern for both from CurrentProvNum: the browse
 * filter keeps it in TherapistFilterTemplate, and SelectActiveProvider tests the record it finds
 * against it. The list is given functions from here to build rows, to word the mode line and to
 * run the flow that MenuAction chooses. Both entries begin with StartTherapistModule, which sets
 * the colours and resets the list position.
 */
#include "patients/therapist_menu.h"

#include <array>

#include "keyfile/browser/browse.h"
#include "keyfile/status.h"
#include "patients/practice_input.h"
#include "patients/practice_list.h"
#include "patients/practice_state.h"
#include "patients/sign_on.h"
#include "patients/text_helpers.h"
#include "patients/therapist_file.h"
#include "platform/pc/keyboard.h"

namespace patients {
namespace {

using keyfile::IsamSuccess;
using keyfile::KeyString;
using keyfile::RecordRef;
using ProviderBytes = std::array<uint8_t, kRecordSize<ProviderRecord>>;

// The headings start where FormatTherapistRow puts its columns, at offsets 0, 6, 26, 37, 57, 71
// and 74, so a width changed there must be changed here too.
constexpr std::string_view kListHeader =
    "Prov# Name                Title      Office Address      City          ST Phone";

ProviderBytes ListRecord;
ProviderRecord TherapistFilterTemplate;

void ReadFrom(std::span<const uint8_t> bytes, ProviderRecord& record) {
  ReadRecordBytes<ProviderRecord>(bytes.first<kRecordSize<ProviderRecord>>(), record);
}

// The fields the list filter and the template match compare, in order.
template <class F>
bool AllMatch(const ProviderRecord& t, const ProviderRecord& r, F match) {
  return match(t.FirstName.View(), r.FirstName.View()) &&
         match(t.LastName.View(), r.LastName.View()) && match(t.Title.View(), r.Title.View()) &&
         match(t.Address.View(), r.Address.View()) && match(t.City.View(), r.City.View()) &&
         match(t.State.View(), r.State.View()) && match(t.ProvNum.View(), r.ProvNum.View()) &&
         match(t.Telephone.View(), r.Telephone.View());
}

// Reads the record behind a key and keeps it when it fits TherapistFilterTemplate. The locked flag
// picks between the two read calls, and a record that cannot be read is left out.
bool TherapistFilterHook(keyfile::FileBlock* block, int16_t, RecordRef ref, KeyString&,
                         bool locked) {
  ProviderBytes bytes{};
  if (locked) {
    keyfile::ReadRecord(block, ref, bytes);
  } else {
    keyfile::ReadRecordDirect(block, ref, bytes);
  }
  if (!IsamSuccess) return false;
  ProviderRecord record;
  ReadFrom(bytes, record);
  return AllMatch(TherapistFilterTemplate, record, PrefixMatch);
}

// The bar and the known bounds go against the filter: both off while it is on, both on again
// without it.
void SetTherapistFilter(bool on) {
  if (on) {
    keyfile::SetBrowseFilter(TherapistFilterHook);
  } else {
    keyfile::ClearBrowseFilter();
  }
  keyfile::BrowseBarShown = !on;
  keyfile::BrowseKnownBounds = !on;
}

ProviderRecord ProviderTemplate() {
  ProviderRecord pattern;
  ClearProviderRecord(pattern);
  pattern.ProvNum.Assign(CurrentProvNum);
  return pattern;
}

void FilterTherapistsByProvider() {
  if (keyfile::BrowseFilterOn()) SetTherapistFilter(false);
  const ProviderRecord pattern = ProviderTemplate();
  ProviderRecord empty;
  ClearProviderRecord(empty);
  // With an empty CurrentProvNum the pattern equals a cleared record, and the list stays without a
  // filter.
  if (ProviderRecordsEqual(pattern, empty)) return;
  TherapistFilterTemplate = pattern;
  SetTherapistFilter(true);
}

void BuildTherapistRow(keyfile::BrowserRow& row, int16_t, std::span<uint8_t> record, uint16_t) {
  if (row.ref == -1) {
    row.line = LockedRowLine();
    return;
  }
  ProviderRecord therapist;
  ReadFrom(record, therapist);
  row.line = FormatTherapistRow(therapist).substr(0, keyfile::kBrowseLineMax);
}

// ProviderTemplate fills only ProvNum, so the search runs on key 2. It finds the first key at or
// above the number, which may be another provider's: with 03 and 07 on file, looking for 05 lands
// on 07. The template match then turns that record down and clears ProviderVerified.
void SelectActiveProvider() {
  const ProviderRecord pattern = ProviderTemplate();
  ProviderRecord empty;
  ClearProviderRecord(empty);
  if (ProviderRecordsEqual(pattern, empty)) return;
  const int16_t k = pattern.LastName.Length() > 0 ? 1 : 2;
  KeyString key = MakeTherapistKey(pattern, k);
  RecordRef ref = 0;
  keyfile::FileBlock* block = TherapistFile.Block();
  if (!TherapistFile.Retry([&] { keyfile::FindKeyAtLeast(block, k, ref, key); }, false)) {
    // Finding no key at or above the number is the plain not-found case and shows no error.
    if (!TherapistFile.gave_up && keyfile::IsamError != keyfile::kErrNoKeyAtLeast) {
      ShowIsamError(keyfile::IsamError, TherapistColours);
    }
    return;
  }
  ProviderBytes bytes{};
  if (!TherapistFile.Retry([&] { keyfile::ReadRecord(block, ref, bytes); }, false) &&
      TherapistFile.gave_up) {
    return;
  }
  ProviderRecord record;
  ReadFrom(bytes, record);
  TherapistListRef = ref;
  TherapistListKey = MakeTherapistKey(record, TherapistListKeyNumber);
  if (!TherapistMatchesTemplate(pattern, record)) {
    ProviderVerified = false;
    return;
  }
  ActiveProvider = record;
  ProviderVerified = true;
  WelcomeUser();
}

// The sign-on look-up shows its questions and errors in the therapist
// colours too, so they are set by both entries.
void StartTherapistModule() {
  SetTherapistColours();
  pc::SetBreakCheck(true);
  TherapistEditBuffer.ProvNum.Assign(CurrentProvNum);
  TherapistListRef = 0;
  TherapistListKeyNumber = 1;
  TherapistListKey = KeyString();
  keyfile::BrowseKnownBounds = true;
}

AfterSelect RunTherapistMode(bool forced_add) {
  // A forced add comes from an empty list, so there is no row in ListRecord to decode.
  if (!forced_add) ReadFrom(ListRecord, TherapistEditBuffer);
  switch (MenuAction) {
    case 0:
      RunTherapistRebuild();
      // 7 has no case of its own here, so the next selection does not rebuild again.
      MenuAction = 7;
      break;
    case 1:
      ModifyTherapist();
      break;
    case 2: {
      // An add that an empty list forced and that stored nothing asks before
      // it is forced again, so that the list can be left without adding.
      bool stored = AddTherapist();
      while (forced_add && !stored) {
        if (!AskYesNoLine("There are no records. Add one?", TherapistColours)) {
          return AfterSelect::kLeave;
        }
        stored = AddTherapist();
      }
      if (!keyfile::BrowseFilterOn()) FilterTherapistsByProvider();
      return AfterSelect::kStayAtTop;
    }
    case 3:
      DeleteTherapist();
      break;
    default:
      break;
  }
  return AfterSelect::kStay;
}

// The cases must stay in step with the switch in RunTherapistMode; other values give an empty
// line.
std::string_view TherapistModeLine() {
  switch (MenuAction) {
    case 1:
      return " Therapist Modification Mode - Highlight Name and Press Enter     Esc=Quit";
    case 2:
      return " Add Therapist Record Mode - Press Enter to Begin a New Record    Esc=Quit";
    case 3:
      return " Therapist Deletion Mode - Highlight Name and Press Enter         Esc=Quit";
    case 0:
      return " Rebuild Therapist Database - Use After Deleting Records          Esc=Quit";
    default:
      return {};
  }
}

}  // namespace

// Each column but the last is padded or cut, so the next one starts at a fixed place: "Smith, Ann"
// has 10 characters and gets 9 blanks. Telephone keeps its own length, and BuildTherapistRow
// limits the whole row.
std::string FormatTherapistRow(const ProviderRecord& r) {
  return PadCut(r.ProvNum.View(), 5) + " " +
         PadCut(TrimRight(r.LastName.View()) + ", " + TrimRight(r.FirstName.View()), 19) + " " +
         PadCut(r.Title.View(), 10) + " " + PadCut(r.Address.View(), 19) + " " +
         PadCut(r.City.View(), 13) + " " + PadCut(r.State.View(), 2) + " " + r.Telephone.Str();
}

bool TherapistMatchesTemplate(const ProviderRecord& pattern, const ProviderRecord& record) {
  return record.RecordStatus == 0 && AllMatch(pattern, record, PrefixMatch);
}

// The file is open only for the look-up. StartTherapistModule comes first because the calls after
// it use the colours it sets. SelectActiveProvider just returns when it finds nothing, so
// CloseAndRelease still runs.
void TherapistSignOn() {
  StartTherapistModule();
  StartPracticeEngine(10000, TherapistColours);
  OpenOrEnd(TherapistFile);
  keyfile::BrowseIdleHook = keyfile::WaitForFileChange;
  keyfile::SetKeyReposition(TherapistFile.Block(), 1);
  keyfile::SetKeyReposition(TherapistFile.Block(), 2);
  SelectActiveProvider();
  CloseAndRelease(TherapistFile);
}

void TherapistMenu() {
  StartTherapistModule();
  CurrentAttribute = TherapistColours[kNormalColour];
  FilterTherapistsByProvider();
  // FilterTherapistsByProvider may just have set this to false through SetTherapistFilter, so the
  // line has to stay after that call.
  keyfile::BrowseKnownBounds = true;
  ClearArea(2, 2, 79, 24);
  PracticeList list{
      .file = TherapistFile,
      .reserve = 10000,
      .colours = TherapistColours,
      .draw_header = DrawTherapistHeader,
      .title = " Therapist Menu ",
      .header = kListHeader,
      .bind_f6 = false,
      .record = ListRecord,
      .ref = TherapistListRef,
      .key_number = TherapistListKeyNumber,
      .key = TherapistListKey,
      .mode_line = TherapistModeLine,
      .line = BuildTherapistRow,
      .none_for_provider = "First Step in Adding a New Therapist Record.",
      .adding = "Adding New Therapist Record...",
      .set_filter = SetTherapistFilter,
      .select = RunTherapistMode,
  };
  RunPracticeList(list);
}

}  // namespace patients
