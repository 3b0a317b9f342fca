#pragma once
// The stage's gimmicks as the battle, the AI, actors and the event script
// ask for them: by table slot, ladder, action sequence, moving ship, gate
// index and number, and the requests sent through those lists.
//
// Every operation takes the gimmick set it asks (callers pass
// GetCurStageSetSlot7 () for the active stage). A null set, an index
// outside its list or an empty entry gives false, null, 0 or -1; nothing
// here allocates.
//
// Sections: 1. table, ladders and action sequences; 2. ships; 3. gates;
// 4. requests by number; 5. durability; 6. the object set's groups and
// the gusts.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_object_set.h"

class CGimmickLadder;

// --- 1. Table, ladders and action sequences ---

// The gimmick in table slot n (0..511).
CGimmickBasic* GetStageGimmick(const StageGimmickSet* set, int32_t n);

// The stage keeps at most 64 ladders and 4 action sequences.
inline constexpr int32_t kStageLadderCapacity = 64;
inline constexpr int32_t kStageActionSequenceCapacity = 4;

// Ladder n (0..63, below the ladder count); null when entry n is not a
// ladder.
CGimmickLadder* GetStageLadder(const StageGimmickSet* set, int32_t n);
int32_t GetStageLadderCount(const StageGimmickSet* set);
// Ladder n is the breakable kind (12).
bool IsStageLadderKind12(const StageGimmickSet* set, int32_t n);
// An actor may not climb: no ladder n, or the ladder is hidden or falling.
bool IsStageLadderFree(const StageGimmickSet* set, int32_t n);
// The ladder's user counter: read, raised and lowered (0 and nothing for
// no ladder; the counter never falls below 0).
int32_t GetStageLadderUsers(const StageGimmickSet* set, int32_t n);
void AddStageLadderUser(const StageGimmickSet* set, int32_t n);
void RemoveStageLadderUser(const StageGimmickSet* set, int32_t n);

