// The horse designer: the record rules (type and model id, ability
// presets, a new slot, the unchanged test, the name) and the designer's
// menu, pages, picks, questions and save against a recording owner.

#include "game/modes/edit/edit_horse_create.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/animal_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/call_log.h"

namespace edit_horse_create_test {

class HorseRecordingOwner : public IEditHorseCreateOwner, public CallLog {
 public:
  void SetHorseGuide(int32_t value) override { guide = value; }
  void SetHorseMessageOwner(int32_t value) override { help = value; }
  void AskHorseQuestion(int32_t row) override { Log("ask " + std::to_string(row)); }
  void OpenHorsePage(int32_t page) override { Log("open page " + std::to_string(page)); }
  void CloseHorsePage(int32_t page) override { Log("close page " + std::to_string(page)); }
  void SetHorseMenuCursor(int32_t item) override { Log("cursor " + std::to_string(item)); }
  void FillHorseKeyboard(const char* text) override { Log(std::string("keyboard ") + text); }
  void RefreshHorsePage() override { Log("refresh"); }
  void OpenHorseTypeList(int32_t type) override { Log("type list " + std::to_string(type)); }
  void OpenHorsePalette(EditFlagPaletteCell cell) override {
    Log("palette " + std::to_string(cell.column) + "," + std::to_string(cell.row));
  }
  void OpenHorseAbilityList(int32_t preset) override { Log("ability list " + std::to_string(preset)); }
  void OpenHorseDetail() override { Log("detail"); }
  void CloseHorsePick() override { Log("close pick"); }
  void ShowHorseStatus() override { ++statusShown; }
  bool StartHorseSave() override {
    Log("save");
    return true;
  }
  int32_t StepHorseSave() override { return saveStep; }
  void CloseHorseDesigner(int32_t slot) override { Log("closed " + std::to_string(slot)); }

  int32_t guide = -1;
  int32_t help = -1;
  int32_t statusShown = 0;
  int32_t saveStep = EDIT_FLAG_SAVE_RUNNING;
};

constexpr int32_t kSlot = 5;

class EditHorseCreateTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts({{kEditHorseDefaultNameRow, "NEWHORSE"}});
    *GetModelViewerContext() = ModelViewerContext{};
    SetEditCurrent(EDIT_CURRENT_HORSE, kSlot);
  }
  void TearDown() override {
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  EditHorseRecord* Horse() { return GetEditTableHorse(kSlot); }
  // An opened designer on a horse in use named "OLD".
  void OpenUsedHorse() {
    SetEditHorseInUse(Horse(), true);
    ASSERT_GT(StoreEditHorseName(Horse(), "OLD", ""), 0);
    ASSERT_TRUE(OpenEditHorseCreate(&horse_, &owner_, "NEWHORSE"));
  }

  EditHorseCreate horse_;
  HorseRecordingOwner owner_;
};

TEST_F(EditHorseCreateTest, AbilityPresetCopiesCappedValuesAndKnownSkills) {
  HorseAbilityPreset* preset = GetTable9Record(GetTable9Table(), 4);
  ASSERT_NE(preset, nullptr);
  const uint16_t stats[5] = {600, 500, 10, 0, 499};
  std::memcpy(preset->stats, stats, sizeof stats);
  const int8_t skills[4] = {34, 35, -1, 0};
  std::memcpy(preset->links, skills, sizeof skills);
  ASSERT_TRUE(StoreEditHorseAbility(Horse(), 4));
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteAbility), 4);
  const uint16_t expected[5] = {500, 500, 10, 0, 499};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Horse()->words36[i], expected[i]) << i;
  const uint8_t expectedSkills[4] = {34, 255, 255, 0};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Horse()->bytes46[i], expectedSkills[i]) << i;

  // A preset outside 0..8 is not stored.
  for (int32_t bad : {-1, 9}) EXPECT_FALSE(StoreEditHorseAbility(Horse(), bad)) << bad;
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteAbility), 4);

  // The derivations again from the stored bytes, only for a slot in use.
  Horse()->words36[0] = 7;
  ApplyEditHorseDerived(kSlot);
  EXPECT_EQ(Horse()->words36[0], 7);
  SetEditHorseInUse(Horse(), true);
  SetEditHorseByte(Horse(), kHorseByteType, 2);
  GetEditHorseModels()[2] = 2800;
  ApplyEditHorseDerived(kSlot);
  EXPECT_EQ(Horse()->words36[0], 500);
  EXPECT_EQ(Horse()->words28[1], 2800);
}

