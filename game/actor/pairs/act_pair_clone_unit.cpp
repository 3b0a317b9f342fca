/*
 * Places and steps cloned and summoned units by their owner: set-up gives the partner its first
 * offset, action or trace, and the later steps move it by the owner's position, motion or recorded
 * samples. A byte record chooses modes, offsets and turns for the direct clone, the mirror clone
 * and the summon, and its bytes mean different things per mode. Set-up also stores a handle of the
 * partner, so that the partner can still be found and deleted after the pair's own link has been
 * cut. Moves made before physics aim at the owner's motion position; a following summon then also
 * takes over the owner's correction in the finish step.
 */
#include "game/actor/pairs/act_pair_clone_unit.h"

// Sections: shared arithmetic, the shared steps, kind 8, kind 9, kind 10,
// kind 11, kind 13.

#include <algorithm>
#include <bit>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/action/act_module_action_mirror_clone.h"
#include "game/actor/action/act_module_action_mot_node_common.h"
#include "game/actor/action/act_module_action_trace_clone.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_clone_unit.h"

namespace {

// One step of a record's turn byte is 5 degrees, held in radians, so 72 steps make a full turn.
constexpr float kTurnStep = 5.0f * hxgl::kDegToRad;
// As a turn byte this value means no turn at all; it is never multiplied by the step.
constexpr uint8_t kNoTurn = 255;
constexpr uint64_t kOwnerEnded = uint64_t{0x40} << 32;       // second action word
constexpr uint64_t kOwnerHistoryHeld = uint64_t{0x8000} << 32;
constexpr int32_t kTraceEndState = 15;
constexpr int32_t kSummonInputState = 20;
constexpr int32_t kSummonMasterKind = 88;
constexpr int32_t kSummonSteeredKind = 89;
constexpr uint32_t kSummonSteerTime = 14400;
constexpr uint32_t kSummonTurned = 0x4000;   // second status word
constexpr uint32_t kMirrorLineLayout = 0x20;  // second status word
constexpr int32_t kLastSummonEffect = 121;
constexpr int32_t kLastMotionId = 4499;

// Both ends belong to the range.
struct MotionClassRange {
  int32_t first, last, motionClass;
};
// FirstMotionOfClass finds class c at index c - 1, so the rows have to stay in class order without
// gaps.
constexpr MotionClassRange kMotionClasses[] = {
    {1541, 1573, 1}, {1574, 1606, 2}, {1607, 1639, 3}, {1640, 1709, 4}, {3000, 3213, 5},
};

// The sum keeps the w of the first operand and ignores the second's, so a position goes first and
// an offset second.
hxgl::S_VECTOR4 Add3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return hxgl::S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}

float Heading(CActDataBase* actor) { return actor->GetPosition()->Rotation.y; }

// A mode-33 summon's heading: the owner's turned by byte 8 (signed steps).
float SummonHeading(CActDataBase* owner, const uint8_t* record) {
  // The byte is signed: 250 reads as -6 and turns the summon by -30 degrees.
  return WrapAngle(Heading(owner) + static_cast<float>(static_cast<int8_t>(record[8])) * kTurnStep);
}

// A missing owner counts as ended, which lets the PostUpdate methods use the owner without a
// further null test once this is false.
bool Ended(CActDataBase* owner) { return owner == nullptr || (owner->GetAction()->actionFlags & kOwnerEnded) != 0; }

// The partner's frame step follows the owner's.
void FollowStepTime(CActModuleActionBase* clone, const CActModuleActionBase* owner) {
  clone->previousStep = clone->frameStep;
  clone->frameStep = owner->frameStep;
}

// The player side 0 or 1 of the owner's trace samples; -1 for none.
int32_t TraceSide(CActDataBase* owner) { return owner->GetStatus()->PlayerSlotFromFlags(); }

