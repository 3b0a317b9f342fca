// The officer editor's menu flow (which page opens, what cancel, finish,
// save and the random look do to the edit records), its random look and
// look templates.

#include "game/modes/edit/edit_bushou_menu_ctrl.h"

#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/app/achievements.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/officer_record.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/modes/edit/frame_question_fake.h"
#include "tests/game/modes/edit/held_save_request.h"
#include "tests/support/scoped_services.h"

namespace edit_bushou_menu_ctrl_test {

class EditBushouMenuTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    SetSelectedEditOfficer(4);
    EditOfficer::InitWithParts(Record());
    *GetModelViewerContext() = ModelViewerContext{};
    seed_ = GetRandomSeed();
  }
  void TearDown() override {
    SetRandomSeed(seed_);
    *GetModelViewerContext() = ModelViewerContext{};
    EditWorkFixture::TearDown();
  }
  static EditOfficerRecord* Record() { return GetEditTableOfficer(4); }
  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), 854); }
  static void SetTemplateWord(EditFaceTemplate& entry, int32_t at, int16_t value) {
    std::memcpy(entry.bytes + at, &value, sizeof value);
  }

  uint32_t seed_ = 0;
};

TEST_F(EditBushouMenuTest, LookTemplateFillsTheLookWithinItsCaps) {
  EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[130];
  std::memset(&entry, 0, sizeof entry);
  entry.bytes[2] = 4;
  SetTemplateWord(entry, 4 + 2 * 13, 61);  // part 13
  entry.bytes[32 + 2 * 7] = 6;             // part byte 7
  entry.bytes[60] = 21;                    // record byte 60
  entry.bytes[78] = 22;                    // record byte 69
  SetTemplateWord(entry, 80, 99);          // face slider 0, cap 10
  SetTemplateWord(entry, 80 + 2 * 26, -4);
  SetTemplateWord(entry, 134 + 2 * 1, 25);  // body slider 1, cap 20
  SetTemplateWord(entry, 134 + 2 * 5, 3);
  ApplyLookTemplate(130);
  const EditOfficerData& data = Record()->data;
  EXPECT_EQ(data.selector, 4);
  EXPECT_EQ(data.appearanceWords[13], 61);
  EXPECT_EQ(data.appearanceBytes[7], 6);
  EXPECT_EQ(data.partBytes1[0], 21);
  EXPECT_EQ(data.partBytes2[4], 22);
  EXPECT_EQ(data.bodySteps[0], 10);
  EXPECT_EQ(data.bodySteps[26], 0);
  EXPECT_EQ(data.colourStyle[1], 20);
  EXPECT_EQ(data.colourStyle[5], 3);
  // A saved slot stores its look and shows the officer again.
  EXPECT_EQ(Record()->appearance.officer, 854);
  EXPECT_EQ(GetModelViewerContext()->officerId, 854);

  const EditOfficerRecord before = *Record();
  ApplyLookTemplate(256);
  ApplyLookTemplate(-1);
  EXPECT_EQ(std::memcmp(&before, Record(), sizeof before), 0);
}

