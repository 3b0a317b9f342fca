#pragma once
// hxgl::ModelObjectCommands: the model code's operations that the
// model-object channel and the cloth workers run, as a table of function
// pointers that the model code hands each channel when it creates it
// (tests hand doubles). Also the temporary model object both build on
// their stack.
//
// Every operation is called on a channel worker thread. A null entry runs
// nothing; without a table no command runs an operation, and the pose
// commands are refused (the bone count cannot be known).

#include <cstdint>

#include "engine/core/threads/model_object_item.h"

namespace hxgl {

// Built from an item header (or a cloth job's model binding) for the time
// one item runs; `pose` is the item's local buffer of kModelObjectPoseBones
// records of 48 bytes.
struct S_TEMP_MODEL_OBJECT {
  void* modelInstance;
  void* attachment;
  uint32_t objectWord;
  void* attachmentNode;
  uint16_t skeletonIndex;
  uint16_t attachmentNodeIndex;
  int32_t attachmentExtraIndex;
  uint8_t* pose;
};

struct ModelObjectCommands {
  using Object = S_TEMP_MODEL_OBJECT;
  // Skeleton commands.
  void (*blendMotionsMasked)(Object* object, const BlendMotionsMaskedArgs& args);              // 1
  void (*blendMotions)(Object* object, const BlendMotionsArgs& args);                          // 2
  void (*blendCompressedMotions)(Object* object, const BlendCompressedMotionsArgs& args);      // 3
  void (*sampleTrackSet)(Object* object, const SampleTrackSetArgs& args);                      // 4
  void (*applyToSkeleton)(Object* object, const MotionTimeArgs& args);                         // 5
  void (*buildLocalBoneMatrices)(Object* object);                                              // 6
  void (*updateSkeletonWorld)(Object* object, const UpdateSkeletonWorldArgs& args);            // 7
  void (*updateWorldThroughAttachment)(Object* object, const AttachmentWorldArgs& args);       // 8
  void (*multiplyBoneMatrices)(Object* object, const MultiplyBoneMatricesArgs& args);          // 9
  void (*buildSkinPalette)(Object* object, const SkinPaletteArgs& args);                       // 10
  void (*buildLocalBoneMatricesFromPose)(Object* object);                                      // 11
  void (*buildBoneMatricesFromPoseRecords)(Object* object);                                    // 12
  void (*applySkeletonOverrides)(Object* object, const OverrideTableArgs& args);               // 16
  void (*applyBoneConstraints)(Object* object, const BoneConstraintArgs& args);                // 17
  // Pose commands.
  void (*poseBlendMasked)(Object* object, const PoseBlendMaskedArgs& args);                    // 19
  void (*poseBlend)(Object* object, const PoseBlendArgs& args);                                // 20
  void (*poseApplyCompressed)(Object* object, const CompressedWeightArgs& args);               // 21
  void (*poseApplyCompressedMasked)(Object* object, const CompressedMaskedArgs& args);         // 22
  void (*poseSampleTrackSet)(Object* object, const SampleTrackSetArgs& args);                  // 23
  void (*poseApplyMotion)(Object* object, const MotionTimeArgs& args);                         // 24
  void (*poseResetToBind)(Object* object);                                                     // 25
  void (*poseOverrides)(Object* object, const OverrideTableArgs& args);                        // 26
  void (*poseBlendCompressed)(Object* object, const CompressedWeightArgs& args);               // 28
  void (*poseApplyCompressedAt)(Object* object, const MotionTimeArgs& args);                   // 29
  void (*poseNormaliseRotations)(Object* object);                                              // 30
  // The model data's bone count of the object's skeleton.
  uint32_t (*skeletonBoneCount)(const Object* object);
  // The cloth worker's palette rebuild after a step with a skinning record.
  void (*rebuildSkinPaletteMatrices)(Object* object, void* skinningRecord);
};

inline S_TEMP_MODEL_OBJECT MakeTempModelObject(const ModelObjectItemHeader& header, uint8_t* pose) {
  return S_TEMP_MODEL_OBJECT{header.modelInstance,  header.attachment,
                             header.objectWord,     header.attachmentNode,
                             header.skeletonIndex,  header.attachmentNodeIndex,
                             header.attachmentExtraIndex, pose};
}

}  // namespace hxgl
