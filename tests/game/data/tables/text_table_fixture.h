#pragma once
// A sandboxed archive holding the text files, built with the project's
// writers; the text tables and message stores are released after each
// test, before the program heap goes.

#include <string>
#include <vector>

#include "game/data/tables/message_text_store.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

// An XL table of `rows` rows whose column 0 reads `prefix` + row number.
inline Bytes NumberedTextTable(const std::string& prefix, int32_t rows) {
  datawriters::XLTableWriter writer({XL_KIND_TEXT});
  for (int32_t r = 0; r < rows; ++r) writer.AddRow({prefix + std::to_string(r)});
  return writer.Build();
}

// A one-language container (kind 0) whose entry is `entry`.
inline Bytes LanguageContainer(const Bytes& entry) {
  datawriters::LinkDataContainerWriter writer(0);
  writer.SetAlignment(16).Add(entry);
  return writer.Build();
}

// The nine text tables of one language, table i with rows[i] rows whose
// column 0 reads kTextTablePrefixes[i] + row number ("M612" is main row
// 612): the entry of file 4, ready for LanguageContainer.
inline constexpr const char* kTextTablePrefixes[kTextTableCount] = {"A", "B", "C", "L", "S",
                                                                    "M", "X", "Y", "T"};
inline Bytes NumberedLanguageEntry(const int32_t (&rows)[kTextTableCount]) {
  datawriters::LinkDataContainerWriter entry(0);
  entry.SetAlignment(16);
  for (uint32_t i = 0; i < kTextTableCount; ++i) entry.Add(NumberedTextTable(kTextTablePrefixes[i], rows[i]));
  return entry.Build();
}

class TextTableFixture : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseMessageTextStore();
    ReleaseMessageAttributeStore();
    UnloadTextTables();
  }

  void OpenArchive() {
    ASSERT_TRUE(WriteArchive(writer_));
    ASSERT_TRUE(InitFileSystem());
  }

  // File 4 of numbered tables (NumberedLanguageEntry), opened and loaded.
  void LoadNumberedTextTables(const int32_t (&rows)[kTextTableCount]) {
    writer_.AddStored(kTextTableFileId, LanguageContainer(NumberedLanguageEntry(rows)));
    OpenArchive();
    ASSERT_TRUE(LoadTextTables());
  }

  datawriters::LinkDataArchiveWriter writer_;
  ScopedServices<&GetTablesServices, &InstallTablesServices> tablesServices_;
};
