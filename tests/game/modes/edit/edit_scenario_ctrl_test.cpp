// The scenario editor's controllers driven by their windows' events over a
// small realm: the scenario menu's panels, quit question and save; the
// area menu's editors, clear question and return; the influence editor's
// placement through the officer chooser, its cancel and the dissolve
// question.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/edit_scenario_menu_ctrl.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/screen_message.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace edit_scenario_ctrl_test {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Influence 0 (ruler 10) holds lands 0..11 from land 0, influence 1 (ruler
// 20) lands 12..22 from land 12; land 23 is unheld. Officers 30..33 are in
// play without any placement.
constexpr int32_t kRulerA = 10;
constexpr int32_t kRulerB = 20;
constexpr int32_t kUnheld = 23;
constexpr int32_t kFamousCategory = 5;  // officers 0..99 in the chooser

// Records what the editors ask of the user interface: sounds and help ids in order, and the number
// of questions and notices. It also keeps the callback of the open question, so that a test can
// answer it later.
struct UiWorld {
  std::vector<int32_t> sounds;
  std::vector<int32_t> help;
  int32_t questions = 0;
  int32_t notices = 0;
  int32_t answer = 0;
  void* answerObject = nullptr;
  void (*answerFunction)(void*) = nullptr;
};
// The service hooks below capture nothing, so they reach the running test's record through this
// pointer. It is valid from SetUp to TearDown.
UiWorld* g_ui = nullptr;

// Stands for whatever opened the editor. End is static because the window callback takes a plain
// function and an object pointer; the counter shows how often the editor reported its end.
struct EditorOwner {
  int32_t ended = 0;
  static void End(void* object) { ++static_cast<EditorOwner*>(object)->ended; }
};

// The scenario file list's write: the poll answers from a script, the
// last answer repeating.
struct FakeSave {
  // The answers in order: 0 is still busy, 1 succeeded and -1 failed. With {0, 0, 1} the third
  // poll reports success and a fourth would again.
  std::vector<int32_t> polls;
  int32_t started = 0;
  int32_t polled = 0;
  static void Start(void* owner) { ++static_cast<FakeSave*>(owner)->started; }
  static int32_t Poll(void* owner) {
    auto* save = static_cast<FakeSave*>(owner);
    const size_t at = static_cast<size_t>(save->polled++);
    // An empty script answers 1 at once; otherwise the index is held at the last entry, so polling
    // past the end does not read outside the vector.
    return save->polls.empty() ? 1 : save->polls[at < save->polls.size() ? at : save->polls.size() - 1];
  }
};

class EditScenarioCtrl : public realm_world::RealmWorld {
 protected:
  // The hooks and the small realm are in place before ctrl_.SetUp, so whatever the controller
  // reads or calls while opening already meets them.
  void SetUp() override {
    RealmWorld::SetUp();
    g_ui = &world_;
    ui_->playSystemSe = [](int32_t id, float) { g_ui->sounds.push_back(id); };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { g_ui->help.push_back(id); };
    // Returning true tells the editor that the question opened. Nothing is answered here, so the
    // editor stays in its waiting state until the test calls Answer.
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) {
      ++g_ui->questions;
      return true;
    };
    ui_->openFrameNotice = [](const char*, int32_t) {
      ++g_ui->notices;
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      g_ui->answerObject = object;
      g_ui->answerFunction = function;
    };
    ui_->frameMessageAnswer = []() { return g_ui->answer; };

    // All lands are cleared first, so the holders set below are the whole picture and land 23 is
    // left without one. The loops start at 1 and 13 because the rulers' own lands 0 and 12 are
    // given to RuleFrom.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    RuleFrom(0, kRulerA, 0);
    RuleFrom(1, kRulerB, 12);
    for (int32_t land = 1; land < 12; ++land) SetLandHolder(land, kRulerA);
    for (int32_t land = 13; land < 23; ++land) SetLandHolder(land, kRulerB);
    for (int32_t officer = 30; officer <= 33; ++officer) {
      Serve(officer, -1);
      OfficerAt(officer)->live.officerClass = -1;
      OfficerAt(officer)->live.extra = -1;
      OfficerAt(officer)->live.link = -1;
    }
    *GetScreenMessageState() = ScreenMessageState{};

    SetWindowCallback(&ctrl_, &owner_, &EditorOwner::End);
    ctrl_.SetUp();
    for (CEditSnrBushouSelListWin* chooser :
         {&Chooser(), &Area().wandering.officerList, &Area().freeOfficers.officerList}) {
      // The choosers are set to the category with officers 0..99, which holds the officers 30..33
      // that the tests look for.
      chooser->SetFilterParamAt(0, kFamousCategory);
    }
  }
  // The controller closes while g_ui is still set, because a hook called during closing would
  // otherwise go through a null pointer.
  void TearDown() override {
    ctrl_.TearDown();
    g_ui = nullptr;
    RealmWorld::TearDown();
  }

  CEditScenarioAreaMenuCtrl& Area() { return ctrl_.area; }
  CEditScenarioAllianceCtrl& Influences() { return ctrl_.area.influences; }
  CEditSnrBushouSelListWin& Chooser() { return ctrl_.area.influences.officerList; }
  void Decide(int32_t item) {
    ctrl_.menu.m_cursor[0] = item;
    ctrl_.OnMenuEvent(1);
  }
  // Answers the open question, 2 for yes and 3 for no. The stored callback is cleared before it
  // runs, so it may register a new question, and a second Answer without one fails the assertion
  // instead of repeating the old callback.
  void Answer(int32_t answer) {
    ASSERT_NE(world_.answerFunction, nullptr);
    world_.answer = answer;
    auto* function = world_.answerFunction;
    world_.answerFunction = nullptr;
    function(world_.answerObject);
  }
  // The area menu open, then its editor `item`.
  void OpenAreaEditor(int32_t item) {
    // The first decide opens the area menu from item 0 of the scenario menu, the second the wanted
    // editor from there. A failed ASSERT in such a helper leaves the helper alone, not the test
    // that called it.
    Decide(0);
    Area().menu.m_cursor[0] = item;
    Area().OnMenuEvent(1);
    ASSERT_EQ(Area().state.openEditor, item);
  }
  void OpenInfluenceEditor() {
    OpenAreaEditor(kAreaEditorInfluences);
    ASSERT_EQ(Influences().state.mode, kAllianceBrowse);
  }
  // The chooser `chooser` opened by `open`, its cursor on `officer`, then
  // its decide.
  template <class Open, class Decide>
  void Choose(CEditSnrBushouSelListWin& chooser, Open open, Decide decide, int32_t officer) {
    open();
    ASSERT_TRUE(chooser.IsShown());
    chooser.FindOfficer(officer);
    // Checking the cursor before the decide catches an officer the chooser does not offer, because
    // the decide would otherwise take whoever the cursor is on.
    ASSERT_EQ(chooser.GetCurrentItem(), officer);
    decide();
  }
  // The placement window of the unheld land with officer 30 in slot 0 and
  // 31 in slot 1.
  void OpenLeaderAndMemberOnUnheld() {
    // The cursor is placed before the editor opens, since the editor starts from the land under
    // it. Event 1 on a land without a holder then opens the placement window.
    ctrl_.map.cursorLand = kUnheld;
    OpenInfluenceEditor();
    Influences().OnMapEvent(1);
    PutIntoSlot(0, 30);
    PutIntoSlot(1, 31);
  }
  // Decide on slot `column` of the placement window, then the chooser's
  // decide on `officer`.
  void PutIntoSlot(int32_t column, int32_t officer) {
    // Follows the input focus as it goes from the placement window to the chooser and back. Both
    // steps are asserted, because an event sent to a window without the focus need not do
    // anything.
    CEditScenarioAllianceCtrl& editor = Influences();
    editor.placement.column = column;
    editor.OnPlacementEvent(1);
    ASSERT_EQ(editor.inputChild, &Chooser());
    Chooser().FindOfficer(officer);
    ASSERT_EQ(Chooser().GetCurrentItem(), officer);
    editor.OnOfficerListEvent(1);
    ASSERT_EQ(editor.inputChild, &editor.placement);
  }

  UiWorld world_;
  // Members are destroyed in reverse order, so the controller goes before the services and the
  // record that its hooks write to.
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CEditScenarioMenuCtrl ctrl_;
  EditorOwner owner_;
};

