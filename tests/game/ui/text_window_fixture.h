#pragma once
// TextWindowFixture: what a window that lays out table texts needs to be
// drawn in a test: numbered text tables (system row n reads "S" + n, main
// row n "M" + n), the game parameter file with the entries a test sets,
// the frame's text arena and the 2D draw list.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "game/data/state/master_data_load.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/text_arena.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tools/data_writers/master_archive_writer.h"

class TextWindowFixture : public ArchiveFixture {
 protected:
  static constexpr uint32_t kMainTextTable = 5;

  void TearDown() override {
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseFixedTables47And49();
    ReleaseMessageTextStore();
    ReleaseMessageAttributeStore();
    UnloadTextTables();
  }

  // Entry i of parameter file 47 holds value (thousandths); the main rows
  // named in `mainRows` read their own text instead of their number.
  void Start(std::initializer_list<std::pair<uint32_t, int32_t>> parameters = {},
             std::initializer_list<std::pair<int32_t, const char*>> mainRows = {}) {
    datawriters::MasterArchiveWriter master;
    for (const auto& [i, value] : parameters) master.SetParameter(kParameterFileAId, i, value);
    master.SetParameter(kParameterFileBId, 0, 0);
    const int32_t rows[kTextTableCount] = {4, 4, 4, 4, kSystemTextRows, kMainTextRows, 4, 4, 4};
    datawriters::LinkDataContainerWriter entry(0);
    entry.SetAlignment(16);
    for (uint32_t t = 0; t < kTextTableCount; ++t) {
      datawriters::XLTableWriter table({XL_KIND_TEXT});
      for (int32_t r = 0; r < rows[t]; ++r) {
        std::string text = kTextTablePrefixes[t] + std::to_string(r);
        if (t == kMainTextTable) {
          for (const auto& [row, own] : mainRows) {
            if (row == r) text = own;
          }
        }
        table.AddRow({text});
      }
      entry.Add(table.Build());
    }
    master.AddFile(kTextTableFileId, LanguageContainer(entry.Build()));
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadTextTables());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
  }

  static std::string Text(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }

  // Whether the draw list holds one range from `first` to `end`.
  static bool QueuedRange(const void* first, const void* end) {
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      const DrawEntry2D* entry = Get2DDrawEntry(i);
      if (entry->first == first && entry->end == end) return true;
    }
    return false;
  }

  ScopedServices<&GetTablesServices, &InstallTablesServices> tablesServices_;
};
