#pragma once
// RealmParamWorld: the whole game state with the game parameter file read
// from a generated archive, for the realm rules that take their tuning
// values from it. Officers join the realm as in RealmWorld.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tools/data_writers/master_archive_writer.h"

namespace realm_world {

class RealmParamWorld : public ArchiveFixture {
 protected:
  void TearDown() override {
    ClearMaps();
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // Entry i of file 47 holds value (thousandths).
  void Start(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
    const ParameterArchive& archive = ArchiveOf(entries);
    ASSERT_TRUE(WriteGameFile("LINKDATA.IDX", archive.index) && WriteGameFile("LINKDATA0.BIN", archive.data));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
    ClearMaps();
  }
  struct ParameterArchive {
    std::vector<std::pair<uint32_t, int32_t>> entries;
    Bytes index;
    Bytes data;
  };
  // The archive's files are a function of the entries alone, and building
  // them is most of a case's set-up in the sanitized build: the last few
  // built are kept for the run and written again byte for byte into each
  // case's own sandbox.
  static const ParameterArchive& ArchiveOf(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
    static std::deque<ParameterArchive> built;
    const std::vector<std::pair<uint32_t, int32_t>> key(entries);
    for (const ParameterArchive& archive : built) {
      if (archive.entries == key) return archive;
    }
    datawriters::MasterArchiveWriter master;
    for (const auto& [i, value] : entries) master.SetParameter(kParameterFileAId, i, value);
    master.SetParameter(kParameterFileBId, 0, 0);
    const datawriters::LinkDataArchiveWriter writer = master.Build();
    if (built.size() == kKeptArchives) built.pop_back();
    built.push_front({key, writer.BuildIndex(), writer.BuildData()});
    return built.front();
  }
  static constexpr size_t kKeptArchives = 8;

  static void ClearMaps() {
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
  }
  static void Serve(int32_t officer, int32_t influence, int8_t state = 1) {
    realm_world::Serve(officer, influence, state);
  }
  // Every land next to the one before and the one after it (land 23 next
  // to land 0), and to no other.
  static void LinkLandsInARing() {
    constexpr int32_t kLands = 24;
    for (int32_t land = 0; land < kLands; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& neighbour : side->five) neighbour = -1;
      side->five[0] = static_cast<int8_t>((land + kLands - 1) % kLands);
      side->five[1] = static_cast<int8_t>((land + 1) % kLands);
    }
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

}  // namespace realm_world