// ------------------------------------------------------------ the scenario menu

TEST_F(EditScenarioCtrl, MenuOpensWithTheExplanationAndSwapsPanelsOnEvent3) {
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_EQ(ctrl_.explanation.hidden, 0);
  EXPECT_EQ(ctrl_.rulers.hidden, 1);
  EXPECT_EQ(ctrl_.explanation.x, 654.0f);
  EXPECT_EQ(ctrl_.explanation.height, 174.0f);
  EXPECT_EQ(ctrl_.rulers.y, 404.0f);
  EXPECT_EQ(ctrl_.rulers.width, 804.0f);
  EXPECT_EQ(ctrl_.map.x, 688.0f);
  // Event 3 toggles between the two panels: after each press exactly one of explanation and rulers
  // is hidden, and a second press restores the first state.
  ctrl_.OnMenuEvent(3);
  EXPECT_EQ(ctrl_.explanation.hidden, 1);
  EXPECT_EQ(ctrl_.rulers.hidden, 0);
  ctrl_.OnMenuEvent(3);
  EXPECT_EQ(ctrl_.explanation.hidden, 0);
  EXPECT_EQ(ctrl_.rulers.hidden, 1);
  // Event 11 only moves the cursor to the finish item.
  ctrl_.OnMenuEvent(11);
  EXPECT_EQ(ctrl_.menu.GetCurrentItem(), kScenarioMenuFinishItem);
  EXPECT_FALSE(ctrl_.state.saving);
  EXPECT_EQ(world_.notices, 0);
  // Item 3 opens the roster in front of the menu.
  world_.sounds.clear();
  Decide(3);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{});
  EXPECT_EQ(ctrl_.state.openItem, 3);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.roster);
}

