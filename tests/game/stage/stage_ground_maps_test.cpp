// The stage's ground textures: the map camera against the device's own
// look-at, the pattern map fitted to the active stage, the texture a map
// context gives a shader, the loaders' answers for missing or unreadable
// bytes, the texture pair's release and the detail option's range test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/gfx/dx9_tex_context.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_ground_maps.h"
#include "game/stage/stage_root.h"
#include "pf/dx.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using RenderFrameServicesScope = ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices>;

// A context of `count` slots aimed at distinct fake textures.
hxgl::CDX9TexContext* MakeContext(TestAllocator* allocator, uint32_t count, uint8_t* textures) {
  // The fake textures are mere addresses, one byte apart, used to tell entries from each other.
  // The answer is null when the context cannot be created, so callers check it.
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(allocator, count);
  for (uint32_t i = 0; context != nullptr && i < count; ++i) {
    context->SetSlot(i, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(textures + i));
  }
  return context;
}

// A point through a row-vector matrix, divided by w.
void Transform(const hxgl::S_MATRIX44& m, const float p[3], float out[3]) {
  // The point counts as having w = 1, which is why row 3, the translation, is added unscaled.
  float r[4];
  for (int c = 0; c < 4; ++c) r[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
  for (int c = 0; c < 3; ++c) out[c] = r[c] / r[3];
}

TEST(StageMapCameraTest, TheViewIsTheDevicesLookAtStraightUpAndTheMapCoversTheStage) {
  StagePatternMap map;
  SetUpMapCamera(&map, 64000.0f, 32000.0f);
  EXPECT_EQ(map.width, 64000.0f);
  EXPECT_EQ(map.depth, 32000.0f);
  // The eye stands on the ground at the middle of the stage and looks along +y. The up vector has
  // to be a horizontal one, here -z, since y would be parallel to the line of sight.
  const pf::dx::Vector3 eye{32000.0f, 0.0f, 16000.0f}, at{32000.0f, 1.0f, 16000.0f}, up{0.0f, 0.0f, -1.0f};
  pf::dx::Matrix expected;
  pf::dx::MatrixLookAtRH(&expected, &eye, &at, &up);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(map.view.m[r][c], expected.m[r][c], 1e-3f) << r << "," << c;
  }
  // The stage's corners land on the clip square's corners, heights in 0..1.
  struct Case {
    float point[3];
    float clip[3];
  };
  // Both horizontal axes come out mirrored: x = 0 lands on clip 1 and x = 64000 on -1, and z does
  // the same. Height is divided by the stage's 30000 range, so 15000 gives 0.5.
  const Case cases[] = {{{32000.0f, 0.0f, 16000.0f}, {0.0f, 0.0f, 0.0f}},
                        {{0.0f, 15000.0f, 0.0f}, {1.0f, 1.0f, 0.5f}},
                        {{64000.0f, 30000.0f, 32000.0f}, {-1.0f, -1.0f, 1.0f}}};
  for (const Case& c : cases) {
    float out[3];
    Transform(map.worldToPattern, c.point, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.clip[k], 1e-5f) << k;
  }
  // A null map must simply be ignored; returning from the call is the whole check.
  SetUpMapCamera(nullptr, 1.0f, 1.0f);
}

TEST(StageMapCameraTest, ThePatternMapFitsTheLargerSideOfTheActiveStage) {
  InstallStageRoot(nullptr);
  StagePatternMap map;
  // Without a stage the map covers the largest square, 128000 a side, which is 256 cells of 500.
  FitPatternMapToStage(&map);
  EXPECT_EQ(map.width, 128000.0f);
  EXPECT_EQ(map.depth, 128000.0f);

  struct Case {
    uint32_t cellsX, cellsZ;
    float expected;
  };
  // The map stays square, sized by the longer side at 500 units a cell: 40 x 12 gives 40 * 500 =
  // 20000, and 7 x 30 gives 30 * 500 = 15000.
  for (const Case& c : {Case{100, 256, 128000.0f}, Case{40, 12, 20000.0f}, Case{7, 30, 15000.0f}}) {
    StageLayoutFixture stage;
    ASSERT_TRUE(stage.Make(c.cellsX, c.cellsZ));
    FitPatternMapToStage(&map);
    EXPECT_EQ(map.width, c.expected) << c.cellsX << "x" << c.cellsZ;
    EXPECT_EQ(map.depth, c.expected);
  }
  hxgl::S_MATRIX44 out;
  GetPatternMapMatrix(&out);  // no pattern map: identity
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.m[r][k], r == k ? 1.0f : 0.0f);
  }
}

