#pragma once
// Pose helpers the model modules share: a looping motion sampled into a
// pose from the model's base pose.

namespace hxgl {
class CMotionData2;
struct S_POSE_BUFFER;
}  // namespace hxgl

// The time inside the loop of `motion` that `time` falls on: time - L x
// floor(time / L), where L is the loop length in the motion's time unit,
// (frame count - 1.000715) / frame rate (the engine's samplers take frames
// as frame rate x time). A result within the last 1e-5 of L reads as 0, so
// that a whole multiple of L rounded a hair short starts the loop again.
// 0 for a null motion, a loop that is not longer than zero (fewer than two
// frames or no frame rate) and a time that is not a number, so the answer
// always lies in [0, L).
float LoopMotionTime(const hxgl::CMotionData2* motion, float time);

// Resets the pose to its object's base pose (the bind records of the
// skeleton of the current detail), then samples `motion` at
// LoopMotionTime(motion, time). A null motion leaves the base pose; a null
// pose, object or skeleton does nothing.
void SampleLoopingMotion(const hxgl::S_POSE_BUFFER* pose, const hxgl::CMotionData2* motion, float time);
