/*
 * Runs the three look controls through one shared base, with the kind picking the records, table
 * entries and counted list at each step. Events from the current-look window and the list arrive
 * through handlers installed by SetUp; they change browseState and raise refreshPending, which
 * OnUpdate later turns into a single RebuildPreview. A chosen design is written to the realm's
 * design table, the officer's style byte and the scene's running entry, while shownSlot remembers
 * the edit slot it came from. loadedPreview holds the one counted entry the control must give
 * back. The derived control has to set current before SetUp, and SetUp has to precede Open.
 */
#include "game/realm/screens/select_look_windows.h"

#include <cstring>

#include "engine/core/frame_timer.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLookDecide = 1;
constexpr int32_t kLookCancel = 2;
constexpr int32_t kLookClear = 3;
// Codes 13 to 16 share one path in OnListEvent: the cursor has moved, so the old preview goes and
// the wait starts again.
constexpr int32_t kLookFirstMove = 13;
constexpr int32_t kLookLastMove = 16;

constexpr int32_t kEmptySlotTextRow = 272;
constexpr int32_t kSoldierSlotTextRow = 246;
constexpr int32_t kBannerSlotTextRow = 214;
constexpr int32_t kMenuMessageOwner = 8;
constexpr int32_t kPhaseTicks = 60;
constexpr int32_t kCameraLeave = 11;
constexpr int32_t kLookLayer = 0;
constexpr float kLookGlyph = 24.0f;
constexpr int32_t kLookShadowColour = 14;
constexpr float kCurrentFrameWidth = 212.0f;
constexpr float kCurrentFrameHeight = 52.0f;

// The highest value a release acts on, and the counted list and entry
// range of each kind (the banner has none).
constexpr int32_t kReleaseLimit[3] = {49, 149, -1};
constexpr int32_t kCountedList[3] = {kCountedIdSoldiers, kCountedIdHorses, -1};
// The ranges cover the highest preview entries in use: soldier slot 49 runs in entry 42 + 49 = 91,
// below 100, and the horse work slot 199 is below 200.
constexpr int32_t kCountedEntries[3] = {100, 200, 0};

OfficerStateBlock* LookPlayerBlock() {
  return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), GetPlayerOfficerIndex()));
}

// The horse has no recorded slot, so a call for it stores nothing and Open does not ask for one.
void SetRecordedSlot(LOOK_KIND kind, int32_t slot) {
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  // The record keeps 255 as its "none" byte; its setters take it as -1.
  const int32_t value = slot == kNoLook ? -1 : slot;
  if (kind == LOOK_SOLDIER) SetSixByteFirst(record, value);
  if (kind == LOOK_BANNER) SetSixByteThird(record, value);
}

int32_t GetRecordedSlot(LOOK_KIND kind) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (kind == LOOK_SOLDIER) return GetSixByte(record, 0);
  if (kind == LOOK_BANNER) return GetSixByte(record, 2);
  return 0;
}

// The design record of edit slot n and its size; null for an empty slot.
const void* GetDesign(LOOK_KIND kind, int32_t slot, int32_t* size) {
  // The size is written before the in-use test, so an empty slot still sets it; the returned
  // pointer, not the size, tells whether there is a design. The pointer leads into the edit data
  // block, not to a copy.
  const EditDataBlock* block = GetEditDataBlock();
  switch (kind) {
    case LOOK_SOLDIER: {
      const EditSoldierRecord* r = GetEditSoldier(block, slot);
      *size = sizeof(EditSoldierRecord);
      return IsEditSoldierInUse(r) ? r : nullptr;
    }
    case LOOK_HORSE: {
      const EditHorseRecord* r = GetEditHorse(block, slot);
      *size = sizeof(EditHorseRecord);
      return IsEditHorseInUse(r) ? r : nullptr;
    }
    case LOOK_BANNER: {
      const EditFlagRecord* r = GetEditFlag(block, slot);
      *size = sizeof(EditFlagRecord);
      return IsEditFlagInUse(r) ? r : nullptr;
    }
  }
  return nullptr;
}

// The design copied into the realm's look entry `entry` (the horse: its
// 28-byte look part).
void StoreRealmLook(LOOK_KIND kind, int32_t entry, const void* design) {
  EditOfficerTable* table = GetEditOfficerTable();
  if (table == nullptr || design == nullptr || entry < 0 || entry >= kRealmDesignCount) return;
  if (kind == LOOK_SOLDIER) std::memcpy(&table->soldiers[entry], design, sizeof(EditSoldierRecord));
  // Only the leading bytes of the horse record are taken, which relies on the look being the first
  // part of EditHorseRecord; GetLookSlotText relies on the same layout when it casts a design to
  // HorseLook.
  if (kind == LOOK_HORSE) std::memcpy(&table->horses[entry], design, sizeof(HorseLook));
  if (kind == LOOK_BANNER) std::memcpy(&table->flags[entry], design, sizeof(EditFlagRecord));
}

}  // namespace

