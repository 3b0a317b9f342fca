// Swappable models as the stage reads them: the input taken as a packed
// archive entry and unpacked into a block of its own, and both that block
// and the input itself parsed as an unpacked model (a container of five
// sub-files handed in order to the sub-file readers). The readers here
// accept whatever lies inside the sub-file they are given (they touch
// every byte), so the container walk and the order are what is tested;
// the motion list's reader is the default one, which refuses. The unpacked
// block and the packed one must both go back to the program heap.
//
// Input: a packed entry or an unpacked model.

#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_swappable_model.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;

bool Touch(const uint8_t* data, uint32_t size, StageModel*) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < size; ++i) sum += data[i];
  return sum != 0xFFFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  fuzz::EnsureWorld();
  static StageServices services;
  services.readStageModelData = &Touch;
  services.readDynamicModel = &Touch;
  services.readModelBody = &Touch;
  services.readPartList = &Touch;
  InstallStageServices(&services);
  fuzz::HeapCheck heapCheck;
  static StageModel record;
  if (ParseSwappableModel(data, static_cast<uint32_t>(size), &record)) __builtin_trap();  // motions refused
  if ((record.flags & kSwappableParsed) != 0 || record.motionCount != 0) __builtin_trap();
  auto* packed = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(size) + 1, 16));
  if (packed != nullptr) {
    if (size != 0) std::memcpy(packed, data, size);
    uint32_t unpackedSize = 0;
    uint8_t* unpacked = InflateToNewBlock(packed, static_cast<uint32_t>(size), &unpackedSize);
    if (unpacked != nullptr) {
      (void)ParseSwappableModel(unpacked, unpackedSize, &record);
      GetProgramHeap().heap.Free(unpacked);
    }
  }
  InstallStageServices(nullptr);
  return 0;
}
