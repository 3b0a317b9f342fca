// The primitive kinds after the sprite and the quad, drawn through the 2D
// draw list onto the software raster: lines, three- and nine-slice frames
// with their corner gradient, the stencil clip and the off-screen pass
// markers; their defaults, hidden primitives, and the easing curves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/ui/easing.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_gradient.h"
#include "game/ui/prim_line.h"
#include "game/ui/prim_scene.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_services.h"
#include "tests/game/ui/prim_raster_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUiForKinds = ScopedServices<&GetUiServices, &InstallUiServices>;
// The screen the services report in the line test.
UiScreenSize g_kindsScreen;

constexpr PrimColor kKindRed{255, 0, 0, 255};
constexpr PrimColor kKindGreen{0, 255, 0, 255};
constexpr PrimColor kKindBlue{0, 0, 255, 255};

// --------------------------------------------------------- construction

TEST(PrimKinds, ConstructedKindsCarryTheirHeaderAndDefaults) {
  CPrimLine line;
  CPrimStretch3 bar;
  CPrimStretch9 frame;
  CPrimScissor scissor;
  CPrimBeginScene begin;
  CPrimEndScene end;
  struct Case {
    const char* name;
    CPrim* prim;
    uint32_t header;
    uint32_t size;
  };
  const Case cases[] = {
      {"line", &line, 0x20300303u, sizeof(CPrimLine)},
      {"three-slice", &bar, 0x40300005u, sizeof(CPrimStretch3)},
      {"nine-slice", &frame, 0x40300006u, sizeof(CPrimStretch9)},
      {"scissor", &scissor, 0x40300008u, sizeof(CPrimScissor)},
      {"begin-scene", &begin, 0x20300009u, sizeof(CPrimBeginScene)},
      {"end-scene", &end, 0x2030000Au, sizeof(CPrimEndScene)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.prim->header, c.header) << c.name;
    EXPECT_EQ(c.prim->ByteSize(), c.size) << c.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.prim->Next()), reinterpret_cast<uintptr_t>(c.prim) + c.size) << c.name;
    EXPECT_EQ(c.prim->Clear(), c.prim->Next()) << c.name;
  }
  EXPECT_EQ(line.colour.r, 255);
  EXPECT_EQ(line.colour.a, 255);
  EXPECT_EQ(bar.u1, 1.0f);
  EXPECT_FALSE(bar.IsHorizontal());
  EXPECT_EQ(bar.unusedFlag, 1);
  EXPECT_EQ(bar.gradient, 0);
  EXPECT_EQ(frame.unusedScale[1], 1.0f);
  EXPECT_EQ(frame.colour.g, 255);
  EXPECT_EQ(scissor.enable, 0u);
  EXPECT_EQ(begin.target, nullptr);
  EXPECT_EQ(begin.clearFlags, 15u);
  EXPECT_EQ(begin.pushFlag, 0);
  EXPECT_EQ(end.unusedWord, 1u);
}

TEST(PrimKinds, AResetRangeLetsGoOfTheTextsOfEveryWholePrimitiveInIt) {
  // A window's set: frames and texts of several kinds side by side.
  struct Set {
    CPrimStretch9 frame;
    CPrimFont title;
    CPrimStretch3 bar;
    CPrimFont rows[2];
  } set;
  static const char kLaidOut[] = "laid out";
  set.title.string = kLaidOut;
  for (CPrimFont& row : set.rows) row.string = kLaidOut;
  // The last text only starts inside the range: it is not the range's.
  const auto* base = reinterpret_cast<const uint8_t*>(&set.frame);
  const auto* last = reinterpret_cast<const uint8_t*>(&set.rows[1]);
  ResetPrimRange(&set.frame, static_cast<uint32_t>(last - base + 4));
  EXPECT_EQ(set.title.string, nullptr);
  EXPECT_EQ(set.rows[0].string, nullptr);
  EXPECT_EQ(set.rows[1].string, kLaidOut);
  ResetPrimRange(&set.frame, sizeof set);
  EXPECT_EQ(set.rows[1].string, nullptr);
  // A set that was never made walks nothing, whichever range operation.
  ResetPrimRange(nullptr, sizeof set);
  HidePrimRange(nullptr, sizeof set);
  ShowPrimRange(nullptr, sizeof set);
}

