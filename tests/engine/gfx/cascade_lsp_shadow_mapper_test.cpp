/*
 * Checks the cascaded shadow mapper at three levels: the division of one texture into tiles, the
 * fitting of light matrices around slices and casters, and a whole frame driven by a channel
 * result. The device tests share a fixture holding the current mapper and the textures it draws
 * into, and they step it through Reset, Compute, Finalize and then the passes. Finalize lays out
 * the tiles from activeMask, so the mask has to be settled before it runs. The fitting tests need
 * no device and call the mapper's function table directly on random scenes.
 */
#include "engine/gfx/cascade_lsp_shadow_mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"
#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_geometry.h"
#include "pf/os/wait.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/shadow_test_support.h"

namespace hxgl {
namespace cascade_mapper_test {

constexpr uint32_t kCascadeColourFormat = 1;

bool SameTile(const S_SHADOW_TILE_RECT& t, int32_t x, int32_t y, int32_t w, int32_t h) {
  return t.x == x && t.y == y && t.width == w && t.height == h;
}

class CascadeMapperTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    MakeDevice();
  }
  // The mapper goes first because it was given the textures as its target; the textures go next,
  // while the device that made them still exists.
  void TearDown() override {
    if (mapper_ != nullptr) mapper_->Release();
    for (CDX9Texture* t : textures_) t->Release();
    test::GfxDeviceTest::TearDown();
  }
  // Overwrites mapper_ without releasing the old one, so a test that calls this twice releases the
  // first mapper itself. The textures pile up in textures_ and live until TearDown.
  CCascadeLSPShadowMapper* Make(uint32_t cascades, uint32_t w, uint32_t h) {
    mapper_ = CCascadeLSPShadowMapper::Create(nullptr, cascades);
    EXPECT_NE(mapper_, nullptr);
    CDX9Texture* t = device_->CreateSurfaceTexture(w, h, 1, kCascadeColourFormat, 0, 0);
    EXPECT_NE(t, nullptr);
    textures_.push_back(t);
    mapper_->SetShadowTarget(t, nullptr);
    return mapper_;
  }
  CCascadeLSPShadowMapper* mapper_ = nullptr;
  std::vector<CDX9Texture*> textures_;
};

TEST_F(CascadeMapperTest, TilesOfTwoAndFourCascades) {
  // Each tile is its grid cell less a one-texel border on every side. Two cascades in 2048 x 1024
  // get cells of 1024 x 1024, hence 1022 x 1022 tiles starting at x = 1 and x = 1024 + 1.
  Make(2, 2048, 1024);
  EXPECT_TRUE(SameTile(mapper_->tiles[0], 1, 1, 1022, 1022));
  EXPECT_TRUE(SameTile(mapper_->tiles[1], 1025, 1, 1022, 1022));
  mapper_->Release();
  Make(4, 4096, 1024);
  const int32_t expected[4][2] = {{1, 1}, {2049, 1}, {1, 513}, {2049, 513}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(SameTile(mapper_->tiles[i], expected[i][0], expected[i][1], 2046, 510)) << i;
  }
  // After a frame with cascades 1 and 3 active they take tiles 0 and 1.
  mapper_->activeMask = 0b1010;
  // The grid is chosen again for the number of active cascades: two in 4096 x 1024 give two
  // columns of 2048 x 1024 and tiles of 2046 x 1022. An inactive cascade is left with a 1 x 1 tile
  // at the origin.
  mapper_->Finalize();
  EXPECT_TRUE(SameTile(mapper_->tiles[0], 0, 0, 1, 1));
  EXPECT_TRUE(SameTile(mapper_->tiles[2], 0, 0, 1, 1));
  EXPECT_TRUE(SameTile(mapper_->tiles[1], 1, 1, 2046, 1022));
  EXPECT_TRUE(SameTile(mapper_->tiles[3], 2049, 1, 2046, 1022));
}

TEST_F(CascadeMapperTest, TileGridTable) {
  struct Case {
    uint32_t n, w, h, columns, rows;
  } cases[] = {{1, 512, 512, 1, 1}, {2, 1024, 512, 2, 1}, {2, 512, 512, 1, 2},
               {3, 1536, 512, 3, 1}, {3, 512, 1536, 1, 3}, {4, 4096, 1024, 2, 2}};
  for (const Case& c : cases) {
    uint32_t columns, rows;
    // Two or three cascades line up along the longer side, and two in a square texture are
    // stacked. Four in 4096 x 1024 form a 2 x 2 grid.
    ShadowTileGrid(c.n, c.w, c.h, &columns, &rows);
    EXPECT_EQ(columns, c.columns) << c.n;
    EXPECT_EQ(rows, c.rows) << c.n;
  }
}

