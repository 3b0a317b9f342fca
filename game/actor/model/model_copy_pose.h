#pragma once
// What the three copy models share: the pose slot each takes from the
// actor manager's pose store at Setup and gives back at Shutdown, and the
// stored pose written into the skeleton once the frame's blocks exist.
// Their skeleton commands are the common module's RecordSkeletonCommands
// without the hierarchy pass (the stored pose is already the world pose).
//
// The clone actions write the entries and their count; a copy without a
// slot shows no stored pose.

#include <cstdint>

class CActModuleModelCommon;
class CActModuleModelParts;
class CActModelObjectBase;
struct PoseEntry;

// The copy's pose state, as each copy class holds it.
struct ModelCopyPoseFields {
  int32_t* slot;
  PoseEntry** pose;
  int32_t* count;
  void** cloth;
};

// A large slot (0..9) for body ids 0..99, else a small one (10..74), the
// first free of that range. When none is free the Status flag bits 0xd480
// are set and the copy keeps no pose. Nothing without an actor manager.
void TakeCopyPoseSlot(CActModuleModelCommon* model, const ModelCopyPoseFields& fields);
// How many of the copy's `count` stored entries its slot really holds:
// `count` bounded by the slot's size (111 or 93), 0 without a slot. The
// clone that writes the count may name more bones than the slot keeps.
int32_t StoredPoseEntries(int32_t slot, int32_t count);
// The slot freed and its entries back to rest; the copy keeps nothing, its
// cloth included.
void ReturnCopyPoseSlot(const ModelCopyPoseFields& fields);
// Stored entries from `first` on become bone matrices 0, 1, ... of
// `object` (rotation from the quaternion, translation row from the
// translation), at most `limit` of them and no more than the object's bone
// count; answers how many were written.
int32_t WriteStoredPose(CActModelObjectBase* object, const PoseEntry* pose, int32_t first, int32_t count,
                        int32_t limit);
// The parts copies: the body's bone matrices from the first entries, then
// every part 1..13 drawn this frame takes the next entry as its first.
void WriteStoredPartsPose(CActModuleModelParts* model, const PoseEntry* pose, int32_t count);
