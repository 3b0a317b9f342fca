// The sprite primitive drawn through the 2D draw list onto the software
// raster: placement, layout scaling, outline passes, the output presets'
// blending, hidden sprites and the list's flush rules.

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_quad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/ui/prim_raster_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUiForSprites = ScopedServices<&GetUiServices, &InstallUiServices>;

TEST(SpriteColours, LinearColourTruncatesTheGammaCurveAndKeepsAlpha) {
  struct Case {
    uint8_t in, out;
  };
  // The outputs fit 255 * (in / 255)^2.2 with the fraction cut off: 128 gives 55.98 and must
  // become 55, and 254 gives 252.8 and must become 252, so rounding to nearest would fail both.
  const Case cases[] = {{0, 0}, {1, 0}, {64, 12}, {128, 55}, {200, 149}, {254, 252}, {255, 255}};
  for (const Case& c : cases) {
    // Alpha is given a value that the curve would visibly change: 77 sent through it would come
    // out as 18.
    const PrimColor colour = ToLinearColor(c.in, c.in, c.in, 77);
    EXPECT_EQ(colour.r, c.out) << int{c.in};
    EXPECT_EQ(colour.g, c.out) << int{c.in};
    EXPECT_EQ(colour.b, c.out) << int{c.in};
    EXPECT_EQ(colour.a, 77);
  }
}

TEST(SpriteColours, ConstructedSpriteIsAVisibleWhiteWholeTextureSprite) {
  CPrimSprt s;
  EXPECT_EQ(s.header, 0x20300000u);
  EXPECT_FALSE(s.IsHidden());
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(s.colour.r, 255);
  EXPECT_EQ(s.colour.a, 255);
  // With alpha 0 the shadow colour is fully transparent until a caller sets one.
  EXPECT_EQ(s.shadowColour.a, 0);
  EXPECT_EQ(s.u1, 1.0f);
  EXPECT_EQ(s.v1, 1.0f);
  // Primitives in a range lie back to back and a walk moves on through the returned address, so
  // the step must be exactly one whole sprite.
  EXPECT_EQ(s.Next(), &s + 1);
}

using SpriteRasterTest = PrimRasterTest;
using SpritePixel = PrimPixel;

constexpr PrimColor kSpriteRed{255, 0, 0, 255};
constexpr PrimColor kSpriteGreen{0, 255, 0, 255};
constexpr PrimColor kSpriteBlue{0, 0, 255, 255};

TEST_F(SpriteRasterTest, SpriteCoversItsRectangleExactlyInAnOffScreenTarget) {
  const CPrimSprt s = Sprite(8, 8, 24, 20, kSpriteRed);
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
  EXPECT_EQ(FlushInto(32, 32), 1);
  struct Case {
    uint32_t x, y;
    bool inside;
  };
  // The right and bottom edges are exclusive: x runs 8..23 and y 8..19. The cases take the first
  // and last covered pixels, one in the middle, and the neighbour just beyond each of the four
  // sides.
  const Case cases[] = {{8, 8, true}, {23, 19, true}, {15, 12, true}, {7, 8, false},
                        {24, 8, false}, {8, 7, false}, {8, 20, false}};
  for (const Case& c : cases) {
    const SpritePixel p = At(c.x, c.y);
    EXPECT_EQ(p.r, c.inside ? 255 : 0) << c.x << "," << c.y;
    EXPECT_EQ(p.g, 0) << c.x << "," << c.y;
  }
}

