// The realm's answers installed for the residence services, and the weapon
// index the residence prepares for its shops and command rules.
//
// The player (officer 10) serves influence 3 in position 3 with a
// character whose weapon type is 9.

#include "game/realm/residence/residence_glue_install.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/work_record220.h"
#include "game/event/realm/realm_event_services.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "game/realm/weapon_index.h"
#include "tests/game/realm/commands/command_row_writer.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace residence_glue_install_test {

// These values form one chain that the tests follow: officer 10 has trait 12, trait 12 names
// command row 44, and that row is open to position 3. Changing one of them means checking the
// literals 28, 44's category, and 300, the weapon record, which the tests repeat.
constexpr int32_t kPlayer = 10;
constexpr int32_t kInfluence = 3;
constexpr int32_t kPosition = 3;
constexpr int32_t kWeaponType = 9;
constexpr int32_t kTrait = 12;
constexpr int32_t kUnlocked = 44;

// Builds a world in which exactly one weapon, one trait and one command can be found for the
// player, so a hit in the index can come only from the records written here. SetUp leaves the
// index unbuilt, and each test decides when to prepare it.
class ResidenceGlue : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    command_rows::GateEveryRow();
    // The mask is 1 << 3 = 8, the bit of the player's position, and 28 is the category that the
    // tests later ask about.
    command_rows::Row(kUnlocked).Byte(1, 28).Half(4, 1 << kPosition);
    GetRealmTable0()->records[kTrait].tail[0] = kUnlocked;
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, kPosition);
    SetRootOfficerCharacter(kPlayer, kPlayer);
    GetCharacterRecord(GetCharacterTable(), kPlayer)->weaponType = kWeaponType;
    // Every record is cleared to type -1 first, so that record 300 is the only one of type 9 and
    // the expected id and stock count have one possible answer.
    for (WeaponRecord& weapon : GetWeaponTable()->records) weapon.type = -1;
    GetWeaponRecord(GetWeaponTable(), 300)->type = kWeaponType;
    GetWeaponRecord(GetWeaponTable(), 300)->grade = 0;
    GetWeaponRecord(GetWeaponTable(), 300)->flags = 0;
    // This gives the player trait 12, which links the command row above to the player's side.
    Player()->valueByte = kTrait;
  }
  void TearDown() override {
    // The index outlives a test that does not release it, and the first test expects none before
    // its own prepare. Tests that already released it come through here a second time.
    ReleaseResidenceWeaponIndex();
    RealmWorld::TearDown();
  }
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(ResidenceGlue, TheRealmAnswersAffinityAndCategoriesAndKeepsTheRest) {
  // A distinct non-null function is set so that the later comparison would notice if installing
  // the glue reset this member.
  realm_->triggerOfficerFetch = [] {};
  InstallResidenceGlue();
  EXPECT_EQ(GetRealmServices().officerAffinity, &GetOfficerAffinity);
  EXPECT_EQ(GetRealmServices().commandCategoryOpen, &IsCommandCategoryOpen);
  EXPECT_EQ(GetRealmServices().triggerOfficerFetch, realm_->triggerOfficerFetch) << "other members kept";
  EXPECT_EQ(GetRealmServices().officerAffinity(kPlayer, 2103), 100) << "no second officer: neutral";
  // Asked before and after the prepare, the same question shows that the installed function takes
  // its answer from the index and not from the installation.
  EXPECT_FALSE(GetRealmServices().commandCategoryOpen(28)) << "no index yet";
  PrepareResidenceWeaponIndex();
  EXPECT_TRUE(GetRealmServices().commandCategoryOpen(28)) << "the player's trait unlocks a command of category 28";
}

