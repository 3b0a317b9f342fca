#include "game/realm/screens/select_protector_win.h"

// Sections: the part category, colours, the backup, camera targets, the
// model change, the entrance input, the armour list, the entrance, the
// control.

#include <cstddef>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/realm_player_record.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/realm/screens/light_preset_file.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

int32_t g_protectorCategory = kArmourAllParts;

// The colour bytes are bytes of the data part; read through the
// appearance bytes they lie in.
constexpr int32_t kAppearanceBytesOffset = 46;
static_assert(offsetof(EditOfficerData, appearanceBytes) == kAppearanceBytesOffset);

uint8_t* ColourByte(EditOfficerData* officer, int32_t part) {
  return &officer->appearanceBytes[kArmourColourBytes[part] - kAppearanceBytesOffset];
}

}  // namespace

// ------------------------------------------------------------ the part category

int32_t GetProtectorCategory() { return g_protectorCategory; }

void SetProtectorCategory(int32_t category) {
  if (category >= 0 && category <= kArmourAllParts) g_protectorCategory = category;
}

bool StepProtectorCategory(bool up, bool fresh) {
  int32_t next = g_protectorCategory + (up ? 1 : -1);
  if (next < 0 || next > kArmourAllParts) {
    if (!fresh) return false;
    next = up ? 0 : kArmourAllParts;
  }
  if (next == g_protectorCategory) return false;
  g_protectorCategory = next;
  return true;
}

// ----------------------------------------------------------------- colours

int32_t WrapArmourColour(int32_t colour, int32_t step) {
  const int64_t sum = int64_t{colour} + step;
  return static_cast<int32_t>(((sum % kArmourColourCount) + kArmourColourCount) % kArmourColourCount);
}

int32_t GetArmourPartColour(const EditOfficerData* officer, int32_t part) {
  if (officer == nullptr || part < 0 || part >= kArmourPartCount) return -1;
  return officer->appearanceBytes[kArmourColourBytes[part] - kAppearanceBytesOffset];
}

bool StepArmourColour(EditOfficerData* officer, int32_t category, int32_t step, int32_t* commonColour) {
  if (officer == nullptr || category < 0 || category > kArmourAllParts) return false;
  if (category < kArmourPartCount) {
    uint8_t* byte = ColourByte(officer, category);
    *byte = static_cast<uint8_t>(WrapArmourColour(*byte, step));
    return true;
  }
  if (commonColour == nullptr) return false;
  *commonColour = WrapArmourColour(*commonColour, step);
  for (int32_t part = 0; part < kArmourPartCount; ++part) {
    *ColourByte(officer, part) = static_cast<uint8_t>(*commonColour);
  }
  return true;
}

// ------------------------------------------------------------------ the backup

bool RestoreArmourBackup(EditOfficerData* work, const EditOfficerData* backup) {
  if (work == nullptr || backup == nullptr || work == backup) return false;
  if (std::memcmp(work, backup, sizeof(EditOfficerData)) == 0) return false;
  std::memcpy(work, backup, sizeof(EditOfficerData));
  return true;
}

// ------------------------------------------------------------- camera targets

int32_t GetProtectorButtonTarget(int32_t code) {
  const int32_t index = code - kProtectorFirstItemCode;
  if (index < 0 || index >= 2 * kArmourPartCount) return kProtectorTargetWhole;
  return kProtectorTargetFirstPart + index / 2;
}

int32_t GetProtectorCategoryTarget(int32_t category) {
  if (category < 0 || category >= kArmourPartCount) return kProtectorTargetList;
  return kProtectorTargetFirstPart + category;
}