// Items 1 and 2 open the keyboard on the title or the explanation; its
// confirm stores the text, and the menu comes back with the panels
// showing it and the keyboard closed.
TEST_F(EditScenarioCtrl, TitleAndExplanationAreTypedOnTheKeyboardAndShownOnReturn) {
  struct Case {
    int32_t item;
    int32_t result;
    const char* shown;
  };
  // Two double-byte characters that differ from the stored A4 A4, so the panel shows plainly
  // whether the typed or the old text was kept.
  const char* kTyped = "\xA5\x40\xA5\x41";
  const Case cases[] = {
      {1, kKeyboardConfirmed, kTyped},
      {2, kKeyboardConfirmed, kTyped},
      {1, kKeyboardCancelled, "\xA4\xA4"},
      {2, kKeyboardCancelled, "\xA4\xA4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.result));
    EditScenarioHeader* header = GetEditScenarioHeader();
    ASSERT_NE(header, nullptr);
    // The copies below bring two bytes and no ending zero, so the cleared field has to supply it.
    // Clearing also removes the text stored by the case before.
    std::memset(header->title, 0, sizeof header->title);
    std::memset(header->settings, 0, sizeof header->settings);
    std::memcpy(header->title, "\xA4\xA4", 2);
    std::memcpy(header->settings, "\xA4\xA4", 2);
    world_.sounds.clear();
    Decide(c.item);
    CEditScenarioTextCtrl* editor = c.item == 1 ? static_cast<CEditScenarioTextCtrl*>(&ctrl_.titleEditor)
                                                : &ctrl_.explanationEditor;
    // The editors play sound 7 when they refuse something, so an empty list means that the decide
    // was accepted.
    EXPECT_EQ(world_.sounds, std::vector<int32_t>{}) << "nothing refused";
    EXPECT_EQ(ctrl_.state.openItem, c.item);
    ASSERT_EQ(ctrl_.inputChild, editor);
    EXPECT_FALSE(ctrl_.map.IsShown());
    EXPECT_TRUE(editor->keyboard.keyboard.IsShown());
    // Emptying the keyboard first makes its text exactly kTyped, whatever it held when it opened.
    ClearKeyboardText(&editor->keyboard.keyboard);
    (void)SetKeyboardText(&editor->keyboard.keyboard, kTyped);
    // Finish runs the whole way back at once: the editor takes or drops the text and the menu has
    // the focus again before the next line. Only the keyboard's fading needs further frames.
    editor->keyboard.keyboard.Finish(c.result);
    EXPECT_EQ(ctrl_.state.openItem, -1);
    EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
    EXPECT_TRUE(ctrl_.map.IsShown());
    // The keyboard fades out.
    for (int32_t frame = 0; frame < 120 && editor->keyboard.keyboard.IsShown(); ++frame) {
      // The frame limit in the loop makes a keyboard that never fades end in a failed check
      // instead of a test that hangs.
      editor->keyboard.keyboard.Update();
    }
    EXPECT_FALSE(editor->keyboard.keyboard.IsShown()) << "the menu closes the keyboard";
    EXPECT_STREQ(c.item == 1 ? ctrl_.explanation.title : ctrl_.explanation.explanation, c.shown);
    // The other field has to keep its old text, which would show a title stored as the explanation
    // or the reverse.
    EXPECT_STREQ(c.item == 1 ? ctrl_.explanation.explanation : ctrl_.explanation.title, "\xA4\xA4");
    EXPECT_EQ(world_.help.back(), kHelpScenarioMenu);
  }
}

// The panels show the scenario's own title and explanation, cut to their
// lengths when the bytes (which a scenario file brings) hold no zero, and
// shown anew when a sub-editor returns.
TEST_F(EditScenarioCtrl, PanelsShowTheScenariosTitleAndExplanation) {
  EditScenarioHeader* header = GetEditScenarioHeader();
  ASSERT_NE(header, nullptr);
  std::memset(header, 0, sizeof *header);
  // Six letters without an ending zero; the header cleared just above provides it. The
  // explanation's 19 bytes are copied in the same way.
  std::memcpy(header->title, "Guandu", 6);
  std::memcpy(header->settings, "North against south", 19);
  // The editor is closed and opened again because the panels take their texts from the header when
  // it is set up, and the fixture had already done that with the earlier header.
  ctrl_.TearDown();
  ctrl_.SetUp();
  ASSERT_NE(ctrl_.explanation.title, nullptr);
  ASSERT_NE(ctrl_.explanation.explanation, nullptr);
  ASSERT_NE(ctrl_.rulers.title, nullptr);
  EXPECT_STREQ(ctrl_.explanation.title, "Guandu");
  EXPECT_STREQ(ctrl_.explanation.explanation, "North against south");
  EXPECT_STREQ(ctrl_.rulers.title, "Guandu");

  Decide(0);
  // Five letters and their ending zero, six bytes, which cover the whole of "Guandu". The title
  // changes while the area menu is open, so it can only be shown if the return reads the header
  // again.
  std::memcpy(header->title, "Chibi", 6);
  Area().OnMenuEvent(2);
  EXPECT_STREQ(ctrl_.explanation.title, "Chibi");

  std::memset(header->title, 'a', sizeof header->title);
  std::memset(header->settings, 'b', sizeof header->settings);
  // With title, settings and tail all filled, no zero ends the text in these fields. The different
  // letters would show a title running on into its neighbours.
  std::memset(header->tail, 'c', sizeof header->tail);
  ctrl_.TearDown();
  ctrl_.SetUp();
  // The cut leaves room for the ending zero, so the text shown is one byte shorter than the field.
  EXPECT_EQ(std::string(ctrl_.explanation.title), std::string(kEditScenarioTitleBytes - 1, 'a'));
  EXPECT_EQ(std::string(ctrl_.explanation.explanation), std::string(kEditScenarioSettingBytes - 1, 'b'));
}

TEST_F(EditScenarioCtrl, QuitEndsTheEditorOnlyOnYes) {
  ctrl_.OnMenuEvent(2);
  EXPECT_EQ(world_.questions, 1);
  ctrl_.OnMenuEvent(3);  // the question holds the menu
  // Event 3 would have swapped the panels, so the explanation still being visible shows that the
  // menu ignored it while the question was open.
  EXPECT_EQ(ctrl_.explanation.hidden, 0);
  Answer(3);
  EXPECT_EQ(owner_.ended, 0);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  ctrl_.OnMenuEvent(2);
  Answer(2);
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(ctrl_.result, kScenarioEditQuit);
  // Closing the editor gives the map's draw context back.
  EXPECT_NE(ctrl_.map.DrawContext(), -1);
  ctrl_.TearDown();
  EXPECT_EQ(ctrl_.map.DrawContext(), -1);
  // Opened again so that the fixture's TearDown finds an editor to close, as it does after the
  // other tests.
  ctrl_.SetUp();
}

TEST_F(EditScenarioCtrl, FinishChecksTheLandsAndEndsOnlyOnASuccessfulWrite) {
  // One try at finishing: how the lands are divided, whether a save manager exists and what it
  // answers, then what is expected. pollsUntilEnd is the number of updates after which the saving
  // state must be over.
  struct Case {
    const char* name;
    bool oneInfluence;   // every land to influence 0
    bool unheldLand;     // land 23 left unheld
    bool saveManager;
    std::vector<int32_t> polls;
    bool saving;         // the save started
    int32_t pollsUntilEnd;
    bool ended;
  };
  const Case cases[] = {
      {"one influence holds every land", true, false, true, {1}, false, 0, false},
      {"a land without a holder", false, true, true, {1}, false, 0, false},
      {"no save manager", false, false, false, {}, true, 1, false},
      {"the write succeeds after two busy frames", false, false, true, {0, 0, 1}, true, 3, true},
      {"the write fails", false, false, true, {-1}, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing and opening the editor drops the state of the case before, such as a menu still
    // ended by a successful save.
    ctrl_.TearDown();
    ctrl_.SetUp();
    owner_.ended = 0;
    world_.notices = 0;
    // Giving land 23 to ruler B makes a valid realm of two influences again, even after the first
    // case gave ruler A all the lands. The two conditions below then spoil it where a case needs
    // that.
    SetLandHolder(kUnheld, kRulerB);
    if (c.unheldLand) GetLandRecord(kUnheld)->rulingOfficer = -1;
    if (c.oneInfluence) {
      for (int32_t land = 1; land < kLandCount; ++land) SetLandHolder(land, kRulerA);
    }
    FakeSave save;
    save.polls = c.polls;
    // Empty operations stand for a missing save manager. The save still counts as started in that
    // case and fails on the first update.
    ctrl_.save = c.saveManager ? ScenarioSaveOperations{&save, &FakeSave::Start, &FakeSave::Poll}
                               : ScenarioSaveOperations{};
    Decide(kScenarioMenuFinishItem);
    EXPECT_EQ(ctrl_.state.saving, c.saving);
    // The land check comes before the save: a refused finish shows one notice, starts no write and
    // leaves the menu with the focus.
    EXPECT_EQ(world_.notices, c.saving ? 0 : 1);
    EXPECT_EQ(save.started, c.saving && c.saveManager ? 1 : 0);
    if (!c.saving) {
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
      continue;
    }
    EXPECT_EQ(ctrl_.inputChild, nullptr);  // nothing takes input while it writes
    // Runs all updates but the last. For {0, 0, 1} these are the two busy answers, and the third
    // update, after the loop, reads the 1 and ends the saving.
    for (int32_t frame = 1; frame < c.pollsUntilEnd; ++frame) {
      ctrl_.OnUpdate();
      EXPECT_TRUE(ctrl_.state.saving);
    }
    ctrl_.OnUpdate();
    EXPECT_FALSE(ctrl_.state.saving);
    EXPECT_EQ(owner_.ended, c.ended ? 1 : 0);
    // Only a successful write calls the owner. After a failure the menu takes input again, so the
    // user can retry without losing the edits.
    if (c.ended) {
      EXPECT_EQ(ctrl_.result, kScenarioEditSaved);
    } else {
      EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
    }
    // The realm keeps the edits either way.
    EXPECT_EQ(GetLandHolder(kUnheld), kRulerB);
  }
}

// -------------------------------------------------------------- the area menu

TEST_F(EditScenarioCtrl, AreaMenuTakesTheMapAndGivesItBackOnCancel) {
  Decide(0);
  EXPECT_EQ(ctrl_.inputChild, &Area());
  EXPECT_EQ(Area().inputChild, &Area().menu);
  EXPECT_FALSE(ctrl_.menu.IsShown());
  EXPECT_TRUE(Area().state.colourRefresh);
  // The map window is shared: the area menu moves it, widens it and sets its zoom to 100, and
  // leaving has to restore the scenario menu's place and its 75 percent, as checked after the
  // cancel.
  EXPECT_EQ(ctrl_.map.x, 505.0f);
  EXPECT_EQ(ctrl_.map.width, 552.0f);
  EXPECT_EQ(GetZoomPercent(&ctrl_.map.view), 100);
  EXPECT_EQ(GetScreenMessageState()->message, 152);
  EXPECT_EQ(world_.help.back(), 264);
  // The colours follow the realm while the area menu is open.
  InfluenceAt(1)->colour = 9;
  // The new colour reaches the map through the update. Land 13 belongs to influence 1 and takes
  // colour 9, and land 23 cannot be selected because it has no holder.
  Area().OnUpdate();
  EXPECT_TRUE(IsLandSelectable(&ctrl_.map.view, 13));
  EXPECT_FALSE(IsLandSelectable(&ctrl_.map.view, kUnheld));
  EXPECT_EQ(ctrl_.map.view.landColour[13], 9);
  Area().OnMenuEvent(2);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.menu);
  EXPECT_TRUE(ctrl_.menu.IsShown());
  EXPECT_FALSE(Area().state.colourRefresh);
  EXPECT_EQ(ctrl_.map.x, 688.0f);
  EXPECT_EQ(ctrl_.map.height, 348.0f);
  EXPECT_EQ(GetZoomPercent(&ctrl_.map.view), 75);
  EXPECT_EQ(GetScreenMessageState()->message, 153);
  EXPECT_EQ(world_.help.back(), 255);
  // Tells the scenario menu that the realm may have changed while the area menu was open.
  EXPECT_TRUE(ctrl_.state.refresh);
}

TEST_F(EditScenarioCtrl, AreaMenuClearsTheMapOnlyOnYes) {
  Decide(0);
  Area().OnMenuEvent(3);
  ASSERT_EQ(world_.questions, 1);
  Area().OnMenuEvent(2);  // the question holds the menu
  EXPECT_EQ(ctrl_.inputChild, &Area());
  Answer(3);
  // The answer no leaves the lands alone, so the same question can be asked again and answered
  // with yes.
  EXPECT_EQ(GetLandHolder(5), kRulerA);
  Area().OnMenuEvent(3);
  Answer(2);
  for (int32_t land = 0; land < kLandCount; ++land) EXPECT_EQ(GetLandHolder(land), -1) << land;
  // Clearing goes further than the lands: the influences lose their leaders and the rulers their
  // positions, so no influence is left without land.
  EXPECT_EQ(InfluenceAt(0)->leader, -1);
  EXPECT_EQ(GetOfficerPosition(kRulerA), -1);
}

TEST_F(EditScenarioCtrl, InfluenceEditorTakesTheMapAndItsCancelReturnsToTheAreaMenu) {
  // The cursor's land decides whose officers the editor lists first and which influence event 1
  // picks; 13 belongs to influence 1.
  ctrl_.map.cursorLand = 13;
  OpenInfluenceEditor();
  EXPECT_EQ(Area().inputChild, &Influences());
  EXPECT_EQ(Influences().inputChild, &ctrl_.map);
  EXPECT_EQ(ctrl_.map.eventTarget, &Influences());
  EXPECT_EQ(ctrl_.map.editing, 1);
  EXPECT_EQ(ctrl_.map.mode, 1);
  // The colour refresh stops while this editor has the map, and it has to start again when the
  // editor ends, as checked at the end of the test.
  EXPECT_FALSE(Area().state.colourRefresh);
  EXPECT_FALSE(Area().menu.IsShown());
  EXPECT_TRUE(Influences().landOfficers.IsShown());
  EXPECT_EQ(Influences().landOfficers.land, 13);
  EXPECT_EQ(GetScreenMessageState()->message, 151);
  EXPECT_EQ(world_.help.back(), 301);
  // Picking influence 1 highlights its lands on the next frame.
  Influences().OnMapEvent(1);
  Influences().OnUpdate();
  // One bit for each land: influence 1 holds lands 12..22, so eleven bits are set starting at bit
  // 12, and 0x7FF << 12 is 0x7FF000.
  EXPECT_EQ(ctrl_.map.view.glowLands, 0x7FF000u);
  Influences().OnMapEvent(2);  // back to browse
  Influences().OnMapEvent(2);  // the editor ends
  EXPECT_EQ(Influences().state.mode, kAllianceIdle);
  EXPECT_EQ(Area().inputChild, &Area().menu);
  EXPECT_TRUE(Area().menu.IsShown());
  EXPECT_TRUE(Area().state.colourRefresh);
  EXPECT_EQ(ctrl_.map.editing, 0);
  EXPECT_EQ(ctrl_.map.mode, 0);
  EXPECT_FALSE(Influences().landOfficers.IsShown());
  EXPECT_EQ(world_.help.back(), 264);
}

// ------------------------------------------------------ the influence editor

TEST_F(EditScenarioCtrl, PlacementThroughTheChooserFoundsAnInfluence) {
  ctrl_.map.cursorLand = kUnheld;
  OpenInfluenceEditor();
  CEditScenarioAllianceCtrl& editor = Influences();
  editor.OnMapEvent(1);
  ASSERT_EQ(editor.state.mode, kAlliancePlacement);
  EXPECT_EQ(editor.inputChild, &editor.placement);
  EXPECT_TRUE(editor.placement.IsShown());
  EXPECT_EQ(editor.placement.land, kUnheld);
  EXPECT_EQ(world_.help.back(), 317);
  // Nothing to apply yet: refused, the window stays.
  world_.sounds.clear();
  // Event 11 applies the placement. With no officer in slot 0 it is refused with sound 7, and the
  // mode and the window stay as they were.
  editor.OnPlacementEvent(11);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{7});
  EXPECT_EQ(editor.state.mode, kAlliancePlacement);

  PutIntoSlot(0, 30);
  EXPECT_EQ(editor.placement.slots[0].officer, 30);
  // Slot 0 is the head and gets position 1 by itself. A member put into a later slot starts at 5
  // and can be moved from there.
  EXPECT_EQ(editor.placement.slots[0].position, 1);
  EXPECT_EQ(world_.help.back(), 304);
  editor.OnPlacementEvent(14);
  ASSERT_EQ(editor.placement.column, 1);
  editor.OnPlacementEvent(1);
  // The placed officers are hidden while the chooser is open.
  EXPECT_TRUE(Chooser().IsHidden(30));
  Chooser().FindOfficer(31);
  ASSERT_EQ(Chooser().GetCurrentItem(), 31);
  editor.OnOfficerListEvent(1);
  EXPECT_EQ(editor.placement.slots[1].officer, 31);
  EXPECT_EQ(editor.placement.slots[1].position, 5);
  EXPECT_EQ(editor.card.officer, 31);
  // The card shows the officer just placed, but its caption names the officer of slot 0, under
  // whom he will serve.
  EXPECT_EQ(editor.card.captionOfficer, 30);
  editor.OnPlacementEvent(16);  // 5 up to the free rank 2
  // One step up goes from 5 to 2, the next rank that is free, since position 1 belongs to the
  // head.
  EXPECT_EQ(editor.placement.slots[1].position, 2);
  // Until applied the realm is untouched.
  EXPECT_EQ(GetLandHolder(kUnheld), -1);

  // Applying writes the placement to the realm in one go: land 23 passes to officer 30, and both
  // officers get the positions shown in the window.
  editor.OnPlacementEvent(11);
  EXPECT_EQ(GetLandHolder(kUnheld), 30);
  EXPECT_EQ(GetOfficerPosition(30), 1);
  EXPECT_EQ(GetOfficerPosition(31), 2);
  // The number of the new influence is read from its leader, since the editor picks the free
  // entry. A negative number would mean that none was founded, so it is asserted before it serves
  // as an index.
  const int32_t founded = GetOfficerInfluence(30);
  ASSERT_GE(founded, 0);
  EXPECT_EQ(InfluenceAt(founded)->leader, 30);
  EXPECT_EQ(editor.state.mode, kAllianceBrowse);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_FALSE(editor.placement.IsShown());
  // Both officers were hidden in the chooser while placed. The hiding has to end with the window,
  // or they would be missing the next time the chooser opens.
  EXPECT_FALSE(Chooser().IsHidden(30));
  EXPECT_FALSE(Chooser().IsHidden(31));
  EXPECT_EQ(editor.landOfficers.count, 2);
  EXPECT_EQ(world_.help.back(), 301);
}

