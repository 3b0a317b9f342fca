// The transform primitive and the draw list's transform stack on the
// software raster, which runs the 2D shader file's reference programs:
// windows' ranges moved, scaled and faded, push/pop balance and overflow,
// the custom shader modes, and a missing or damaged shader file.

#include "game/ui/prim_vs_trans_2d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/window.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/ui/prim_raster_fixture.h"
#include "tests/game/ui/ui_shader_file_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// One pixel read back from a target, with its channels already split. `At` fills it from the
// packed 32-bit value, so the field order here need not match the order in memory.
struct TransPixel {
  uint8_t r, g, b, a;
};

TEST(TransformPrimitive, ConstructedTransformIsADisabledIdentity) {
  CPrimVSTrans2D t;
  EXPECT_EQ(t.header, 0x20300007u);
  EXPECT_EQ(t.enable, 0);
  EXPECT_EQ(t.fade, 1.0f);
  EXPECT_EQ(t.scale, 1.0f);
  EXPECT_EQ(t.eyeHeight, 170.0f);
  EXPECT_EQ(t.is3D, 0);
  EXPECT_EQ(t.Next(), &t + 1);
  // The hidden flag lives in the header, the one field `Reset` leaves alone. It is set before the
  // reset so that its survival can be told apart from a rebuilt object.
  t.SetHidden(true);
  // Moves the fields off their constructed values first, so that the zeroes checked below are the
  // work of `Reset` and not left over from the constructor.
  t.EaseIn3D(10.0f, 0.0f, 4, 8, 0.0f, 1.0f, 1.0f);
  t.Reset();
  EXPECT_TRUE(t.IsHidden()) << "Reset keeps the header";
  EXPECT_EQ(t.enable, 0);
  EXPECT_EQ(t.is3D, 0);
  EXPECT_EQ(t.offsetX, 0.0f);
}