// The owner's trace sample `lag` frames back; false when there is none
// (no side, a lag outside 0..19, an entry without a valid motion).
bool ReadLaggedSample(CActDataBase* owner, int32_t lag, TraceRecord* out) {
  const ActorManager* manager = GetActorManager();
  const int32_t side = TraceSide(owner);
  // Without a player side there is no row of samples to read, so -1 must not reach
  // ReadTraceRecord.
  if (manager == nullptr || side < 0) return false;
  return ReadTraceRecord(side, lag, manager, out);
}

// A trace sample keeps x, y, z, heading and frame as float bit patterns.
float SampleFloat(const TraceRecord& record, int32_t word) { return std::bit_cast<float>(record.words[word]); }

// The mirror clone's number, given at its spawn; 0 for any other status.
int32_t CloneNumber(CActDataBase* clone) {
  const auto* status = dynamic_cast<const CActModuleStatusCloneUnit*>(clone->GetStatus());
  // Negative numbers become 0, since the mirror layouts count clones from 0 upwards.
  return status != nullptr ? std::max(status->requestWords[0], 0) : 0;
}

}  // namespace

// --------------------------------------------------------- shared arithmetic

int32_t GetMotionClass(int32_t motionId) {
  // Numbers between or outside the ranges give class 0, for example 2000, which lies between
  // classes 4 and 5.
  for (const MotionClassRange& range : kMotionClasses) {
    if (motionId >= range.first && motionId <= range.last) return range.motionClass;
  }
  return 0;
}

int32_t FirstMotionOfClass(int32_t motionClass) {
  // Class 5 has a range but no start motion here, and class 0 has no row; both give -1, which
  // callers take as no restart. Class 2 gives 1574.
  if (motionClass < 1 || motionClass > 4) return -1;
  return kMotionClasses[motionClass - 1].first;
}

hxgl::S_VECTOR4 TurnAboutY(const hxgl::S_VECTOR4& v, float angle) {
  hxgl::S_VECTOR4 out;
  RotateVectorAboutY(&out, &v, angle);
  return out;
}

// The three bytes are unsigned and unscaled, so before the turn the offset can't point to a
// negative side. A null record gives no offset.
hxgl::S_VECTOR4 ComputeCloneOffset(const uint8_t* record, float heading) {
  if (record == nullptr) return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 v{static_cast<float>(record[kCloneOffsetByte]), static_cast<float>(record[kCloneOffsetByte + 1]),
                          static_cast<float>(record[kCloneOffsetByte + 2]), 0.0f};
  return TurnAboutY(v, heading);
}

// The result is zeroed first, so it is defined even when false is returned for a null record or an
// unknown mode.
bool ComputeSummonOffset(const uint8_t* record, float heading, hxgl::S_VECTOR4* out) {
  *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  if (record == nullptr) return false;
  // Signed, unlike the clone offset: a byte of 254 reads as -2, which is -20 units in mode 33.
  const auto at = [record](int32_t byte) { return static_cast<float>(static_cast<int8_t>(record[byte])); };
  hxgl::S_VECTOR4 v{};
  switch (record[kSummonModeByte]) {
    case 23:
    case 24: v = hxgl::S_VECTOR4{5.0f * at(8), 5.0f * at(9), 5.0f * at(10), 0.0f}; break;
    // This mode has no height byte and counts in tens; modes 23 and 24 give all three axes in
    // fives.
    case 33: v = hxgl::S_VECTOR4{10.0f * at(6), 0.0f, 10.0f * at(7), 0.0f}; break;
    default: return false;
  }
  *out = TurnAboutY(v, heading);
  return true;
}

