/*
 * Answers questions about a stage's gimmicks and passes requests on to them. The functions keep no
 * state of their own: they read and change the gimmicks that the set's main table and its ladder,
 * ship, gate and action-sequence lists point to. List lookups by index mostly go through one
 * bounds-checked accessor, and ladders, gates and gusts are tested by kind before they are treated
 * as their class. Requests by number instead walk the whole main table and match linkId, the
 * number coming straight from the caller or out of a word of the parameter file. A miss gives a
 * neutral answer (null, false, 0 or -1), so callers can pass stale indices but cannot always tell
 * a miss from a real value.
 */
#include "game/stage/gimmick/stage_gimmick_queries.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_gust.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_move_ship.h"
#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_root.h"

namespace {

// The smaller of count and capacity is the limit, so a count that ran past the array is not
// followed: with count 6 and capacity 4, index 4 gives null. A slot inside the limit may itself
// hold null, so callers test the result either way.
CGimmickBasic* ListEntry(const StageGimmickList& list, int32_t n, int32_t capacity) {
  if (n < 0 || n >= std::min(list.count, capacity)) return nullptr;
  return list.items[n];
}


}  // namespace

// --- 1. Table, ladders and action sequences ---

CGimmickBasic* GetStageGimmick(const StageGimmickSet* set, int32_t n) {
  if (set == nullptr || n < 0 || n >= kStageGimmickCapacity) return nullptr;
  return set->table[n];
}

// Null stands alike for an index out of range, an empty slot and a gimmick that is no ladder; the
// ladder functions below all rest on this one test.
CGimmickLadder* GetStageLadder(const StageGimmickSet* set, int32_t n) {
  if (set == nullptr) return nullptr;
  CGimmickBasic* gimmick = ListEntry(set->ladders, n, kStageLadderCapacity);
  // The list takes any gimmick of a ladder kind (a creator table may build
  // another class for one); only a ladder is answered as one.
  if (gimmick == nullptr || GimmickClassOfKind(gimmick->kind) != GIMMICK_CLASS_LADDER) return nullptr;
  return dynamic_cast<CGimmickLadder*>(gimmick);
}

// Counts list slots, not usable ladders: GetStageLadder can still give null for an index below
// this count, so a loop over it has to test each one.
int32_t GetStageLadderCount(const StageGimmickSet* set) {
  return set != nullptr ? std::min(set->ladders.count, kStageLadderCapacity) : 0;
}

bool IsStageLadderKind12(const StageGimmickSet* set, int32_t n) {
  const CGimmickLadder* ladder = GetStageLadder(set, n);
  return ladder != nullptr && ladder->kind == CGimmickLadder::kKindBreakable;
}

// A missing ladder counts as free, as do a hidden and a falling one. True therefore does not prove
// that there is a ladder at n.
bool IsStageLadderFree(const StageGimmickSet* set, int32_t n) {
  const CGimmickLadder* ladder = GetStageLadder(set, n);
  return ladder == nullptr || ladder->state == CGimmickLadder::kStateHidden ||
         ladder->state == CGimmickLadder::kStateFalling;
}

// The user count is a plain integer in the ladder, reached through atomic_ref here, in the add and
// in the remove, so that concurrent changes are not lost. Relaxed order is enough for a bare
// count; it must not be used to publish other data.
int32_t GetStageLadderUsers(const StageGimmickSet* set, int32_t n) {
  CGimmickLadder* ladder = GetStageLadder(set, n);
  return ladder != nullptr ? std::atomic_ref<int32_t>(ladder->users).load(std::memory_order_relaxed) : 0;
}

void AddStageLadderUser(const StageGimmickSet* set, int32_t n) {
  CGimmickLadder* ladder = GetStageLadder(set, n);
  if (ladder != nullptr) std::atomic_ref<int32_t>(ladder->users).fetch_add(1, std::memory_order_relaxed);
}

void RemoveStageLadderUser(const StageGimmickSet* set, int32_t n) {
  CGimmickLadder* ladder = GetStageLadder(set, n);
  if (ladder == nullptr) return;
  // A leave without its climb (an actor reset twice) must not leave the
  // ladder counting a user that is not there.
  std::atomic_ref<int32_t> users(ladder->users);
  int32_t now = users.load(std::memory_order_relaxed);
  // A failed exchange reloads the present count into now, so the test against 0 is made again
  // before each try. With one user and two leaves at once, one takes 1 to 0 and the other sees 0
  // and stops; a plain subtraction would end at -1.
  while (now > 0 && !users.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) {
  }
}

