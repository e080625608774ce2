/*
 * Keeps the therapist records in a keyed file and runs the form that fills them. The table kStops
 * drives both showing and editing, so the two agree on where each field stands. Add and modify
 * share one pattern: edit a working copy, put in the signed-on number, ask, take the update lock,
 * check the keys, store, and let the lock go before asking anything more. After a successful store
 * both set the list key and ActiveProvider. TherapistEditBuffer must hold the record of
 * TherapistListRef before modify or delete runs.
 */
#include "patients/therapist_file.h"

#include <array>
#include <string>

#include "keyfile/status.h"
#include "patients/field_editor.h"
#include "patients/practice_input.h"
#include "patients/practice_state.h"
#include "patients/text_helpers.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

using keyfile::KeyString;
using ProviderBytes = std::array<uint8_t, kRecordSize<ProviderRecord>>;

// The 30 is the 20 of the last name plus the 10 of the first that MakeTherapistKey joins, so the
// two must change together. keys[0] describes key number 1, keys[1] key number 2.
keyfile::KeyDefinitions TherapistKeyDefinitions() {
  keyfile::KeyDefinitions keys{};
  keys[0] = {30, 0};
  keys[1] = {2, 0};
  return keys;
}

// TherapistFile gets this as its key builder. It goes through MakeTherapistKey, as the add and
// modify flows do, so both ways give the same keys. The span must hold at least one whole record.
std::string BuildTherapistKey(std::span<const uint8_t> bytes, int16_t key) {
  ProviderRecord record;
  ReadRecordBytes<ProviderRecord>(bytes.first<kRecordSize<ProviderRecord>>(), record);
  return MakeTherapistKey(record, key).str();
}

RecordKeys TherapistKeys(const ProviderRecord& record) {
  return {MakeTherapistKey(record, 1), MakeTherapistKey(record, 2)};
}

const FieldStyle kTherapistStyle{&TherapistColours, false};

// One stop of the entry form: where its field stands and how wide it is.
struct FormStop {
  int column;
  int row;
  int width;
  TextRef (*field)(ProviderRecord&);
};

template <auto Member>
TextRef Field(ProviderRecord& r) {
  return (r.*Member).Ref();
}
template <int M, auto Member>
TextRef MacroField(ProviderRecord& r) {
  return (r.Macros[M].*Member).Ref();
}

template <int M>
constexpr std::array<FormStop, 5> MacroStops(int first_row) {
  return {{{58, first_row, 6, MacroField<M, &ProviderMacro::CodeType>},
           {58, first_row + 1, 8, MacroField<M, &ProviderMacro::ServiceCode>},
           {58, first_row + 2, 17, MacroField<M, &ProviderMacro::Service>},
           {58, first_row + 3, 8, MacroField<M, &ProviderMacro::Location>},
           {58, first_row + 4, 8, MacroField<M, &ProviderMacro::Charges>}}};
}

constexpr pc::KeyWord kFormExits[] = {pc::key::kEnter, pc::key::kEsc, pc::key::kUp,
                                      pc::key::kDown};
// Stops are counted from 1 here, so this is stops[7], the ProvNum entry; moving that entry in the
// table means changing this number.
constexpr int kProvNumStop = 8;  // shown, never edited
constexpr int kStopCount = 26;

const std::array<FormStop, kStopCount> kStops = [] {
  std::array<FormStop, kStopCount> stops = {{
      {20, 6, 15, Field<&ProviderRecord::FirstName>},
      {20, 7, 15, Field<&ProviderRecord::LastName>},
      {20, 8, 10, Field<&ProviderRecord::Title>},
      {20, 9, 25, Field<&ProviderRecord::Address>},
      {20, 10, 15, Field<&ProviderRecord::City>},
      {20, 11, 2, Field<&ProviderRecord::State>},
      {20, 12, 10, Field<&ProviderRecord::ZipCode>},
      {20, 13, 2, Field<&ProviderRecord::ProvNum>},
      {20, 14, 12, Field<&ProviderRecord::Telephone>},
      {20, 16, 15, Field<&ProviderRecord::TaxId>},
      {20, 17, 10, Field<&ProviderRecord::LicenseNumber>},
  }};
  // Eleven stops on the left and three macros of five make 26. The macros start at stops[11],
  // stops[16] and stops[21], and the table order is the order in which the cursor moves.
  const auto m1 = MacroStops<0>(7), m2 = MacroStops<1>(13), m3 = MacroStops<2>(19);
  for (int i = 0; i < 5; ++i) {
    stops[11 + i] = m1[i];
    stops[16 + i] = m2[i];
    stops[21 + i] = m3[i];
  }
  return stops;
}();

