#pragma once
// The command lists of the model-object channel: the item header, the
// command numbers and the argument record of each command.
//
// Sections: command numbers, item header, argument records, record sizes.
//
// An item is its header followed by one argument record per command byte
// that has one, in command order. The records hold native pointers, so
// their sizes are those of the structs here, each padded to a multiple of
// kModelObjectRecordAlign so that the next record and the next item start
// aligned. Producers and the worker both size records only through
// ModelObjectRecordSize, never by 32-bit word counts.

#include <cstddef>
#include <cstdint>

namespace hxgl {

// ------------------------------------------------------ command numbers ---

enum MODEL_OBJECT_COMMAND_ID : uint8_t {
  MOC_END = 0,
  MOC_BLEND_MOTIONS_MASKED = 1,
  MOC_BLEND_MOTIONS = 2,
  MOC_BLEND_COMPRESSED_MOTIONS = 3,
  MOC_SAMPLE_TRACK_SET = 4,
  MOC_APPLY_TO_SKELETON = 5,
  MOC_BUILD_LOCAL_BONE_MATRICES = 6,
  MOC_UPDATE_SKELETON_WORLD = 7,
  MOC_UPDATE_WORLD_THROUGH_ATTACHMENT = 8,
  MOC_MULTIPLY_BONE_MATRICES = 9,
  MOC_BUILD_SKIN_PALETTE = 10,
  MOC_BUILD_LOCAL_BONE_MATRICES_FROM_POSE = 11,
  MOC_BUILD_BONE_MATRICES_FROM_POSE_RECORDS = 12,
  MOC_CLOTH_STEP = 13,
  MOC_CLOTH_STEP_SKINNED = 14,
  MOC_CLOTH_SET_BEGIN_UPDATE = 15,
  MOC_SKELETON_OVERRIDES = 16,
  MOC_BONE_CONSTRAINTS = 17,
  MOC_POSE_COPY = 18,
  MOC_POSE_BLEND_MASKED = 19,
  MOC_POSE_BLEND = 20,
  MOC_POSE_APPLY_COMPRESSED = 21,
  MOC_POSE_APPLY_COMPRESSED_MASKED = 22,
  MOC_POSE_SAMPLE_TRACK_SET = 23,
  MOC_POSE_APPLY_MOTION = 24,
  MOC_POSE_RESET_TO_BIND = 25,
  MOC_POSE_OVERRIDES = 26,
  MOC_POSE_COPY_2 = 27,
  MOC_POSE_BLEND_COMPRESSED = 28,
  MOC_POSE_APPLY_COMPRESSED_AT = 29,
  MOC_POSE_NORMALISE_ROTATIONS = 30,
};

inline constexpr uint32_t kModelObjectCommandCount = 31;  // numbers 0..30
inline constexpr uint32_t kModelObjectItemCommands = 8;
inline constexpr uint32_t kModelObjectRecordAlign = 8;

// The worker's local pose buffer: 128 bones of 48 bytes (scale, rotation
// and translation records). Skeletons with more bones cannot use any
// command that touches the pose.
inline constexpr uint32_t kModelObjectPoseBones = 128;
inline constexpr uint32_t kModelObjectPoseBoneBytes = 48;
inline constexpr uint32_t kModelObjectPoseBytes = kModelObjectPoseBones * kModelObjectPoseBoneBytes;

// ---------------------------------------------------------- item header ---

struct ModelObjectItemHeader {
  void* modelInstance;
  void* attachment;  // null when the model is not attached
  uint32_t objectWord;  // handed to the temporary model object
  void* attachmentNode;
  uint16_t skeletonIndex;
  uint16_t attachmentNodeIndex;
  int32_t attachmentExtraIndex;  // -1 for none
  // Run in order; a 0 byte or the eighth command ends the item.
  uint8_t commands[kModelObjectItemCommands];
};
static_assert(offsetof(ModelObjectItemHeader, skeletonIndex) == 32);
static_assert(offsetof(ModelObjectItemHeader, commands) == 40);
static_assert(sizeof(ModelObjectItemHeader) == 48);
static_assert(sizeof(ModelObjectItemHeader) % kModelObjectRecordAlign == 0);

// ----------------------------------------------------- argument records ---

// 1
struct BlendMotionsMaskedArgs {
  const void* motionA;
  const void* boneTable;
  const void* motionB;
  float timeA;
  float timeB;
  float weight;
  uint16_t trackSetA;
  uint16_t trackSetB;
};
// 2
struct BlendMotionsArgs {
  const void* motionA;
  const void* motionB;
  float timeA;
  float timeB;
  float weight;
  uint16_t trackSetA;
  uint16_t trackSetB;
};
// 3 (motions of 16.16 fixed-point frames)
struct BlendCompressedMotionsArgs {
  const void* motionA;
  const void* motionB;
  float timeA;
  float timeB;
  float weight;
};
// 4, 23
struct SampleTrackSetArgs {
  const void* motion;
  float time;
  uint16_t trackSet;
};
// 5, 24, 29
struct MotionTimeArgs {
  const void* motion;
  float time;
};
// 7
struct UpdateSkeletonWorldArgs {
  uint32_t flag;  // a byte, padded
  const void* rootMatrix;
};
// 8: the world update with a scale table
struct AttachmentWorldArgs {
  uint32_t flag;  // a byte, padded
  const void* rootMatrix;
  const void* scaleTable;
};
// 9
struct MultiplyBoneMatricesArgs {
  int32_t mode;  // 0, 1 or 2
  const void* matrices;
};
// 10
struct SkinPaletteArgs {
  void* paletteTarget;
  uint8_t optionA;
  uint8_t optionB;
};
// 13
struct ClothStepArgs {
  void* clothSet;  // the cloth set to step
  float timeStep;
};
// 14
struct ClothStepSkinnedArgs {
  void* skinningRecord;
  uint32_t unused;
  void* clothSet;  // the cloth set to step
  float timeStep;
};
// 15
struct ClothSetArgs {
  void* clothSet;
};
// 16, 26
struct OverrideTableArgs {
  int32_t count;
  const void* table;
};
// 17
struct BoneConstraintArgs {
  const void* attachmentBlock;
  const void* blendPalette;
};
// 18, 27
struct PoseCopyArgs {
  int32_t direction;  // not 0: save the pose to the buffer; 0: load it
  void* buffer;       // bone count x 48 bytes
};
// 19
struct PoseBlendMaskedArgs {
  const void* motion;
  const void* boneTable;
  float time;
  float weight;
  uint16_t trackSet;
};
// 20
struct PoseBlendArgs {
  const void* motion;
  float time;
  float weight;
  uint16_t trackSet;
};
// 21, 28
struct CompressedWeightArgs {
  const void* motion;
  float time;
  float weight;
};
// 22
struct CompressedMaskedArgs {
  const void* motion;
  const void* boneTable;
  float time;
  float weight;
};

// --------------------------------------------------------- record sizes ---

constexpr uint32_t PadModelObjectRecord(size_t bytes) {
  return static_cast<uint32_t>((bytes + kModelObjectRecordAlign - 1) &
                               ~static_cast<size_t>(kModelObjectRecordAlign - 1));
}

// Bytes of the command's argument record struct; 0 for commands without
// one and for bytes that are no command.
constexpr uint32_t ModelObjectRecordBytes(uint8_t command) {
  switch (command) {
    case MOC_BLEND_MOTIONS_MASKED: return sizeof(BlendMotionsMaskedArgs);
    case MOC_BLEND_MOTIONS: return sizeof(BlendMotionsArgs);
    case MOC_BLEND_COMPRESSED_MOTIONS: return sizeof(BlendCompressedMotionsArgs);
    case MOC_SAMPLE_TRACK_SET:
    case MOC_POSE_SAMPLE_TRACK_SET: return sizeof(SampleTrackSetArgs);
    case MOC_APPLY_TO_SKELETON:
    case MOC_POSE_APPLY_MOTION:
    case MOC_POSE_APPLY_COMPRESSED_AT: return sizeof(MotionTimeArgs);
    case MOC_UPDATE_SKELETON_WORLD: return sizeof(UpdateSkeletonWorldArgs);
    case MOC_UPDATE_WORLD_THROUGH_ATTACHMENT: return sizeof(AttachmentWorldArgs);
    case MOC_MULTIPLY_BONE_MATRICES: return sizeof(MultiplyBoneMatricesArgs);
    case MOC_BUILD_SKIN_PALETTE: return sizeof(SkinPaletteArgs);
    case MOC_CLOTH_STEP: return sizeof(ClothStepArgs);
    case MOC_CLOTH_STEP_SKINNED: return sizeof(ClothStepSkinnedArgs);
    case MOC_CLOTH_SET_BEGIN_UPDATE: return sizeof(ClothSetArgs);
    case MOC_SKELETON_OVERRIDES:
    case MOC_POSE_OVERRIDES: return sizeof(OverrideTableArgs);
    case MOC_BONE_CONSTRAINTS: return sizeof(BoneConstraintArgs);
    case MOC_POSE_COPY:
    case MOC_POSE_COPY_2: return sizeof(PoseCopyArgs);
    case MOC_POSE_BLEND_MASKED: return sizeof(PoseBlendMaskedArgs);
    case MOC_POSE_BLEND: return sizeof(PoseBlendArgs);
    case MOC_POSE_APPLY_COMPRESSED:
    case MOC_POSE_BLEND_COMPRESSED: return sizeof(CompressedWeightArgs);
    case MOC_POSE_APPLY_COMPRESSED_MASKED: return sizeof(CompressedMaskedArgs);
    default: return 0;
  }
}

// Bytes the record takes in a buffer, padding included.
constexpr uint32_t ModelObjectRecordSize(uint8_t command) {
  return PadModelObjectRecord(ModelObjectRecordBytes(command));
}

// True for the commands that read or write the item's pose buffer.
constexpr bool ModelObjectCommandUsesPose(uint8_t command) {
  switch (command) {
    case MOC_BUILD_LOCAL_BONE_MATRICES_FROM_POSE:
    case MOC_BUILD_BONE_MATRICES_FROM_POSE_RECORDS:
    case MOC_POSE_COPY:
    case MOC_POSE_BLEND_MASKED:
    case MOC_POSE_BLEND:
    case MOC_POSE_APPLY_COMPRESSED:
    case MOC_POSE_APPLY_COMPRESSED_MASKED:
    case MOC_POSE_SAMPLE_TRACK_SET:
    case MOC_POSE_APPLY_MOTION:
    case MOC_POSE_RESET_TO_BIND:
    case MOC_POSE_OVERRIDES:
    case MOC_POSE_COPY_2:
    case MOC_POSE_BLEND_COMPRESSED:
    case MOC_POSE_APPLY_COMPRESSED_AT:
    case MOC_POSE_NORMALISE_ROTATIONS: return true;
    default: return false;
  }
}

// The commands an item runs: up to the first 0 byte, at most eight.
constexpr uint32_t ModelObjectItemCommandCount(const ModelObjectItemHeader& header) {
  uint32_t n = 0;
  while (n < kModelObjectItemCommands && header.commands[n] != MOC_END) ++n;
  return n;
}

// Header plus the records of the commands it runs.
constexpr uint32_t ModelObjectItemSize(const ModelObjectItemHeader& header) {
  uint32_t bytes = sizeof(ModelObjectItemHeader);
  const uint32_t n = ModelObjectItemCommandCount(header);
  for (uint32_t i = 0; i < n; ++i) bytes += ModelObjectRecordSize(header.commands[i]);
  return bytes;
}

}  // namespace hxgl