// Over many draws the random look keeps every value in its gender's
// ranges: templates 100..159 (male) and 160..219 (female) are told apart
// by their body shape byte.
TEST_F(EditBushouMenuTest, RandomLookStaysInTheGendersRanges) {
  for (int32_t t = 0; t < 256; ++t) {
    EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[t];
    std::memset(&entry, 0, sizeof entry);
    entry.bytes[2] = t >= 100 && t < 160 ? 1 : (t >= 160 && t < 220 ? 7 : 11);
  }
  for (int32_t e = 0; e < 121; ++e) SetExTypeField(GetExTypeBlock(), EX_TYPE_A, e, e % 3 == 0 ? 100 : e % 125);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 1, -5);  // no weapon type: the row's stays
  for (int32_t w = 0; w < 125; ++w) GetEditTable()->block.weaponTypes[w].defaultWeapon = static_cast<int16_t>(w + 1000);
  ASSERT_TRUE(SetEditOfficerName(&Record()->data, "Kay"));

  for (const bool female : {false, true}) {
    Record()->data.flags = female ? 0x3 : 0x1;
    std::set<int32_t> banks;
    SetRandomSeed(12345);
    for (int32_t i = 0; i < 400; ++i) {
      RandomizeEditOfficer();
      const CharacterRecord* row = Row();
      const int32_t first = female ? 159 : 149;
      const bool bank = (row->model >= first && row->model < first + 10) ||
                        (row->model >= first + 20 && row->model < first + 30);
      EXPECT_TRUE(bank) << row->model;
      banks.insert(row->model);
      const int8_t pitch = static_cast<int8_t>(Record()->data.option103);
      EXPECT_TRUE(pitch >= -10 && pitch <= 10);
      EXPECT_TRUE(row->value18 >= 0 && row->value18 <= 120);
      EXPECT_EQ(row->weapon, row->weaponType + 1000);
      EXPECT_TRUE(row->lookWords[0] >= 0 && row->lookWords[0] <= 101);
      EXPECT_TRUE(row->lookWords[2] >= 194 && row->lookWords[2] <= 290);
      EXPECT_TRUE(row->lookWords[1] >= 102 && row->lookWords[1] <= 193);
      EXPECT_TRUE(row->lookWords[3] >= 291 && row->lookWords[3] <= 387);
      EXPECT_LE(Record()->data.officerClass, 12);
      EXPECT_EQ(Record()->data.selector, female ? 7 : 1);
      EXPECT_STREQ(Record()->data.name, "Kay");
      EXPECT_EQ(Record()->data.flags & 0x2, female ? 0x2 : 0);
    }
    EXPECT_EQ(banks.size(), 20u);  // both bands, every voice of them
  }
}

TEST_F(EditBushouMenuTest, RandomLookDrawsTenValuesAndNeedsARecord) {
  SetRandomSeed(99);
  RandomizeEditOfficer();
  const uint32_t after = GetRandomSeed();
  SetRandomSeed(99);
  for (int32_t i = 0; i < 10; ++i) NextRandom();
  EXPECT_EQ(after, GetRandomSeed());

  SetSelectedEditOfficer(-1);
  RandomizeEditOfficer();
  EXPECT_EQ(after, GetRandomSeed());
}

}  // namespace edit_bushou_menu_ctrl_test

// ======================================================== the menu flow

namespace edit_bushou_menu_flow_test {

struct MenuWorld {
  std::vector<int32_t> sounds;
  std::vector<int32_t> help;
};
MenuWorld* g_world = nullptr;

struct EditorOwner {
  CEditBushouMenuCtrl* ctrl = nullptr;
  int32_t ended = 0;
  bool savingAtReset = false;
  // As the officer files do: their editor-ended callback resets it.
  static void End(void* object) {
    auto* owner = static_cast<EditorOwner*>(object);
    ++owner->ended;
    owner->savingAtReset = owner->ctrl->saving;
    owner->ctrl->ResetOfficerEditor();
  }
};

class EditBushouMenuFlowTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kSlot = 5;

