// The game effects' archive files, mounted in the archive as the file the
// loader reads and loaded through the calls the scene loaders and the
// actor set-up make: the two table files, a fixed id range, the resident
// table, a stage pack, an event set, an actor pack and a shared pack, the
// screen and main textures, the residence textures, the effect shader.
// Whatever the input,
// everything released afterwards must give every block back to the effect
// heap, the slot heaps and the program heap.
//
// Input: the loader (first byte mod 10), then the file image; for loader 0
// the two table files as two parts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "fuzz/support/fuzz_world.h"
#include "game/effect/effect_packs.h"
#include "game/effect/effect_resources.h"

namespace {

using namespace Effect;

constexpr uint32_t kEffectHeapBytes = 4u << 20;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

hxgl::CMemoryAllocator& EffectHeap() {
  static std::vector<uint8_t> arena(kEffectHeapBytes);
  static hxgl::CMemoryAllocator heap;
  if (!heap.IsSetUp() && !heap.InitOver(arena.data(), kEffectHeapBytes)) Fail("no effect heap");
  return heap;
}

void Mount(std::initializer_list<int32_t> ids, const fuzz::Part& image) {
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  for (int32_t id : ids) archive.AddStored(id, image.data, image.size);
  fuzz::MountArchive(archive);
}

void CheckTables(const SEffectResources& r) {
  volatile uint32_t sink = 0;
  for (int32_t id = -1; id <= kEffectIdCount; ++id) {
    sink = sink + (r.IsSingleInstanceEffect(id) ? 1u : 0u) + (r.HasAttributeBit3(id) ? 1u : 0u);
  }
  // The stage effect manager reads the records of every kind: each byte of
  // both sets must lie inside the block (a read past it stops the sanitizer).
  const uint8_t* end = r.StageEffectTableBlock + r.StageEffectTableBytes;
  const uint8_t* effects = r.StageEffectRecords;
  const uint8_t* lights = r.StageLightRecords;
  if (effects + kStageEffectKindCount * kStageEffectRecordBytes > end ||
      lights + kStageEffectKindCount * kStageLightRecordBytes > end) {
    Fail("a stage record set past its block");
  }
  for (uint32_t i = 0; i < kStageEffectKindCount * kStageEffectRecordBytes; ++i) sink = sink + effects[i];
  for (uint32_t i = 0; i < kStageEffectKindCount * kStageLightRecordBytes; ++i) sink = sink + lights[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  fuzz::GraphicsDevice("EffectArchiveFilesFuzz");
  fuzz::HeapCheck programHeap;
  hxgl::CMemoryAllocator& heap = EffectHeap();
  const uint32_t loader = data[0] % 10u;
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data + 1, size - 1);
  const fuzz::Part& image = parts[0];

  static SEffectResources resources;
  static SEffectPacks packs;
  resources.effectHeap = &heap;
  switch (loader) {
    case 0: {
      static fuzz::ArchivePair archive;
      archive = fuzz::ArchivePair::Empty();
      archive.AddStored(kEffectTableFile, image.data, image.size);
      if (parts.size() > 1) archive.AddStored(kStageEffectTableFile, parts[1].data, parts[1].size);
      fuzz::MountArchive(archive);
      if (resources.LoadEffectTables()) CheckTables(resources);
      resources.SetMainTextureBounds();
      break;
    }
    case 1:
      Mount({kFixedRangeFile1394}, image);
      resources.LoadEffectRange(1394, kFixedRangeFile1394, 1419);
      break;
    case 2:
      Mount({kResidentEffectFile}, image);
      resources.LoadResidentEffects(&packs);
      break;
    case 3:
      Mount({kCommonStagePackFile}, image);
      resources.LoadCommonStageEffects();
      break;
    case 4:
      Mount({kEventEffectFileBase}, image);
      resources.LoadEventEffectSet(0);
      break;
    case 5:
    case 6:
      Mount({GetActorPackFile(0), GetSharedPackFile(0)}, image);
      packs.SetUpSlots();
      if (loader == 5) {
        packs.LoadActorEffectPack(&resources, 0);
        packs.ReleasePack(&resources, 0, nullptr, nullptr);
      } else {
        packs.LoadSharedEffectPack(&resources, 0);
        packs.ReleaseSharedPack(&resources, 0, nullptr, nullptr);
      }
      break;
    case 7:
      // The screen textures and one main texture range from the same file.
      Mount({kScreenTextureFile, kMainTextureFileBase}, image);
      for (uint32_t& end : resources.MainTextureRangeEnd) end = kNoMoreTextureFiles;
      resources.MainTextureRangeEnd[0] = 3;
      resources.CreateMainTextureList();
      resources.LoadMainEffectTextures(true);
      break;
    case 8:
      Mount({kResidenceTextureFile}, image);
      resources.LoadResidenceTextures();
      break;
    case 9:
      Mount({kEffectShaderFile}, image);
      resources.LoadEffectShader();
      break;
  }

  resources.ReleaseEffectShader();
  resources.UnloadEventEffectSet();
  resources.ReleaseResidenceTextures();
  resources.ReleaseTextures(true);
  resources.ReleaseCommonEffectMesh();
  resources.UnloadEffectRange(kMaxEffectId, 0);
  resources.ResetStagePackUseCounts();
  resources.ReleaseTables();
  for (PackSlot& slot : packs.PackSlots) {
    if (slot.arena != nullptr && slot.heap.GetUsedSize() != 0) Fail("a pack slot kept data");
  }
  for (SharedPackSlot& slot : packs.SharedSlots) {
    if (slot.arena != nullptr && slot.heap.GetUsedSize() != 0) Fail("a shared slot kept data");
  }
  packs.ReleaseSlots();
  packs.ResetOwnerTables();
  if (heap.GetUsedSize() != 0) Fail("the effect heap kept blocks");
  return 0;
}
