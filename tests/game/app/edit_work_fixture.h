#pragma once
// The edit work world: a program heap holding the game state, the edit
// table and the shared edit selection record; LoadEditTexts attaches edit
// texts whose first table reads "R<row>" at every row but the ones a test
// words itself.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/data/state/game_state_root.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

class EditWorkFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kTextRows = 700;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateEditTable());
    ASSERT_TRUE(AllocSharedWork48());
  }
  void TearDown() override {
    FreeSharedWork48();
    DestroyEditTable();
    ReleaseGameState();
  }

  // A package of the 13 edit text tables, as file 59's entry holds it.
  static void LoadEditTexts(const std::map<int32_t, std::string>& own = {}) {
    datawriters::LinkDataContainerWriter package(0);
    for (uint32_t t = 0; t < kEditTextTableCount; ++t) {
      datawriters::XLTableWriter table({0});
      const int32_t rows = t == 0 ? kTextRows : 1;
      for (int32_t r = 0; r < rows; ++r) {
        const auto it = own.find(r);
        table.AddRow({t == 0 && it != own.end() ? it->second : "R" + std::to_string(r)});
      }
      package.Add(table.Build());
    }
    AttachEditTextPackage(package.Build());
  }
  // A package's bytes as the edit table's texts, in place of its old ones.
  static void AttachEditTextPackage(const std::vector<uint8_t>& bytes) {
    EditTable* edit = GetEditTable();
    ReleaseEditTexts(&edit->texts);
    auto* block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(bytes.size()), 16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_TRUE(AttachEditTexts(&edit->texts, block, static_cast<uint32_t>(bytes.size())));
  }
  // Edit texts whose table `table` holds the rows `male` (and a second
  // column `female` when given), table 0 the one row "none" and the
  // others the one row "R0".
  static void LoadNameTables(int32_t table, const std::vector<std::string>& male,
                             const std::vector<std::string>& female) {
    datawriters::LinkDataContainerWriter package(0);
    for (int32_t t = 0; t < kEditTextTableCount; ++t) {
      if (t == table) {
        datawriters::XLTableWriter names(female.empty() ? std::vector<uint8_t>{0} : std::vector<uint8_t>{0, 0});
        for (size_t r = 0; r < male.size(); ++r) {
          if (female.empty()) {
            names.AddRow({male[r]});
          } else {
            names.AddRow({male[r], female[r]});
          }
        }
        package.Add(names.Build());
      } else {
        datawriters::XLTableWriter other({0});
        other.AddRow({t == 0 ? "none" : "R0"});
        package.Add(other.Build());
      }
    }
    AttachEditTextPackage(package.Build());
  }
  // The model word of part-cell `number` of `partType` in body row
  // `bodyRow` (0 male, 1 female).
  static void SetEditPartCellModel(int32_t partType, int32_t bodyRow, int32_t number, int16_t model) {
    const int32_t at = GetEditPartCellOffset(partType, bodyRow, number);
    ASSERT_GE(at, 0);
    std::memcpy(reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells) + at, &model, sizeof model);
  }

  ScopedProgramHeap heap_{16u << 20};
};