// Builds the climbing line of one part: the foot from its locator 0, the direction from that
// locator's frame, the head from the ladder top. The out value is written only once every test has
// passed, and its ladder index is left for the caller to fill in.
bool GetLadderPartAnchor(const StageObjectPart* part, StageLadderAnchor* out) {
  if (out == nullptr) return false;
  int32_t anchorId = -1;
  hxgl::S_MATRIX44 frame;
  hxgl::S_VECTOR4 at;
  if (!GetPartLocator(part, 0, &anchorId, &frame, &at)) return false;
  // The up axis carried by the anchor's frame is the frame's second row;
  // the part's scale is in the frame, so it is brought back to length 1.
  const float ux = frame.m[1][0];
  const float uy = frame.m[1][1];
  const float uz = frame.m[1][2];
  const float length = std::sqrt(ux * ux + uy * uy + uz * uz);
  // Refuses an axis that cannot be normalised; the divisions below would otherwise give infinities
  // or NaN. A row of (0, 2, 0) has length 2 and becomes the axis (0, 1, 0).
  if (!std::isfinite(length) || length <= 0.0f) return false;
  hxgl::S_VECTOR4 top;
  if (!GetLadderTop(part, &top)) return false;
  // The climb goes up from the anchor: an anchor at or above the box top
  // leaves no line to climb (the officers' projection would run it
  // downwards), so the part is not an entry.
  if (!(top.y > at.y)) return false;
  out->bottom = at;
  out->top = top;
  out->axis = hxgl::S_VECTOR4{ux / length, uy / length, uz / length, 0.0f};
  return true;
}

// Distance is taken over the ground only, from the point to the part's centre rather than to the
// anchor, so height plays no part in the choice. With activeOnly, just the ladders in the near
// state are considered.
bool FindNearestLadderEntry(const hxgl::S_VECTOR4* point, const StageGimmickSet* set, bool activeOnly,
                            StageLadderAnchor* out) {
  if (point == nullptr || out == nullptr) return false;
  // The search range and the best distance so far share this one variable, both squared to spare
  // the root. A part exactly at the range is refused, and of two equally near parts the first one
  // met stays.
  float nearest = kLadderSearchRange * kLadderSearchRange;
  bool found = false;
  const int32_t count = GetStageLadderCount(set);
  for (int32_t n = 0; n < count; ++n) {
    const CGimmickLadder* ladder = GetStageLadder(set, n);
    if (ladder == nullptr || ladder->owner == nullptr || ladder->owner->firstEntry == nullptr) continue;
    if (activeOnly && ladder->state != CGimmickLadder::kStateNear) continue;
    for (int32_t i = 0; i < ladder->owner->entryCount; ++i) {
      const StageObjectPart& part = ladder->owner->firstEntry[i];
      if ((part.flags & kStagePartHidden) != 0) continue;
      const float dx = part.centre.x - point->x;
      const float dz = part.centre.z - point->z;
      const float distance = dx * dx + dz * dz;
      // Asked as "nearer", so that a point or centre that is not a number
      // is never taken.
      if (!(distance < nearest)) continue;
      StageLadderAnchor anchor;
      // Tested before nearest is lowered: a close part without a usable anchor must not shut out a
      // farther one that can be climbed.
      if (!GetLadderPartAnchor(&part, &anchor)) continue;
      // The index in the ladder list, the same one the other ladder functions take.
      anchor.ladder = n;
      *out = anchor;
      nearest = distance;
      found = true;
    }
  }
  return found;
}

// Takes the first part in entry order that has a usable anchor. Unlike the nearest search it looks
// at neither the hidden flag of the part nor the state of the ladder.
bool GetLadderAnchor(int32_t n, const StageGimmickSet* set, StageLadderAnchor* out) {
  const CGimmickLadder* ladder = GetStageLadder(set, n);
  if (out == nullptr || ladder == nullptr || ladder->owner == nullptr || ladder->owner->firstEntry == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < ladder->owner->entryCount; ++i) {
    StageLadderAnchor anchor;
    if (!GetLadderPartAnchor(&ladder->owner->firstEntry[i], &anchor)) continue;
    anchor.ladder = n;
    *out = anchor;
    return true;
  }
  return false;
}