TEST(PrimKinds, TheBarsOrientationIsTheLowByteOfItsLastSliceEntry) {
  CPrimStretch3 bar;
  bar.slices[CPrimStretch3::SLICE_SRC_LAST] = 7.0f;
  bar.SetHorizontal(true);
  EXPECT_TRUE(bar.IsHorizontal());
  uint32_t word = 0;
  std::memcpy(&word, &bar.slices[CPrimStretch3::SLICE_ORIENTATION], 4);
  EXPECT_EQ(word, 1u);
  // Window code writes the entry in bulk: any bits beside the low byte
  // leave the orientation alone.
  word = 0x12345600u;
  std::memcpy(&bar.slices[CPrimStretch3::SLICE_ORIENTATION], &word, 4);
  EXPECT_FALSE(bar.IsHorizontal());
  EXPECT_EQ(bar.slices[CPrimStretch3::SLICE_SRC_LAST], 7.0f);
}

// ------------------------------------------------------------ the raster

class PrimKindsTest : public PrimRasterTest {
 protected:
  // A render-target texture the test owns until its end.
  hxgl::CDX9Surface* RenderTexture(uint32_t width, uint32_t height) {
    hxgl::CDX9Texture* t = device_->CreateSurfaceTexture(width, height, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return nullptr;
    textures_.push_back(t);
    return t->LevelSurface(0);
  }

  // Draws `prim` alone in a 2D pass and answers the batch's vertices.
  std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> Emitted(CPrim& prim) {
    std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> out;
    hxgl::CDX9Surface* target = RenderTexture(64, 64);
    EXPECT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    EXPECT_TRUE(device_->SetColorTargets(1, &target, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}));
    EXPECT_TRUE(device_->Begin2D());
    EXPECT_EQ(prim.Draw(device_, GetDrawList()), prim.Next());
    uint32_t count = 0;
    const hxgl::S_DX9_GD_BATCH_VERTEX* v = device_->PendingBatchVertices(&count);
    if (v != nullptr) out.assign(v, v + count);
    device_->End2D();
    device_->PopRenderTargets();
    device_->EndScene();
    ResetDrawStateCache(GetDrawList());
    return out;
  }

  CPrimStretch9 Frame(float x0, float y0, float x1, float y1) const {
    CPrimStretch9 f;
    f.texture = &white_->slot;
    f.x0 = x0;
    f.y0 = y0;
    f.x1 = x1;
    f.y1 = y1;
    f.textureWidth = 30.0f;
    f.textureHeight = 60.0f;
    // Destination border 4 left, 6 right, 2 top, 8 bottom; source cuts of
    // 3, 12, 15 texels across and 6, 24, 30 down.
    const float slices[12] = {4, 99, 6, 2, 99, 8, 3, 12, 15, 6, 24, 30};
    std::memcpy(f.slices, slices, sizeof(slices));
    return f;
  }
};

// Left x, top y, right x, bottom y of the quad at `q` (the device moves
// every corner by -0.5 onto pixel centres).
struct EmittedRect {
  float x0, y0, x1, y1;
};
EmittedRect RectOfQuad(const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX>& v, size_t q) {
  return EmittedRect{v[q * 4].x + 0.5f, v[q * 4].y + 0.5f, v[q * 4 + 3].x + 0.5f, v[q * 4 + 3].y + 0.5f};
}

TEST_F(PrimKindsTest, HiddenPrimitivesOfEveryKindDrawNothingAndReturnTheNextOne) {
  CPrimLine line;
  line.x1 = 10;
  CPrimStretch3 bar;
  bar.header = WithShaderMode(bar.header, 3);
  bar.x1 = bar.y1 = 10;
  CPrimStretch9 frame = Frame(0, 0, 40, 40);
  CPrimScissor scissor;
  scissor.enable = 1;
  CPrimBeginScene begin;
  CPrimEndScene end;
  CPrim* const prims[] = {&line, &bar, &frame, &scissor, &begin, &end};
  for (CPrim* p : prims) {
    p->SetHidden(true);
    EXPECT_TRUE(Emitted(*p).empty()) << (p->header & kPrimKindMask);
    capture_.ClearCalls();
    EXPECT_EQ(p->Draw(device_, GetDrawList()), p->Next());
    EXPECT_TRUE(Calls().empty()) << (p->header & kPrimKindMask);
  }
}

// ------------------------------------------------------------- the line