// A new slot is made after the entry copy was taken, named with row 225,
// with model id 2710 in its own and its master animal row; finishing at
// once therefore saves it.
TEST_F(EditHorseCreateTest, NewSlotIsMadeAndFinishingAtOnceSaves) {
  std::memset(Horse(), 0, sizeof(EditHorseRecord));
  ASSERT_TRUE(OpenEditHorseCreate(&horse_, &owner_, "NEWHORSE"));
  EXPECT_TRUE(IsEditHorseInUse(Horse()));
  EXPECT_STREQ(Horse()->look.name, "NEWHORSE");
  EXPECT_EQ(Horse()->words28[1], kEditHorseNewModel);
  EXPECT_FALSE(IsEditHorseInUse(GetEditWorkHorse(0)));
  // The page copy is taken before the viewer numbers the animal row after
  // its master row.
  EditHorseRecord pageCopy = *GetEditWorkHorse(1);
  EXPECT_EQ(static_cast<int32_t>(Horse()->dwords64[1]), kSlot + kEditHorseAnimalRowBase);
  pageCopy.dwords64[1] = Horse()->dwords64[1];
  EXPECT_EQ(std::memcmp(&pageCopy, Horse(), sizeof(EditHorseRecord)), 0);
  const AnimalRecord* master = GetAnimalRecord(GetAnimalTable(), kSlot + kEditHorseAnimalRowBase);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->kind, kEditHorseNewModel);
  EXPECT_EQ(GetModelViewerContext()->subject, kSlot + 30);
  EXPECT_EQ(owner_.guide, 124);
  EXPECT_EQ(owner_.help, 234);

  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuFinish);
  EXPECT_TRUE(owner_.Called("save"));
  owner_.saveStep = EDIT_FLAG_SAVE_DONE;
  UpdateEditHorseCreate(&horse_, &owner_);
  EXPECT_TRUE(horse_.saved);
  EXPECT_TRUE(owner_.Called("closed 5"));
}

// Before a test battle every horse slot reaches its master row: a used
// slot's own animal row (its first 36 bytes only), an unused slot a fresh
// one; both rows then carry the master row's number.
TEST_F(EditHorseCreateTest, StoringAllHorsesFillsUnusedSlotsAndWritesEveryMasterRow) {
  AnimalRecord* table = GetAnimalRecord(GetAnimalTable(), 0);
  ASSERT_NE(table, nullptr);
  EditHorseRecord* used = GetEditTableHorse(5);
  SetEditHorseInUse(used, true);
  used->words28[0] = 7;      // person
  used->words36[0] = 123;    // first stat
  used->dwords64[0] = 0x55;  // state, beyond the 36 bytes
  AnimalRecord* usedRow = GetAnimalRecord(GetAnimalTable(), 35);
  usedRow->state = 0x99;
  EditHorseRecord* unused = GetEditTableHorse(199);
  std::memset(unused, 0, sizeof *unused);
  StoreAllEditHorses();

  EXPECT_EQ(usedRow->person, 7);
  EXPECT_EQ(usedRow->stats[0], 123);
  EXPECT_EQ(usedRow->state, 0x99u) << "only the first 36 bytes";
  EXPECT_EQ(usedRow->index, 35);
  EXPECT_EQ(used->words36[0], 123) << "a used slot keeps its row";
  EXPECT_EQ(static_cast<int32_t>(used->dwords64[1]), 35) << "the slot's index word";

  const AnimalRecord* freshRow = GetAnimalRecord(GetAnimalTable(), 229);
  ASSERT_NE(freshRow, nullptr);
  EXPECT_EQ(freshRow->kind, kEditHorseNewModel);
  EXPECT_EQ(unused->words28[1], kEditHorseNewModel);
  EXPECT_EQ(freshRow->index, 229);
  EXPECT_FALSE(IsEditHorseInUse(unused)) << "the fill makes no horse of the slot";

  EXPECT_FALSE(CopyTypeEntryToEditSlot(200));
  EXPECT_FALSE(CopyTypeEntryToEditSlot(-1));
}