TEST_F(CascadeMapperTest, TileTransformsFollowTheNeighboursActivity) {
  // Three cascades stacked in a 512 x 1536 texture: tiles of 510 x 510.
  Make(3, 512, 1536);
  const float H = 1536, W = 512;
  struct Case {
    uint32_t mask;
    int cascade;
    // Both are in texels and become fractions of H below. With all three active the tiles start at
    // y = 1, 513 and 1025 and are 510 high, so cascade 2 expects an extent of 510 + 1 = 511 and a
    // start of 1025 - 1 = 1024.
    float extent, start;
  } cases[] = {
      {0b111, 0, 512 - 1, 1},      // next active: start at y, one texel less
      {0b111, 1, 511 - 1, 513},    // middle: the same
      {0b111, 2, 511, 1024},       // last: start at y - 1
      // Two active cascades share the height: tiles of 766.
      {0b101, 2, 767 + 1, 768},    // previous inactive: one texel more
      {0b011, 0, 768 - 1, 1},
      {0b011, 1, 767, 768},        // next inactive: start at y - 1
  };
  for (const Case& c : cases) {
    mapper_->LayoutTiles(c.mask);
    const S_VECTOR4& t = mapper_->tileTransforms[c.cascade];
    EXPECT_FLOAT_EQ(t.x, 512.0f / W) << c.mask << " " << c.cascade;
    EXPECT_FLOAT_EQ(t.y, c.extent / H) << c.mask << " " << c.cascade;
    // The half texel moves the lookup to a texel centre: cascade 0 under mask 0b111 gives (0.5 +
    // 1) / 1536.
    EXPECT_FLOAT_EQ(t.w, 0.5f / H + c.start / H) << c.mask << " " << c.cascade;
    EXPECT_FLOAT_EQ(t.z, 0.5f / W) << c.mask << " " << c.cascade;
  }
}

TEST_F(CascadeMapperTest, InactiveCascadeMatrixIsZero) {
  Make(3, 1024, 1024);
  // Stored values of 1, 2 and 3 tell the cascades apart and show that the zero read for cascade 1
  // comes from the getter, not from its stored matrix.
  for (int i = 0; i < 3; ++i) mapper_->cascadeMatrices[i].m[0][0] = 1.0f + static_cast<float>(i);
  mapper_->activeMask = 0b100;
  EXPECT_EQ(mapper_->GetCascadeMatrix(0)->m[0][0], 1.0f);  // cascade 0 always
  EXPECT_EQ(mapper_->GetCascadeMatrix(1)->m[0][0], 0.0f);
  EXPECT_EQ(mapper_->GetCascadeMatrix(1)->m[3][3], 0.0f);
  EXPECT_EQ(mapper_->GetCascadeMatrix(2)->m[0][0], 3.0f);
  // An index beyond the cascade count yields the zero matrix as well.
  EXPECT_EQ(mapper_->GetCascadeMatrix(7)->m[0][0], 0.0f);
}

TEST(CascadeGeometryTest, CropClampsDegenerateExtents) {
  S_MATRIX44 m;
  // No width in x is a failure, whereas a flat depth range is widened to 0.01 so that the crop
  // still succeeds with a depth scale of 1 / 0.01 = 100.
  EXPECT_FALSE(OrthographicCrop(&m, {0, 0, 0, 1}, {0, 1, 1, 1}));
  ASSERT_TRUE(OrthographicCrop(&m, {0, 0, 5, 1}, {2, 2, 5, 1}));
  EXPECT_FLOAT_EQ(m.m[2][2], 100.0f);  // depth extent 0.01
  const S_VECTOR4 corner{0, 0, 5, 1};
  S_VECTOR4 out;
  Vec4Transform(&out, &m, &corner);
  EXPECT_FLOAT_EQ(out.x, 1.0f);  // x mirrored
  EXPECT_FLOAT_EQ(out.y, -1.0f);
  EXPECT_FLOAT_EQ(out.z, 0.0f);
}

TEST(CascadeGeometryTest, NearlyVerticalLightUsesZUp) {
  struct Case {
    float y;
    float upZ;
  } cases[] = {{1.0f, 1}, {-1.0f, 1}, {0.9988f, 0}, {0.99881f, 1}, {0.5f, 0}};
  // The test is on the size of y, so straight up and straight down behave alike, and 0.9988 itself
  // still keeps the y axis. A light almost parallel to y would leave a view basis built on a y up
  // vector degenerate.
  for (const Case& c : cases) {
    const S_VECTOR4 up = LightUpVector({0.0f, c.y, 0.0f, 0.0f});
    EXPECT_EQ(up.z, c.upZ) << c.y;
    EXPECT_EQ(up.y, 1.0f - c.upZ) << c.y;
  }
}