  void SetUp() override {
    EditWorkFixture::SetUp();
    g_world = &world_;
    services_->playSystemSe = [](int32_t id, float) { g_world->sounds.push_back(id); };
    services_->setCurrentMessageOwner = [](int32_t id, bool) { g_world->help.push_back(id); };
    questions_.Install(&*services_);
    SetSelectedEditOfficer(kSlot);
    SetEditCurrent(EDIT_CURRENT_OFFICER, kSlot);
    EditOfficer::InitWithParts(Record());
    ASSERT_TRUE(SetEditOfficerName(&Record()->data, "Lu"));
    *GetModelViewerContext() = ModelViewerContext{};
    // One round through the saved copy puts the record's derived values
    // in step with its row, as every record is once it has been edited.
    (void)IsEditOfficerChanged();
    TakeSavedEditRecord();
    RevertEditRecordToSaved();
    TakeSavedEditRecord();
    ASSERT_FALSE(IsEditOfficerChanged());
    CommitEditRecord();
    owner_.ctrl = &ctrl_;
    SetWindowCallback(&ctrl_, &owner_, &EditorOwner::End);
    ctrl_.SetUp();
    ctrl_.PrepareOfficerEditor();
    seed_ = GetRandomSeed();
  }
  void TearDown() override {
    // The request ends for the tests after this one.
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    SetRandomSeed(seed_);
    *GetModelViewerContext() = ModelViewerContext{};
    g_world = nullptr;
    questions_.Uninstall();
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  static void Change() { Record()->data.officerClass = static_cast<uint8_t>(Record()->data.officerClass + 1); }
  void Decide(int32_t command) {
    ctrl_.menu.m_cursor[0] = command;
    ctrl_.OnMenuEvent(1);
  }
  // The answer the message window gives, through the callback the
  // controller left with it.
  void Answer(int32_t answer) { questions_.Answer(answer); }
  // The running save ends with `outcome`.
  void FinishSave(uint32_t outcome) {
    ASSERT_TRUE(ctrl_.saving);
    GetSaveRequest()->outcome = outcome;
    ctrl_.OnUpdate();
  }

  MenuWorld world_;
  edit_tests::FrameQuestions questions_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditBushouMenuCtrl ctrl_;
  EditorOwner owner_;
  uint32_t seed_ = 0;
};

TEST_F(EditBushouMenuFlowTest, EveryVisitStartsOnNameWithTheMenuInFront) {
  ctrl_.menu.m_cursor[0] = 4;
  ctrl_.menu.m_cursor[1] = 6;
  ctrl_.edited = true;
  ctrl_.PrepareOfficerEditor();
  EXPECT_EQ(ctrl_.menu.m_cursor[0], 0);
  EXPECT_EQ(ctrl_.menu.m_cursor[1], 0);
  EXPECT_FALSE(ctrl_.edited);
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_TRUE(ctrl_.info.IsShown());
  EXPECT_EQ(ctrl_.info.record, Record()) << "the sheet shows the edited officer";
  EXPECT_EQ(ctrl_.info.row, GetCharacterRecord(GetCharacterTable(), 850 + kSlot));
  EXPECT_EQ(GetModelViewerContext()->cameraPreset, 0);
  EXPECT_EQ(GetModelViewerContext()->cameraFlags, 257);
  EXPECT_EQ(world_.help.back(), 323);
  EXPECT_EQ(ctrl_.presetTimer, -1);

  ctrl_.OnMenuEvent(11);
  EXPECT_EQ(ctrl_.menu.m_cursor[0], EDIT_BUSHOU_FINISH);
  EXPECT_EQ(ctrl_.menu.m_cursor[1], EDIT_BUSHOU_FINISH);
  ctrl_.OnMenuEvent(5);  // not a menu event of the editor
  EXPECT_EQ(owner_.ended, 0);
}

// The entries run in registration order each frame: the menu, the pages,
// then the sheet and the presets drawn over them.
TEST_F(EditBushouMenuFlowTest, SetUpRegistersTheMenuThePagesThenTheSheetAndThePresets) {
  const CWindow* const kOrder[] = {&ctrl_.menu,   &ctrl_.name,  &ctrl_.face,    &ctrl_.body, &ctrl_.armour,
                                   &ctrl_.action, &ctrl_.voice, &ctrl_.ability, &ctrl_.info, &ctrl_.presets};
  const int32_t kKinds[] = {kCtrlChildDominy, kCtrlChildCtrl, kCtrlChildCtrl, kCtrlChildCtrl,   kCtrlChildCtrl,
                            kCtrlChildCtrl,   kCtrlChildCtrl, kCtrlChildCtrl, kCtrlChildDominy, kCtrlChildDominy};
  for (int32_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(kOrder); ++i) {
      EXPECT_EQ(ctrl_.children[i], kOrder[i]) << "entry " << i << ", round " << round;
      EXPECT_EQ(ctrl_.childKind[i], kKinds[i]) << "entry " << i << ", round " << round;
    }
    EXPECT_EQ(ctrl_.children[std::size(kOrder)], nullptr);
    EXPECT_EQ(ctrl_.menu.depth, 1);
    EXPECT_EQ(ctrl_.info.depth, 1);
    EXPECT_EQ(ctrl_.presets.depth, 1);
    // Torn down and set up again, the entries come back in the same order.
    ctrl_.TearDown();
    EXPECT_EQ(ctrl_.children[0], nullptr);
    ctrl_.SetUp();
    ctrl_.PrepareOfficerEditor();
  }
}

