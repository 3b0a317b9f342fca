/*
 * Runs the top level of the scenario editor, giving input to the menu or to one sub-editor at a
 * time and stepping the save of the scenario. A menu event goes through the shared menu rules,
 * which work on the state and return an outcome; the controller then opens windows, asks or saves
 * to match. The sub-editors report their end through one callback, which restores the menu from
 * the state. Frame updates recolour the map and poll a running save, and the owner is called back
 * once result holds how the editing ended.
 */
#include "game/modes/edit/edit_scenario_menu_ctrl.h"

#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_scenario_files.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kScenarioMenuX = 97.0f;
constexpr float kScenarioMenuY = 136.0f;
constexpr float kExplanationX = 654.0f;
constexpr float kExplanationY = 429.0f;
constexpr float kExplanationWidth = 510.0f;
constexpr float kExplanationHeight = 174.0f;
constexpr float kRulersX = 380.0f;
constexpr float kRulersY = 404.0f;
constexpr float kRulersWidth = 804.0f;
constexpr float kRulersHeight = 228.0f;
// The fade record's dim while the scenario is written.
constexpr int32_t kScenarioSavingDim = 3;

void PlaceScenarioPanel(CDominyWindowBase* panel, float x, float y, float width, float height) {
  PlaceDominyWindow(panel, x, y);
  panel->width = width;
  panel->height = height;
}

// At most `bytes` - 1 bytes of `text` up to its zero, then a zero.
void CopyScenarioText(char* out, int32_t bytes, const uint8_t* text) {
  // The zero is written in every case, so bytes must be at least 1, and a null text gives an empty
  // string. With bytes 4, the text ABCDE is cut to ABC.
  int32_t length = 0;
  while (text != nullptr && length < bytes - 1 && text[length] != 0) {
    out[length] = static_cast<char>(text[length]);
    ++length;
  }
  out[length] = '\0';
}

void SetScenarioSavingDim(bool on) {
  ScreenFade* fade = GetScreenFade();
  if (fade == nullptr) return;
  fade->busySignKind = on ? kScenarioSavingDim : 0;
  fade->busyCounterA = 0;
  fade->busyCounterB = 0;
}

}  // namespace

ScenarioSaveOperations GetEditScenarioFileSave() {
  ScenarioSaveOperations operations;
  operations.start = [](void*) { (void)StartEditScenarioSave(); };
  operations.poll = [](void*) {
    // A status other than running or done counts as failure, so the save ends instead of waiting
    // on it.
    switch (PollEditScenarioFile()) {
      case EDIT_SCENARIO_FILE_RUNNING: return 0;
      case EDIT_SCENARIO_FILE_DONE: return 1;
      default: return -1;
    }
  };
  return operations;
}

void CEditScenarioMenuCtrl::SetUp() {
  for (CWindow* window : {static_cast<CWindow*>(&menu), static_cast<CWindow*>(&explanation),
                          static_cast<CWindow*>(&rulers), static_cast<CWindow*>(&map)}) {
    if (!IsChild(window)) AddChild(window);
  }
  for (CWindow* editor : {static_cast<CWindow*>(&area), static_cast<CWindow*>(&roster),
                          static_cast<CWindow*>(&titleEditor), static_cast<CWindow*>(&explanationEditor)}) {
    if (!IsChild(editor)) AddCtrlChild(editor);
  }
  menu.SetUp();
  map.SetUp();
  area.SetUp();
  roster.SetUp();
  titleEditor.SetUp();
  explanationEditor.SetUp();
  PlaceDominyWindow(&menu, kScenarioMenuX, kScenarioMenuY);
  PlaceScenarioPanel(&explanation, kExplanationX, kExplanationY, kExplanationWidth, kExplanationHeight);
  PlaceScenarioPanel(&rulers, kRulersX, kRulersY, kRulersWidth, kRulersHeight);
  explanation.hidden = 0;
  rulers.hidden = 1;
  state = CEditScenarioMenuState{};
  result = kScenarioEditQuit;
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditScenarioMenuCtrl*>(target)->OnMenuEvent(event);
  };
  // The four sub-editors share one callback that does not say which of them ended;
  // ReturnToScenarioMenu gets that from the state.
  for (CUIWindow* editor : {static_cast<CUIWindow*>(&area), static_cast<CUIWindow*>(&roster),
                            static_cast<CUIWindow*>(&titleEditor), static_cast<CUIWindow*>(&explanationEditor)}) {
    SetWindowCallback(editor, this,
                      [](void* owner) { static_cast<CEditScenarioMenuCtrl*>(owner)->ReturnToScenarioMenu(); });
  }
  PlaceMapForMenu();
  ShowScenarioTexts();
  MenuInFront(true);
}