TEST_F(SpriteRasterTest, LayoutUnitsScaleOnlyIntoAScreenSizedTargetWithoutNativeCoordinates) {
  ScopedUiForSprites ui;
  // A 64 x 48 screen rendering 36 rows: 1280 x 720 layout units become
  // 64 x 36 pixels.
  ui->screenSize = []() { return UiScreenSize{64, 48, 36}; };
  struct Case {
    uint32_t width, height;
    bool native;
    uint32_t lastX, lastY;  // the last pixel the sprite (0, 0)-(640, 360) covers
  };
  // Scaling follows the 36 rendered rows, not the 48 screen rows: 640 * 64 / 1280 = 32 and 360 *
  // 36 / 720 = 18, so the last pixel is (31, 17) at either height. Unscaled, the sprite is larger
  // than the target and reaches its last pixel.
  const Case cases[] = {
      {64, 36, false, 31, 17},   // render height
      {64, 48, false, 31, 17},   // screen height
      {64, 36, true, 63, 35},    // native: not scaled (covers the target)
      {48, 36, false, 47, 35},   // another width: not scaled
  };
  for (const Case& c : cases) {
    // A flush that leaves the list empty switches native coordinates off again, so the switch has
    // to be set anew for each case.
    Set2DNativeCoordinates(c.native);
    const CPrimSprt s = Sprite(0, 0, 640, 360, kSpriteGreen);
    ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
    FlushInto(c.width, c.height);
    EXPECT_EQ(At(c.lastX, c.lastY).g, 255) << c.width << "x" << c.height << " native " << c.native;
    // A sprite that reaches the edge has no outside neighbour to test. At() does not check its
    // range: in the 48 wide target At(48, 0) would read pixel (0, 1).
    if (c.lastX + 1 < c.width) {
      EXPECT_EQ(At(c.lastX + 1, 0).g, 0) << c.width << "x" << c.height;
    }
    if (c.lastY + 1 < c.height) {
      EXPECT_EQ(At(0, c.lastY + 1).g, 0) << c.width << "x" << c.height;
    }
  }
}

TEST_F(SpriteRasterTest, DropShadowLiesUnderTheMainPassOneAndAHalfUnitsDownRight) {
  CPrimSprt s = Sprite(8.5f, 8.5f, 16.5f, 16.5f, kSpriteGreen);
  s.header = WithOutlineStyle(s.header, 1);
  s.shadowColour = kSpriteBlue;
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
  FlushInto(32, 32);
  // Main pass: pixels 8..15 (centres inside 8.5..16.5 after the half-pixel
  // shift); shadow: 10..17.
  EXPECT_EQ(At(12, 12).g, 255);
  // The shadow covers this pixel too, so a blue of 0 proves that the opaque main pass was drawn
  // after it.
  EXPECT_EQ(At(12, 12).b, 0);
  EXPECT_EQ(At(17, 17).b, 255);
  EXPECT_EQ(At(17, 17).g, 0);
  // Row 17 belongs to the shadow but column 9 does not: its left edge is 8.5 + 1.5 - 0.5 = 9.5, so
  // column 10 is the first one covered.
  EXPECT_EQ(At(9, 17).b, 0);
}

// Calls Draw directly instead of flushing, so that the quads can be inspected as pending batch
// vertices, four to a quad, before End2D and EndScene.
TEST_F(SpriteRasterTest, ThickOutlineEmitsTwentyTwoQuadsInOrder) {
  CPrimSprt s = Sprite(100, 100, 110, 110, kSpriteGreen);
  s.header = WithOutlineStyle(s.header, 3);
  s.shadowColour = PrimColor{10, 20, 30, 200};
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  ASSERT_TRUE(device_->Begin2D());
  EXPECT_EQ(s.Draw(device_, GetDrawList()), &s + 1);
  uint32_t count = 0;
  const hxgl::S_DX9_GD_BATCH_VERTEX* v = device_->PendingBatchVertices(&count);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(count, 22u * 4u);
  for (uint32_t q = 0; q < 22; ++q) {
    const uint32_t alpha = v[q * 4].color >> 24;
    const uint32_t rgb = v[q * 4].color & 0xFFFFFFu;
    // The order is 13 faint ring quads at a fifth of the shadow's alpha (200 / 5 = 40), then 8 at
    // its full alpha, then the sprite itself. The main pass must come last to end up on top of its
    // outline.
    const uint32_t wantAlpha = q < 13 ? 40u : (q < 21 ? 200u : 255u);
    const uint32_t wantRgb = q < 21 ? 0x0A141Eu : 0x00FF00u;
    EXPECT_EQ(alpha, wantAlpha) << q;
    EXPECT_EQ(rgb, wantRgb) << q;
  }
  // The first ring point is (0, -5); the thirteenth the centre.
  EXPECT_FLOAT_EQ(v[0].x, 99.5f);
  // 100 less the ring offset of 5 less the half-pixel shift is 94.5. Quad 12 has no offset, which
  // leaves 100 - 0.5 = 99.5.
  EXPECT_FLOAT_EQ(v[0].y, 94.5f);
  EXPECT_FLOAT_EQ(v[12 * 4].y, 99.5f);
  device_->End2D();
  device_->EndScene();
}