// Each page's cancel ends it through the menu's page-ended callback.
TEST_F(EditBushouMenuFlowTest, APageCommandOpensItsPageAndItsEndReturnsToTheMenu) {
  CEditBushouMenuCtrl& c = ctrl_;
  const struct {
    const char* what;
    int32_t command;
    CCtrlWindow* page;
    CDominyWindowBase* window;
    int32_t camera, help;
    bool sheetStays;
    void (*cancel)(CEditBushouMenuCtrl& ctrl);
  } kPages[] = {
      {"body", EDIT_BUSHOU_BODY, &c.body, &c.body.window, 8, 235, false,
       [](CEditBushouMenuCtrl& ctrl) { ctrl.body.OnWindowEvent(EDIT_BODY_CANCEL); }},
      {"face", EDIT_BUSHOU_GENDER_FACE, &c.face, &c.face.overview, 2, 349, false,
       [](CEditBushouMenuCtrl& ctrl) { ctrl.face.OnOverviewEvent(EDIT_FACE_CANCEL); }},
      {"name", EDIT_BUSHOU_NAME, &c.name, &c.name.standard.keyboard.keyboard, 1, 242, false,
       [](CEditBushouMenuCtrl& ctrl) { ctrl.name.OnCancel(); }},
      // The pages below take no event while the viewer loads a model.
      {"armour", EDIT_BUSHOU_ARMOUR, &c.armour, &c.armour.entrance, 8, 370, false,
       [](CEditBushouMenuCtrl& ctrl) {
         *GetModelViewerContext() = ModelViewerContext{};
         ctrl.armour.OnEntranceEvent(EDIT_PAGE_CANCEL);
       }},
      {"actions", EDIT_BUSHOU_ACTIONS, &c.action, &c.action.window, 8, 354, false,
       [](CEditBushouMenuCtrl& ctrl) {
         *GetModelViewerContext() = ModelViewerContext{};
         ctrl.action.OnWindowEvent(EDIT_PAGE_CANCEL);
       }},
      // The abilities page stands beside the officer's sheet.
      {"abilities", EDIT_BUSHOU_ABILITIES, &c.ability, &c.ability.window, 0, 357, true,
       [](CEditBushouMenuCtrl& ctrl) { ctrl.ability.OnWindowEvent(EDIT_PAGE_CANCEL); }},
  };
  for (const auto& p : kPages) {
    ctrl_.edited = false;
    Decide(p.command);
    EXPECT_TRUE(ctrl_.edited) << p.what;
    EXPECT_FALSE(ctrl_.menu.IsShown()) << p.what;
    EXPECT_EQ(ctrl_.info.IsShown(), p.sheetStays) << p.what;
    EXPECT_TRUE(p.window->IsShown()) << p.what;
    EXPECT_EQ(ctrl_.inputChild, p.page) << p.what;
    EXPECT_EQ(GetModelViewerContext()->cameraPreset, p.camera) << p.what;
    EXPECT_EQ(world_.help.back(), p.help) << p.what;

    p.cancel(ctrl_);
    EXPECT_TRUE(ctrl_.menu.IsShown()) << p.what;
    EXPECT_TRUE(ctrl_.info.IsShown()) << p.what;
    // Closed at once, or closing (the keyboard fades out).
    EXPECT_TRUE(!p.window->IsShown() || p.window->showPart.kind >= kTransitionFirstClosing) << p.what;
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu) << p.what;
    EXPECT_EQ(GetModelViewerContext()->cameraPreset, 0) << p.what;
    EXPECT_EQ(GetModelViewerContext()->cameraFlags, 257) << p.what;
    EXPECT_EQ(world_.help.back(), 323) << p.what;
    EXPECT_EQ(owner_.ended, 0) << p.what;
  }
}

