#pragma once
// ResidencePanelWorld: what the residence's panels read and reach: the
// whole game state, numbered text tables (system row n reads "S" + n, main
// row n "M" + n), the game parameter file with the entries a test gives,
// the text arena and a current screen whose message window and help
// message owner the panels use. Officers join the realm as in RealmWorld.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tools/data_writers/master_archive_writer.h"

namespace residence_panels {

inline std::string Text(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }

// Whether some draw-list entry reaches `prim`.
inline bool Queued(const void* prim) {
  for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
    const DrawEntry2D* entry = Get2DDrawEntry(i);
    if (entry->prims && entry->first == prim) return true;
  }
  return false;
}

class ResidencePanelWorld : public ArchiveFixture {
 protected:
  // Main rows reach the land names (22,686..22,709).
  static constexpr int32_t kMainRows = 22800;

  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    world_.reset();
    ReleaseTextArena();
    ReleaseTurnRecord();
    ReleaseFixedTables47And49();
    ReleaseGameState();
    ReleaseMessageTextStore();
    ReleaseMessageAttributeStore();
    UnloadTextTables();
  }

  // Entry i of file 47 holds value (thousandths).
  void Start(std::initializer_list<std::pair<uint32_t, int32_t>> parameters = {}) {
    datawriters::MasterArchiveWriter master;
    for (const auto& [i, value] : parameters) master.SetParameter(kParameterFileAId, i, value);
    master.SetParameter(kParameterFileBId, 0, 0);
    master.AddFile(kTextTableFileId,
                   LanguageContainer(NumberedLanguageEntry({4, 4, 4, 4, kSystemTextRows, kMainRows, 4, 4, 4})));
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadTextTables());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(CreateTextArena());
    GetGameSystem()->currentFrame.store(&screen_);
  }

  // Officer `officer` in play in `influence` at `position`.
  static void Serve(int32_t officer, int32_t influence, int32_t position) {
    realm_world::Serve(officer, influence);
    SetOfficerPosition(officer, position);
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables_;
  std::unique_ptr<FrameWorld> world_;
  ScriptedFrame screen_;
};

}  // namespace residence_panels