// --- the fitting through the mapper table ---

struct FitScene {
  S_SHADOW_CASCADE_SET set{};
  S_SHADOW_CASCADE_SETTINGS settings{};
  S_SHADOW_JOB_PARAMS job{};
  std::vector<S_MATRIX44> objects;
};

// Fills one random scene; the same generator state gives the same scene. The cascades keep
// pointers into s->settings, so the scene must stay where it is afterwards and not be copied or
// moved.
void MakeScene(FitScene* s, std::mt19937* rng, bool warpable) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const CascadeShadowMapperOps* ops = CascadeLSPShadowMapperOps();
  s->settings.cascadeCount = 4;
  const float splits[4] = {15, 40, 90, 200};
  for (int i = 0; i < 4; ++i) {
    s->settings.cascades[i] = {splits[i], 0.0f, 1.0f, 0.0f};
    s->set.cascades[i].ops = ops;
    s->set.cascades[i].index = i;
    // Runs before setup and values[1] are assigned, so the reset cannot wipe them.
    ResetShadowCascade(&s->set.cascades[i]);
    s->set.cascades[i].setup = &s->settings.cascades[i];
    s->set.cascades[i].values[1] = 1.0f;
  }
  SetCascadeSplits(&s->set, 4, s->settings.cascades);
  s->set.mapperFlag = (*rng)() % 2;
  const S_VECTOR4 eye{u(*rng) * 50, 5 + std::fabs(u(*rng)) * 20, u(*rng) * 50, 1};
  S_VECTOR4 view = {u(*rng), u(*rng) * 0.3f, u(*rng), 0};
  const float vl = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
  view = {view.x / vl, view.y / vl, view.z / vl, 0};
  S_VECTOR4 light;
  if (warpable) {
    // Before normalising, y lies in -2 to -1 and x and z within 1 of zero, so the unit light
    // points down with y at most -1 / sqrt(3), about -0.577.
    light = {u(*rng), -1.0f - std::fabs(u(*rng)), u(*rng), 0};
  } else {
    light = view;  // parallel: |d| = 1
  }
  const float ll = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
  // The eye comes first and then a target one unit along the view, both as points with w = 1.
  const float values[14] = {eye.x, eye.y, eye.z, 1, eye.x + view.x, eye.y + view.y, eye.z + view.z, 1,
                            1.0f, 1.5f, 1.0f, 200.0f, 0.95f, 0.5f};
  std::copy(values, values + 14, s->job.camera.values);
  s->job.light.values[0] = light.x / ll;
  s->job.light.values[1] = light.y / ll;
  s->job.light.values[2] = light.z / ll;
  // Boxes scattered through the view range.
  for (int k = 0; k < 24; ++k) {
    const float d = 2.0f + std::fabs(u(*rng)) * 190.0f;
    const float size = 0.5f + std::fabs(u(*rng)) * 4.0f;
    // Scale sits on the diagonal and translation in the fourth row. The sideways spread grows with
    // distance, up to d / 2 either way, so boxes land both inside and outside the view.
    S_MATRIX44 m{{{size, 0, 0, 0}, {0, size, 0, 0}, {0, 0, size, 0},
                  {eye.x + view.x * d + u(*rng) * d * 0.5f, eye.y + view.y * d + u(*rng) * 10,
                   eye.z + view.z * d + u(*rng) * d * 0.5f, 1}}};
    s->objects.push_back(m);
  }
}

