#include "game/modes/edit/edit_bushou_menu_ctrl.h"

// Sections: the controller, look template, random look.

#include "game/app/achievements.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/save/save_request.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_face.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"

#include "engine/core/shared_random.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"

namespace {

constexpr uint16_t kFemaleBit = 0x2;
constexpr int32_t kSavedOfficerSlots = 850;
constexpr int32_t kTemplateCount = 256;
constexpr int32_t kMenuGuide = 137;
constexpr int32_t kMenuHelp = 323;
constexpr uint16_t kMenuCameraFlags = 257;
constexpr float kMenuX = 91.0f;
constexpr float kMenuY = 123.0f;
constexpr float kInfoX = 842.0f;
constexpr float kInfoY = 122.0f;
constexpr float kPresetListX = 97.0f;
constexpr float kPresetListY = 136.0f;
// The preview waits this long at most for the viewer after a preset's
// look went in.
constexpr int32_t kPresetWaitFrames = 30;
constexpr int32_t kMenuLayer = 1;
constexpr int32_t kSaveQuestionText = 1372;
constexpr int32_t kRandomQuestionText = 1373;
constexpr int32_t kDiscardQuestionText = 25;
constexpr int32_t kSaveFailedText = 24;
constexpr int32_t kSaveAchievement = 6;

void SetMenuHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

void ShowMenuGuideAndHelp() {
  SetScreenGuide(kMenuGuide, 0, -1);
  SetMenuHelp(kMenuHelp);
}

// Preset 0 with both flag bytes: the display updated twice, the gallery
// angles (0, 0).
void SetMenuCamera() { SetViewerCamera(GetModelViewerContext(), 0, kMenuCameraFlags); }

// Asks `text`; the answer comes back through OnMessageAnswer. Without a
// screen to ask on nothing is asked.
void AskMenuQuestion(CEditBushouMenuCtrl* ctrl, int32_t id, const char* text) {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(text, 0, 0)) return;
  ctrl->question = id;
  ui.setFrameMessageCallback(ctrl, [](void* owner) {
    static_cast<CEditBushouMenuCtrl*>(owner)->OnMessageAnswer(GetUiServices().frameMessageAnswer());
  });
}

// The menu in front again with the officer's sheet, its guide and help.
void BringMenuBack(CEditBushouMenuCtrl* ctrl) {
  ctrl->menu.SetFocusWindow(true);
  ctrl->menu.Activate(kTransitionOpenAtOnce);
  ctrl->menu.SetCursorLook(true);
  ctrl->SetInputChild(&ctrl->menu);
  ctrl->info.Activate(kTransitionOpenAtOnce);
  ShowMenuGuideAndHelp();
}

void RandomLookCommitted() {
  RandomizeEditOfficer();
  CommitEditRecord();
  BackupEditRecord();
}

}  // namespace

// ========================================================== the controller

CEditBushouMenuCtrl::CEditBushouMenuCtrl() = default;
CEditBushouMenuCtrl::~CEditBushouMenuCtrl() = default;

