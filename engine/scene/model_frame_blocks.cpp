#include "engine/scene/model_frame_blocks.h"

#include <cstring>
#include <span>

namespace hxgl {

namespace {

constexpr uint32_t kPaletteEntryBytes = 48;
constexpr uint32_t kScaledPaletteEntryBytes = 96;
constexpr uint32_t kExtraEntryBytes = 16;
constexpr uint32_t kNoExtraBytes = 48;
constexpr uint8_t kSkinningModeMask = 0x0F;

uint64_t NodeBytes(const CModelObject& object) {
  const S_MODEL_SKELETON* skeleton = object.GetSkeleton();
  const uint64_t bones = skeleton == nullptr ? 0 : skeleton->boneCount;
  return (bones + 1) * sizeof(S_MATRIX44);
}

}  // namespace

uint32_t PaletteEntryBytes(const CModelObject& object) {
  const uint8_t mode = object.skinningMode & kSkinningModeMask;
  // The scaled builder runs for any non-zero scale flag, so the block is
  // sized by the same test.
  return mode == SKINNING_MODE_DUAL_QUATERNIONS && object.scaleFlag != 0 ? kScaledPaletteEntryBytes
                                                                         : kPaletteEntryBytes;
}

uint32_t PaletteEntryCount(const CModelObject& object) {
  const S_MESH_GROUP* group = object.GetMeshGroup();
  return group == nullptr ? 0 : group->paletteTotal;
}

uint32_t ExtraBufferBytes(const CModelObject& object) {
  const S_MODEL_EXTRA_NODES* extra = object.modelData == nullptr ? nullptr : object.modelData->extraNodes;
  if (extra == nullptr || extra->recordCount == 0) return kNoExtraBytes;
  return extra->recordCount * kExtraEntryBytes;
}

S_MODEL_FRAME_BLOCK_PLAN PlanNodeMatrices(uint32_t detail, CModelObject* object) {
  object->meshGroup = detail;
  object->SetPaletteBuffer({});
  object->stretchWeights = nullptr;
  object->paletteHistory = 0;
  S_MODEL_FRAME_BLOCK_PLAN plan;
  plan.nodeBytes = NodeBytes(*object);
  return plan;
}

S_MODEL_FRAME_BLOCK_PLAN PlanSkinPalette(uint32_t detail, CModelObject* object) {
  object->meshGroup = detail;
  S_MODEL_FRAME_BLOCK_PLAN plan;
  plan.withPalette = true;
  plan.nodeBytes = NodeBytes(*object);
  plan.paletteBytes = uint64_t{PaletteEntryBytes(*object)} * PaletteEntryCount(*object);
  // Last frame's palette is only a history of this one when it has the
  // same layout; after a change of group or form there is none.
  const std::span<float> last = object->GetPaletteBuffer();
  if (object->keepLastPalette != 0 && last.data() != nullptr && plan.paletteBytes != 0 &&
      last.size_bytes() == plan.paletteBytes) {
    plan.previousPalette = last.data();
  }
  return plan;
}

bool PlaceModelFrameBlock(CModelObject* object, const S_MODEL_FRAME_BLOCK_PLAN& plan, void* block) {
  object->paletteHistory = 0;
  if (block == nullptr) {
    // The old blocks belong to a frame the render queue hands out again.
    object->SetBoneMatrices(nullptr, 0);
    object->SetPaletteBuffer({});
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(block);
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  object->SetBoneMatrices(reinterpret_cast<S_MATRIX44*>(bytes), skeleton == nullptr ? 0 : skeleton->boneCount);
  if (!plan.withPalette) return true;
  float* palette = reinterpret_cast<float*>(bytes + plan.nodeBytes);
  if (plan.previousPalette != nullptr) {
    std::memmove(bytes + plan.nodeBytes + plan.paletteBytes, plan.previousPalette, plan.paletteBytes);
    object->paletteHistory = 1;
  }
  object->SetPaletteBuffer(std::span<float>(palette, plan.paletteBytes / sizeof(float)));
  return true;
}

}  // namespace hxgl