// Event 12 applies like event 11 and then picks slot 0's officer as the
// land lord who takes further lands from the map.
TEST_F(EditScenarioCtrl, PlacementEndedWithEvent12PicksItsHeadForFurtherLands) {
  OpenLeaderAndMemberOnUnheld();
  CEditScenarioAllianceCtrl& editor = Influences();
  editor.OnPlacementEvent(12);
  EXPECT_EQ(GetLandHolder(kUnheld), 30);
  EXPECT_EQ(editor.state.mode, kAllianceLandLordPicked);
  EXPECT_EQ(editor.state.pickedOfficer, 30);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_EQ(world_.help.back(), 305);
  // Land 5's holder sits in land 0: the land passes to the picked head;
  // land 0 (its holder's seat) is refused.
  ctrl_.map.cursorLand = 5;
  world_.sounds.clear();
  editor.OnMapEvent(1);
  ctrl_.map.cursorLand = 0;
  editor.OnMapEvent(1);
  // Sound 3 answers the land that was taken and 7 the one refused, in the order of the two map
  // events.
  EXPECT_EQ(world_.sounds, (std::vector<int32_t>{3, 7}));
  EXPECT_EQ(GetLandHolder(5), 30);
  EXPECT_EQ(GetLandHolder(0), kRulerA);
  editor.OnMapEvent(2);
  EXPECT_EQ(editor.state.mode, kAllianceBrowse);
}