// The voice page is a child like the others, but no command opens it;
// opened some other way, its end returns to the menu and closes it.
TEST_F(EditBushouMenuFlowTest, TheVoicePageIsOwnedButNoCommandOpensIt) {
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.voice));
  EXPECT_FLOAT_EQ(ctrl_.voice.window.x, 97.0f);
  for (int32_t command = EDIT_BUSHOU_NAME; command <= EDIT_BUSHOU_ABILITIES; ++command) {
    Decide(command);
    EXPECT_FALSE(ctrl_.voice.window.IsShown()) << command;
    EXPECT_NE(ctrl_.inputChild, &ctrl_.voice) << command;
    ctrl_.OnPageEnded();
  }
  ctrl_.menu.Deactivate(kTransitionCloseAtOnce);
  ctrl_.voice.OpenVoicePage();
  ctrl_.SetInputChild(&ctrl_.voice);
  ASSERT_TRUE(ctrl_.voice.window.IsShown());
  ctrl_.voice.OnWindowEvent(EDIT_PAGE_CANCEL);
  EXPECT_FALSE(ctrl_.voice.window.IsShown());
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(world_.help.back(), 323);
  EXPECT_EQ(owner_.ended, 0);

  ctrl_.TearDown();
  EXPECT_FALSE(ctrl_.IsChild(&ctrl_.voice));
  ctrl_.SetUp();
}

TEST_F(EditBushouMenuFlowTest, ACursorOnNoItemIsRefused) {
  for (const int32_t command : {8, 99}) {
    world_.sounds.clear();
    Decide(command);
    EXPECT_EQ(world_.sounds, std::vector<int32_t>{7}) << command;
    EXPECT_TRUE(ctrl_.menu.IsShown()) << command;
    EXPECT_FALSE(ctrl_.edited) << command;
  }
}

// Finish and cancel: what each does on an unchanged and a changed record.
TEST_F(EditBushouMenuFlowTest, FinishAndCancelLeaveAtOnceOnlyWhenUnchanged) {
  const struct {
    const char* what;
    int32_t event;
    bool changed;
    bool ends, asks, saves;
  } kCases[] = {
      {"finish, unchanged", 1, false, true, false, false},
      {"finish, changed", 1, true, false, false, true},
      {"cancel, unchanged", 2, false, true, false, false},
      {"cancel, changed", 2, true, false, true, false},
  };
  for (const auto& c : kCases) {
    ctrl_.PrepareOfficerEditor();
    RevertEditRecordToSaved();
    if (c.changed) Change();
    GetModelViewerContext()->visible = 1;
    owner_.ended = 0;
    questions_.asked = 0;
    ctrl_.menu.m_cursor[0] = EDIT_BUSHOU_FINISH;
    ctrl_.OnMenuEvent(c.event);
    EXPECT_EQ(owner_.ended == 1, c.ends) << c.what;
    EXPECT_EQ(questions_.asked == 1, c.asks) << c.what;
    EXPECT_EQ(ctrl_.saving, c.saves) << c.what;
    if (c.ends) {
      EXPECT_EQ(GetModelViewerContext()->visible, 0) << c.what;
    }
    if (ctrl_.saving) FinishSave(SAVE_OUTCOME_SUCCEEDED);
    ctrl_.question = EDIT_BUSHOU_NO_QUESTION;
  }
}

