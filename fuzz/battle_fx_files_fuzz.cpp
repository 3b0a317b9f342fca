// The battle presentation's files, mounted in the archive as the file its
// loader reads and loaded into the work area as the battle loading does:
// the common camera motions, a camera motion pack, a curve table, the
// sound tables. The loaded data is then read through the finders, the curve
// values and the sound lookups. Whatever the input, releasing the motions
// and tables must give every block back to the work heap, and the clear
// the work block back to the program heap.
//
// Input: the loader (first byte mod 4), then the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/scene/motion_data.h"
#include "fuzz/support/fuzz_world.h"
#include "game/effect/battle_fx_per_side.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void ReadBack(const BattleFxPerSide& p) {
  volatile float sink = 0.0f;
  for (int32_t key = -1; key <= 12; ++key) {
    for (const hxgl::CMotionData2* m : {p.FindCommonCameraMotion(key), p.FindPackCameraMotion(1, 2, key)}) {
      if (m != nullptr) sink = sink + static_cast<float>(m->frameCount);
    }
  }
  for (int32_t row = -1; row <= 8; ++row) sink = sink + p.GetCurveValue(0, 3, row, 0.5f * static_cast<float>(row));
  for (int32_t n = -2; n <= 900; n += 7) {
    int32_t sound = n;
    int32_t flag = 0;
    for (int32_t m = 0; m <= 16; ++m) (void)p.LookupMaterialSound(m, &sound, &flag);
    int32_t first = -1;
    int32_t second = -1;
    p.LookupModelSounds(n, n % 250, &second, n % 95, &first);
    p.LookupUnitKindSounds(4933 + n % 12, n, &second);
    sink = sink + static_cast<float>(sound + flag + first + second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  fuzz::HeapCheck programHeap;
  const uint32_t loader = data[0] % 4u;
  const int32_t files[] = {kBattleFxCommonMotionFile, kBattleFxFirstPackFile + 5, kBattleFxFirstCurveFile + 9,
                           kBattleFxSoundTableFile};
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(files[loader], data + 1, static_cast<uint32_t>(size - 1));
  fuzz::MountArchive(archive);

  BattleFxPerSide* perSide = CreateBattleFxPerSide();
  if (perSide == nullptr || !perSide->SetupWorkArea()) Fail("no work area");
  switch (loader) {
    case 0:
      (void)perSide->LoadCommonCameraMotions();
      break;
    case 1:
      (void)perSide->LoadCameraMotionPack(5, 1, 2);
      break;
    case 2:
      (void)perSide->LoadCurveTable(9, 0, 3);
      break;
    case 3:
      (void)perSide->LoadSoundTables();
      break;
  }
  ReadBack(*perSide);
  perSide->ReleaseMotions();
  perSide->ReleaseAllMotions();
  if (perSide->workHeap.GetUsedSize() != 0) Fail("the work heap kept blocks");
  DestroyBattleFxPerSide();
  return 0;
}