TEST_F(EditScenarioCtrl, PlacementCancelAsksAndWritesNothing) {
  // Up to the final yes the placement lives in the window alone. The test follows a slot that is
  // emptied and refilled, a cancel that is answered with no, and one answered with yes.
  OpenLeaderAndMemberOnUnheld();
  CEditScenarioAllianceCtrl& editor = Influences();
  // Event 3 empties the slot under the cursor; an empty slot does nothing.
  editor.placement.column = 1;
  editor.OnPlacementEvent(3);
  EXPECT_EQ(editor.placement.slots[1].officer, -1);
  editor.OnPlacementEvent(3);
  PutIntoSlot(1, 32);
  editor.OnPlacementEvent(2);
  ASSERT_EQ(world_.questions, 1);
  editor.OnPlacementEvent(11);  // the question holds the window
  EXPECT_EQ(GetLandHolder(kUnheld), -1);
  Answer(3);
  EXPECT_EQ(editor.state.mode, kAlliancePlacement);
  // After a no the window goes on with its slots intact, including the officer who replaced the
  // first member.
  EXPECT_EQ(editor.placement.slots[1].officer, 32);
  editor.OnPlacementEvent(2);
  Answer(2);
  EXPECT_EQ(editor.state.mode, kAllianceBrowse);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_EQ(GetLandHolder(kUnheld), -1);
  EXPECT_EQ(GetOfficerPosition(30), -1);
  // Land 23 still has no holder here and the help is 265; after a placement is applied the same
  // land is held and the help is 301.
  EXPECT_EQ(world_.help.back(), 265);
}

TEST_F(EditScenarioCtrl, PickedInfluenceIsDissolvedOnlyAfterYes) {
  ctrl_.map.cursorLand = 13;
  OpenInfluenceEditor();
  CEditScenarioAllianceCtrl& editor = Influences();
  // On a held land event 1 picks its influence instead of opening the placement window, and event
  // 3 then asks whether to dissolve it. A no returns to the picked state.
  editor.OnMapEvent(1);
  ASSERT_EQ(editor.state.pickedInfluence, 1);
  editor.OnMapEvent(3);
  ASSERT_EQ(world_.questions, 1);
  Answer(3);
  EXPECT_EQ(InfluenceAt(1)->leader, kRulerB);
  EXPECT_EQ(editor.state.mode, kAllianceInfluencePicked);
  editor.OnMapEvent(3);
  Answer(2);
  EXPECT_EQ(InfluenceAt(1)->leader, -1);
  EXPECT_EQ(GetLandHolder(13), -1);
  EXPECT_EQ(editor.state.mode, kAllianceBrowse);
  // Land 13 lost its holder with the influence, so the list of its officers has been filled again
  // and is empty.
  EXPECT_EQ(editor.landOfficers.count, 0);
}