void ResetProtectorCameraTargets(ProtectorCameraTargets* targets) {
  if (targets == nullptr) return;
  for (auto& table : targets->records) {
    for (ProtectorCameraTarget& record : table) {
      record = ProtectorCameraTarget{{0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 1500.0f, 400.0f, 30.0f},
                                     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    }
  }
}

bool LoadProtectorCameraTargets(ProtectorCameraTargets* targets) {
  constexpr int32_t kRecords = 2 * kProtectorTargetsPerGender;
  static_assert(sizeof(ProtectorCameraTarget) == kLightPresetBytes && kRecords <= kPresetFileMostRecords);
  if (targets == nullptr) return false;
  int32_t indexes[kRecords];
  for (int32_t i = 0; i < kRecords; ++i) indexes[i] = i;
  uint8_t records[kRecords][kLightPresetBytes];
  if (!LoadPresetFileRecords(kProtectorTargetFileId, indexes, kRecords, records)) return false;
  std::memcpy(targets->records, records, sizeof records);
  return true;
}

const ProtectorCameraTarget* GetProtectorItemSlot(const ProtectorCameraTargets* targets, int32_t gender,
                                                  int32_t target) {
  if (targets == nullptr || target < 0 || target >= kProtectorTargetsPerGender) return nullptr;
  return &targets->records[gender == 0 ? 0 : 1][target];
}

// ------------------------------------------------------------ the model change

int32_t GetProtectorCopySlot(int32_t n) {
  if (n < 0 || n >= kEditOfficerEntryCount) return -1;
  return n + 1 < kEditOfficerEntryCount ? n + 1 : kProtectorLastCopySlot;
}

bool StepProtectorModelWait(uint8_t* pending, int32_t* counter, int32_t ticks, bool loaderIdle) {
  if (pending == nullptr || counter == nullptr || *pending == 0) return false;
  if (*counter < kProtectorModelDelay) *counter += ticks > 0 ? ticks : 0;
  if (*counter < kProtectorModelDelay || !loaderIdle) return false;
  *pending = 0;
  *counter = 0;
  return true;
}

// ---------------------------------------------------------- the entrance input

ProtectorEntranceOutcome DecideProtectorEntranceInput(int32_t focused, uint32_t trigger, uint32_t repeat,
                                                      uint32_t decideMask, bool pending, bool inputLock) {
  ProtectorEntranceOutcome out;
  if (focused >= 0 && focused < kProtectorEntranceButtons) {
    const int32_t item = kProtectorFirstItemCode + focused;
    const uint32_t moved = trigger | repeat;
    if ((trigger & decideMask) != 0 && !(focused == kProtectorEntranceCompletion && pending)) {
      out.resultCode = kProtectorEntranceDecided;
      out.playDecide = true;
    } else if ((moved & kProtectorPadUp) != 0) {
      out.resultCode = kProtectorEntranceUp;
    } else if ((moved & kProtectorPadDown) != 0) {
      out.resultCode = kProtectorEntranceDown;
    }
    if (out.resultCode != 0) {
      out.item = item;
      out.refreshTexture = true;
      return out;
    }
  }
  if ((trigger & kProtectorPadComplete) != 0 && focused != kProtectorEntranceCompletion && !pending && !inputLock) {
    out.focusCompletion = true;
    out.playDecide = true;
  }
  return out;
}

// ------------------------------------------------------------ the armour list

namespace {

int32_t g_armourUnderCursor = -1;

constexpr uint16_t kArmourGenderBit = 0x2;
constexpr int32_t kProtectorLastWorkSlot = 1199;
constexpr int32_t kProtectorLastEditPerson = 2049;
constexpr int32_t kProtectorGuide = 111;
// The residence's camera views.
constexpr int32_t kViewResidence = 11;
constexpr int32_t kViewPreview = 13;
// Record part slots of parts 0..4 (the record keeps parts 2 and 3 the
// other way round, as it does their colours).
constexpr int32_t kArmourPartSlots[kArmourPartCount] = {5, 6, 8, 7, 9};
constexpr int32_t kArmourItems = 200;

template <class Prim>
void QueuePrim(Prim* prim) {
  PushDrawEntry(prim, prim + 1, kDrawLayerAll);
}

// The next work slot: 1158..1199 in turn.
int32_t NextWorkSlot(int32_t slot) {
  return slot >= kProtectorFirstWorkSlot && slot < kProtectorLastWorkSlot ? slot + 1 : kProtectorFirstWorkSlot;
}

bool IsEditPerson(int32_t person) {
  return person >= kProtectorFirstEditPerson && person <= kProtectorLastEditPerson;
}

// The edit slot of a player-made officer, -1 for any other. The backup
// slot and the work slots are overwritten by the selection: an officer
// whose own record lies in one of them would lose it.
int32_t EditSlotOfOfficer(int32_t officer) {
  const int32_t own = officer - kProtectorFirstEditPerson;
  if (!IsEditPerson(officer) || own == kArmourBackupSlot || own >= kProtectorFirstWorkSlot) return -1;
  return GetEditTableOfficer(own) != nullptr ? own : -1;
}

// The control that is open, for the scene commands' operations, which
// take no object; null while none is.
CSelectProtectorWin* g_openProtector = nullptr;

// The model scene's mode while the entrance is open; the list's is the
// scene commands' (4).
constexpr int32_t kProtectorEntranceSceneMode = 3;
// The entrance opens and closes with the animations of the list's
// hand-over.
constexpr int32_t kProtectorEntranceOpenKind = kProtectorListActive;
constexpr int32_t kProtectorEntranceCloseKind = kProtectorEntranceAside;

constexpr float kProtectorButtonX = 76.0f;
constexpr float kProtectorFirstButtonY = 137.0f;
constexpr float kProtectorButtonStep = 38.0f;
constexpr float kProtectorCompletionGap = 52.0f;

// Armour part 0..4 of the officer in work slot `slot` dressed in armour `item`;
// true when it changed.
bool DressArmourPart(int32_t slot, int32_t part, int32_t item) {
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  if (record == nullptr || part < 0 || part >= kArmourPartCount || item < 0 || item >= kArmourItems) return false;
  if (GetBodyPartModelId(record, kArmourPartSlots[part]) == item) return false;
  SetEditTableOfficerPart(slot, kArmourPartSlots[part], item);
  return true;
}

}  // namespace

int32_t GetProtectorArmourUnderCursor() { return g_armourUnderCursor; }

int32_t GetArmourOfficerGender(const EditOfficerData* officer) {
  return officer != nullptr && (officer->flags & kArmourGenderBit) != 0 ? 1 : 0;
}

void CUiProtectorListWin::OnUpdate() {
  CListWindow::OnUpdate();
  g_armourUnderCursor = GetCurrentItem();
}

void CUiProtectorListWin::DrawContents() {
  CListWindow::DrawContents();
  const int32_t category = GetProtectorCategory();
  if (category == kArmourAllParts) {
    SetupSheetSprite152(&marker, Point2D{144.0f, 153.0f}, Point2D{186.0f, 476.0f});
  } else {
    SetupSheetSprite152(&marker, Point2D{362.0f + 82.0f * static_cast<float>(category), 153.0f},
                        Point2D{56.0f, 476.0f});
  }
  QueuePrim(&marker);
}

bool CUiProtectorListWin::OnPadBit16(bool) { return ListModelPageUp(Data()); }
bool CUiProtectorListWin::OnPadBit17(bool) { return ListModelPageDown(Data()); }

// --------------------------------------------------------------- the entrance

CSelectProtectorEntrance::CSelectProtectorEntrance() : CDominyWindowBase(false) {
  ResetProtectorCameraTargets(&targets);
  width = 360.0f;
  height = 38.0f * 10.0f + 52.0f;
  for (int32_t part = 0; part < kArmourPartCount; ++part) {
    partButtons[part].Bind(&items[2 * part], 2 * part, 0);
    colourButtons[part].Bind(&items[2 * part + 1], 2 * part + 1, 0);
  }
  completionButton.Bind(&completionItem, kProtectorEntranceCompletion, 0);
}

CSelectProtectorEntrance::~CSelectProtectorEntrance() { buttons.Clear(); }

CButton* CSelectProtectorEntrance::Button(int32_t index) {
  if (index < 0 || index >= kProtectorEntranceButtons) return nullptr;
  if (index == kProtectorEntranceCompletion) return &completionButton;
  if (index % 2 == 0) return &partButtons[index / 2];
  return &colourButtons[index / 2];
}

void CSelectProtectorEntrance::SetUp() {
  if (laidOut != 0) return;
  buttons.Init();
  for (int32_t b = 0; b < kProtectorEntranceButtons; ++b) {
    CButton* button = Button(b);
    button->x = kProtectorButtonX;
    button->y = kProtectorFirstButtonY + kProtectorButtonStep * static_cast<float>(b);
    if (b == kProtectorEntranceCompletion) {
      button->y = kProtectorFirstButtonY + kProtectorButtonStep * static_cast<float>(b - 1) + kProtectorCompletionGap;
    }
    (void)buttons.Append(button);
  }
  laidOut = 1;
}

void CSelectProtectorEntrance::PrepareButtons() {
  for (int32_t b = 0; b < kProtectorEntranceCompletion; ++b) {
    (void)DescribeEditItem(&items[b], kProtectorFirstItemCode + b);
  }
  (void)DescribeEditItem(&completionItem, kProtectorCompletionCode);
}

void CSelectProtectorEntrance::OnActivate() {
  state = 1;
  waitMask = kPadLeft | kPadRight;
  waitCounter = 0;
  respawnPending = 1;
  visible = 1;
  zoom = 1;
  RunPageButtons(&buttons, true);
  PrepareButtons();
}

void CSelectProtectorEntrance::OnDeactivate() {
  state = 2;
  visible = 0;
  RunPageButtons(&buttons, false);
}

// Once the completion or the cancel is chosen the control only waits to
// close: a stepped value would land in the officer's own, already stored
// slot, and its preview would outlive the control.
bool CSelectProtectorEntrance::IsClosing() const {
  return control != nullptr && (control->applyPending != 0 || control->cancelPending != 0);
}

bool CSelectProtectorEntrance::Input() {
  if (IsClosing()) return false;
  if (busy != 0) {
    const ResidenceSceneOps& ops = GetResidenceSceneOps();
    // While the zoom byte is set, the preview being built is framed whole
    // once the gallery view is up: that view comes up on a target of its
    // own.
    if (zoom != 0 && control != nullptr && ops.isGalleryViewShown()) control->ShowCameraTarget(kProtectorTargetWhole);
    if (StepProtectorModelWait(&busy, &waitCounter, GetStepTicks(), ops.isCharaRscLoaderIdle())) ops.endModelWait();
    return false;
  }
  // The chain follows the entrance's focus, so that the focused button
  // is the one that steps its value with the side keys.
  CButton* button = Button(focused);
  if (button != nullptr && buttons.locked == 0) {
    if (GetFocusedButtonId(buttons) != focused) buttons.SetFocus(button, true);
    if (focused != kProtectorEntranceCompletion) (void)button->HandleOtherInput();
  }
  return CDominyWindowBase::Input();
}

bool CSelectProtectorEntrance::OnDecide() {
  if (focused == kProtectorEntranceCompletion && respawnPending != 0) return false;
  itemCode = FocusedCode();
  return true;
}

bool CSelectProtectorEntrance::OnUp(bool) {
  focused = focused > 0 ? focused - 1 : kProtectorEntranceCompletion;
  itemCode = FocusedCode();
  return true;
}

bool CSelectProtectorEntrance::OnDown(bool) {
  focused = focused < kProtectorEntranceCompletion ? focused + 1 : 0;
  itemCode = FocusedCode();
  return true;
}

bool CSelectProtectorEntrance::OnPadBit20(bool) {
  if (focused < 0 || focused >= kProtectorEntranceCompletion) return false;
  itemCode = FocusedCode();
  return true;
}

// The completion key only moves the focus; it reports nothing.
bool CSelectProtectorEntrance::OnPadBit3() {
  if (focused != kProtectorEntranceCompletion && respawnPending == 0) {
    focused = kProtectorEntranceCompletion;
    PlayUiSe(kUiSeDecide);
  }
  return false;
}

void CSelectProtectorEntrance::OnUpdate() {
  if (visible == 0) return;
  buttons.Update();
  if (busy != 0 || IsClosing()) return;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t held = pads != nullptr ? pads->pads[0].held : 0;
  // A change noted on an earlier frame waits until the side keys that
  // stepped it come up (or the completion button has the focus), so that
  // holding a key runs through the sets without loading each.
  if (respawnPending != 0) {
    const bool released = ((waitMask & kPadLeft) != 0 && (held & kPadLeft) == 0) ||
                          ((waitMask & kPadRight) != 0 && (held & kPadRight) == 0);
    if (released || focused == kProtectorEntranceCompletion) {
      if (control != nullptr) control->RespawnPreview();
      waitMask = 0;
      waitCounter = 0;
      respawnPending = 0;
      busy = 1;
    }
  }
  // The values stepped on the buttons go into the work officer, the next
  // one after a commit. A column whose part changed leaves its colour for
  // a later frame: the part's own colour choices may differ.
  if (buttons.locked != 0) return;
  for (int32_t column = 0; column < kArmourPartCount; ++column) {
    int32_t changed = -1;
    for (const int32_t b : {2 * column, 2 * column + 1}) {
      if (!ApplyEditItem(&items[b], false)) continue;
      changed = b;
      break;
    }
    if (changed < 0) continue;
    (void)DescribeEditItem(&items[changed], kProtectorFirstItemCode + changed);
    waitMask = held;
    respawnPending = 1;
    waitCounter = 0;
  }
}

void CSelectProtectorEntrance::DrawContents() {
  if (visible == 0) return;
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{width, height});
  QueuePrim(&frame);
  for (int32_t b = 0; b < kProtectorEntranceButtons; ++b) {
    const float rowY = b == kProtectorEntranceCompletion ? 137.0f + 38.0f * 9.0f + 52.0f
                                                         : 137.0f + 38.0f * static_cast<float>(b);
    SetupSheetSprite142(&buttonPlates[b], Point2D{76.0f, rowY}, Point2D{280.0f, 34.0f});
    buttonPlates[b].colour.a = static_cast<uint8_t>(b == focused ? 255 : 160);
    QueuePrim(&buttonPlates[b]);
  }
  buttons.Draw();
}

