/*
 * Connects the army editor's windows to the rule functions that decide what an event does. Menu
 * events, message answers and the save step each go to a rule function together with the shared
 * `state`, and the EditArmyOutcome that comes back goes through Apply, which opens windows, asks
 * questions and sets guide and help. A sub-editor ends by raising its window callback;
 * OnArmySubEditorClosed then closes it and brings the menu back. SetUp has to run before
 * ShowArmyEditorMenu, since it registers the windows and callbacks that the rest relies on.
 */
#include "game/modes/edit/edit_army_menu_ctrl.h"

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/save/save_request.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kBlinkPeriod = 60;
constexpr float kMenuX = 91.0f;
constexpr float kMenuY = 123.0f;
constexpr float kInfoX = 890.0f;
constexpr float kInfoY = 92.0f;
constexpr int32_t kMenuLayer = 1;

// Null without a current army or for an index outside the work table. The panel and the name
// editor both take null as "nothing to show", so callers pass the answer on unchecked.
const EditArmyRecord* CurrentArmyShown() {
  const int32_t army = GetEditCurrent(EDIT_CURRENT_ARMY);
  return army >= 0 && army < kEditWorkArmyCount ? GetEditTableArmy(army) : nullptr;
}

void SetMenuHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

}  // namespace

// ============================================================== the panel

namespace {
constexpr int32_t kFirstLabelText = 571;  // system texts 571..576
constexpr float kLabelX = 28.0f;
constexpr float kValueX = 134.0f;
constexpr float kLabelY[kArmyInfoLabelCount] = {23.0f, 65.0f, 107.0f, 389.0f, 431.0f, 473.0f};
constexpr float kMemberStep = 30.0f;
constexpr float kPanelWidth = 360.0f;
constexpr float kPanelHeight = 520.0f;
}  // namespace

// The texts are filled through the null-army path, so they are defined (empty, plain colours)
// before the first draw.
CEditArmyInfoWin::CEditArmyInfoWin() {
  frame.SetHidden(true);
  for (CPrimFont& label : labels) label.SetHidden(true);
  for (CPrimFont& value : values) value.SetHidden(true);
  (void)GetArmyInfoPanelTexts(nullptr, &texts);
}

void CEditArmyInfoWin::DrawContents() {
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{kPanelWidth, kPanelHeight});
  for (int32_t i = 0; i < kArmyInfoLabelCount; ++i) {
    LayOutFileWindowLabel(&labels[i], x + kLabelX, y + kLabelY[i], kArmyInfoPlainColour,
                          GetSystemText(kFirstLabelText + i));
  }
  // The texts are built again from the record at each draw, so a changed name, slot or design
  // shows without the panel being told.
  const bool shown = GetArmyInfoPanelTexts(record, &texts);
  // Hidden first, so that a draw without a record leaves no text of the army shown before.
  for (CPrimFont& value : values) value.SetHidden(true);
  if (shown) {
    LayOutFileWindowLabel(&values[0], x + kValueX, y + kLabelY[0], kArmyInfoPlainColour, texts.name);
    LayOutFileWindowLabel(&values[1], x + kValueX, y + kLabelY[1], texts.officerColours[0], texts.officers[0]);
    // Slot k goes to values[1 + k], after the name and the leader. Slots 1..9 share the third
    // label: slot 1 stands at 107 and slot 9 at 107 + 8 * 30 = 347, above the banner line at 389.
    // The designs then take values[11] to values[13].
    for (int32_t k = 1; k < kArmyOfficerSlots; ++k) {
      LayOutFileWindowLabel(&values[1 + k], x + kValueX, y + kLabelY[2] + kMemberStep * static_cast<float>(k - 1),
                            texts.officerColours[k], texts.officers[k]);
    }
    const char* designs[] = {texts.banner, texts.horse, texts.soldier};
    for (int32_t d = 0; d < 3; ++d) {
      LayOutFileWindowLabel(&values[1 + kArmyOfficerSlots + d], x + kValueX, y + kLabelY[3 + d],
                            kArmyInfoPlainColour, designs[d]);
    }
  }
  // The range ends one past the last value, so it covers the frame, labels and values only while
  // those members stay next to each other in that order.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &values[kArmyInfoValueCount - 1] + 1, kDrawLayerAll);
}

