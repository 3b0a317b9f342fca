#pragma once
// The ground the info menu's list screens stand on in a test: the text
// tables up to a given main row, the text arena, the 2D draw list, one
// frame per step, the officers' persons and a pool of list lines past the
// shared info menu records.

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/info_menu_shared.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/text_arena.h"
#include "tests/game/data/tables/text_table_fixture.h"

class InfoMenuListFixture : public TextTableFixture {
 protected:
  // Call from the suite's SetUp: `mainRows` rows in the main text table,
  // `officerPerson` for the officers' persons, `poolLines` list lines.
  void SetUpListScreens(int32_t mainRows, int32_t (*officerPerson)(int32_t), uint32_t poolLines) {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 4, mainRows, 4, 4, 4});
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(SetFrameRate(1));
    tablesServices_->officerPerson = officerPerson;
    pool_.resize(kInfoMenuSharedStart + poolLines);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
  }
  void TearDown() override {
    ResetInfoMenuShared();
    DestroyDrawList();
    ReleaseTextArena();
    TextTableFixture::TearDown();
  }

  std::vector<CListElement> pool_;
};