TEST_F(SpriteRasterTest, AdditivePresetSumsTwoFadingPicturesToFullIntensity) {
  // The alphas add up to 255, like a cross-fade in which one picture leaves as the other arrives:
  // 180 + 75 gives full red under the additive preset.
  CPrimSprt pair[2] = {Sprite(0, 0, 8, 8, PrimColor{255, 0, 0, 180}), Sprite(0, 0, 8, 8, PrimColor{255, 0, 0, 75})};
  for (CPrimSprt& s : pair) s.header = WithOutputPreset(s.header, 1);
  ASSERT_TRUE(PushDrawEntry(&pair[0], &pair[2], 0));
  FlushInto(8, 8);
  EXPECT_NEAR(At(4, 4).r, 255, 1);
  // Preset 0 blends the second over the first instead.
  for (CPrimSprt& s : pair) s.header = WithOutputPreset(s.header, 0);
  ASSERT_TRUE(PushDrawEntry(&pair[0], &pair[2], 0));
  FlushInto(8, 8);
  // The first sprite leaves 180, and the second moves that towards 255 by 75 / 255, about 22,
  // giving roughly 202. The tolerance absorbs the rounding of the two blends.
  EXPECT_NEAR(At(4, 4).r, 180 + (255 - 180) * 75 / 255 - 1, 2);
}

TEST_F(SpriteRasterTest, HiddenSpritesDrawNothingAndTheWalkGoesOn) {
  CPrimSprt row[3] = {Sprite(0, 0, 4, 4, kSpriteRed), Sprite(4, 0, 8, 4, kSpriteRed), Sprite(8, 0, 12, 4, kSpriteRed)};
  row[1].SetHidden(true);
  // A hidden sprite still returns its successor; otherwise the sprites behind it in the same range
  // would not be reached.
  EXPECT_EQ(row[1].Draw(device_, GetDrawList()), &row[2]);
  ASSERT_TRUE(PushDrawEntry(&row[0], &row[3], 0));
  FlushInto(16, 4);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(5, 1).r, 0);
  EXPECT_EQ(At(9, 1).r, 255);
  HidePrimRange(&row[0], sizeof(row));
  for (const CPrimSprt& s : row) EXPECT_TRUE(s.IsHidden());
  ShowPrimRange(&row[0], sizeof(row));
  for (const CPrimSprt& s : row) EXPECT_FALSE(s.IsHidden());
  // A primitive that starts inside the range but ends past it is not the
  // range's: its header stays as it was.
  HidePrimRange(&row[0], sizeof(CPrimSprt) + 4);
  EXPECT_TRUE(row[0].IsHidden());
  EXPECT_FALSE(row[1].IsHidden());
  // Hidden by hand first, so that a ShowPrimRange which wrongly touched the partly covered sprite
  // would be noticed.
  row[1].SetHidden(true);
  ShowPrimRange(&row[0], sizeof(CPrimSprt) + 4);
  EXPECT_FALSE(row[0].IsHidden());
  EXPECT_TRUE(row[1].IsHidden());
}