void CEditBushouMenuCtrl::SetUp() {
  // The entries run in this order each frame: the menu, the pages, then
  // the sheet and the presets over them.
  if (!IsChild(&menu)) AddChild(&menu);
  if (!IsChild(&name)) AddCtrlChild(&name);
  if (!IsChild(&face)) AddCtrlChild(&face);
  if (!IsChild(&body)) AddCtrlChild(&body);
  if (!IsChild(&armour)) AddCtrlChild(&armour);
  if (!IsChild(&action)) AddCtrlChild(&action);
  if (!IsChild(&voice)) AddCtrlChild(&voice);
  if (!IsChild(&ability)) AddCtrlChild(&ability);
  if (!IsChild(&info)) AddChild(&info);
  if (!IsChild(&presets)) AddChild(&presets);
  menu.depth = kMenuLayer;
  info.depth = kMenuLayer;
  menu.SetUp();
  face.SetUp();
  body.SetUp();
  name.SetUp();
  info.SetUp();
  presets.depth = kMenuLayer;
  presets.SetUp();
  presets.RebuildList();
  PlaceDominyWindow(&presets, kPresetListX, kPresetListY);
  presets.eventTarget = this;
  presets.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditBushouMenuCtrl*>(target)->OnPresetEvent(event);
  };
  armour.SetUp();
  action.SetUp();
  voice.SetUp();
  ability.SetUp();
  PlaceDominyWindow(&menu, kMenuX, kMenuY);
  PlaceDominyWindow(&info, kInfoX, kInfoY);
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) { static_cast<CEditBushouMenuCtrl*>(target)->OnMenuEvent(event); };
  for (CUIWindow* page : {static_cast<CUIWindow*>(&body), static_cast<CUIWindow*>(&face),
                          static_cast<CUIWindow*>(&name), static_cast<CUIWindow*>(&armour),
                          static_cast<CUIWindow*>(&action), static_cast<CUIWindow*>(&voice),
                          static_cast<CUIWindow*>(&ability)}) {
    SetWindowCallback(page, this, [](void* owner) { static_cast<CEditBushouMenuCtrl*>(owner)->OnPageEnded(); });
  }
  presetTimer = -1;
}

void CEditBushouMenuCtrl::TearDown() {
  RemoveChild(&menu);
  RemoveChild(&face);
  RemoveChild(&body);
  RemoveChild(&name);
  RemoveChild(&info);
  RemoveChild(&presets);
  RemoveChild(&armour);
  RemoveChild(&action);
  RemoveChild(&voice);
  RemoveChild(&ability);
  ClearInputChild();
}

void CEditBushouMenuCtrl::OnUpdate() {
  if (saving) StepSave();
  StepPresetPreview();
}

void CEditBushouMenuCtrl::PrepareOfficerEditor() {
  saving = false;
  edited = false;
  question = EDIT_BUSHOU_NO_QUESTION;
  menu.SetFocusWindow(true);
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  menu.m_cursor[0] = EDIT_BUSHOU_NAME;
  menu.m_cursor[1] = EDIT_BUSHOU_NAME;
  SetInputChild(&menu);
  info.Activate(kTransitionOpenAtOnce);
  PointEditBushouInfoAtSlot(&info, GetSelectedEditOfficer());
  SetMenuCamera();
  // Once more with the menu's camera, and a gallery view back at its home
  // angles, whatever the last visit left it turned to.
  UpdateModelDisplayAndView(GetModelDispMgr(), true, false);
  ShowMenuGuideAndHelp();
}

void CEditBushouMenuCtrl::ResetOfficerEditor() {
  // A save that ends the editor leaves the screen as the save left it.
  if (!saving) {
    CloseCurFrameScreenGuide(false);
    SetMenuHelp(-1);
    menu.SetFocusWindow(false);
    menu.Deactivate(kTransitionCloseAtOnce);
    menu.SetCursorLook(false);
    ClearInputChild();
    info.Deactivate(kTransitionCloseAtOnce);
    PointEditBushouInfoAtSlot(&info, GetSelectedEditOfficer());
  }
  presetTimer = 0;
  presetApplyPending = false;
}