TEST_F(EditBushouMenuFlowTest, ADiscardConfirmedRestoresTheSavedCopyBeforeLeaving) {
  Change();
  ctrl_.OnMenuEvent(2);
  Answer(kEditBushouAnswerNo);
  EXPECT_EQ(owner_.ended, 0) << "declined: the editor stays";
  EXPECT_TRUE(IsEditOfficerChanged());
  ctrl_.OnMenuEvent(2);
  Answer(kEditBushouAnswerYes);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_FALSE(IsEditOfficerChanged());
  EXPECT_STREQ(Record()->data.name, "Lu");
}

TEST_F(EditBushouMenuFlowTest, FinishEndsOnlyWhenItsSaveSucceeds) {
  Change();
  Decide(EDIT_BUSHOU_FINISH);
  ASSERT_TRUE(ctrl_.saving);
  EXPECT_FALSE(ctrl_.menu.IsShown());
  EXPECT_EQ(questions_.asked, 0) << "no question before the save";
  // Failed: asked; answer 3 goes back to the menu, still changed.
  FinishSave(SAVE_OUTCOME_FAILED);
  EXPECT_FALSE(ctrl_.saving);
  EXPECT_EQ(ctrl_.question, EDIT_BUSHOU_SAVE_FAILED);
  EXPECT_EQ(owner_.ended, 0);
  Answer(kEditBushouAnswerNo);
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_TRUE(IsEditOfficerChanged());

  // Succeeded: the editor ends, and the owner's reset finds saving still
  // set, so it leaves the menu as the save left it.
  Decide(EDIT_BUSHOU_FINISH);
  ctrl_.presetApplyPending = true;
  FinishSave(SAVE_OUTCOME_SUCCEEDED);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_TRUE(owner_.savingAtReset);
  EXPECT_FALSE(ctrl_.presetApplyPending);
  EXPECT_EQ(ctrl_.presetTimer, 0);
  EXPECT_FALSE(ctrl_.saving);
  EXPECT_TRUE(ctrl_.saveSucceeded);

  // A failed save's answer 2 leaves too.
  Decide(EDIT_BUSHOU_FINISH);
  FinishSave(SAVE_OUTCOME_FAILED);
  Answer(kEditBushouAnswerYes);
  EXPECT_EQ(owner_.ended, 2);
}

// The officer counts as made once its save has run, whether the save
// itself succeeded or not; nothing before the save ends.
TEST_F(EditBushouMenuFlowTest, EveryEndedSaveSetsTheMadeOfficerEvent) {
  ASSERT_NE(CreateAchievementProgressBlock(), nullptr);
  ResetAchievementProgressBlock();
  SetAchievementBlockActive(true);
  constexpr uint64_t kMadeOfficer = uint64_t{1} << 6;
  for (const uint32_t outcome : {SAVE_OUTCOME_FAILED, SAVE_OUTCOME_SUCCEEDED}) {
    ctrl_.PrepareOfficerEditor();
    GetAchievementProgressBlock()->events.store(0);
    Change();
    Decide(EDIT_BUSHOU_FINISH);
    ASSERT_TRUE(ctrl_.saving) << outcome;
    EXPECT_EQ(GetAchievementProgressBlock()->events.load(), 0u) << outcome;
    FinishSave(outcome);
    EXPECT_EQ(GetAchievementProgressBlock()->events.load(), kMadeOfficer) << outcome;
    if (ctrl_.question == EDIT_BUSHOU_SAVE_FAILED) Answer(kEditBushouAnswerNo);
  }
  DestroyAchievementProgressBlock();
}

