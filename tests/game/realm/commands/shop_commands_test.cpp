// The shop, facility, immigration and appointment commands: which shop
// opens (or which message shows) by command id and stock, how each
// command ends through its window or message, the background picture it
// asks for, what resolving changes (the purse through the row's cost, the
// facility, the move) and what happens without a frame, and the factory's
// requests for them.

#include "game/realm/commands/shop_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/command_pool.h"
#include "game/realm/prefect_appointment.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/weapon_index.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world::shop_commands_test {

// Drives the realm commands that end through a shop window, a message, a land map or the
// appointment window, with a fake screen and recording services in place of the real ones. A test
// fills the tables, sets a command's id, calls Execute, then closes the window or finishes the
// message and watches ended go from 0 to 1. Costs and moves are checked after a separate Resolve
// call. The service callbacks write to function-level statics that outlive a single test, so SetUp
// has to reset them before anything is recorded.
constexpr int32_t kRow = 44;
// Text number that the immigration row carries; the fixture stores its string in system row 2190 +
// 12 = 2202.
constexpr int32_t kNoticeText = 12;

// What the commands asked of the residence screens' background picture:
// a kind, or -1 for a restore.
std::vector<int32_t>& Pictures() {
  // One list for the whole process, so entries from an earlier test would stay in it if SetUp did
  // not clear it.
  static std::vector<int32_t> pictures;
  return pictures;
}
// Returned by reference so that a test can also set the count back to 0 between the rounds of a
// loop.
int32_t& SharedMessageClears() {
  static int32_t clears = 0;
  return clears;
}

// Starts from a realm with nothing on sale: the player serves ruler 30 in land 2, and no frame is
// current until a test calls ShowFrame. Tests add just the stock, costs and officers they need.
class ShopCommands : public CommandWorld {
 protected:
  ShopCommands() {
    systemRows_[kWeaponShopEmptyText] = "no weapons";
    systemRows_[kEquipItemShopEmptyText] = "no items";
    systemRows_[kStratagemShopEmptyText] = "no stratagems";
    // The %s takes the land's name, and the angle brackets make the inserted part visible in the
    // compared text.
    systemRows_[2190 + kNoticeText] = "moved to <%s>";
  }
  // The base set-up runs first, and the table changes below are made on top of it.
  void SetUp() override {
    CommandWorld::SetUp();
    Pictures().clear();
    SharedMessageClears() = 0;
    services_.switchBackgroundPicture = [](int32_t kind) { Pictures().push_back(kind); };
    services_.restoreBackgroundPicture = [] { Pictures().push_back(-1); };
    services_.clearSharedMessageState = [] { ++SharedMessageClears(); };
    // Passed by address, so TearDown has to install null before the fixture and its services_
    // member are destroyed.
    InstallRealmServices(&services_);
    ClearLandsForShops();
    // Takes all items off sale, and the loop after it does the same for stratagems; the empty-shop
    // test relies on this for its messages.
    for (EquipItemRecord& item : GetEquipItemTable()->records) {
      item.byte1 = -1;
      item.flags = 0;
    }
    for (StratagemRecord& stratagem : GetStratagemTable()->records) stratagem.bytes[0] = -1;
    Rule(kHome, 30, 2);
    // Position 4 in land 2, linked to ruler 30. The player is thus not a ruler here, which decides
    // who moves along in the immigration tests.
    Officer(kPlayer, kHome, 4, 2, 30);
    SetPlayerOfficer(kPlayer);
  }
  // Runs in the reverse order of SetUp. The weapon index is destroyed after tests that never
  // created one too.
  void TearDown() override {
    InstallRealmServices(nullptr);
    DestroyWeaponIndex();
    CommandWorld::TearDown();
  }
  // Makes screen_ the current frame. Tests that leave this out exercise the path where a command
  // has nowhere to put a window.
  void ShowFrame() { GetGameSystem()->currentFrame.store(&screen_); }

  RealmServices services_;
  IdleFrame screen_;
};