void CEditBushouMenuCtrl::OnMenuEvent(int32_t event) {
  switch (event) {
    case 1:
      break;
    case 2:
      if (IsEditOfficerChanged()) {
        AskMenuQuestion(this, EDIT_BUSHOU_ASK_DISCARD, GetEditDataText(kDiscardQuestionText));
        return;
      }
      GetModelViewerContext()->visible = 0;
      CallWindowCallback(this);
      return;
    case 11:
      menu.m_cursor[0] = EDIT_BUSHOU_FINISH;
      menu.m_cursor[1] = EDIT_BUSHOU_FINISH;
      return;
    case 12:
      if (edited && IsEditOfficerChanged()) {
        AskMenuQuestion(this, EDIT_BUSHOU_ASK_RANDOM, GetSystemText(kRandomQuestionText));
        return;
      }
      RandomLookCommitted();
      return;
    default:
      return;
  }

  switch (const int32_t command = menu.ItemAt(0)) {
    case EDIT_BUSHOU_NAME:
      edited = true;
      menu.SetFocusWindow(false);
      menu.Deactivate(kTransitionCloseAtOnce);
      menu.SetCursorLook(false);
      info.Deactivate(kTransitionCloseAtOnce);
      name.Open(1, 0, 0);
      name.SetFocusWindow(true);
      SetInputChild(&name);
      return;
    case EDIT_BUSHOU_GENDER_FACE:
    case EDIT_BUSHOU_BODY:
    case EDIT_BUSHOU_ARMOUR:
    case EDIT_BUSHOU_ACTIONS:
    case EDIT_BUSHOU_ABILITIES: {
      edited = true;
      // The abilities page stands beside the officer's sheet; the others
      // cover it.
      if (command != EDIT_BUSHOU_ABILITIES) info.Deactivate(kTransitionCloseAtOnce);
      menu.SetFocusWindow(false);
      menu.Deactivate(kTransitionCloseAtOnce);
      menu.SetCursorLook(false);
      CCtrlWindow* page = nullptr;
      switch (command) {
        case EDIT_BUSHOU_BODY:
          body.OpenBodyPage();
          page = &body;
          break;
        case EDIT_BUSHOU_ARMOUR:
          armour.OpenArmourPage();
          page = &armour;
          break;
        case EDIT_BUSHOU_ACTIONS:
          action.OpenActionPage();
          page = &action;
          break;
        case EDIT_BUSHOU_ABILITIES:
          ability.OpenAbilityPage();
          page = &ability;
          break;
        default:
          face.OpenGenderFacePage();
          page = &face;
          break;
      }
      page->SetFocusWindow(true);
      SetInputChild(page);
      return;
    }
    case EDIT_BUSHOU_SAVE:
      AskMenuQuestion(this, EDIT_BUSHOU_ASK_SAVE, GetSystemText(kSaveQuestionText));
      return;
    case EDIT_BUSHOU_FINISH:
      if (IsEditOfficerChanged()) {
        stayAfterSave = false;
        BeginSaveEditOfficer();
        return;
      }
      GetModelViewerContext()->visible = 0;
      CallWindowCallback(this);
      return;
    default:
      // A page the editor does not hold yet: nothing opens.
      PlayUiSe(kUiSeRefused);
      return;
  }
}

void CEditBushouMenuCtrl::OnPageEnded() {
  menu.SetFocusWindow(true);
  menu.Activate(kTransitionOpenAtOnce);
  menu.SetCursorLook(true);
  SetInputChild(&menu);
  info.Activate(kTransitionOpenAtOnce);
  if (menu.ItemAt(0) == EDIT_BUSHOU_BODY) body.CloseBodyPage();
  if (menu.ItemAt(0) == EDIT_BUSHOU_GENDER_FACE) face.CloseGenderFacePage();
  if (menu.ItemAt(0) == EDIT_BUSHOU_ARMOUR) armour.CloseArmourPage();
  if (menu.ItemAt(0) == EDIT_BUSHOU_ACTIONS) action.CloseActionPage();
  if (menu.ItemAt(0) == EDIT_BUSHOU_ABILITIES) ability.CloseAbilityPage();
  // The voice page has no command of its own; whatever opened it, its
  // end closes it.
  if (voice.window.IsShown()) voice.CloseVoicePage();
  SetMenuCamera();
  ShowMenuGuideAndHelp();
}

