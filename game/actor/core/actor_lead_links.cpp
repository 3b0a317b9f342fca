/*
 * Sets the action mode and a status bit of actor 0, and refreshes its model and those of its pair
 * partners. Separately, it steps the manager's follow-light entries, each of which goes from
 * waiting (active, no light index) to registered, is moved with its actor, and is then released
 * and reset for reuse. Without a manager, or for the lead functions without actor 0, the calls do
 * nothing.
 */
#include "game/actor/core/actor_lead_links.h"

#include "engine/core/frame_timer.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"

namespace {

constexpr uint32_t kStatusFocus = 0x20000;
constexpr uint32_t kActionModeEighteen = 0x2000;
constexpr int32_t kAttachmentSlots = 8;
constexpr int32_t kLightIndexLimit = 255;

CActDataBase* LeadActor(ActorManager* manager) { return manager == nullptr ? nullptr : manager->actors[0]; }

// The 16-bit words 8 and 10 of a character row.
int32_t RowWord8(const CharacterRecord& row) { return row.lookWords[0]; }
int32_t RowWord10(const CharacterRecord& row) { return row.lookWords[2]; }

}  // namespace

void SetLeadActorActionMode(ActorManager* manager, int32_t mode, bool keep) {
  CActDataBase* lead = LeadActor(manager);
  if (lead == nullptr) return;
  CActModuleActionBase* action = lead->GetAction();
  // Cleared before the row tests, so that a selector chosen below survives.
  if (!keep) action->ClearNodeTableSelector();
  const CharacterRecord row = ReadCharacterRow(lead->GetStatus()->GetCharaId());
  // The two tests are alternatives, so a mode swapped by one is not swapped back by the other.
  // Mode 12 with row word 8 at 200 selects table 1, becomes 14 and is stored as 16.
  if (mode == 12) {
    if (RowWord8(row) >= 194 && RowWord8(row) <= 290) {
      action->SetNodeTableSelector(1);
      mode = 14;
    }
  } else if (mode == 14) {
    if (RowWord10(row) >= 0 && RowWord10(row) <= 101) {
      action->SetNodeTableSelector(3);
      mode = 12;
    }
  }
  action->modeWord = static_cast<uint32_t>(mode + 2);
  if (mode <= 39 && mode == 18) action->modeWord |= kActionModeEighteen;
}

void SetLeadActorActionModeGlobal(bool keep, int32_t mode) { SetLeadActorActionMode(GetActorManager(), mode, keep); }

int32_t RefreshActorModel(int32_t index) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || index < 0 || index > kLastActorIndex || manager->actors[index] == nullptr) return 0;
  manager->actors[index]->GetModel()->ReloadNow();
  return 1;
}

int32_t RefreshLeadActorModel() { return RefreshActorModel(0); }

void UpdateLeadActorLinks(ActorManager* manager) {
  RefreshActorModel(0);
  CActDataBase* lead = LeadActor(manager);
  if (lead == nullptr) return;
  const ActorServices& services = GetActorServices();
  CActPairBase* const* pairs = manager->pairs.allPairs;
  for (int32_t slot = 0; slot < kAttachmentSlots; ++slot) {
    // The pair list ends at its first null entry.
    for (int32_t i = 0; i < kPairCapacity && pairs[i] != nullptr; ++i) {
      CActPairBase* pair = pairs[i];
      if (pair->kind != 0 || !pair->IsPartner(lead) || services.pairAttachmentSlot(pair) != slot) continue;
      if (pair->partner != nullptr && pair->partner->GetStatus()->index >= 0) {
        RefreshActorModel(pair->partner->GetStatus()->index);
      }
      // Leaves the list at the first matching pair even when it has no partner to refresh, so
      // later pairs in the same slot are not looked at.
      break;
    }
  }
}

void UpdateLeadActorLinks() { UpdateLeadActorLinks(GetActorManager()); }

void MarkFocusActor() {
  if (CActDataBase* lead = LeadActor(GetActorManager())) lead->GetStatus()->SetFlags(kStatusFocus, 0);
}

void InitFollowLightEntry(FollowLightEntry* entry) {
  entry->position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  entry->offset = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  entry->lightClass = -1;
  entry->lightKind = -1;
  entry->colourSet = -1;
  entry->lightIndex = -1;
  // Zero marks the entry idle, and the -1 light index above tells the update that no light is
  // registered yet.
  entry->active = 0.0f;
  entry->timeLeft = 0.0f;
  entry->actor = kNoActorHandle;
}

void UpdateActorFollowEntries(ActorManager* manager) {
  if (manager == nullptr) return;
  const ActorServices& services = GetActorServices();
  const float step = ActorFrameStep();
  for (FollowLightEntry& entry : manager->frame.followLights) {
    if (!(entry.active > 0.0f)) continue;
    // The frame that registers the light uses up none of its time. If the index comes back
    // negative, registration is tried again next frame.
    if (entry.lightIndex < 0) {
      entry.lightIndex = services.addDynamicLight(&entry.position, entry.lightKind, entry.colourSet, entry.lightClass);
      continue;
    }
    // With 2 left and a step of 1, the frame after registration leaves 1 and moves the light; the
    // next reaches 0 and releases it.
    entry.timeLeft -= step;
    if (entry.timeLeft > 0.0f) {
      // A light whose actor has gone stays where it was until its time ends.
      if (!IsActorHandleAlive(entry.actor)) continue;
      // The low 24 bits of the handle are the slot index, used only after the alive test has
      // passed.
      const hxgl::S_VECTOR4& at = manager->actors[entry.actor & 0xFFFFFFu]->GetPosition()->Position;
      entry.position = hxgl::S_VECTOR4{at.x + entry.offset.x, at.y + entry.offset.y, at.z + entry.offset.z, at.w};
      services.moveDynamicLight(entry.lightIndex, &entry.position);
      continue;
    }
    if (entry.lightIndex <= kLightIndexLimit) services.releaseDynamicLight(entry.lightIndex);
    InitFollowLightEntry(&entry);
  }
}
