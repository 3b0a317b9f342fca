/*
 * Holds one set of light state per render queue block in a single static object and fills it with
 * defaults. Writers name a block by counter, while the two read functions take the block from the
 * queue's read index and answer null until a queue exists. The region box pair turns a box that
 * points at its orientation into a self-contained copy, and back again.
 */
#include "game/render/frame/frame_light_sets.h"

#include <cstring>

#include "game/render/frame/render_queue.h"

namespace {

constexpr float kDefaultAmbient[4] = {0.4f, 0.47f, 0.55f, 1.0f};
constexpr float kMainDirection[4] = {0.0f, -0.7071f, 0.7071f, 0.0f};
constexpr float kMainColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kFillDirection[4] = {0.85f, -0.25711f, -0.45711f, 0.0f};
// Entry 15, the squared reach, is 2500, which is a range of 50. The spot template holds the same
// value at entry 19 and a cone angle of 0.1 at entry 22.
constexpr float kPointTemplate[kPointLightFloats] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,  0.0f,
                                                     0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 0.1f, 0.01f, 2500.0f};
constexpr float kSpotTemplate[kSpotLightFloats] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  0.0f,
                                                   1.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.2f, 0.2f,  1.0f,
                                                   1.0f, 0.1f, 0.01f, 2500.0f, 0.1f, 0.1f, 0.1f, 0.1f};

struct SlotDefault {
  uint8_t shadow;
  int32_t key;
  int32_t kind;
  float intensity;
  uint32_t stencilReference;
};
// The sun (shadowed, key 1), the sky fill and the sphere-region fill.
constexpr SlotDefault kSlotDefaults[3] = {
    {1, 1, DIRECTIONAL_REGION_SCREEN, 1.0f, 1},
    {0, 0, DIRECTIONAL_REGION_SCREEN, 0.4f, 2},
    {0, 0, DIRECTIONAL_REGION_SPHERE, 0.2f, 3},
};

// The zeroing comes first because much of the default is zero: the fill lights get only a
// direction, so their colour stays black, and the region boxes stay marked as not present.
void ResetDirectional(DirectionalLightSet* set) {
  std::memset(set, 0, sizeof(*set));
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    DirectionalLight* lights = set->lights[v];
    std::memcpy(lights[0].direction, kMainDirection, sizeof(kMainDirection));
    std::memcpy(lights[0].colour, kMainColour, sizeof(kMainColour));
    std::memcpy(lights[1].direction, kFillDirection, sizeof(kFillDirection));
    std::memcpy(lights[2].direction, kFillDirection, sizeof(kFillDirection));
    // Light 2 has its direction set but lies outside this count, while all three slots below are
    // counted as used.
    set->count[v] = 2;
    for (uint32_t i = 0; i < 3; ++i) {
      DirectionalSlot& slot = set->slots[v][i];
      std::memcpy(slot.light.direction, kMainDirection, sizeof(kMainDirection));
      std::memcpy(slot.light.colour, kMainColour, sizeof(kMainColour));
      // Copied after the light is filled in, so both start with the same direction and colour.
      slot.base = slot.light;
      // The mask of 3 keeps the two low bits, just enough to tell the references 1, 2 and 3 apart.
      slot.stencil = LightStencil{3, 3, kSlotDefaults[i].stencilReference, 1, {}};
      slot.key = kSlotDefaults[i].key;
      slot.kind = kSlotDefaults[i].kind;
      slot.intensity = kSlotDefaults[i].intensity;
      slot.shadow = kSlotDefaults[i].shadow;
      slot.active = 1;
    }
    set->slotsUsed[v] = 3;
  }
}

// The three blocks, at their defaults from the first use on.
struct FrameLightBlocks {
  FrameLightBlocks() {
    for (FrameLightBlock& block : blocks) ResetFrameLightBlock(&block);
  }
  FrameLightBlock blocks[kRenderQueueBlocks];
};

// Built on the first call, so even the earliest caller finds the defaults in place. C++ runs the
// construction once even when two threads arrive together.
FrameLightBlocks& Blocks() {
  static FrameLightBlocks blocks;
  return blocks;
}

}  // namespace

// The modulo lets callers pass a running counter: with three blocks, 7 lands on block 1.
FrameLightBlock* GetFrameLightBlock(uint32_t block) { return &Blocks().blocks[block % kRenderQueueBlocks]; }

const LightParamSet* GetReadLightParams(uint32_t view) {
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || view >= kFrameLightViews) return nullptr;
  // Points into the block itself and not at a copy, so it must be fetched again once the read
  // index has moved on.
  return &GetFrameLightBlock(queue->GetReadIndex())->lightParams[view];
}

const ViewLightRecord* GetReadViewLightRecord(uint32_t view, uint32_t k) {
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || view >= kFrameLightViews || k >= kViewLightRecords) return nullptr;
  return &GetFrameLightBlock(queue->GetReadIndex())->viewLightRecords[view][k];
}

void ResetFrameLightBlock(FrameLightBlock* block) {
  ResetDirectional(&block->directional);
  // This also clears the counts, so the template entries written below are not counted as visible
  // lights.
  std::memset(&block->point, 0, sizeof(block->point));
  std::memset(&block->spot, 0, sizeof(block->spot));
  for (uint32_t v = 0; v < kFrameLightViews; ++v) {
    for (auto& light : block->point.constants[v]) std::memcpy(light, kPointTemplate, sizeof(kPointTemplate));
    for (auto& light : block->spot.constants[v]) std::memcpy(light, kSpotTemplate, sizeof(kSpotTemplate));
    std::memcpy(block->ambient[v], kDefaultAmbient, sizeof(kDefaultAmbient));
  }
  // Only the pointer is dropped; no release is called on the texture.
  block->shadowTexture = nullptr;
  std::memset(block->viewLightRecords, 0, sizeof(block->viewLightRecords));
  for (LightParamSet& set : block->lightParams) LightParamSet::Init(&set);
}

void SetFrameRegionBox(FrameRegionBox* out, const hxgl::S_BOX_BOUNDS* box) {
  if (out == nullptr) return;
  *out = FrameRegionBox{};
  // The record was cleared just before, so a null box leaves it marked as holding no region.
  if (box == nullptr) return;
  out->min = box->min;
  out->max = box->max;
  out->present = 1;
  // The box only points at its matrix, so the matrix itself is copied and the record does not
  // depend on how long the caller keeps its own.
  if (box->orientation != nullptr) {
    out->orientation = *box->orientation;
    out->oriented = 1;
  }
}

bool GetFrameRegionBox(const FrameRegionBox& region, hxgl::S_BOX_BOUNDS* out) {
  if (region.present == 0 || out == nullptr) return false;
  out->min = region.min;
  out->max = region.max;
  // Borrows the matrix inside the region, so the region must outlive the box, and refilling it
  // changes what the box sees.
  out->orientation = region.oriented != 0 ? &region.orientation : nullptr;
  return true;
}

// Resets every block whatever the queue's indices say, so no thread may be using one meanwhile.
void ResetFrameLightBlocks() {
  for (FrameLightBlock& block : Blocks().blocks) ResetFrameLightBlock(&block);
}