TEST_F(ShopCommands, EachShopOpensWhenItHasSomethingToSell) {
  // Every shop stocked: a weapon of a marked type, an item and a stratagem
  // always or locally on sale.
  CreateWeaponIndex();
  // The marker index has to equal the type given to weapon 100 below, or that weapon does not
  // count as stock.
  GetWeaponIndex()->typeMarkers[4] = 1;
  GetWeaponRecord(GetWeaponTable(), 100)->type = 4;
  GetWeaponRecord(GetWeaponTable(), 100)->grade = 0;
  GetTable128Entry(GetEquipItemTable(), 9)->flags = 0x08;
  // Stratagem 5 is the local case: its first byte leaves the -1 set by the fixture, and the record
  // of land 2, where the player stands, names 5 in its first word.
  GetStratagemRecord(GetStratagemTable(), 5)->bytes[0] = 0;
  GetRealmTable2Record(GetRealmTable2(), 2)->words[0] = 5;
  ShowFrame();
  struct Case {
    int32_t commandId;
    int32_t picture;
  };
  for (const Case& c : {Case{kWeaponShopCommand, kWeaponShopPicture}, Case{kEquipItemShopCommand, kEquipItemShopPicture},
                        Case{kStratagemShopCommand, kStratagemShopPicture},
                        Case{kTradeShopCommand, kTradeShopPicture}}) {
    SCOPED_TRACE(c.commandId);
    Pictures().clear();
    CDominyCmdPlant command;
    command.commandId = c.commandId;
    command.Execute();
    // The shop is a member of the command, so this pointer is good only until the command leaves
    // scope at the end of the round.
    CRealmShopWindow* shop = command.ShopOf(c.commandId);
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(screen_.FindWindow(shop));
    EXPECT_EQ(command.ended, 0);
    EXPECT_EQ(Pictures(), std::vector<int32_t>{c.picture});
    for (const int32_t other : {kWeaponShopCommand, kEquipItemShopCommand, kStratagemShopCommand, kTradeShopCommand}) {
      if (other != c.commandId) {
        EXPECT_FALSE(command.ShopOf(other)->IsOpen()) << other;
      }
    }

    // Closing the window is what ends the command: it sets ended, takes the shop off the screen
    // and asks for the picture's restore, recorded as -1.
    shop->Close();
    EXPECT_EQ(command.ended, 1);
    EXPECT_EQ(command.cancelled, 0);
    EXPECT_FALSE(screen_.FindWindow(shop));
    EXPECT_EQ(Pictures(), (std::vector<int32_t>{c.picture, -1}));
    shop->Close();
    EXPECT_EQ(Pictures().size(), 2u) << "a closed shop does not call back again";
  }
  // The trade shop's window is its child.
  CDominyCmdPlant trade;
  trade.commandId = kTradeShopCommand;
  trade.Execute();
  EXPECT_TRUE(trade.tradeShop.IsChild(&trade.tradeShop.tradeWindow));
  EXPECT_TRUE(trade.weaponShop.IsChild(&trade.weaponShop.purchaseWindow));
}

TEST_F(ShopCommands, AShopWithNothingToSellShowsItsMessageAndEndsWhenItCloses) {
  ShowFrame();
  // The only weapon on sale is owned already.
  CreateWeaponIndex();
  GetWeaponIndex()->typeMarkers[4] = 1;
  GetWeaponRecord(GetWeaponTable(), 100)->type = 4;
  GetWeaponRecord(GetWeaponTable(), 100)->grade = 0;
  // Ownership alone empties the weapon shop here, since the type marker and grade are the same as
  // in the stocked test.
  SetWeaponFlag(100, GetRealmPlayerRecord(), true);
  struct Case {
    int32_t commandId;
    const char* text;
  };
  for (const Case& c : {Case{kWeaponShopCommand, "no weapons"}, Case{kEquipItemShopCommand, "no items"},
                        Case{kStratagemShopCommand, "no stratagems"}}) {
    SCOPED_TRACE(c.commandId);
    CDominyCmdPlant command;
    command.commandId = c.commandId;
    command.Execute();
    EXPECT_EQ(MessageText(), c.text);
    EXPECT_FALSE(command.ShopOf(c.commandId)->IsOpen());
    EXPECT_FALSE(screen_.FindWindow(command.ShopOf(c.commandId)));
    // The command stays open while its message shows; finishing the message below ends it, with no
    // shop window involved.
    EXPECT_EQ(command.ended, 0);
    EXPECT_TRUE(Pictures().empty());
    (void)FinishCurFrameMessage();
    EXPECT_EQ(command.ended, 1);
  }
}

