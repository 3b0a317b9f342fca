/*
 * Applies one record of the stratagem effect table to an actor. ApplyEffectRecord looks the record
 * up, packs what its entries share into an EntryContext and hands the entries to ApplyEntry in
 * array order. The first word of an entry picks the effect and the other three are its parameters.
 * Timed effects take their length from the record, not the entry.
 */
#include "game/actor/action/effect_record.h"

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// Seconds become frames, kept as a signed 16-bit count as the records'
// consumers always have.
int16_t Frames(int16_t seconds) { return static_cast<int16_t>(seconds * 60); }

// The attack kinds 85..88 have computer-side forms 114..117.
int32_t SelfAttackKind(CActDataBase* actor, int32_t kind) {
  const bool playerControlled = (actor->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0;
  return !playerControlled && kind >= 85 && kind <= 88 ? kind + 29 : kind;
}

struct EntryContext {
  CActDataBase* actor;
  CActModuleActionBase* action;
  CActModuleActionMotNode* node;  // null: no added states
  const StratagemEffectRecord* record;
  int32_t recordIndex;
  int32_t army;
};

// Kind 51 by the actor's move speed (Status slot 132); a speed of 0 has
// no ratio to scale, so it gives nothing.
void GiveSpeedState(const EntryContext& c, float d, int16_t p0) {
  const float h = c.actor->GetStatus()->GetMoveSpeed();
  if (c.node == nullptr || h == 0.0f) return;
  // p0 counts tenths of a speed unit, turned into a factor on the current speed: p0 5 at speed 2
  // gives (0.5 + 2) / 2 = 1.25.
  ApplyAddStateHigh(c.node, 51, d, (0.1f * static_cast<float>(p0) + h) / h);
}

void ApplyEntry(const EntryContext& c, const int16_t (&entry)[4]) {
  const int32_t type = entry[0];
  const int16_t p0 = entry[1];
  const int16_t p1 = entry[2];
  const int16_t p2 = entry[3];
  // The count must fit 16 bits, so 546 seconds (32,760 frames) is the longest duration that
  // survives.
  const int16_t frames = Frames(c.record->pair[1]);
  const float d = frames;
  CActModuleActionMotNode* node = c.node;
  switch (type) {
    case 0:
      if (p1 == 0 && p2 == 0) {
        EmitAttackAtSelf(c.actor, p0, 0.0f, c.recordIndex);
      } else {
        StartRecordAreaEntry(c.actor, c.record, entry, c.army);
      }
      return;
    case 1:
    case 54:
    case 56: StartRecordAreaEntry(c.actor, c.record, entry, c.army); return;
    // Only this type maps p0 through SelfAttackKind; type 0 emits the kind as it stands.
    case 2: EmitAttackAtSelf(c.actor, SelfAttackKind(c.actor, p0), 0.0f, c.recordIndex); return;
    case 4: ChangeActorStrength(c.actor->GetStatus(), p0, p1 != 0); return;
    case 6: StartActorAddedState49(c.action, frames, p0, p1 != 0); return;
    case 7: StartActorAddedState50(c.action, frames, p0, p1 != 0); return;
    case 8:
      StartActorAddedState49(c.action, frames, p0, p1 != 0);
      StartActorAddedState50(c.action, frames, p0, p1 != 0);
      return;
    case 9: ChangeActorGauge(c.actor->GetStatus(), p0, p1 != 0); return;
    case 10:
    case 64: GiveSpeedState(c, d, p0); return;
    case 18: SpawnSideFlourish(c.actor); return;
    default: break;
  }
  // The types above work through the actor or the action, or test the node themselves, so they
  // come before this check; those below write to the node.
  if (node == nullptr) return;
  switch (type) {
    case 3: GiveTimedKind(node, 56, d, 0.0f); return;
    case 12: GiveTimedKind(node, 52, d, p0); return;
    case 16: ApplyIntervalBurn(node, c.actor, p0, d); return;
    case 17: ApplyIntervalPoison(node, p0, d); return;
    case 25: GiveTimedKind(node, 60, d, 0.0f); return;
    // ScaleDamage tests the same number, 58, on the attacker and then sets the damage to 1000
    // against actor kinds 43 and 44.
    case 41: GiveTimedKind(node, 58, d, 0.0f); return;
    case 43: GiveTimedKind(node, 57, d, 0.0f); return;
    case 44: GiveTimedKind(node, 55, d, 0.0f); return;
    case 47: GiveTimedKind(node, 59, d, 0.0f); return;
    case 53:
      // Types 63 and 16 in one entry: p0 is the burn's parameter here, so the percentage moves to
      // p1.
      ApplyAddStateHigh(node, 50, d, PercentFactor(p1));
      ApplyIntervalBurn(node, c.actor, p0, d);
      return;
    case 62: ApplyAddStateHigh(node, 49, d, PercentFactor(p0)); return;
    case 63: ApplyAddStateHigh(node, 50, d, PercentFactor(p0)); return;
    default: return;  // the types without an effect, and those outside 0..64
  }
}

}  // namespace

// A null actor or record does nothing. An action that is null or of another class leaves the node
// null, yet the entries still run.
void ApplyEffectRecord(CActDataBase* actor, CActModuleActionBase* action, int32_t record) {
  const StratagemEffectRecord* r = GetStratagemEffectRecord(GetStratagemEffectTable(), record);
  if (actor == nullptr || r == nullptr) return;
  const EntryContext context{actor,
                             action,
                             dynamic_cast<CActModuleActionMotNode*>(action),
                             r,
                             record,
                             GetActorServices().actorArmy(actor->GetStatus()->index, true)};
  for (const int16_t(&entry)[4] : r->groups) ApplyEntry(context, entry);
}