bool FindOperableGimmickNear(const StageGimmickSet* set, const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* outPosition,
                             int32_t* outIndex, int32_t* outValue) {
  // The outputs are optional and keep their old contents when nothing is found.
  if (set == nullptr || point == nullptr) return false;
  for (int32_t n = 0; n < kStageGimmickCapacity; ++n) {
    const CGimmickBasic* gimmick = set->table[n];
    if (gimmick == nullptr || gimmick->state != kOperableGimmickState || gimmick->owner == nullptr) continue;
    const hxgl::S_VECTOR4& at = gimmick->owner->position;
    const float dx = at.x - point->x;
    const float dy = at.y - point->y;
    const float dz = at.z - point->z;
    // Full 3D distance here, unlike the ladder search. The first gimmick in table order within
    // range is answered, which need not be the nearest.
    if (!(dx * dx + dy * dy + dz * dz < kOperableGimmickRange * kOperableGimmickRange)) continue;
    if (outPosition != nullptr) *outPosition = at;
    if (outIndex != nullptr) *outIndex = n;
    if (outValue != nullptr) *outValue = -1;
    return true;
  }
  return false;
}

int32_t GetStageActionSequenceKind(const StageGimmickSet* set, int32_t n) {
  if (set == nullptr) return -1;
  const CGimmickBasic* gimmick = ListEntry(set->actionSequences, n, kStageActionSequenceCapacity);
  return gimmick != nullptr ? gimmick->kind : -1;
}

bool GetStageActionSequenceCentre(const StageGimmickSet* set, int32_t n, hxgl::S_VECTOR4* out) {
  if (set == nullptr || out == nullptr) return false;
  const CGimmickBasic* gimmick = ListEntry(set->actionSequences, n, kStageActionSequenceCapacity);
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  *out = gimmick->owner->centre;
  return true;
}

// --- 2. Ships ---

bool HitTestStageShips(const StageGimmickSet* set, hxgl::S_VECTOR4* outForce, hxgl::S_VECTOR4* outCopy,
                       const hxgl::S_VECTOR4* point, const hxgl::S_VECTOR4* vector, int32_t entryId) {
  if (set == nullptr) return false;
  for (int32_t i = 0; i < set->shipsHarboursGusts.count; ++i) {
    CGimmickBasic* ship = set->shipsHarboursGusts.items[i];
    // The first entry that reports a hit ends the walk; those after it are not asked.
    if (ship != nullptr && ship->HitTest(outForce, outCopy, point, vector, entryId)) return true;
  }
  return false;
}

bool RequestShipListEntry(const StageGimmickSet* set, int32_t n) {
  constexpr int32_t kAddressedShips = 4;
  constexpr int32_t kShipListRequest = 2;
  if (set == nullptr) return false;
  // Passing 4 as the capacity limits the request to indices 0 to 3, even when the list is longer.
  CGimmickBasic* ship = ListEntry(set->shipsHarboursGusts, n, kAddressedShips);
  return ship != nullptr && ship->ApplyRequest(kShipListRequest);
}

// Here n goes to the object lookup for moving ships and is not a list index as in
// RequestShipListEntry. False means either that no ship was found or that request 3 has been
// reached.
bool IsMoveShipBeforeRequest3(const StageGimmickSet* set, int32_t n) {
  CGimmickBasic* ship = FindMovingShipByObject(set, n);
  return ship != nullptr && !ship->IsRequestReached(3);
}

bool IsMoveShipSubState2(const StageGimmickSet* set, int32_t n) {
  CGimmickBasic* ship = FindMovingShipByObject(set, n);
  if (ship == nullptr || GimmickClassOfKind(ship->kind) != GIMMICK_CLASS_MOVE_SHIP) return false;
  const auto* moving = dynamic_cast<const CGimmickMoveShip*>(ship);
  return moving != nullptr && moving->MoveState() == 2;
}

// --- 3. Gates ---

CGimmickBasic* GetStageGate(const StageGimmickSet* set, int32_t n) {
  if (set == nullptr) return nullptr;
  CGimmickBasic* gate = ListEntry(set->gates, n, kStageGateCapacity);
  // The whole && expression is the condition of the ?:, so a gimmick of another kind is answered
  // as null just like an empty slot.
  return gate != nullptr && IsGateKind(gate->kind) ? gate : nullptr;
}

bool ApplyStageGateRequest(const StageGimmickSet* set, int32_t n, int32_t request) {
  CGimmickBasic* gate = GetStageGate(set, n);
  return gate != nullptr && gate->ApplyRequest(request);
}

