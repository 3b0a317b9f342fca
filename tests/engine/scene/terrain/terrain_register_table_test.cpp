// Register tables of the blend-map terrain shader: merging the programs of
// a pass kind's techniques into one layout, and the state manager taking
// that layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/shader_register_table.h"
#include "engine/gfx/shader_state_manager.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"

namespace hxgl {
namespace terrain_register_table_test {

// A constant of a test program: a system parameter at a float register,
// with an element count for arrays.
struct RegTablePlace {
  std::string name;
  uint16_t reg;
  uint16_t elements = 1;
  bool matrix = false;
};

struct RegTableTechnique {
  uint32_t id;
  std::vector<RegTablePlace> vertex;
};

std::vector<uint8_t> RegTableProgram(const std::vector<RegTablePlace>& places) {
  pf::testkit::ShaderBlobSpec spec;
  for (const RegTablePlace& p : places) {
    pf::testkit::ShaderConstantSpec c;
    c.name = p.name;
    c.registerIndex = p.reg;
    c.elements = p.elements;
    if (p.matrix) {
      c.cls = pf::gfx::kClassMatrixRows;
      c.rows = 4;
    }
    c.registerCount = static_cast<uint16_t>(p.elements * (p.matrix ? 4 : 1));
    spec.constants.push_back(c);
  }
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

class TerrainRegisterTableTest : public test::TerrainTest {
 protected:
  // One pass per technique, each with its own vertex program.
  CBlendMapTerrainShader* Make(const std::vector<RegTableTechnique>& techniques, uint64_t systemMask = 0) {
    datawriters::LhsqLibrary lib;
    lib.variantSize = 4;
    lib.systemMask = systemMask;
    for (size_t t = 0; t < techniques.size(); ++t) {
      lib.variants.push_back(datawriters::LhsqWords({techniques[t].id}, 4));
      lib.vertexShaders.push_back(RegTableProgram(techniques[t].vertex));
      lib.passes.push_back({static_cast<int16_t>(t), -1, 0, {}});
    }
    const std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
    auto* shader = static_cast<CBlendMapTerrainShader*>(
        CreateBlendMapTerrainShader(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    if (shader != nullptr) made_.push_back(shader);
    return shader;
  }
  void TearDown() override {
    for (CShader* s : made_) s->Release();
    made_.clear();
    test::TerrainTest::TearDown();
  }

  // The table entry of system block `block`'s entry `i` in the vertex stage.
  static uint32_t VertexAt(const CShader& shader, SHADER_SYSTEM_BLOCK_ID block, int32_t i) {
    uint32_t first = 0;
    for (uint32_t b = 0; b < static_cast<uint32_t>(block); ++b) {
      first += shader.manager->Block(static_cast<SHADER_SYSTEM_BLOCK_ID>(b))->vertexSlots;
    }
    return first + static_cast<uint32_t>(shader.manager->Block(block)->Entries()[i].vertexSlot);
  }
  static int16_t Float(int16_t reg) { return MakeRegisterCode(kShaderRegSetFloat, reg); }

  std::vector<CShader*> made_;
};

TEST_F(TerrainRegisterTableTest, EachPassKindMergesOnlyItsTechniques) {
  // Kind 0x1000 techniques draw the overlay only; ids above 0xFFFF draw
  // both passes.
  CBlendMapTerrainShader* s = Make({{0x10000000, {{"mW2P", 0, 1, true}}},
                                    {0x0010, {{"mW2P", 0, 1, true}, {"vEye", 4}}},
                                    {0x1000, {{"mW2P", 8, 1, true}}}});
  ASSERT_NE(s, nullptr);
  CShaderRegisterTable* base = s->registerTables[0];
  CShaderRegisterTable* overlay = s->registerTables[1];
  ASSERT_NE(base, nullptr);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(base->Valid(true));
  EXPECT_TRUE(base->Valid(false));
  const S_SHADER_REGISTER_TABLE_ENTRY* v = base->Entries(true);
  EXPECT_EQ(v[VertexAt(*s, SHADER_BLOCK_TRANSFORM, SHADER_mW2P)].first, Float(0));
  EXPECT_EQ(v[VertexAt(*s, SHADER_BLOCK_CAMERA, SHADER_vEye)].first, Float(4));
  EXPECT_EQ(v[VertexAt(*s, SHADER_BLOCK_MATERIAL, SHADER_cDiff)].first, -1);
  // The overlay sees 'mW2P' at c0 and at c8; the walk stops there, so the
  // pixel stage has not seen every program either.
  EXPECT_FALSE(overlay->Valid(true));
  EXPECT_FALSE(overlay->Valid(false));
  // The walk ends where it started.
  EXPECT_EQ(s->optionIndices[6], 0u);
}

TEST_F(TerrainRegisterTableTest, PlacesAndArrayGrowthAcrossPrograms) {
  struct Case {
    const char* what;
    std::vector<RegTablePlace> first, second;
    bool valid;
    uint16_t litDirCount;
  };
  const Case cases[] = {
      {"the same places twice", {{"litDir", 10, 8}}, {{"litDir", 10, 8}}, true, 8},
      {"an array reaching further", {{"litDir", 10, 8}}, {{"litDir", 10, 16}}, true, 16},
      {"an array at another register", {{"litDir", 10, 8}}, {{"litDir", 12, 8}}, false, 8},
      {"growth into another parameter", {{"litDir", 10, 8}, {"vEye", 20}}, {{"litDir", 10, 16}}, false, 8},
      {"a parameter inside an array", {{"litDir", 10, 8}}, {{"vEye", 12}}, false, 8},
      {"registers another program used", {{"vEye", 12}}, {{"litDir", 10, 8}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBlendMapTerrainShader* s = Make({{0x10000000, c.first}, {0x20000000, c.second}});
    ASSERT_NE(s, nullptr);
    CShaderRegisterTable* table = s->registerTables[0];
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Valid(true), c.valid);
    if (c.valid) {
      const S_SHADER_REGISTER_TABLE_ENTRY& e = table->Entries(true)[VertexAt(*s, SHADER_BLOCK_LIGHTING, SHADER_litDir)];
      EXPECT_EQ(e.first, Float(10));
      EXPECT_EQ(e.count, c.litDirCount);
    }
  }
}

TEST_F(TerrainRegisterTableTest, ATableWithoutEntriesIsNotMade) {
  test::TestShader bare;  // no state manager, no blocks of its own
  EXPECT_EQ(CShaderRegisterTable::Create(bare, &allocator), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(TerrainRegisterTableTest, TheManagerBindsTheLayoutAndKeepsItAcrossPrograms) {
  CBlendMapTerrainShader* s = Make({{0x10000000, {{"mW2P", 0, 1, true}}}, {0x0010, {{"mW2P", 0, 1, true}, {"vEye", 4}}}});
  ASSERT_NE(s, nullptr);
  CShaderStateManager* m = s->manager;
  ASSERT_TRUE(s->ApplyRenderStates());
  ASSERT_TRUE(m->SetPassLayout(s->registerTables[0]));
  EXPECT_EQ(m->PassLayout(), s->registerTables[0]);
  const S_SHADER_REG_ENTRY& eye = m->Block(SHADER_BLOCK_CAMERA)->Entries()[SHADER_vEye];
  // Bound at the layout's register even though the first program does not
  // read it: the layout serves every program of the pass kind.
  EXPECT_EQ(eye.vertexCode, Float(4));
  s->SetVariant(1);
  ASSERT_TRUE(s->BindPassShaders(0));
  EXPECT_EQ(eye.vertexCode, Float(4));
  EXPECT_EQ(device_->GetBoundVertexShader(), s->vertexPasses[1]->vertexShader);

  // End of the draw: the programs place their constants themselves again.
  s->ReleaseRenderStates();
  EXPECT_EQ(m->PassLayout(), nullptr);
  s->SetVariant(0);
  ASSERT_TRUE(s->BindPassShaders(0));
  EXPECT_EQ(eye.vertexCode, -1);
}

TEST_F(TerrainRegisterTableTest, TheManagerIgnoresAnInvalidStageAndRefusesAForeignTable) {
  CBlendMapTerrainShader* s = Make({{0x10000000, {{"mW2P", 0, 1, true}}}, {0x20000000, {{"mW2P", 8, 1, true}}}});
  CBlendMapTerrainShader* other = Make({{0x10000000, {{"mW2P", 0, 1, true}}}}, uint64_t{1} << SHADER_mL2P);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(other, nullptr);
  CShaderRegisterTable* table = s->registerTables[0];
  ASSERT_FALSE(table->Valid(true));
  CShaderStateManager* m = s->manager;

  ASSERT_TRUE(other->ApplyRenderStates());
  EXPECT_FALSE(m->SetPassLayout(table));  // made for another set of system parameters
  EXPECT_EQ(m->PassLayout(), nullptr);
  other->ReleaseRenderStates();

  ASSERT_TRUE(s->ApplyRenderStates());
  ASSERT_TRUE(m->SetPassLayout(table));
  const S_SHADER_REG_ENTRY& w2p = m->Block(SHADER_BLOCK_TRANSFORM)->Entries()[SHADER_mW2P];
  s->SetVariant(1);
  ASSERT_TRUE(s->BindPassShaders(0));
  EXPECT_EQ(w2p.vertexCode, Float(8));  // the vertex stage follows each program
  // Another shader becoming current takes the layout away.
  ASSERT_TRUE(other->ApplyRenderStates());
  EXPECT_EQ(m->PassLayout(), nullptr);
  other->ReleaseRenderStates();
}

TEST_F(TerrainRegisterTableTest, ViewToTerrainRowsOnlyForProgramsThatReadThem) {
  for (const bool reads : {false, true}) {
    SCOPED_TRACE(reads);
    std::vector<RegTablePlace> places = {{"mW2P", 0, 1, true}};
    if (reads) places.push_back({"trnViewToTerrain", 8, 3});
    CBlendMapTerrainShader* s = Make({{0x10000000, places}});
    ASSERT_NE(s, nullptr);
    S_SHADER_SCENE_CAMERA camera{};
    for (int k = 0; k < 4; ++k) camera.worldToView[5 * k] = 1.0f;
    camera.worldToView[12] = 5.0f;  // the view moves x by 5
    S_SHADER_SCENE scene{};
    scene.camera = &camera;
    s->manager->SetScene(&scene);
    ASSERT_TRUE(s->ApplyRenderStates());
    s->Begin();
    ASSERT_TRUE(s->BeginPass(0));
    s->CommitChanges();
    EXPECT_EQ(s->viewToTerrainComputed, reads ? 1 : 0);
    if (reads) {
      EXPECT_EQ(s->viewToTerrain.m[3][0], -5.0f);  // back to terrain space
    }
    s->EndPass();
    s->ReleaseRenderStates();
    s->manager->SetScene(nullptr);
  }
}

}  // namespace terrain_register_table_test
}  // namespace hxgl
