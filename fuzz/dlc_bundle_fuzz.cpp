// An additional-content bundle as the bundle check meets it: registered on
// a fresh registry, every well-formed item marking its files and loaded by
// the loader of its id's range into the tables it writes (costumes,
// wallpapers, stages, music, model parts, appearance records, texts).
//
// Input: the bundle.

#include <cstdint>
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/data/appearance/appearance_data_block.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/wallpaper_record.h"
#include "sound/managers/bgm_manager.h"

namespace {

// Every table an item can write into, as start-up leaves them.
bool MakeTables() {
  return AllocateCostumeTable() && AllocateWallpaperTable() && AllocateStageInfoTable() && CreateDlcTextBlock() &&
         CreateBgmManager() && CreateAppearanceDataBlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static const bool tables = MakeTables();
  if (!tables || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  auto registry = std::make_unique<DlcRegistry>();
  registry->IdentifyItems();
  if (registry->AllocatePackBytes()) {
    registry->RegisterBundle(data, static_cast<uint32_t>(size), kDlcPackArchive);
  }
  registry->FreePackBytes();
  return 0;
}