TEST_F(SpriteRasterTest, FlushDrawsOnlyItsLayerKeepsTheRestAndResetsTheCache) {
  const CPrimSprt red = Sprite(0, 0, 4, 4, kSpriteRed);
  const CPrimSprt blue = Sprite(4, 0, 8, 4, kSpriteBlue);
  // Queued as a range that holds no primitive: it draws nothing, yet it occupies an entry and
  // counts as removed when its layer is flushed.
  const int notAPrimitive[2] = {1, 2};
  ASSERT_TRUE(PushDrawEntry(&red, &red + 1, 1));
  ASSERT_TRUE(PushDrawEntry(&notAPrimitive[0], &notAPrimitive[2], 1));
  ASSERT_TRUE(PushDrawEntry(&blue, &blue + 1, 0));
  EXPECT_FALSE(PushDrawEntry(&blue, &blue, 0));  // an empty range is never queued
  // The two removed entries are the red sprite and the non-primitive range; the blue one on layer
  // 0 stays queued for the later flush.
  EXPECT_EQ(FlushInto(8, 4, 1), 2);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(5, 1).b, 0);
  EXPECT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(GetDrawList()->shaderMode, kResetShaderMode);
  EXPECT_EQ(GetDrawList()->texture, nullptr);
  EXPECT_EQ(FlushInto(8, 4, 0), 1);
  EXPECT_EQ(At(5, 1).b, 255);
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(SpriteRasterTest, LayersCompareExactlyMinusOneBeingALayerOfItsOwn) {
  const CPrimSprt red = Sprite(0, 0, 4, 4, kSpriteRed);
  const CPrimSprt blue = Sprite(4, 0, 8, 4, kSpriteBlue);
  ASSERT_TRUE(PushDrawEntry(&red, &red + 1, kDrawLayerAll));
  ASSERT_TRUE(PushDrawEntry(&blue, &blue + 1, 0));
  // kDrawLayerAll does not act as a wildcard here: only the entry pushed with that very value is
  // drawn and removed.
  EXPECT_EQ(FlushInto(8, 4, kDrawLayerAll), 1);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(5, 1).b, 0);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  // The surviving entry was pushed second and now sits at index 0, so a flush closes the gaps it
  // makes.
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  EXPECT_EQ(FlushInto(8, 4, 0), 1);
  EXPECT_EQ(At(5, 1).b, 255);
}