TEST_F(PrimKindsTest, LinesScaleToTheScreenWhateverTheTargetUnlessNative) {
  ScopedUiForKinds ui;
  struct Case {
    UiScreenSize screen;
    bool native;
    float x0, x1, y;  // layout units
    uint32_t firstX, lastX, row;
  };
  const Case cases[] = {
      // 32 x 18 screen: layout units are 1/40 of a pixel; the 16 x 8 target
      // is not the screen's size and the line is scaled all the same.
      {{32, 24, 18}, false, 80.0f, 560.0f, 200.0f, 2, 13, 5},
      {{32, 24, 18}, true, 2.0f, 14.0f, 5.0f, 2, 13, 5},
      // No screen known yet: drawn as given.
      {{0, 0, 0}, false, 3.0f, 9.0f, 1.0f, 3, 8, 1},
  };
  for (const Case& c : cases) {
    g_kindsScreen = c.screen;
    ui->screenSize = []() { return g_kindsScreen; };
    Set2DNativeCoordinates(c.native);
    CPrimLine line;
    line.colour = kKindGreen;
    line.x0 = c.x0;
    line.x1 = c.x1;
    line.y0 = line.y1 = c.y;
    ASSERT_TRUE(PushDrawEntry(&line, &line + 1, 0));
    FlushInto(16, 8);
    for (uint32_t x = 0; x < 16; ++x) {
      const bool on = x >= c.firstX && x <= c.lastX;
      EXPECT_EQ(At(x, c.row).g, on ? 255 : 0) << "x " << x << " native " << c.native;
    }
    EXPECT_EQ(At(c.firstX, c.row - 1).g, 0);
  }
}

TEST_F(PrimKindsTest, ALineClampsItsDepth) {
  struct Case {
    float depth, emitted;
  };
  for (const Case c : {Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}, Case{2.0f, 0.9999f}}) {
    CPrimLine line;
    line.x1 = 10.0f;
    line.depth = c.depth;
    const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> v = Emitted(line);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].z, c.emitted);
    EXPECT_FLOAT_EQ(v[1].z, c.emitted);
  }
}

// ------------------------------------------------------ the nine-slice

TEST_F(PrimKindsTest, NineSliceKeepsItsCornersAndStretchesTheRest) {
  struct Case {
    float width, height;
    float xs[4], ys[4];
  };
  const Case cases[] = {
      {40, 30, {10, 14, 44, 50}, {20, 22, 42, 50}},
      // Narrower and shorter than the border: the middle column and row
      // are empty and the far corners start right after the near ones.
      {7, 5, {10, 14, 14, 20}, {20, 22, 22, 30}},
      // A negative size collapses the same way.
      {-5, -5, {10, 14, 14, 20}, {20, 22, 22, 30}},
  };
  for (const Case& c : cases) {
    CPrimStretch9 f = Frame(10, 20, 10 + c.width, 20 + c.height);
    f.u0 = 0.5f;
    f.v0 = 0.25f;
    const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> v = Emitted(f);
    ASSERT_EQ(v.size(), 36u) << c.width;
    const float us[4] = {0.5f, 0.6f, 1.0f, 1.5f};
    const float vs[4] = {0.25f, 0.35f, 0.75f, 1.25f};
    for (size_t q = 0; q < 9; ++q) {
      const size_t row = q / 3;
      const size_t column = q % 3;
      const EmittedRect r = RectOfQuad(v, q);
      EXPECT_FLOAT_EQ(r.x0, c.xs[column]) << c.width << " cell " << q;
      EXPECT_FLOAT_EQ(r.x1, c.xs[column + 1]) << c.width << " cell " << q;
      EXPECT_FLOAT_EQ(r.y0, c.ys[row]) << c.width << " cell " << q;
      EXPECT_FLOAT_EQ(r.y1, c.ys[row + 1]) << c.width << " cell " << q;
      EXPECT_NEAR(v[q * 4].u, us[column], 1e-6f) << "cell " << q;
      EXPECT_NEAR(v[q * 4 + 3].u, us[column + 1], 1e-6f) << "cell " << q;
      EXPECT_NEAR(v[q * 4].v, vs[row], 1e-6f) << "cell " << q;
      EXPECT_NEAR(v[q * 4 + 3].v, vs[row + 1], 1e-6f) << "cell " << q;
    }
  }
}

TEST_F(PrimKindsTest, StretchedFramesNeedATextureOrTheVertexColourShader) {
  struct Case {
    bool texture;
    uint32_t shaderMode;
    size_t quads;
  };
  const Case cases[] = {{true, 0, 9}, {false, 0, 0}, {false, 3, 9}, {false, 4, 0}};
  for (const Case& c : cases) {
    CPrimStretch9 f = Frame(0, 0, 40, 40);
    if (!c.texture) f.texture = nullptr;
    f.header = WithShaderMode(f.header, c.shaderMode);
    EXPECT_EQ(Emitted(f).size(), c.quads * 4) << c.texture << " mode " << c.shaderMode;
    CPrimStretch3 bar;
    bar.texture = c.texture ? &white_->slot : nullptr;
    bar.header = WithShaderMode(bar.header, c.shaderMode);
    bar.x1 = 20.0f;
    bar.y1 = 20.0f;
    bar.textureHeight = 8.0f;
    EXPECT_EQ(Emitted(bar).size(), c.quads == 0 ? 0u : 12u) << c.texture << " mode " << c.shaderMode;
  }
}

