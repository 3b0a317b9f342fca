#pragma once
// ViewServices: what the camera view modules read of the stage, the
// collision world and the followed characters, in one set. The shell
// installs the set at start-up (InstallGameServices) and removes it at
// shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer a
// view meets while its owner does not exist; "awaits" names an owner not
// built yet.
//
// A "player" is the camera slot's number: slot 0 follows player 0 (pad 0),
// slot 1 player 1 (pad 1).

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CMotionData2;
}  // namespace hxgl

// What a camera motion track gives at one time: eye and target points
// (w 1), roll and field of view in radians.
struct ViewMotionSample {
  hxgl::S_VECTOR4 eye{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 target{0.0f, 0.0f, 0.0f, 1.0f};
  float roll = 0.0f;
  float fieldOfView = 0.0f;
};

// A running demo event's camera entry with a track.
struct DemoEventCamera {
  const hxgl::CMotionData2* track = nullptr;
  // The entry's length times the event's rate times 0.5: the motion view's
  // time step.
  float timeStep = 0.0f;
  hxgl::S_VECTOR4 anchorPosition{0.0f, 0.0f, 0.0f, 1.0f};
  // Euler angles of the entry's matrix.
  hxgl::S_VECTOR4 anchorRotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// A camera motion the battle effects asked of the player's camera.
struct BattleFxCameraMotion {
  int32_t subKind = -1;  // 0..3; anything else: no request
  const hxgl::CMotionData2* track = nullptr;
  float timeStep = 0.0f;
};

struct ViewServices {
  // ---- the stage: flat ground at 0, no ceiling, no wall until it exists.
  // Production forwards the three heights to the actors' stage answers
  // (the stage's height queries); the wall grid (TraceStageGridSegment) and the
  // sphere sweep (QueryStageCameraWalls) are the stage's, answering "no
  // wall" while no stage is loaded. The camera ray through the collision
  // world is not a service: CastCameraRay asks the world itself.
  // The terrain's height under a point.
  float (*terrainHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  // The stage's height grid at a point; 0 where it answers nothing.
  float (*stageGridHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  // The highest collision surface above a point (30,000 where there is none).
  float (*topCollisionHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 30000.0f; };
  // The active stage layout's wall grid walked from `from` to `to` (4 steps
  // per cell): where the segment meets a wall and the wall's horizontal
  // normal; false when it meets none.
  bool (*traceCameraWalls)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                           hxgl::S_VECTOR4* normal) = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*,
                                                         hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) { return false; };
  // A sphere of `radius` swept from `from` to `to` through the stage's
  // camera walls (QueryStageCameraWalls): its stop point on a hit.
  bool (*sweepCameraSphere)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float radius,
                            hxgl::S_VECTOR4* stop) = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float,
                                                        hxgl::S_VECTOR4*) { return false; };