struct FormLabel {
  int column;
  int row;
  std::string_view text;
};

constexpr std::string_view kMacroLabels[] = {"Code Type  :", "Serv Code  :", "Service    :",
                                             "Location   :", "Charges    :"};

constexpr FormLabel kLeftLabels[] = {
    {8, 6, "First name :"},  {8, 7, "Last name  :"},  {8, 8, "Title      :"},
    {8, 9, "Address    :"},  {8, 10, "City       :"}, {8, 11, "State      :"},
    {8, 12, "Zip Code   :"}, {8, 13, "Provider # :"}, {8, 14, "Telephone  :"},
    {8, 16, "Tax ID #   :"}, {8, 17, "License #  :"}, {8, 22, "Record     :"},
};

// The provider number is the signed-on one whatever the form was left with.
void TakeProvNum(ProviderRecord& record) {
  record.ProvNum.Assign(CurrentProvNum);
}

// The add is refused with this when the provider number already has a record.
void RefuseSecondRecord() {
  ShowMessageWait("Provider # " + TrimRight(CurrentProvNum) + " already has a therapist record",
                  true, TherapistColours);
}

bool Ask(std::string_view question) {
  return AskYesNoLine(question, TherapistColours);
}

}  // namespace

PracticeColours TherapistColours;
keyfile::RecordRef TherapistListRef = 0;
int16_t TherapistListKeyNumber = 1;
keyfile::KeyString TherapistListKey;
ProviderRecord TherapistEditBuffer;

PracticeFile TherapistFile({
    .name = "PROVIDER",
    .record_length = static_cast<int32_t>(kRecordSize<ProviderRecord>),
    .keys = TherapistKeyDefinitions(),
    .key_builder = BuildTherapistKey,
    .lock_question = "File is Locked - Press Y=ABORT or N=TRY AGAIN",
    .create_question = "Create New Data File?",
    .colours = &TherapistColours,
});

void ClearProviderRecord(ProviderRecord& record) {
  record = ProviderRecord{};
}

// The copy takes b's EmployerIrsNumber, so that member cannot make the two differ, and neither
// argument is changed.
bool ProviderRecordsEqual(const ProviderRecord& a, const ProviderRecord& b) {
  ProviderRecord a_like_b = a;
  a_like_b.EmployerIrsNumber = b.EmployerIrsNumber;
  return layout::SameValue(a_like_b, b);
}

// Smith, Ann gives SMITH and 15 blanks, then ANN and 7 blanks. The first name is cut at 10, so
// Christopher and Christophe under one last name share a key and count as the same name. Any key
// number but 2 gives the name key.
KeyString MakeTherapistKey(const ProviderRecord& record, int16_t key) {
  if (key == 2) return KeyString(record.ProvNum.View());
  return KeyString(PadCut(UpCaseText(TrimRight(record.LastName.View())), 20) +
                   PadCut(UpCaseText(TrimRight(record.FirstName.View())), 10));
}

void SetTherapistColours() {
  TherapistColours = ColoursForVideoMode(pc::VideoMode());
}

void DrawTherapistHeader(std::string_view mode) {
  DrawScreenHeader(mode, TherapistListKeyNumber, TherapistColours);
}

void DrawTherapistForm() {
  CurrentAttribute = TherapistColours[kMessageColour];
  DrawBox(6, 5, 76, 24);
  CurrentAttribute = TherapistColours[kLabelColour];
  ClearArea(7, 6, 75, 23);
  for (const FormLabel& label : kLeftLabels) WriteAt(label.text, label.column, label.row);
  // Each block takes six rows, a heading and five labels. For m = 1 the heading stands on row 12
  // and the labels on 13 to 17, where MacroStops<1>(13) puts the fields.
  for (int m = 0; m < 3; ++m) {
    const int top = 6 + 6 * m;
    WriteAt("F" + std::to_string(m + 1) + " MACRO", 49, top);
    for (int i = 0; i < 5; ++i) WriteAt(kMacroLabels[i], 46, top + 1 + i);
  }
}