TEST_F(PrimKindsTest, ANineSliceFrameFillsItsRectangleOnThePicture) {
  CPrimStretch9 f = Frame(2, 2, 14, 12);
  f.colour = kKindBlue;
  ASSERT_TRUE(PushDrawEntry(&f, &f + 1, 0));
  FlushInto(16, 16);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 14 && y >= 2 && y < 12;
      ASSERT_EQ(At(x, y).b, inside ? 255 : 0) << x << "," << y;
    }
  }
}

// ------------------------------------------------------ the three-slice

TEST_F(PrimKindsTest, ThreeSliceBarsStretchTheirMiddleOrShrinkTheirEnds) {
  struct Case {
    bool horizontal;
    float length;
    size_t quads;
    float edges[4];  // along the bar
  };
  const Case cases[] = {
      {true, 20, 3, {10, 14, 24, 30}},
      // Shorter than its ends (4 + 6): both shrink by 5 / 10, no middle.
      {true, 5, 3, {10, 12, 12, 15}},
      {true, 0, 0, {}},
      {true, -3, 0, {}},
      {false, 20, 3, {10, 14, 24, 30}},
      {false, 5, 3, {10, 12, 12, 15}},
  };
  for (const Case& c : cases) {
    CPrimStretch3 bar;
    bar.texture = &white_->slot;
    bar.SetHorizontal(c.horizontal);
    bar.x0 = bar.y0 = 10.0f;
    bar.x1 = bar.y1 = 10.0f + c.length;
    (c.horizontal ? bar.y1 : bar.x1) = 18.0f;
    bar.u0 = 0.125f;
    bar.v0 = 0.125f;
    bar.u1 = bar.v1 = 0.75f;
    bar.textureWidth = bar.textureHeight = 40.0f;
    bar.slices[CPrimStretch3::SLICE_DST_FIRST] = 4.0f;
    bar.slices[1] = 99.0f;  // not read
    bar.slices[CPrimStretch3::SLICE_DST_LAST] = 6.0f;
    bar.slices[CPrimStretch3::SLICE_SRC_FIRST] = 4.0f;
    bar.slices[CPrimStretch3::SLICE_SRC_MIDDLE] = 8.0f;
    bar.slices[CPrimStretch3::SLICE_SRC_LAST] = 12.0f;
    bar.SetHorizontal(c.horizontal);
    const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> v = Emitted(bar);
    ASSERT_EQ(v.size(), c.quads * 4) << c.horizontal << " " << c.length;
    const float cuts[4] = {0.125f, 0.225f, 0.425f, 0.725f};
    for (size_t q = 0; q < c.quads; ++q) {
      const EmittedRect r = RectOfQuad(v, q);
      const float along0 = c.horizontal ? r.x0 : r.y0;
      const float along1 = c.horizontal ? r.x1 : r.y1;
      const float across0 = c.horizontal ? r.y0 : r.x0;
      const float across1 = c.horizontal ? r.y1 : r.x1;
      EXPECT_FLOAT_EQ(along0, c.edges[q]) << c.horizontal << " " << c.length << " cell " << q;
      EXPECT_FLOAT_EQ(along1, c.edges[q + 1]) << c.horizontal << " " << c.length << " cell " << q;
      EXPECT_FLOAT_EQ(across0, 10.0f);
      EXPECT_FLOAT_EQ(across1, 18.0f);
      const float t0 = c.horizontal ? v[q * 4].u : v[q * 4].v;
      const float t1 = c.horizontal ? v[q * 4 + 3].u : v[q * 4 + 3].v;
      const float s0 = c.horizontal ? v[q * 4].v : v[q * 4].u;
      const float s1 = c.horizontal ? v[q * 4 + 3].v : v[q * 4 + 3].u;
      EXPECT_NEAR(t0, cuts[q], 1e-6f) << "cell " << q;
      EXPECT_NEAR(t1, cuts[q + 1], 1e-6f) << "cell " << q;
      EXPECT_FLOAT_EQ(s0, 0.125f);
      EXPECT_FLOAT_EQ(s1, 0.75f);
    }
  }
}