int32_t GetPlayerLook(LOOK_KIND kind) {
  // The numeric value of the kind is the index into the style bytes, so the LOOK_KIND values must
  // keep their order.
  return GetOfficerStateField(LookPlayerBlock(), OFFICER_STATE_STYLE, static_cast<int32_t>(kind));
}

void SetPlayerLook(LOOK_KIND kind, int32_t look) {
  SetOfficerStateField(LookPlayerBlock(), OFFICER_STATE_STYLE, look == kNoLook ? -1 : look, static_cast<int32_t>(kind));
}

void ResetEditGroupSlot(int32_t entry) {
  if (entry < 0 || entry >= kRealmDesignCount) return;
  if (EditOfficerTable* table = GetEditOfficerTable()) ResetHorseLook(&table->horses[entry]);
  // The table entry is too short to serve as the source for the running entry, so a full record is
  // initialised here. It is a local, and its address is good only during the call.
  EditHorseRecord running{};
  InitEditSlotRecord(&running);
  GetResidenceSceneOps().setRunningLook(LOOK_HORSE, entry, &running, sizeof running);
}

bool HasEditDesign(LOOK_KIND kind, int32_t slot) {
  int32_t size = 0;
  return GetDesign(kind, slot, &size) != nullptr;
}

void GetLookSlotText(LOOK_KIND kind, int32_t slot, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return;
  int32_t designSize = 0;
  // A negative slot stops here and takes the same empty-slot text as an unused one, without a
  // record lookup.
  const void* design = slot >= 0 ? GetDesign(kind, slot, &designSize) : nullptr;
  if (design == nullptr) {
    FormatTextTo(out, size, GetSystemText(kEmptySlotTextRow), 0);
    return;
  }
  if (kind == LOOK_HORSE) {
    GetHorseName(reinterpret_cast<const HorseLook*>(design), out, size);
    return;
  }
  const int32_t row = kind == LOOK_SOLDIER ? kSoldierSlotTextRow : kBannerSlotTextRow;
  // Slots count from 0 but labels from 1: slot 0 is shown with 1, and the last soldier slot, 49,
  // with 50.
  FormatTextTo(out, size, GetBuiltinSettingText(row), slot + 1);
}

// ------------------------------------------------- current window and line

void CCurrentLookWindow::OnUpdate() {
  // The text is rebuilt on each update, so a change of shownSlot needs no further notice to this
  // window. The test for -1 comes first because the horse branch names the custom entry whatever
  // the slot number is.
  if (shownSlot == -1) {
    FormatTextTo(text, kLookTextBytes, GetSystemText(kEmptySlotTextRow), 0);
  } else if (kind == LOOK_HORSE) {
    // The custom horse's own name.
    const EditOfficerTable* table = GetEditOfficerTable();
    if (table != nullptr) {
      GetHorseName(&table->horses[kCustomLook], text, kLookTextBytes);
    } else {
      text[0] = '\0';
    }
  } else {
    GetLookSlotText(kind, shownSlot, text, kLookTextBytes);
  }
  // The remainder keeps the pulse even across frame rates: phase 58 with 4 ticks gives 62, which
  // becomes 2 and not 0.
  phase = (phase + GetCurrentTicksPerFrame()) % kPhaseTicks;
}

void CCurrentLookWindow::DrawContents() {
  SetupCursorFramePair(frames, phase, Point2D{x, y}, Point2D{kCurrentFrameWidth, kCurrentFrameHeight});
  // The entry takes a start and a past-the-end pointer, so frames + 2 covers both halves of the
  // frame.
  PushDrawEntry(static_cast<const CPrim*>(&frames[0]), frames + 2, kLookLayer);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 22.0f, y + 14.0f}, TextPoint{kLookGlyph, kLookGlyph}, 0, 0, kLookShadowColour);
  font.SetString(&context, text, false, 0.0f);
  font.SetHidden(false);
  PushDrawEntry(&font, &font + 1, kLookLayer);
}