void ShowTherapistRecord(const ProviderRecord& record) {
  CurrentAttribute = TherapistColours[kNormalColour];
  // FormStop::field gives access for editing and so needs a record that is not const; the copy
  // provides one.
  ProviderRecord copy = record;
  for (const FormStop& stop : kStops) WriteAt(stop.field(copy).View(), stop.column, stop.row);
  WriteAt(TherapistListRef > 0 ? std::to_string(TherapistListRef) : std::string(12, ' '), 20, 22);
}

void EditTherapistFields(ProviderRecord& record) {
  ShowBottomLine("<Esc> ends entry ", TherapistColours);
  int stop = 1;
  int direction = 1;
  for (;;) {
    // The number is refreshed and stepped over in the direction of travel: Down from stop 7 lands
    // on 9, Up from 9 on 7. Stop 8 is at neither end of the table, so this step needs no wrap.
    if (stop == kProvNumStop) {
      TakeProvNum(record);
      WriteAt(record.ProvNum.View(), 20, 13);
      stop += direction;
      continue;
    }
    const FormStop& s = kStops[stop - 1];
    pc::KeyWord exit_key = 0;
    EditField(s.field(record), s.column, s.row, s.width, kFormExits, exit_key, kTherapistStyle);
    if (exit_key == pc::key::kEsc) {
      ShowBottomLine(std::string(30, ' '), TherapistColours);
      return;
    }
    // Enter and Down both go forward. Going past 26 leads back to 1, and Up from 1 leads to 26.
    direction = exit_key == pc::key::kUp ? -1 : 1;
    stop += direction;
    if (stop > kStopCount) stop = 1;
    if (stop < 1) stop = kStopCount;
  }
}

bool AddTherapist() {
  // A number already on file ends the flow before the form is drawn. This answer can be out of
  // date by the time of storing, so the question is put again under the lock.
  if (TherapistFile.HasKey(2, 0, KeyString(CurrentProvNum))) {
    RefuseSecondRecord();
    return false;
  }
  DrawTherapistHeader(" New Entry ");
  DrawTherapistForm();
  ProviderRecord work;
  ClearProviderRecord(work);
  for (;;) {
    EditTherapistFields(work);
    // Esc can end the entry before stop 8 is reached, which would leave ProvNum empty in a new
    // record and so in key 2.
    TakeProvNum(work);
    const RecordKeys keys = TherapistKeys(work);
    if (TrimRight(keys[0].view()).empty()) {
      if (Ask("A name MUST be entered;   Press Y=ABORT   N=TRY AGAIN")) return false;
      continue;
    }
    if (!Ask("Store record?")) return false;
    // The lock spans the key checks and the store, so that no other update made under it can add
    // the same key in between. Each way out below has to end it.
    keyfile::BeginUpdateLock();
    const bool name_present = TherapistFile.HasKey(1, 0, keys[0]);
    // With gave_up set, a false from HasKey does not mean that the key is free, so the flow stops
    // without storing.
    const bool number_present = !TherapistFile.gave_up && TherapistFile.HasKey(2, 0, keys[1]);
    if (TherapistFile.gave_up) {
      keyfile::EndUpdateLock();
      return false;
    }
    if (number_present) {
      keyfile::EndUpdateLock();
      RefuseSecondRecord();
      return false;
    }
    if (name_present) {
      keyfile::EndUpdateLock();
      if (Ask("Name ALREADY Exists; Press Y=ABORT or N=TRY AGAIN")) return false;
      continue;
    }
    keyfile::RecordRef ref = 0;
    const ProviderBytes bytes = RecordBytes(work);
    const bool stored = TherapistFile.StoreNew(bytes, keys, ref);
    if (stored) {
      TherapistListRef = ref;
      TherapistListKey = keys[TherapistListKeyNumber == 2 ? 1 : 0];
      ActiveProvider = work;
      ProviderVerified = true;
    }
    keyfile::EndUpdateLock();
    return stored;
  }
}