TEST_F(ShopCommands, OtherIdsAndNoFrameEndAShopAtOnceAndResolvingItChangesNothing) {
  // Keeps the item shop stocked, so its immediate end in the second round comes from the missing
  // frame and not from empty shelves.
  GetTable128Entry(GetEquipItemTable(), 9)->flags = 0x08;
  Row(kRow).Byte(1, 0).Byte(108, 0).Cost(500, 0, 0);
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  for (const bool frame : {true, false}) {
    GetGameSystem()->currentFrame.store(frame ? &screen_ : nullptr);
    for (const int32_t id : {57, 62, -1, 100, kEquipItemShopCommand, kTradeShopCommand}) {
      // With a frame these two would open their windows and not end at once, so the first round
      // runs four ids and the second all six.
      if (frame && (id == kEquipItemShopCommand || id == kTradeShopCommand)) continue;
      CDominyCmdPlant command;
      command.commandId = id;
      command.Execute();
      EXPECT_EQ(command.ended, 1) << id;
      EXPECT_TRUE(Pictures().empty()) << id;
      EXPECT_EQ(screen_.GetWindowSlot(0), nullptr) << id;
      // Switches to a row with a cost of 500 before resolving; a command that charged its row
      // would leave 500 of the 1000.
      command.commandId = kRow;
      command.Resolve();
      EXPECT_EQ(Influence(kHome)->resources.counter0, 1000) << "the shops pay through their windows";
    }
  }
}

TEST_F(ShopCommands, TheFacilityCommandBuildsAndPaysItsRow) {
  Row(kRow).Byte(1, 0).Byte(108, 0).Cost(300, 0, 0);
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  CDominyCmdBuildPlant command;
  command.commandId = kRow;
  EXPECT_EQ(command.kind, kCommandKindBuildPlant);
  EXPECT_EQ(command.facilityKind, -1);
  // The setters keep only values in range: kind 0..7, land 0..23, slot
  // 0..1, influence 0..39.
  struct Setter {
    // Pairs a setter with the field it writes, so one loop can check all four ranges through
    // member pointers.
    void (CDominyCmdBuildPlant::*set)(int32_t);
    int32_t CDominyCmdBuildPlant::*field;
    int32_t last;
  };
  for (const Setter& setter : {Setter{&CDominyCmdBuildPlant::SetFacilityKind, &CDominyCmdBuildPlant::facilityKind, 7},
                               Setter{&CDominyCmdBuildPlant::SetFacilityLand, &CDominyCmdBuildPlant::facilityLand, 23},
                               Setter{&CDominyCmdBuildPlant::SetFacilitySlot, &CDominyCmdBuildPlant::facilitySlot, 1},
                               Setter{&CDominyCmdBuildPlant::SetFacilityInfluence,
                                      &CDominyCmdBuildPlant::facilityInfluence, 39}}) {
    // Tests both edges from inside and outside. For the land these are -1, 0, 23 and 24, which
    // must leave -1, 0, 23 and -1.
    for (const int32_t value : {-1, 0, setter.last, setter.last + 1}) {
      // A new probe for each value, so a refused value shows as the initial -1 and not as what an
      // earlier call stored.
      CDominyCmdBuildPlant probe;
      (probe.*setter.set)(value);
      const bool kept = value >= 0 && value <= setter.last;
      EXPECT_EQ(probe.*setter.field, kept ? value : -1) << "last " << setter.last << ", value " << value;
    }
  }

  command.SetFacilityKind(3);
  command.SetFacilityLand(2);
  command.SetFacilitySlot(1);
  // Writes kind 3 into slot 1 of land 2 and raises the player's counter for kind 3. The influence
  // setter was not called, and the build still works.
  command.Execute();
  EXPECT_EQ(GetLandRecord(2)->stateBytes[1], 3);
  EXPECT_EQ(GetCounter16(GetRealmPlayerRecord(), 3), 1);
  EXPECT_EQ(command.ended, 1);
  EXPECT_EQ(command.wantsFollowUpWindow, 1);
  command.Resolve();
  // 1000 less the row's 300.
  EXPECT_EQ(Influence(kHome)->resources.counter0, 700);

  // Kind 3 into a land whose holder has no influence: counted, not built.
  Officer(60, -1, 9, 7);
  Hold(7, 60);
  CDominyCmdBuildPlant stray;
  stray.SetFacilityKind(3);
  stray.SetFacilityLand(7);
  stray.SetFacilitySlot(1);
  stray.Execute();
  EXPECT_EQ(GetLandRecord(7)->stateBytes[1], kLandStateNone);
  // The counter goes from 1 to 2 although land 7 is unchanged, so it cannot be read as the number
  // of facilities standing.
  EXPECT_EQ(GetCounter16(GetRealmPlayerRecord(), 3), 2);
  EXPECT_EQ(stray.ended, 1);
}