// Compares single steps of the three animation helpers with worked values. Ease-in covers 1 -
// cos(90° x frame / frames) of the way: at 4 of 8 that is 0.2929, so x is 64 x 0.2929 = 18.745,
// fade 1 - 0.2929 = 0.7071 and scale 1 - 0.5 x 0.2929 = 0.8536. Ease-out runs from the target back
// to rest by the sine: at 6 of 12 it has covered 0.7071, leaving the same 18.745.
TEST(TransformPrimitive, AnimationStepsRunBetweenTheirEnds) {
  struct Case {
    const char* name;
    int32_t kind;  // 0 EaseIn, 1 EaseOut, 2 Blend
    int32_t frame, frames;
    float fade, scale, offsetX;
  };
  // EaseIn and EaseOut with offset (64, 0), fade to 0 from 1, scale to 0.5;
  // Blend from (fade 0.2, scale 1, x -10) to (fade 1, scale 2, x 30).
  const Case cases[] = {
      {"ease in starts at the start", 0, 0, 8, 1.0f, 1.0f, 0.0f},
      {"ease in ends at the target", 0, 8, 8, 0.0f, 0.5f, 64.0f},
      {"ease in is slow first", 0, 4, 8, 0.70710677f, 0.8535534f, 18.745166f},
      {"ease out starts at the target", 1, 0, 12, 0.0f, 0.5f, 64.0f},
      {"ease out ends at the start", 1, 12, 12, 1.0f, 1.0f, 0.0f},
      {"ease out is fast first", 1, 6, 12, 0.70710677f, 0.8535534f, 18.745166f},
      {"no frames is the end", 1, 3, 0, 1.0f, 1.0f, 0.0f},
      {"blend starts at the from values", 2, 0, 10, 0.2f, 1.0f, -10.0f},
      {"blend ends at the to values", 2, 10, 10, 1.0f, 2.0f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrimVSTrans2D t;
    if (c.kind == 0) t.EaseIn(64.0f, 0.0f, c.frame, c.frames, 0.0f, 0.5f, 1.0f);
    if (c.kind == 1) t.EaseOut(64.0f, 0.0f, c.frame, c.frames, 0.0f, 0.5f, 1.0f);
    if (c.kind == 2) t.Blend(c.frame, c.frames, 0.2f, 1.0f, 1.0f, 2.0f, -10.0f, 0.0f, 30.0f, 0.0f);
    // Whichever helper ran, the transform must come out enabled, even when the step is already at
    // its end, because a disabled one acts as a pop in the draw list.
    EXPECT_EQ(t.enable, 1);
    EXPECT_NEAR(t.fade, c.fade, 1e-5f);
    EXPECT_NEAR(t.scale, c.scale, 1e-5f);
    EXPECT_NEAR(t.offsetX, c.offsetX, 1e-4f);
  }
  // The transform and the window fades share one step fraction: a negative
  // frame count is the end for both.
  CPrimVSTrans2D t;
  // 3 of -4 taken literally would give a negative fraction and move the window away from its
  // target. It counts as a finished step, so the full 64 units are expected.
  t.EaseIn(64.0f, 0.0f, 3, -4, 0.0f, 0.5f, 1.0f);
  EXPECT_NEAR(t.offsetX, 64.0f, 1e-4f);
  EXPECT_NEAR(EaseOutSin(0, 100, 3, -4), 100.0f, 1e-3f);
  EXPECT_NEAR(EaseInSin(255, 127, 3, -4), 127.0f, 1e-3f);
}

// Checks the parser on a good file and then on copies with one table word overwritten. The table
// takes the first 64 bytes, and the words changed at 4 and 12 are the offsets of entries 0 and 1.
// A shader's size is not checked against a stored number here but follows from where the next
// shader starts.
TEST(UiShaderFile, DamagedTablesAreRefused) {
  const std::vector<uint8_t> good = StandardUiShaderFile();
  UiShaderFileView view;
  ASSERT_TRUE(ParseUiShaderFile(good.data(), static_cast<uint32_t>(good.size()), &view));
  const auto blobs = UiShaderSet();
  for (uint32_t i = 0; i < kUiShaderFileEntries; ++i) {
    // The sizes must agree before the bytes are compared, since `memcmp` reads as many bytes as
    // the expected blob has. A mismatch therefore ends the test here.
    ASSERT_EQ(view.sizes[i], blobs[i].size()) << i;
    EXPECT_EQ(std::memcmp(view.shaders[i], blobs[i].data(), blobs[i].size()), 0) << i;
  }
  struct Case {
    const char* name;
    uint32_t at;  // byte of the table to overwrite (0xFFFFFFFF: none)
    uint32_t value;
    uint32_t size;  // bytes of the file given
  };
  const auto fileSize = static_cast<uint32_t>(good.size());
  const Case cases[] = {
      {"shorter than the table", 0xFFFFFFFFu, 0, 63},
      {"an offset inside the table", 4, 8, fileSize},
      {"an offset past the end", 12, fileSize, fileSize},
      {"a shader shorter than a token", 60, fileSize - 2, fileSize},
      {"two entries at one offset", 12, 64, fileSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so one case's overwritten word cannot make a later case fail
    // for the wrong reason.
    std::vector<uint8_t> bytes = good;
    // `memcpy` writes the word without assuming that the byte buffer is aligned for it. The case
    // that only shortens the file skips this step and differs in the size passed to the parser.
    if (c.at != 0xFFFFFFFFu) std::memcpy(&bytes[c.at], &c.value, 4);
    UiShaderFileView damaged;
    // The size comes from the case and not from the vector, so the 63-byte case still has the
    // whole file behind the pointer and must be refused on the given size alone.
    const bool parsed = ParseUiShaderFile(bytes.data(), c.size, &damaged);
    if (std::strcmp(c.name, "two entries at one offset") == 0) {
      // Entry 1 naming entry 0's shader is a valid (if odd) file: both run
      // to the next shader's start.
      ASSERT_TRUE(parsed);
      EXPECT_EQ(damaged.shaders[1], damaged.shaders[0]);
      EXPECT_EQ(damaged.sizes[1], damaged.sizes[0]);
    } else {
      EXPECT_FALSE(parsed);
    }
  }
  // A null pointer is refused even with a size that would cover the table, so the pointer is
  // checked apart from the size.
  EXPECT_FALSE(ParseUiShaderFile(nullptr, 100, &view));
}

// Gives each test a device and an empty draw list. The shader file is built but not loaded, so a
// test chooses between the transformed path, by calling `LoadShaders`, and the path without
// shaders. The usual order is to queue ranges, call `DrawInto` to flush and read back, then look
// at pixels with `At`.
class TransformRasterTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    // The device comes before the list and the list goes before the device in `TearDown`, so the
    // list and any shaders it holds are let go while the device still exists.
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(Create2DDrawList());
    shaderFile_ = StandardUiShaderFile();
  }
  void TearDown() override {
    DestroyDrawList();
    GfxDeviceTest::TearDown();
  }

  void LoadShaders() {
    // An `ASSERT` leaves just this helper on failure, not the test that called it, which then runs
    // on without shaders but is already marked as failed.
    ASSERT_TRUE(LoadDrawListShadersFromBytes(shaderFile_.data(), static_cast<uint32_t>(shaderFile_.size())));
  }

  // Builds an opaque or tinted rectangle that needs no texture. The caller must keep the returned
  // sprite alive until the flush, because the list stores the addresses of a range and not a copy
  // of it.
  static CPrimSprt Solid(float x0, float y0, float x1, float y1, PrimColor colour) {
    CPrimSprt s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.colour = colour;
    s.header = WithShaderMode(s.header, 3);  // vertex colour only
    return s;
  }

  // Flushes `layer` into a cleared `width` x `height` target and reads it
  // back; returns the number of entries drawn.
  int32_t DrawInto(uint32_t width, uint32_t height, int32_t layer = 0) {
    // The checks in this function are `EXPECT` ones because gtest's `ASSERT` macros can only be
    // used where the function returns void. A failed creation is reported as -1, which no test
    // expects as a count.
    hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(width, height, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(target, nullptr);
    if (target == nullptr) return -1;
    hxgl::CDX9Surface* surface = target->LevelSurface(0);
    EXPECT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    EXPECT_TRUE(device_->SetColorTargets(1, &surface, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}));
    device_->SetDefaultStates();
    const int32_t drawn = Flush2DDrawList(layer);
    // Read straight after the flush, before the targets are popped and the scene ends, so it shows
    // what the flush itself left bound.
    boundAfterFlush_ = device_->GetBoundVertexShader();
    device_->PopRenderTargets();
    device_->EndScene();
    width_ = width;
    // The pixels are copied out after the scene has ended and before the texture is released,
    // since the surface belongs to that texture.
    pixels_ = ReadSurfacePixels(device_, surface, width, height);
    target->Release();
    return drawn;
  }

  TransPixel At(uint32_t x, uint32_t y) const {
    // Rows are stored one after another, `width_` pixels each, so the result refers to the latest
    // `DrawInto`. Alpha is in the top byte: 0xFFFF0000 gives r 255, g 0, b 0, a 255. The
    // coordinates are not checked against the target.
    const uint32_t v = pixels_[size_t{y} * width_ + x];
    return TransPixel{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                      static_cast<uint8_t>(v >> 24)};
  }

  std::vector<uint8_t> shaderFile_;
  std::vector<uint32_t> pixels_;
  uint32_t width_ = 0;
  hxgl::CDX9HLVertexShader* boundAfterFlush_ = nullptr;
};