// When false is returned, `place` and `placedHeading` are untouched, so the caller must not use
// them. `n` counts from 0, `frame` is the clone's own action time.
bool MirrorPlacement(const uint8_t* record, const hxgl::S_VECTOR4& base, float heading, int32_t n, float frame,
                     hxgl::S_VECTOR4* place, float* placedHeading) {
  if (record == nullptr) return false;
  float a = static_cast<float>(record[kMirrorAngleByte]) * hxgl::kDegToRad;
  const float distance = static_cast<float>(record[kMirrorDistanceByte]);
  const bool even = (n & 1) == 0;
  switch (record[kMirrorLayoutByte]) {
    case 0: {  // a ring ahead of the owner, each clone one step further round
      const hxgl::S_VECTOR4 v = TurnAboutY(hxgl::S_VECTOR4{0.0f, 0.0f, 5.0f * distance, 0.0f}, heading);
      // The ring's centre lies five distances ahead, and the vector back to the owner is turned
      // round it. With distance 10 and an angle byte of 90, clone 0 stands a quarter turn round a
      // ring of radius 50, and clone 3, at 360 degrees, is back on the owner. Turning the heading
      // by the same angle makes each clone face the centre.
      const float angle = static_cast<float>(n + 1) * a;
      const hxgl::S_VECTOR4 back = TurnAboutY(hxgl::S_VECTOR4{-v.x, -v.y, -v.z, 0.0f}, angle);
      *place = Add3(Add3(base, v), back);
      *placedHeading = heading + angle;
      return true;
    }
    case 1: {  // a fan behind the owner that opens over the opening time
      const float opening = static_cast<float>(record[kMirrorOpeningByte]);
      // No opening time: the fan stands open at once.
      const float share = opening > 0.0f ? std::clamp(frame / opening, 0.0f, 1.0f) : 1.0f;
      // An angle byte of 40 with opening time 20 gives 10 degrees at frame 5, and the full 40 from
      // frame 20 on.
      a *= share;
      // The centre of this turn lies one distance behind the owner. At angle 0 the way back
      // cancels the way there, so the closed fan has all clones on the owner's place.
      const hxgl::S_VECTOR4 v = TurnAboutY(hxgl::S_VECTOR4{0.0f, 0.0f, -distance, 0.0f}, heading);
      // Clones go in pairs, even numbers to one side and odd ones to the other: 0 to 3 stand at
      // +a, -a, +2a and -2a.
      const float k = static_cast<float>((n >> 1) + 1);
      const float angle = even ? k * a : -k * a;
      const hxgl::S_VECTOR4 back = TurnAboutY(hxgl::S_VECTOR4{-v.x, -v.y, -v.z, 0.0f}, angle);
      *place = Add3(Add3(base, v), back);
      *placedHeading = heading + angle;
      return true;
    }
    case 2: {  // a line through the owner, swept by the clone's frame
      const float sweep = frame * static_cast<float>(record[kMirrorSweepByte]);
      const float k = static_cast<float>((n >> 1) + 1);
      // Each pair starts on opposite sides and moves towards the owner and beyond, as nothing
      // stops the sweep. With distance 50 and sweep byte 2, clones 0 and 1 stand at -30 and 30 at
      // frame 10, and both cross the owner at frame 25.
      const float x = even ? -k * distance + sweep : k * distance - sweep;
      // The line is laid along z, turned by the record's angle, then by the heading, so the angle
      // is measured from the owner's facing.
      const hxgl::S_VECTOR4 along = TurnAboutY(TurnAboutY(hxgl::S_VECTOR4{0.0f, 0.0f, x, 0.0f}, a), heading);
      *place = Add3(base, along);
      *placedHeading = heading;
      return true;
    }
    default: return false;
  }
}

// ----------------------------------------------------------- the shared steps

bool CActPairCloneBase::TakePartner() {
  // False tells a Setup to stop, so callers need no null tests of their own afterwards. The handle
  // is what DeletePartner relies on later.
  if (owner == nullptr || partner == nullptr) return false;
  partnerHandle = MakeActorHandle(partner);
  return true;
}

