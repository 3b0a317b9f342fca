// A motion cartridge file as the motion resource manager meets it: built
// into a cartridge in a block of its pool (twice, so a second block lies
// behind the first), the first released and the pool compacted, so the
// second cartridge's motions move and are relocated; then everything is
// released and the manager shut down. Whatever the file, the record pools
// end full, the program heap ends as it began, and a cartridge that was
// built still samples the poses it sampled before its block moved.
//
// Input: the cartridge file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/scene/motion_data.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"

namespace {

void FuzzFail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The root track of every node's primary motion at one time.
std::vector<float> SampleNodes(const CActMotionCartridgeData* c) {
  std::vector<float> out;
  for (uint32_t i = 0; i < c->nodeCount; ++i) {
    hxgl::S_VECTOR4 v{};
    if (c->nodes[i]->primary != nullptr) hxgl::CMotionData2::SampleRootTrack(c->nodes[i]->primary, &v, 0.25f);
    out.insert(out.end(), {v.x, v.y, v.z});
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  std::vector<uint8_t> image(data, data + size);
  const uint32_t bytes = static_cast<uint32_t>(size);
  const fuzz::HeapCheck heapCheck;
  CActMotionRscMgr manager;
  if (!SetupMotionRscMgr(&manager, 2, 512 * 1024, 16 * 1024)) FuzzFail("the motion manager could not be set up");
  uint32_t freeAtStart[kMotionRecordPoolCount];
  for (uint32_t p = 0; p < kMotionRecordPoolCount; ++p) freeAtStart[p] = manager.recordPools[p].freeCount;

  AddMotionRscEntry(&manager, bytes, image.data(), 510);
  AddMotionRscEntry(&manager, bytes, image.data(), 511);
  (void)RequestMotionLoads(&manager);
  const ActRscEntry* second = FindRscEntryByKeyB(&manager, 511, -1);
  const bool built = second != nullptr && (second->state & kRscEntryCreated) != 0;
  std::vector<float> before;
  if (built) before = SampleNodes(static_cast<const CActMotionCartridgeData*>(second->data));

  ReleaseRscEntryById(&manager, 510);
  for (int step = 0; step < 64 && CompactActorRscPools(&manager); ++step) {
  }
  if (built && SampleNodes(static_cast<const CActMotionCartridgeData*>(second->data)) != before) {
    FuzzFail("a moved cartridge samples other poses");
  }
  ReleaseAllRscEntries(&manager);
  for (uint32_t p = 0; p < kMotionRecordPoolCount; ++p) {
    if (manager.recordPools[p].freeCount != freeAtStart[p]) FuzzFail("a released cartridge kept pool records");
  }
  ShutdownMotionRscMgr(&manager);
  return 0;
}
