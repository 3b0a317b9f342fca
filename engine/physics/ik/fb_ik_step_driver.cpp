// The step motion driver.
//
//   1. Helpers.
//   2. Segments and the ease ramp.
//   3. Start: planning the targets and the segments.
//   4. Advance.
//   5. Evaluate and the body bone targets.

#include "engine/physics/ik/fb_ik_step_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar_math.h"
#include "engine/physics/ik/fb_ik_joint.h"
#include "engine/physics/ik/fb_ik_link.h"
#include "engine/physics/ik/fb_ik_link_tree.h"

namespace hxgl {
namespace {

// --- 1. Helpers ---

// A centre of mass nearer the staying foot than this share of the way to
// the other foot has shifted.
constexpr float kStepShiftedShare = 0.6f;
// The share of a turn in place with equal (or no) foot travel.
constexpr float kStepEqualShare = 0.55f;
// The trunk and extra bones' windows, as shares of the window scale.
constexpr float kStepTrunk0Window[2] = {-0.2f, 0.5f};
// Times the window scale of 8 this is 3.2, the half-width of the four windows built from it while
// the blend weight is 0.
constexpr float kStepBodyWindowBase = 0.4f;

const S_VECTOR4 kStepIdentity = {0.0f, 0.0f, 0.0f, 1.0f};
const S_VECTOR4 kStepUp = {0.0f, 1.0f, 0.0f, 0.0f};

// StepSub, StepAdd and StepScale work on all four components, so w takes part in sums and scales;
// StepFlat clears just y.
S_VECTOR4 StepSub(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
S_VECTOR4 StepAdd(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
S_VECTOR4 StepScale(const S_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
S_VECTOR4 StepFlat(const S_VECTOR4& v) { return {v.x, 0.0f, v.z, v.w}; }
float StepDot(const S_VECTOR4& a, const S_VECTOR4& b) { return Vec3Dot(&a, &b); }
// v / |v| over x, y, z (w 0); zero when v is too short to have a direction.
S_VECTOR4 StepDirection(const S_VECTOR4& v) {
  const float length = Vec3Length(&v);
  // The negated test also sends a NaN length down the zero path.
  if (!(length >= kSmallLength)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length, 0.0f};
}
S_VECTOR4 StepAboutUp(float angle) {
  S_VECTOR4 q;
  QuatFromAxisAngle(&q, &kStepUp, angle);
  return q;
}
// p + q (v - p): v turned about the vertical line through p.
S_VECTOR4 StepTurnAbout(const S_VECTOR4& q, const S_VECTOR4& p, const S_VECTOR4& v) {
  // Turning the offset from p keeps p itself fixed; w is taken from v because the subtraction has
  // changed it.
  S_VECTOR4 out = FbIkRotate(q, StepSub(v, p));
  out = {p.x + out.x, p.y + out.y, p.z + out.z, v.w};
  return out;
}

// The bone of a link of the state's tree, or -1.
int32_t StepLinkBone(CFbIkLinkTree* tree, int32_t link) {
  const CFbIkLink* l = tree != nullptr ? tree->GetLink(link) : nullptr;
  return l != nullptr ? l->bone : -1;
}
const S_BONE_TRANSFORM* StepBoneFrame(const FbIkStepState* state, int32_t link) {
  return state->pose != nullptr ? state->pose->GetWorldTransform(StepLinkBone(state->tree, link))
                                : nullptr;
}
S_VECTOR4 StepCom(FbIkStepState* state) { return state->tree->ComputeWeightedCenter(); }

// The normal distribution's mass between lo and hi at the profile's
// deviation.
float StepMass(const FbIkStepState* state, float lo, float hi) {
  return NormalProbabilityBetween(lo, hi, 0.0f, state->deviation);
}

}  // namespace

// --- 2. Segments and the ease ramp ---

S_VECTOR4 FbIkStepSegmentPoint(const FbIkStepSegment* segment, float u) {
  // A rational quadratic Bezier: the three weighted shares are divided by their sum, so they add
  // up to 1. With end weights of 1, w1 = 2 and u = 0.5 they are 0.25, 1 and 0.25 over 1.5, so the
  // control point gets two thirds; w1 = 0 gives the straight chord.
  const float v = 1.0f - u;
  const float a = v * v * segment->w0;
  const float b = 2.0f * u * v * segment->w1;
  const float c = u * u * segment->w2;
  const float sum = a + b + c;
  S_VECTOR4 p = StepAdd(StepAdd(StepScale(segment->start, a), StepScale(segment->control, b)),
                        StepScale(segment->end, c));
  return StepScale(p, 1.0f / sum);
}

void FbIkStepSegmentInit(FbIkStepSegment* segment, const FbIkStepSegmentParams* params) {
  segment->control = params->control;
  segment->start = params->start;
  segment->end = params->end;
  segment->time = 0.0f;
  segment->w0 = 1.0f;
  segment->w2 = 1.0f;
  segment->direction = StepDirection(StepSub(params->start, params->control));
  segment->duration = params->duration;
  segment->w1 = params->w1;
  // Lets an evaluation made before the first advance aim at the start of the curve.
  segment->current = params->start;
}

void FbIkStepSegmentAdvance(FbIkStepSegment* segment, float dt) {
  // Time stops at the duration, so u stays at or below 1 and an overlong last step lands on the
  // end point.
  segment->time = std::min(segment->time + dt, segment->duration);
  // A segment of no duration is over as soon as it begins.
  const float u = segment->duration > 0.0f ? segment->time / segment->duration : 1.0f;
  segment->current = FbIkStepSegmentPoint(segment, u);
}

// The ramp rises from 0 at x = a, the window's negative start. Up to m = a / 2 it is a parabola,
// after that the normal mass from m plus the parabola's end value, -a pdf / 4. Value and slope
// (pdf) agree at m, so there is no jump in speed. With a = -2.4 and s = 1.7, m is -1.2, pdf about
// 0.183 and the ramp there about 0.110. a must not be 0, since the parabola divides by it.
float FbIkStepEaseRamp(float x, float a, float s) {
  const float m = 0.5f * a;
  const float pdf = std::exp(-(m * m) / (2.0f * s * s)) / (s * std::sqrt(2.0f * kPi));
  if (x <= m) return -pdf * (x - a) * (x - a) / a;
  return NormalProbabilityBetween(m, x, 0.0f, s) - a * pdf / 4.0f;
}

// Splits the step so that both feet reach the same peak speed, given that the first one lifts at
// startThreshold and uses the rest of its segment. With the equal windows set by FbIkStepStart
// this reduces to (l1 + 0.1 l2) / (l1 + l2): travels of 0.3 and 0.1 give 0.775, equal ones 0.55,
// the value of kStepEqualShare.
float FbIkStepComputedShare(const FbIkStepState* state, float l1, float l2) {
  const float w1 = state->window0[1] - state->window0[0];
  const float w2 = state->window1[1] - state->window1[0];
  const float f1 = FbIkStepEaseRamp(state->window0[1], state->window0[0], state->deviation);
  const float f2 = FbIkStepEaseRamp(state->window1[1], state->window1[0], state->deviation);
  const float whole = w1 * f2 * l1 + w2 * f1 * l2;
  // Neither foot travels: the share of equal travel rather than 0 / 0.
  if (!(whole > 0.0f)) return kStepEqualShare;
  return (w1 * f2 * l1 + state->startThreshold * w2 * f1 * l2) / whole;
}

// --- 3. Start ---

void FbIkStepConstruct(FbIkStepState* state) {
  *state = FbIkStepState{};
  state->phase = FB_IK_STEP_PHASE_IDLE;
  state->accumulatedHeading = kStepIdentity;
  state->stepHeading = kStepIdentity;
  // Each foot has three rotations: start, middle and end of the step.
  for (S_VECTOR4* q : {state->footARotation, state->footBRotation}) {
    for (int32_t i = 0; i < 3; ++i) q[i] = kStepIdentity;
  }
}

namespace {

// The part of the turn the feet can take before they spread wider than the
// maximum angle apart.
float StepTurnCorrection(const FbIkStepState* state, float turn, float maxSpread) {
  // Each foot's heading is its local x axis laid flat, and the spread is the unsigned angle
  // between the two headings.
  const S_VECTOR4 x = {1.0f, 0.0f, 0.0f, 0.0f};
  const S_VECTOR4 fa = StepFlat(FbIkRotate(state->footARotation[0], x));
  const S_VECTOR4 fb = StepFlat(FbIkRotate(state->footBRotation[0], x));
  const float la = Vec3Length(&fa);
  const float lb = Vec3Length(&fb);
  float spread = 0.0f;
  // An axis that points straight up or down has no heading; the spread then counts as 0. The clamp
  // keeps rounding from pushing the cosine outside the domain of acos.
  if (la > kSmallLength && lb > kSmallLength) {
    spread = std::acos(std::clamp(StepDot(fa, fb) / (la * lb), -1.0f, 1.0f));
  }
  // Works on magnitudes and puts the sign back at the end. A turn of -1.2 with a limit of 1.0 and
  // a spread of 0.3 gives -0.7; feet already at the limit give 0.
  const float result = std::min(std::fabs(turn), std::max(std::fabs(maxSpread) - spread, 0.0f));
  return turn < 0.0f ? -result : result;
}

// Fills the start and end poses of both feet and of the centre of mass, and picks the moving foot.
// StepStartSegments and FbIkStepEvaluate read them afterwards.
void StepPlanTargets(const FbIkStepRequest* request, FbIkStepState* state) {
  if (request->continueStep != 0) {
    // stepHeading is the turn that the last FbIkStepBodyBoneTarget call had reached. It is folded
    // in here, before the new step overwrites it, and normalizing stops drift over a long chain of
    // steps.
    S_VECTOR4 heading = FbIkQuatMul(state->stepHeading, state->accumulatedHeading);
    Vec4Normalize(&state->accumulatedHeading, &heading);
    // A continued step starts from the previous step's planned ends, not from the bones, so any
    // lag of the pose behind its targets does not build up.
    state->footARotation[0] = state->footARotation[2];
    state->footBRotation[0] = state->footBRotation[2];
    state->footAPosition[0] = state->footAPosition[1];
    state->footBPosition[0] = state->footBPosition[1];
  } else {
    state->accumulatedHeading = kStepIdentity;
    const S_BONE_TRANSFORM* a = StepBoneFrame(state, state->footA);
    const S_BONE_TRANSFORM* b = StepBoneFrame(state, state->footB);
    state->footARotation[0] = a->rotation;
    state->footBRotation[0] = b->rotation;
    // Foot positions are those of the ground point, the bone's origin plus its turned offset;
    // FbIkStepEvaluate measures the current foot the same way.
    state->footAPosition[0] =
        StepAdd(a->translation, FbIkRotate(a->rotation, state->footGroundOffset));
    state->footBPosition[0] =
        StepAdd(b->translation, FbIkRotate(b->rotation, state->footGroundOffset));
  }
  const S_VECTOR4 com = StepCom(state);
  const float turn = request->turnAngle;
  const S_VECTOR4 q = StepAboutUp(turn);
  state->pivot = request->mode != FB_IK_STEP_TURN_IN_PLACE ? 1 : 0;
  const S_VECTOR4& aStart = state->footARotation[0];
  const S_VECTOR4& bStart = state->footBRotation[0];
  if (state->pivot == 0) {
    // A nonzero side means that foot A is the moving one. A positive turn in place starts with A,
    // any other with B.
    state->side = turn > 0.0f ? 1 : 0;
    state->comPosition[0] = state->comPosition[1] = com;
    // Only the foot that moves first turns during the first segment, and by no more than the
    // spread limit allows. It makes up the rest in the second segment, while the other foot takes
    // its whole turn.
    const S_VECTOR4 r = StepAboutUp(StepTurnCorrection(state, turn, request->maxFootSpread));
    state->footARotation[1] = state->side != 0 ? FbIkQuatMul(r, aStart) : aStart;
    state->footBRotation[1] = state->side != 0 ? bStart : FbIkQuatMul(r, bStart);
    state->footAPosition[1] = StepTurnAbout(q, com, state->footAPosition[0]);
    state->footBPosition[1] = StepTurnAbout(q, com, state->footBPosition[0]);
  } else {
    state->side = request->mode == FB_IK_STEP_PIVOT_A ? 1 : 0;
    // p is the standing foot, the centre of the swing. Its own end position, turned about itself
    // below, therefore equals its start.
    const S_VECTOR4 p = state->side != 0 ? state->footBPosition[0] : state->footAPosition[0];
    state->comPosition[0] = com;
    state->comPosition[1] = StepTurnAbout(q, p, com);
    state->footAPosition[1] = StepTurnAbout(q, p, state->footAPosition[0]);
    state->footBPosition[1] = StepTurnAbout(q, p, state->footBPosition[0]);
  }
  // Both feet finish with the full turn, whatever the spread limit left for the middle.
  state->footARotation[2] = FbIkQuatMul(q, aStart);
  state->footBRotation[2] = FbIkQuatMul(q, bStart);
  if (state->pivot != 0) {  // one segment: the middle is the end
    state->footARotation[1] = state->footARotation[2];
    state->footBRotation[1] = state->footBRotation[2];
  }
  // The body bones all get the whole turn about the vertical; they differ just in the windows that
  // time it.
  for (FbIkStepTurn& t : state->turns) t = {kStepUp, turn};
}

// Lays the path of the centre of mass: one curve for a pivot, two joined ones for a turn in place.
// Needs side, pivot and the positions from StepPlanTargets.
void StepStartSegments(const FbIkStepRequest* request, FbIkStepState* state) {
  const float duration = state->stepDuration;
  const float w1 = request->arcWeight;
  if (state->pivot != 0) {
    // The standing foot is the control point, so the path bends towards it, more strongly for a
    // larger arc weight.
    const S_VECTOR4 p = state->side != 0 ? state->footBPosition[0] : state->footAPosition[0];
    const FbIkStepSegmentParams only = {p, state->comPosition[0], state->comPosition[1], duration,
                                        w1};
    FbIkStepSegmentInit(&state->segments[0], &only);
    return;
  }
  const bool aMoves = state->side != 0;
  const S_VECTOR4* first = aMoves ? state->footAPosition : state->footBPosition;
  const S_VECTOR4* second = aMoves ? state->footBPosition : state->footAPosition;
  float share = request->firstShare;
  // A requested share at or below the threshold would end the first segment before the foot may
  // lift, so it is replaced by a computed one; 0 thus asks for the computed share.
  if (!(share > state->startThreshold)) {
    share = FbIkStepComputedShare(state, Vec3Distance(&first[1], &first[0]),
                                  Vec3Distance(&second[1], &second[0]));
  }
  const S_VECTOR4 f1s = StepFlat(first[0]), f1e = StepFlat(first[1]);
  const S_VECTOR4 f2s = StepFlat(second[0]), f2e = StepFlat(second[1]);
  const S_VECTOR4 d1 = StepDirection(StepSub(f1s, f2s));
  const S_VECTOR4 d2 = StepDirection(StepSub(f2e, f1e));
  // Each control point lies leanDistance from the foot that stands in its segment, on the line to
  // the other foot. This draws the body over its support.
  const S_VECTOR4 k1 = StepAdd(f2s, StepScale(d1, request->leanDistance));
  const S_VECTOR4 k2 = StepAdd(f1e, StepScale(d2, request->leanDistance));
  // With the joint halfway between k1 and k2, the first curve arrives along the same line as the
  // second one leaves, so the path has no kink.
  const S_VECTOR4 middle = StepScale(StepAdd(k1, k2), 0.5f);
  const FbIkStepSegmentParams s0 = {k1, state->comPosition[0], middle, duration * share, w1};
  const FbIkStepSegmentParams s1 = {k2, middle, state->comPosition[1], duration * (1.0f - share),
                                    w1};
  FbIkStepSegmentInit(&state->segments[0], &s0);
  FbIkStepSegmentInit(&state->segments[1], &s1);
}

// Dereferences pose and tree, so FbIkStepStart must test both for null first. One link without a
// bone refuses the whole step.
bool StepLinksValid(const FbIkStepRequest* request) {
  CPose* pose = request->pose;
  CFbIkLinkTree* tree = request->tree;
  const int32_t links[] = {request->footA,   request->footB,    request->trunk[0],
                           request->trunk[1], request->trunk[2], request->extra[0],
                           request->extra[1]};
  for (int32_t link : links) {
    const int32_t bone = StepLinkBone(tree, link);
    if (!pose->IsBone(bone)) return false;
  }
  return true;
}

}  // namespace

bool FbIkStepStart(const FbIkStepRequest* request, FbIkStepState* state) {
  if (state == nullptr) return false;
  // Refused before anything is written, so no half-planned step is left
  // behind: the state is idle.
  if (request == nullptr || request->pose == nullptr || request->tree == nullptr ||
      !StepLinksValid(request) ||
      (request->mode != FB_IK_STEP_TURN_IN_PLACE && request->turnAngle > kHalfPi)) {
    state->phase = FB_IK_STEP_PHASE_IDLE;
    return false;
  }
  state->blendWeight = std::clamp(request->blendWeight, 0.0f, 1.0f);
  // Makes FbIkStepBodyBoneTarget take its heading branch, which needs no second pose.
  state->headingFlag = 1;
  state->pose = request->pose;
  state->secondPose = nullptr;

  state->time = 0.0f;
  state->phase = FB_IK_STEP_PHASE_FIRST;
  state->started = 0;
  state->progress = 0.0f;
  state->footA = request->footA;
  state->footB = request->footB;
  for (int32_t i = 0; i < 3; ++i) state->trunk[i] = request->trunk[i];
  for (int32_t i = 0; i < 2; ++i) state->extra[i] = request->extra[i];
  state->goalGain = request->goalGain;
  state->comGain = request->comGain;
  state->comDamping = request->comDamping;
  state->timeStep = request->timeStep;
  state->stepDuration = request->stepDuration;
  state->footGroundOffset = request->footGroundOffset;
  state->tree = request->tree;
  // Needs state->tree, set just above. Starting from the present centre keeps the first evaluation
  // from seeing a false velocity.
  state->previousCom = StepFlat(StepCom(state));
  state->windowScale = 8.0f;
  state->deviation = 1.7f;
  // Window starts must stay negative: FbIkStepEaseRamp divides by them. Both windows are equal,
  // and StepProgress relies on that.
  state->window0[0] = -2.4f;
  state->window0[1] = 2.4f;
  state->startThreshold = 0.1f;
  state->window1[0] = -2.4f;
  state->window1[1] = 2.4f;

  // Targets come first, because the segments are built from the planned positions and the chosen
  // side.
  StepPlanTargets(request, state);
  StepStartSegments(request, state);
  return true;
}

// --- 4. Advance ---

void FbIkStepAdvance(FbIkStepState* state) {
  if (state == nullptr || state->phase == FB_IK_STEP_PHASE_IDLE) return;
  // The last addition can pass stepDuration by part of a time step; the segment times and the
  // progress are capped separately.
  if (state->time < state->stepDuration) state->time += state->timeStep;
  FbIkStepSegment& s0 = state->segments[0];
  FbIkStepSegment& s1 = state->segments[1];
  float advance = state->timeStep;
  if (state->phase == FB_IK_STEP_PHASE_FIRST) {
    // A pivot has one segment, so it stays in the first phase to its end.
    if (state->time < s0.duration || state->pivot != 0) {
      state->progress = s0.duration > 0.0f ? state->time / s0.duration : 1.0f;
      FbIkStepSegmentAdvance(&s0, state->timeStep);
    } else {
      state->phase = FB_IK_STEP_PHASE_SECOND;
      state->side = state->side != 0 ? 0 : 1;
      // Just the time left over goes into the second segment. With a first segment of 0.55 s and
      // steps of 0.1 s, the change comes at 0.6 s and the second curve advances by 0.05 s.
      advance = state->time - s0.duration;
    }
  }
  // Not an else: the call that changes phase must also move the second segment.
  if (state->phase == FB_IK_STEP_PHASE_SECOND) {
    state->progress = s1.duration > 0.0f ? (state->time - s0.duration) / s1.duration : 1.0f;
    FbIkStepSegmentAdvance(&s1, advance);
  }
  state->progress = std::clamp(state->progress, 0.0f, 1.0f);
}

// --- 5. Evaluate and the body bone targets ---

S_VECTOR4 FbIkStepBodyBoneTarget(FbIkStepState* state, const FbIkStepTurn* turn, float v,
                                 int32_t link) {
  // qa is the turn made so far, qb the part still to come, taken backwards. For 1.2 rad at v =
  // 0.25 they are 0.3 and -0.9.
  S_VECTOR4 qa, qb;
  QuatFromAxisAngle(&qa, &turn->axis, turn->angle * v);
  QuatFromAxisAngle(&qb, &turn->axis, -turn->angle * (1.0f - v));
  const S_BONE_TRANSFORM* frame = StepBoneFrame(state, link);
  const S_VECTOR4 w0 = frame != nullptr ? frame->rotation : kStepIdentity;
  if (state->headingFlag != 0) {
    // Overwritten by every call, so after FbIkStepEvaluate it holds the turn of the last bone in
    // its list.
    state->stepHeading = qa;
    return FbIkQuatMul(qa, FbIkQuatMul(state->accumulatedHeading, w0));
  }
  const S_BONE_TRANSFORM* second =
      state->secondPose != nullptr
          ? state->secondPose->GetWorldTransform(StepLinkBone(state->tree, link))
          : nullptr;
  // Without a frame in a second pose, the bone's own rotation stands in on both sides of the
  // blend.
  const S_VECTOR4 w1 = second != nullptr ? second->rotation : w0;
  return FbIkSlerp(FbIkQuatMul(qb, w1), FbIkQuatMul(qa, w0), v);
}

namespace {

// The eased progress d of this frame and the centre-of-mass target T.
float StepProgress(FbIkStepState* state, S_VECTOR4* target) {
  const float a = state->window0[0];
  const float b = state->window0[1];
  // At the window's start the ramp is 0, so the foot stays down until the conditions below are
  // met.
  float x = a;
  if (state->phase == FB_IK_STEP_PHASE_FIRST) {
    *target = state->segments[0].current;
    // Once started, the foot keeps going even if the centre of mass drifts back.
    bool shifted = state->started != 0;
    if (!shifted) {
      const bool aMoves = state->side != 0;
      const S_VECTOR4 p = StepFlat(aMoves ? state->footBPosition[0] : state->footAPosition[0]);
      const S_VECTOR4 o = StepFlat(aMoves ? state->footAPosition[0] : state->footBPosition[0]);
      const S_VECTOR4 com = StepFlat(StepCom(state));
      const S_VECTOR4 across = StepSub(o, p);
      // The squared distance between the feet. Dividing the projection by it gives the centre's
      // share of the way from the standing foot p to the moving foot o: feet 0.4 apart with the
      // centre 0.2 from p give 0.5, which counts as shifted, while 0.28 gives 0.7 and does not.
      const float span = StepDot(across, across);
      // Feet on one spot leave nothing to shift between.
      shifted = !(span > kFbIkSmallSquared) ||
                StepDot(StepSub(com, p), across) / span < kStepShiftedShare;
    }
    if (shifted && state->time >= state->startThreshold * state->stepDuration) {
      if (state->started == 0) {
        state->started = 1;
        state->startProgress = state->progress;
      }
      // Stretches what is left of the segment over the whole window, so a late start still begins
      // at rest. Starting at progress 0.2, a progress of 0.6 is halfway, x = 0. With nothing left,
      // the foot goes straight to its end.
      const float rest = 1.0f - state->startProgress;
      x = rest > 0.0f ? a + (b - a) * (state->progress - state->startProgress) / rest : b;
    }
  } else {
    *target = state->segments[1].current;
    // The second foot waits for no shift of weight and uses its whole segment.
    x = state->window1[0] + (state->window1[1] - state->window1[0]) * state->progress;
  }
  // Dividing by the ramp's full height makes d reach 1 at the window's end. Window 0 serves both
  // phases, so a change to one window has to be made to the other too.
  const float d = FbIkStepEaseRamp(x, a, state->deviation) / FbIkStepEaseRamp(b, a, state->deviation);
  return std::clamp(d, 0.0f, 1.0f);
}

// The weight of a body bone whose window is [a, b] at the step's time
// share t.
float StepBodyWeight(const FbIkStepState* state, float a, float b, float t) {
  // Runs from 0 at t = 0 to 1 at t = 1, fastest where the window passes 0. The window [-1.6, 4]
  // does so at t = 1.6 / 5.6, about 0.29, so that bone turns early.
  return StepMass(state, a, a + (b - a) * t) / StepMass(state, a, b);
}

}  // namespace

// Call once per frame, after FbIkStepAdvance: it latches the foot's start and replaces
// previousCom, so a second call in the same frame would see no movement of the centre of mass. An
// idle state leaves the output untouched.
void FbIkStepEvaluate(FbIkStepState* state, FbIkStepOutput* output) {
  if (state == nullptr || output == nullptr || state->phase == FB_IK_STEP_PHASE_IDLE) return;
  S_VECTOR4 target;
  const float d = StepProgress(state, &target);
  const bool first = state->phase == FB_IK_STEP_PHASE_FIRST;

  // Feet: the moving one travels by d, the other waits at its start (first
  // segment) or its end (second).
  const bool aMoves = state->side != 0;
  S_VECTOR4 aTarget, bTarget;
  Vec4Lerp(&aTarget, &state->footAPosition[0], &state->footAPosition[1], d);
  Vec4Lerp(&bTarget, &state->footBPosition[0], &state->footBPosition[1], d);
  // The foot that is not moving drops its interpolated position; d belongs to the other foot.
  if (!aMoves) aTarget = state->footAPosition[first ? 0 : 1];
  if (aMoves) bTarget = state->footBPosition[first ? 0 : 1];
  // Picks the pair of rotations to blend, start to middle or middle to end. For a pivot the middle
  // is already the end, so the first pair covers the full turn.
  const int32_t from = first ? 0 : 1;
  const S_VECTOR4 aRotation = FbIkSlerp(state->footARotation[from], state->footARotation[from + 1], d);
  const S_VECTOR4 bRotation = FbIkSlerp(state->footBRotation[from], state->footBRotation[from + 1], d);

  // Trunk and extra bones turn over windows of their own.
  const float t = state->stepDuration > 0.0f ? state->time / state->stepDuration : 1.0f;
  const float w = state->blendWeight;
  const float scale = state->windowScale;
  const float base = kStepBodyWindowBase;
  // A larger blend weight w delays trunk bones 1 and 2 and brings the extra bones forward. At
  // scale 8 and w = 1 the windows are [-6.4, 3.2] for those trunk bones, [-2.4, 3.2] and [-1.6, 4]
  // for the extras; at w = 0 all four are [-3.2, 3.2].
  const float windows[5][2] = {
      {scale * kStepTrunk0Window[0], scale * kStepTrunk0Window[1]},
      {-(base + base * w) * scale, base * scale},
      {-(base + base * w) * scale, base * scale},
      {-(base - 0.1f * w) * scale, base * scale},
      {-(base - 0.2f * w) * scale, (base + 0.1f * w) * scale},
  };
  const int32_t links[5] = {state->trunk[0], state->trunk[1], state->trunk[2], state->extra[0],
                            state->extra[1]};
  S_VECTOR4 boneTargets[5];
  for (int32_t i = 0; i < 5; ++i) {
    const float v = StepBodyWeight(state, windows[i][0], windows[i][1], t);
    boneTargets[i] = FbIkStepBodyBoneTarget(state, &state->turns[i], v, links[i]);
  }

  // Outputs: from where the bones are now towards the targets by the gain.
  const float g = state->goalGain;
  const S_VECTOR4 offset = {state->footGroundOffset.x, state->footGroundOffset.y,
                            state->footGroundOffset.z, 1.0f};
  const struct {
    int32_t link;
    const S_VECTOR4& position;
    const S_VECTOR4& rotation;
    S_VECTOR4* outPosition;
    S_VECTOR4* outRotation;
  } feet[2] = {{state->footA, aTarget, aRotation, &output->footAPosition, &output->footARotation},
               {state->footB, bTarget, bRotation, &output->footBPosition, &output->footBRotation}};
  for (const auto& foot : feet) {
    // A link without a frame leaves its output fields as the caller set them.
    const S_BONE_TRANSFORM* frame = StepBoneFrame(state, foot.link);
    if (frame == nullptr) continue;
    S_VECTOR4 turnedOffset;
    QuatRotateVec3(&turnedOffset, &offset, &frame->rotation);
    // Where the foot's ground point is now. The output position is for this point too, not for the
    // bone's origin.
    const S_VECTOR4 current = StepAdd(frame->translation, turnedOffset);
    *foot.outPosition = StepAdd(current, StepScale(StepSub(foot.position, current), g));
    *foot.outRotation = FbIkSlerp(frame->rotation, foot.rotation, g);
  }
  S_VECTOR4* boneOutputs[5] = {&output->trunkRotations[0], &output->trunkRotations[1],
                               &output->trunkRotations[2], &output->extraRotations[0],
                               &output->extraRotations[1]};
  // The bones close the share g of the gap to their targets: 0 holds them where they are, 1 asks
  // for the target at once.
  for (int32_t i = 0; i < 5; ++i) {
    const S_BONE_TRANSFORM* frame = StepBoneFrame(state, links[i]);
    if (frame != nullptr) *boneOutputs[i] = FbIkSlerp(frame->rotation, boneTargets[i], g);
  }

  // Centre of mass: its velocity, damped, plus a pull towards the curve:
  // com + dt ((1 - kd) v + kp (T - com) / dt), with dt v the move since
  // the last frame, so a zero time step divides nothing.
  const S_VECTOR4 com = StepFlat(StepCom(state));
  const S_VECTOR4 moved = StepSub(com, state->previousCom);
  // Stored after the move has been measured, ready for the next frame.
  state->previousCom = com;
  // For example, a move of 0.01 with damping 0.2 and a target 0.05 ahead with gain 0.1 put the
  // goal 0.008 + 0.005 = 0.013 ahead of the present centre.
  output->comGoal = StepAdd(com, StepAdd(StepScale(moved, 1.0f - state->comDamping),
                                         StepScale(StepSub(target, com), state->comGain)));
  output->side = state->side;
}

}  // namespace hxgl