// One slot made its master row: a used slot keeps its design and reports
// true, an unused one is filled first, and a slot outside the table
// writes nothing. The viewer's horse preview goes the same way, so the
// battle's state words of the master row survive a look at the horse.
TEST_F(EditHorseCreateTest, OneSlotBecomesItsMasterRowAndTheViewerUsesIt) {
  EditHorseRecord* used = GetEditTableHorse(kSlot);
  SetEditHorseInUse(used, true);
  used->words36[0] = 77;
  used->dwords64[0] = 0x55;
  AnimalRecord* master = GetAnimalRecord(GetAnimalTable(), kSlot + 30);
  ASSERT_NE(master, nullptr);
  master->state = 0x99;
  master->index = -1;
  SetViewerSubject(GetModelViewerContext(), kSlot + 30);
  EXPECT_EQ(master->stats[0], 77);
  EXPECT_EQ(master->state, 0x99u) << "only the master bytes";
  EXPECT_EQ(master->index, kSlot + 30);
  EXPECT_EQ(static_cast<int32_t>(used->dwords64[1]), kSlot + 30) << "the slot's index word";
  EXPECT_TRUE(ApplyEditRowToMaster(kSlot));

  EditHorseRecord* unused = GetEditTableHorse(7);
  std::memset(unused, 0, sizeof *unused);
  unused->words36[0] = 99;  // left over from an earlier horse
  EXPECT_TRUE(ApplyEditRowToMaster(7));
  const AnimalRecord* fresh = GetAnimalRecord(GetAnimalTable(), 37);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->kind, kEditHorseNewModel);
  EXPECT_NE(fresh->stats[0], 99) << "filled before it is copied";
  EXPECT_EQ(fresh->index, 37);
  EXPECT_FALSE(IsEditHorseInUse(unused));

  const AnimalRecord before = *GetAnimalRecord(GetAnimalTable(), 230);
  EXPECT_FALSE(ApplyEditRowToMaster(200));
  EXPECT_FALSE(ApplyEditRowToMaster(-1));
  EXPECT_EQ(std::memcmp(&before, GetAnimalRecord(GetAnimalTable(), 230), sizeof before), 0);
}

TEST_F(EditHorseCreateTest, LeavingWithoutChangesNeitherSavesNorAsks) {
  for (int32_t event : {kEditHorseEventDecide, kEditHorseEventCancel}) {
    owner_.calls.clear();
    OpenUsedHorse();
    OnEditHorseMenuEvent(&horse_, &owner_, event, kEditHorseMenuFinish);
    EXPECT_EQ(owner_.calls, std::vector<std::string>{"closed 5"}) << event;
  }
}

TEST_F(EditHorseCreateTest, CancelWithChangesAsksAndRestoresTheEntryCopy) {
  OpenUsedHorse();
  SetEditHorseByte(Horse(), kHorseByteColour, 99);
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventCancel, 0);
  EXPECT_TRUE(owner_.Called("ask 27"));
  OnEditHorseAnswer(&horse_, &owner_, 3);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_WINDOW);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 99);

  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventCancel, 0);
  OnEditHorseAnswer(&horse_, &owner_, 2);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 0);
  EXPECT_TRUE(owner_.Called("closed 5"));
}

