// The fixed archive files start-up loads into the game state: the master
// data (file 0) through LoadMasterData, the stratagem effects it reads from
// file 3, the parameter files 47 and 49, the gallery tables and the edit
// body tables.
//
// Input parts: file 0, then optionally files 3, 51, 30,409, 30,408, 30,410,
// 30,411, 47 and 49. A file without a part keeps the valid minimal file of
// the project's master archive writer, so that a damaged file 0 meets the
// other loads as they are.

#include <cstdint>
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

constexpr int32_t kFiles[] = {kMasterDataFileId,    kStratagemEffectFileId, kEditBodyFileId,
                              kGalleryFileGroupsAB, kGalleryFileGroupC,     kGalleryFileGroupD,
                              kGalleryFileClosing,  kParameterFileAId,      kParameterFileBId};

const fuzz::ArchivePair& ValidArchive() {
  static const fuzz::ArchivePair archive = fuzz::ArchivePair::From(datawriters::MasterArchiveWriter().Build());
  return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The tables the game state keeps for the program's life are made once.
  static const bool made = InitGameState();
  ReleaseGameState();
  if (!made) return 0;
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = ValidArchive();
  fuzz::HeapCheck heap;
  for (size_t i = 0; i < parts.size() && i < std::size(kFiles); ++i) {
    archive.AddStored(kFiles[i], parts[i].data, parts[i].size);
  }
  if (!fuzz::MountArchive(archive)) return 0;
  if (InitGameState()) {
    LoadMasterData(GetGameStateRoot());
    if (LoadFixedTables47And49()) {
      volatile float sink = 0;
      for (int32_t i = -1; i <= static_cast<int32_t>(GetParameterACount()); ++i) sink = sink + GetParameterA(i);
      for (int32_t i = -1; i <= static_cast<int32_t>(GetParameterBCount()); ++i) sink = sink + GetParameterB(i);
      for (int32_t i = -1; i <= kParameterFloatCount; ++i) sink = sink + GetParameterFloat(i);
    }
    ReleaseFixedTables47And49();
    auto gallery = std::make_unique<GalleryEventTable>();
    LoadGalleryTables(gallery.get());
    auto body = std::make_unique<CAllEditBodyShapeData>();
    LoadEditBodyTables(body.get());
  }
  ReleaseGameState();
  return 0;
}
