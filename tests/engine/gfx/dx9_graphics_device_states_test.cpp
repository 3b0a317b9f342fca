// The render-state caches: what reaches the device and when the batch is
// drawn first.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {
namespace {

namespace g = pf::gfx;

// Drives the device's state setters and compares the recorded Direct3D calls, kept as lines of
// text, with the expected ones. The usual path is to make a device, often queue a rectangle in the
// 2D batch, clear the log, call a setter and read the log. A batch queued under the old state has
// to be drawn before a new state goes out, so some tests compare positions in the log as well as
// its contents. Two tests lose the device in Present and check that cached values are sent again
// after the reset.
std::string Rs(uint32_t state, uint32_t value) {
  return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
}

// Index of the first call that starts with `prefix`, or -1.
int IndexOf(const std::vector<std::string>& calls, const std::string& prefix) {
  for (size_t i = 0; i < calls.size(); ++i) {
    // With the start position fixed at 0, rfind can only match at the front of the line, which
    // makes it a prefix test.
    if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Gives the tests a known pending batch and closes a scene they leave open before the base fixture
// tears down. A test that releases the device itself must set device_ to null, or TearDown would
// use the dead pointer.
class StateCacheTest : public GfxDeviceTest {
 protected:
  // A scene in screen-space mode with one rectangle queued.
  void StartWithPendingBatch() {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    ASSERT_TRUE(device_->Begin2D());
    device_->ApplyRenderTargets();  // so that the flush sends only the draw's own states
    const int32_t rect[4] = {0, 0, 8, 8};
    device_->DrawRectI(rect, nullptr, {255, 255, 255, 255}, 0.0f);
    ASSERT_TRUE(device_->BatchPending());
    // Drops the set-up calls, so whatever a test finds in the log was caused by its own setter.
    capture_.ClearCalls();
  }
  void TearDown() override {
    if (device_ != nullptr && device_->InScene()) device_->EndScene();
    GfxDeviceTest::TearDown();
  }
};

// The blend word packs operations and factors for colour and alpha. Each case starts from a new
// device with a batch pending and checks which parts of the word become calls.
TEST_F(StateCacheTest, BlendWordSendsOnlyTheNibblesThatChange) {
  struct Case {
    const char* name;
    uint32_t removedCaps;
    uint32_t word;
    std::vector<std::string> sent;  // every SetRenderState, in order
    bool draws;
  };
  // MakeBlendWord takes colour and alpha in pairs: operations, source factors, destination
  // factors. Changing only the colour destination to one sends state 20 with 2. In the last case
  // both operations and two alpha factors differ, but without separate alpha blending only the
  // colour operation goes out, as state 171 with 5.
  const Case cases[] = {
      {"same word", 0, kDefaultBlendWord, {}, false},
      {"destination factor one", 0,
       MakeBlendWord(BLEND_OP_ADD, BLEND_OP_ADD, BLEND_SRC_ALPHA, BLEND_SRC_ALPHA, BLEND_ONE,
                     BLEND_INV_SRC_ALPHA),
       {Rs(20, 2)}, true},
      {"alpha destination with separate blending", 0,
       MakeBlendWord(BLEND_OP_ADD, BLEND_OP_ADD, BLEND_SRC_ALPHA, BLEND_SRC_ALPHA,
                     BLEND_INV_SRC_ALPHA, BLEND_DEST_ALPHA),
       {Rs(208, 7)}, true},
      {"alpha nibbles without separate blending", g::kPmiscCapsSeparateAlphaBlend,
       MakeBlendWord(BLEND_OP_MAX, BLEND_OP_MIN, BLEND_SRC_ALPHA, BLEND_ZERO,
                     BLEND_INV_SRC_ALPHA, BLEND_DEST_ALPHA),
       {Rs(171, 5)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capability is taken away before the device is made, so the device is built on the
    // reduced set. Nothing in the loop gives it back, which is why the case that removes one has
    // to stay last.
    capture_.RemovePrimitiveMiscCaps(c.removedCaps);
    MakeDevice();
    StartWithPendingBatch();
    device_->SetBlendState(c.word);
    const auto calls = Calls();
    EXPECT_EQ(Calls("SetRenderState"), c.sent);
    const int draw = IndexOf(calls, "DrawIndexedPrimitive");
    EXPECT_EQ(draw >= 0, c.draws);
    // The queued rectangle belongs to the old blend word, so its draw must come before the first
    // new state.
    if (c.draws && !c.sent.empty()) {
      EXPECT_LT(draw, IndexOf(calls, "SetRenderState"));
    }
    // The cache holds the whole word, including alpha nibbles that were not sent for lack of the
    // capability.
    EXPECT_EQ(device_->GetBlendState(), c.word);
    // The next case needs a fresh device with default states; the null pointer also keeps TearDown
    // from ending the scene again.
    device_->EndScene();
    device_->Release();
    device_ = nullptr;
  }
}

// The values equal those the device already holds, so no state is sent. Unlike the blend, cull,
// fill and shade setters, this one draws the batch even then, and callers cannot count on a repeat
// leaving the batch whole.
TEST_F(StateCacheTest, UnchangedStencilFunctionStillDrawsThePendingBatch) {
  MakeDevice();
  StartWithPendingBatch();
  device_->SetStencilFunc(COMPARE_ALWAYS, 0, 0xFFFFFFFFu);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
  EXPECT_TRUE(Calls("SetRenderState").empty());
  EXPECT_FALSE(device_->BatchPending());
}

// A new cull mode draws the pending batch first and goes out once; the
// same mode again sends nothing.
TEST_F(StateCacheTest, CullModeIsSentOnceAfterThePendingBatch) {
  MakeDevice();
  // Puts 2 in the cache first, so the repeat below is a true repeat whatever mode a new device
  // starts with.
  device_->SetCullMode(2);
  StartWithPendingBatch();
  device_->SetCullMode(2);
  EXPECT_TRUE(Calls("SetRenderState").empty());
  EXPECT_TRUE(device_->BatchPending());
  device_->SetCullMode(3);
  const auto calls = Calls();
  EXPECT_EQ(Calls("SetRenderState"), (std::vector<std::string>{"SetRenderState 22 3"}));
  EXPECT_LT(IndexOf(calls, "DrawIndexedPrimitive"), IndexOf(calls, "SetRenderState"));
  EXPECT_EQ(device_->GetCachedCullMode(), 3u);
}

// Fill and shade modes: the same, each under its own render state.
TEST_F(StateCacheTest, FillAndShadeModesAreSentOnceAfterThePendingBatch) {
  MakeDevice();
  // Both modes are set before the batch is queued, so that the repeats below match the cache.
  device_->SetFillMode(3);
  device_->SetShadeMode(2);
  StartWithPendingBatch();
  device_->SetFillMode(3);
  device_->SetShadeMode(2);
  EXPECT_TRUE(Calls("SetRenderState").empty());
  EXPECT_TRUE(device_->BatchPending());
  device_->SetFillMode(2);
  // This copy is taken before the shade mode changes. The fill mode has already drawn the batch,
  // so the order is checked here and the shade mode finds nothing pending.
  const auto calls = Calls();
  EXPECT_LT(IndexOf(calls, "DrawIndexedPrimitive"), IndexOf(calls, "SetRenderState"));
  device_->SetShadeMode(1);
  device_->SetShadeMode(1);
  EXPECT_EQ(Calls("SetRenderState"), (std::vector<std::string>{Rs(8, 2), Rs(9, 1)}));
  // Reading the set back shows that the cache took the new modes, not just the device.
  S_DX9_GD_RENDER_STATE_SET set;
  device_->GetRenderStateSet(&set);
  EXPECT_EQ(set.fill, 2u);
  EXPECT_EQ(set.shade, 1u);
}

TEST_F(StateCacheTest, DepthTestUnderADepthlessTargetWaitsForOneWithDepth) {
  MakeDevice();
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  // Turns the depth test off and clears depth, so the later switch to on is a real change.
  device_->SetZEnable(false);
  device_->Clear(kClearDepth, {}, 1.0f, 0);
  CDX9Surface* back = device_->GetDefaultTargets()->Color(0);
  // Pushes the default colour surface alone, which leaves the scene without a depth target.
  ASSERT_TRUE(device_->PushColorTargets(1, &back, false));
  capture_.ClearCalls();
  // The request is only remembered: a colour clear under this target still sends no state 7.
  device_->SetZEnable(true);
  device_->Clear(1, {}, 1.0f, 0);
  EXPECT_TRUE(Calls("SetRenderState 7").empty());
  // With the depth target back, the remembered value goes out, once, by the time the depth clear
  // is done.
  device_->PopRenderTargets();
  device_->Clear(kClearDepth, {}, 1.0f, 0);
  EXPECT_EQ(Calls("SetRenderState 7"), std::vector<std::string>{Rs(7, 1)});
}

// Colour on and alpha off give the mask 7, which is red 1, green 2 and blue 4 without alpha 8. For
// target 2 it goes to state 191 with independent masks and to the shared state 168 without them.
TEST_F(StateCacheTest, ColorWriteGoesToTheTargetsOwnStateOnlyWithIndependentMasks) {
  struct Case {
    uint32_t removedCaps;
    std::string sent;
  };
  // The row that removes the capability is last, because the removal would carry over to later
  // rows.
  const Case cases[] = {{0, Rs(191, 7)}, {g::kPmiscCapsIndependentWriteMasks, Rs(168, 7)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    capture_.RemovePrimitiveMiscCaps(c.removedCaps);
    MakeDevice();
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    capture_.ClearCalls();
    device_->SetColorWriteEnable(2, true, false);
    EXPECT_EQ(Calls("SetRenderState"), std::vector<std::string>{c.sent});
    device_->EndScene();
    device_->Release();
    device_ = nullptr;
  }
}

TEST_F(StateCacheTest, SameTextureSlotSendsNothingAndALodBiasOnlyItsState) {
  MakeDevice();
  g::CTexture9* texture = nullptr;
  ASSERT_EQ(device_->GetD3DDevice()->CreateTexture(4, 4, 1, 0, g::kFmtA8R8G8B8, g::kPoolManaged,
                                                   &texture),
            pf::S_OK);
  S_DX9_GD_TEX_SLOT slot;
  slot.texture = texture;
  slot.sampler.address = 0x11;  // clamp, clamp
  slot.sampler.filter = 0x11;   // linear, linear
  slot.sampler.anisotropy = 1;
  // The first bind may send texture and sampler states alike; they are cleared from the log so
  // that only the repeat is judged.
  device_->SetTexture(0, &slot);
  capture_.ClearCalls();
  device_->SetTexture(0, &slot);
  EXPECT_TRUE(Calls().empty());
  // The bias travels as the bits of the float, not as a converted number: 0.5f is sent as
  // 0x3F000000, or 1056964608.
  slot.sampler.lodBias = 0.5f;
  device_->SetTexture(0, &slot);
  EXPECT_EQ(Calls("SetSamplerState"),
            std::vector<std::string>{"SetSamplerState 0 8 " +
                                     std::to_string(std::bit_cast<uint32_t>(0.5f))});
  // Unbinds before the test gives up its reference, so that no slot still names the texture.
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// The cached values are the only record of the states once the device is lost, because a Direct3D
// reset returns render states to their defaults.
TEST_F(StateCacheTest, ResetPutsTheCachedStatesOnTheNewDevice) {
  MakeDevice();
  const uint32_t word = MakeBlendWord(BLEND_OP_ADD, BLEND_OP_ADD, BLEND_ONE, BLEND_ONE,
                                      BLEND_ONE, BLEND_ONE);
  device_->SetBlendState(word);
  device_->SetStencilFunc(COMPARE_EQUAL, 3, 0xF0);
  device_->SetDepthBiasValues(0.5f, 0.25f);  // the switch stays off
  // The next Present finds the device lost and recovers within the same call, so the log then
  // holds the reset and what follows it.
  capture_.LoseDeviceAfterPresents(0);
  device_->Present();
  ASSERT_FALSE(device_->ResetFailed());
  const auto calls = Calls();
  const int reset = IndexOf(calls, "Reset ");
  ASSERT_GE(reset, 0);
  // The same states were also sent before the loss. Only calls from the reset onward prove that
  // they were restored.
  const std::vector<std::string> after(calls.begin() + reset, calls.end());
  // Blend operation add goes out as 1 and factor one as 2; the stencil function, reference and
  // mask follow as 3, 3 and 0xF0. The two bias states are 0 because the switch is off, although
  // values are stored.
  for (const std::string& expected :
       {Rs(171, 1), Rs(19, 2), Rs(20, 2), Rs(56, 3), Rs(57, 3), Rs(58, 0xF0), Rs(175, 0),
        Rs(195, 0)}) {
    EXPECT_GE(IndexOf(after, expected), 0) << expected;
  }
  capture_.ClearCalls();
  // Switching on sends the stored values, which shows that they outlived the reset: 0.5 goes to
  // the slope-scaled bias, state 175, and 0.25 to the constant bias, state 195.
  device_->SetDepthBias(true);
  EXPECT_EQ(Calls("SetRenderState"),
            (std::vector<std::string>{Rs(175, std::bit_cast<uint32_t>(0.5f)),
                                      Rs(195, std::bit_cast<uint32_t>(0.25f))}));
}

TEST_F(StateCacheTest, FixedFunctionAndStageStatesAreSentOnceAndRestoredAfterAReset) {
  MakeDevice();
  capture_.ClearCalls();
  // The first value is always sent; a repeat is not; other states are ignored.
  device_->SetFixedFunctionState(g::kRsFogEnable, 0);
  device_->SetFixedFunctionState(g::kRsFogEnable, 0);
  device_->SetFixedFunctionState(g::kRsTextureFactor, 0x80FFFFFFu);
  // The depth test has its own cached setter, SetZEnable; letting it through here would put the
  // device and that cache out of step.
  device_->SetFixedFunctionState(g::kRsZEnable, 0);
  device_->SetTextureStageState(2, g::kTssColorOp, g::kTopDisable);
  device_->SetTextureStageState(2, g::kTssColorOp, g::kTopDisable);
  device_->SetTextureStageState(3, g::kTssColorOp, g::kTopDisable);  // no such stage
  const g::Matrix view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}};
  device_->SetTransform(g::kTsView, view);
  EXPECT_EQ(Calls("SetRenderState"), (std::vector<std::string>{Rs(28, 0), Rs(60, 0x80FFFFFFu)}));
  EXPECT_EQ(Calls("SetTextureStageState"), std::vector<std::string>{"SetTextureStageState 2 1 1"});
  EXPECT_EQ(Calls("SetTransform 2").size(), 1u);
  capture_.LoseDeviceAfterPresents(0);
  device_->Present();
  ASSERT_FALSE(device_->ResetFailed());
  const auto calls = Calls();
  const int reset = IndexOf(calls, "Reset ");
  ASSERT_GE(reset, 0);
  const std::vector<std::string> after(calls.begin() + reset, calls.end());
  for (const std::string& expected : {Rs(28, 0), Rs(60, 0x80FFFFFFu), std::string("SetTextureStageState 2 1 1")}) {
    EXPECT_GE(IndexOf(after, expected), 0) << expected;
  }
}

TEST_F(StateCacheTest, RenderStateSetSendsWhatDiffersInItsOrder) {
  MakeDevice();
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  S_DX9_GD_RENDER_STATE_SET set;
  InitRenderStateSet(&set);
  // These fields are changed from their defaults. The reserved byte causes no call, but it must
  // still come back when the set is read.
  set.cull = 3;
  set.fill = 2;
  set.stencilEnable = 1;
  set.depthTest = 1;
  set.scissorEnable = 1;
  set.reserved = 1;
  capture_.ClearCalls();
  device_->ApplyRenderStateSet(&set);
  // The order is fixed by the device, not by the order of the assignments above. States 58, 59 and
  // 23 appear although the test left those fields alone, because the set's defaults differ from
  // what a new device holds. The depth function 3 goes out as 4.
  EXPECT_EQ(Calls("SetRenderState"),
            (std::vector<std::string>{Rs(22, 3), Rs(8, 2), Rs(58, 255), Rs(59, 255), Rs(23, 4),
                                      Rs(52, 1), Rs(7, 1), Rs(174, 1)}));
  S_DX9_GD_RENDER_STATE_SET back;
  device_->GetRenderStateSet(&back);
  // The comparison covers the whole structure, and back starts uninitialised, so GetRenderStateSet
  // has to fill each byte, the reserved one included.
  EXPECT_EQ(std::memcmp(&back, &set, sizeof(set)), 0);
  capture_.ClearCalls();
  device_->ApplyRenderStateSet(&set);
  EXPECT_TRUE(Calls().empty());
}

TEST(RenderStateSet, DefaultsAndMaterialCopy) {
  S_DX9_GD_RENDER_STATE_SET set;
  InitRenderStateSet(&set);
  // The default word holds three pairs of nibbles, from the low end 00, 44 and 55: operations,
  // source factors and destination factors.
  EXPECT_EQ(set.blend, 0x554400u);
  EXPECT_EQ(set.depthFunc, 3u);
  EXPECT_EQ(set.colorWrite[0], 1);
  EXPECT_EQ(set.depthWrite, 1);
  S_DX9_GD_MATERIAL_RENDER_STATES material{};
  // Distinct values from 100 to 113 expose a swapped word: the first must land in cull and the
  // fourteenth in depthFunc.
  for (uint32_t i = 0; i < 14; ++i) material.words[i] = 100 + i;
  material.stencilEnable = 1;
  material.depthTest = 1;
  material.alphaBlend[3] = 1;
  material.alphaWrite[1] = 1;
  material.reserved = 7;
  CopyMaterialRenderStates(&material, &set);
  EXPECT_EQ(set.cull, 100u);
  EXPECT_EQ(set.depthFunc, 113u);
  EXPECT_EQ(set.stencilEnable, 1);
  EXPECT_EQ(set.alphaTest, 0);
  EXPECT_EQ(set.depthTest, 1);
  EXPECT_EQ(set.alphaBlend[3], 1);
  EXPECT_EQ(set.alphaWrite[1], 1);
  // The default was 1 and the material holds 0, so the copy overwrites with zeros too and does not
  // merge.
  EXPECT_EQ(set.colorWrite[0], 0);
  EXPECT_EQ(set.reserved, 7);
}

}  // namespace
}  // namespace hxgl::test
