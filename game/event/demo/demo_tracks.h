#pragma once
// The small track kinds of a demo scene entry, evaluated by the entry
// playback for the step [t, t + s): placed objects, stage gimmicks, the
// distance channels, voice cues and the actors' registry objects, with the
// motion holds through the resource registry, and the world placement
// rule that objects and unplaced actors share.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/event/demo/demo_scene_entry.h"

class IDemoEntryHost;

inline constexpr float kDemoPi = 3.1415927f;

// An angle wrapped once into (-pi, pi].
float WrapDemoAngle(float a);
// The world position and angles of a local placement under `parent`
// (identity when null): the position through the parent, the parent's
// Euler angles turned by the local x and z angles, the facing (y) the
// parent's plus the local one. Unless the placement comes from curves, an
// upside-down local placement (x and z both +-pi) faces backwards.
void ComputeDemoWorldPlacement(const hxgl::S_MATRIX44* parent, const hxgl::S_VECTOR4& localPosition,
                               const hxgl::S_VECTOR4& localAngles, bool fromCurves, hxgl::S_VECTOR4* worldPosition,
                               hxgl::S_VECTOR4* worldAngles);

// ---- objects
// Evaluates the object's keys: visibility, current motion id, value and,
// for a curve placement, its local placement; then its world placement.
void UpdateDemoObjectTrack(DemoObjectTrack* track, const DemoCurveTable* curves, float t, float s,
                           IDemoEntryHost* host);
// For an unattached object with a current motion: the motion held from the
// registry, the ids shifted, the old one queued for release.
void HoldDemoObjectMotion(DemoObjectTrack* track, IDemoEntryHost* host);
// Releases the track's ids, rewinds it and evaluates it at position 0.
void ResetDemoObjectTrack(DemoObjectTrack* track, const DemoCurveTable* curves, IDemoEntryHost* host);

// ---- gimmicks, distances, voices
void UpdateDemoGimmickTrack(DemoGimmickTrack* track, const DemoCurveTable* curves, float t, float s,
                            IDemoEntryHost* host);
void UpdateDemoDistanceTrack(DemoDistanceTrack* track, const DemoCurveTable* curves, float t, float s);
// Plays the record's voice when its number is `voiceCounter` and one of
// its keys starts; true when it fired (the caller then counts on).
bool UpdateDemoVoiceTrack(int32_t voiceCounter, DemoVoiceTrack* track, float t, float s);

// ---- actor resources and the camera motion hold
void UpdateDemoActorResourceTrack(DemoActorResourceTrack* track, float t, float s, IDemoEntryHost* host);
// For a current id: the object held from the registry's second list, the
// ids shifted, the old one queued for release.
void HoldDemoActorResource(DemoActorResourceTrack* track, IDemoEntryHost* host);
// Stores `motion` (found with one reference added) as the track's held
// motion and shifts its ids.
void HoldDemoCameraMotion(void* motion, DemoCameraMotionTrack* track, IDemoEntryHost* host);