void CUiLineSelectLookFileSel::Draw() {
  const int32_t slot = item;
  // The item can be -1 or past the kind's count; such a line queues nothing and never reaches the
  // record lookup.
  if (slot < 0 || slot >= kLookListItems[kind]) return;
  GetLookSlotText(kind, slot, text, kLookTextBytes);
  TextLayoutContext context{};
  // The line under the cursor uses colour 0, the others colour 4.
  SetTextStyle(&context, TextPoint{x + 48.0f, y + 14.0f}, TextPoint{kLookGlyph, kLookGlyph}, cursor ? 0 : 4, 0,
               kLookShadowColour);
  font.SetString(&context, text, false, 0.0f);
  font.SetHidden(false);
  PushDrawEntry(&font, &font + 1, kLookLayer);
}

// --------------------------------------------------------------- controls

void CSelectLookCtrl::SetUp() {
  refreshPending = 0;
  loadedPreview = -1;
  browseState = kBrowseClosed;
  CDominyWindowBase& list = ListWindow();
  list.x = 91.0f;
  list.y = 123.0f;
  list.eventTarget = this;
  // The target travels as a void pointer made from a CSelectLookCtrl pointer, so the handler must
  // cast back to exactly that type, not to the derived control.
  list.eventHandler = [](void* target, int32_t code) { static_cast<CSelectLookCtrl*>(target)->OnListEvent(code); };
  list.SetUp();
  current->x = 97.0f;
  current->y = 136.0f;
  current->shownSlot = -1;
  current->phase = 0;
  current->text[0] = '\0';
  current->eventTarget = this;
  current->eventHandler = [](void* target, int32_t code) {
    static_cast<CSelectLookCtrl*>(target)->OnCurrentEvent(code);
  };
  AddChild(&list);
  AddChild(current);
  // Only the horse control sets this pointer; the null tests here and in the other methods let the
  // soldier and banner share the code.
  if (horseStatus != nullptr) {
    horseStatus->SetUp();
    horseStatus->x = kHorseStatusX;
    horseStatus->y = kHorseStatusY;
    AddChild(horseStatus);
  }
}

void CSelectLookCtrl::TearDown() {
  RemoveChild(&ListWindow());
  RemoveChild(current);
  if (horseStatus != nullptr) RemoveChild(horseStatus);
}

void CSelectLookCtrl::ShowHorseStatus(int32_t slot) {
  if (horseStatus == nullptr) return;
  int32_t size = 0;
  const void* design = slot >= 0 && slot < kLookListItems[kind] ? GetDesign(kind, slot, &size) : nullptr;
  horseStatus->slot = design != nullptr ? slot : -1;
  // The panel gets a pointer into the edit data block, or null with slot -1 and the panel hidden
  // when the slot is empty or out of range.
  horseStatus->record = static_cast<const EditHorseRecord*>(design);
  horseStatus->hidden = design != nullptr ? 0 : 1;
}

void CSelectLookCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    current->SetFocusWindow(true);
    current->Activate(1);
    // The current look is not previewed at once: OnUpdate first counts the full wait from 0.
    refreshPending = 1;
    waitCounter = 0;
    browseState = kBrowseCurrent;
    if (GetPlayerLook(kind) == kCustomLook) {
      // The horse shows its custom look through the work slot.
      const int32_t recorded = kind == LOOK_HORSE ? 0 : GetRecordedSlot(kind);
      // A custom look with no recorded slot is shown as slot 0, since -1 would mean no look in
      // use: it would show the empty text, block the preview and make the clear button do nothing.
      current->shownSlot = recorded < 0 ? 0 : recorded;
    } else {
      current->shownSlot = -1;
      // The officer does not use the custom look, so a slot recorded earlier is dropped to keep
      // the two records in agreement.
      SetRecordedSlot(kind, kNoLook);
    }
    GetUiServices().setCurrentMessageOwner(kLookMessageOwner, false);
    return;
  }
  current->Deactivate(14);
  if (horseStatus != nullptr && horseStatus->IsShown()) horseStatus->Deactivate(15);
  GetResidenceSceneOps().requestCameraView(kCameraLeave);
  // Closing drops a waiting rebuild but leaves loadedPreview and its count alone; the next rebuild
  // that needs another entry releases it.
  refreshPending = 0;
  browseState = kBrowseClosed;
  GetUiServices().setCurrentMessageOwner(kMenuMessageOwner, false);
}

// Returns from the list to the current-look window, after a choice or a cancel. It does not touch
// refreshPending, so a caller that wants the current look rebuilt must ask for it.
void CSelectLookCtrl::ShowCurrent() {
  ListWindow().Deactivate(14);
  if (horseStatus != nullptr && horseStatus->IsShown()) horseStatus->Deactivate(15);
  current->Activate(1);
  current->SetFocusWindow(true);
  browseState = kBrowseCurrent;
  GetUiServices().setCurrentMessageOwner(kLookMessageOwner, false);
}