TEST_F(ResidenceGlue, TheGameDatasWeaponLookupReadsTheIndexOnceTheResidenceRuns) {
  EXPECT_EQ(FindWeaponId(kWeaponType, 0, 0), -1) << "before the residence";
  const auto achievement = GetStateServices().achievement;
  // No glue is installed by hand in this test, so the lookup is reached through the prepare call
  // alone.
  PrepareResidenceWeaponIndex();
  EXPECT_EQ(GetStateServices().weaponIdLookup, &FindWeaponIdIfLoaded);
  EXPECT_EQ(GetStateServices().achievement, achievement) << "other members kept";
  EXPECT_EQ(FindWeaponId(kWeaponType, 0, 0), 300);
  // Type and grade still match record 300, so only the last argument can make this lookup fail.
  EXPECT_EQ(FindWeaponId(kWeaponType, 0, 1), -1) << "no weapon of variant 1";
  ReleaseResidenceWeaponIndex();
  EXPECT_EQ(FindWeaponId(kWeaponType, 0, 0), -1) << "the index is gone";
}

// Start-up as the program runs it: the realm's installers before the
// shell's state set, then a residence, then the edit mode's table. The
// shell's later edits of its set must reach the set in place, and the
// realm's lookup must outlive the shell's rebuild.
TEST_F(ResidenceGlue, TheShellsLaterStateMembersReachTheSetInPlaceAfterAResidence) {
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  // The glue has to come before InstallGameServices here, since the point is that the shell's set
  // takes over a lookup that is already present.
  InstallResidenceGlue();
  GameSystem system;
  InitGameSystem(&system);
  InstallGameServices(&system);
  EXPECT_EQ(GetStateServices().weaponIdLookup, &FindWeaponIdIfLoaded) << "kept by the shell";
  PrepareResidenceWeaponIndex();
  EXPECT_EQ(FindWeaponId(kWeaponType, 0, 0), 300);

  EditWorkBlockView view{};
  ASSERT_TRUE(CreateEditTable());
  EXPECT_TRUE(GetStateServices().editWorkBlock(&view)) << "the edit table's view reaches the game data";
  EXPECT_EQ(view.officers, GetEditTable()->block.officers);
  DestroyEditTable();
  // The services are fetched again for each question, and the same view is passed, so only the
  // returned flag tells that the table has gone.
  EXPECT_FALSE(GetStateServices().editWorkBlock(&view)) << "and leaves with the table";
  ReleaseResidenceWeaponIndex();
  // Runs while the local GameSystem still exists, because the services were installed with its
  // address.
  RemoveGameServices();
}

TEST_F(ResidenceGlue, TheResidencePreparesTheIndexForTheSideAndFreesIt) {
  PrepareResidenceWeaponIndex();
  const WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(IsWeaponTypeMarked(kWeaponType)) << "the player's own weapon type";
  const int32_t* ids = nullptr;
  // The count is asserted before ids is read, as the pointer starts null and is only good to
  // follow when there is stock.
  ASSERT_EQ(GetShopStock(kWeaponType, index, &ids), 1) << "built from the weapon records";
  EXPECT_EQ(ids[0], 300);
  EXPECT_TRUE(IsCommandBitSet(index, kUnlocked));
  EXPECT_TRUE(IsTraitBitSet(index, kTrait));

  // The next residence keeps the block and takes the side again.
  GetCharacterRecord(GetCharacterTable(), kPlayer)->weaponType = kWeaponType + 1;
  // Preparing again must rebuild the marks rather than add to them: the type moves from 9 to 10,
  // so the mark on 9 has to disappear while the block's address stays the same.
  PrepareResidenceWeaponIndex();
  EXPECT_EQ(GetWeaponIndex(), index);
  EXPECT_FALSE(IsWeaponTypeMarked(kWeaponType));
  EXPECT_TRUE(IsWeaponTypeMarked(kWeaponType + 1));
  ReleaseResidenceWeaponIndex();
  EXPECT_EQ(GetWeaponIndex(), nullptr);
}