constexpr PrimColor kTransRed{255, 0, 0, 255};

// A part window whose contents are one red square of 8 x 8 units at
// (16, 8).
class SquareWindow : public CPartWindow {
 public:
  SquareWindow() {
    square.x0 = 16;
    square.y0 = 8;
    square.x1 = 24;
    square.y1 = 16;
    square.colour = kTransRed;
    // Vertex colour alone decides the pixels, so the red read back shows the window's fade and
    // nothing from a texture.
    square.header = WithShaderMode(square.header, 3);
  }
  // Queues the square as a range of one, from its address to one past it. The window owns the
  // sprite, so the window must live until the flush has drawn it.
  void QueueContents() override { PushDrawEntry(&square, &square + 1, kDrawLayerAll); }
  CPrimSprt square;
};

// Draws a window at a chosen animation frame and finds its square on the target, where one unit is
// one pixel. Half way through opening, 64 x (1 - 0.7071) = 18.7 units remain, so the edge is near
// 16 + 19, and red is 255 x 0.7071 = 180. Half way through closing, 32 x 0.2929 = 9.4 units are
// covered, giving 16 - 9.
TEST_F(TransformRasterTest, APartWindowsRangeSlidesAndFadesWithItsTransform) {
  LoadShaders();
  struct Case {
    const char* name;
    int32_t motion;
    int32_t counter;   // of 12 (opening) or 8 (closing)
    bool dim;
    int32_t expectX;   // left edge of the square on the target
    int32_t red;       // its red over black
  };
  const Case cases[] = {
      // Slide in from the right: 64 units out at the start, arriving.
      {"opening from the right, half way", 4, 6, false, 16 + 19, 180},
      {"opening from the right, at the end", 4, 12, false, 16, 255},
      // Slide out to the left by up to 32 units, fading.
      {"closing to the left, half way", 3, 4, false, 16 - 9, 180},
      // Resting but dimmed: 127 of 255.
      {"dimmed", kWindowNoMotion, 0, true, 16, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquareWindow window;
    if (c.dim) {
      SetPartWindowShown(&window, true);
      SetPartWindowDim(&window, true, true);
    } else if (c.motion == 3) {
      ClosePartWindow(&window, c.motion, false);
    } else {
      OpenPartWindow(&window, c.motion, false);
    }
    // Jumps straight to the frame under test. It comes after the open, close or dim call so that
    // `Draw` sees the table's value whatever that call did to the counter.
    window.counter = c.counter;
    window.Draw();
    // The contents are one entry, and the window wraps them in two more: the transform before and
    // the pop after. The dimmed case has no motion but still needs the pair for its fade.
    ASSERT_EQ(Get2DDrawListCount(), 3);
    // Without a layer override a window queues on the layer it flushes
    // itself.
    EXPECT_EQ(DrawInto(128, 32, kDrawLayerAll), 3);
    const int32_t y = 12;
    // The exact edge falls between pixels, so the samples lie one pixel to either side of the
    // rounded edge, and red may be off by 2 for rounding.
    EXPECT_NEAR(At(c.expectX + 1, y).r, c.red, 2) << "inside the left edge";
    EXPECT_EQ(At(c.expectX - 1, y).r, 0) << "left of the square";
    EXPECT_NEAR(At(c.expectX + 6, y).r, c.red, 2) << "inside the right edge";
    EXPECT_EQ(At(c.expectX + 9, y).r, 0) << "right of the square";
    EXPECT_EQ(GetDrawList()->transformDepth, 0);
    EXPECT_EQ(boundAfterFlush_, nullptr) << "the pop ends the transform";
  }
}

// Nests three transforms to show that each builds on the one below. The centre square spans 636 to
// 644 in x and doubles about 640 to 632 to 648, so 633 and 646 are red while 630 and 650 stay
// black.
TEST_F(TransformRasterTest, ScaleWorksAboutTheLayoutCentreAndFadesMultiply) {
  LoadShaders();
  // outer: scale 2 about (640, 360); inner: fade 0.5 twice (0.25 in all).
  CPrimVSTrans2D outer;
  outer.enable = 1;
  outer.scale = 2.0f;
  CPrimSprt centre = Solid(636, 356, 644, 364, kTransRed);
  CPrimVSTrans2D inner;
  inner.enable = 1;
  inner.fade = 0.5f;
  CPrimVSTrans2D inner2 = inner;
  CPrimSprt faded = Solid(640, 340, 644, 344, kTransRed);
  CPrimVSTrans2D pop;
  // Queue order is nesting order: the centre square is drawn under the scale alone, and the faded
  // one under the scale and both fades. Swapping entries would change which transforms apply.
  ASSERT_TRUE(PushDrawEntry(&outer, &outer + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&centre, &centre + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&inner, &inner + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&inner2, &inner2 + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&faded, &faded + 1, 0));
  // A transform left as constructed is disabled, and drawing a disabled one pops the stack. One
  // object can serve all three pops because the list refers to it by address.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PushDrawEntry(&pop, &pop + 1, 0));
  EXPECT_EQ(DrawInto(1280, 720), 8);
  // The 8-unit square about the centre covers 16 pixels about it.
  EXPECT_EQ(At(633, 353).r, 255);
  EXPECT_EQ(At(646, 366).r, 255);
  EXPECT_EQ(At(630, 350).r, 0);
  EXPECT_EQ(At(650, 370).r, 0);
  // (640, 340) doubles away from the centre to (640, 320); a quarter red.
  EXPECT_NEAR(At(642, 322).r, 64, 2);
  // The square's untransformed place must be empty, which proves that it was moved by the
  // inherited scale and not drawn twice.
  EXPECT_EQ(At(642, 342).r, 0);
}

// Calls the stack functions directly, inside an open scene and 2D pass, to see the list's fields
// after each step. Depth 0 means no transform and no vertex shader, so the first push fills entry
// 1, and entry 0 is not used for a push.
TEST_F(TransformRasterTest, PushesAndPopsBalanceAndOverflowIsCounted) {
  LoadShaders();
  hxgl::CDX9GraphicsDevice* device = device_;
  DrawList* list = GetDrawList();
  ASSERT_TRUE(device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  ASSERT_TRUE(device->Begin2D());
  Push2DTransform(device, list, 0.5f, 1.0f, 10.0f, 0.0f);
  Push2DTransform(device, list, 0.5f, 2.0f, 5.0f, 0.0f);
  EXPECT_EQ(list->transformDepth, 2);
  // Each entry holds the combined result, not just its own arguments: fade 0.5 x 0.5 = 0.25, scale
  // 1 x 2 = 2, offset 10 + 5 = 15. A pop can then return to the entry below without recomputing
  // anything.
  EXPECT_FLOAT_EQ(list->transforms[2].fade, 0.25f);
  EXPECT_FLOAT_EQ(list->transforms[2].scale, 2.0f);
  EXPECT_FLOAT_EQ(list->transforms[2].offsetX, 15.0f);
  // Offset then scale about the centre: 15 x 2 - (2 - 1) x 640.
  EXPECT_FLOAT_EQ(list->transforms[2].matrix[12], -610.0f);
  EXPECT_FLOAT_EQ(list->transforms[2].matrix[15], 0.25f);
  EXPECT_EQ(device->GetBoundVertexShader(), list->vertexShader2D);
  Pop2DTransform(device, list);
  EXPECT_EQ(list->transformDepth, 1);
  EXPECT_EQ(device->GetBoundVertexShader(), list->vertexShader2D) << "the entry below is applied again";
  Pop2DTransform(device, list);
  EXPECT_EQ(list->transformDepth, 0);
  EXPECT_EQ(device->GetBoundVertexShader(), nullptr);
  Pop2DTransform(device, list);
  EXPECT_EQ(list->transformDepth, 0) << "a pop at depth 0 stays there";

  // Twelve pushes: nine entries and three counted; twelve pops undo them.
  for (int i = 0; i < 12; ++i) Push2DTransform(device, list, 1.0f, 1.0f, 1.0f, 0.0f);
  // Pushes past the last entry change nothing but the overflow count. The ninth entry therefore
  // keeps an offset of 9, the sum of the nine pushes that fitted, and not 12.
  EXPECT_EQ(list->transformDepth, kTransformStackEntries - 1);
  EXPECT_EQ(list->transformOverflow, 3);
  EXPECT_FLOAT_EQ(list->transforms[9].offsetX, 9.0f);
  for (int i = 0; i < 3; ++i) Pop2DTransform(device, list);
  EXPECT_EQ(list->transformDepth, 9) << "the counted pushes go first";
  // With the overflow used up, pops lower the depth again. Had the extra pushes not been counted,
  // their pops would have removed real entries and left the outer ranges untransformed.
  for (int i = 0; i < 9; ++i) Pop2DTransform(device, list);
  EXPECT_EQ(list->transformDepth, 0);
  EXPECT_EQ(list->transformOverflow, 0);
  EXPECT_EQ(device->GetBoundVertexShader(), nullptr);

  // A perspective entry switches the depth test off and coordinates to
  // native; its pop brings both back.
  Transform3DParams params;
  params.fade = 0.5f;
  Push3DTransform(device, list, params);
  EXPECT_TRUE(list->transform3D.load());
  EXPECT_TRUE(list->nativeCoordinates);
  EXPECT_EQ(device->GetBoundVertexShader(), list->vertexShader3D);
  EXPECT_FLOAT_EQ(list->transforms[1].vector[0], 0.5f);
  Pop3DTransform(device, list);
  EXPECT_FALSE(list->transform3D.load());
  EXPECT_FALSE(list->nativeCoordinates);
  device->End2D();
  device->EndScene();
}

// A range may push without a matching pop, and the flush must unwind it so that the next pass
// starts clean. With an offset of 8 the square covers x 8 to 12, so pixel 9 is red and pixel 1 is
// black until the second pass.
TEST_F(TransformRasterTest, AFlushEndsWhateverARangeLeftPushed) {
  LoadShaders();
  CPrimVSTrans2D push;
  push.enable = 1;
  push.offsetX = 8.0f;
  CPrimSprt after = Solid(0, 0, 4, 4, kTransRed);
  ASSERT_TRUE(PushDrawEntry(&push, &push + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&after, &after + 1, 0));
  EXPECT_EQ(DrawInto(16, 8), 2);
  EXPECT_EQ(At(9, 1).r, 255) << "moved while pushed";
  EXPECT_EQ(At(1, 1).r, 0);
  EXPECT_EQ(GetDrawList()->transformDepth, 0);
  EXPECT_EQ(boundAfterFlush_, nullptr);
  // The next pass draws untransformed.
  ASSERT_TRUE(PushDrawEntry(&after, &after + 1, 0));
  EXPECT_EQ(DrawInto(16, 8), 1);
  EXPECT_EQ(At(1, 1).r, 255);
}

// Notes the pixel shader bound while it is drawn.
class ShaderProbe : public CPrim {
 public:
  ShaderProbe() : CPrim(PRIM_SPRITE) {}
  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource*) override {
    seen = device->GetBoundPixelShader();
    batchMode = device->GetBatchMode();
    return Next();
  }
  // The list walks a range by the address each primitive returns, so this must step over exactly
  // one probe to reach the end of the range.
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(ShaderProbe); }
  // The caller provides the memory, which must hold at least `ByteSize()` bytes and be aligned for
  // this type. The copy also carries the two recorded values.
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) ShaderProbe(*this); }
  hxgl::CDX9HLPixelShader* seen = nullptr;
  uint32_t batchMode = 0;
};

