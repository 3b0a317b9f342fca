// Containers of stage model lists as the model set reads them: the count
// (at most four lists), the sizes, each list at its 16-byte boundary, and
// every model of a list through the engine model reader into the set's
// own heap on the process's graphics device. The set is released after
// each input: every model and the set's block must go back, whether the
// load was refused or not.
//
// Input: the container image.

#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_model_set.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  fuzz::EnsureWorld();
  (void)fuzz::GraphicsDevice("StageModelListsFuzz");
  fuzz::HeapCheck heapCheck;
  StageModelSet set;
  if (!PrepareStageModelSet(&set)) std::abort();
  const bool ok = LoadStageModelLists(&set, data, static_cast<uint32_t>(size));
  int32_t counted = 0;
  for (int32_t list = 0; list < kStageModelLists; ++list) counted += set.listCounts[list];
  if (counted != set.modelCount || set.modelCount >= kStageModelEntryCapacity) __builtin_trap();
  if (ok && size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0 && set.modelCount != 0) {
    __builtin_trap();
  }
  ReleaseStageModelEntries(&set);
  ReleaseStageModelSet(&set);
  return 0;
}