// ---------------------------------------------------------------- the control

EditOfficerData* CSelectProtectorWin::WorkOfficer() const {
  EditOfficerRecord* record = GetEditTableOfficer(workSlot);
  return record != nullptr ? &record->data : nullptr;
}

EditOfficerData* CSelectProtectorWin::BackupOfficer() const {
  EditOfficerRecord* record = GetEditTableOfficer(kArmourBackupSlot);
  return record != nullptr ? &record->data : nullptr;
}

void CSelectProtectorWin::ShowCameraTarget(int32_t target) {
  cameraTarget = target;
  const int32_t gender = GetArmourOfficerGender(WorkOfficer());
  if (const ProtectorCameraTarget* record = GetProtectorItemSlot(&entrance.targets, gender, target)) {
    GetResidenceSceneOps().showCameraTarget(record);
  }
}

CSelectProtectorWin::~CSelectProtectorWin() {
  if (g_openProtector == this) g_openProtector = nullptr;
}

void CSelectProtectorWin::SelectWorkOfficer() const { SetSelectedEditOfficer(workSlot); }

bool CSelectProtectorWin::Start() {
  const int32_t officer = GetPlayerOfficerIndex();
  const int32_t own = EditSlotOfOfficer(officer);
  if (own < 0) {
    // The owner closed its menu for this control: it gets it back.
    if (callback != nullptr) CallWindowCallback(this);
    return false;
  }
  g_openProtector = this;
  // The buttons' items read and write the selected edit officer; outside
  // the editor nothing has made that selection's record. Without room
  // for it the buttons show and step nothing; the list still works.
  (void)AllocSharedWork48();
  person = officer;
  workSlot = kProtectorFirstWorkSlot;
  CopyEditOfficerSlot(workSlot, own);
  // The entrance's buttons read and write the viewer's officer.
  SelectWorkOfficer();
  // Only a new start goes back to the first button; a return from the list
  // keeps the button that opened it.
  entrance.focused = 0;
  entrance.itemCode = -1;
  entrance.Activate(kProtectorEntranceOpenKind);
  SetInputChild(&entrance);
  SetScreenGuide(kProtectorGuide, 0, -1);
  sceneMode = kProtectorEntranceSceneMode;
  const int32_t gender = GetArmourOfficerGender(WorkOfficer());
  if (gender != listGender) {
    list.SetSecondFilterParam(gender);
    listGender = gender;
  }
  return true;
}