void CEditScenarioMenuCtrl::ShowScenarioTexts() {
  const EditScenarioHeader* header = GetEditScenarioHeader();
  CopyScenarioText(title_, kEditScenarioTitleBytes, header != nullptr ? header->title : nullptr);
  CopyScenarioText(explanationText_, kEditScenarioSettingBytes, header != nullptr ? header->settings : nullptr);
  // The panels hold pointers into this controller's own buffers, so the texts stay valid while it
  // lives, and a later call rewrites them in place.
  explanation.title = title_;
  explanation.explanation = explanationText_;
  rulers.title = title_;
}

void CEditScenarioMenuCtrl::TearDown() {
  state.saving = false;
  state.refresh = true;
  // The map holds one of the two shared draw contexts while shown.
  if (map.IsShown()) map.Deactivate(kTransitionCloseAtOnce);
  area.TearDown();
  roster.TearDown();
  titleEditor.TearDown();
  explanationEditor.TearDown();
  for (CWindow* window : {static_cast<CWindow*>(&menu), static_cast<CWindow*>(&area), static_cast<CWindow*>(&roster),
                          static_cast<CWindow*>(&titleEditor), static_cast<CWindow*>(&explanationEditor),
                          static_cast<CWindow*>(&explanation), static_cast<CWindow*>(&rulers),
                          static_cast<CWindow*>(&map)}) {
    RemoveChild(window);
  }
  ClearInputChild();
}

void CEditScenarioMenuCtrl::OnUpdate() {
  if (state.refresh) {
    RefreshLandColours(&colours);
    // Must follow the refresh and come before the map takes the colours; ShowScenarioLandColours
    // then clears the glow mask as well.
    colours.highlight = false;
    ShowScenarioLandColours(&map, colours);
  }
  if (state.saving) PollScenarioSave();
}

void CEditScenarioMenuCtrl::PlaceMapForMenu() {
  PlaceScenarioMap(&map, kScenarioMapMenuX, kScenarioMapMenuY, kScenarioMapMenuWidth, kScenarioMapMenuHeight,
                   kScenarioMapMenuScale, false);
  map.blinkEnabled = 1;
  map.cursorShown = 1;
}

void CEditScenarioMenuCtrl::MenuInFront(bool active) {
  menu.SetCursorLook(active);
  // Both panels open and close together with the menu; their hidden flags decide which of the two
  // is seen.
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&menu),
                                    static_cast<CDominyWindowBase*>(&explanation),
                                    static_cast<CDominyWindowBase*>(&rulers)}) {
    if (active) {
      window->Activate(kTransitionOpenAtOnce);
    } else {
      window->Deactivate(kTransitionCloseAtOnce);
    }
  }
  if (active) {
    // The other branch leaves the map open because the area editor goes on using it, while the
    // text and roster branches of OnMenuEvent close it themselves. On the way back it is opened
    // again if it had been closed.
    if (!map.IsShown()) map.Activate(kTransitionOpenAtOnce);
    SetInputChild(&menu);
  } else {
    ClearInputChild();
  }
}