bool IsStageGateRequestDone(const StageGimmickSet* set, int32_t n, int32_t request) {
  CGimmickBasic* gate = GetStageGate(set, n);
  return gate != nullptr && gate->IsRequestReached(request);
}

// Requests 0 and 1 close and open at once; 2 and 3 are the closing and opening that take their
// course. The result tells whether the gate took the request, not that it has finished.
bool CloseStageGate(const StageGimmickSet* set, int32_t n, bool atOnce) {
  return ApplyStageGateRequest(set, n, atOnce ? 0 : 2);
}

bool OpenStageGate(const StageGimmickSet* set, int32_t n, bool atOnce) {
  return ApplyStageGateRequest(set, n, atOnce ? 1 : 3);
}

// A missing gate answers false here and in IsStageGateOpen alike, so "not closed" must not be read
// as "open".
bool IsStageGateClosed(const StageGimmickSet* set, int32_t n) { return IsStageGateRequestDone(set, n, 2); }

bool IsStageGateOpen(const StageGimmickSet* set, int32_t n) { return IsStageGateRequestDone(set, n, 3); }

bool IsStageGateClosing(const StageGimmickSet* set, int32_t n) {
  const CGimmickBasic* gate = GetStageGate(set, n);
  return gate != nullptr && gate->state == CGimmickGateBasic::kStateClosing;
}

bool IsStageGateOpening(const StageGimmickSet* set, int32_t n) {
  const CGimmickBasic* gate = GetStageGate(set, n);
  return gate != nullptr && gate->state == CGimmickGateBasic::kStateOpening;
}

// The gate is shut at once first and only then held; if it refuses the closing, the hold is not
// requested. When the hold alone is refused the answer is false although the closing was already
// taken.
bool CloseAndHoldStageGate(const StageGimmickSet* set, int32_t n, bool hold) {
  if (!ApplyStageGateRequest(set, n, 0)) return false;
  return !hold || ApplyStageGateRequest(set, n, 4);
}

bool SetStageGatePosition(const StageGimmickSet* set, int32_t n, float x) {
  // The gate table takes any gimmick of a gate kind; only the gate family
  // has leaves to pose.
  auto* gate = dynamic_cast<CGimmickGateBasic*>(GetStageGate(set, n));
  if (gate == nullptr) return false;
  // Only a held gate is posed. True means that the gate exists, not that its leaves were moved.
  if (gate->state != CGimmickGateBasic::kStateHeld) return true;
  constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
  // A NaN angle would pose the leaves nowhere; it leaves them where they are.
  if (std::isnan(x)) return true;
  // This amounts to x divided by a quarter turn, limited to 0..1 so that acos stays in its domain.
  // An x of 0 gives t 0 and closure 1 (shut), a quarter turn gives t 1 and closure 0 (open), and
  // an eighth turn gives t 0.5, acos a third of pi and closure about 0.67.
  const float t = std::clamp((x - kQuarter) / kQuarter + 1.0f, 0.0f, 1.0f);
  const float closure = std::acos(t) / kQuarter;
  gate->SetPoseRatio(closure, closure);
  return true;
}

// --- 4. Requests by number ---

bool ApplyLinkedRequest(const StageGimmickSet* set, int32_t number, bool on) {
  if (set == nullptr || number < 0 || number >= kStageGimmickNumbers) return false;
  bool any = false;
  // Every gimmick of the number, not only the one the number list keeps:
  // several objects of a stage may answer one switch.
  for (CGimmickBasic* gimmick : set->table) {
    // ApplyRequest stands left of the || on purpose: the other way round, the first success would
    // keep the remaining gimmicks of the number from being asked.
    if (gimmick != nullptr && gimmick->linkId == number) any = gimmick->ApplyRequest(on ? 4 : 0) || any;
  }
  return any;
}

StageParamWordRequest GetStageParamWordRequest(const StageGimmickSet* set, int32_t w) {
  if (set == nullptr) return {-1, -1};
  // A negative index turns into one beyond any word table: the default word.
  const auto word = static_cast<uint32_t>(GetGimmickParamWord(&set->paramFile, static_cast<uint32_t>(w)));
  // The low half of the word is the number, the high half the request, both signed: 0x00040012 is
  // request 4 for number 18. A low half of 0xFFFF becomes -1, which the callers take as "no
  // number".
  return {static_cast<int16_t>(word & 0xFFFFu), static_cast<int16_t>(word >> 16)};
}