void CActPairCloneBase::DeletePartner(bool dropMasterInput) {
  const uint32_t handle = partnerHandle;
  // Forgotten before anything can return, so one handle is not used for two deletions.
  partnerHandle = 0xFFFFFFFFu;
  ActorManager* manager = GetActorManager();
  // The handle is checked before its low 24 bits are used as a slot number, because by now the
  // slot may hold a different actor.
  if (manager == nullptr || !IsActorHandleAlive(handle)) return;
  // The slot the handle names: the pair's own link may already be cut.
  CActDataBase* clone = manager->actors[handle & 0xFFFFFFu];
  if (clone == nullptr) return;
  // For partners that were given the owner's input as their master: the link is cut before the
  // actor is deleted.
  if (dropMasterInput) clone->GetInput()->ClearMasterInput();
  DeleteActor(clone, false, false);
}

// The way still to go is measured from the partner's motion position, but added to both that
// offset and Position, so the two stay in step. With `flat` the height is left out and the partner
// keeps its own. The owner's whole rotation is taken over as well.
void CActPairCloneBase::MoveToTarget(const hxgl::S_VECTOR4& target, bool flat) {
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* position = partner->GetPosition();
  const hxgl::S_VECTOR4 from = *position->GetMotionPosition();
  hxgl::S_VECTOR4 d{target.x - from.x, flat ? 0.0f : target.y - from.y, target.z - from.z, 0.0f};
  position->AddMotionOffset(&d);
  position->Position = Add3(position->Position, d);
  position->Rotation = owner->GetPosition()->Rotation;
}

// Hands on what changed the owner's position after its pre-collision point: an owner moved from x
// 10 to x 12 shifts the partner by 2 as well. The shift is relative, so the partner's own place is
// kept.
void CActPairCloneBase::OwnerCorrection() {
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* from = owner->GetPosition();
  const hxgl::S_VECTOR4 settled = *from->GetPreCollisionPosition();
  hxgl::S_VECTOR4 d{from->Position.x - settled.x, from->Position.y - settled.y, from->Position.z - settled.z, 0.0f};
  CActModulePositionBase* position = partner->GetPosition();
  position->AddMotionOffset(&d);
  position->Position = Add3(position->Position, d);
  position->Rotation = from->Rotation;
  // The position changed after the usual moves, so the world matrices have to be made again from
  // it.
  partner->GetModel()->UpdateWorldMatrices(position);
}

// -------------------------------------------------------------------- kind 8

void CActPairLv1CloneUnit::Setup() {
  if (owner == nullptr || partner == nullptr) return;
  partner->GetInput()->SetMasterInput(owner->GetInput());
  TakePartner();
  CActModulePositionBase* position = partner->GetPosition();
  hxgl::S_VECTOR4 v = ComputeCloneOffset(source, Heading(owner));
  position->AddMotionOffset(&v);
  position->Position = Add3(position->Position, v);
  const uint8_t turn = source != nullptr ? source[kCloneTurnByte] : kNoTurn;
  // A turn byte of 18 turns the clone by 90 degrees from the heading it was spawned with; 255, or
  // no record, leaves that heading.
  const float by = turn == kNoTurn ? 0.0f : static_cast<float>(turn) * kTurnStep;
  position->Rotation.y = WrapAngle(position->Rotation.y + by);
  // Remembered because PostUpdate ends the pair when the owner leaves this class.
  motionClass = GetMotionClass(owner->GetAction()->GetNodeId());
  const int32_t first = FirstMotionOfClass(motionClass);
  auto* action = dynamic_cast<CActModuleActionMotNodeCommon*>(partner->GetAction());
  // Class 0 or 5 has no start motion, so the clone then stays in the action it already has.
  if (first >= 0 && action != nullptr) {
    // Back to the start of the class: the clone's own action history ends
    // here, its node tables stay.
    action->actionFlags = 0;
    action->counter = 0;
    action->transition = nullptr;
    action->EnterNode(first);
  }
}

void CActPairLv1CloneUnit::StepPrePhysics() {
  // Follow mode 1 places the clone once, at set-up, and then leaves it to its own movement.
  // Without a record the clone is kept on the owner with no offset.
  if (owner == nullptr || (source != nullptr && source[kCloneFollowModeByte] == 1)) return;
  const hxgl::S_VECTOR4 base = *owner->GetPosition()->GetMotionPosition();
  MoveToTarget(Add3(base, ComputeCloneOffset(source, Heading(owner))), false);
}