// ------------------------------------------------- the wandering-group editor

TEST_F(EditScenarioCtrl, WanderingGroupIsFoundedFromItsPlacementAndDissolvedAtOnce) {
  ctrl_.map.cursorLand = kUnheld;
  OpenAreaEditor(kAreaEditorWandering);
  CEditScenarioVagavondCtrl& editor = Area().wandering;
  EXPECT_EQ(Area().inputChild, &editor);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_EQ(ctrl_.map.eventTarget, &editor);
  // Unlike the influence editor, this one leaves the map's colour refresh running.
  EXPECT_TRUE(Area().state.colourRefresh);
  EXPECT_TRUE(editor.groups.IsShown());
  EXPECT_EQ(editor.groups.land, kUnheld);
  EXPECT_EQ(GetScreenMessageState()->message, 149);
  EXPECT_EQ(world_.help.back(), 8);
  editor.OnWanderingGroupEvent(1);  // the list takes nothing before the map hands it the focus
  EXPECT_FALSE(editor.placement.IsShown());
  editor.OnMapEvent(1);
  ASSERT_EQ(editor.inputChild, &editor.groups);
  EXPECT_EQ(world_.help.back(), 306);
  world_.sounds.clear();
  editor.OnWanderingGroupEvent(1);  // the new-group row
  ASSERT_EQ(editor.inputChild, &editor.placement);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{3});
  EXPECT_EQ(world_.help.back(), 319);
  // Puts an officer into a slot of the group placement through the chooser. The column is set
  // directly, so the test does not depend on cursor keys.
  const auto put = [&](int32_t column, int32_t officer) {
    editor.placement.column = column;
    Choose(
        editor.officerList, [&] { editor.OnWanderingPlacementEvent(1); }, [&] { editor.OnWanderingOfficerListEvent(1); }, officer);
  };
  put(0, 30);
  // A leader alone is not applied.
  world_.sounds.clear();
  editor.OnWanderingPlacementEvent(11);
  EXPECT_EQ(world_.sounds, std::vector<int32_t>{7});
  ASSERT_EQ(editor.inputChild, &editor.placement);
  put(1, 31);
  // A wandering group has its own positions: 7 for the leader and 8 for a member, where a land's
  // placement gives 1 and 5.
  EXPECT_EQ(editor.placement.slots[0].position, 7);
  EXPECT_EQ(editor.placement.slots[1].position, 8);
  EXPECT_EQ(world_.help.back(), 308);
  editor.OnWanderingPlacementEvent(11);
  EXPECT_EQ(GetOfficerPosition(30), 7);
  EXPECT_EQ(GetOfficerPosition(31), 8);
  // A new group takes an ordinary influence entry, and its leader's position 7 tells it from an
  // influence with land.
  const int32_t group = GetOfficerInfluence(30);
  ASSERT_GE(group, 0);
  EXPECT_TRUE(IsRulerPosition7(group));
  EXPECT_EQ(editor.inputChild, &editor.groups);
  EXPECT_FALSE(editor.placement.IsShown());
  EXPECT_FALSE(editor.officerList.IsHidden(30));
  EXPECT_EQ(editor.groups.count, 1);
  EXPECT_EQ(world_.help.back(), 306);
  // Event 3 dissolves the group under the cursor without a question.
  editor.OnWanderingGroupEvent(3);
  EXPECT_EQ(world_.questions, 0);
  EXPECT_EQ(editor.groups.count, 0);
  EXPECT_EQ(InfluenceAt(group)->leader, -1);
  // Back to the map, then the editor ends.
  editor.OnWanderingGroupEvent(2);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  editor.OnMapEvent(2);
  EXPECT_EQ(Area().inputChild, &Area().menu);
  EXPECT_FALSE(editor.groups.IsShown());
  EXPECT_EQ(Area().state.openEditor, kAreaEditorNone);
}

TEST_F(EditScenarioCtrl, WanderingPlacementIsRefusedAtThirtyInfluencesAndCancelledOnYes) {
  ctrl_.map.cursorLand = kUnheld;
  OpenAreaEditor(kAreaEditorWandering);
  CEditScenarioVagavondCtrl& editor = Area().wandering;
  editor.OnMapEvent(1);
  // The realm starts with influences 0 and 1, so filling 2..29 brings it to thirty. The leaders
  // 102..129 only mark the entries as used.
  for (int32_t influence = 2; influence < 30; ++influence) InfluenceAt(influence)->leader = 100 + influence;
  editor.OnWanderingGroupEvent(1);
  EXPECT_EQ(world_.notices, 1);
  EXPECT_EQ(editor.inputChild, &editor.groups);
  EXPECT_FALSE(editor.placement.IsShown());
  // One free entry is enough for the placement to open, so the limit is reached at thirty and not
  // at twenty-nine.
  InfluenceAt(29)->leader = -1;
  editor.OnWanderingGroupEvent(1);
  ASSERT_EQ(editor.inputChild, &editor.placement);
  editor.placement.column = 0;
  Choose(
      editor.officerList, [&] { editor.OnWanderingPlacementEvent(1); }, [&] { editor.OnWanderingOfficerListEvent(1); }, 30);
  editor.OnWanderingPlacementEvent(2);
  ASSERT_EQ(world_.questions, 1);
  Answer(3);
  EXPECT_EQ(editor.inputChild, &editor.placement);
  editor.OnWanderingPlacementEvent(2);
  Answer(2);
  EXPECT_EQ(editor.inputChild, &editor.groups);
  // A cancelled placement also has to lift the hiding of its officers in the chooser, and the
  // realm keeps no trace of officer 30.
  EXPECT_FALSE(editor.officerList.IsHidden(30));
  EXPECT_EQ(GetOfficerPosition(30), -1);
  EXPECT_EQ(editor.groups.count, 0);
}

// --------------------------------------------------- the free-officer editor