void CSelectProtectorWin::SetUp() {
  entrance.control = this;
  scene.ops = MakeProtectorSceneOps();
  scene.entrance = &entrance;
  scene.list = &list;
  scene.userObject = this;
  scene.userCallback = [](void* object) {
    auto* self = static_cast<CSelectProtectorWin*>(object);
    if (self->callback != nullptr) CallWindowCallback(self);
  };
  AttachDominyListener<CSelectProtectorWin, &CSelectProtectorWin::OnEntranceEvent>(&entrance, this);
  AttachDominyListener<CSelectProtectorWin, &CSelectProtectorWin::OnListEvent>(&list, this);
  if (!IsChild(&entrance)) AddChild(&entrance);
  if (!IsChild(&list)) AddChild(&list);
  entrance.SetUp();
  list.SetUp();
  SetInputChild(&entrance);
  PlaceDominyWindow(&list, 82.0f, 104.0f);
  list.width = 744.0f;
  list.height = 632.0f;
  listZoom = 0;
  reloadPending = 0;
  waitCounter = 0;
  applyPending = 0;
  cancelPending = 0;
  listOpen = 0;
}

void CSelectProtectorWin::TearDown() {
  RemoveChild(&list);
  RemoveChild(&entrance);
  ClearInputChild();
}