bool CActPairLv1CloneUnit::PostUpdate() {
  if (Ended(owner)) return true;
  const int32_t now = GetMotionClass(owner->GetAction()->GetNodeId());
  // A change into class 5 is tolerated. A pair set up at motion 1545 (class 1) goes on through
  // 3010 but is over at 1580, which is class 2, and also at a motion of no class.
  return now != motionClass && now != 5;
}

// -------------------------------------------------------------------- kind 9

void CActPairLv1CloneUnitTrace::Setup() {
  if (!TakePartner()) return;
  auto* trace = dynamic_cast<CActModuleActionTraceClone*>(partner->GetAction());
  if (trace == nullptr) return;
  CActModuleActionBase* from = owner->GetAction();
  const float frame = std::max(from->actionTime, 0.0f);
  // `source` is a record's address kept as a number. With a record, the span is scaled by the
  // owner's step at this moment and that step is taken just once; with 0, StepAction keeps
  // following the owner instead.
  if (source != 0) {
    span *= from->frameStep;
    trace->traceRecord = reinterpret_cast<const uint8_t*>(source);
    FollowStepTime(trace, from);
  }
  trace->status = partner->GetStatus();
  BeginTrace(trace, static_cast<uint32_t>(from->GetNodeId()), frame, delay, span);
  const auto* nodes = dynamic_cast<const CActModuleActionMotNodeCommon*>(from);
  // An owner whose action has no motion nodes leaves the trace without a node.
  trace->node = nodes != nullptr ? nodes->currentNode : nullptr;
}

// A trace with a record keeps the step it took at set-up, so a later change of the owner's speed
// does not reach it.
void CActPairLv1CloneUnitTrace::StepAction() {
  if (source != 0 || owner == nullptr || partner == nullptr) return;
  FollowStepTime(partner->GetAction(), owner->GetAction());
}

bool CActPairLv1CloneUnitTrace::PostUpdate() {
  if (Ended(owner)) return true;
  // A trace with a record is also over once the owner's action tests true for state 15; one
  // without ends with the owner alone.
  return source != 0 && owner->GetAction()->TestActionState(kTraceEndState);
}

// ------------------------------------------------------------------- kind 10

void CActPairLv1CloneUnitTraceRecycle::SetLinkValue(int16_t value) {
  // A lag outside the samples would read past them: it is not taken.
  if (value >= 0 && value < kTraceLagCount) lag = value;
}

void CActPairLv1CloneUnitTraceRecycle::Setup() {
  if (!TakePartner()) return;
  auto* trace = dynamic_cast<CActModuleActionTraceClone*>(partner->GetAction());
  if (trace == nullptr) return;
  FollowStepTime(trace, owner->GetAction());
  trace->actionFlags |= kTraceFrozen;
  // Clones closer to the owner fade longer: with 20 samples, lag 5 gives 15 and lag 19 gives 1. A
  // negative lag gives 0.
  const float length = lag >= 0 ? static_cast<float>(kTraceLagCount - lag) : 0.0f;
  trace->fadeDuration = length;
  trace->fadeLeft = length;
}