TEST_F(EditScenarioCtrl, FreeOfficersAreReplacedAddedAndRemovedAndACancelRestoresThem) {
  constexpr int32_t kLand = 5;
  // Class 9 with the land's number in extra makes a free officer of that land, which is why the
  // list opens with one entry.
  OfficerAt(32)->live.officerClass = 9;
  OfficerAt(32)->live.extra = kLand;
  ctrl_.map.cursorLand = kLand;
  OpenAreaEditor(kAreaEditorFree);
  CEditScenarioFreeOfficerCtrl& editor = Area().freeOfficers;
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_EQ(editor.landOfficers.listMode, kLandListFree);
  EXPECT_EQ(editor.landOfficers.count, 1);
  EXPECT_EQ(GetScreenMessageState()->message, 150);
  editor.OnMapEvent(1);
  ASSERT_EQ(editor.inputChild, &editor.freeOfficers);
  EXPECT_EQ(editor.freeOfficers.count, 1);
  EXPECT_EQ(editor.card.officer, 32);
  EXPECT_EQ(world_.help.back(), 308);
  // Runs the chooser for the entry under the cursor, which decides between replacing and adding.
  // Unlike the placement windows, this editor changes the realm at once.
  const auto choose = [&](int32_t officer) {
    Choose(
        editor.officerList, [&] { editor.OnFreeOfficerWindowEvent(1); }, [&] { editor.OnFreeOfficerListEvent(1); },
        officer);
    ASSERT_EQ(editor.inputChild, &editor.freeOfficers);
  };
  // On an entry with an officer: replaced, the old one released.
  choose(30);
  EXPECT_EQ(GetOfficerPosition(32), -1);
  EXPECT_EQ(GetOfficerLand(32), -1);
  EXPECT_EQ(GetOfficerPosition(30), 9);
  EXPECT_EQ(GetOfficerLand(30), kLand);
  EXPECT_EQ(editor.freeOfficers.count, 1);
  // On the add entry: added, the cursor on the next add entry.
  editor.OnFreeOfficerWindowEvent(14);
  ASSERT_EQ(editor.freeOfficers.column, 1);
  choose(31);
  EXPECT_EQ(editor.freeOfficers.count, 2);
  EXPECT_EQ(editor.freeOfficers.column, 2);
  EXPECT_EQ(GetOfficerLand(31), kLand);
  // Event 3 removes the officer under the cursor.
  editor.OnFreeOfficerWindowEvent(13);
  editor.OnFreeOfficerWindowEvent(3);
  EXPECT_EQ(editor.freeOfficers.count, 1);
  EXPECT_EQ(GetOfficerPosition(31), -1);
  // A cancel asks; yes puts back what the land held when it was entered.
  editor.OnFreeOfficerWindowEvent(2);
  Answer(3);
  EXPECT_EQ(editor.inputChild, &editor.freeOfficers);
  EXPECT_EQ(GetOfficerPosition(30), 9);
  editor.OnFreeOfficerWindowEvent(2);
  Answer(2);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_FALSE(editor.freeOfficers.IsShown());
  // The land is restored to the state it had when entered, not to the last step: officer 32,
  // replaced at the very start, returns, and both 30 and 31 are released.
  EXPECT_EQ(GetOfficerPosition(32), 9);
  EXPECT_EQ(GetOfficerLand(32), kLand);
  for (int32_t officer : {30, 31}) {
    EXPECT_EQ(GetOfficerPosition(officer), -1) << officer;
    EXPECT_EQ(GetOfficerLand(officer), -1) << officer;
  }
  // Event 11 keeps the changes. The same land again keeps the cursor,
  // here on the add entry.
  editor.OnMapEvent(1);
  ASSERT_EQ(editor.freeOfficers.column, 1);
  choose(33);
  editor.OnFreeOfficerWindowEvent(11);
  EXPECT_EQ(editor.inputChild, &ctrl_.map);
  EXPECT_EQ(GetOfficerPosition(33), 9);
  // Officer 32, restored by the cancel, and officer 33, added now, both stay; event 11 asked no
  // question.
  EXPECT_EQ(editor.landOfficers.count, 2);
}

// ---------------------------------------------------- the windows' own keys

class EditScenarioKeys : public EditScenarioCtrl {
 protected:
  void SetUp() override {
    EditScenarioCtrl::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
  }
  void TearDown() override {
    // The pad block is removed before the base fixture closes the editor, the reverse of the order
    // in SetUp.
    DestroyPadStateBlock();
    EditScenarioCtrl::TearDown();
  }
  // One fresh pad-0 press of `bits` on `window`: the event it raised, -1
  // none.
  int32_t Press(CDominyWindowBase* window, uint32_t bits) { return Pulse(window, bits, 0); }
  // One auto-repeat pulse of `bits` held down.
  int32_t Repeat(CDominyWindowBase* window, uint32_t bits) { return Pulse(window, 0, bits); }
  // Sends one frame of pad input to a window and returns the last event it raised. The window's
  // event target is redirected to the test, so no controller reacts, and the pad is cleared
  // afterwards so the next pulse starts fresh.
  int32_t Pulse(CDominyWindowBase* window, uint32_t pressed, uint32_t repeat) {
    event_ = -1;
    window->eventTarget = this;
    window->eventHandler = [](void* self, int32_t event) { static_cast<EditScenarioKeys*>(self)->event_ = event; };
    pads_->pads[0].pressed = pressed;
    pads_->pads[0].repeat = repeat;
    window->DispatchPadInput();
    pads_->pads[0].pressed = 0;
    pads_->pads[0].repeat = 0;
    return event_;
  }

  PadStateBlock* pads_ = nullptr;
  int32_t event_ = -1;
};