  // ---- the followed character. Defaults: no actor (the zero point, no
  // answers).
  // The player's position and rotation vector (its second float the yaw),
  // and the character's anchor point. Production: GetBoundActorPosition,
  // GetBoundActorRotation, GetPlayerActorAnchorPoint.
  hxgl::S_VECTOR4 (*boundActorPosition)(int32_t player) = [](int32_t) {
    return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  };
  hxgl::S_VECTOR4 (*boundActorRotation)(int32_t player) = [](int32_t) { return hxgl::S_VECTOR4{}; };
  hxgl::S_VECTOR4 (*actorAnchorPoint)(int32_t player) = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; };
  // The character's action answers the event code posted to it
  // (PostActorActionEvent). Awaits the action modules' event operation:
  // no code is answered.
  bool (*actorActionAnswers)(int32_t player, int32_t code) = [](int32_t, int32_t) { return false; };
  // The low word of the character's input state (the input module's state
  // query). Production: the player's actor's input word.
  uint32_t (*actorInputState)(int32_t player) = [](int32_t) -> uint32_t { return 0; };
  // The character's position module displacement of this frame. Awaits
  // the position modules' displacement: none.
  hxgl::S_VECTOR4 (*actorDisplacement)(int32_t player) = [](int32_t) { return hxgl::S_VECTOR4{}; };
  // The player's model answers its state queries 82 and 35
  // (TestPlayerModelState). Production: IsPlayerActorModelReady.
  bool (*playerModelState)(int32_t player) = [](int32_t) { return false; };
  // The player's side is in the actor manager's marked list
  // (FindActorSideInList). Awaits the actor manager's marked list.
  bool (*playerSideMarked)(int32_t player) = [](int32_t) { return false; };
  // The action module's camera queries: 45 (a camera mode and the points A,
  // a target, and B, an eye; 0 = none), 46 and 47 (the lateral and vertical
  // dead zones; false when the action leaves them). Await the action
  // modules' camera queries.
  int32_t (*actionCameraRequest)(int32_t player, hxgl::S_VECTOR4* a, hxgl::S_VECTOR4* b) =
      [](int32_t, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) -> int32_t { return 0; };
  bool (*actionDeadZone)(int32_t player, int32_t query, float* out) = [](int32_t, int32_t, float*) { return false; };
  // Gives the character's status module the per-view "too close" flag
  // `bits` for this frame (the actor step clears it). Production: the
  // player's actor's status flags.
  void (*hideActor)(int32_t player, uint32_t bits) = [](int32_t, uint32_t) {};
  // The unit actor's height scale (GetUnitActorHeightScale). Production:
  // the player's actor's model. Default: 1.
  float (*actorHeightScale)(int32_t player) = [](int32_t) { return 1.0f; };

  // ---- the demo scenes, installed by the demo layer
  // (InstallDemoActorQueries) except the camera lock, which no demo object
  // keeps yet. Defaults: no demo camera runs.
  // A demo scene's leading actor, the demo actor table's player entry: its
  // position and rotation; false without one.
  bool (*demoLeadActor)(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) = [](hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) {
    return false;
  };
  // The current event state's camera-lock byte.
  bool (*demoCameraLocked)() = [] { return false; };
  // The running demo event's camera entry (GetDemoEventCameraKind answers
  // 3): false when no demo event with a camera track runs.
  bool (*demoEventCamera)(DemoEventCamera* out) = [](DemoEventCamera*) { return false; };
  // The demo event's type is 6 or 7 (its camera runs at 30 ticks a frame
  // of track): the scene plays or its skip question is open.
  bool (*demoEventType6Or7)() = [] { return false; };
  // The demo event's anchor, height offset, planes and detail scale; while
  // no scene plays: the anchor left as it is, 0, 64, 80,000 and 0.86 (the
  // scale of an event camera, not the view's own 1).
  void (*demoEventAnchor)(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) = [](hxgl::S_VECTOR4*,
                                                                                     hxgl::S_VECTOR4*) {};
  float (*demoEventHeightOffset)() = [] { return 0.0f; };
  float (*demoEventNear)() = [] { return 64.0f; };
  float (*demoEventFar)() = [] { return 80000.0f; };
  float (*demoEventScale)() = [] { return 0.86f; };

  // ---- the battle effects' camera motions. Await the battle effect
  // managers: no request.
  // The player's requested camera motion; the request is consumed.
  bool (*takeBattleFxCameraMotion)(int32_t player, BattleFxCameraMotion* out) = [](int32_t, BattleFxCameraMotion*) {
    return false;
  };
  // The battle effect state marks the player's motion as aimed and the
  // character answers its action query: the motion anchors on the
  // character's anchor point rather than its position.
  bool (*motionAnchorOnCharacter)(int32_t player) = [](int32_t) { return false; };
  // The battle effect state's motion step of the player.
  float (*battleFxMotionStep)(int32_t player) = [](int32_t) { return 0.0f; };
  // The eye-target distance at which a motion's detail scale is 1. Awaits
  // its owner: 0, no reference, so the motion keeps the camera's own detail
  // scale of 1 rather than one as large as the eye's distance.
  float (*motionReferenceDistance)() = [] { return 0.0f; };

  // ---- the track sampler: eye, target, roll and field of view of a
  // camera track at a 16.16 frame time. Awaits the layout of the camera
  // channels in a motion's tracks: false (nothing sampled).
  bool (*sampleMotionTrack)(const hxgl::CMotionData2* track, uint32_t frameTime16, ViewMotionSample* out) =
      [](const hxgl::CMotionData2*, uint32_t, ViewMotionSample*) { return false; };

  // ---- the post effects (the motion view's adaptation technique).
  // The post-effect manager is built; view `view`'s active technique, read
  // and set; its eye adaptation reset (ResetViewAdaptation). Production:
  // the post-effect manager's built byte and active techniques, and
  // ResetViewAdaptation. Default: none built.
  bool (*postEffectsBuilt)() = [] { return false; };
  int32_t (*viewActiveTechnique)(int32_t view) = [](int32_t) -> int32_t { return 0; };
  void (*setViewActiveTechnique)(int32_t view, int32_t technique) = [](int32_t, int32_t) {};
  void (*resetViewAdaptation)(int32_t view) = [](int32_t) {};

  // ---- the close-ups, the turntable and the model viewers.
  // The handle of the actor the battle focuses for a player (a duel or an
  // encounter); -1 none. Awaits the actor manager's focus handles.
  int32_t (*focusActorHandle)(int32_t player) = [](int32_t) -> int32_t { return -1; };
  // 0 or 1 when the focused actor belongs to player 1 or 2, else -256
  // (GetFocusActorPlayerIndex). Awaits the actor manager's focus handles.
  int32_t (*focusActorPlayerIndex)() = []() -> int32_t { return -256; };
  // Multiplies the actors' per-frame time scale of this frame. Awaits the
  // actor system's time scale: nothing slows.
  void (*scaleActorTimeScale)(float factor) = [](float) {};
  // The battle has a second human player (the player block's count).
  // Installed by the battle scene. Default: no.
  bool (*battleHasSecondPlayer)() = [] { return false; };
  // The height of actor 0's model placement point (the edit model's
  // framing); 0 without actor 0. Awaits the model modules.
  float (*leadActorPlacementHeight)() = [] { return 0.0f; };
  // What the screen's model-display record shows (GetModelDisplayKind): 0
  // an officer, 1..4 entries of the other tables, 5 nothing; and its mode
  // word. Await the viewer screens' model-display record: nothing shown.
  int32_t (*modelDisplayKind)() = []() -> int32_t { return 5; };
  int32_t (*modelDisplayMode)() = []() -> int32_t { return 0; };
  // The state of the siege weapon (actor kind 43 or 44) listed in the
  // actor manager (QueryListedActorOfKind43), -1 when none is listed; and
  // the aim point of the siege weapon the player's actor operates
  // (GetWeaponAimPoint), the zero point when none. Await the actor
  // manager's listed weapon and the arms behaviour's aim.
  int32_t (*listedWeaponState)() = []() -> int32_t { return -1; };
  hxgl::S_VECTOR4 (*weaponAimPoint)(int32_t player) = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; };
};

// The set in place: the installed one, else the defaults.
const ViewServices& GetViewServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallViewServices(const ViewServices* services);
