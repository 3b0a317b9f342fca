#pragma once
// The model command scheduler: hands each frame's model work to up to three
// model command channels by least load, and flips the channels' double
// buffers at the points where their consumers may start.
//
// The model work list is filled by the model modules during the frame; the
// scheduler walks it three times: the model phase (DispatchModelWork), the
// post-collision phase (BeginModelChannelsPostCollision, then the sorted
// pass DispatchSortedModelWork) and the finishing phase (EndModelChannels).
// With no channel attached every step still runs and the work goes to
// channel 0, which then has no consumer.

#include <cstdint>

class CActModuleModelBase;
struct FrameArena;
struct ModelCommandScheduler;
namespace hxgl {
class CModelObjectChannel;
}

// Attaches up to three channels (the work-buffer set-up creates them);
// more than three are not taken, null entries end the set.
void AttachModelChannels(ModelCommandScheduler* scheduler, hxgl::CModelObjectChannel* const* channels,
                         int32_t count);
// Appends an object to the model work list; false when it holds 1,350.
bool AddModelWork(ModelCommandScheduler* scheduler, CActModuleModelBase* model);
void ClearModelWork(ModelCommandScheduler* scheduler);
// Each attached channel's Flip: waits for its consumer, swaps its buffers
// and wakes the consumer when the handed-over side holds work.
void FlipModelChannels(ModelCommandScheduler* scheduler);
// The model phase: loads, the bone operations and the pose-sharing table
// cleared; each object, in list order, gets its
// frame blocks, the least-loaded channel, builds its commands and adds its
// cost; the channels flip after the first fifth of the list and at its end.
void DispatchModelWork(ModelCommandScheduler* scheduler, FrameArena* frameBlock);
// The post-collision hand-over: flip, then each object's slots 46 and 11.
void BeginModelChannelsPostCollision(ModelCommandScheduler* scheduler);
// The post-collision pass, also called RunModelMotionPass and
// RunModelHierarchyPass: objects grouped by the length of their hierarchy
// chain, longer chains first (list order within a length), each assigned
// the least-loaded channel and building its skeleton commands; then flip.
void DispatchSortedModelWork(ModelCommandScheduler* scheduler, FrameArena* frameBlock);
// The finishing phase: flip, each object's slot 47, then each one's slot 9.
void EndModelChannels(ModelCommandScheduler* scheduler);