bool ModifyTherapist() {
  DrawTherapistHeader(" Changes ");
  DrawTherapistForm();
  ShowTherapistRecord(TherapistEditBuffer);
  // TherapistEditBuffer stays as it was while work takes the edits. It tells whether anything was
  // changed, gives the old keys, and shows later whether the record on disk is still the same.
  ProviderRecord work = TherapistEditBuffer;
  for (;;) {
    EditTherapistFields(work);
    TakeProvNum(work);
    if (TrimRight(work.LastName.View()).empty()) {
      if (Ask("Last name MUST NOT be empty; Press Y=ABORT or N=TRY AGAIN")) return false;
      continue;
    }
    if (ProviderRecordsEqual(TherapistEditBuffer, work)) {
      ShowMessageFor("Files not changed. ", 1000, TherapistColours);
      return false;
    }
    if (!Ask("Store Changed data?")) return false;
    keyfile::BeginUpdateLock();
    const RecordKeys old_keys = TherapistKeys(TherapistEditBuffer);
    const RecordKeys new_keys = TherapistKeys(work);
    keyfile::FileBlock* block = TherapistFile.Block();
    // A key is looked up only when it has changed; otherwise the record's own entry would be found
    // and taken for a duplicate.
    if (!(old_keys[1] == new_keys[1]) &&
        keyfile::HasKeyAndRef(block, 2, TherapistListRef, new_keys[1])) {
      keyfile::EndUpdateLock();
      RefuseSecondRecord();
      return false;
    }
    if (!(old_keys[0] == new_keys[0])) {
      const bool present = keyfile::HasKeyAndRef(block, 1, TherapistListRef, new_keys[0]);
      if (!keyfile::IsamSuccess) {
        ShowIsamError(keyfile::IsamError, TherapistColours);
        keyfile::EndUpdateLock();
        return false;
      }
      if (present) {
        keyfile::EndUpdateLock();
        if (Ask("Name ALREADY Exists; Press Y=ABORT or N=TRY AGAIN")) return false;
        continue;
      }
    }
    // The update lock was not held while the user typed, so the record is read again and must
    // still be in use and equal to TherapistEditBuffer. Without this, a change stored meanwhile
    // from elsewhere would be overwritten.
    ProviderBytes stored{};
    keyfile::ReadRecord(block, TherapistListRef, stored);
    if (!keyfile::IsamSuccess) {
      keyfile::EndUpdateLock();
      ShowMessageFor("Record could not be read from disk. ", 1000, TherapistColours);
      return false;
    }
    ProviderRecord fresh;
    ReadRecordBytes<ProviderRecord>(stored, fresh);
    if (fresh.RecordStatus != 0) {
      keyfile::EndUpdateLock();
      ShowMessageFor("The record has been erased in the meantime. ", 1000, TherapistColours);
      return false;
    }
    if (!ProviderRecordsEqual(fresh, TherapistEditBuffer)) {
      keyfile::EndUpdateLock();
      ShowMessageFor("The record has been changed in the meantime. ", 1000, TherapistColours);
      TherapistEditBuffer = fresh;
      return false;
    }
    const ProviderBytes changed = RecordBytes(work);
    const bool ok =
        TherapistFile.StoreChange(stored, changed, old_keys, new_keys, TherapistListRef);
    keyfile::EndUpdateLock();
    if (!ok) return false;
    // The list shows only the signed-on provider's record, so the record
    // changed is the one the forms print from.
    TherapistEditBuffer = work;
    ActiveProvider = work;
    TherapistListKey = new_keys[TherapistListKeyNumber == 2 ? 1 : 0];
    return true;
  }
}

bool DeleteTherapist() {
  DrawTherapistHeader(" Deleting ");
  DrawTherapistForm();
  ShowTherapistRecord(TherapistEditBuffer);
  if (!Ask("Should the record really be deleted?")) return false;
  // The keys are built from the buffer, so it must still hold the record that TherapistListRef
  // names.
  const RecordKeys keys = TherapistKeys(TherapistEditBuffer);
  keyfile::BeginUpdateLock();
  const bool removed = TherapistFile.RemoveWhole(keys, TherapistListRef);
  if (!removed) ShowIsamError(keyfile::IsamError, TherapistColours);
  keyfile::EndUpdateLock();
  return removed;
}

void RunTherapistRebuild() {
  DrawTherapistHeader(" Rebuild ");
  RebuildOrEnd(TherapistFile);
  // The record number and key kept from before the rebuild are dropped, and the list starts afresh
  // on the name key.
  TherapistListRef = 0;
  TherapistListKeyNumber = 1;
  TherapistListKey = KeyString();
}

}  // namespace patients