TEST_F(ResidenceGlue, WithoutWeaponRecordsTheSidesCommandsAreStillTaken) {
  // The index then holds no weapon, but the command rules read it all the
  // same: an empty command set would refuse every command.
  ReleaseWeaponTable();
  PrepareResidenceWeaponIndex();
  const WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  // Only the count is wanted, so no place for the ids is passed.
  EXPECT_EQ(GetShopStock(kWeaponType, index, nullptr), 0);
  EXPECT_TRUE(IsCommandBitSet(index, kUnlocked));
  EXPECT_TRUE(IsTraitBitSet(index, kTrait));
  EXPECT_TRUE(IsCommandCategoryOpen(28));
  // SetUp began with a weapon table, so one is put back before the fixture takes the world down.
  ASSERT_TRUE(AllocateWeaponTable());
}

TEST_F(ResidenceGlue, TheResidenceInstallsTheGlueAndItsReleaseFreesTheIndex) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> turn;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  InstallDominyResidence();
  EXPECT_EQ(GetRealmServices().officerAffinity, &GetOfficerAffinity);
  EXPECT_EQ(GetRealmServices().commandCategoryOpen, &IsCommandCategoryOpen);
  // The index and the presentation must both exist before the release, or the null checks after it
  // would prove nothing.
  PrepareResidenceWeaponIndex();
  ASSERT_NE(GetWeaponIndex(), nullptr);
  ASSERT_TRUE(CreateEventPresentation());
  GetModeServices().releaseDominyWork();
  EXPECT_EQ(GetWeaponIndex(), nullptr) << "the realm mode's release returns it";
  EXPECT_EQ(GetEventPresentation(), nullptr) << "and the event presentation";
}

TEST_F(ResidenceGlue, TheEventsMessagesAndScenesAreKeptInThePresentationWhileItExists) {
  InstallResidenceGlue();
  const RealmServices& services = GetRealmServices();
  int32_t pairs[kPresentationMessageWords];
  for (int32_t k = 0; k < kPresentationMessageWords; ++k) pairs[k] = 200 + k;
  // The first word is the scene number and the actors follow it, so stored actors are shifted by
  // one: scene[1] = 301 lands in sceneActors[0] and scene[18] = 318 in sceneActors[17].
  int32_t scene[1 + kPresentationSceneWords];
  scene[0] = 39;
  for (int32_t k = 1; k <= kPresentationSceneWords; ++k) scene[k] = 300 + k;
  services.storeEventMessage(12, pairs);  // no presentation: nothing to keep it in
  services.storeEventScene(scene);
  ASSERT_EQ(GetEventPresentation(), nullptr);

  ASSERT_TRUE(CreateEventPresentation());
  EventPresentation* p = GetEventPresentation();
  services.storeEventMessage(12, pairs);
  services.storeEventScene(scene);
  EXPECT_EQ(p->message, 12);
  EXPECT_EQ(p->messageActors[0], 200);
  EXPECT_EQ(p->messageActors[15], 215);
  EXPECT_EQ(p->scene, 39);
  EXPECT_EQ(p->sceneActors[0], 301);
  EXPECT_EQ(p->sceneActors[17], 318);

  // A scene outside the scene table or a message outside the message table
  // leaves what was kept.
  scene[0] = 40;
  // The first actor is changed too, so a store that refused the number but still copied the actors
  // would show -7 in place of 301.
  scene[1] = -7;
  services.storeEventScene(scene);
  // The scene array serves as the message's words here; its first word is 40, so a wrong store
  // would replace the 200 in messageActors[0].
  services.storeEventMessage(400, scene);
  EXPECT_EQ(p->scene, 39);
  EXPECT_EQ(p->sceneActors[0], 301);
  EXPECT_EQ(p->message, 12);
  EXPECT_EQ(p->messageActors[0], 200);
  EXPECT_FALSE(StorePresentationScene(p, nullptr));
  EXPECT_FALSE(StorePresentationScene(nullptr, scene));
  // The pointer p is not to be used after this.
  ReleaseEventPresentation();
}

}  // namespace residence_glue_install_test