void CSelectLookCtrl::OnCurrentEvent(int32_t code) {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  if (code == kLookDecide) {
    current->Deactivate(14);
    ListWindow().Activate(1);
    ListWindow().SetFocusWindow(true);
    if (horseStatus != nullptr) {
      horseStatus->Activate(2);
      // Fills the panel for the item already under the cursor, since no move code has arrived yet
      // to do it.
      ShowHorseStatus(ListItem());
    }
    browseState = kBrowseList;
    ops.deletePreviewActor();
    if (kind == LOOK_BANNER) ops.removeBannerPreview();
    // The actor is deleted before the count of its model is released. The value 40 lies under both
    // release limits (49 and 149), so this call passes the gate for soldier and horse alike.
    ReleasePreview(kCustomLook);
    refreshPending = 1;
    waitCounter = 0;
    GetUiServices().setCurrentMessageOwner(kMenuMessageOwner, false);
  } else if (code == kLookCancel) {
    // The control is closed before its owner is called back, so the owner finds it already in the
    // closed state.
    Open(0, 1, 0);
    // The clear button is ignored while no look is in use, as there is nothing to reset.
    CallWindowCallback(this);
  } else if (code == kLookClear && current->shownSlot != -1) {
    ClearCustomLook();
  }
}

void CSelectLookCtrl::ClearCustomLook() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  current->shownSlot = -1;
  SetRecordedSlot(kind, kNoLook);
  ops.deletePreviewActor();
  if (kind == LOOK_BANNER) ops.removeBannerPreview();
  ReleasePreview(kCustomLook);
  // The officer's byte is cleared before the table is looked up, so the officer returns to the
  // default look even when there is no table to reset.
  SetPlayerLook(kind, kNoLook);
  EditOfficerTable* table = GetEditOfficerTable();
  if (table != nullptr) {
    if (kind == LOOK_SOLDIER) {
      ResetEditSoldier(&table->soldiers[kCustomLook]);
      ops.setRunningLook(kind, kCustomLook, &table->soldiers[kCustomLook], sizeof(EditSoldierRecord));
    } else if (kind == LOOK_HORSE) {
      // The horse takes its own route because its table entry is only the look part, while the
      // running entry needs a whole record; the other two kinds can pass the table entry itself.
      ResetEditGroupSlot(kCustomLook);
    } else {
      ResetEditFlag(&table->flags[kCustomLook]);
      ops.setRunningLook(kind, kCustomLook, &table->flags[kCustomLook], sizeof(EditFlagRecord));
    }
  }
  // With shownSlot at -1 there is nothing left to preview, so a waiting rebuild is dropped.
  refreshPending = 0;
}

void CSelectLookCtrl::ChooseSlot(int32_t slot) {
  int32_t size = 0;
  const void* design = GetDesign(kind, slot, &size);
  if (design == nullptr) {
    // An empty slot cannot be chosen: the officer goes back to the default
    // look and the list stays.
    SetPlayerLook(kind, kNoLook);
    return;
  }
  StoreRealmLook(kind, kCustomLook, design);
  SetPlayerLook(kind, kCustomLook);
  // The scene gets the whole design with its full size, which for the horse is more than the part
  // StoreRealmLook has just put in the table.
  GetResidenceSceneOps().setRunningLook(kind, kCustomLook, design, size);
  current->shownSlot = slot;
  // Only the slots the record's bytes can hold are recorded.
  if ((kind == LOOK_SOLDIER && slot < 100) || (kind == LOOK_BANNER && slot < 20)) SetRecordedSlot(kind, slot);
  // For soldier and horse no rebuild is requested by a choice. If a cursor move is still waiting,
  // its rebuild now finds kBrowseCurrent and shows the custom look instead of the list item.
  ShowCurrent();
}

void CSelectLookCtrl::OnListEvent(int32_t code) {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  // The banner preview is the stage's banner, not a counted model: any list
  // code takes it away, and the next rebuild shows whatever is current.
  if (kind == LOOK_BANNER) {
    ops.removeBannerPreview();
    refreshPending = 1;
    waitCounter = 0;
  }
  if (code == kLookDecide) {
    const int32_t slot = ListItem();
    if (slot >= 0 && slot < kLookListItems[kind]) ChooseSlot(slot);
  } else if (code == kLookCancel) {
    ops.deletePreviewActor();
    // Whatever preview is loaded goes, the browse previews past the list's
    // slots too: kept, they would fill the counted table's 20 entries.
    ReleaseLoadedPreview();
    ShowCurrent();
    refreshPending = 1;
    waitCounter = 0;
  } else if (code >= kLookFirstMove && code <= kLookLastMove) {
    ops.deletePreviewActor();
    const int32_t slot = ListItem();
    ShowHorseStatus(slot);
    if (slot >= 0) {
      // The slot only decides whether a release is allowed; the entry given back is the one in
      // loadedPreview, which belongs to the item the cursor has left.
      ReleasePreview(slot);
      if (slot < kLookListItems[kind]) {
        refreshPending = 1;
        // Each move restarts the wait, so scrolling quickly through the list loads no models: at 2
        // ticks a frame the cursor must rest for 8 frames.
        waitCounter = 0;
      }
    }
  }
}

