// The character files as the resource loads read them from the archive: a
// pair file (a container of a model and a texture set), a model-set file (a
// container of model containers) and the common extra-motion pack (a
// container of motions), each through the load that reads it in the game.
// Whatever the files, a load that fails gives its marks back, and once the
// resource set is taken down the program heap and the device's context list
// are as they were.
//
// Input: three parts (pair file, model-set file, motion pack); a fourth
// part, whatever it holds, picks the galleries' whole-pack load.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/gfx/dx9_graphics_device.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_reads.h"

namespace {

constexpr int32_t kPair = 100;
constexpr int32_t kModelSet = 110;
constexpr int32_t kModel = 200;     // Arms model ids
constexpr int32_t kTexture = 270;   // an Arms texture id
constexpr int32_t kArms = 4;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzCharaRscFiles");
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  fuzz::ArchivePair archive = fuzz::ArchivePair::Empty();
  const fuzz::Part none{nullptr, 0};
  const fuzz::Part& pair = parts[0];
  const fuzz::Part& modelSet = parts.size() > 1 ? parts[1] : none;
  const fuzz::Part& pack = parts.size() > 2 ? parts[2] : none;
  archive.AddStored(GetPairFileId(kPair), pair.data, pair.size);
  archive.AddStored(GetPairFileId(kModelSet), modelSet.data, modelSet.size);
  archive.AddStored(23085, pack.data, pack.size);
  if (!fuzz::MountArchive(archive)) return 0;
  if (parts.size() > 3) {
    SetActorFlags(kActorModeGallery);
  } else {
    ClearActorFlags(kActorModeGallery);
  }
  BeginActorFrame();
  {
    const fuzz::HeapCheck heapCheck;
    if (!CreateActorRscSet()) Fail("no resource set");
    ActorRscSet* set = GetActorRscSet();
    SetUpActorRscList(set, kArms, 8, 0);
    SetUpActorRscManager(set, kArms, 8, 0, 0, false);
    if (!SetUpActorMotionStore(set, 4, 256 * 1024, 64 * 1024)) Fail("no motion store");
    auto reads = std::make_unique<CharaRscReadInfoTable>();
    CharaRscReadInfoTable* r = reads.get();

    if (!LoadCharaRscPair(r, kPair, kModel, kTexture) && IsModelReadMarked(-1, kModel, r)) {
      Fail("a failed pair load kept its model mark");
    }
    int32_t count = -1;
    const bool setLoaded = LoadCharaModelSetFile(kModelSet, r, kModel + 8, kTexture + 1, &count);
    if (!setLoaded && (count != 0 || IsTextureReadMarked(-1, kTexture + 1, r))) {
      Fail("a failed model set kept a count or its texture mark");
    }
    if (setLoaded && count > 0 && FindTextureReadInfo(-1, r, kTexture + 1)->refCount != count) {
      Fail("a model set counted its texture other than once per model");
    }
    if (!LoadMotionPack1278(r) && (IsMotionReadMarked(r, 1278) || set->motions.extraPacks[0].usedCount != 0)) {
      Fail("a failed common pack kept its mark or its motions");
    }
    DestroyActorRscSet();
  }
  if (device.TexContextList() != nullptr) Fail("a texture context outlived the resource set");
  return 0;
}
