/*
 * Keeps a grabbed human, the partner, in step with the motion of a source actor until the grab
 * ends. Within an update the human takes the source's frame step, plays its motion at the same
 * frame with a root offset, is put on the grabber and then carried along by the grabber's
 * movement. The seat pair reuses the motion steps through the virtual GetMotionSource, which there
 * gives the owner's rider, but hangs the model on a node of the owner and takes its position from
 * that node. The pair's flags word carries the state between steps: let go, seated, seat chosen.
 */
#include "game/actor/pairs/act_pair_human.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/actor/pairs/pair_bone_ops.h"
#include "game/actor/resource/chara_model_table.h"
#include "game/actor/resource/model_rsc_rows.h"

namespace {

constexpr int32_t kRootBone = 1;
constexpr uint64_t kGrabLetGoInterrupt = 0x20000;  // the human's action asks to be let go
// The whole set is cleared by LetGo. It includes the let-go request 0x20000, so an answered
// request does not stay pending.
constexpr uint64_t kGrabbedActionFlags = 0x40 | 0x100 | 0x200 | 0x400 | 0x800 | 0x10000 | 0x20000;
constexpr uint32_t kDrivenByPair = 0x400 | 0x2000 | 0x8000;  // first status word
constexpr uint32_t kLeftPair = 0x20000;                        // first status word
constexpr uint32_t kStatusHiddenActor = 0x10000;
// Tests compare the masked word with the whole mask, since one bit alone does not count as hidden.
constexpr uint32_t kCulledInBothViews = 0x10 | 0x20;
constexpr uint32_t kShownElsewhere = 0x80;
constexpr float kLetGoZoneRadius = 50.0f;
constexpr float kGroundProbeLift = 100.0f;
constexpr float kHighestGround = 30000.0f;
constexpr float kOccupantSpacing = 50.0f;
constexpr int32_t kOccupantRing = 8;

bool GrabbedStill(CActDataBase* human) {
  return human != nullptr && human->GetAction()->TestActionState(kGrabbedState);
}

// The motion the source plays, when it has at least one frame.
const ActorMotionData* PlayingMotion(CActDataBase* source) {
  // The source may be null, as when a seat's owner has no rider. A non-null result therefore also
  // proves the source non-null, which callers rely on when they read from it afterwards.
  if (source == nullptr) return nullptr;
  CActModuleMotionBase* motion = source->GetMotion();
  const ActorMotionData* data = motion->GetMotion();
  return data != nullptr && motion->GetEndFrame() >= 1.0f ? data : nullptr;
}

// The human's own flags hide it in both views, so no body offset is due.
bool HiddenByOwnFlags(const CActModuleStatusBase* status) {
  const uint32_t first = status->FirstFlags();
  if ((first & (kStatusHiddenActor | kShownElsewhere)) != 0) return true;
  // Culling counts only while the second status word is empty; with a bit set there the body
  // offset is still applied.
  return (first & kCulledInBothViews) == kCulledInBothViews && status->SecondFlags() == 0;
}

hxgl::S_VECTOR4 NodeTranslation(CActModuleModelBase* model, int32_t node) {
  // The fourth row of the node matrix holds the translation.
  const hxgl::S_MATRIX44* m = model->GetNodeMatrix(node);
  return hxgl::S_VECTOR4{m->m[3][0], m->m[3][1], m->m[3][2], 1.0f};
}

// The ground under a point, probed from just above it: the higher of the
// terrain and the collision surfaces inside the stage area, else 0.
float GroundUnder(const hxgl::S_VECTOR4& at) {
  const ActorServices& services = GetActorServices();
  hxgl::S_VECTOR4 probe = at;
  probe.y += kGroundProbeLift;
  // The stage test and both height lookups use the lifted probe, not the point itself.
  if (!services.isInsideStageArea(&probe)) return 0.0f;
  const float height = std::max(services.terrainHeightAt(&probe), services.collisionHeightAt(&probe));
  // Terrain at -20 and collision at 35 give 35; when both lie below zero the result is 0.
  return std::clamp(height, 0.0f, kHighestGround);
}

}  // namespace

// ---------------------------------------------------------------- kind 2

void CActPairLv1PairHuman::Release() {
  if (GrabbedStill(partner)) LetGoOnce();
}

void CActPairLv1PairHuman::LetGoOnce() {
  if ((flags & kGrabPairLetGo) != 0) return;
  // Set before the virtual call, so a further request made during LetGo already stops at the test
  // above.
  flags |= kGrabPairLetGo;
  LetGo();
}

void CActPairLv1PairHuman::SetDefinition(const void* table, uint16_t id) {
  // The table carries no length, so id has to lie within it. A null table clears the definition,
  // which the steps then read as no offset, no turn and a seat step of 0.
  definition = table != nullptr ? static_cast<const AttackObjectDef* const*>(table)[id] : nullptr;
}

