/*
 * Tree and grass shaders, in their plain and physically based forms, are built from small
 * libraries without a device and checked through their register blocks. Parameter setters write
 * values into a shader's own block and mark the changed entries in its dirty mask, which the tests
 * clear to see what a single call marks. Other cases cover the library version check, variant
 * matching, and the counted references on shared blocks and texture contexts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/nature_shader_support.h"
#include "engine/scene/nature/tree_shader.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace {

// Libraries with 16-byte variant blocks, shaders without a device (the
// system allocator gives their blocks).
class TreeGrassShadersTest : public ::testing::Test {
 protected:
  template <typename X>
  X* Make() {
    datawriters::LhsqLibrary lib;
    // Sixteen bytes make four 32-bit words, the size of the arrays that the variant test compares.
    lib.variantSize = 16;
    lib.variants = {datawriters::LhsqWords({0, 0, 0, 0}, 16)};
    // The fixture keeps each library image for the whole test. When the outer vector grows it
    // moves the inner ones, which leaves their bytes at the same address for shaders made earlier.
    images_.emplace_back();
    return test::MakeShaderFromLibrary<X>(lib, nullptr, &images_.back());
  }
  static S_VECTOR4 Entry(const CShader* s, int32_t i) {
    S_VECTOR4 v;
    std::memcpy(&v, s->ownBlock->Entries()[i].value, 16);
    return v;
  }
  SystemArena system_;
  std::vector<std::vector<uint8_t>> images_;
};

TEST_F(TreeGrassShadersTest, TreeDefaultsAndAnOldLibraryFails) {
  auto* s = Make<CTreeShader>();
  ASSERT_NE(s, nullptr);
  // These are the values a fresh shader holds before any setter has been called.
  EXPECT_EQ(Entry(s, TREE_WIND_DIR).z, 1.0f);
  EXPECT_EQ(Entry(s, TREE_WIND_POWER).x, 1.0f);
  EXPECT_EQ(Entry(s, TREE_SCALE).x, 100.0f);
  // The shader file reader takes only "7110" libraries, so an older one is
  // shown to the shader through its header.
  auto& header = const_cast<S_LHSQ_HEADER&>(s->library->Header());
  std::memcpy(header.version, "2000", 4);
  // Version 2000 is refused and 3000 accepted, so the check depends on the library's version text
  // and not on the shader's own state.
  EXPECT_FALSE(s->ValidateMaterial());
  std::memcpy(header.version, "3000", 4);
  EXPECT_TRUE(s->ValidateMaterial());
  s->Release();
  std::vector<uint8_t> old = datawriters::BuildLhsq({});
  // The version text lies at byte 4 of the image. Loading such a library must give null, not a
  // shader that is only partly set up.
  std::memcpy(old.data() + 4, "2000", 4);
  EXPECT_EQ(CreateTreeShader(old.data(), static_cast<uint32_t>(old.size()), nullptr, false), nullptr);
}

TEST_F(TreeGrassShadersTest, DetailFlagsNeedTheDetailMap) {
  // Kind 0x80 sets x, 0x81 sets y and 0x82 sets z, but y and z stay 0 unless 0x80 is present too.
  // The order of entries does not matter and kind 1 sets nothing, so {1, 0x81, 0x80, 0x82} gives
  // (1, 1, 1, 0).
  struct Case {
    std::vector<uint16_t> kinds;
    float flags[4];
  } cases[] = {{{}, {0, 0, 0, 0}},
               {{0x81, 0x82}, {0, 0, 0, 0}},
               {{0x80}, {1, 0, 0, 0}},
               {{0x82, 0x80}, {1, 0, 1, 0}},
               {{1, 0x81, 0x80, 0x82}, {1, 1, 1, 0}}};
  auto* s = Make<CTreeShader>();
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    // Clears the entries of the previous case, so each set of flags comes from its own kinds.
    s->material = {};
    s->material.entryCount = static_cast<uint16_t>(c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) s->material.entries[i].pixelKind = c.kinds[i];
    // The flags are worked out from the material here, so they are read after this call.
    s->CommitChanges();
    const S_VECTOR4 v = Entry(s, TREE_ENABLE_DETAIL);
    const float got[4] = {v.x, v.y, v.z, v.w};
    EXPECT_EQ(std::memcmp(got, c.flags, 16), 0) << c.kinds.size();
  }
  s->Release();
}

TEST_F(TreeGrassShadersTest, TreeParamsMarkOnlyChanges) {
  auto* s = Make<CPhysicallyBasedTreeShader>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ownBlock->entryCount, 14u);
  EXPECT_EQ(FindNameInBlocks(s->ownBlock->names, "vAmbParam"), 10);
  // Each value differs from what the fresh shader holds, so four entries must be marked on the
  // first call.
  S_TREE_PARAMS p{};
  p.windDirection = {0.0f, 0.0f, 1.0f, 0.0f};
  p.windPower = 2.0f;
  p.phase = {1, 2, 3, 4};
  p.scale = 50.0f;
  // Creation may leave marks of its own, so the mask is emptied to show just what SetTreeParams
  // adds.
  s->ownBlock->dirty = 0;
  CTreeShader::SetTreeParams(p, s);
  EXPECT_EQ(s->ownBlock->dirty, (1u << TREE_WIND_DIR) | (1u << TREE_WIND_POWER) | (1u << TREE_PHASE) |
                                    (1u << TREE_SCALE));
  EXPECT_EQ(Entry(s, TREE_PHASE).w, 4.0f);
  s->ownBlock->dirty = 0;
  // Equal values are noticed and not marked again, which spares the device a repeated upload.
  CTreeShader::SetTreeParams(p, s);
  EXPECT_EQ(s->ownBlock->dirty, 0u);
  s->Release();
}

TEST_F(TreeGrassShadersTest, VariantsCompareTheirLeadingWords) {
  auto* tree = Make<CTreeShader>();
  auto* pbTree = Make<CPhysicallyBasedTreeShader>();
  auto* grass = Make<CGrassShader>();
  auto* pbGrass = Make<CPhysicallyBasedGrassShader>();
  ASSERT_TRUE(tree && pbTree && grass && pbGrass);
  const uint32_t base[4] = {1, 2, 3, 4};
  // The tree shader compares word 0, its physically based form words 0 to 2, and the physically
  // based grass shader words 0 and 1. Plain grass compares none of them and accepts any variant
  // here.
  struct Case {
    int word;
    bool tree, pbTree, grass, pbGrass;
  } cases[] = {{0, false, false, true, false},
               {1, true, false, true, false},
               {2, true, false, true, true},
               {3, true, true, true, true}};
  for (const Case& c : cases) {
    uint32_t other[4] = {1, 2, 3, 4};
    // One word is changed at a time, so a mismatch can be traced to that word alone.
    other[c.word] = 9;
    EXPECT_EQ(tree->MatchVariant(base, other), c.tree) << c.word;
    EXPECT_EQ(pbTree->MatchVariant(base, other), c.pbTree) << c.word;
    EXPECT_EQ(grass->MatchVariant(base, other), c.grass) << c.word;
    EXPECT_EQ(pbGrass->MatchVariant(base, other), c.pbGrass) << c.word;
  }
  for (CShader* s : {static_cast<CShader*>(tree), static_cast<CShader*>(pbTree), static_cast<CShader*>(grass),
                     static_cast<CShader*>(pbGrass)}) {
    s->Release();
  }
}

TEST_F(TreeGrassShadersTest, DummyBlockIsSharedOrAttached) {
  auto* s = Make<CGrassShader>();
  ASSERT_NE(s, nullptr);
  ShaderRegisterBlock* own = s->dummyBlock;
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(s->accessoryBlocks[0], own);
  // The dummyBlock pointer and the first further slot each hold a reference to the same block.
  EXPECT_EQ(own->refCount, 2);
  // A block of the same table already among the further blocks is taken
  // with one more reference, no slot added.
  ReleaseRegisterBlock(s->accessoryBlocks[0]);
  // Both references are given up and both pointers cleared, which puts the shader back to having
  // no dummy block before it is validated again.
  s->accessoryBlocks[0] = nullptr;
  ReleaseRegisterBlock(s->dummyBlock);
  s->dummyBlock = nullptr;
  ShaderRegisterBlock* existing = CreateRegisterBlock(DummyParameterNames(), nullptr, 0);
  ASSERT_TRUE(s->AddRegisterBlock(existing));
  ASSERT_TRUE(s->ValidateMaterial());
  EXPECT_EQ(s->dummyBlock, existing);
  // One reference belongs to the test, one to the slot filled by AddRegisterBlock and one to
  // dummyBlock, which makes three.
  EXPECT_EQ(existing->refCount, 3);
  EXPECT_EQ(s->accessoryBlocks[1], nullptr);
  // With every further slot taken by other tables there is no room.
  ReleaseRegisterBlock(s->accessoryBlocks[0]);
  // The test's own reference keeps the existing block alive past this point, until it is released
  // near the end.
  s->accessoryBlocks[0] = nullptr;
  ReleaseRegisterBlock(s->dummyBlock);
  s->dummyBlock = nullptr;
  // Each new block starts with one reference, which passes to its slot. They use the grass table,
  // so none of them can serve as the dummy block.
  for (ShaderRegisterBlock*& slot : s->accessoryBlocks) slot = CreateRegisterBlock(CGrassShader::ParameterNames(), nullptr, 0);
  EXPECT_FALSE(s->ValidateMaterial());
  // A failed validation must leave the pointer null and not hold a block that has no slot.
  EXPECT_EQ(s->dummyBlock, nullptr);
  ReleaseRegisterBlock(existing);
  s->Release();
}

TEST_F(TreeGrassShadersTest, GrassWindCache) {
  auto* s = Make<CGrassShader>();
  ASSERT_NE(s, nullptr);
  const S_VECTOR4 start = Entry(s, GRASS_ATT_CACHE0);
  EXPECT_EQ(std::memcmp(&start, GrassWindCacheDefault(), 16), 0);
  EXPECT_EQ(start.x, 7.0f);
  EXPECT_EQ(start.z, 60.0f);
  EXPECT_EQ(Entry(s, GRASS_ATT_CACHE1).x, 0.5f);
  // With a wind power of 0 the first two cache values vanish, but the last two do not depend on
  // it: 11 * 3 * 5 = 165 and -2 * 11 * 5 = -110. They lie at right angles to the wind direction
  // (2, 3).
  const S_GRASS_WIND_VALUES calm{0.0f, {2.0f, 0.0f, 3.0f, 0.0f}, {5.0f, 7.0f, 11.0f, 13.0f}, 0.75f};
  CGrassShader::SetWind(calm, s);
  const S_VECTOR4 cache = Entry(s, GRASS_ATT_CACHE0);
  EXPECT_EQ(cache.x, 0.0f);
  EXPECT_EQ(cache.y, 0.0f);
  EXPECT_FLOAT_EQ(cache.z, 11.0f * 3.0f * 5.0f);
  EXPECT_FLOAT_EQ(cache.w, -2.0f * 11.0f * 5.0f);
  EXPECT_EQ(Entry(s, GRASS_ATT_CACHE1).x, 13.0f);
  // The one phase value is written to both phase registers.
  EXPECT_EQ(Entry(s, GRASS_PHASE).x, 0.75f);
  EXPECT_EQ(Entry(s, GRASS_OSC_PHASE).x, 0.75f);
  const S_GRASS_WIND_VALUES wind{2.0f, {1.0f, 0.0f, 0.5f, 0.0f}, {2.0f, 3.0f, 4.0f, 0.5f}, 0.25f};
  CGrassShader::SetWind(wind, s);
  // Power 2, the factors 2 and 3 and direction x of 1 give 12; direction z of 0.5 gives 6 for the
  // second value.
  EXPECT_FLOAT_EQ(Entry(s, GRASS_ATT_CACHE0).x, 2.0f * 2.0f * 3.0f * 1.0f);
  EXPECT_FLOAT_EQ(Entry(s, GRASS_ATT_CACHE0).y, 2.0f * 0.5f * 3.0f * 2.0f);
  s->ownBlock->dirty = 0;
  CGrassShader::SetWind(wind, s);
  EXPECT_EQ(s->ownBlock->dirty, 0u);
  s->Release();
}

// The physically based tree and grass shaders take map 0 from a context
// as the base over CShader does, and keep their map registers behind their
// own parameters.
TEST_F(TreeGrassShadersTest, PhysicallyBasedMapFromContext) {
  auto* tree = Make<CPhysicallyBasedTreeShader>();
  auto* grass = Make<CPhysicallyBasedGrassShader>();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(grass, nullptr);
  // The map registers start at index 10 for the tree, where vAmbParam sits in its table, and at
  // index 15 for grass.
  EXPECT_EQ(tree->blockIndex, 10u);
  EXPECT_EQ(grass->blockIndex, 15u);
  // The slots are plain locals used for their addresses, and they outlive the context that points
  // at them.
  S_DX9_GD_TEX_SLOT first{}, second{};
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 2);
  ASSERT_NE(context, nullptr);
  context->SetSlot(0, &first);
  context->SetSlot(1, &second);
  // Map 0 is taken from slot 1 of the context, not slot 0, which is why the shaders are expected
  // to hold the second slot.
  EXPECT_EQ(SetAmbientSpecularMapFromContext<CTreeShader>(context, tree), 1u);
  EXPECT_EQ(SetAmbientSpecularMapFromContext<CGrassShader>(context, grass), 1u);
  EXPECT_EQ(tree->maps[0], &second);
  EXPECT_EQ(grass->maps[0], &second);
  // A null context still counts as handled: the map is cleared and the reference on the old
  // context is dropped.
  EXPECT_EQ(ResetAmbientSpecularMapFromContext<CTreeShader>(nullptr, tree), 1u);
  EXPECT_EQ(tree->maps[0], nullptr);
  EXPECT_EQ(tree->mapContexts[0], nullptr);
  grass->Release();  // drops its reference on the context
  tree->Release();
  // A result of 1 shows that the test holds the last reference, so both shaders have given theirs
  // back.
  EXPECT_EQ(context->DropRef(), 1);
  context->Destroy();
}

}  // namespace
}  // namespace hxgl