// Runs the fitting as the channel's worker does and checks every cascade's
// receivers (its slice) and casters (the parts that can shade the slice)
// against the final matrix. Returns how many cascades were warped.
int FitAndCheck(FitScene* s) {
  const CascadeShadowMapperOps* ops = CascadeLSPShadowMapperOps();
  // Has to come first: the light matrix, the slice bounds and the sign of values[0] read below are
  // its results.
  ops->computeFrusta(&s->set, &s->job, nullptr);
  int warped = 0;
  for (int i = 0; i < s->set.count; ++i) {
    S_SHADOW_CASCADE& c = s->set.cascades[i];
    const S_MATRIX44 view = c.lightMatrix;
    for (const S_MATRIX44& o : s->objects) {
      float depth;
      // A non-negative values[0] marks a warped cascade, and the caster test must match the matrix
      // built later. The tests gather the caster bounds in the cascade itself; the depth they
      // return is not needed here.
      if (c.values[0] >= 0.0f) {
        ops->warpedCasterTest(&depth, &c, &o);
      } else {
        PlainCasterTest(&depth, &c, &o);
      }
    }
    // The bounds are copied before a matrix is built, since the builders receive the cascade by
    // non-const pointer and could change them.
    const S_VECTOR4 rect = c.rect;
    const float nearDepth = c.nearDepth, farDepth = c.farDepth;
    const bool warp = c.values[0] >= 0.0f;
    warped += warp ? 1 : 0;
    S_VECTOR4 casterMin = c.casterMin, casterMax = c.casterMax;
    const bool casters = c.hasCasters != 0;
    S_MATRIX44 final;
    if (warp) {
      ops->buildWarpedMatrix(&c, &final);
      // A warped fit has to hold just the casters' part within the slice's y range. Casters
      // entirely outside it end with min above max, and the corner loop then skips them.
      casterMin.y = std::max(casterMin.y, rect.y);
      casterMax.y = std::min(casterMax.y, rect.w);
    } else {
      ops->buildUniformMatrix(&c, &final);
    }
    S_MATRIX44 inverseView;
    EXPECT_TRUE(MatrixInverseFull(&inverseView, view));
    S_MATRIX44 lightToClip;
    // The bounds are in light space while the final matrix starts from world space, so the light
    // view is undone first; with row vectors the inverse stands on the left.
    MatrixMultiply4x4(&lightToClip, &inverseView, &final);
    for (int k = 0; k < 8; ++k) {
      // The three bits of k choose low or high for x, y and depth: k = 5 takes rect.z, rect.y and
      // farDepth.
      const S_VECTOR4 r{(k & 1) ? rect.z : rect.x, (k & 2) ? rect.w : rect.y, (k & 4) ? farDepth : nearDepth, 1};
      EXPECT_TRUE(test::InShadowUnitCube(lightToClip, r)) << "receiver corner " << k << " of cascade " << i;
      if (casters && casterMin.y <= casterMax.y) {
        const S_VECTOR4 p{(k & 1) ? casterMax.x : casterMin.x, (k & 2) ? casterMax.y : casterMin.y,
                          (k & 4) ? casterMax.z : casterMin.z, 1};
        EXPECT_TRUE(test::InShadowUnitCube(lightToClip, p)) << "caster corner " << k << " of cascade " << i;
      }
    }
  }
  return warped;
}

TEST(CascadeFitTest, CastersAndReceiversMapIntoTheUnitCube) {
  std::mt19937 rng(20261215);
  int warped = 0;
  for (int scene = 0; scene < 40; ++scene) {
    FitScene s;
    MakeScene(&s, &rng, true);
    warped += FitAndCheck(&s);
    // Stops at the first bad scene, so its messages are not buried under those of later ones.
    if (::testing::Test::HasFailure()) break;
  }
  // Without this the test could pass with the warped branch not run once.
  EXPECT_GT(warped, 0);
}

TEST(CascadeFitTest, LightAlongTheViewGivesUniformFitsOnly) {
  std::mt19937 rng(7);
  for (int scene = 0; scene < 10; ++scene) {
    FitScene s;
    MakeScene(&s, &rng, false);
    EXPECT_EQ(FitAndCheck(&s), 0);
    EXPECT_EQ(s.set.belowThresholdB, 0);
  }
}

TEST(CascadeFitTest, TableIsComplete) { EXPECT_TRUE(IsCompleteShadowMapperOps(CascadeLSPShadowMapperOps())); }

// --- the channel and the frame ---