TEST_F(SpriteRasterTest, ARangeEndingAtOrBeforeItsStartIsRefused) {
  const CPrimSprt pair[2] = {Sprite(0, 0, 4, 4, kSpriteRed), Sprite(4, 0, 8, 4, kSpriteBlue)};
  // Both addresses come from one array, which keeps comparing them well defined.
  EXPECT_FALSE(PushDrawEntry(&pair[1], &pair[0], 0));
  EXPECT_FALSE(PushDrawEntry(&pair[1], &pair[1], 0));
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(SpriteRasterTest, AFlushLeavingNothingWaitingResetsTheWholeList) {
  const CPrimSprt s = Sprite(0, 0, 4, 4, kSpriteRed);
  struct Case {
    int32_t waiting;  // layer of a second entry; -2 none
    bool reset;
  };
  for (const Case c : {Case{-2, true}, Case{1, false}}) {
    ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
    if (c.waiting != -2) {
      ASSERT_TRUE(PushDrawEntry(&s, &s + 1, c.waiting));
    }
    // Set after the pushes on purpose: the override acts at push time, so setting it earlier would
    // move the entries to layer 4 and Flush2DDrawList(0) would find none.
    Set2DLayerOverride(4);
    Set2DNativeCoordinates(true);
    // The override and the native switch survive only while another entry waits. The cached shader
    // mode is reset in both cases.
    EXPECT_EQ(Flush2DDrawList(0), 1);
    EXPECT_EQ(Get2DLayerOverride(), c.reset ? kDrawLayerAll : 4) << c.waiting;
    EXPECT_EQ(Is2DNativeCoordinates(), !c.reset) << c.waiting;
    EXPECT_EQ(GetDrawList()->shaderMode, kResetShaderMode);
    // In the second case the layer 1 entry is still queued; it has to go, because the checks after
    // the loop need an empty list.
    Reset2DDrawList();
  }
  // An empty list is reset by any flush.
  Set2DLayerOverride(4);
  Set2DNativeCoordinates(true);
  EXPECT_EQ(Flush2DDrawList(7), 0);
  EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
  EXPECT_FALSE(Is2DNativeCoordinates());
}

TEST_F(SpriteRasterTest, FlushGivesTheCallerBackItsDepthSwitchesAndAnEmptySampler) {
  const CPrimSprt s = Sprite(0, 0, 4, 4, kSpriteRed);
  struct Case {
    bool test;
    bool write;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
    // 9 is neither off nor on, so a callback that did not run cannot pass for a restored switch.
    uint8_t test = 9;
    uint8_t write = 9;
    // FlushInto runs this after SetDefaultStates, so these values are the ones the flush finds and
    // must put back.
    beforeFlush_ = [c](hxgl::CDX9GraphicsDevice* d) {
      d->SetZEnable(c.test);
      d->SetZWriteEnable(c.write);
    };
    // Captures this iteration's locals by reference, so it is valid only for the FlushInto below;
    // the next iteration installs its own.
    afterFlush_ = [&](hxgl::CDX9GraphicsDevice* d) {
      test = d->GetCachedZEnable();
      write = d->GetCachedZWriteEnable();
    };
    capture_.ClearCalls();
    EXPECT_EQ(FlushInto(8, 4), 1);
    EXPECT_EQ(At(1, 1).r, 255);
    EXPECT_EQ(test, c.test ? 1 : 0) << c.test << c.write;
    EXPECT_EQ(write, c.write ? 1 : 0) << c.test << c.write;
    const std::vector<std::string> bound = Calls("SetTexture 0");
    ASSERT_FALSE(bound.empty());
    // Only the last bind on sampler 0 matters: the flush may bind the sprite's texture, but must
    // finish with nothing bound.
    EXPECT_EQ(bound.back(), "SetTexture 0 -");
  }
}

TEST_F(SpriteRasterTest, WhileTheScreenStepsElsewhereAFlushLeavesTheLiveListAlone) {
  const CPrimSprt s = Sprite(0, 0, 4, 4, kSpriteRed);
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
  Set2DLayerOverride(3);
  {
    // While this object lives, a flush neither draws nor removes live entries and returns 0.
    // Leaving the block restores kLiveList, as checked below.
    const Scoped2DFlushSource fromQueue(Flush2DSource::kRenderQueue);
    EXPECT_EQ(FlushInto(8, 4, 0), 0);
  }
  EXPECT_EQ(At(1, 1).r, 0);
  EXPECT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DLayerOverride(), 3);
  EXPECT_EQ(Get2DFlushSource(), Flush2DSource::kLiveList);
  Set2DLayerOverride(kDrawLayerAll);
  EXPECT_EQ(FlushInto(8, 4, 0), 1);
  EXPECT_EQ(At(1, 1).r, 255);
}

TEST_F(SpriteRasterTest, LayerOverrideReplacesTheCallersLayer) {
  const CPrimSprt s = Sprite(0, 0, 4, 4, kSpriteRed);
  Set2DLayerOverride(5);
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 1));
  Set2DLayerOverride(kDrawLayerAll);
  // The layer is fixed when the entry is pushed: both keep 5 although the override has since been
  // lifted, so flushing layer 0 removes nothing.
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 5);
  EXPECT_EQ(Get2DDrawEntry(1)->layer, 5);
  EXPECT_EQ(Flush2DDrawList(0), 0);
  EXPECT_EQ(Flush2DDrawList(5), 2);
}

TEST_F(SpriteRasterTest, WithoutASceneTheFlushDrawsNothingAndStillEmptiesItsLayer) {
  const CPrimSprt s = Sprite(0, 0, 4, 4, kSpriteRed);
  ASSERT_TRUE(PushDrawEntry(&s, &s + 1, 0));
  // No BeginScene precedes this call. The entry is still removed and counted, so undrawn entries
  // do not pile up in the list.
  EXPECT_EQ(Flush2DDrawList(0), 1);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(GetDrawList()->outputPreset, kResetOutputPreset);
}

