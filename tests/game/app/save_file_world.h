#pragma once
// The world of a save-file test: a sandbox with the program heap, the text
// tables a caption reads (system rows 14..18, 423 and 523..532 read
// "S<row>", short-text rows 45 and 46 "B45" and "B46") and the built-in
// texts that name the save folder; plus whole-file helpers by engine path.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/app/save_file.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "tests/game/data/tables/text_table_fixture.h"

class SaveFileWorld : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    LoadNumberedTextTables({4, 50, 4, 4, 600, 700, 3, 3, 4});
  }

  static std::string PathOf(int32_t kind, int32_t slot) {
    char path[pf::os::kMaxPath];
    EXPECT_TRUE(GetSaveFileName(kind, slot, path, sizeof(path)));
    return path;
  }

  // The whole file; empty when there is none.
  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = pf::os::FOpen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
  }

  static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(EnsureSaveFolder());
    std::FILE* file = pf::os::FOpen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty file is written as opened: fwrite takes no null buffer.
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
  }

  static bool Exists(const std::string& path) {
    return pf::os::GetFileAttributes(path.c_str()) != pf::os::kInvalidFileAttributes;
  }

  // A payload of `size` bytes that differ from one another.
  static std::vector<uint8_t> Payload(uint32_t size, uint8_t salt = 0) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3 + salt);
    return bytes;
  }

  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSaveFileBufferBytes);
};