TEST_F(PrimKindsTest, AFrameWithoutItsTextureSizeDrawsWithoutBrokenCoordinates) {
  CPrimStretch9 f = Frame(0, 0, 40, 40);
  f.textureWidth = 0.0f;
  f.textureHeight = -4.0f;
  const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> v = Emitted(f);
  ASSERT_EQ(v.size(), 36u);
  for (const hxgl::S_DX9_GD_BATCH_VERTEX& vertex : v) {
    EXPECT_EQ(vertex.u, 0.0f);
    EXPECT_EQ(vertex.v, 0.0f);
  }
}

// ----------------------------------------------------------- gradients

TEST(PrimGradient, CornerGradientWeighsTheFirstFittingTripleInDisplaySpace) {
  const Point2D corners[4] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
  const PrimColor colours[4] = {{255, 0, 0, 255}, {0, 0, 255, 0}, {0, 255, 0, 100}, {9, 9, 9, 9}};
  struct Case {
    Point2D vertex;
    bool fits;
    PrimColor expect;
  };
  // Display-space halves of 255 are 127, stored linear as 55; a quarter of
  // the way along the top edge the first corner weighs 7/8 (223 -> 189).
  const Case cases[] = {
      {{0, 0}, true, {255, 0, 0, 255}},
      {{100, 0}, true, {55, 0, 55, 127}},
      {{50, 25}, true, {55, 11, 11, 152}},
      {{25, 0}, true, {189, 0, 2, 223}},
      // Outside every triple: left as it was.
      {{-10, 60}, false, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    PrimColor got{1, 2, 3, 4};
    EXPECT_EQ(ComputeCornerGradientColor(corners, colours, c.vertex, &got), c.fits) << c.vertex.x;
    EXPECT_EQ(got.r, c.expect.r) << c.vertex.x << "," << c.vertex.y;
    EXPECT_EQ(got.g, c.expect.g) << c.vertex.x << "," << c.vertex.y;
    EXPECT_EQ(got.b, c.expect.b) << c.vertex.x << "," << c.vertex.y;
    EXPECT_EQ(got.a, c.expect.a) << c.vertex.x << "," << c.vertex.y;
  }
  // A degenerate outer rectangle fits no triple.
  const Point2D line[4] = {{0, 0}, {100, 0}, {0, 0}, {100, 0}};
  PrimColor untouched{7, 7, 7, 7};
  EXPECT_FALSE(ComputeCornerGradientColor(line, colours, Point2D{50, 0}, &untouched));
  EXPECT_EQ(untouched.r, 7);
}

TEST_F(PrimKindsTest, GradientFramesColourEachCornerOfEachCell) {
  CPrimStretch9 f = Frame(0, 0, 100, 50);
  f.slices[CPrimStretch9::SLICE_DST_LEFT] = 25.0f;
  f.gradient = 1;
  const PrimColor corners[4] = {{255, 0, 0, 255}, {0, 0, 255, 0}, {0, 255, 0, 100}, {9, 9, 9, 9}};
  std::memcpy(f.gradientColours, corners, sizeof(corners));
  const std::vector<hxgl::S_DX9_GD_BATCH_VERTEX> v = Emitted(f);
  ASSERT_EQ(v.size(), 36u);
  // Cell 0's top-left corner is the frame's, its top-right lies at x 25.
  EXPECT_EQ(v[0].color, 0xFFFF0000u);
  EXPECT_EQ(v[1].color, 0xDFBD0002u);
  // Without the flag every vertex has the main colour.
  f.gradient = 0;
  for (const hxgl::S_DX9_GD_BATCH_VERTEX& vertex : Emitted(f)) EXPECT_EQ(vertex.color, 0xFFFFFFFFu);
}

// ----------------------------------------------------------- the scissor

TEST_F(PrimKindsTest, AScissorClipsWhatFollowsUntilADisabledOneEndsIt) {
  struct Range {
    CPrimScissor on;
    CPrimSprt inside;
    CPrimScissor off;
    CPrimSprt after;
  };
  // The clipped sprite covers only the left part of the clip rectangle
  // (columns 0..6 of 4..9), so columns 7..9 show whether the mask drew
  // colour.
  Range r{CPrimScissor{}, Sprite(0, 0, 7, 16, kKindRed), CPrimScissor{}, Sprite(0, 14, 16, 16, kKindBlue)};
  r.on.enable = 1;
  r.on.x = 4;
  r.on.y = 3;
  r.on.width = 6;
  r.on.height = 5;
  // Queued as constant ranges, the scissors must come out of the flush
  // byte for byte as they went in.
  unsigned char queued[sizeof(Range)];
  std::memcpy(queued, static_cast<const void*>(&r), sizeof(Range));
  uint8_t stencilAfter = 9;
  afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { stencilAfter = d->GetCachedStencilEnable(); };
  const Range& constant = r;
  ASSERT_TRUE(PushDrawEntry(&constant.on, &constant + 1, 0));
  FlushInto(16, 16, 0, true);
  for (uint32_t y = 0; y < 14; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 3 && y < 8;
      ASSERT_EQ(At(x, y).r, inside ? 255 : 0) << x << "," << y;
    }
  }
  // The mask itself writes no colour: inside the clip but outside the
  // sprite the clear colour stays.
  for (uint32_t x = 7; x < 10; ++x) {
    EXPECT_EQ(At(x, 4).r, 0) << x;
    EXPECT_EQ(At(x, 4).g, 0) << x;
    EXPECT_EQ(At(x, 4).b, 0) << x;
  }
  // What follows the disabled scissor is not clipped.
  EXPECT_EQ(At(0, 15).b, 255);
  EXPECT_EQ(At(15, 15).b, 255);
  EXPECT_EQ(stencilAfter, 0);
  EXPECT_EQ(std::memcmp(queued, static_cast<const void*>(&r), sizeof(Range)), 0) << "drawing changed the queued range";
}

