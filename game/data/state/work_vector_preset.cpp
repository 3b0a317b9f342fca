/*
 * Copies one of six constant vectors into the caller's storage, chosen by number.
 */
#include "game/data/state/work_vector_preset.h"

namespace {

constexpr hxgl::S_VECTOR4 kPresets[WORK_VECTOR_PRESET_COUNT] = {
    {0.8f, 1.0f, 1.0f, 0.0f},   {0.75f, 1.0f, 1.0f, 0.0f},  {0.8f, 1.0f, 1.0f, 0.0f},
    {0.92f, 1.0f, 1.0f, 0.0f},  {0.96f, 0.96f, 0.96f, 0.0f}, {0.92f, 0.92f, 0.92f, 0.0f},
};

}  // namespace

// The id is signed, so both ends are checked before indexing; 5 is the last accepted and 6 gives
// null.
hxgl::S_VECTOR4* ConstructWorkVectorPreset(hxgl::S_VECTOR4* out, int32_t id) {
  if (out == nullptr || id < 0 || id >= WORK_VECTOR_PRESET_COUNT) return nullptr;
  *out = kPresets[id];
  return out;
}