TEST(StageGroundMapsTest, AMapContextGivesPhysicallyBasedShadersItsLastOfTwoElseItsSecondTexture) {
  SystemArena system;
  TestAllocator allocator;
  uint8_t textures[4] = {};
  struct Case {
    uint32_t count;
    int32_t index;
  };
  // A single texture is used as it is; with two or more it is entry 1, however many follow.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 1}}) {
    EXPECT_EQ(MapTextureIndex(c.count), c.index);
    StageEnvMap env;
    env.context = MakeContext(&allocator, c.count, textures);
    ASSERT_NE(env.context, nullptr);
    hxgl::test::TestShader shader;
    BindStageEnvMapPbr(&env, &shader);
    EXPECT_EQ(shader.lastResource.kind, hxgl::kShaderResourceContextTexture);
    EXPECT_EQ(shader.lastResource.a, textures + c.index) << c.count;
    EXPECT_EQ(shader.lastResource.b, env.context);

    StagePatternMap map;
    // The map borrows the context without taking a reference, so its pointer is cleared below
    // before the environment map releases the context.
    map.context = env.context;
    hxgl::test::TestShader mapShader;
    BindMapTexture(&map, &mapShader);
    EXPECT_EQ(mapShader.lastResource.a, textures + c.index) << c.count;
    map.context = nullptr;
    ReleaseStageEnvMap(&env);
    EXPECT_EQ(env.context, nullptr);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  // Nothing to bind: the shader is not touched.
  hxgl::test::TestShader untouched;
  StageEnvMap empty;
  BindStageEnvMapPbr(&empty, &untouched);
  BindMapTexture(nullptr, &untouched);
  InstallStageRoot(nullptr);
  BindStageEnvMap(&untouched);
  // 99 is the kind a fresh test shader starts with, so any bind would have replaced it.
  EXPECT_EQ(untouched.lastResource.kind, 99u);
}

TEST(StageGroundMapsTest, LoadersRefuseNoBytesAndKeepNoContextFromUnreadableOnes) {
  SystemArena system;
  TestAllocator allocator;
  uint8_t textures[3] = {};
  const uint8_t junk[64] = {1, 2, 3};

  StageEnvMap env;
  env.context = MakeContext(&allocator, 3, textures);
  env.textureCount = 3;
  EXPECT_FALSE(LoadStageEnvMap(0, junk, &env));
  EXPECT_NE(env.context, nullptr);  // a count of 0 changes nothing
  // True only says that there were bytes to read, not that textures came out of them. Callers have
  // to look at the context to learn that.
  EXPECT_TRUE(LoadStageEnvMap(sizeof junk, junk, &env));
  EXPECT_EQ(env.context, nullptr);  // the old context dropped, nothing read
  EXPECT_EQ(env.textureCount, 0u);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_TRUE(LoadStageEnvMap(16, nullptr, &env));  // an empty stream

  InstallStageRoot(nullptr);
  StagePatternMap map;
  // A size of 0 is refused before the map is fitted, so the width stays 0.
  EXPECT_FALSE(LoadStagePatternMap(0, junk, &map));
  EXPECT_EQ(map.width, 0.0f);
  EXPECT_TRUE(LoadStagePatternMap(sizeof junk, junk, &map));
  EXPECT_EQ(map.context, nullptr);
  EXPECT_EQ(map.width, 128000.0f);  // fitted all the same

  StageTexturePair pair;
  EXPECT_FALSE(LoadSecondPairTexture(0, junk, &pair));
  // Unlike the two loaders above, this one also answers false when the bytes hold no readable
  // texture.
  EXPECT_FALSE(LoadSecondPairTexture(sizeof junk, junk, &pair));
  EXPECT_EQ(pair.second, nullptr);
}

TEST(StageGroundMapsTest, ReleasingTheTexturePairDropsBothTexturesAndFreesTheRecord) {
  SystemArena system;
  TestAllocator contexts;
  TestAllocator records;
  uint8_t textures[2] = {};
  // The record is built in the allocator's own block because the release hands that block back to
  // the allocator.
  void* block = records.Alloc(sizeof(StageTexturePair), AllocTag{});
  auto* pair = new (block) StageTexturePair;
  ResetStageTexturePair(pair, &records);
  EXPECT_EQ(pair->owner, &records);
  pair->first = MakeContext(&contexts, 1, textures);
  pair->second = MakeContext(&contexts, 2, textures);
  hxgl::CDX9TexContext* shared = pair->second;
  // With this second reference the release must free the first context but only drop a count on
  // the second, which leaves one live block.
  shared->AddRef();  // another holder
  ReleaseStageTexturePair(pair, &records);
  EXPECT_EQ(records.LiveBlocks(), 0);
  EXPECT_EQ(contexts.LiveBlocks(), 1);  // the shared one lives on
  EXPECT_EQ(shared->DropRef(), 1);
  shared->Destroy();
  ReleaseStageTexturePair(nullptr, &records);
}

TEST(StageGroundMapsTest, TheDetailOptionDecidesTheRangeTest) {
  RenderFrameServicesScope services;
  struct Case {
    float scale;  // the "Fog" quality's far-plane scale: detail 0, 1, 2
    float a, b;
    bool expected;
  };
  // At scale 1 the test fails whatever the two values are. At 0.5 their sum may reach the first
  // argument but not pass it: 40 + 60 = 100 is accepted, 40 + 61 is not. At 0.25 a sum of 1000 is
  // still accepted.
  const Case cases[] = {{1.0f, 1.0f, 1.0f, false}, {1.0f, 0.0f, 0.0f, false}, {0.5f, 40.0f, 60.0f, true},
                        {0.5f, 40.0f, 61.0f, false}, {0.25f, 400.0f, 600.0f, true}};
  // The value is static so that the lambda can read it without a capture, which lets it serve as a
  // plain function pointer.
  static float scale = 1.0f;
  services->resolutionScale = [] { return scale; };
  for (const Case& c : cases) {
    scale = c.scale;
    EXPECT_EQ(TestDetailSettingRange(100.0f, c.a, c.b), c.expected) << c.scale << " " << c.a << "+" << c.b;
  }
}

}  // namespace