TEST_F(EditHorseCreateTest, SaveFailureAsksAndCanReturnToTheMenu) {
  OpenUsedHorse();
  SetEditHorseByte(Horse(), kHorseByteColour, 9);
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuFinish);
  owner_.saveStep = EDIT_FLAG_SAVE_FAILED;
  UpdateEditHorseCreate(&horse_, &owner_);
  EXPECT_TRUE(owner_.Called("ask 24"));
  owner_.guide = owner_.help = -1;
  OnEditHorseAnswer(&horse_, &owner_, 3);
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);
  EXPECT_EQ(owner_.guide, 124);
  EXPECT_EQ(owner_.help, 234);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 9);
  EXPECT_TRUE(owner_.Called("close page 1"));
  EXPECT_FALSE(owner_.Called("closed 5"));
  // The start key puts the cursor on finish.
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventStart, 0);
  EXPECT_TRUE(owner_.Called("cursor 3"));
}

// A question closed with cancel (answer 4) counts as declined: the cancel
// question keeps the edit and the menu heard, the save failure gives the
// menu back; neither leaves the designer waiting on a gone question.
TEST_F(EditHorseCreateTest, QuestionsClosedWithCancelCountAsDeclined) {
  OpenUsedHorse();
  SetEditHorseByte(Horse(), kHorseByteColour, 9);
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventCancel, 0);
  OnEditHorseAnswer(&horse_, &owner_, 4);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_WINDOW);

  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuFinish);
  owner_.saveStep = EDIT_FLAG_SAVE_FAILED;
  UpdateEditHorseCreate(&horse_, &owner_);
  ASSERT_TRUE(owner_.Called("ask 24"));
  OnEditHorseAnswer(&horse_, &owner_, 4);
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_WINDOW);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 9);
  EXPECT_FALSE(owner_.Called("closed 5"));
}

TEST_F(EditHorseCreateTest, NameKeyboardStoresOrRestores) {
  OpenUsedHorse();
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuName);
  EXPECT_TRUE(owner_.Called("keyboard OLD"));
  EXPECT_EQ(owner_.guide, 125);
  EXPECT_EQ(owner_.help, 244);
  OnEditHorseNameEnded(&horse_, &owner_, "");
  EXPECT_STREQ(Horse()->look.name, "NEWHORSE");
  EXPECT_STREQ(GetEditWorkHorse(1)->look.name, "NEWHORSE");
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);

  // Twelve bytes at most; cancelling brings the page copy back.
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuName);
  OnEditHorseNameEnded(&horse_, &owner_, "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(Horse()->look.name, "ABCDEFGHIJKL");
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuName);
  ASSERT_GT(StoreEditHorseName(Horse(), "TYPED", ""), 0);
  OnEditHorseNameEnded(&horse_, &owner_, nullptr);
  EXPECT_STREQ(Horse()->look.name, "ABCDEFGHIJKL");

  // A loaded name without its terminator reaches the keyboard cut at the
  // field's end, not run on into the bytes after it.
  std::memset(Horse()->look.name, 'A', sizeof Horse()->look.name);
  SetEditHorseByte(Horse(), kHorseByteType, 'B');
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuName);
  EXPECT_TRUE(owner_.Called("keyboard AAAAAAAAAAAA"));
}

// The limited slider takes no change from type 5 on; the reset key gives
// type 0, colour 0 and the default coat.
TEST_F(EditHorseCreateTest, ColorBodyWriteBackAndReset) {
  OpenUsedHorse();
  const int32_t sliders[kEditHorseCoatSliders] = {4, 4, 4, 4, 4, 4, 4};
  struct Case {
    int32_t type;
    uint8_t limited;
  };
  for (const Case& c : {Case{5, 0}, Case{57, 0}, Case{4, 4}, Case{0, 4}}) {
    SetEditHorseByte(Horse(), 22, 0);
    WriteBackEditHorseColorBody(&horse_, c.type, 77, sliders);
    EXPECT_EQ(GetEditHorseByte(Horse(), 22), c.limited) << c.type;
    EXPECT_EQ(GetEditHorseByte(Horse(), 16), 4) << c.type;
    EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 77) << c.type;
  }

  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  EXPECT_EQ(owner_.guide, 146);
  WriteBackEditHorseColorBody(&horse_, 9, 77, sliders);
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseColorBodyCompletion);
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventReset, 4);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteType), 0);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 0);
  const uint8_t coat[7] = {1, 1, 1, 2, 2, 2, 2};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(GetEditHorseByte(Horse(), 16 + i), coat[i]) << i;

  // Cancelling the page brings back the last completed page.
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventCancel, 0);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 77);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteType), 9);
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);
}