TEST_F(CascadeMapperTest, ChannelResultReachesTheMapperOnlyWithTheTable) {
  Make(2, 2048, 1024);
  const S_SHADOW_CHANNEL_CONFIG config{4, 1, 3, 0};
  CascadeShadowMapperOps partial = *CascadeLSPShadowMapperOps();
  // One empty entry is enough to make the table incomplete. The channel and its result can still
  // be created, but the result is refused when it is applied.
  partial.markChanged = nullptr;
  const CascadeShadowMapperOps* tables[2] = {CascadeLSPShadowMapperOps(), &partial};
  for (const CascadeShadowMapperOps* ops : tables) {
    const bool complete = ops != &partial;
    CCascadeLSPShadowMapChannel* channel = CCascadeLSPShadowMapChannel::Create(&config, nullptr, 0, nullptr, ops);
    ASSERT_NE(channel, nullptr);
    CShadowMapChannelResult* result = channel->CreateResult(4, 4);
    ASSERT_NE(result, nullptr);
    S_SHADOW_CASCADE_SETTINGS settings{};
    settings.cascadeCount = 2;
    settings.enabledMask = 0b11;
    settings.lightSpacePerspective = 1;
    settings.cascades[0] = {20, 0, 1, 0};
    settings.cascades[1] = {100, 0, 1, 0};
    ASSERT_TRUE(channel->AttachResult(result, &settings));
    // One box in front of the camera.
    result->GetCandidates()[0] = &settings;
    // The box is centred 10 units ahead of an eye at z = 0 looking along +z, short of the first
    // split at 20, so cascade 0 alone gets a caster.
    result->GetMatrices()[4] = S_MATRIX44{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 1, 10, 1}}};
    mapper_->SetChannel(channel, result);
    test::SetShadowCamera(&mapper_->camera, {0, 2, 0, 1}, {0, 2, 1, 1}, {0.6f, -0.8f, 0.0f, 0}, 100.0f);
    // Cleared so that the check after the frame proves the frame set it, with either table.
    mapper_->lightChanged = 0;
    ASSERT_TRUE(mapper_->Reset());
    mapper_->Compute(nullptr);
    mapper_->Finalize();
    if (complete) {
      EXPECT_EQ(mapper_->activeMask, 1u);  // the box lies in the first slice
      EXPECT_EQ(mapper_->splits.values[0], 20.0f);
      EXPECT_EQ(mapper_->splits.values[1], 100.0f);
      EXPECT_NE(mapper_->cascadeMatrices[0].m[3][3], 0.0f);
      // The single active cascade takes the whole 2048 x 1024 texture less the border, and the
      // split difference is 100 - 20 = 80.
      EXPECT_TRUE(SameTile(mapper_->tiles[0], 1, 1, 2046, 1022));
      EXPECT_TRUE(SameTile(mapper_->tiles[1], 0, 0, 1, 1));
      EXPECT_EQ(mapper_->splitDiffs.x, 80.0f);
    } else {
      EXPECT_FALSE(channel->ApplyResult(mapper_, result));
      EXPECT_EQ(result->GetCasterCounts()[0], 0);
      EXPECT_EQ(mapper_->activeMask, 0u);
    }
    EXPECT_EQ(mapper_->lightChanged, 1);
    // The mapper is shared by both rounds, so it is detached before the channel and result are
    // released, and its matrix and mask are cleared to keep the first round's outcome out of the
    // second's checks.
    mapper_->SetChannel(nullptr, nullptr);
    mapper_->cascadeMatrices[0] = S_MATRIX44{};
    mapper_->activeMask = 0;
    result->Release();
    channel->Release();
  }
}

TEST_F(CascadeMapperTest, FrameTwiceKeepsTheTargetStackBalanced) {
  Make(2, 256, 128);
  CShaderStateManager* manager = CShaderStateManager::GetOrCreate(device_, nullptr);
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  // Read inside the scene, so that anything BeginScene pushes is part of the baseline.
  const uint32_t depth = device_->GetTargetStackDepth();
  for (int frame = 0; frame < 2; ++frame) {
    mapper_->clearMask = ~0u;
    ASSERT_TRUE(mapper_->Reset());
    mapper_->Compute(nullptr);
    // Set between Compute and Finalize because no channel is attached to supply a mask and
    // Finalize needs it for the layout.
    mapper_->activeMask = 0b10;  // as a result would leave it
    mapper_->cascadeMatrices[1].m[3][3] = 1.0f;
    mapper_->Finalize();
    // Drops the calls recorded so far, so the counts below cover this frame's passes alone.
    capture_.ClearCalls();
    for (uint32_t i = 0; i < mapper_->cascadeCount; ++i) {
      if ((mapper_->activeMask & (1u << i)) == 0) continue;
      mapper_->BeginPass(device_, i);
      EXPECT_EQ(device_->GetTargetStackDepth(), depth + 1);
      mapper_->EndPass(device_);
    }
    mapper_->EndPass(device_);  // one too many: nothing to undo
    EXPECT_EQ(device_->GetTargetStackDepth(), depth);
    EXPECT_EQ(Calls("Clear").size(), 1u);
    // Cascade 1 is alone in 256 x 128 and has the tile 1, 1, 254, 126; the scissor takes edges,
    // not sizes, so right is 1 + 254 = 255 and bottom 1 + 126 = 127.
    EXPECT_EQ(Calls("SetScissorRect").back(), "SetScissorRect 1,1,255,127");
    mapper_->SetReceiverParameters(nullptr);
  }
  device_->EndScene();
  manager->Release();
}

}  // namespace cascade_mapper_test
}  // namespace hxgl