void CEditArmyInfoWin::SetUp() {
  record = nullptr;
  blink = 0;
}

void CEditArmyInfoWin::Rebuild() { SetUp(); }

void CEditArmyInfoWin::OnUpdate() { blink = (blink + 1) % kBlinkPeriod; }

// ========================================================= the name entry

namespace {
constexpr int32_t kNameGuide = 142;
constexpr int32_t kNameHelp = 339;
}  // namespace

void CEditArmyNameStringCtrl::SetUp() {
  keyboard.OpenKeyboard(kEditNameKeyboardKind);
  // The check lets SetUp run again without registering the keyboard twice.
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  SetWindowCallback(&keyboard.keyboard, this,
                    [](void* self) { static_cast<CEditArmyNameStringCtrl*>(self)->OnKeyboardEnded(); });
  SetInputChild(&keyboard);
}

void CEditArmyNameStringCtrl::TearDown() { RemoveChild(&keyboard); }

void CEditArmyNameStringCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    keyboard.Open(0, 0, 0);
    return;
  }
  // Zero-filled, so without a current army the keyboard opens on an empty text.
  char shown[kArmyNameBytes + 1] = {};
  const EditArmyRecord* army = CurrentArmyShown();
  if (army != nullptr) (void)GetEditArmyName(army, shown, sizeof shown);
  ClearKeyboardText(&keyboard.keyboard);
  (void)SetKeyboardText(&keyboard.keyboard, shown);
  keyboard.display.SetText(shown);
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
  SetScreenGuide(kNameGuide, 0, -1);
  SetMenuHelp(kNameHelp);
}

// A result that is neither confirmed nor cancelled returns before the callback, and the name
// editor stays open. Otherwise the army is stored or restored first, because the callback makes
// the controller show the menu and panel again.
void CEditArmyNameStringCtrl::OnKeyboardEnded() {
  if (keyboard.keyboard.result == kKeyboardConfirmed) {
    char typed[kArmyNameBytes] = {};
    (void)GetKeyboardText(&keyboard.keyboard, sizeof typed, typed);
    (void)DecideArmyName(typed);
  } else if (keyboard.keyboard.result == kKeyboardCancelled) {
    RestoreArmyPageCopy();
  } else {
    return;
  }
  CallWindowCallback(this);
}

// ========================================================= the controller

void CEditArmyMenuCtrl::SetUp() {
  ResetArmyMenu(&state);
  if (!IsChild(&menu)) AddChild(&menu);
  if (!IsChild(&name)) AddCtrlChild(&name);
  menu.depth = kMenuLayer;
  info.depth = kMenuLayer;
  menu.SetUp();
  name.SetUp();
  info.SetUp();
  SetWindowCallback(&name, this, [](void* owner) { static_cast<CEditArmyMenuCtrl*>(owner)->OnArmySubEditorClosed(); });
  if (!IsChild(&officers)) AddCtrlChild(&officers);
  officers.SetUp();
  SetWindowCallback(&officers, this,
                    [](void* owner) { static_cast<CEditArmyMenuCtrl*>(owner)->OnArmySubEditorClosed(); });
  // Relies on banner, horse and soldier being consecutive menu items; DesignSelector knows exactly
  // these three, so its answer is not null in this loop.
  for (int32_t item = ARMY_MENU_BANNER; item <= ARMY_MENU_SOLDIER; ++item) {
    CEditArmyDesignSelCtrl* selector = DesignSelector(item);
    if (!IsChild(selector)) AddCtrlChild(selector);
    selector->SetUp();
    SetWindowCallback(selector, this,
                      [](void* owner) { static_cast<CEditArmyMenuCtrl*>(owner)->OnArmySubEditorClosed(); });
  }
  // The panel comes last in the child table, behind the sub-editors.
  if (!IsChild(&info)) AddChild(&info);
  PlaceDominyWindow(&menu, kMenuX, kMenuY);
  PlaceDominyWindow(&info, kInfoX, kInfoY);
  menu.eventTarget = this;
  menu.eventHandler = [](void* target, int32_t event) { static_cast<CEditArmyMenuCtrl*>(target)->OnMenuEvent(event); };
}