void CSelectLookCtrl::ReleasePreview(int32_t value) {
  // The banner is tested first because its preview holds no count.
  if (kind == LOOK_BANNER || value > kReleaseLimit[kind]) return;
  ReleaseLoadedPreview();
}

void CSelectLookCtrl::ReleaseLoadedPreview() {
  if (kind == LOOK_BANNER) return;
  const int32_t entry = loadedPreview;
  const int32_t list = kCountedList[kind];
  CountedIdTable* table = GetCountedIdTable();
  // On this early return loadedPreview keeps its value, even if the entry is no longer flagged;
  // RebuildPreview therefore sets it to -1 itself.
  if (entry < 0 || entry >= kCountedEntries[kind] || !IsCountedIdFlagged(list, table, entry)) return;
  ReleaseCountedId(entry, table, list);
  loadedPreview = -1;
}

void CSelectLookCtrl::OnUpdate() {
  if (refreshPending == 0) return;
  if (waitCounter < kLookPreviewDelayTicks) {
    const int32_t ticks = waitCounter + GetCurrentTicksPerFrame();
    // The counter is one byte, so the sum is capped: 15 + 250 = 265 would wrap to 9 and start the
    // wait over, whereas 255 ends it.
    waitCounter = static_cast<uint8_t>(ticks > 255 ? 255 : ticks);
    // Once the count reaches 16 it stays there until the rebuild, so a busy loader is asked again
    // on each update without a second wait.
    if (waitCounter < kLookPreviewDelayTicks) return;
  }
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  // The horse builds without waiting for the loader.
  if (kind != LOOK_HORSE && !ops.isCharaRscLoaderIdle()) return;
  RebuildPreview();
  // The request is cleared whether or not a preview was built; an empty slot or a full counted
  // list is not tried again until another event asks.
  refreshPending = 0;
  waitCounter = 0;
}

void CSelectLookCtrl::RebuildPreview() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  int32_t entry = -1;
  if (browseState == kBrowseList) {
    const int32_t slot = ListItem();
    int32_t size = 0;
    const void* design = slot >= 0 && slot < kLookListItems[kind] ? GetDesign(kind, slot, &size) : nullptr;
    if (design == nullptr) return;
    if (kind == LOOK_SOLDIER) {
      // Starting at 42 keeps soldier previews off the custom look 40 and entry 41: slot 7 runs in
      // entry 49.
      entry = kSoldierPreviewBase + slot;
    } else if (kind == LOOK_HORSE) {
      entry = slot;
    } else {
      // The banner is previewed from table entry 41, so browsing leaves the custom banner in entry
      // 40 as it was.
      entry = kPreviewLook;
      StoreRealmLook(kind, kPreviewLook, design);
    }
    ops.setRunningLook(kind, entry, design, size);
  } else if (browseState == kBrowseCurrent) {
    if (current->shownSlot == -1) return;
    // No design is sent to the scene on this path: the entry is used as it stands.
    entry = kind == LOOK_HORSE ? kHorseWorkSlot : kCustomLook;
  } else {
    return;
  }
  if (kind != LOOK_BANNER) {
    CountedIdTable* table = GetCountedIdTable();
    const int32_t list = kCountedList[kind];
    // The control holds one count of the one preview it shows, and releases
    // only that: an entry the residence already holds keeps the residence's
    // count, and a preview left from an earlier opening goes before the new
    // one is counted, so the 20 entries per list do not fill up.
    if (loadedPreview != entry || !IsCountedIdFlagged(list, table, entry)) {
      // The old count goes before the new one is taken, so the control never needs two places in
      // the list at once.
      ReleaseLoadedPreview();
      loadedPreview = -1;
      // A full list has no room for the model: no preview then.
      if (!AddCountedId(entry, table, list)) return;
      // Set only after the count has been taken, so a failed add leaves -1 and nothing is released
      // later that was never counted.
      loadedPreview = entry;
    }
  }
  ops.buildLookPreview(kind, entry);
}