bool CActPairLv1PairHuman::MatchesDefinitionGroup(int32_t group) {
  return definition != nullptr && definition->group == group;
}

void CActPairLv1PairHuman::StepPreAction() {
  if (owner == nullptr || partner == nullptr) return;
  if ((partner->GetAction()->actionFlags & kGrabLetGoInterrupt) != 0) LetGoOnce();
  CActDataBase* source = GetMotionSource();
  // This matches only the rate of advance; the motion frame itself is set in StepLateModel.
  if (PlayingMotion(source) != nullptr) partner->GetAction()->frameStep = source->GetAction()->frameStep;
}

void CActPairLv1PairHuman::StepLateModel() {
  if (owner == nullptr || partner == nullptr) return;
  CActDataBase* source = GetMotionSource();
  CActModuleMotionBase* motion = partner->GetMotion();
  if (const ActorMotionData* played = PlayingMotion(source)) {
    // The source's current frame is handed over at each step, so small timing differences cannot
    // add up between the two actors.
    motion->Play(played, source->GetMotion()->GetFrame(false), false);
    motion->SetRootLock(true);
  }
  if (!HiddenByOwnFlags(partner->GetStatus())) {
    const int16_t* t = definition != nullptr ? definition->translation : nullptr;
    const int16_t* r = definition != nullptr ? definition->rotation : nullptr;
    // All-zero values count as no offset, so a definition full of zeros leads to the height fit
    // just as a missing definition does.
    const bool moved = t != nullptr && (t[0] != 0 || t[1] != 0 || t[2] != 0);
    const bool turned = r != nullptr && (r[0] != 0 || r[1] != 0 || r[2] != 0);
    const hxgl::S_VECTOR4 translation =
        moved ? hxgl::S_VECTOR4{float(t[0]), float(t[1]), float(t[2]), 0.0f} : hxgl::S_VECTOR4{0, 0, 0, 0};
    // Filled only when turned is set; both branches that read it require turned.
    hxgl::S_MATRIX44 transform;
    if (turned) {
      // The definition stores whole degrees: 90 becomes about 1.571 radians.
      const hxgl::S_VECTOR4 angles{r[0] * hxgl::kDegToRad, r[1] * hxgl::kDegToRad, r[2] * hxgl::kDegToRad, 0.0f};
      hxgl::MatrixFromEulerPosUnscaled(&transform, &translation, &angles);
    }
    if (moved && turned) {
      AddRootTransform(motion, transform);
    } else if (moved) {
      AddBoneTranslation(motion, translation, kRootBone);
    } else if (turned) {
      AddBoneRotation(motion, transform, kRootBone);
    } else if (IsModelSkeletonReady(partner->GetModel())) {
      // Reached only when the definition neither moves nor turns the body, so an authored offset
      // replaces the fit and the two do not add up.
      FitGrabbedHeight();
    }
  }
  // Runs after the bone offsets, and also for a hidden human that received none.
  partner->GetModel()->RefreshNodeState();
}

void CActPairLv1PairHuman::FitGrabbedHeight() {
  if (partner == nullptr) return;
  CActModuleStatusBase* status = partner->GetStatus();
  // Main-set kinds are built from parts and are looked up by the model of part 0, others by their
  // whole model.
  const int32_t row = IsStatusKindInMainSet(status) ? status->GetModelPartId(0) : status->GetModelId();
  int16_t percent = 0;
  // A body without a row in the table keeps its own height.
  if (!CharaModelHeightPercent(row, &percent)) return;
  const float ratio = static_cast<float>(percent) / 100.0f * partner->GetModel()->GetFactorA();
  float rootHeight = 0.0f;
  CActDataBase* source = GetMotionSource();
  if (const ActorMotionData* played = PlayingMotion(source)) {
    CActModuleMotionBase* sourceMotion = source->GetMotion();
    sourceMotion->SampleRootHeight(&rootHeight, played, sourceMotion->GetFrame(false));
  }
  // With a ratio of 0.9 and a root height of 100 the root goes up by 10; a ratio of 1.1 lowers it
  // by 10. Without a playing motion the root height stays 0 and so does the offset.
  AddBoneTranslation(partner->GetMotion(), hxgl::S_VECTOR4{0.0f, (1.0f - ratio) * rootHeight, 0.0f, 0.0f},
                     kRootBone);
}

void CActPairLv1PairHuman::StepPrePhysics() {
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* at = partner->GetPosition();
  const CActModulePositionBase* grabber = owner->GetPosition();
  at->Position = grabber->Position;
  at->Rotation = grabber->Rotation;
  // The motion is applied to the place just copied from the grabber, so the copy has to come first
  // and the ground lookup last.
  partner->GetMotion()->ApplyToPosition(at);
  at->SetGroundHeight(GroundUnder(at->Position));
}