TEST_F(EditScenarioKeys, PlacementWindowRaisesItsKeysOnlyWhereTheyAct) {
  constexpr uint32_t kSubAction = 0x100000;
  constexpr uint32_t kStart = 0x8;
  constexpr uint32_t kButton0 = 0x1;
  constexpr uint32_t kLeft = 0x80;
  constexpr uint32_t kRight = 0x20;
  struct Case {
    const char* name;
    int32_t mode;
    int32_t filled;  // slots 0..filled-1 hold officers
    int32_t column;
    uint32_t bits;
    int32_t event;
  };
  const Case cases[] = {
      {"empty slot swallows event 3", kPlacementCapital, 1, 1, kSubAction, -1},
      {"filled slot raises event 3", kPlacementCapital, 1, 0, kSubAction, 3},
      {"a leader alone swallows 11", kPlacementCapital, 1, 0, kStart, -1},
      {"a full placement raises 11", kPlacementCapital, 2, 0, kStart, 11},
      {"a full placement raises 12", kPlacementOtherLand, 2, 0, kButton0, 12},
      {"code steps on a member in the capital", kPlacementCapital, 2, 1, kLeft, 15},
      {"and up", kPlacementCapital, 2, 1, kRight, 16},
      {"never on slot 0", kPlacementCapital, 2, 0, kRight, -1},
      {"never on an empty slot", kPlacementCapital, 2, 2, kRight, -1},
      {"never on a further land", kPlacementOtherLand, 2, 1, kLeft, -1},
  };
  for (const Case& c : cases) {
    CEditBushouPositionWin window;
    ResetPlacement(&window);
    window.land = kUnheld;
    window.mode = c.mode;
    // An officer goes into the slot under the window's column, so the column is moved along while
    // filling and set to the tested slot afterwards.
    for (int32_t slot = 0; slot < c.filled; ++slot) {
      window.column = slot;
      ASSERT_TRUE(PutPlacementOfficer(&window, 30 + slot));
    }
    window.column = c.column;
    EXPECT_EQ(Press(&window, c.bits), c.event) << c.name;
  }
  // The wandering placement and the free-officer window refuse event 3 on
  // an empty entry and the group placement 11 with a leader alone.
  CEditBushouVagavondPositionWin group;
  ResetWanderingPlacement(&group);
  group.land = kUnheld;
  EXPECT_EQ(Press(&group, kSubAction), -1);
  ASSERT_TRUE(PutWanderingSlotOfficer(&group, 30));
  EXPECT_EQ(Press(&group, kSubAction), 3);
  EXPECT_EQ(Press(&group, kStart), -1);
  // A second member makes the group complete, so the key that was swallowed with a leader alone
  // now raises event 11.
  group.column = 1;
  ASSERT_TRUE(PutWanderingSlotOfficer(&group, 31));
  EXPECT_EQ(Press(&group, kStart), 11);
  auto free = std::make_unique<CEditFreeOfficerSelWin>();
  ASSERT_TRUE(SetFreeOfficerLand(free.get(), kUnheld));
  EXPECT_EQ(Press(free.get(), kSubAction), -1);
  // Key 0x80000 raises event 6 even while the land has no free officers, where event 3 is
  // swallowed.
  EXPECT_EQ(Press(free.get(), 0x80000), 6);
}

// The cursors of the placement windows, the group list and the
// free-officer window wrap round their ends only on a fresh press; a held
// key stops at the end.
TEST_F(EditScenarioKeys, CursorsWrapOnlyOnAFreshPress) {
  constexpr uint32_t kUp = 0x10;
  constexpr uint32_t kDown = 0x40;
  CEditBushouPositionWin placement;
  ResetPlacement(&placement);
  CEditBushouVagavondPositionWin group;
  ResetWanderingPlacement(&group);
  auto free = std::make_unique<CEditFreeOfficerSelWin>();
  // The officers are put on the land before SetFreeOfficerLand, which counts them when it is
  // called. Two officers make the add entry index 2, the last one.
  for (int32_t officer : {32, 33}) {
    OfficerAt(officer)->live.officerClass = 9;
    OfficerAt(officer)->live.extra = kUnheld;
  }
  ASSERT_TRUE(SetFreeOfficerLand(free.get(), kUnheld));
  ASSERT_EQ(free->count, 2);  // two officers and the add entry
  struct Case {
    const char* name;
    CDominyWindowBase* window;
    int32_t* column;
    int32_t last;
  };
  const Case cases[] = {
      {"placement", &placement, &placement.column, kPlacementSlots - 1},
      {"group placement", &group, &group.column, kWanderingGroupSlots - 1},
      {"free officers", free.get(), &free->column, 2},
  };
  // For each window a held key raises nothing at either end while a fresh press raises 13 or 14
  // there. One entry before the end the held key works in both directions. The column is set
  // before each group of checks, so none depends on an earlier move.
  for (const Case& c : cases) {
    *c.column = 0;
    EXPECT_EQ(Repeat(c.window, kUp), -1) << c.name;
    EXPECT_EQ(Press(c.window, kUp), 13) << c.name;
    *c.column = c.last;
    EXPECT_EQ(Repeat(c.window, kDown), -1) << c.name;
    EXPECT_EQ(Press(c.window, kDown), 14) << c.name;
    *c.column = c.last - 1;
    EXPECT_EQ(Repeat(c.window, kDown), 14) << c.name;
    EXPECT_EQ(Repeat(c.window, kUp), 13) << c.name;
  }
  // The group list moves its own cursor: rows 0..count, the new-group row
  // last.
  CEditEditVagavondInfluenceWin groups;
  FillWanderingGroups(&groups, kUnheld);
  // The list is set by hand to one group, so the rows are 0 for the group and 1 for the new-group
  // row. A fresh press down from 1 wraps to 0, and one up from 0 wraps to 1.
  groups.count = 1;
  groups.groups[0] = 1;
  EXPECT_EQ(Repeat(&groups, kUp), -1);
  EXPECT_EQ(groups.cursor, 0);
  EXPECT_EQ(Repeat(&groups, kDown), 14);
  EXPECT_EQ(groups.cursor, 1);
  EXPECT_EQ(Repeat(&groups, kDown), -1);
  EXPECT_EQ(groups.cursor, 1);
  EXPECT_EQ(Press(&groups, kDown), 14);
  EXPECT_EQ(groups.cursor, 0);
  EXPECT_EQ(Press(&groups, kUp), 13);
  EXPECT_EQ(groups.cursor, 1);
}

TEST_F(EditScenarioKeys, PageKeysTurnTheLandOfficersPagesWhileTheMapIsInFront) {
  // Officers 40..50 make eleven in land 13; ruler B sits in land 12 and is not counted. Eleven
  // need a second page, so there is something to turn.
  for (int32_t officer = 40; officer < 51; ++officer) JoinAs(officer, 1, 5, 13, kRulerB);
  ctrl_.map.cursorLand = 13;
  OpenInfluenceEditor();
  CEditScenarioAllianceCtrl& editor = Influences();
  ASSERT_EQ(editor.landOfficers.count, 11);
  pads_->pads[0].pressed = 0x80000;
  EXPECT_TRUE(editor.OnInput());
  EXPECT_EQ(editor.landOfficers.page, 1);
  // The pad's pressed bits are not cleared between these calls, so each OnInput sees a new press.
  // Two pages make the second one wrap from page 1 to 0.
  EXPECT_TRUE(editor.OnInput());
  EXPECT_EQ(editor.landOfficers.page, 0);  // wraps
  pads_->pads[0].pressed = 0x40000;
  EXPECT_TRUE(editor.OnInput());
  // The other key turns backwards, so from page 0 it wraps to the last page, 1.
  EXPECT_EQ(editor.landOfficers.page, 1);
  // Not while the placement window has the focus.
  editor.OnMapEvent(4);
  ASSERT_EQ(editor.inputChild, &editor.placement);
  // OnInput returns false and the page stays at 1, which leaves the key to the window that has the
  // focus.
  EXPECT_FALSE(editor.OnInput());
  EXPECT_EQ(editor.landOfficers.page, 1);
  pads_->pads[0].pressed = 0;
}

}  // namespace edit_scenario_ctrl_test