TEST_F(SpriteRasterTest, TheRenderQueueSeesOnlyPrimitiveEntriesAndClonesDrawAlike) {
  CPrimSprt pair[2] = {Sprite(0, 0, 4, 4, kSpriteRed), Sprite(4, 0, 8, 4, kSpriteBlue)};
  const int notAPrimitive[2] = {1, 2};
  ASSERT_TRUE(PushDrawEntry(&pair[0], &pair[2], 3));
  ASSERT_TRUE(PushDrawEntry(&notAPrimitive[0], &notAPrimitive[2], 3));
  ASSERT_TRUE(PushDrawEntry(&pair[1], &pair[2], 4));
  const OverlayEntry* entries = GetDrawList()->Entries();
  ASSERT_EQ(entries[0].first, &pair[0]);
  EXPECT_EQ(static_cast<void*>(entries[0].end), static_cast<void*>(&pair[2]));
  EXPECT_EQ(entries[0].layer, 3);
  // Pushed third but listed second: Entries() skips the non-primitive range without leaving a gap
  // and ends with an entry whose first is null.
  ASSERT_EQ(entries[1].first, &pair[1]);
  EXPECT_EQ(entries[1].layer, 4);
  EXPECT_EQ(entries[2].first, nullptr);
  GetDrawList()->Empty();
  EXPECT_EQ(Get2DDrawListCount(), 0);

  // A clone placed where the queue puts it draws what the original draws.
  EXPECT_EQ(pair[0].ByteSize(), sizeof(CPrimSprt));
  alignas(CPrimSprt) unsigned char memory[2 * sizeof(CPrimSprt)];
  IOverlayPrim* first = pair[0].CloneInto(memory);
  // Placed at the first clone's Next() so that the two are contiguous and one range over the whole
  // buffer covers both.
  IOverlayPrim* second = pair[1].CloneInto(first->Next());
  ASSERT_TRUE(PushDrawEntry(AsPrim(first), memory + sizeof(memory), 0));
  FlushInto(8, 4);
  EXPECT_EQ(At(1, 1).r, 255);
  EXPECT_EQ(At(5, 1).b, 255);
  // The clones live in a raw buffer, so their destructors are called by hand, and only after the
  // flush, since entries refer to the primitives by address.
  AsPrim(second)->~CPrim();
  AsPrim(first)->~CPrim();
}

}  // namespace

// ---------------------------------------------------------------- the quad

class QuadRasterTest : public SpriteRasterTest {
 protected:
  CPrimQuad Quad(float x0, float y0, float x1, float y1, PrimColor colour, uint32_t style) const {
    CPrimQuad q;
    q.texture = &white_->slot;
    q.SetRect(x0, y0, x1, y1);
    q.SetColour(colour);
    // An opaque green shadow lets a test tell shadow pixels from the quad's own colour by channel
    // alone.
    for (PrimColor& c : q.shadowColours) c = kSpriteGreen;
    q.header = WithOutlineStyle(q.header, style);
    return q;
  }
};

TEST(QuadPrimitive, ConstructedQuadIsACentredWhiteWholeTextureQuad) {
  CPrimQuad q;
  EXPECT_EQ(q.header, 0xA0300001u);
  // Corners run row by row: 2 is the bottom left and 3 the bottom right, so corner 3 has u = 1 and
  // corner 2 has v = 1.
  EXPECT_EQ(q.texcoords[3].x, 1.0f);
  EXPECT_EQ(q.texcoords[2].y, 1.0f);
  EXPECT_EQ(q.colours[2].g, 255);
  EXPECT_EQ(q.shadowColours[1].a, 0);
  EXPECT_EQ(q.Next(), &q + 1);
}

