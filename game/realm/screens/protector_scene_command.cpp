#include "game/realm/screens/protector_scene_command.h"

#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/ui/dominy_window.h"

namespace {

constexpr int32_t kFirstPartItem = 10;

// The view target `item` of the entrance's table shown; an item the
// table lacks moves nothing.
void ShowView(ProtectorSceneFrame* frame, int32_t item) {
  if (item == kProtectorNoView) return;
  frame->viewTarget = item;
  if (frame->entrance == nullptr) return;
  if (const ProtectorCameraTarget* record = GetProtectorItemSlot(&frame->entrance->targets, frame->gender, item)) {
    GetResidenceSceneOps().showCameraTarget(record);
  }
}

// Command 1 on ':': the finished selection written back. The edit slot of
// the player's master row is copied over the work slot, takes the look of
// the slot before it (the one the preview shows), which then takes the
// work slot's copy, and the edit record is stored for the next visit.
void FinishSelection(ProtectorSceneFrame* frame) {
  frame->ops.refreshSlotRecord();
  GetResidenceSceneOps().deletePreviewActor();
  const int32_t s = frame->slot;
  const int32_t d = GetProtectorPreviousSlot(s);
  const int32_t row = frame->ops.playerMasterRow();
  const int32_t e = frame->ops.editSlotOfMasterRow(row);
  // Without an edit slot behind the master row there is no edit record to
  // refresh from or store; the work slots still move.
  const bool editSlot = e >= 0 && e < kEditWorkOfficerCount;
  CopyEditOfficerSlot(s, e);
  if (editSlot) frame->ops.refreshEditSlot(d, e);
  CopyEditOfficerSlot(d, s);
  if (editSlot) frame->ops.storeEditRecord(e);
  frame->masterRow = row;
  frame->officer = d + kProtectorSceneFirstPerson;
  frame->done = 1;
}

// Command 1 on any other key: the armour list takes over from the
// entrance, with a backup of the work slot for its cancel.
void StartList(ProtectorSceneFrame* frame) {
  frame->started = 1;
  if (frame->entrance != nullptr) frame->entrance->Deactivate(kProtectorEntranceAside);
  if (frame->list != nullptr) {
    frame->list->Open(1, 0, 0);
    frame->list->Activate(kProtectorListActive);
  }
  ShowView(frame, kProtectorViewList);
  frame->ops.setSceneMode(kProtectorListSceneMode);
  frame->toggle = 0;
  CopyEditOfficerSlot(kArmourBackupSlot, frame->slot);
  SetCurFrameMessageOwner(kProtectorListMessageOwner, false);
}

void Release(ProtectorSceneFrame* frame) {
  frame->started = 1;
  const ResidenceSceneOps& scene = GetResidenceSceneOps();
  scene.deletePreviewActor();
  scene.purgeCharaRscSlots();
  frame->ops.releaseSceneView();
  frame->released = 1;
}

}  // namespace

int32_t GetProtectorKeyItem(int32_t key, int32_t colonItem, int32_t otherItem) {
  if (key >= '0' && key <= '9') return kFirstPartItem + (key - '0') / 2;
  if (key == ':') return colonItem;
  return otherItem;
}

int32_t GetProtectorPreviousSlot(int32_t slot) {
  const int32_t previous = slot - 1;
  return previous >= kProtectorSceneFirstSlot && previous <= kProtectorSceneLastSlot ? previous
                                                                                    : kProtectorSceneLastSlot;
}

void ProtectorSceneCommand(ProtectorSceneFrame* frame, int32_t command) {
  if (frame == nullptr) return;
  const int32_t key = frame->pendingKey;
  frame->pendingKey = kProtectorNoKey;
  switch (command) {
    case 1:
      if (key == ':') {
        FinishSelection(frame);
      } else {
        StartList(frame);
      }
      break;
    case 2: Release(frame); break;
    case 3:
      // Every other call goes back to the whole officer.
      ShowView(frame, frame->toggle != 0 ? kProtectorViewWhole
                                         : GetProtectorKeyItem(key, kProtectorViewWhole, kProtectorViewWhole));
      frame->toggle = frame->toggle != 0 ? 0 : 1;
      break;
    case 11:
      frame->ops.refreshSlotRecord();
      if (frame->userObject != nullptr && frame->userCallback != nullptr) frame->userCallback(frame->userObject);
      break;
    case 13:
    case 14:
      if (frame->toggle != 0) ShowView(frame, GetProtectorKeyItem(key, kProtectorViewWhole, kProtectorNoView));
      break;
    default: break;
  }
}