CEditArmyDesignSelCtrl* CEditArmyMenuCtrl::DesignSelector(int32_t item) {
  switch (item) {
    case ARMY_MENU_BANNER:
      return &flag;
    case ARMY_MENU_HORSE:
      return &horse;
    case ARMY_MENU_SOLDIER:
      return &soldier;
    default:
      return nullptr;
  }
}

void CEditArmyMenuCtrl::TearDown() {
  // The sub-editors are torn down while still registered, so they let go of their own children and
  // model references before they leave the child table.
  name.TearDown();
  officers.TearDown();
  RemoveChild(&officers);
  for (int32_t item = ARMY_MENU_BANNER; item <= ARMY_MENU_SOLDIER; ++item) {
    DesignSelector(item)->TearDown();
    RemoveChild(DesignSelector(item));
  }
  RemoveChild(&menu);
  RemoveChild(&name);
  RemoveChild(&info);
}

// Menu and panel go on and off together, and the input child follows. The hiding branch clears the
// input child, so a caller opening a sub-editor must call this first and set its own input child
// afterwards.
void CEditArmyMenuCtrl::MenuInFront(bool shown) {
  menu.SetFocusWindow(shown);
  menu.SetCursorLook(shown);
  if (shown) {
    menu.Activate(kTransitionOpenAtOnce);
    info.Activate(kTransitionOpenAtOnce);
    SetInputChild(&menu);
  } else {
    menu.Deactivate(kTransitionCloseAtOnce);
    info.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
  }
}

void CEditArmyMenuCtrl::ShowArmyEditorMenu() {
  state.saving = 0;
  state.asked = 0;
  menu.m_cursor[0] = ARMY_MENU_NAME;
  menu.m_cursor[1] = ARMY_MENU_NAME;
  MenuInFront(true);
  info.record = CurrentArmyShown();
  SetScreenGuide(kArmyMenuScreenGuide, 0, -1);
  SetMenuHelp(ArmyMenuHelpId(ARMY_MENU_NAME));
}

void CEditArmyMenuCtrl::CloseArmyEditorMenu() {
  // While saving is set, guide, help and windows are left alone: Apply has put them away on
  // ARMY_EDIT_ACTION_SAVE_STARTED.
  if (state.saving == 0) {
    CloseCurFrameScreenGuide(false);
    SetMenuHelp(-1);
    MenuInFront(false);
  }
  info.record = CurrentArmyShown();
  GetModelViewerContext()->visible = 0;
  UpdateModelDisplay(GetModelDispMgr());
  SetEditCurrent(EDIT_CURRENT_OFFICER, -1);
}

void CEditArmyMenuCtrl::OnMenuEvent(int32_t event) {
  Apply(OnArmyMenuEvent(&state, event, menu.GetCurrentItem()));
}

void CEditArmyMenuCtrl::OnMessageAnswer(int32_t answer) { Apply(AnswerArmyMenuQuestion(&state, answer)); }

