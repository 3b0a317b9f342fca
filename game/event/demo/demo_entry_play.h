#pragma once
// One playback step of a demo scene entry: every track evaluated at the
// play position t for the step s (1/30-second frames), and the track kinds
// the step evaluates itself (camera motion, effect, BGM, actor) with the
// effect operations and demo 22's path motion.
//
// `host` is the world below the demo layer (GetDemoEntryHost() in the
// product); the effects, the music starts, the voices and the scene's
// state come from DemoServices.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/event/demo/demo_scene_entry.h"

class IDemoEntryHost;

// Effect ids of the demo's own effect set, and the last id a track plays.
inline constexpr int32_t kDemoEffectIdBase = 1964;
inline constexpr int32_t kDemoEffectSetLast = 2003;
inline constexpr int32_t kDemoEffectIdLast = 2680;
// A handle whose slot (low 16 bits) lies above this names no effect.
inline constexpr int32_t kDemoEffectSlotLast = 2681;
// BGM codes of the second-track family.
inline constexpr int32_t kDemoSecondBgmFirst = 617;
inline constexpr int32_t kDemoSecondBgmLast = 643;

// One step at play position t; false when the entry's play has ended
// (nothing is evaluated then).
bool PlayDemoEntry(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host);

void UpdateDemoCameraMotionTrack(DemoCameraMotionTrack* track, const DemoCurveTable* curves, float t, float s,
                                 IDemoEntryHost* host);
void UpdateDemoEffectTrack(DemoEffectTrack* track, float t, float s);
void UpdateDemoBgmTrack(DemoBgmTrack* track, float t, float s, IDemoEntryHost* host);
// The BGM tracks of one step, with the stops of the music they fade out.
void UpdateDemoBgmTracks(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host);
// `entry` gives the curve table and the placement matrix of placed actors.
void UpdateDemoActorTrack(DemoActorTrack* track, const DemoSceneEntry* entry, float t, float s,
                          IDemoEntryHost* host);
// Demo 22's actors of key A 0 walk along the current entry's camera motion.
void FollowDemoPathMotion(DemoActorTrack* track, hxgl::S_VECTOR4* worldAngles, float t, float s,
                          hxgl::S_VECTOR4* worldPosition, IDemoEntryHost* host);

// Effects created on the effect root: a placed one at `matrix` and a
// looping one; the new effect's handle, -1 when none was made.
int32_t CreateDemoPlacedEffect(int32_t id, const hxgl::S_MATRIX44& matrix);
// A loaded effect's own object (the effect root's single instance of the
// id) started at `matrix`; its handle, -1 when the root gave none.
int32_t StartDemoPlacedEffect(int32_t id, const hxgl::S_MATRIX44& matrix);
int32_t CreateDemoLoopEffect(int32_t id);
// Ends (effects on actors and objects) or stops (placed and looping ones)
// the track's effect; a handle whose effect is gone becomes -1.
void EndDemoEffect(DemoEffectTrack* track, bool immediate);
// The stopping half of it for one handle: a handle whose id (its low 16
// bits) is above the effect slots is left alone; one whose effect is gone
// becomes -1; otherwise the effect is stopped. Null handle: nothing.
void StopDemoEffectHandle(int32_t* handle, bool immediate);
// The event scene's correction stepped over [t, t + s) for the requested
// demo; nothing without the scene or its correction.
void UpdateCurrentDemoCorrection(float t, float s);
// Advances the effect of a handle by `frames` when it exists.
void AdvanceDemoEffect(int32_t handle, float frames);
// out = the rotation of `angles` times the parent's, its translation the
// position through the parent (identity when null).
void BuildDemoObjectMatrix(const hxgl::S_VECTOR4& angles, hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44* parent,
                           const hxgl::S_VECTOR4& position);