void CEditBushouMenuCtrl::OnMessageAnswer(int32_t answer) {
  const int32_t asked = question;
  question = EDIT_BUSHOU_NO_QUESTION;
  switch (asked) {
    case EDIT_BUSHOU_ASK_SAVE:
      if (answer != kEditBushouAnswerYes) return;
      stayAfterSave = true;
      BeginSaveEditOfficer();
      return;
    case EDIT_BUSHOU_ASK_DISCARD:
      if (answer != kEditBushouAnswerYes) return;
      RevertEditRecordToSaved();
      GetModelViewerContext()->visible = 0;
      CallWindowCallback(this);
      return;
    case EDIT_BUSHOU_ASK_RANDOM:
      if (answer != kEditBushouAnswerYes) return;
      RandomLookCommitted();
      edited = false;
      return;
    case EDIT_BUSHOU_SAVE_FAILED:
      if (answer == kEditBushouAnswerYes) {
        CallWindowCallback(this);
      } else if (answer == kEditBushouAnswerNo) {
        // The save hid the officer; the menu shows it again.
        GetModelViewerContext()->visible = 1;
        ShowMenuGuideAndHelp();
        menu.SetFocusWindow(true);
        menu.Activate(kTransitionOpenAtOnce);
        menu.SetCursorLook(true);
        SetInputChild(&menu);
        info.Activate(kTransitionOpenAtOnce);
      }
      return;
    default:
      return;
  }
}

void CEditBushouMenuCtrl::OnPresetEvent(int32_t event) {
  const bool move = event == 5 || event == 6 || (event >= 13 && event <= 16);
  if (move) {
    presetApplyPending = true;
    presetTimer = 0;
    presetWait = -1;
    GetModelViewerContext()->visible = 0;
    return;
  }
  if ((event != 1 && event != 2) || presetApplyPending) return;
  if (event == 1) {
    CommitEditRecord();
  } else {
    RestoreCommittedEditRecord();
  }
  presets.Deactivate(kTransitionCloseAtOnce);
  BringMenuBack(this);
}

// The look goes in once the viewer is idle; the list then waits for the
// viewer to load it, at most kPresetWaitFrames.
void CEditBushouMenuCtrl::StepPresetPreview() {
  if (!presetApplyPending) return;
  ModelViewerContext* viewer = GetModelViewerContext();
  if (presetWait < 0) {
    if (IsViewerContentLoading(viewer)) return;
    ApplyLookTemplate(presets.GetCurrentItem());
    viewer->visible = 1;
    presetWait = 0;
    return;
  }
  ++presetTimer;
  if (!IsViewerContentLoading(viewer) || presetTimer >= kPresetWaitFrames) presetApplyPending = false;
}

void CEditBushouMenuCtrl::BeginSaveEditOfficer() {
  CloseCurFrameScreenGuide(false);
  if (!stayAfterSave) SetMenuHelp(-1);
  UpdateModelDisplayAndView(GetModelDispMgr(), false, false);
  GetModelViewerContext()->visible = 0;
  const int32_t n = GetSelectedEditOfficer();
  StoreEditOfficerLook(n, EDIT_LOOK_STORE);
  saveSucceeded = false;
  saveStartPending = !StartEditDataSave();
  saving = true;
  menu.SetFocusWindow(false);
  menu.Deactivate(kTransitionCloseAtOnce);
  menu.SetCursorLook(false);
  ClearInputChild();
  info.Deactivate(kTransitionCloseAtOnce);
}