TEST_F(PrimKindsTest, AClipLeftOpenEndsWithItsPassAndADisabledOneAloneSendsNothing) {
  struct Range {
    CPrimScissor on;
    CPrimSprt inside;
  };
  Range r{CPrimScissor{}, Sprite(0, 0, 8, 8, kKindRed)};
  r.on.enable = 1;
  r.on.width = 2;
  r.on.height = 2;
  uint8_t stencilAfter = 9;
  afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { stencilAfter = d->GetCachedStencilEnable(); };
  ASSERT_TRUE(PushDrawEntry(&r.on, &r + 1, 0));
  FlushInto(8, 8, 0, true);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(2, 1).r, 0);
  EXPECT_EQ(stencilAfter, 0);
  afterFlush_ = nullptr;

  // The next pass draws unclipped.
  const CPrimSprt whole = Sprite(0, 0, 8, 8, kKindGreen);
  ASSERT_TRUE(PushDrawEntry(&whole, &whole + 1, 0));
  FlushInto(8, 8, 0, true);
  EXPECT_EQ(At(6, 6).g, 255);

  CPrimScissor off;
  capture_.ClearCalls();
  EXPECT_EQ(off.Draw(device_, GetDrawList()), off.Next());
  EXPECT_TRUE(Calls().empty());
}

// ------------------------------------------------- off-screen pass markers

TEST_F(PrimKindsTest, BeginAndEndSceneRedirectTheirPrimitivesIntoTheTarget) {
  hxgl::CDX9Surface* target = RenderTexture(16, 16);
  ASSERT_NE(target, nullptr);
  struct Range {
    CPrimSprt before;
    CPrimBeginScene begin;
    CPrimSprt inside;
    CPrimEndScene end;
    CPrimSprt after;
  };
  Range r{Sprite(0, 0, 4, 4, kKindRed), CPrimBeginScene{}, Sprite(0, 0, 4, 4, kKindBlue), CPrimEndScene{},
          Sprite(8, 0, 12, 4, kKindRed)};
  r.begin.target = target;
  r.begin.clearColour = kKindGreen;
  r.begin.pushFlag = 1;
  uint32_t depthBefore = 99;
  uint32_t depthAfter = 98;
  beforeFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { depthBefore = d->GetTargetStackDepth(); };
  afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { depthAfter = d->GetTargetStackDepth(); };
  ASSERT_TRUE(PushDrawEntry(&r.before, &r + 1, 0));
  FlushInto(16, 16);
  EXPECT_EQ(depthAfter, depthBefore);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(1, 1).b, 0);
  EXPECT_EQ(At(9, 1).r, 255);
  EXPECT_EQ(At(9, 9).g, 0);
  const std::vector<uint32_t> off = ReadSurface(target, 16, 16);
  EXPECT_EQ(off[1 * 16 + 1], 0xFF0000FFu);   // the inside sprite
  EXPECT_EQ(off[9 * 16 + 9], 0xFF00FF00u);   // cleared to the marker's colour
  EXPECT_EQ(off[1 * 16 + 9], 0xFF00FF00u);   // the sprite after the pair is not there
}