// Keeps the sprite and the probe next to each other, since the walk goes from the sprite to the
// address just after it and expects the probe there.
struct ModeProbeRange {
  CPrimSprt sprite;
  ShaderProbe probe;
};

TEST_F(TransformRasterTest, CustomShaderModesBindTheirShadersOrFallBackToModeZero) {
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "loaded" : "no shader file");
    if (loaded) {
      LoadShaders();
    } else {
      // Runs after the loaded round, so it also shows that releasing shaders that were in use
      // brings back the fallback.
      ReleaseDrawListShaders();
    }
    for (uint32_t mode = 4; mode <= 9; ++mode) {
      ModeProbeRange range;
      range.sprite = Solid(0, 0, 4, 4, kTransRed);
      // Replaces the mode 3 that `Solid` sets. Modes 4 to 9 select custom shaders 0 to 5, so mode
      // 6 expects `customPixelShaders[2]`.
      range.sprite.header = WithShaderMode(range.sprite.header, mode);
      // The range ends after the whole struct, not after the sprite, or the probe would be left
      // out and its fields would keep their initial values.
      ASSERT_TRUE(PushDrawEntry(&range.sprite, &range + 1, 0));
      DrawInto(8, 8);
      if (loaded) {
        EXPECT_EQ(range.probe.seen, GetDrawList()->customPixelShaders[mode - 4]) << mode;
        EXPECT_EQ(range.probe.batchMode, 5u) << mode;
      } else {
        EXPECT_EQ(range.probe.seen, nullptr) << mode;
        EXPECT_EQ(range.probe.batchMode, 3u) << mode;
        EXPECT_EQ(At(1, 1).r, 255) << "drawn as mode 0";
      }
    }
  }
}

