// The stage shader file as a set load reads it: a container whose 45
// sub-files are shader libraries of the entries' kinds, read into the
// stage-wide shader set and then emptied. A refused or accepted file must
// leave every shader slot free once the set is emptied, and the program
// heap as it was once the set is destroyed.
//
// Input: the file image.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/stage/stage_shader_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  fuzz::HeapCheck heap;
  StageShaderSet* set = CreateStageShaderSet();
  if (set == nullptr) std::abort();
  // The container refers to its own bytes; a copy keeps the input intact.
  std::vector<uint8_t> image(data, data + size);
  (void)set->LoadImage(image.empty() ? nullptr : image.data(), static_cast<uint32_t>(image.size()));
  ReleaseStageShaders(set);
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    if (GetShaderSlotTable().GetShader(s) != nullptr) std::abort();
  }
  FreeStageShaderSet();
  return 0;
}
