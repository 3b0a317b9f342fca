// The two rig data files as the real-time rig reads them: their offset
// tables at the rig's set-up, the blocks of a few models through the
// loader's acquire, and each block's copy on the "ApplyRtRig" worker.
// Whatever the files, a job never sees more than the copy holds nor bytes
// past its block that are not zero, every acquire is given back, and once
// the rig is released the program heap is as it was.
//
// Input: two parts, the first rig file (models by sub-file) and the second
// (one block for a range of models).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/rt_rig_context.h"
#include "game/actor/resource/chara_rsc_handlers.h"

namespace {

// Models of each of the first file's ranges and of the second file.
constexpr int32_t kModels[] = {0, 100, 175, 1912, 4966, 5122, 9272, 9605, 15133};
constexpr size_t kModelCount = std::size(kModels);

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void CheckCopy(RtRigProgramKind, void* data, uint32_t bytes, const RtRigJob*, void*) {
  if (bytes < 12 || bytes > kRtRigDataCopyBytes) Fail("a job saw a block outside the copy's bounds");
  const auto* copy = static_cast<const uint8_t*>(data);
  for (uint32_t i = bytes; i < kRtRigDataCopyBytes; ++i) {
    if (copy[i] != 0) Fail("a job saw bytes past its block");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  fuzz::ArchivePair archive = fuzz::ArchivePair::Empty();
  const fuzz::Part none{nullptr, 0};
  const fuzz::Part& first = parts[0];
  const fuzz::Part& second = parts.size() > 1 ? parts[1] : none;
  archive.AddStored(kRigFileIds[0], first.data, first.size);
  archive.AddStored(kRigFileIds[1], second.data, second.size);
  if (!fuzz::MountArchive(archive)) return 0;
  {
    const fuzz::HeapCheck heapCheck;
    auto context = std::make_unique<RtRigContext>();
    if (!ApplyRtRig(context.get(), &CheckCopy)) Fail("the rig worker did not start");
    bool acquired[kModelCount] = {};
    uint8_t poses[kModelCount][48] = {};
    for (size_t i = 0; i < kModelCount; ++i) {
      acquired[i] = AcquireRigData(kModels[i], &context->data);
      PostRtRigJob(context.get(), poses[i], 110, kModels[i]);
    }
    DrainRtRigWorker(context.get());
    for (size_t i = 0; i < kModelCount; ++i) {
      if (acquired[i]) ReleaseRigData(kModels[i], &context->data);
    }
    for (const RigRecord& record : context->data.records) {
      if (IsRigId(record.modelId)) Fail("a released model kept its record");
    }
    RtRigRelease(context.get());
  }
  return 0;
}