void CActPairLv1CloneUnitTraceRecycle::StepAction() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleStatusBase* status = partner->GetStatus();
  TraceRecord sample{};
  const bool valid = ReadLaggedSample(owner, lag, &sample);
  const int32_t motionId = sample.words[4];
  auto* trace = dynamic_cast<CActModuleActionTraceClone*>(partner->GetAction());
  // Hidden rather than deleted, since a later step may find a usable sample again. The held flag
  // on the owner hides the clone even when its sample is valid.
  if (!valid || motionId == 0 || (owner->GetAction()->actionFlags & kOwnerHistoryHeld) != 0 || trace == nullptr) {
    status->SetFlags(kCloneHiddenFlags, 0);
    return;
  }
  const auto* nodes = dynamic_cast<const CActModuleActionMotNodeCommon*>(owner->GetAction());
  // The motion number comes from the past but the node is looked up in the owner's present tables,
  // so it need not be the owner's current node.
  trace->node = nodes != nullptr ? FindNodeBody(nodes, motionId) : nullptr;
  trace->motionId = static_cast<uint32_t>(motionId);
  trace->actionTime = SampleFloat(sample, 5);
  status->ClearFlags(kCloneHiddenFlags, 0);
}

void CActPairLv1CloneUnitTraceRecycle::StepPrePhysics() {
  if (owner == nullptr || partner == nullptr) return;
  TraceRecord sample{};
  // Without a sample, or with a motion number above 4499, the clone stays where the last step put
  // it.
  if (!ReadLaggedSample(owner, lag, &sample) || sample.words[4] > kLastMotionId) return;
  CActModulePositionBase* position = partner->GetPosition();
  const hxgl::S_VECTOR4 at{SampleFloat(sample, 0), SampleFloat(sample, 1), SampleFloat(sample, 2), 1.0f};
  position->SetPositionFromVector(&at);
  // Samples hold just a heading, so pitch and roll are not touched.
  position->Rotation.y = WrapAngle(SampleFloat(sample, 3));
}

// ------------------------------------------------------------------- kind 11

void CActPairLv1CloneUnitMirror::Setup() {
  if (!TakePartner()) return;
  // Set before the record is tested, so a mirror clone without a record gets its root lock too.
  partner->GetMotion()->flags |= CActModuleMotionBase::kRootLock;
  auto* mirror = dynamic_cast<CActModuleActionMirrorClone*>(partner->GetAction());
  if (source == nullptr) return;
  // Low byte first: bytes 0x2C and 0x01 make 300.
  const uint16_t start = static_cast<uint16_t>(source[kMirrorStartValueByte] | (source[kMirrorStartValueByte + 1] << 8));
  if (mirror != nullptr) SetMirrorClone(mirror, start, mirror->actionTime);
  if (source[kMirrorLayoutByte] == 2) partner->GetStatus()->SetFlags(0, kMirrorLineLayout);
}

void CActPairLv1CloneUnitMirror::StepAction() {
  // The line layout is left out: its clones are not restarted when the owner changes action.
  if (owner == nullptr || partner == nullptr || source == nullptr || source[kMirrorLayoutByte] == 2) return;
  auto* mirror = dynamic_cast<CActModuleActionMirrorClone*>(partner->GetAction());
  if (mirror == nullptr) return;
  const int32_t number = owner->GetAction()->GetNodeId();
  // The stored number makes the restart a single event per change of the owner's node instead of
  // one at each step.
  if (number == mirror->storedActionNumber) return;
  mirror->actionFlags |= kMirrorRestart;
  mirror->storedActionNumber = number;
}

// The clone's pose is the owner's, copied over at each of these steps; its own action time still
// drives its placement.
void CActPairLv1CloneUnitMirror::StepLateModel() {
  if (owner == nullptr || partner == nullptr) return;
  owner->GetMotion()->CopyToMotion(partner->GetMotion());
}

void CActPairLv1CloneUnitMirror::StepPrePhysics() {
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* from = owner->GetPosition();
  const hxgl::S_VECTOR4 base = *from->GetMotionPosition();
  hxgl::S_VECTOR4 place{};
  float heading = 0.0f;
  // The clone's number picks its place in the layout and its own action time opens or sweeps it.
  // An unknown layout or no record leaves the clone where it is.
  if (!MirrorPlacement(source, base, from->Rotation.y, CloneNumber(partner), partner->GetAction()->actionTime, &place,
                       &heading)) {
    return;
  }
  place.w = base.w;
  CActModulePositionBase* position = partner->GetPosition();
  position->SetPositionFromVector(&place);
  // Pitch and roll come from the owner; the heading is then replaced by the one the layout worked
  // out.
  position->Rotation = from->Rotation;
  position->Rotation.y = heading;
  // Comes last, because it works on the position just set.
  partner->GetMotion()->ApplyToPosition(position);
}

