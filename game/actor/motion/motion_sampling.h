#pragma once
// The plain functions the motion modules share: frames to engine time,
// frame wrapping and clamping, root and bone sampling, the collection of a
// motion module's bone operations for the model's flush, and the body
// height factor of a character.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/skeleton/actor_motion_handle.h"

class CActModuleMotionBase;
struct ActorBoneOpList;
namespace hxgl {
struct S_POSE_RECORD;
}

// Frames to the samplers' seconds (1/60 each); while a demo entry of type
// 6 or 7 runs, also times the ticks per frame.
float ScaleByFrameStep(float frames);
// Not looping: the smaller of frame and length. Looping: whole lengths
// removed (a frame below one length, or negative, is kept). A length of
// 0 or less gives 0.
float WrapFrame(float frame, float length, bool loop);
// The motion's length when frame is negative or past it, else frame.
float ClampFrame(const ActorMotionData* motion, float frame);
// The root translation at the frame (negative frames sample frame 0),
// (0, 0, 0, 1) and false without a root track; y is always 0.
bool SampleRootTrack(hxgl::S_VECTOR4* out, const ActorMotionData* motion, float frame);
// The root track's height at the frame; 0 without one.
float SampleRootHeightAt(const ActorMotionData* motion, float frame);
// The bone's track (the first whose bone matches, else track 0) sampled
// into `out`, which starts as scale (1, 1, 1, 0), translation (0, 0, 0, 1).
void SampleBoneTransform(const ActorMotionData* motion, int32_t bone, hxgl::S_POSE_RECORD* out, float frame);

// The motion module's part of a model flush: its own operations, then the
// pending requests, while the list holds fewer than 600 entries.
void CollectMotionBoneOps(CActModuleMotionBase* motion, ActorBoneOpList* list);

// 1 / (percentage / 100) of the character's body for the body-scale kind:
// kind 0 the model table by the officer's body code (nodes 1500-1540
// only), kinds 1-4 the body scale table by one of the officer's words.
// 1.0 for other kinds and nodes, a missing row or entry, an index of -1
// or a percentage of 0 or less.
float BodyHeightScale(int32_t kind, int32_t nodeId, int32_t characterId);
// The model table index of an officer body code ('S'..'x'; other codes
// are their own index).
int32_t BodyCodeIndex(int32_t code);
