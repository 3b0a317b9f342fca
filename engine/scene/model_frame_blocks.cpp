#include "engine/scene/model_frame_blocks.h"

#include <cstring>
#include <span>

namespace hxgl {

namespace {

constexpr uint32_t kPaletteEntryBytes = 48;
constexpr uint32_t kScaledPaletteEntryBytes = 96;
constexpr uint64_t kExtraEntryBytes = 16;
constexpr uint64_t kNoExtraBytes = 48;
constexpr uint8_t kSkinningModeMask = 0x0F;
constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

uint64_t NodeBytes(const CModelObject& object) {
  const S_MODEL_SKELETON* skeleton = object.GetSkeleton();
  const uint64_t bones = skeleton == nullptr ? 0 : skeleton->boneCount;
  return (bones + 1) * sizeof(S_MATRIX44);
}

bool IsScaledForm(const CModelObject& object) {
  return (object.skinningMode & kSkinningModeMask) == SKINNING_MODE_DUAL_QUATERNIONS && object.scaleFlag != 0;
}

// The layout word of a palette: a known bit, the scale bit, the mode and
// the group (0, not known, for a group past 24 bits).
constexpr uint32_t kLayoutKnown = 0x80000000u;
constexpr uint32_t kLayoutScaled = 0x10000000u;
constexpr uint32_t kLayoutGroupLimit = 0x01000000u;

uint32_t LayoutWord(uint32_t group, uint8_t mode, bool scaled) {
  if (group >= kLayoutGroupLimit) return 0;
  return kLayoutKnown | (scaled ? kLayoutScaled : 0u) | (uint32_t{mode} << 24) | group;
}

}  // namespace

uint32_t PaletteEntryBytes(const CModelObject& object) {
  // The scaled builder runs for any non-zero scale flag, so the block is
  // sized by the same test.
  return IsScaledForm(object) ? kScaledPaletteEntryBytes : kPaletteEntryBytes;
}

uint32_t PaletteEntryCount(const CModelObject& object) {
  const S_MESH_GROUP* group = object.GetMeshGroup();
  return group == nullptr ? 0 : group->paletteTotal;
}

uint64_t ExtraBufferBytes(const CModelObject& object) {
  const S_MODEL_EXTRA_NODES* extra = object.modelData == nullptr ? nullptr : object.modelData->extraNodes;
  if (extra == nullptr || extra->recordCount == 0) return kNoExtraBytes;
  return extra->recordCount * kExtraEntryBytes;
}

S_MODEL_FRAME_BLOCK_PLAN PlanNodeMatrices(uint32_t detail, CModelObject* object) {
  object->meshGroup = detail;
  object->SetPaletteBuffer({});
  S_MODEL_FRAME_BLOCK_PLAN plan;
  plan.nodeBytes = NodeBytes(*object);
  return plan;
}

S_MODEL_FRAME_BLOCK_PLAN PlanSkinPalette(uint32_t detail, CModelObject* object, const S_FRAME_STAMP& now) {
  object->meshGroup = detail;
  // The palette builders dispatch on the mode the block is sized for.
  object->skinningMode &= kSkinningModeMask;
  S_MODEL_FRAME_BLOCK_PLAN plan;
  plan.withPalette = true;
  plan.nodeBytes = NodeBytes(*object);
  plan.paletteBytes = uint64_t{PaletteEntryBytes(*object)} * PaletteEntryCount(*object);
  if (now.counted) plan.placement = {now.frame, LayoutWord(detail, object->skinningMode, IsScaledForm(*object))};
  // Last frame's palette is a history of this one only when it was laid
  // out for the frame just before, in memory not handed out again since,
  // for the same group and form.
  const S_PALETTE_PLACEMENT last = object->GetPalettePlacement();
  const std::span<float> lastPalette = object->GetPaletteBuffer();
  if (object->keepLastPalette != 0 && lastPalette.data() != nullptr && plan.paletteBytes != 0 &&
      lastPalette.size_bytes() == plan.paletteBytes && plan.placement.layout != 0 &&
      last.layout == plan.placement.layout && last.frame + 1 == now.frame && !now.lastPaletteHere) {
    plan.previousPalette = lastPalette.data();
  }
  return plan;
}

bool PlaceModelFrameBlock(CModelObject* object, const S_MODEL_FRAME_BLOCK_PLAN& plan, void* block) {
  object->paletteHistory = 0;
  // Last frame's blocks, the stretch weights among them, lie in memory the
  // render queue hands out again.
  object->stretchWeights = nullptr;
  if (block == nullptr) {
    object->SetBoneMatrices(nullptr, 0);
    object->SetPaletteBuffer({});
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(block);
  // The root slot: what unmapped nodes and bones outside the skeleton read.
  std::memcpy(bytes, object->rootMatrix != nullptr ? object->rootMatrix : &kIdentity, sizeof(S_MATRIX44));
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  object->SetBoneMatrices(reinterpret_cast<S_MATRIX44*>(bytes), skeleton == nullptr ? 0 : skeleton->boneCount);
  if (!plan.withPalette) return true;
  float* palette = reinterpret_cast<float*>(bytes + plan.nodeBytes);
  if (plan.previousPalette != nullptr) {
    std::memmove(bytes + plan.nodeBytes + plan.paletteBytes, plan.previousPalette, plan.paletteBytes);
    object->paletteHistory = 1;
  }
  object->SetPaletteBuffer(std::span<float>(palette, plan.paletteBytes / sizeof(float)), plan.placement);
  return true;
}

}  // namespace hxgl