// While the request runs nothing else happens. Success ends the editor,
// or, for a save the Save command started, takes the saved copy and
// returns to the menu. A failure asks whether to leave (2) or go back to
// the menu (3); the saved copy stays, so the changes still count as
// unsaved.
void CEditBushouMenuCtrl::StepSave() {
  if (saveStartPending) {
    saveStartPending = !StartEditDataSave();
    return;
  }
  if (StepSaveRequest(GetSaveRequest())) return;
  saveSucceeded = GetSaveRequest()->outcome == SAVE_OUTCOME_SUCCEEDED;
  // The officer was made whatever the save's outcome.
  UnlockAchievementFlag(kSaveAchievement);
  if (saveSucceeded) {
    if (!stayAfterSave) CallWindowCallback(this);
  } else {
    AskMenuQuestion(this, EDIT_BUSHOU_SAVE_FAILED, GetEditDataText(kSaveFailedText));
    // No screen to ask on: back to the menu, as answer 3 does.
    if (question != EDIT_BUSHOU_SAVE_FAILED) {
      question = EDIT_BUSHOU_SAVE_FAILED;
      OnMessageAnswer(kEditBushouAnswerNo);
    }
  }
  saving = false;
  if (!stayAfterSave) return;
  stayAfterSave = false;
  if (!saveSucceeded) return;
  TakeSavedEditRecord();
  GetModelViewerContext()->visible = 1;
  BringMenuBack(this);
}

// ======================================================== look template

void ApplyLookTemplate(int32_t t) {
  const int32_t n = GetSelectedEditOfficer();
  EditOfficerRecord* record = GetEditTableOfficer(n);
  const EditFaceTemplate* entry = t >= 0 && t < kTemplateCount ? GetEditFaceTemplate(t) : nullptr;
  if (record == nullptr || entry == nullptr) return;
  CopyFaceTemplate(&record->data, entry, true);
  if (n >= kSavedOfficerSlots) return;
  StoreEditOfficerLook(n, EDIT_LOOK_STORE);
  SetViewerPerson(GetModelViewerContext(), kCreatedCharacterFirst + n, true, true);
}

// ========================================================== random look

void RandomizeEditOfficer() {
  const int32_t n = GetSelectedEditOfficer();
  EditOfficerRecord* record = GetEditTableOfficer(n);
  if (record == nullptr) return;
  CharacterRecord* row = GetEditOfficerRow(n);
  const bool female = (record->data.flags & kFemaleBit) != 0;
  auto inRange = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };

  const bool secondBand = NextRandom() % 2 != 0;
  const int32_t base = (female ? 159 : 149) + (secondBand ? 20 : 0);
  const int32_t bank = static_cast<int32_t>(NextRandom() % 10) + base;
  if (row != nullptr) SetCharacterField(row, CHARACTER_MODEL, bank);

  record->data.option103 = static_cast<uint8_t>(static_cast<int32_t>(NextRandom() % 21) - 10);

  const int32_t exType = static_cast<int32_t>(NextRandom() % 121);
  if (row != nullptr) {
    row->value18 = static_cast<int16_t>(exType);
    const int32_t weaponType = GetExTypeField(GetExTypeBlock(), EX_TYPE_A, exType);
    if (inRange(weaponType, -1, kEditWeaponTypeCount - 1)) row->weaponType = static_cast<int16_t>(weaponType);
    // The weapon of the row's weapon type, from its entry of the weapon
    // type table; a row without a type has no entry.
    if (inRange(row->weaponType, 0, kEditWeaponTypeCount - 1)) {
      SetCharacterField(row, CHARACTER_WEAPON, GetEditDefaultWeapon(row->weaponType));
    }
  }

  // The first, second, aerial and awakening moves, in the order drawn.
  struct MoveDraw {
    int32_t word;
    uint32_t range;
    int32_t first;
  };
  constexpr MoveDraw kMoves[4] = {{0, 102, 0}, {2, 97, 194}, {1, 92, 102}, {3, 97, 291}};
  for (const MoveDraw& move : kMoves) {
    const int32_t value = static_cast<int32_t>(NextRandom() % move.range) + move.first;
    if (row != nullptr) SetCharacterField(row, CHARACTER_LOOK_WORD, value, move.word);
  }

  record->data.officerClass = static_cast<uint8_t>(NextRandom() % 13);
  ApplyLookTemplate(static_cast<int32_t>(NextRandom() % 60) + (female ? 160 : 100));
}