void CActPairLv1PairHuman::StepFinish() {
  if (owner == nullptr || partner == nullptr) return;
  const CActModulePositionBase* grabber = owner->GetPosition();
  // The grabber's movement since its previous position: from x 100 to x 104 the human is carried 4
  // along x.
  const hxgl::S_VECTOR4 moved{grabber->Position.x - grabber->PreviousPosition.x,
                              grabber->Position.y - grabber->PreviousPosition.y,
                              grabber->Position.z - grabber->PreviousPosition.z, 0.0f};
  CActModulePositionBase* at = partner->GetPosition();
  at->AddMotionOffset(&moved);
  at->Position.x += moved.x;
  at->Position.y += moved.y;
  at->Position.z += moved.z;
  CActModuleModelBase* model = partner->GetModel();
  model->UpdateWorldMatrices(at);
  // The height is read back from the root node, so the matrices must have been updated with the
  // carried position first. Without a ready skeleton the carried height stays.
  if (IsModelSkeletonReady(model)) at->Position.y = NodeTranslation(model, kRootBone).y;
}

void CActPairLv1PairHuman::StepModel() {
  if (owner == nullptr || partner == nullptr) return;
  ShareStatusVisibility(owner->GetStatus(), partner->GetStatus());
  CopyStatusDisplayFlags(partner->GetStatus(), owner->GetStatus());
}

bool CActPairLv1PairHuman::PostUpdate() {
  if (owner == nullptr || partner == nullptr) return true;
  // While bit 0x1 is clear the end tests below are not reached, so a human not yet in the grabbed
  // state does not end the pair.
  if ((flags & 0x1) == 0) {
    partner->GetStatus()->SetFlags(kDrivenByPair, 0);
    return false;
  }
  // A human that has left the state by itself ends the pair without LetGo.
  if (!GrabbedStill(partner)) return true;
  // A missing source also counts as no motion, so a seat pair ends when its operator is gone.
  if (PlayingMotion(GetMotionSource()) != nullptr) return false;
  LetGoOnce();
  return true;
}

void CActPairLv1PairHuman::LetGo() {
  CActDataBase* source = GetMotionSource();
  // The count belongs to the motion source, which for a seat pair is the rider and not the owner.
  // It is not taken below zero.
  if (source != nullptr && source->GetAction()->grabCount > 0) --source->GetAction()->grabCount;
  if (partner == nullptr) return;
  partner->GetAction()->actionFlags &= ~kGrabbedActionFlags;
  partner->GetStatus()->ClearFlags(kDrivenByPair, 0);
  CActModulePositionBase* at = partner->GetPosition();
  hxgl::S_VECTOR4 place = at->Position;
  // A human let go beside a closed zone is put back on the grabber's side.
  if (source != nullptr) {
    const hxgl::S_VECTOR4 from = source->GetPosition()->Position;
    hxgl::S_VECTOR4 moved = place;
    hxgl::S_VECTOR4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    // The query runs from the source to the human. On a hit the corrected x and z are used with
    // the source's height; otherwise the human's own position is set again.
    if (GetActorServices().queryStageZoneAt(&from, &place, kLetGoZoneRadius, &moved, &normal)) {
      place = moved;
      place.y = from.y;
    }
  }
  at->SetPositionFromVector(&place);
  const uint32_t turn = definition != nullptr ? definition->turnFlags : 0;
  float by = 0.0f;
  // The first matching bit wins: left before right before around, so left and right together give
  // a quarter turn left.
  if ((turn & kGrabTurnLeft) != 0) {
    by = hxgl::kHalfPi;
  } else if ((turn & kGrabTurnRight) != 0) {
    by = -hxgl::kHalfPi;
  } else if ((turn & kGrabTurnAround) != 0) {
    by = hxgl::kPi;
  }
  if (by != 0.0f) at->Rotation.y = WrapAngleOnce(at->Rotation.y + by);
}

// --------------------------------------------------------------- kind 17

void CActPairLv2AttachHuman::Setup() {
  if (partner != nullptr) partner->GetStatus()->SetFlags(kLeftPair, 0);
}

void CActPairLv2AttachHuman::Release() {
  // One let-go: the grab count of the operator falls once per grab.
  CActPairLv1PairHuman::Release();
  // A human that left the grab state by itself is not let go, but the
  // ended pair no longer keeps its model on the seat either.
  if (IsAttached()) LeaveSeat();
}

// The seat-chosen bit stays set, so a human seated again after the model returns gets the same
// seat.
void CActPairLv2AttachHuman::LeaveSeat() {
  flags &= ~kSeatPairAttached;
  if (partner != nullptr) partner->GetModel()->AttachModelTo(nullptr, -1);
}