void CSelectProtectorWin::RespawnPreview() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  ops.deletePreviewActor();
  ops.purgeCharaRscSlots();
  ops.spawnOfficerPreview(workSlot + kProtectorFirstEditPerson);
  ops.requestCameraView(kViewPreview);
  const int32_t shown = workSlot;
  workSlot = NextWorkSlot(workSlot);
  CopyEditOfficerSlot(workSlot, shown);
  SelectWorkOfficer();
  ops.showModelWait();
}

void CSelectProtectorWin::OnUpdate() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  if (applyPending != 0 || cancelPending != 0) {
    if (!ops.isCharaRscLoaderIdle()) return;
    if (applyPending != 0) {
      ops.reloadOfficerModel(officerRow);
      ops.requestCameraView(kViewResidence);
    }
    applyPending = 0;
    cancelPending = 0;
    CloseArmourControl();
    if (callback != nullptr) CallWindowCallback(this);
    return;
  }
  if (list.frozen != 0) {
    uint8_t pending = 1;
    if (StepProtectorModelWait(&pending, &waitCounter, GetStepTicks(), ops.isCharaRscLoaderIdle())) {
      list.frozen = 0;
      ops.endModelWait();
    }
    return;
  }
  if (reloadPending != 0) {
    RespawnPreview();
    waitCounter = 0;
    reloadPending = 0;
    list.frozen = 1;
  }
}