TEST_F(EditHorseCreateTest, PalettePickAndTypeListPick) {
  OpenUsedHorse();
  SetEditHorseByte(Horse(), kHorseByteColour, 37);
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuColorBody);
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseColorBodyColour);
  EXPECT_TRUE(owner_.Called("palette 5,2"));
  EXPECT_EQ(owner_.help, 105);
  OnEditHorsePickMoved(&horse_, &owner_, 3 * 16 + 4);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 52);
  OnEditHorsePickEnded(&horse_, &owner_, false);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteColour), 37);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_WINDOW);

  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseColorBodyType);
  OnEditHorsePickMoved(&horse_, &owner_, 80);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteType), 57);
  OnEditHorsePickEnded(&horse_, &owner_, true);
  EXPECT_EQ(GetEditHorseByte(GetEditWorkHorse(2), kHorseByteType), 57);
  // Decide on a slider opens nothing.
  owner_.calls.clear();
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, 3);
  EXPECT_TRUE(owner_.calls.empty());
}

TEST_F(EditHorseCreateTest, AbilityListAndDetailPanel) {
  OpenUsedHorse();
  OnEditHorseMenuEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseMenuAbility);
  EXPECT_EQ(owner_.guide, 100);
  EXPECT_EQ(owner_.help, 365);
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseAbilityPreset);
  EXPECT_EQ(owner_.help, 273);
  const int32_t shown = owner_.statusShown;
  OnEditHorsePickMoved(&horse_, &owner_, 6);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteAbility), 6);
  EXPECT_EQ(owner_.statusShown, shown + 1);

  // The detail panel from the list goes back to the list.
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDetail, 0);  // the window has not the focus
  EXPECT_FALSE(owner_.Called("detail"));
  OnEditHorseDetailKey(&horse_, &owner_);
  EXPECT_TRUE(owner_.Called("detail"));
  OnEditHorsePickEnded(&horse_, &owner_, true);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_ABILITY_LIST);
  OnEditHorsePickEnded(&horse_, &owner_, false);
  EXPECT_EQ(GetEditHorseByte(Horse(), kHorseByteAbility), 0);
  EXPECT_EQ(owner_.help, 365);

  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDetail, 0);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_DETAIL);
  OnEditHorsePickEnded(&horse_, &owner_, true);
  EXPECT_EQ(horse_.focus, EDIT_HORSE_FOCUS_WINDOW);
  OnEditHorsePageEvent(&horse_, &owner_, kEditHorseEventDecide, kEditHorseAbilityCompletion);
  EXPECT_EQ(horse_.page, EDIT_HORSE_PAGE_MENU);
}

// Only the flags, the name and bytes 15..24 count as a change.
TEST_F(EditHorseCreateTest, UnchangedLooksAtFlagsNameAndDesignBytes) {
  EditHorseRecord entry{};
  ASSERT_GT(StoreEditHorseName(&entry, "NAME", ""), 0);
  struct Case {
    int32_t position;  // record byte changed
    bool unchanged;
  };
  for (const Case& c : {Case{0, false}, Case{2, false}, Case{15, false}, Case{22, false}, Case{24, false},
                        Case{25, true}, Case{27, true}, Case{30, true}, Case{46, true}}) {
    EditHorseRecord record = entry;
    reinterpret_cast<uint8_t*>(&record)[c.position] ^= 0x01;
    EXPECT_EQ(IsEditHorseUnchanged(&record, &entry), c.unchanged) << c.position;
  }
  EXPECT_FALSE(IsEditHorseUnchanged(nullptr, &entry));
  EXPECT_EQ(std::string(GetEditHorseAbilityName(-1)), "");
  EXPECT_EQ(std::string(GetEditHorseAbilityName(69)), "");
}

}  // namespace edit_horse_create_test