TEST_F(ShopCommands, ImmigrationShowsItsLandAndMovesThePlayerWhenResolved) {
  Row(kRow).Byte(1, 0).Byte(108, 0).Cost(300, 0, 0).Half(40, kNoticeText).Byte(42, 4).Byte(43, 255);
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  ShowFrame();
  CDominyCmdImmigration command;
  command.commandId = kRow;
  // The destination comes from the first step's result, which both Execute and Resolve read.
  command.elementResults[0].land = 11;
  command.Execute();
  EXPECT_TRUE(screen_.FindWindow(&command.landMap));
  EXPECT_EQ(command.landMap.cursorLand, 11);
  EXPECT_EQ(command.landMap.view.selectableLands, kLandMapAllLands);
  EXPECT_FLOAT_EQ(command.landMap.x, kImmigrationMapX);
  // Land 11 has name text 22686 + 11 = 22697, so the caption reads "moved to <M22697>".
  EXPECT_EQ(MessageText(), "moved to <M" + std::to_string(22686 + 11) + ">");
  const FrameRect& notice = screen_.CurrentMessageWindow().frame;
  EXPECT_FLOAT_EQ(notice.y + notice.height, 720.0f - 100.0f) << "a caption above the screen's bottom";
  EXPECT_EQ(command.ended, 0);
  (void)FinishCurFrameMessage();
  EXPECT_EQ(command.ended, 1);
  EXPECT_FALSE(screen_.FindWindow(&command.landMap));
  EXPECT_EQ(GetOfficerLand(kPlayer), 2) << "the move waits for Resolve";
  command.Resolve();
  EXPECT_EQ(GetOfficerLand(kPlayer), 11);
  EXPECT_EQ(GetOfficerLand(30), 2) << "a lord moves alone";
  EXPECT_EQ(Influence(kHome)->resources.counter0, 1000) << "immigration pays nothing";
}

TEST_F(ShopCommands, ImmigrationOfABandRulerTakesTheWholeBandAndWorksWithoutAFrame) {
  Rule(kOther, kPlayer, 5, 7);
  Officer(61, kOther, 5, 5, kPlayer);
  Officer(62, kOther, 6, 6, kPlayer);
  // Stands in land 5 like officer 61 but serves ruler 30, so it shows that the band is picked by
  // allegiance and not by place.
  Officer(63, kHome, 5, 5, 30);
  CDominyCmdImmigration command;
  command.commandId = kRow;
  command.elementResults[0].land = 20;
  command.Execute();
  EXPECT_EQ(command.ended, 1) << "no frame: it finishes at once";
  command.Resolve();
  for (const int32_t officer : {kPlayer, 61, 62}) EXPECT_EQ(GetOfficerLand(officer), 20) << officer;
  EXPECT_EQ(GetOfficerLand(63), 5);

  // With a frame but no notice in the row there is nothing to confirm.
  ShowFrame();
  CDominyCmdImmigration silent;
  // Row 99 has no notice text set up here, unlike kRow in the test before.
  silent.commandId = 99;
  silent.elementResults[0].land = 3;
  silent.Execute();
  EXPECT_EQ(silent.ended, 1);
  EXPECT_FALSE(screen_.FindWindow(&silent.landMap));
  // A bad land moves nobody.
  silent.elementResults[0].land = 24;
  silent.Resolve();
  EXPECT_EQ(GetOfficerLand(kPlayer), 20);
}