void CSelectProtectorWin::CloseArmourControl() {
  SetFocusWindow(false);
  entrance.Deactivate(kProtectorEntranceCloseKind);
  if (listOpen != 0) list.Deactivate(kTransitionCloseAtOnce);
  listOpen = 0;
  // The control goes on stepping while closed: nothing of the preview may
  // be left to run then, nor its wait left up over the residence.
  if (list.frozen != 0) GetResidenceSceneOps().endModelWait();
  reloadPending = 0;
  list.frozen = 0;
  waitCounter = 0;
  ClearInputChild();
  person = -1;
  sceneMode = 0;
  // The record stays (the scene's actors may still read it from their
  // thread), selecting nothing, as the residence had it.
  SetSelectedEditOfficer(-1);
  if (g_openProtector == this) g_openProtector = nullptr;
}

void CSelectProtectorWin::OnEntranceEvent(int32_t code) {
  // The entrance stays open until the loader lets the control close; a
  // second completion would swap the old look back into the officer.
  if (applyPending != 0 || cancelPending != 0) return;
  const int32_t item = entrance.itemCode;
  switch (code) {
    case kProtectorEntranceDecided:
      if (item == kProtectorCompletionCode) {
        // Until a pending reload has run, the shown slot holds a look the
        // work slot no longer has (a cancelled change in the list).
        if (!IsEditPerson(person) || reloadPending != 0) return;
      } else if (item < kProtectorFirstItemCode || item > kProtectorCompletionCode) {
        return;
      }
      break;
    case 2:
    case 3:
    case 11:
    case kProtectorEntranceUp:
    case kProtectorEntranceDown: break;
    default: return;
  }
  // The entrance's item code is the scene's key: '0'..'9' the part and
  // colour buttons, ':' the completion.
  scene.slot = workSlot;
  scene.gender = GetArmourOfficerGender(WorkOfficer());
  scene.pendingKey = item;
  scene.toggle = entrance.zoom;
  scene.viewTarget = cameraTarget;
  scene.started = 0;
  scene.released = 0;
  scene.done = 0;
  ProtectorSceneCommand(&scene, code);
  entrance.zoom = scene.toggle;
  cameraTarget = scene.viewTarget;
  if (scene.done != 0) {
    officerRow = scene.masterRow;
    editPerson = scene.officer;
    applyPending = 1;
  } else if (scene.released != 0) {
    cancelPending = 1;
  } else if (code == kProtectorEntranceDecided && scene.started != 0) {
    list.RebuildList();
    SetInputChild(&list);
    listOpen = 1;
  }
}