bool CActPairLv1CloneUnitMirror::PostUpdate() { return Ended(owner); }

// ------------------------------------------------------------------- kind 13

bool CActPairLv1SummonUnit::Follows() const {
  // The byte depends on the mode. In mode 33 byte 6 is part of the offset, so the follow switch
  // sits in byte 12 there.
  if (source == nullptr) return false;
  switch (source[kSummonModeByte]) {
    case 23:
    case 24: return source[6] == 1;
    case 33: return source[12] == 1;
    default: return false;
  }
}

void CActPairLv1SummonUnit::Setup() {
  if (!TakePartner()) return;
  CActModulePositionBase* position = partner->GetPosition();
  hxgl::S_VECTOR4 v{};
  // An unknown mode or no record skips the move and leaves the summon at its spawn place.
  if (ComputeSummonOffset(source, Heading(owner), &v)) {
    position->AddMotionOffset(&v);
    position->Position = Add3(position->Position, v);
  }
  if (source == nullptr || source[kSummonModeByte] != 33) return;
  // Kind 88 is tied to the owner's input for good here, while kind 89 gets copies of it in
  // StepPreAction.
  if (partner->GetStatus()->kind == kSummonMasterKind) partner->GetInput()->SetMasterInput(owner->GetInput());
  position->Rotation = owner->GetPosition()->Rotation;
  position->Rotation.y = SummonHeading(owner, source);
  partner->GetStatus()->SetFlags(0, kSummonTurned);
}

void CActPairLv1SummonUnit::StepPreAction() {
  if (owner == nullptr || partner == nullptr || partner->GetStatus()->kind != kSummonSteeredKind) return;
  // Input is passed on just while the owner's action is in state 20; outside it nothing is written
  // to the summon's input.
  if (!owner->GetAction()->TestActionState(kSummonInputState)) return;
  CActModuleInputBase* from = owner->GetInput();
  CActModuleInputBase* to = partner->GetInput();
  to->SetDirection(from->GetDirection(), kSummonSteerTime);
  to->SetInputWord(from->GetInputWord());
}

void CActPairLv1SummonUnit::StepAction() {
  if ((flags & 0x1u) != 0) return;
  // Marks the step as done before the other tests, so the effect gets one chance, at the first
  // step, and is not tried again if a test fails.
  flags |= 0x1u;
  if (owner == nullptr || partner == nullptr || source == nullptr || source[kSummonModeByte] != 33) return;
  const int32_t entry = source[10];
  // Entries 0 to 121 name an effect; a higher byte means none.
  if (entry > kLastSummonEffect) return;
  // Along the owner's pitch, turned to the summoned unit's heading.
  hxgl::S_VECTOR4 angles = owner->GetPosition()->Rotation;
  angles.y = SummonHeading(owner, source);
  const hxgl::S_VECTOR4 direction = InitRotationToward(angles);
  GetActorServices().spawnPairEffectDirected(entry, &direction, &partner->GetPosition()->Position, partner, owner);
}

void CActPairLv1SummonUnit::StepPrePhysics() {
  if (owner == nullptr || !Follows()) return;
  hxgl::S_VECTOR4 v{};
  if (!ComputeSummonOffset(source, Heading(owner), &v)) return;
  // Moved flat, so the summon's height is not pulled along when the owner's changes.
  MoveToTarget(Add3(*owner->GetPosition()->GetMotionPosition(), v), true);
}

// Followers were aimed at the owner's motion position before physics, so what moved the owner
// afterwards has to be handed on to them here. Other summons keep their own result.
void CActPairLv1SummonUnit::StepFinish() {
  if (Follows()) OwnerCorrection();
}