bool ApplyParamWordRequest(const StageGimmickSet* set, int32_t w) {
  const StageParamWordRequest named = GetStageParamWordRequest(set, w);
  // Without this test a negative number would match every gimmick whose linkId holds the same
  // negative value.
  if (named.number < 0) return false;
  bool any = false;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick != nullptr && gimmick->linkId == named.number) any = gimmick->ApplyRequest(named.request) || any;
  }
  return any;
}

bool SetLinkedGimmickDurability(const StageGimmickSet* set, int32_t w, float x) {
  const StageParamWordRequest named = GetStageParamWordRequest(set, w);
  if (named.number < 0) return false;
  bool any = false;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick == nullptr || gimmick->linkId != named.number) continue;
    // All three values move together, so the gimmick stands at full durability and shows no drop
    // against its previous value.
    gimmick->durability = gimmick->previousDurability = gimmick->maximumDurability = x;
    any = true;
  }
  return any;
}

void SetLinkedGroupBattleWord(const StageGimmickSet* set, int32_t w, int32_t value) {
  const StageParamWordRequest named = GetStageParamWordRequest(set, w);
  if (named.number < 0) return;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick != nullptr && gimmick->linkId == named.number && gimmick->owner != nullptr) {
      // This word ties the group to a battle object; DamageStageObject and
      // GetStageObjectMaxDurability find their gimmicks by it.
      gimmick->owner->battleWord = value;
    }
  }
}

bool IsLinkedRequestReached(const StageGimmickSet* set, int32_t w) {
  const StageParamWordRequest named = GetStageParamWordRequest(set, w);
  if (named.number < 0) return false;
  for (CGimmickBasic* gimmick : set->table) {
    // Only the first gimmick of the number in table order answers, while ApplyParamWordRequest
    // addresses all of them; the others may not have got there yet.
    if (gimmick != nullptr && gimmick->linkId == named.number) return gimmick->IsRequestReached(named.request);
  }
  return false;
}

// --- 5. Durability ---

void ReduceDurability(CGimmickBasic* gimmick, float amount) {
  if (gimmick == nullptr) return;
  // Has to come before the reduction. Damage of 50 on a durability of 30 leaves previous 30 and
  // current 0; a second hit then makes previous 0, so it holds the value before the last hit only.
  gimmick->previousDurability = gimmick->durability;
  gimmick->durability = std::max(gimmick->durability - amount, 0.0f);
}

namespace {

// A plain comparison, in which -1 would match a group whose word is -1; both callers refuse
// negative objects beforehand.
bool IsBoundToBattleObject(const CGimmickBasic* gimmick, int32_t object) {
  return gimmick != nullptr && gimmick->owner != nullptr && gimmick->owner->battleWord == object;
}

}  // namespace

void DamageStageObject(const StageGimmickSet* set, int32_t object, float damage) {
  if (set == nullptr || object < 0) return;
  for (CGimmickBasic* gimmick : set->table) {
    // Each bound gimmick takes the full damage; it is not shared out among them.
    if (IsBoundToBattleObject(gimmick, object)) ReduceDurability(gimmick, damage);
  }
}

bool GetStageObjectMaxDurability(const StageGimmickSet* set, int32_t object, float* out) {
  if (set == nullptr || object < 0 || out == nullptr) return false;
  for (const CGimmickBasic* gimmick : set->table) {
    if (!IsBoundToBattleObject(gimmick, object)) continue;
    *out = gimmick->maximumDurability;
    return true;
  }
  return false;
}

// --- 6. The object set's groups and the gusts ---

namespace {

// Null also for a valid group that has no gimmick.
const CGimmickBasic* GroupGimmick(const StageObjectSet* set, int32_t n) {
  if (set == nullptr || set->groups == nullptr || n < 0 || n >= set->groupCount) return nullptr;
  return set->groups[n].gimmick;
}

// The gimmick kind whose groups have a heading.
constexpr int32_t kHeadingGimmickKind = 3;

// The forward axis (+Z carried by the turn) over the ground; false for a
// turn that is not a number.
bool TurnedForward(const hxgl::S_VECTOR4& rotation, float* x, float* z) {
  const hxgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 turned;
  hxgl::QuatRotateVec3(&turned, &forward, &rotation);
  // Infinity is refused along with NaN, and the outputs stay untouched then.
  if (!std::isfinite(turned.x) || !std::isfinite(turned.z)) return false;
  *x = turned.x;
  *z = turned.z;
  return true;
}

}  // namespace