TEST_F(PrimKindsTest, NestedMarkersMissingTargetsAndUnmatchedMarkersKeepTheStackBalanced) {
  hxgl::CDX9Surface* outer = RenderTexture(8, 8);
  hxgl::CDX9Surface* inner = RenderTexture(8, 8);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  struct Nested {
    CPrimBeginScene beginOuter;
    CPrimSprt first;
    CPrimBeginScene beginInner;
    CPrimSprt second;
    CPrimEndScene endInner;
    CPrimSprt third;
    CPrimEndScene endOuter;
    CPrimSprt screen;
    // A begin without a target draws on into the current one, uncleared.
    CPrimBeginScene beginMissing;
    CPrimSprt fourth;
    CPrimEndScene endMissing;
    // An end whose begin is hidden must not pop the pass's own target.
    CPrimBeginScene beginHidden;
    CPrimEndScene endAlone;
    CPrimSprt fifth;
    // A begin that is never ended: the pass gives the target back.
    CPrimBeginScene beginOpen;
    CPrimSprt lost;
  };
  Nested n{};
  n.beginOuter.target = outer;
  n.first = Sprite(0, 0, 2, 2, kKindRed);
  n.beginInner.target = inner;
  n.beginInner.clearFlags = 0;  // keeps its picture
  n.second = Sprite(2, 0, 4, 2, kKindGreen);
  n.third = Sprite(4, 0, 6, 2, kKindBlue);
  n.screen = Sprite(0, 4, 2, 6, kKindRed);
  n.fourth = Sprite(2, 4, 4, 6, kKindGreen);
  n.beginHidden.target = outer;
  n.beginHidden.SetHidden(true);
  n.fifth = Sprite(4, 4, 6, 6, kKindBlue);
  n.beginOpen.target = inner;
  n.beginOpen.clearFlags = 0;
  n.lost = Sprite(6, 6, 8, 8, kKindRed);

  // The inner target's earlier picture: white where nothing is drawn now.
  {
    const CPrimSprt fill = Sprite(0, 0, 8, 8, PrimColor{255, 255, 255, 255});
    struct Fill {
      CPrimBeginScene begin;
      CPrimSprt fill;
      CPrimEndScene end;
    } f{CPrimBeginScene{}, fill, CPrimEndScene{}};
    f.begin.target = inner;
    ASSERT_TRUE(PushDrawEntry(&f.begin, &f + 1, 0));
    FlushInto(8, 8);
  }

  uint32_t depthBefore = 99;
  uint32_t depthAfter = 98;
  beforeFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { depthBefore = d->GetTargetStackDepth(); };
  afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) { depthAfter = d->GetTargetStackDepth(); };
  ASSERT_TRUE(PushDrawEntry(&n.beginOuter, &n + 1, 0));
  FlushInto(8, 8);
  EXPECT_EQ(depthAfter, depthBefore);

  struct Case {
    const char* where;
    char surface;  // o outer, i inner, s the pass's target
    uint32_t x, y;
    uint32_t argb;
  };
  const Case cases[] = {
      {"first", 'o', 1, 1, 0xFFFF0000u},   {"second", 'i', 3, 1, 0xFF00FF00u},
      {"second not outer", 'o', 3, 1, 0},  {"third", 'o', 5, 1, 0xFF0000FFu},
      {"inner kept", 'i', 0, 7, 0xFFFFFFFFu}, {"screen", 's', 1, 5, 0xFFFF0000u},
      {"missing target", 's', 3, 5, 0xFF00FF00u}, {"after lone end", 's', 5, 5, 0xFF0000FFu},
      {"lost goes to the open target", 'i', 7, 7, 0xFFFF0000u}, {"not on screen", 's', 7, 7, 0},
  };
  const std::vector<uint32_t> outerPixels = ReadSurface(outer, 8, 8);
  const std::vector<uint32_t> innerPixels = ReadSurface(inner, 8, 8);
  for (const Case& c : cases) {
    uint32_t got = 0;
    if (c.surface == 's') {
      const PrimPixel p = At(c.x, c.y);
      got = uint32_t{p.a} << 24 | uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b;
    } else {
      got = (c.surface == 'o' ? outerPixels : innerPixels)[c.y * 8 + c.x];
    }
    EXPECT_EQ(got, c.argb) << c.where;
  }
}

