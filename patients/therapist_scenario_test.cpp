// The therapist menu and the sign-on look-up on the headless machine, the
// file checked after each flow.
#include "keyfile/status.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"
#include "patients/therapist_file.h"
#include "patients/therapist_menu.h"

namespace patients {
namespace {

namespace key = pc::key;

class TherapistScenario : public StoreScenario {
 protected:
  // The add an empty list forces, left without storing, and the list left.
  void AbandonForcedAdd() {
    Key(key::kSpace);  // First Step in Adding a New Therapist Record.
    Key(key::kEsc);    // the form
    Answer('y');       // A name MUST be entered: abort
    Answer('n');       // There are no records. Add one?
  }
};

TEST_F(TherapistScenario, AddModifyDeleteAndTheirRefusals) {
  MakeProviders({});
  MenuAction = 2;
  Key(key::kSpace);
  Keys("Ann\rSmith\rPhD");
  Key(key::kEsc);  // before the provider number's stop
  Answer('y');     // Store record?
  Key(key::kEsc);
  TherapistMenu();
  EXPECT_TRUE(Showed(" First Step in Adding a New Therapist Record..  Press any key.")) << Bottoms();
  auto stored = StoredProviders();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].ProvNum.View(), "3 ");
  EXPECT_EQ(stored[0].Title.View(), "PhD");
  // The new therapist is the signed-on provider from now on.
  EXPECT_TRUE(ProviderVerified);
  EXPECT_EQ(ActiveProvider.LastName.View(), "Smith");

  // A second record for provider 3 is refused before the form.
  machine_.bottom.clear();
  Key(key::kEnter);
  Key(key::kSpace);
  Key(key::kEsc);
  TherapistMenu();
  EXPECT_TRUE(Showed(" Provider # 3 already has a therapist record.  Press any key.")) << Bottoms();

  // Provider 4 may not take provider 3's name.
  machine_.bottom.clear();
  CurrentProvNum = "4 ";
  Key(key::kSpace);
  Keys("ann\rSMITH");
  Key(key::kEsc);
  Answer('y');  // Store record?
  Answer('y');  // Name ALREADY Exists: abort
  Answer('n');  // There are no records. Add one?
  TherapistMenu();
  EXPECT_TRUE(Showed("Name ALREADY Exists; Press Y=ABORT or N=TRY AGAIN (Y/N)")) << Bottoms();
  EXPECT_EQ(StoredProviders().size(), 1u);

  // Modify, then modify without a change.
  machine_.bottom.clear();
  CurrentProvNum = "3 ";
  MenuAction = 1;
  Key(key::kEnter);
  Key(key::kF9);
  Keys("Al");
  Key(key::kEsc);
  Answer('y');
  machine_.PushWait(0);
  Key(key::kEnter);
  Key(key::kEsc);
  Key(key::kEsc);
  TherapistMenu();
  EXPECT_TRUE(Showed("Files not changed.")) << Bottoms();
  stored = StoredProviders();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].FirstName.View(), "Al");
  EXPECT_EQ(ActiveProvider.FirstName.View(), "Al");

  // Delete; the list, empty now, offers the add, which is left.
  MenuAction = 3;
  Key(key::kEnter);
  Answer('y');
  AbandonForcedAdd();
  TherapistMenu();
  EXPECT_TRUE(StoredProviders().empty());
}

TEST_F(TherapistScenario, ATherapistIsNeverLeftWithoutItsKeys) {
  MakeProviders({Provider("Smith", "Ann", "3 ")});
  keyfile::InitKeyedFiles(false);
  keyfile::ReserveBufferPages(5000);
  ASSERT_TRUE(TherapistFile.Open());
  const ProviderRecord second = Provider("Jones", "Bob", "3 ");
  keyfile::RecordRef ref = 0;
  Key(key::kSpace);  // IsamError : 10230, on key 2
  EXPECT_FALSE(TherapistFile.StoreNew(RecordBytes(second),
                                      {MakeTherapistKey(second, 1), MakeTherapistKey(second, 2)},
                                      ref));
  EXPECT_EQ(keyfile::LiveRecordCount(TherapistFile.Block()), 1);
  EXPECT_FALSE(keyfile::HasKeyAndRef(TherapistFile.Block(), 1, ref, MakeTherapistKey(second, 1)));
  ASSERT_TRUE(TherapistFile.Close());
  keyfile::ReleaseBufferPages();
}

TEST_F(TherapistScenario, SignOnLookUp) {
  ProviderRecord smith = Provider("Smith", "Ann", "3 ");
  smith.Title.Assign("PhD");
  MakeProviders({Provider("Jones", "Bob", "2 "), smith});
  Key(key::kSpace);  // the welcome
  TherapistSignOn();
  EXPECT_TRUE(ProviderVerified);
  EXPECT_EQ(ActiveProvider.LastName.View(), "Smith");
  EXPECT_EQ(machine_.PendingSteps(), 0u);

  // A number not on file, below one that is: nothing shown, not verified.
  ActiveProvider = ProviderRecord{};
  CurrentProvNum = "1 ";
  TherapistSignOn();
  EXPECT_FALSE(ProviderVerified);
  EXPECT_EQ(ActiveProvider.LastName.View(), "");
}

}  // namespace
}  // namespace patients
