#pragma once
// The step motion driver: goals for a short stepping motion of the
// full-body IK when an actor turns on the spot or pivots. A step is planned
// once (FbIkStepStart), its clock advanced every frame (FbIkStepAdvance) and
// a record of goals produced per frame (FbIkStepEvaluate): where each foot
// goes and how it turns, how the centre of mass travels between the feet,
// and how the trunk and two further bones turn with it.
//
//   1. Curve segments of the centre of mass.
//   2. Request, state and output.
//   3. Operations.
//
// Turns are about the world up axis (0, 1, 0); "at height 0" means with the
// y component set to 0. Two kinds: turn in place (mode 2: both feet step
// around the centre of mass, which travels through two segments) and pivot
// (modes 0 and 1: one foot stays, the body and the other foot turn about
// it, one segment).

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

class CPose;
class CFbIkLinkTree;

// --- 1. Curve segments of the centre of mass ---

// A rational quadratic Bezier from S to E pulled towards C by w1.
struct FbIkStepSegment {
  S_VECTOR4 control;  // C
  S_VECTOR4 start;    // S
  S_VECTOR4 end;      // E
  float w0, w1, w2;
  S_VECTOR4 direction;  // normalised S - C, for information
  S_VECTOR4 current;    // the point at the current time
  float duration;       // seconds
  float time;           // seconds
};

struct FbIkStepSegmentParams {
  S_VECTOR4 control, start, end;
  float duration;
  float w1;
};

void FbIkStepSegmentInit(FbIkStepSegment* segment, const FbIkStepSegmentParams* params);
// time = min(time + dt, duration); current = the point at time / duration
// (the end point for a segment of no duration).
void FbIkStepSegmentAdvance(FbIkStepSegment* segment, float dt);
// The curve's point at u in [0, 1].
S_VECTOR4 FbIkStepSegmentPoint(const FbIkStepSegment* segment, float u);

// --- 2. Request, state and output ---

enum : int32_t {
  FB_IK_STEP_PIVOT_A = 0,  // pivot about foot B (foot A moves)
  FB_IK_STEP_PIVOT_B = 1,  // pivot about foot A (foot B moves)
  FB_IK_STEP_TURN_IN_PLACE = 2,
};

enum : int32_t {
  FB_IK_STEP_PHASE_FIRST = 0,
  FB_IK_STEP_PHASE_SECOND = 1,
  FB_IK_STEP_PHASE_IDLE = 2,
};

// Filled by the caller. Link indices are of `tree`; their bones are read
// in `pose`.
struct FbIkStepRequest {
  CPose* pose;  // the animated pose
  int32_t mode;
  int32_t footA;
  int32_t footB;
  int32_t trunk[3];
  int32_t extra[2];
  S_VECTOR4 footGroundOffset;  // in the foot bone's space
  float leanDistance;
  float arcWeight;     // w1 of the segments
  float stepDuration;  // seconds
  float firstShare;    // 0.1 or less: computed from the feet's travel
  float goalGain;      // g
  float comGain;       // kp
  float comDamping;    // kd
  float timeStep;      // dt
  CFbIkLinkTree* tree;
  float turnAngle;  // radians about the up axis
  float maxFootSpread;
  uint8_t continueStep;  // begin where the last step ended
  float blendWeight;     // clamped to [0, 1]
};

struct FbIkStepTurn {
  S_VECTOR4 axis;
  float angle;
};

struct FbIkStepState {
  int32_t phase;
  float time;      // seconds since the start
  float progress;  // u, within the current segment
  uint8_t side;    // 1: foot A moves, 0: foot B
  uint8_t started;  // the centre of mass has begun to move in phase 0
  float startProgress;  // u0
  FbIkStepSegment segments[2];
  S_VECTOR4 previousCom;  // at height 0
  S_VECTOR4 accumulatedHeading;
  S_VECTOR4 stepHeading;
  CFbIkLinkTree* tree;
  CPose* pose;
  CPose* secondPose;
  uint8_t pivot;
  uint8_t headingFlag;
  int32_t trunk[3];
  int32_t extra[2];
  int32_t footA;
  int32_t footB;
  float stepDuration, timeStep, goalGain, comGain, comDamping, blendWeight;
  S_VECTOR4 footGroundOffset;
  S_VECTOR4 footARotation[3];  // start, middle, end
  S_VECTOR4 footBRotation[3];
  FbIkStepTurn turns[5];  // three trunk bones, extra bone 1, extra bone 2
  S_VECTOR4 footAPosition[2];  // start, end
  S_VECTOR4 footBPosition[2];
  S_VECTOR4 comPosition[2];
  // The profile, rewritten by every start.
  float windowScale;
  float deviation;
  float window0[2];
  float startThreshold;
  float window1[2];
};

struct FbIkStepOutput {
  S_VECTOR4 comGoal;
  S_VECTOR4 footAPosition;
  S_VECTOR4 footBPosition;
  S_VECTOR4 footARotation;
  S_VECTOR4 footBRotation;
  S_VECTOR4 trunkRotations[3];  // world
  S_VECTOR4 extraRotations[2];
  uint8_t side;
};

// --- 3. Operations ---

// Idle, time 0, identity headings, vectors with w 0.
void FbIkStepConstruct(FbIkStepState* state);
// Plans a step. False for a pivot of more than 1.5707964 radians, a
// missing pose or tree or a link outside the tree; the state is then idle
// and keeps the step it had otherwise.
bool FbIkStepStart(const FbIkStepRequest* request, FbIkStepState* state);
// One time step of the clock and the current segment.
void FbIkStepAdvance(FbIkStepState* state);
// The goals of this frame. An idle state leaves the output as it was.
void FbIkStepEvaluate(FbIkStepState* state, FbIkStepOutput* output);
// The world rotation goal of a trunk or extra bone turned by `turn` with
// weight v.
S_VECTOR4 FbIkStepBodyBoneTarget(FbIkStepState* state, const FbIkStepTurn* turn, float v,
                                 int32_t link);
// The ease ramp R(x; a, s) for a < 0 < s: 0 at x = a, rising smoothly.
float FbIkStepEaseRamp(float x, float a, float s);
// The first segment's share of a turn in place from the travel of the
// moving foot (l1) and the other (l2); 0.55 when neither travels.
float FbIkStepComputedShare(const FbIkStepState* state, float l1, float l2);

}  // namespace hxgl
