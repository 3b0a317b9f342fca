// A file image as the actor resource managers meet it: created as a Human
// texture set in a variant slot (reduced, loaded into the prepared
// objects), as a Vorda texture set of variants 0 and 1 (the position plan
// with its blank and optional places), of variant 1 without a base, and of
// the base and variants 0 and 1 in a one-variant manager, as a plain
// texture through the filtered reader, and as a model in a Vorda model
// group slot (its geometry written into the group's streams at the slot's
// offsets), then every entry released. Whatever the image, the managers
// give back every texture they made, and their reset leaves the program
// heap and the device's context list as they were.
//
// Input: the file image (texture sets and model files share the corpus).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_model_rsc_mgr.h"
#include "game/actor/resource/act_texture_rsc_mgr.h"
#include "tests/support/plain_tex_reader.h"

namespace {

// Plain entries read through the shell's filtered reader; the engine's own
// reading stands in for it here.
const ActorServices& PlainReaderServices() {
  static const ActorServices services = [] {
    ActorServices s;
    InstallEngineTexContextReader(&s);
    return s;
  }();
  return services;
}

void CheckUnloaded(const CActTextureRscMgrBase& m) {
  for (uint32_t g = 0; g < m.groupCount; ++g) {
    for (uint32_t v = 0; v < m.variantCount; ++v) {
      if (m.groupReadSets[g][v]->createdCount != 0) {
        std::fprintf(stderr, "fuzz: a released texture slot kept its textures\n");
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzActorRscLoad");
  InstallActorServices(&PlainReaderServices());
  std::vector<uint8_t> image(data, data + size);
  const uint32_t bytes = static_cast<uint32_t>(size);
  {
    const fuzz::HeapCheck heapCheck;
    CActHumanTextureRscMgr human;
    SetupTextureRscMgr(&human, 1, 1, 1);
    AddRscEntry(&human, bytes, image.data(), 100);  // variant path
    AddRscEntry(&human, bytes, image.data(), 244);  // plain path
    (void)human.RequestLoads();
    ReleaseAllRscEntries(&human);
    CheckUnloaded(human);

    CActVordaTextureRscMgr vorda;
    SetupTextureRscMgr(&vorda, 0, 2, 14);
    const ActRscReadKey base{100, 1, 0};
    const ActRscReadKey second{100, 1, 1};
    // No base to join: a variant-0 slot, sized for less, takes variant 1's set.
    const ActRscReadKey loose{-1, 1, 1};
    AddRscEntryWithReadKey(&vorda, bytes, image.data(), 100, &base);
    AddRscEntryWithReadKey(&vorda, bytes, image.data(), 101, &second);
    AddRscEntryWithReadKey(&vorda, bytes, image.data(), 102, &loose);
    (void)vorda.RequestLoads();
    (void)vorda.RequestLoads();
    ReleaseAllRscEntries(&vorda);
    CheckUnloaded(vorda);

    // One variant: every set, the base's among them, loads into a group's
    // one slot.
    CActVordaTextureRscMgr single;
    SetupTextureRscMgr(&single, 0, 3, 1);
    AddRscEntryWithReadKey(&single, bytes, image.data(), 100, &base);
    AddRscEntryWithReadKey(&single, bytes, image.data(), 101, &second);
    AddRscEntry(&single, bytes, image.data(), 102);
    (void)single.RequestLoads();
    ReleaseAllRscEntries(&single);
    CheckUnloaded(single);

    CActVordaModelRscMgr models;
    models.Setup(0, 1, nullptr);
    AddRscEntryWithReadKey(&models, bytes, image.data(), 100, &base);
    AddRscEntryWithReadKey(&models, bytes, image.data(), 101, &second);
    (void)RequestRscEntryLoads(&models);
    (void)RequestRscEntryLoads(&models);
    ResetModelRscMgr(&models);
    ResetTextureRscMgr(&single);
    ResetTextureRscMgr(&vorda);
    ResetTextureRscMgr(&human);
  }
  if (device.TexContextList() != nullptr) {
    std::fprintf(stderr, "fuzz: a texture context outlived its manager\n");
    std::abort();
  }
  return 0;
}