// A ladder part's climb line as the officers climb it: the anchor's world
// position is where the climb starts, the top of the part's world box over
// its centre (GetLadderTop) where it ends, and the anchor's up axis (0, 1,
// 0) turned by its world turn, of length 1 and w 0, the ladder's facing.
// `ladder` is the ladder's number (GetStageLadder).
struct StageLadderAnchor {
  hxgl::S_VECTOR4 bottom{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 top{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 axis{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t ladder = -1;
};
// The climb line of a part with an anchor (its locator 0; ladder stays -1).
// False, out untouched, for a part without one, whose anchor has no
// usable turn (a zero or non-finite up axis), or whose anchor does not lie
// below its box top.
bool GetLadderPartAnchor(const StageObjectPart* part, StageLadderAnchor* out);
// Within 500 of the point: over the shown parts (flag 0x4 clear) with an
// anchor of every ladder (only ladders in state 1, a player near, when
// `activeOnly`), the part whose world centre is nearest in x/z, strictly
// closer than 500; its climb line and its ladder's number. False, out
// untouched, when none is.
inline constexpr float kLadderSearchRange = 500.0f;
bool FindNearestLadderEntry(const hxgl::S_VECTOR4* point, const StageGimmickSet* set, bool activeOnly,
                            StageLadderAnchor* out);
// The climb line of ladder n's first part with an anchor (shown or not).
bool GetLadderAnchor(int32_t n, const StageGimmickSet* set, StageLadderAnchor* out);

// The first gimmick in table order in state 2 whose object's position lies
// closer than 500 to the point: its table slot, its object's position and
// its value. The stage keeps no value for an operable gimmick, so the value
// is -1. False, outputs untouched, when none is (any output may be null).
inline constexpr float kOperableGimmickRange = 500.0f;
inline constexpr int32_t kOperableGimmickState = 2;
bool FindOperableGimmickNear(const StageGimmickSet* set, const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* outPosition,
                             int32_t* outIndex, int32_t* outValue);

// The kind of action sequence n; -1 when there is none.
int32_t GetStageActionSequenceKind(const StageGimmickSet* set, int32_t n);
// The centre of action sequence n's object; false (out untouched) without
// one or without an owner.
bool GetStageActionSequenceCentre(const StageGimmickSet* set, int32_t n, hxgl::S_VECTOR4* out);

// --- 2. Ships ---

// HitTest of each ship, harbour and gust in turn until one answers true
// (that one's push is in the outputs); entryId is the object id of the
// part the point stands on (-1 none).
bool HitTestStageShips(const StageGimmickSet* set, hxgl::S_VECTOR4* outForce, hxgl::S_VECTOR4* outCopy,
                       const hxgl::S_VECTOR4* point, const hxgl::S_VECTOR4* vector, int32_t entryId);
// Request 2 applied to entry n of the ships list (only its first four
// entries are addressed this way); true when the gimmick took it. False
// for n outside 0..3 or past the list.
bool RequestShipListEntry(const StageGimmickSet* set, int32_t n);
// The moving ship of object index n has not yet arrived where request 3
// takes it (moving ships are named by object index, as gates are).
bool IsMoveShipBeforeRequest3(const StageGimmickSet* set, int32_t n);
// The moving ship of object index n is in movement state 2 (its voyage's
// movement record; false without one).
bool IsMoveShipSubState2(const StageGimmickSet* set, int32_t n);

// --- 3. Gates (by gate index) ---

// The gate of gate index n.
CGimmickBasic* GetStageGate(const StageGimmickSet* set, int32_t n);
bool ApplyStageGateRequest(const StageGimmickSet* set, int32_t n, int32_t request);
bool IsStageGateRequestDone(const StageGimmickSet* set, int32_t n, int32_t request);
// Close (request 0 at once, 2 moving) and open (request 1 at once, 3
// moving).
bool CloseStageGate(const StageGimmickSet* set, int32_t n, bool atOnce);
bool OpenStageGate(const StageGimmickSet* set, int32_t n, bool atOnce);
// Closed (request 2 done), open (request 3 done), closing (state 1),
// opening (state 3).
bool IsStageGateClosed(const StageGimmickSet* set, int32_t n);
bool IsStageGateOpen(const StageGimmickSet* set, int32_t n);
bool IsStageGateClosing(const StageGimmickSet* set, int32_t n);
bool IsStageGateOpening(const StageGimmickSet* set, int32_t n);
// Closed at once and, with `hold`, held there (request 4); true when both
// succeed.
bool CloseAndHoldStageGate(const StageGimmickSet* set, int32_t n, bool hold);
// Poses a held gate (state 4) by an angle x of a lever or wheel: t =
// clamp((x - pi/2) / (pi/2) + 1, 0, 1), closure acos (t) / (pi/2). True
// when the gate exists (whatever its state); false without one, or when the
// entry is not of the gate family.
bool SetStageGatePosition(const StageGimmickSet* set, int32_t n, float x);

// --- 4. Requests by number ---

// ApplyRequest (4 when on, 0 when off) on every gimmick of the number
// (0..199); true when any succeeded.
bool ApplyLinkedRequest(const StageGimmickSet* set, int32_t number, bool on);

// Requests named by a word of the stage's parameter file (the set's): its
// low 16 bits a number, its high 16 bits a request code (both signed). A
// word index beyond the file's words names number -1 and request -1, which
// reach nothing.
struct StageParamWordRequest {
  int32_t number;
  int32_t request;
};
StageParamWordRequest GetStageParamWordRequest(const StageGimmickSet* set, int32_t w);
// ApplyRequest (request) on every gimmick of the number; true when any
// succeeded.
bool ApplyParamWordRequest(const StageGimmickSet* set, int32_t w);
// Current, previous and maximum durability of every gimmick of the word's
// number = x; true when there was any.
bool SetLinkedGimmickDurability(const StageGimmickSet* set, int32_t w, float x);
// The owner's battle word of every gimmick of the word's number that has an
// owner = value.
void SetLinkedGroupBattleWord(const StageGimmickSet* set, int32_t w, int32_t value);
// IsRequestReached (request) of the first gimmick (in table order) of the
// word's number; false without one.
bool IsLinkedRequestReached(const StageGimmickSet* set, int32_t w);

// --- 5. Durability ---

// The current durability becomes the previous one and falls by the amount,
// not below 0.
void ReduceDurability(CGimmickBasic* gimmick, float amount);
// Battle object `object` (0..39) takes `damage`: every gimmick whose
// object carries that battle word loses it as ReduceDurability does. The
// battle frees the object once the gimmicks report it broken, not here.
// Nothing for a negative object number (the word of an object bound to
// none) or a null set.
void DamageStageObject(const StageGimmickSet* set, int32_t object, float damage);
// The maximum durability of the first gimmick in table order whose object
// carries battle word `object`; false, out untouched, when none does.
bool GetStageObjectMaxDurability(const StageGimmickSet* set, int32_t object, float* out);

// --- 6. The object set's groups and the gusts ---

struct StageObjectSet;

// The durability values of group n's gimmick (0 <= n < groupCount of the
// set): current, previous and maximum; 0 for a group without gimmick, a
// group out of range or no set. The forms without a set ask the active
// object set (GetCurStageSetSlot6).
float GetStageObjectGroupDurability(const StageObjectSet* set, int32_t n);
float GetStageObjectGroupPreviousDurability(const StageObjectSet* set, int32_t n);
float GetStageObjectGroupMaxDurability(const StageObjectSet* set, int32_t n);
float GetStageObjectGroupDurability(int32_t n);
float GetStageObjectGroupPreviousDurability(int32_t n);
float GetStageObjectGroupMaxDurability(int32_t n);

// The heading (radians about the vertical axis, 0 along +Z, in -pi..pi) of
// a group whose definition names gimmick kind 3; 0 for any other group
// (or none, or a rotation that is not a number).
float GetGroupHeading(const StageObjectGroup* group);

// Gimmick n's (table slot 0..511) place: its object's position and the
// rotation matrix of its object's turn (either output may be null). False,
// outputs untouched, for a slot without a gimmick or a gimmick without an
// object.
bool GetGimmickTransform(const StageGimmickSet* set, int32_t n, hxgl::S_VECTOR4* position,
                         hxgl::S_MATRIX44* rotation);
// The yaw of gimmick n's forward axis (+Z through its object's turn) seen
// from above: the angle from +X toward +Z of its shadow on the ground
// (for a level axis asin of its z while its x is not negative), over the
// whole circle in (-pi, pi]. 0 for a slot without a gimmick, a gimmick
// without an object, or a turn that is not a number.
float GetGimmickYaw(const StageGimmickSet* set, int32_t n);

// View 0's camera stands in a blowing gust's box (kind 43 in state 1 with
// its box from the gust table): view 0's reference position
// (GetViewCameraPosition: the camera in the camera modes, else the view's
// player) taken into the gust's frame lies within half the width either
// side and between 0 and the length ahead, bounds included. False for
// another gimmick, a gust without its box, or without the position.
bool IsViewCameraInGust(const CGimmickBasic* gust);
