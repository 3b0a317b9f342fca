// The quality variant of a shader's technique: which technique record the
// "Shadow" and "Shader" settings pick, and when nothing is selected.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/shader_file.h"
#include "game/app/game_settings.h"
#include "game/app/texture_quality.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

// A technique record: key words 1 and 5, variant word 8.
std::vector<uint8_t> QtRecord(uint32_t keyA, uint32_t keyB, uint32_t variant) {
  std::vector<uint32_t> words(12, 0);
  words[kTechniqueKeyWordA] = keyA;
  words[kTechniqueKeyWordB] = keyB;
  words[kTechniqueVariantWord] = variant;
  return datawriters::LhsqWords(words, 48);
}

class QualityTechniqueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedShadow_ = GetGameSettings().shadow.load();
    savedShader_ = GetGameSettings().shader.load();
    // 0: current (keys 1/3, variant 1); 1: other keys, variant 0;
    // 2: variant 0; 3: variant 2; 4: a second variant 0 (never first).
    datawriters::LhsqLibrary lib;
    lib.groups[0] = {QtRecord(1, 3, 1), QtRecord(2, 3, 0), QtRecord(1, 3, 0), QtRecord(1, 3, 2),
                     QtRecord(1, 3, 0)};
    lib.passes.assign(5, {-1, -1, 0, {}});
    file_ = hxgl::test::ReadLibrary(datawriters::BuildLhsq(lib));
    ASSERT_NE(file_, nullptr);
    Current(0);
  }
  void TearDown() override {
    GetGameSettings().shadow = savedShadow_;
    GetGameSettings().shader = savedShader_;
    shader_.library = nullptr;
    if (file_ != nullptr) file_->Release();
  }
  // Makes record i the shader's current technique.
  void Current(uint32_t i) {
    shader_.library = file_;
    shader_.optionIndices[0] = i;
    std::memcpy(shader_.group0, file_->GroupEntry(0, i), sizeof shader_.group0);
  }
  void Quality(int32_t shadow, int32_t shaderLevel) {
    GetGameSettings().shadow = shadow;
    GetGameSettings().shader = shaderLevel;
  }

  SystemArena system_;
  hxgl::CShaderFile* file_ = nullptr;
  hxgl::test::TestShader shader_;
  int32_t savedShadow_ = 0;
  int32_t savedShader_ = 0;
};

TEST_F(QualityTechniqueTest, SettingsPickTheVariantWithTheCurrentKeys) {
  struct Case {
    int32_t shadow, shader;
    bool selects;
    uint32_t index;
  } cases[] = {
      {1, 1, true, 2},   // shadows on: variant 0, first with keys 1/3
      {1, 0, true, 2},
      {0, 0, true, 3},   // shadows off, best shaders: variant 2
      {0, 1, false, 0},  // neither asks for a variant
      {0, 2, false, 0},
  };
  for (const Case& c : cases) {
    Quality(c.shadow, c.shader);
    shader_.option0Selections.clear();
    EXPECT_EQ(SelectQualityTechnique(&shader_, &shader_), c.selects) << c.shadow << c.shader;
    const std::vector<uint32_t> want = c.selects ? std::vector<uint32_t>{c.index} : std::vector<uint32_t>{};
    EXPECT_EQ(shader_.option0Selections, want) << c.shadow << c.shader;
  }
}

TEST_F(QualityTechniqueTest, CurrentTechniqueIsNotSelectedAgainAndNoMatchLeavesTheModel) {
  Quality(1, 1);
  Current(2);
  EXPECT_FALSE(SelectQualityTechnique(&shader_, &shader_));
  EXPECT_TRUE(shader_.option0Selections.empty());

  // Keys 2/3 have only a variant-0 record: no variant-2 record matches.
  Current(1);
  Quality(0, 0);
  hxgl::test::TestShader model;
  EXPECT_FALSE(SelectQualityTechnique(&shader_, &model));
  EXPECT_TRUE(model.option0Selections.empty());

  // The selection goes to the model, not to the material.
  Current(0);
  EXPECT_TRUE(SelectQualityTechnique(&shader_, &model));
  EXPECT_EQ(model.option0Selections, std::vector<uint32_t>{3});
  EXPECT_TRUE(shader_.option0Selections.empty());

  EXPECT_FALSE(SelectQualityTechnique(nullptr, &model));
  EXPECT_FALSE(SelectQualityTechnique(&shader_, nullptr));
}

}  // namespace
