// Stage object files as a set load reads them: a container that must hold
// exactly the object list and the gimmick placement list, the object list
// read into a set prepared on the program heap (its own block and binned
// heap) and filed on the area index, then the set detached and released.
// A refused file must leave the set empty, and the release must give every
// byte back to the program heap.
//
// Input: the object file image.

#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_object_set.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  fuzz::EnsureWorld();
  fuzz::HeapCheck heapCheck;
  StageObjectSet set;
  if (!PrepareStageObjectSet(&set)) std::abort();
  const uint32_t emptyUsed = set.heap.GetUsedSize();
  if (!LoadStageObjectSetImage(&set, data, static_cast<uint32_t>(size)) &&
      (set.groups != nullptr || set.entries != nullptr || set.groupCount != 0)) {
    __builtin_trap();
  }
  set.DetachObjects();
  if (set.heap.GetUsedSize() != emptyUsed) __builtin_trap();
  ReleaseStageObjectSet(&set);
  return 0;
}