TEST_F(EditBushouMenuFlowTest, TheSaveCommandAsksAndStaysInTheMenu) {
  Change();
  Decide(EDIT_BUSHOU_SAVE);
  EXPECT_EQ(questions_.asked, 1);
  Answer(kEditBushouAnswerNo);
  EXPECT_FALSE(ctrl_.saving) << "declined";

  Decide(EDIT_BUSHOU_SAVE);
  Answer(kEditBushouAnswerYes);
  ASSERT_TRUE(ctrl_.saving);
  EXPECT_TRUE(ctrl_.stayAfterSave);
  // A failed save keeps the saved copy: the changes still count as unsaved.
  FinishSave(SAVE_OUTCOME_FAILED);
  EXPECT_TRUE(IsEditOfficerChanged());
  Answer(kEditBushouAnswerNo);
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(GetModelViewerContext()->visible, 1) << "the officer shown again in the menu";

  Decide(EDIT_BUSHOU_SAVE);
  Answer(kEditBushouAnswerYes);
  FinishSave(SAVE_OUTCOME_SUCCEEDED);
  EXPECT_EQ(owner_.ended, 0);
  EXPECT_FALSE(ctrl_.stayAfterSave);
  EXPECT_FALSE(IsEditOfficerChanged()) << "the saved copy taken";
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(world_.help.back(), 323);
}

TEST_F(EditBushouMenuFlowTest, ARandomLookAsksOnlyAfterAPageChangedTheRecord) {
  const struct {
    const char* what;
    bool changed, edited, asks;
  } kCases[] = {
      {"never changed", false, true, false},
      {"changed, no page entered", true, false, false},
      {"changed in a page", true, true, true},
  };
  for (const auto& c : kCases) {
    RevertEditRecordToSaved();
    if (c.changed) Change();
    ctrl_.edited = c.edited;
    questions_.asked = 0;
    const uint32_t before = GetRandomSeed();
    ctrl_.OnMenuEvent(12);
    EXPECT_EQ(questions_.asked == 1, c.asks) << c.what;
    if (c.asks) {
      EXPECT_EQ(GetRandomSeed(), before) << "nothing drawn before the answer";
      Answer(kEditBushouAnswerYes);
      EXPECT_FALSE(ctrl_.edited) << c.what;
    }
    EXPECT_NE(GetRandomSeed(), before) << c.what;
    EXPECT_EQ(std::memcmp(GetEditWorkOfficer(1), Record(), sizeof *Record()), 0) << "committed: " << c.what;
    EXPECT_EQ(std::memcmp(GetEditWorkOfficer(2), Record(), sizeof *Record()), 0) << "page backup: " << c.what;
  }
}

}  // namespace edit_bushou_menu_flow_test

namespace edit_bushou_menu_flow_test {

// A record as the officer files hand it to the editor: nothing has
// changed yet, and discarding brings back a record that still reads as
// unchanged.
TEST_F(EditBushouMenuFlowTest, APreparedRecordReadsUnchangedBeforeAndAfterADiscard) {
  constexpr int32_t kOther = 6;
  EditOfficerRecord* record = GetEditTableOfficer(kOther);
  EditOfficer::InitWithParts(record);
  SetEditOfficerInUse(&record->data, true);
  ASSERT_TRUE(SetEditOfficerName(&record->data, "Ma"));
  PrepareEditSlot(kOther);
  EXPECT_FALSE(IsEditOfficerChanged()) << "as prepared";
  RevertEditRecordToSaved();
  EXPECT_FALSE(IsEditOfficerChanged()) << "after a discard";
  record->data.officerClass = static_cast<uint8_t>(record->data.officerClass + 1);
  EXPECT_TRUE(IsEditOfficerChanged());
}

}  // namespace edit_bushou_menu_flow_test

