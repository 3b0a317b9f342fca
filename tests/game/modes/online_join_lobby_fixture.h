#pragma once
// The online lobby's tests: a program heap with the edit table (the
// created officers the lobby lists), the sounds the lobby plays, and a
// fresh battle request.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_officer_record.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

class OnlineLobbyFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(CreateEditTable());
    ResetBattleRequest();
    Sounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { Sounds().push_back(id); };
  }
  void TearDown() override { DestroyEditSystems(); }

  static std::vector<int32_t>& Sounds() {
    static std::vector<int32_t> sounds;
    return sounds;
  }
  static void SetInUse(int32_t n, bool on) {
    EditOfficerRecord* record = GetEditTableOfficer(n);
    ASSERT_NE(record, nullptr);
    SetEditOfficerInUse(&record->data, on);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};