void CEditScenarioMenuCtrl::OnMenuEvent(int32_t event) {
  const int32_t item = menu.GetCurrentItem();
  // Taken before the rules run, as they may set state.question; comparing before and after tells a
  // question raised by this event from one already open.
  const bool wasQuestion = state.question != 0;
  const ScenarioMenuOutcome outcome = OnScenarioMenuEvent(&state, event, item);
  if (outcome.opened == 0) {
    MenuInFront(false);
    area.OpenScenarioAreaMenu(&map);
    SetInputChild(&area);
    return;
  }
  if (outcome.opened == 1 || outcome.opened == 2) {
    MenuInFront(false);
    map.Deactivate(kTransitionCloseAtOnce);
    CEditScenarioTextCtrl* editor =
        outcome.opened == 1 ? static_cast<CEditScenarioTextCtrl*>(&titleEditor) : &explanationEditor;
    editor->Open(1, 0, 0);
    SetInputChild(editor);
    return;
  }
  if (outcome.opened == kScenarioMenuRosterItem) {
    MenuInFront(false);
    map.Deactivate(kTransitionCloseAtOnce);
    roster.OpenScenarioUnionMenu();
    SetInputChild(&roster);
    return;
  }
  if (outcome.text != 0) {
    ShowScenarioNotice(outcome.text);
    return;
  }
  if (outcome.startSave) {
    SaveEditedScenario();
    return;
  }
  if (event == 11) {
    menu.m_cursor[0] = kScenarioMenuFinishItem;
    menu.m_cursor[1] = kScenarioMenuFinishItem;
    return;
  }
  if (event == 3) {
    explanation.hidden = state.explanationShown ? 0 : 1;
    rulers.hidden = state.explanationShown ? 1 : 0;
    return;
  }
  if (!wasQuestion && state.question != 0) {
    const UiServices& ui = GetUiServices();
    if (!ui.openFrameQuestion(GetSystemText(state.question), 0, 0)) {
      // Without a screen to ask on no answer can come, so the question is dropped and a later
      // event can raise it again.
      state.question = 0;
      return;
    }
    ui.setFrameMessageCallback(this, [](void* owner) {
      static_cast<CEditScenarioMenuCtrl*>(owner)->OnMessageAnswer(GetUiServices().frameMessageAnswer());
    });
  }
}

void CEditScenarioMenuCtrl::OnMessageAnswer(int32_t answer) {
  if (!ConfirmQuitScenarioEdit(&state, answer)) return;
  // Set before the callback, so the owner can read how the editor ended from inside it.
  result = kScenarioEditQuit;
  CallWindowCallback(this);
}

void CEditScenarioMenuCtrl::ReturnToScenarioMenu() {
  // The leading :: picks the free function that works on the state and returns the item being
  // left; without it the name would resolve to this member.
  const int32_t item = ::ReturnToScenarioMenu(&state);
  ShowScenarioTexts();
  MenuInFront(true);
  PlaceMapForMenu();
  if (item == 0) area.CloseScenarioAreaMenu();
  if (item == 1) titleEditor.Open(0, 0, 0);
  if (item == 2) explanationEditor.Open(0, 0, 0);
  if (item == kScenarioMenuRosterItem) roster.CloseScenarioUnionMenu();
  // Drops any handler a sub-editor put on the map, so map events no longer reach a controller that
  // has been closed.
  map.eventTarget = nullptr;
  map.eventHandler = nullptr;
  ShowScreenMessage(kScenarioMenuMessage, kScenarioMenuMessageResource);
  SetScenarioHelp(kHelpScenarioMenu);
}

void CEditScenarioMenuCtrl::SaveEditedScenario() {
  if (!state.saving) return;
  menu.SetCursorLook(false);
  // The menu loses the input while the write runs, so no item can be chosen until PollScenarioSave
  // hands it back.
  ClearInputChild();
  if (save.start != nullptr) save.start(save.owner);
  SetScenarioSavingDim(true);
}

void CEditScenarioMenuCtrl::PollScenarioSave() {
  // Starting at -1 makes a save without start or poll end as failed on its first poll. An outcome
  // of 0 means still running, so the menu stays without input for another frame.
  int32_t outcome = -1;
  if (save.start != nullptr && save.poll != nullptr) outcome = save.poll(save.owner);
  if (outcome == 0) return;
  SetScenarioSavingDim(false);
  if (EndScenarioSave(&state, outcome > 0)) {
    result = kScenarioEditSaved;
    CallWindowCallback(this);
    return;
  }
  // When EndScenarioSave returns false the editor stays open: the menu takes input again and the
  // owner is not called.
  menu.SetCursorLook(true);
  SetInputChild(&menu);
}