void CSelectProtectorWin::OnListEvent(int32_t code) {
  if (listOpen == 0) return;
  const bool moveOnly = code == 5 || code == 6 || code == 3 || code == 15 || code == 16;
  if (reloadPending != 0 && !moveOnly) return;
  const int32_t category = GetProtectorCategory();
  EditOfficerData* work = WorkOfficer();
  switch (code) {
    case 1: {
      const int32_t item = list.GetCurrentItem();
      bool changed = false;
      if (category < kArmourPartCount) {
        changed = DressArmourPart(workSlot, category, item);
      } else {
        for (int32_t part = 0; part < kArmourPartCount; ++part) {
          changed = DressArmourPart(workSlot, part, item) || changed;
        }
        // The set comes in one colour: the common one.
        changed = StepArmourColour(work, category, 0, &commonColour) || changed;
      }
      if (changed) reloadPending = 1;
      return;
    }
    case 5:
    case 6:
      if (StepArmourColour(work, category, code == 6 ? 1 : -1, &commonColour)) reloadPending = 1;
      return;
    case 2:
    case 11:
      if (code == 2 && RestoreArmourBackup(work, BackupOfficer())) {
        // The look block of the master row goes back with the record.
        CopyEditOfficerSlot(workSlot, kArmourBackupSlot);
        reloadPending = 1;
      }
      list.Deactivate(kTransitionCloseAtOnce);
      listOpen = 0;
      entrance.Activate(kTransitionReturn);
      entrance.respawnPending = 0;
      entrance.waitCounter = 0;
      SetInputChild(&entrance);
      ShowCameraTarget(kProtectorTargetWhole);
      sceneMode = kProtectorEntranceSceneMode;
      listZoom = 0;
      return;
    case 3:
      listZoom = listZoom != 0 ? 0 : 1;
      ShowCameraTarget(listZoom != 0 ? GetProtectorCategoryTarget(category) : kProtectorTargetList);
      return;
    case 15:
    case 16:
      if (listZoom != 0) ShowCameraTarget(GetProtectorCategoryTarget(category));
      return;
    default:
      return;
  }
}

// ------------------------------------------------------- the scene commands

namespace {

void RefreshProtectorSlotRecord() {
  if (g_openProtector != nullptr) g_openProtector->SelectWorkOfficer();
}

// The officer's own slot becomes the viewer's and takes the look the
// preview shows (slot `shown`).
void TakeShownLook(int32_t shown, int32_t own) { SelectEditOfficerCopy(own, shown); }

void StoreProtectorEditRecord(int32_t own) {
  const EditOfficerRecord* edited = GetEditTableOfficer(own);
  EditOfficerData* stored = GetEditOfficerEntryOfPerson(GetEditOfficerTable(), own + kProtectorFirstEditPerson);
  if (edited != nullptr && stored != nullptr) CopyScenarioOfficer(stored, &edited->data);
}

void SetProtectorSceneMode(int32_t mode) {
  if (g_openProtector != nullptr) g_openProtector->sceneMode = mode;
}

void ReleaseProtectorSceneView() { GetResidenceSceneOps().requestCameraView(kViewResidence); }

}  // namespace

ProtectorSceneOps MakeProtectorSceneOps() {
  ProtectorSceneOps ops;
  ops.refreshSlotRecord = &RefreshProtectorSlotRecord;
  ops.playerMasterRow = &GetPlayerOfficerIndex;
  ops.editSlotOfMasterRow = &EditSlotOfOfficer;
  ops.refreshEditSlot = &TakeShownLook;
  ops.storeEditRecord = &StoreProtectorEditRecord;
  ops.setSceneMode = &SetProtectorSceneMode;
  ops.releaseSceneView = &ReleaseProtectorSceneView;
  return ops;
}