// The menu's cursor tells which sub-editor ended, so it must still stand on the item that opened
// it. The sub-editor does not close itself; its Open(0) is called from here, which also releases
// the model it held.
void CEditArmyMenuCtrl::OnArmySubEditorClosed() {
  MenuInFront(true);
  if (menu.GetCurrentItem() == ARMY_MENU_NAME) name.Open(0, 0, 0);
  if (menu.GetCurrentItem() == ARMY_MENU_OFFICERS) officers.Open(0, 0, 0);
  if (CEditArmyDesignSelCtrl* selector = DesignSelector(menu.GetCurrentItem())) selector->Open(0, 0, 0);
  // A sub-editor may have asked the viewer for its own camera; the menu
  // shows the army with the viewer's plain one.
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->cameraPreset = 0;
  viewer->cameraFlags = 0;
  UpdateModelDisplay(GetModelDispMgr());
  UpdateModelDisplayAndView(GetModelDispMgr(), true, false);
  info.record = CurrentArmyShown();
  SetScreenGuide(kArmyMenuScreenGuide, 0, -1);
  SetMenuHelp(ArmyMenuHelpId(menu.GetCurrentItem()));
}

void CEditArmyMenuCtrl::OnUpdate() {
  if (state.saving == 0) return;
  // With a refused start pending the request is not stepped, and `busy` is false without meaning
  // that a save has ended; UpdateArmyMenuSave tries the start again first.
  const bool busy = state.saveStartPending == 0 && StepSaveRequest(GetSaveRequest());
  // The outcome is read after the step above, so a save that ends in this frame is answered in
  // this frame.
  Apply(UpdateArmyMenuSave(&state, busy, GetSaveRequest()->outcome == SAVE_OUTCOME_SUCCEEDED));
}

// Carries out the action first and sets guide and help last, so an outcome's own ids win over what
// the action did to them. A negative id leaves them as they are: after a save start with -1 in
// both, they stay hidden.
void CEditArmyMenuCtrl::Apply(const EditArmyOutcome& out) {
  const UiServices& ui = GetUiServices();
  switch (out.action) {
    case ARMY_EDIT_ACTION_OPEN_SUB_EDITOR:
      // Null for the name and officer items, which are then tested below.
      if (CEditArmyDesignSelCtrl* selector = DesignSelector(out.item)) {
        MenuInFront(false);
        selector->Open(1, 0, 0);
        SetInputChild(selector);
        break;
      }
      if (out.item == ARMY_MENU_OFFICERS) {
        MenuInFront(false);
        officers.Open(1, 0, 0);
        SetInputChild(&officers);
        break;
      }
      if (out.item != ARMY_MENU_NAME) break;
      MenuInFront(false);
      name.Open(1, 0, 0);
      SetInputChild(&name);
      break;
    case ARMY_EDIT_ACTION_INFORM:
      (void)ui.openFrameNotice(GetSystemText(out.text), 0);
      break;
    case ARMY_EDIT_ACTION_ASK:
      if (!ui.openFrameQuestion(GetSystemText(out.text), 0, 0)) {
        // No screen to ask on: taken as a declined answer, which also
        // brings back the guide a failed save had hidden.
        Apply(AnswerArmyMenuQuestion(&state, 3));
        break;
      }
      // The callback brings only its owner, so the answer is fetched from the UI services when it
      // fires.
      ui.setFrameMessageCallback(this, [](void* owner) {
        static_cast<CEditArmyMenuCtrl*>(owner)->OnMessageAnswer(GetUiServices().frameMessageAnswer());
      });
      break;
    case ARMY_EDIT_ACTION_SAVE_STARTED:
      CloseCurFrameScreenGuide(false);
      SetMenuHelp(-1);
      GetModelViewerContext()->visible = 0;
      MenuInFront(false);
      break;
    case ARMY_EDIT_ACTION_LEAVE:
      GetModelViewerContext()->visible = 0;
      CallWindowCallback(this);
      break;
    case ARMY_EDIT_ACTION_CURSOR:
      // Both cursor entries are written together, as in ShowArmyEditorMenu.
      menu.m_cursor[0] = out.item;
      menu.m_cursor[1] = out.item;
      break;
    case ARMY_EDIT_ACTION_BACK:
      MenuInFront(true);
      break;
    default:
      break;
  }
  if (out.screenGuide >= 0) SetScreenGuide(out.screenGuide, 0, -1);
  if (out.helpMessage >= 0) SetMenuHelp(out.helpMessage);
}