TEST_F(QuadRasterTest, OutlineStylesDrawTheShadowPassesUnderTheQuad) {
  struct Case {
    uint32_t style;
    uint32_t x, y;
    char expect;  // r red, g the shadow, - nothing
  };
  // The quad covers pixels 4..11. (12, 12) lies just past its bottom-right corner, where styles 1
  // and 2 both put shadow; (3, 8) and (3, 3) lie to the left and top left, where only the
  // all-round style 2 does.
  const Case cases[] = {
      {0, 8, 8, 'r'},   {0, 12, 12, '-'}, {0, 3, 8, '-'},
      {1, 8, 8, 'r'},   {1, 12, 12, 'g'}, {1, 3, 8, '-'},
      {2, 8, 8, 'r'},   {2, 12, 12, 'g'}, {2, 3, 8, 'g'}, {2, 3, 3, 'g'},
      // The sprites' thick outline is a plain quad here.
      {3, 8, 8, 'r'},   {3, 12, 12, '-'}, {3, 3, 8, '-'},
  };
  for (const Case& c : cases) {
    const CPrimQuad q = Quad(4, 4, 12, 12, kSpriteRed, c.style);
    ASSERT_TRUE(PushDrawEntry(&q, &q + 1, 0));
    EXPECT_EQ(FlushInto(16, 16), 1);
    const SpritePixel p = At(c.x, c.y);
    // A pixel that mixes red and green becomes '?', which matches no case, so a partly blended
    // result fails.
    const char got = p.r == 255 && p.g == 0 ? 'r' : (p.g == 255 && p.r == 0 ? 'g' : (p.r == 0 && p.g == 0 ? '-' : '?'));
    EXPECT_EQ(got, c.expect) << "style " << c.style << " at " << c.x << "," << c.y;
  }
}

TEST_F(QuadRasterTest, CornersNeedNotFormARectangleAndAHiddenQuadDrawsNothing) {
  CPrimQuad pair[2] = {Quad(0, 0, 16, 16, kSpriteRed, 0), Quad(0, 0, 16, 16, kSpriteBlue, 0)};
  // A triangle-like quad: both bottom corners at the bottom-left.
  pair[0].positions[3] = pair[0].positions[2];
  pair[1].SetHidden(true);
  // Null arguments show that the hidden check comes before any use of the device or the list.
  EXPECT_EQ(pair[1].Draw(nullptr, nullptr), &pair[1] + 1);
  ASSERT_TRUE(PushDrawEntry(&pair[0], &pair[2], 0));
  EXPECT_EQ(FlushInto(16, 16), 1);
  // The remaining triangle has corners (0, 0), (16, 0) and (0, 16), so a pixel is covered when x +
  // y stays below about 16: (2, 12) is in, (13, 12) is out. Blue there would mean that the hidden
  // quad was drawn.
  EXPECT_EQ(At(2, 12).r, 255);
  EXPECT_EQ(At(13, 12).r, 0);
  EXPECT_EQ(At(13, 12).b, 0);
  EXPECT_EQ(At(8, 2).r, 255);
}

namespace {

TEST(SpriteRectAroundCentreTest, ScalesTheExtentToEachSideOfTheCentre) {
  struct Case {
    Point2D centre, extent, factor;
    float x0, y0, x1, y1;
  };
  // The extent is a half size: each side lies extent * factor from the centre, as in 100 - 20 *
  // 0.5 = 90. A negative factor swaps the sides without reordering them, 10 - 4 * -1 = 14 for x0
  // and 6 for x1, and zero collapses the rectangle to the centre.
  const Case cases[] = {
      {{100.0f, 50.0f}, {20.0f, 10.0f}, {1.0f, 1.0f}, 80.0f, 40.0f, 120.0f, 60.0f},
      {{100.0f, 50.0f}, {20.0f, 10.0f}, {0.5f, 2.0f}, 90.0f, 30.0f, 110.0f, 70.0f},
      {{0.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
      {{10.0f, 10.0f}, {4.0f, 2.0f}, {-1.0f, 1.0f}, 14.0f, 8.0f, 6.0f, 12.0f},
  };
  for (const Case& c : cases) {
    CPrimSprt sprite;
    sprite.depth = 0.25f;
    SetSpriteRectAroundCentre(c.centre, c.extent, c.factor, &sprite);
    EXPECT_FLOAT_EQ(sprite.x0, c.x0);
    EXPECT_FLOAT_EQ(sprite.y0, c.y0);
    EXPECT_FLOAT_EQ(sprite.x1, c.x1);
    EXPECT_FLOAT_EQ(sprite.y1, c.y1);
    EXPECT_FLOAT_EQ(sprite.depth, 0.25f);  // only the rectangle moves
  }
  // A null sprite must be accepted; the check is simply that the call returns.
  SetSpriteRectAroundCentre({0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, nullptr);
}

}  // namespace