TEST_F(PrimKindsTest, ABeginRefusedByAFullTargetStackIsStillMatchedByItsEnd) {
  hxgl::CDX9Surface* target = RenderTexture(8, 8);
  ASSERT_NE(target, nullptr);
  struct Range {
    CPrimBeginScene begin;
    CPrimSprt inside;
    CPrimEndScene end;
    CPrimSprt after;
  };
  Range r{CPrimBeginScene{}, Sprite(0, 0, 2, 2, kKindRed), CPrimEndScene{}, Sprite(4, 0, 6, 2, kKindBlue)};
  r.begin.target = target;
  uint32_t start = 0;
  uint32_t full = 0;
  uint32_t filled = 0;
  uint32_t depthAfter = 0;
  int32_t openAfter = -1;
  uint32_t depthUnwound = 0;
  beforeFlush_ = [&](hxgl::CDX9GraphicsDevice* d) {
    start = d->GetTargetStackDepth();
    // The current target again until the stack refuses; the refused push
    // is matched at once so the stack is simply full.
    while (filled < 1000 && d->PushColorTargets(1, nullptr, false)) ++filled;
    d->PopRenderTargets();
    full = d->GetTargetStackDepth();
  };
  afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) {
    depthAfter = d->GetTargetStackDepth();
    openAfter = GetDrawList()->openSceneTargets;
    // Every filler pop must take its own push off again: a refused begin
    // left unmatched would swallow one of them.
    for (uint32_t i = 0; i < filled; ++i) d->PopRenderTargets();
    depthUnwound = d->GetTargetStackDepth();
  };
  ASSERT_TRUE(PushDrawEntry(&r.begin, &r + 1, 0));
  FlushInto(8, 8);
  ASSERT_GT(filled, 0u);
  ASSERT_LT(filled, 1000u);
  EXPECT_EQ(depthAfter, full);
  EXPECT_EQ(openAfter, 0);
  EXPECT_EQ(depthUnwound, start);
  // With the push refused, the inside draws on into the pass's target.
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(5, 1).b, 255);
  const std::vector<uint32_t> off = ReadSurface(target, 8, 8);
  EXPECT_NE(off[1 * 8 + 1], 0xFFFF0000u);
}

TEST_F(PrimKindsTest, MarkersOutsideAScenePushNothing) {
  CPrimBeginScene begin;
  begin.target = RenderTexture(8, 8);
  CPrimEndScene end;
  EXPECT_EQ(begin.Draw(device_, GetDrawList()), begin.Next());
  EXPECT_EQ(device_->GetTargetStackDepth(), 0u);
  EXPECT_EQ(GetDrawList()->openSceneTargets, 0);
  EXPECT_EQ(end.Draw(device_, GetDrawList()), end.Next());
  EXPECT_EQ(device_->GetTargetStackDepth(), 0u);
}

// ------------------------------------------------------------ the curves

TEST(PrimEasing, CurvesRunFromTheirStartToTheirEnd) {
  struct Case {
    const char* name;
    float at0, atHalf, at1;
    float (*f)(float, float, float);
  };
  const Case cases[] = {
      {"LerpF", 10, 20, 30, LerpF},
      {"EaseOutLerp", 10, 10 + 20 * (1 - std::cos(3.14159265f / 4)), 30, EaseOutLerp},
      {"EaseInOutLerp", 10, 20, 30, EaseInOutLerp},
      {"EaseInOutLerpReversed", 30, 20, 10, EaseInOutLerpReversed},
      {"EaseInSinF", 10, 10 + 20 * std::sin(3.14159265f / 4), 30, EaseInSinF},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.f(10, 30, 0.0f), c.at0, 1e-4f) << c.name;
    EXPECT_NEAR(c.f(10, 30, 0.5f), c.atHalf, 1e-4f) << c.name;
    EXPECT_NEAR(c.f(10, 30, 1.0f), c.at1, 1e-4f) << c.name;
  }
  EXPECT_NEAR(EaseOutSin(0, 100, 6, 12), 100 * (1 - std::cos(3.14159265f / 4)), 1e-3f);
  EXPECT_NEAR(EaseInSin(0, 100, 6, 12), 100 * std::sin(3.14159265f / 4), 1e-3f);
  EXPECT_NEAR(EaseInSin(0, 100, 12, 12), 100.0f, 1e-3f);
  // No frames: already at the end, never a division by zero.
  EXPECT_NEAR(EaseInSin(0, 100, 0, 0), 100.0f, 1e-3f);
  EXPECT_NEAR(EaseOutSin(0, 100, 3, 0), 100.0f, 1e-3f);
}

TEST(PrimEasing, SpriteBlocksTakeOneColourAndLoseTheirScaleMode) {
  std::vector<CPrimSprt> block(kSpriteColourBlock + 1);
  SetSpriteColourBlock(block.data(), kKindBlue);
  EXPECT_EQ(block[kSpriteColourBlock - 1].colour.b, 255);
  EXPECT_EQ(block[kSpriteColourBlock - 1].colour.r, 0);
  EXPECT_EQ(block[kSpriteColourBlock].colour.r, 255);
  ClearSpriteScaleMode30(block.data());
  EXPECT_EQ(PrimScaleMode(block[kSpriteScaleModeBlock - 1].header), 0u);
  EXPECT_EQ(PrimScaleMode(block[kSpriteScaleModeBlock].header), 1u);
}

}  // namespace