namespace edit_bushou_menu_flow_test {

// A save asked for while an earlier request still waits on a platform
// message starts once that request can end, and only its own outcome
// ends the editor.
TEST_F(EditBushouMenuFlowTest, ASaveWaitsForTheRunningRequestThenStarts) {
  HeldSaveRequest held;
  HeldMessageShell& shell = held.shell;
  SaveRequest* request = held.request;

  Change();
  Decide(EDIT_BUSHOU_FINISH);
  ASSERT_TRUE(ctrl_.saving);
  EXPECT_TRUE(ctrl_.saveStartPending);
  for (int32_t frame = 0; frame < 3; ++frame) ctrl_.OnUpdate();
  EXPECT_TRUE(ctrl_.saveStartPending);
  EXPECT_EQ(request->requestKind, 5) << "the earlier request still runs";
  EXPECT_EQ(owner_.ended, 0);
  EXPECT_EQ(questions_.asked, 0) << "its end is not this save's failure";

  shell.open = false;
  ctrl_.OnUpdate();
  EXPECT_FALSE(ctrl_.saveStartPending);
  EXPECT_EQ(request->requestKind, 0);
  EXPECT_EQ(request->outcome, SAVE_OUTCOME_RUNNING);
  EXPECT_EQ(owner_.ended, 0);
  FinishSave(SAVE_OUTCOME_SUCCEEDED);
  EXPECT_EQ(owner_.ended, 1);
}

// The preset list is never opened by a command; what it would do: a move
// shows the preset under the cursor once the viewer is idle, decide keeps
// it and cancel goes back to the committed copy, neither while a preview
// is pending.
TEST_F(EditBushouMenuFlowTest, APresetMoveShowsThePresetOnceTheViewerIsIdle) {
  EXPECT_TRUE(ctrl_.IsChild(&ctrl_.presets));
  EXPECT_FLOAT_EQ(ctrl_.presets.x, 97.0f);
  // Officer 0 of its kingdom's tab and a male.
  OfficerRecord* named = GetOfficerRecord(GetOfficerTable(), 0);
  named->master.byteD = 0;
  ctrl_.presets.SetFilterParamAt(0, GetSoldierType(named));
  ctrl_.presets.RebuildList();
  const int32_t preset = ctrl_.presets.GetCurrentItem();
  ASSERT_GE(preset, 0);
  ASSERT_LE(preset, 82);
  EditFaceTemplate& entry = GetEditTable()->block.faceTemplates[preset];
  entry.bytes[2] = 7;  // its body shape
  const uint8_t committedShape = Record()->data.selector;
  ASSERT_NE(committedShape, 7);

  GetModelViewerContext()->officerId = 100;  // still loading: nothing goes in
  ctrl_.OnPresetEvent(14);
  EXPECT_TRUE(ctrl_.presetApplyPending);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  ctrl_.OnUpdate();
  EXPECT_EQ(Record()->data.selector, committedShape);
  ctrl_.OnPresetEvent(1);
  EXPECT_TRUE(ctrl_.presetApplyPending) << "decide waits for the preview";

  // The model in: the look goes in, then the viewer loads it.
  auto idle = [] { GetModelViewerContext()->officerId = -1; };
  idle();
  ctrl_.OnUpdate();
  EXPECT_EQ(Record()->data.selector, 7);
  EXPECT_TRUE(ctrl_.presetApplyPending);
  for (int32_t frame = 0; frame < 29; ++frame) ctrl_.OnUpdate();
  EXPECT_TRUE(ctrl_.presetApplyPending) << "the viewer still loads";
  ctrl_.OnUpdate();
  EXPECT_FALSE(ctrl_.presetApplyPending) << "not longer than 30 frames";

  ctrl_.OnPresetEvent(2);
  EXPECT_EQ(Record()->data.selector, committedShape) << "cancel restores the committed copy";
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_EQ(world_.help.back(), 323);

  ctrl_.OnPresetEvent(13);
  idle();
  ctrl_.OnUpdate();
  idle();
  ctrl_.OnUpdate();
  EXPECT_FALSE(ctrl_.presetApplyPending) << "a loaded model ends the wait at once";
  ctrl_.OnPresetEvent(1);
  EXPECT_EQ(GetEditWorkOfficer(1)->data.selector, 7) << "decide commits the preset's look";
  ctrl_.ResetOfficerEditor();
  EXPECT_EQ(ctrl_.presetTimer, 0);
  EXPECT_FALSE(ctrl_.presetApplyPending);
}

}  // namespace edit_bushou_menu_flow_test