TEST_F(TransformRasterTest, WithoutTheShaderFileWindowsDrawUntransformed) {
  // No archive holds file 8 here.
  DestroyDrawList();
  // Creating the list succeeds without the shader file, so the UI can still draw. The fixture's
  // `TearDown` destroys this new list in place of the first.
  ASSERT_TRUE(CreateDrawList());
  EXPECT_FALSE(HasDrawListShaders());
  EXPECT_FALSE(LoadDrawListShaders());
  EXPECT_TRUE(Is2DDrawListCreated());
  SquareWindow window;
  OpenPartWindow(&window, 4, false);
  // With shaders, frame 6 of 12 would put the square about 19 units to the right at 180 red. Here
  // it must stay at x 16 with full red, though the push and pop entries are still queued and
  // counted.
  window.counter = 6;
  window.Draw();
  EXPECT_EQ(DrawInto(64, 32, kDrawLayerAll), 3);
  EXPECT_EQ(At(17, 12).r, 255) << "in place and at full strength";
  EXPECT_EQ(GetDrawList()->transformDepth, 0);

  // A perspective push without its program leaves the coordinates alone:
  // nothing would map layout units to pixels.
  hxgl::CDX9GraphicsDevice* device = device_;
  DrawList* list = GetDrawList();
  ASSERT_TRUE(device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  ASSERT_TRUE(device->Begin2D());
  // Turned on beforehand to catch a pop that clears the setting although its push did not set it.
  // The second round, with the setting off, catches a push that turns it on.
  Set2DNativeCoordinates(true);
  Push3DTransform(device, list, Transform3DParams{});
  Pop3DTransform(device, list);
  EXPECT_TRUE(list->nativeCoordinates) << "the screen's own setting stays";
  Set2DNativeCoordinates(false);
  Push3DTransform(device, list, Transform3DParams{});
  EXPECT_FALSE(list->nativeCoordinates);
  Pop3DTransform(device, list);
  device->End2D();
  device->EndScene();
}

// Swaps one entry of a good set for an unusable blob and expects the load to fail as a whole. The
// other shaders are valid, so the null checks show that none of them is kept after a failure.
TEST_F(TransformRasterTest, AShaderFileLackingAConstantLoadsNothing) {
  struct Case {
    const char* name;
    uint32_t entry;
    std::vector<uint8_t> blob;
  };
  const Case cases[] = {
      {"2D shader without ScreenSize", 0, UiVertexShaderBlob(false, false)},
      {"3D shader without vecParam", 1, UiVertexShaderBlob(true, false)},
      {"a pixel shader that is not one", 4, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shaders = UiShaderSet();
    shaders[c.entry] = c.blob;
    const std::vector<uint8_t> file = datawriters::BuildUiShaderFile(shaders);
    EXPECT_FALSE(LoadDrawListShadersFromBytes(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_FALSE(HasDrawListShaders());
    EXPECT_EQ(GetDrawList()->vertexShader3D, nullptr);
    for (hxgl::CDX9HLPixelShader* shader : GetDrawList()->customPixelShaders) EXPECT_EQ(shader, nullptr);
  }
}

// Exercises the queue alone, with no device. The ranges are plain ints because the test looks only
// at addresses and counts.
TEST(DrawListLayers, LayerEightDropsAndTheDefaultLayerCanBeSuppressed) {
  using ScopedUiForLayers = ScopedServices<&GetUiServices, &InstallUiServices>;
  ASSERT_TRUE(Create2DDrawList());
  DrawList* list = GetDrawList();
  int ranges[4] = {};
  // While the override is set, it wins over the layer passed in, so this push for layer 0 lands on
  // layer 8. The third push names layer 8 itself, and dropping the layer must remove both.
  SetDrawLayerOverride(list, 8);
  ASSERT_TRUE(PushDrawEntry(&ranges[0], &ranges[1], 0));
  ClearDrawLayerOverride(list);
  EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
  ASSERT_TRUE(PushDrawEntry(&ranges[1], &ranges[2], 0));
  ASSERT_TRUE(PushDrawEntry(&ranges[2], &ranges[3], 8));
  // The worker's steps (capture) and the main thread drawing their
  // pictures (the queue's copy) both leave the live list's layer alone.
  for (const Flush2DSource source : {Flush2DSource::kCapture, Flush2DSource::kRenderQueue}) {
    // Installed anew for each source and undone at the end of the round, so the suppression set
    // below does not reach the flush at the end of the test.
    ScopedUiForLayers ui;
    const Scoped2DFlushSource viaQueue(source);
    DropDrawLayer8(list);
    EXPECT_EQ(Get2DDrawListCount(), 3) << "the worker's list keeps its layer, source " << static_cast<int>(source);
    ui->default2DLayerSuppressed = []() { return true; };
    // A suppressed flush reports nothing drawn and also keeps its entries, so they are not lost.
    EXPECT_EQ(FlushDefault2DLayer(0), 0);
    EXPECT_EQ(Get2DDrawListCount(), 3);
  }
  // The same call as in the loop, but with the scoped source gone it acts on the live list: two of
  // the three entries go, and the one pushed after the override was cleared remains.
  DropDrawLayer8(list);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &ranges[1]);
  // Marks state that an entries-only reset must not touch. `ResetDrawList`, tested next, is the
  // one that also clears the cached modes and the transform stack.
  list->shaderMode = 2;
  list->transformDepth = 1;
  ResetDrawListEntries(list);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(list->shaderMode, 2u) << "the cache stays";
  EXPECT_EQ(list->transformDepth, 1);
  ASSERT_TRUE(PushDrawEntry(&ranges[1], &ranges[2], 0));
  EXPECT_EQ(FlushDefault2DLayer(0), 1);
  DestroyDrawList();
}

// The reset works on the list it is given: every field a frame leaves
// behind goes back, and the process-wide list is not touched.
TEST(DrawListLayers, AResetClearsTheListItIsGivenAndNoOther) {
  ASSERT_TRUE(Create2DDrawList());
  int ranges[2] = {};
  ASSERT_TRUE(PushDrawEntry(&ranges[0], &ranges[1], 3));
  auto other = std::make_unique<DrawList>();
  other->count = 5;
  other->layerOverride = 5;
  other->shaderMode = 2;
  other->outputPreset = 1;
  other->depthPreset = 3;
  // Any non-null address will do, since the reset only has to replace the pointer and nothing here
  // reads through it.
  other->texture = reinterpret_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(&ranges[0]);
  other->transformDepth = 4;
  other->transformOverflow = 2;
  other->nativeCoordinates = true;
  other->transform3D = true;
  ResetDrawList(other.get());
  EXPECT_EQ(other->count, 0);
  EXPECT_EQ(other->layerOverride, kDrawLayerAll);
  EXPECT_EQ(other->shaderMode, kResetShaderMode);
  EXPECT_EQ(other->outputPreset, kResetOutputPreset);
  EXPECT_EQ(other->depthPreset, kResetDepthPreset);
  EXPECT_EQ(other->texture, nullptr);
  EXPECT_EQ(other->transformDepth, 0);
  EXPECT_EQ(other->transformOverflow, 0);
  EXPECT_FALSE(other->nativeCoordinates);
  EXPECT_FALSE(other->transform3D.load());
  EXPECT_EQ(Get2DDrawListCount(), 1) << "the process-wide list keeps its entry";
  // The same function on the process-wide list does empty it, so the count of 1 above came from
  // the argument and not from a reset that does nothing.
  ResetDrawList(GetDrawList());
  EXPECT_EQ(Get2DDrawListCount(), 0);
  DestroyDrawList();
}

TEST_F(TransformRasterTest, TheDeviceStatesOfAPassWithoutTheList) {
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  // Starts from the opposite of what the 2D states ask for, so each value checked below must have
  // been set by the call and cannot be a leftover default.
  device_->SetZEnable(false);
  device_->SetZWriteEnable(false);
  device_->SetCullMode(3);
  device_->SetScissorEnable(true);
  device_->SetAlphaTestCached(false);
  // A marker value: the call works on the device alone, so the list's cached mode must still be 7
  // afterwards.
  GetDrawList()->shaderMode = 7;
  Apply2DDeviceStates();
  EXPECT_EQ(device_->GetCachedZEnable(), 1);
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 1);
  EXPECT_EQ(device_->GetCachedCullMode(), 1u);
  EXPECT_TRUE(device_->IsAlphaTestOrBlendEnabled());
  hxgl::S_DX9_GD_RENDER_STATE_SET states;
  device_->GetRenderStateSet(&states);
  EXPECT_EQ(states.stencilEnable, 0);
  EXPECT_EQ(GetDrawList()->shaderMode, 7u) << "the list's cache is not the device's";
  // Forgets the calls made so far, so the check that follows covers the second application only.
  // The device already holds those values and should filter out all of them.
  capture_.ClearCalls();
  Apply2DDeviceStates();
  EXPECT_TRUE(Calls("SetRenderState").empty()) << "nothing is sent twice";
  device_->EndScene();
}

}  // namespace