void CActPairLv2AttachHuman::SetLinkValue(int16_t value) {
  seatIndex = value;
  // Kept apart because seatIndex is rewritten when the seat is chosen, while the ring in
  // StepFinish needs the number first handed in.
  firstLinkValue = static_cast<uint32_t>(value);
}

CActDataBase* CActPairLv2AttachHuman::GetMotionSource() {
  return owner != nullptr ? owner->GetStatus()->GetRider() : nullptr;
}

bool CActPairLv2AttachHuman::IsPartner(CActDataBase* actor) {
  if (CActPairBase::IsPartner(actor)) return true;
  CActDataBase* operated = GetMotionSource();
  // Actors are compared by status index, not by address.
  return operated != nullptr && actor != nullptr && operated->GetStatus()->index == actor->GetStatus()->index;
}

int32_t CActPairLv2AttachHuman::GetSeatNode() const {
  if (owner == nullptr) return -1;
  int8_t node = -1;
  if (!ModelRscSeatNode(owner->GetStatus()->GetResourceId(), seatIndex, &node)) return -1;
  return node;
}

void CActPairLv2AttachHuman::StepPostCollision() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* seatModel = owner->GetModel();
  if (IsAttached()) {
    if (seatModel->IsLoaded()) {
      const int32_t node = GetSeatNode();
      // The link is renewed at each step while seated; a missing node leaves it as it was.
      if (node >= 0) partner->GetModel()->AttachModelTo(seatModel, node);
    } else {
      // The seat's model object goes with its model: the human's must not
      // keep hanging on it.
      LeaveSeat();
    }
    return;
  }
  // Seating is tried again at each step until the seat model's skeleton is ready.
  if (!IsModelSkeletonReady(seatModel)) return;
  if ((flags & kSeatPairSeatChosen) == 0) {
    const int32_t row = owner->GetStatus()->GetResourceId();
    int32_t seats = 0;
    for (int32_t column = 0; column < kModelRscSeatCount; ++column) {
      int8_t node = -1;
      if (ModelRscSeatNode(row, column, &node) && node >= 0) ++seats;
    }
    // A row without a seat seats nobody: the human stays by the operator.
    if (seats == 0) return;
    const int32_t step = definition != nullptr ? definition->seatStep : 0;
    // The double remainder keeps the index in range for negative steps: with 4 seats, step 3 from
    // seat 2 gives 1, and step -1 from seat 0 gives 3. The result is used as a column, so the
    // filled columns have to come first in the row.
    seatIndex = ((step + seatIndex) % seats + seats) % seats;
    // Set before the node is checked, since a retry would otherwise add the step again.
    flags |= kSeatPairSeatChosen;
  }
  const int32_t node = GetSeatNode();
  if (node < 0) return;
  partner->GetModel()->AttachModelTo(seatModel, node);
  flags |= kSeatPairAttached;
}

void CActPairLv2AttachHuman::StepFinish() {
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* at = partner->GetPosition();
  // Until the human is seated the node is -1, which places it at the operator instead.
  const int32_t node = IsAttached() ? GetSeatNode() : -1;
  CActDataBase* operated = GetMotionSource();
  if (node >= 0) {
    at->Position = NodeTranslation(owner->GetModel(), node);
  } else if (operated != nullptr) {
    at->Position = operated->GetPosition()->Position;
  } else {
    // Nothing to stand by: the ring below would move the human on by its
    // spacing every frame.
    return;
  }
  // Further occupants stand apart on a ring around the seat.
  if (firstLinkValue >= 2) {
    // Values 0 and 1 stay on the spot. Value 2 gives 45 degrees, about 35.4 along both x and z;
    // value 9 gives angle 0, and value 10 shares the place of 2.
    const float angle = static_cast<float>((firstLinkValue - 1) & (kOccupantRing - 1)) * hxgl::kTwoPi /
                        static_cast<float>(kOccupantRing);
    at->Position.x += kOccupantSpacing * std::sin(angle);
    at->Position.z += kOccupantSpacing * std::cos(angle);
  }
}

void CActPairLv2AttachHuman::StepModel() {
  if (owner == nullptr || partner == nullptr) return;
  CActDataBase* operated = GetMotionSource();
  // Without an operator the seat's own actor decides whether the human is shown.
  const CActModuleStatusBase* shownBy = (operated != nullptr ? operated : owner)->GetStatus();
  const bool hidden = (shownBy->FirstFlags() & kCulledInBothViews) == kCulledInBothViews;
  SetActorCulling(partner->GetStatus(), hidden, hidden);
}

void CActPairLv2AttachHuman::LetGo() {
  CActPairLv1PairHuman::LetGo();
  if (partner == nullptr) return;
  // The attached bit is not touched here; Release clears it through LeaveSeat.
  partner->GetModel()->AttachModelTo(nullptr, -1);
  partner->GetStatus()->SetFlags(kLeftPair, 0);
}