TEST_F(ShopCommands, TheAppointmentWindowEndsDoneOrCancelledAndTheRowIsPaid) {
  Row(kRow).Byte(1, 0).Byte(108, 0).Cost(300, 0, 0);
  Influence(kHome)->resources = CounterBlock{1000, 0, 0};
  ShowFrame();
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    Pictures().clear();
    SharedMessageClears() = 0;
    CDominyCmdAppointment command;
    command.commandId = kRow;
    command.Execute();
    EXPECT_TRUE(command.appointmentWindow.IsOpen());
    EXPECT_TRUE(screen_.FindWindow(&command.appointmentWindow));
    EXPECT_EQ(command.appointmentWindow.prefect.influence, kHome);
    EXPECT_EQ(command.appointmentWindow.snapshots[0].influence, kHome);
    // The snapshot is taken as the window opens, so nothing differs from it before an appointment
    // is made.
    EXPECT_FALSE(HasAppointmentChanged(command.appointmentWindow.snapshots[0]));
    EXPECT_EQ(Pictures(), std::vector<int32_t>{kAppointmentPicture});
    EXPECT_EQ(command.ended, 0);
    command.appointmentWindow.Finish(cancel);
    EXPECT_EQ(command.ended, 1);
    EXPECT_EQ(command.cancelled, cancel ? 1 : 0);
    EXPECT_FALSE(command.appointmentWindow.IsOpen());
    EXPECT_FALSE(screen_.FindWindow(&command.appointmentWindow));
    // Only a finished appointment asks for the picture's restore; a cancelled one leaves the
    // appointment picture as the last request. The shared message state is cleared once either
    // way.
    const std::vector<int32_t> pictures =
        cancel ? std::vector<int32_t>{kAppointmentPicture} : std::vector<int32_t>{kAppointmentPicture, -1};
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_EQ(SharedMessageClears(), 1);
  }
  CDominyCmdAppointment resolved;
  resolved.commandId = kRow;
  // Resolve works on a command that was never executed, and the row's cost is taken here: 1000 -
  // 300 = 700.
  resolved.Resolve();
  EXPECT_EQ(Influence(kHome)->resources.counter0, 700);

  GetGameSystem()->currentFrame.store(nullptr);
  CDominyCmdAppointment alone;
  alone.Execute();
  EXPECT_EQ(alone.ended, 1) << "no frame: it finishes at once";
  EXPECT_EQ(alone.cancelled, 0);
}

TEST_F(ShopCommands, CancellingTheAppointmentPutsThePostsBackAndPaysNothing) {
  Officer(20, kHome, 5, 2, 30);
  // Empties the member list, so the -1 in its first place at the end shows that the appointment
  // left no entry behind.
  for (int16_t& member : Influence(kHome)->members) member = -1;
  ShowFrame();
  CDominyCmdAppointment command;
  command.commandId = kRow;
  command.Execute();
  PrefectAppointment& prefect = command.appointmentWindow.prefect;
  prefect.post = -1;
  ASSERT_TRUE(AppointPrefect(&prefect, 20));
  EXPECT_TRUE(HasAppointmentChanged(command.appointmentWindow.snapshots[0]));
  // Answer 3 keeps the window and the new post, while answer 2 confirms the cancel. Officer 20
  // goes from position 5 to 4 on appointment and back to 5 after the confirmed cancel.
  command.appointmentWindow.AnswerCancelMessage(3);
  EXPECT_EQ(command.ended, 0) << "no: the window stays";
  EXPECT_EQ(GetOfficerPosition(20), 4);
  command.appointmentWindow.AnswerCancelMessage(2);
  EXPECT_EQ(command.ended, 1);
  EXPECT_EQ(command.cancelled, 1);
  EXPECT_FALSE(HasAppointmentChanged(command.appointmentWindow.snapshots[0]));
  EXPECT_EQ(GetOfficerPosition(20), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(20), 30);
  EXPECT_EQ(Influence(kHome)->members[0], -1);
}

TEST_F(ShopCommands, TheFactoryBuildsThem) {
  CreateCommandPool();
  struct Case {
    // The request number is the factory's own numbering and is paired here with the kind the built
    // command must report.
    int32_t request;
    int32_t kind;
  };
  for (const Case& c : {Case{3, kCommandKindBuildPlant}, Case{5, kCommandKindPlant}, Case{4, kCommandKindImmigration},
                        Case{13, kCommandKindAppointment}}) {
    CDominyCmdBase* command = CommandFactory(c.request, GetCommandPool(), 0);
    ASSERT_NE(command, nullptr) << c.request;
    EXPECT_EQ(command->kind, c.kind);
    // The factory also queues what it builds. Taking the command out at once keeps it from being
    // mistaken for the next request's.
    EXPECT_EQ(TakeNextCommand(GetCommandPool()), command);
  }
}

}  // namespace command_world::shop_commands_test