// 0 is the answer for a missing group or gimmick as well as for a used-up one, so it does not by
// itself mean destroyed. The previous and maximum readers below behave the same.
float GetStageObjectGroupDurability(const StageObjectSet* set, int32_t n) {
  const CGimmickBasic* gimmick = GroupGimmick(set, n);
  return gimmick != nullptr ? gimmick->durability : 0.0f;
}

float GetStageObjectGroupPreviousDurability(const StageObjectSet* set, int32_t n) {
  const CGimmickBasic* gimmick = GroupGimmick(set, n);
  return gimmick != nullptr ? gimmick->previousDurability : 0.0f;
}

float GetStageObjectGroupMaxDurability(const StageObjectSet* set, int32_t n) {
  const CGimmickBasic* gimmick = GroupGimmick(set, n);
  return gimmick != nullptr ? gimmick->maximumDurability : 0.0f;
}

// The overloads without a set read the current stage's object set; when that is null they give 0.
float GetStageObjectGroupDurability(int32_t n) { return GetStageObjectGroupDurability(GetCurStageSetSlot6(), n); }

float GetStageObjectGroupPreviousDurability(int32_t n) {
  return GetStageObjectGroupPreviousDurability(GetCurStageSetSlot6(), n);
}

float GetStageObjectGroupMaxDurability(int32_t n) {
  return GetStageObjectGroupMaxDurability(GetCurStageSetSlot6(), n);
}

float GetGroupHeading(const StageObjectGroup* group) {
  if (group == nullptr || group->definition == nullptr || group->definition->gimmickKind != kHeadingGimmickKind) {
    return 0.0f;
  }
  float x = 0.0f, z = 0.0f;
  // Measured from +Z toward +X: an unturned group has heading 0, one facing +X a quarter turn.
  // GetGimmickYaw measures from another axis, so the two angles are not interchangeable.
  return TurnedForward(group->rotation, &x, &z) ? std::atan2(x, z) : 0.0f;
}

bool GetGimmickTransform(const StageGimmickSet* set, int32_t n, hxgl::S_VECTOR4* position,
                         hxgl::S_MATRIX44* rotation) {
  return GetGimmickOwnerPose(GetStageGimmick(set, n), position, rotation);
}

float GetGimmickYaw(const StageGimmickSet* set, int32_t n) {
  const CGimmickBasic* gimmick = GetStageGimmick(set, n);
  float x = 0.0f, z = 0.0f;
  if (gimmick == nullptr || gimmick->owner == nullptr || !TurnedForward(gimmick->owner->rotation, &x, &z)) {
    return 0.0f;
  }
  // asin(z) alone answers only the half circle toward +X; the other half
  // takes its angle from the same axis through x.
  const float yaw = std::atan2(z, x);
  // Measured from +X toward +Z, so an unturned gimmick gives half pi. atan2 can answer -pi when z
  // is a negative zero; folding it onto +pi gives the direction -X a single value.
  return yaw == -std::numbers::pi_v<float> ? std::numbers::pi_v<float> : yaw;
}

bool IsViewCameraInGust(const CGimmickBasic* gimmick) {
  if (gimmick == nullptr || gimmick->kind != kGimmickKindGust) return false;
  const auto* gust = dynamic_cast<const CGimmickGust*>(gimmick);
  if (gust == nullptr) return false;
  // A gust of no width or length has no inside; without this test a camera exactly on its axis
  // origin would pass the inclusive comparisons below.
  if (gust->state != CGimmickGust::kStateBlowing || gust->width <= 0.0f || gust->length <= 0.0f) return false;
  hxgl::S_VECTOR4 camera;
  if (!GetViewCameraPosition(0, &camera)) return false;
  camera.w = 1.0f;
  hxgl::S_VECTOR4 local;
  // In the gust's own frame the test becomes a box: the width is centred on x, the length runs
  // from 0 along +z, and height is not looked at. With width 4 and length 10, a local x of 1.5 and
  // z of 9 is inside, an x of 2.5 is not.
  hxgl::TransformPoint(&gust->inverseFrame, &camera, &local);
  // Asked as "inside", so that a camera that is not a number is outside.
  return std::fabs(local.x) <= gust->width * 0.5f && local.z >= 0.0f && local.z <= gust->length;
}
