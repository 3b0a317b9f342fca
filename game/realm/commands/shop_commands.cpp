/*
 * Runs the commands that show a screen or change the realm directly. The window commands share one
 * pattern: Execute puts a member window or a message on the current frame, registers a free
 * function with the command as its object, and returns with the command still running. That
 * function later sets `ended` and takes the window Execute attached off the frame. The windows are
 * members of the command and the callback gets a pointer to it, so the command must stay alive
 * until the callback has run. The facility build needs no window and finishes inside Execute.
 */
#include "game/realm/commands/shop_commands.h"

// Sections: the shops, the facility, immigration, the appointment.

#include "game/app/frame.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_membership.h"
#include "game/realm/command_notice.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/screens/realm_captions.h"

namespace {

struct ShopEntry {
  int32_t commandId;
  int32_t emptyText;  // -1: the shop is always open
  int32_t picture;
};

constexpr ShopEntry kShops[] = {
    {kWeaponShopCommand, kWeaponShopEmptyText, kWeaponShopPicture},
    {kEquipItemShopCommand, kEquipItemShopEmptyText, kEquipItemShopPicture},
    {kStratagemShopCommand, kStratagemShopEmptyText, kStratagemShopPicture},
    {kTradeShopCommand, -1, kTradeShopPicture},
};

// Returns a row of the static table, so the pointer stays valid; null tells Execute that the
// command has no shop and must end.
const ShopEntry* FindShop(int32_t commandId) {
  for (const ShopEntry& entry : kShops) {
    if (entry.commandId == commandId) return &entry;
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ the shops

CRealmShopWindow* CDominyCmdPlant::ShopOf(int32_t id) {
  // Each id in kShops needs a case here: Execute tests only the table row, then opens the returned
  // shop without a null check.
  switch (id) {
    case kWeaponShopCommand: return &weaponShop;
    case kEquipItemShopCommand: return &equipItemShop;
    case kStratagemShopCommand: return &stratagemShop;
    case kTradeShopCommand: return &tradeShop;
    default: return nullptr;
  }
}

void CDominyCmdPlant::Execute() {
  tradeShop.SetUp();
  stratagemShop.SetUp();
  equipItemShop.SetUp();
  weaponShop.SetUp();
  const ShopEntry* entry = FindShop(commandId);
  CFrame* frame = CurrentFrame();
  if (entry == nullptr || frame == nullptr) {
    ended = 1;
    return;
  }
  // Command 61 has emptyText -1, so the first test fails and IsShopStocked is not asked; command
  // 58 with nothing in stock takes the branch and shows text 2294.
  if (entry->emptyText >= 0 && !IsShopStocked(commandId)) {
    frame->OpenMessageAndWait(GetSystemText(entry->emptyText), 0, 0, nullptr);
    // No shop is attached and the picture is unchanged on this path, so the message has its own
    // callback, which only needs to set `ended`.
    SetCurFrameMessageCallback(this, &FinishEmptyShop);
    return;
  }
  CRealmShopWindow* shop = ShopOf(commandId);
  (void)frame->AttachWindow(shop);
  SetWindowCallback(shop, this, &FinishPlantShop);
  shop->Open(1, 0, 0);
  GetRealmServices().switchBackgroundPicture(entry->picture);
}

void FinishPlantShop(void* object) {
  auto* command = static_cast<CDominyCmdPlant*>(object);
  if (command == nullptr) return;
  command->ended = 1;
  GetRealmServices().restoreBackgroundPicture();
  CFrame* frame = CurrentFrame();
  // The shop is looked up again through commandId, which therefore must not change while the
  // window is open.
  CRealmShopWindow* shop = command->ShopOf(command->commandId);
  if (frame != nullptr && shop != nullptr && frame->FindWindow(shop)) frame->DetachWindow(shop);
}

void FinishEmptyShop(void* object) {
  if (auto* command = static_cast<CDominyCmdBase*>(object)) command->ended = 1;
}

// --------------------------------------------------------------- the facility

void CDominyCmdBuildPlant::Execute() {
  BuildFacility(facilityKind, facilityLand, facilitySlot);
  // Nothing waits for the player here, so the command ends in the same call and registers no
  // callback.
  ended = 1;
  wantsFollowUpWindow = 1;
}

void CDominyCmdBuildPlant::SetFacilityKind(int32_t kind) {
  if (kind >= 0 && kind <= 7) facilityKind = kind;
}
void CDominyCmdBuildPlant::SetFacilityLand(int32_t land_) {
  if (IsRealmLand(land_)) facilityLand = land_;
}
void CDominyCmdBuildPlant::SetFacilitySlot(int32_t slot) {
  if (slot >= 0 && slot < kLandFacilitySlots) facilitySlot = slot;
}
void CDominyCmdBuildPlant::SetFacilityInfluence(int32_t influence) {
  if (IsRealmInfluence(influence)) facilityInfluence = influence;
}

// ----------------------------------------------------------------- immigration

void CDominyCmdImmigration::Execute() {
  CFrame* frame = CurrentFrame();
  // Without a notice there is nothing for the player to confirm: the map
  // would stay up with no way to close it.
  if (frame == nullptr || !ComposeCommandNotice(this, true)) {
    // Called directly before this run attaches the map; the callback's FindWindow test lets it
    // serve this path too.
    FinishImmigration(this);
    return;
  }
  landMap.SetUp();
  landMap.x = kImmigrationMapX;
  landMap.y = kImmigrationMapY;
  landMap.cursorLand = IsRealmLand(elementResults[0].land) ? elementResults[0].land : -1;
  SetLandMaskAll(&landMap, true);
  (void)frame->AttachWindow(&landMap);
  landMap.Activate(kTransitionFadeIn);
  (void)ShowCenteredMessage(followUpText, CaptionOwner{this, &FinishImmigration});
}

void FinishImmigration(void* object) {
  auto* command = static_cast<CDominyCmdImmigration*>(object);
  if (command == nullptr) return;
  CFrame* frame = CurrentFrame();
  if (frame != nullptr && frame->FindWindow(&command->landMap)) {
    command->landMap.Deactivate(kTransitionFadeOut);
    frame->DetachWindow(&command->landMap);
  }
  command->ended = 1;
}

// Takes the same step 0 result that Execute marked on the map.
void CDominyCmdImmigration::Resolve() { MoveOfficerToLand(GetPlayerOfficerIndex(), elementResults[0].land); }

// -------------------------------------------------------------- the appointment

void CDominyCmdAppointment::Execute() {
  appointmentWindow.SetUp();
  appointmentWindow.prefect.influence = GetPlayerOfficerValue();
  // Needs the influence stored by the line above, so the two must keep this order.
  TakeAppointmentSnapshot(&appointmentWindow.snapshots[0], appointmentWindow.prefect.influence);
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) {
    FinishAppointment(this);
    return;
  }
  (void)frame->AttachWindow(&appointmentWindow);
  SetWindowCallback(&appointmentWindow, this, &FinishAppointment);
  GetRealmServices().switchBackgroundPicture(kAppointmentPicture);
  appointmentWindow.Open(1, 0, 0);
}

void FinishAppointment(void* object) {
  auto* command = static_cast<CDominyCmdAppointment*>(object);
  if (command == nullptr) return;
  command->ended = 1;
  if (command->appointmentWindow.IsCancelled()) {
    command->cancelled = 1;
  } else {
    GetRealmServices().restoreBackgroundPicture();
  }
  command->appointmentWindow.Open(0, 0, 0);
  CFrame* frame = CurrentFrame();
  if (frame != nullptr && frame->FindWindow(&command->appointmentWindow)) {
    frame->DetachWindow(&command->appointmentWindow);
  }
  GetRealmServices().clearSharedMessageState();
}
