// The post effects' HDR values: the setters' clamps and where each value
// lands, the tone curve, a build's writing of every value, and the eye
// adaptation's reset into the adapted-luminance targets.

#include "game/render/posteffect/hdr_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_file.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/ui/screen_render_textures.h"
#include "pf/gfx.h"
#include "tests/game/render/posteffect/post_effect_archive_fixture.h"
#include "tools/data_writers/spq_writer.h"

namespace {

using hxgl::test::FloatParam;

// Every parameter the HDR values feed, at the sizes the setters write;
// kind 2's "fGamma" is two floats wide, so no gamma may reach it.
std::vector<datawriters::SpqParam> HdrParams(bool wideGamma) {
  std::vector<datawriters::SpqParam> p;
  for (const char* name : {"fMiddleGray", "fAdaptedRate", "fThreshold", "fBloomThreshold", "fBloomWeight",
                           "nStarLines", "fStarLength", "fAttenuation", "fInclination", "fStarWeight",
                           "fFlareWeight", "fToneMapParam", "fWhiteTone", "fWhiteToneInverce", "fMaxLum",
                           "fExposure", "fFrameTime", "fBlurWeight", "fInitAdaptedColor"}) {
    // Each value starts at -1.0, which none of the tested setters or build defaults produce, so a
    // parameter that still reads -1.0 was never written. Several tests rely on this to prove that
    // a value stayed out of a container.
    p.push_back(FloatParam(name, {-1.0f}));
  }
  // The width is the only difference between the kinds here. A one-float gamma write fits the
  // narrow entry, while the two-float entry must keep both of its -1.0 values.
  p.push_back(wideGamma ? FloatParam("fGamma", {-1.0f, -1.0f}) : FloatParam("fGamma", {-1.0f}));
  for (const char* name : {"vExposureRange", "SIMHDR_PARAMS", "vBlurSpotParams"}) {
    p.push_back(FloatParam(name, {-1.0f, -1.0f}));
  }
  for (const char* name : {"vSaturationScale", "vColorScale", "vLightViewPos"}) {
    p.push_back(FloatParam(name, {-1.0f, -1.0f, -1.0f}));
  }
  return p;
}

// The technique of kind `kind`: the single-pass file with the HDR
// parameters and, for the HDR kinds, one 4 x 1 R32F adapted-luminance
// target the container owns.
std::vector<uint8_t> HdrTechnique(int32_t kind) {
  datawriters::SpqFile f = hxgl::test::SingleKindFile("PostEffectFunctorOnce", {}, HdrParams(kind == 2));
  if (kind != 2) {
    // The second and third numbers are the width and height, so a read back of this target gives
    // four floats. Kind 2 gets neither the description nor the texture, and so has no target for
    // an adaptation reset to fill.
    f.textureDescs.push_back({2, 4, 1, 0, 0, 1, 0, 1});
    f.textures.push_back({"texAdapted", "", hxgl::kSpqTextureContainerTarget, 1});
  }
  return datawriters::BuildSpq(f);
}

// Gives each test a recording device and an archive with one technique file for each of the three
// kinds. Tests call Build() for a manager and then compare the container contents, through Read
// and Read1, with the values stored in the manager.
class HdrParamsTest : public PostEffectArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("HdrParams");
    ASSERT_NE(device_, nullptr);
    datawriters::LinkDataArchiveWriter writer;
    // The kinds sit at consecutive file numbers from kPostEffectTechniqueFile, so kind k is found
    // at base + k.
    for (int32_t k = 0; k < 3; ++k) writer.AddStored(kPostEffectTechniqueFile + k, HdrTechnique(k));
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    // Deliberately differs from the 320 x 180 screen textures above. The blur spot expectation of
    // (640, 360) is half of this size, so a build that took the texture size instead would give
    // (160, 90) and fail.
    render_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
  }

  // Returns null both when no manager is created and when Setup leaves the effects disabled, so a
  // test has to assert on the result before it touches the containers.
  CPostEffectManager* Build() {
    CPostEffectManager* manager = CreatePostEffectManager();
    if (manager == nullptr) return nullptr;
    PostEffectMgr::Setup(manager);
    return manager->pfx.enabled != 0 ? manager : nullptr;
  }

  // The value of `name` in the container of view `view`, kind `kind`.
  std::vector<float> Read(CPostEffectManager* manager, uint32_t view, uint32_t kind, const char* name) {
    // A missing container or an unknown name gives an empty vector, so a comparison with expected
    // values fails instead of dereferencing null.
    hxgl::CPostEffectParamContainer* c = manager->pfx.containers[view][kind];
    hxgl::S_PE_CONTAINER_ENTRY* entry = c != nullptr ? c->EntryAtPosition(c->FindParam(name)) : nullptr;
    if (entry == nullptr) return {};
    uint32_t size = 0;
    const uint8_t* value = c->GetEntryValue(entry, nullptr, nullptr, &size);
    // GetEntryValue reports the size in bytes. The result has as many floats as the entry is wide,
    // so comparing whole vectors checks the width as well as the values.
    std::vector<float> out(size / 4);
    std::memcpy(out.data(), value, out.size() * 4);
    return out;
  }
  float Read1(CPostEffectManager* manager, uint32_t view, uint32_t kind, const char* name) {
    const std::vector<float> v = Read(manager, view, kind, name);
    // -999 marks a parameter that could not be read, which keeps it distinct from the -1.0 of one
    // that exists but was not written.
    return v.empty() ? -999.0f : v[0];
  }
};

// Types 1 and 3 turn the white level into a reciprocal: type 1 at 4 gives 1/4 with scale 4, and
// type 3 at 2 gives 1/2^2 with scale 2^2/2. Type 0 and the unlisted types 7 and -1 return the
// input for both values.
TEST(HdrToneCurve, CurveValuesByToneType) {
  struct Case {
    int32_t type;
    float x, param, scale;
  } const cases[] = {
      {0, 3.0f, 3.0f, 3.0f},   {1, 4.0f, 0.25f, 4.0f}, {2, 1.0f, 1.0f, 2.0f},
      {3, 2.0f, 0.25f, 2.0f},  {4, 2.0f, 0.5f, 2.0f},  {7, 3.0f, 3.0f, 3.0f},
      {-1, 3.0f, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(hxgl::ToneMapCurveParam(c.type, c.x), c.param, 1e-5f) << "type " << c.type;
    EXPECT_FLOAT_EQ(hxgl::ToneMapCurveScale(c.type, c.x), c.scale) << "type " << c.type;
  }
  // A white level of 0 gives no infinity to the shaders.
  EXPECT_TRUE(std::isfinite(hxgl::ToneMapCurveParam(1, 0.0f)));
  EXPECT_TRUE(std::isfinite(hxgl::ToneMapCurveParam(3, 0.0f)));
  EXPECT_TRUE(std::isfinite(hxgl::ToneMapCurveParam(2, 0.0f)));
}

TEST(HdrToneCurve, FilmicWhitePointOfTheDefaultWhiteLevel) {
  // The curve at 4.2 and its reciprocal are the two numbers the build test expects: 0.73747 in
  // "fWhiteToneInverce" and 1.35599 in "fWhiteTone" and the accessory's whiteScale.
  const float w = FilmicToneCurve(4.2f);
  EXPECT_NEAR(w, 0.73747f, 5e-6f);
  EXPECT_NEAR(1.0f / w, 1.35599f, 5e-5f);
}

TEST(HdrToneCurve, SettersWithoutAManagerDoNothing) {
  // The calls below only exercise the no-manager path if no earlier test left a manager behind, so
  // this is asserted first.
  ASSERT_EQ(GetPostEffectManager(), nullptr);
  SetViewGamma(0, 1.0f);
  SetViewExposureRange(1, 0.5f, 2.0f);
  SetFlareWeight(0.3f);
  SetInitAdaptedColor(0, 0, 1.0f);
  ResetViewAdaptation(1);
  // Without a current tone-map parameter there is no curve to read.
  hxgl::CToneMapParameter* const current = hxgl::GetToneMapState().current;
  // This state is global and outlives the test, so the old pointer is put back at the end. The
  // checks in between are EXPECT rather than ASSERT, because a failing ASSERT would return before
  // the restore.
  hxgl::GetToneMapState().current = nullptr;
  // The 7.0 values show that a failed call leaves the caller's array as it was.
  float out[2] = {7.0f, 7.0f};
  EXPECT_FALSE(GetToneMapCurveParams(out));
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(out[1], 7.0f);
  hxgl::GetToneMapState().current = current;
}

TEST_F(HdrParamsTest, TheBuildWritesEveryValueOfBothViewsIntoAllSixContainers) {
  CPostEffectManager* manager = Build();
  ASSERT_NE(manager, nullptr);
  // The curve expectations below hold for type 3 only; another tone type would change
  // SIMHDR_PARAMS and "fToneMapParam".
  ASSERT_EQ(hxgl::GetToneMapState().toneType, 3);
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      SCOPED_TRACE(testing::Message() << "view " << view << " kind " << kind);
      // White level 4.2 with tone type 3: (1 / 4.2^2, 4.2^2 / 2).
      const std::vector<float> curve = Read(manager, view, kind, "SIMHDR_PARAMS");
      ASSERT_EQ(curve.size(), 2u);
      // With 4.2^2 = 17.64 the pair is about 0.0567 and 8.82. The second value could not be
      // confused with the white level itself, as it could at a level of 2, where 2^2/2 is also 2.
      EXPECT_NEAR(curve[0], 1.0f / (4.2f * 4.2f), 1e-6f);
      EXPECT_NEAR(curve[1], 4.2f * 4.2f * 0.5f, 1e-5f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fMiddleGray"), 0.18f);
      EXPECT_EQ(Read(manager, view, kind, "vExposureRange"), (std::vector<float>{0.1f, 4.0f}));
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fAdaptedRate"), 0.025f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fThreshold"), 0.85f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fBloomThreshold"), -1.0f);  // its setter's name only
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fBloomWeight"), 1.0f);
      int32_t lines = 0;
      // The line count is stored as an integer in a four-byte entry. Its bits are copied back into
      // an int32_t, since reading them as a float would give a tiny number instead of 4.
      const float linesBits = Read1(manager, view, kind, "nStarLines");
      std::memcpy(&lines, &linesBits, 4);
      EXPECT_EQ(lines, 4);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fStarLength"), 0.7f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fAttenuation"), 0.95f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fInclination"), 10.0f);
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fStarWeight"), 1.0f);
      EXPECT_NEAR(Read1(manager, view, kind, "fToneMapParam"), 1.0f / (4.2f * 4.2f), 1e-6f);
      EXPECT_NEAR(Read1(manager, view, kind, "fWhiteTone"), 1.35599f, 5e-5f);
      EXPECT_NEAR(Read1(manager, view, kind, "fWhiteToneInverce"), 0.73747f, 5e-6f);
      EXPECT_EQ(Read(manager, view, kind, "vBlurSpotParams"), (std::vector<float>{640.0f, 360.0f}));
      EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fMaxLum"), 4.2f);
      // The kind 2 technique owns no adapted-luminance target, so its starting colour is not
      // checked.
      if (kind != 2) {
        EXPECT_FLOAT_EQ(Read1(manager, view, kind, "fInitAdaptedColor"), 0.1f);
      }
    }
    EXPECT_FLOAT_EQ(Read1(manager, view, 0, "fGamma"), 1.0f);
    // The wide "fGamma" of kind 2 takes nothing.
    EXPECT_EQ(Read(manager, view, 2, "fGamma"), (std::vector<float>{-1.0f, -1.0f}));
  }
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fFlareWeight"), 0.15f);
  // The flare weight goes to view 0 only; view 1 still holds the -1.0 of the technique file.
  EXPECT_FLOAT_EQ(Read1(manager, 1, 0, "fFlareWeight"), -1.0f);
  const hxgl::CToneMapParameter* tone = manager->toneMapParameter;
  EXPECT_FLOAT_EQ(tone->curveValue, 4.2f);
  EXPECT_NEAR(tone->whiteScale, 1.35599f, 5e-5f);
  EXPECT_FLOAT_EQ(tone->fixedExposure, 1.0f);
  EXPECT_FLOAT_EQ(tone->minExposure, 0.1f);
  EXPECT_FLOAT_EQ(tone->maxExposure, 4.0f);
  float curve[2];
  // Succeeds here, unlike in the test without a current parameter, because the build has left a
  // current tone-map parameter to read.
  ASSERT_TRUE(GetToneMapCurveParams(curve));
  EXPECT_NEAR(curve[0], 1.0f / (4.2f * 4.2f), 1e-6f);
}

TEST_F(HdrParamsTest, StoredValuesSurviveARebuild) {
  CPostEffectManager* manager = Build();
  ASSERT_NE(manager, nullptr);
  SetViewMiddleGray(1, 0.3f);
  SetViewExposureRange(1, 0.5f, 2.0f);
  SetViewGamma(1, 1.1f);
  ASSERT_TRUE(PostEffectMgr::RebuildInPlace(manager));
  // The three values are read from three different kinds. A setter writes just the active
  // technique, so finding them in all of these shows that the rebuild writes from the stored view
  // parameters.
  EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fMiddleGray"), 0.3f);
  EXPECT_EQ(Read(manager, 1, 2, "vExposureRange"), (std::vector<float>{0.5f, 2.0f}));
  // Gamma is stored as 2.2 divided by the requested value, so 1.1 becomes 2.0.
  EXPECT_FLOAT_EQ(Read1(manager, 1, 0, "fGamma"), 2.0f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fMiddleGray"), 0.18f);
}

TEST_F(HdrParamsTest, SettersClampStoreAndWriteTheActiveTechniqueOnly) {
  CPostEffectManager* manager = Build();
  ASSERT_NE(manager, nullptr);
  CHXGLPfxManager& pfx = manager->pfx;
  // Makes kind 1 the target of the view 1 setters, so kind 0 can serve as the untouched neighbour.
  pfx.activeTechnique[1] = 1;

  struct Range {
    float lo, hi, storedLo, storedHi;
  } const ranges[] = {{1.5f, 0.5f, 0.1f, 4.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {-0.1f, 8.0f, 0.1f, 8.0f}};
  // A reversed range (1.5, 0.5) falls back to the defaults 0.1 and 4.0 as a whole. A minimum of
  // exactly 0 is accepted, and a negative minimum is replaced by 0.1 while the maximum of 8.0 is
  // kept.
  for (const Range& r : ranges) {
    SetViewExposureRange(1, r.lo, r.hi);
    EXPECT_EQ(pfx.viewParams[1].exposureMin, r.storedLo);
    EXPECT_EQ(pfx.viewParams[1].exposureMax, r.storedHi);
    EXPECT_EQ(Read(manager, 1, 1, "vExposureRange"), (std::vector<float>{r.storedLo, r.storedHi}));
    EXPECT_EQ(manager->toneMapParameter->minExposure, r.storedLo);
    EXPECT_EQ(manager->toneMapParameter->maxExposure, r.storedHi);
  }
  EXPECT_EQ(Read(manager, 1, 0, "vExposureRange"), (std::vector<float>{0.1f, 4.0f}));

  struct Gamma {
    float asked, stored;
  } const gammas[] = {{-1.0f, 1.0f}, {1.1f, 2.0f}, {2.2f, 1.0f}, {0.0f, 1.0f}};
  // The stored value is 2.2 / asked: 1.1 gives 2.0 and 2.2 gives 1.0. Requests of 0 or below give
  // 1.0, which avoids a division by zero and a negative exponent.
  for (const Gamma& g : gammas) {
    SetViewGamma(1, g.asked);
    EXPECT_FLOAT_EQ(pfx.viewParams[1].gamma, g.stored) << g.asked;
    EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fGamma"), g.stored) << g.asked;
  }

  SetViewMiddleGray(1, 0.25f);
  SetViewBloomWeight(1, 0.5f);
  SetViewBloomThreshold(1, 0.6f);
  SetViewColorScale(1, 1.0f, 0.5f, 0.25f);
  SetViewSaturationScale(1, 0.75f, 0.5f, 0.25f);
  EXPECT_EQ(pfx.viewParams[1].middleGrey, 0.25f);
  EXPECT_EQ(pfx.viewParams[1].bloomWeight, 0.5f);
  EXPECT_EQ(pfx.viewParams[1].threshold, 0.6f);
  EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fMiddleGray"), 0.25f);
  EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fBloomWeight"), 0.5f);
  EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fBloomThreshold"), 0.6f);
  // The setter stores its value in threshold but writes "fBloomThreshold", so "fThreshold" still
  // shows the 0.85 from the build.
  EXPECT_FLOAT_EQ(Read1(manager, 1, 1, "fThreshold"), 0.85f);
  EXPECT_EQ(Read(manager, 1, 1, "vColorScale"), (std::vector<float>{1.0f, 0.5f, 0.25f}));
  EXPECT_EQ(Read(manager, 1, 1, "vSaturationScale"), (std::vector<float>{0.75f, 0.5f, 0.25f}));
  // The other techniques of the view and the other view are untouched.
  EXPECT_FLOAT_EQ(Read1(manager, 1, 0, "fMiddleGray"), 0.18f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 1, "fMiddleGray"), 0.18f);
  EXPECT_EQ(pfx.viewParams[0].middleGrey, 0.18f);

  // A view outside 0..1 changes nothing.
  SetViewMiddleGray(2, 9.0f);
  SetViewGamma(-1, 9.0f);
  EXPECT_EQ(pfx.viewParams[1].middleGrey, 0.25f);

  SetFlareWeight(0.4f);
  EXPECT_EQ(pfx.flareWeight, 0.4f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fFlareWeight"), 0.4f);
}

TEST_F(HdrParamsTest, TechniqueArgumentsPickTheirTechniqueOrTheActiveOne) {
  CPostEffectManager* manager = Build();
  ASSERT_NE(manager, nullptr);
  manager->pfx.activeTechnique[0] = 1;
  // The arguments are view, technique, value. With technique 1 active, an explicit 2 must reach
  // kind 2, and kind 0 must keep its -1.0 because neither call selects it.
  SetViewExposure(0, 2, 0.5f);
  SetViewExposure(0, 5, 0.25f);  // out of range: the active technique
  EXPECT_FLOAT_EQ(Read1(manager, 0, 2, "fExposure"), 0.5f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 1, "fExposure"), 0.25f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fExposure"), -1.0f);
  // The argument is a frame rate and the parameter receives its reciprocal, so 30 becomes 1/30 of
  // a second; a rate of 0 is treated as 60.
  SetViewFrameTime(0, 0, 30.0f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fFrameTime"), 1.0f / 30.0f);
  SetViewFrameTime(0, 0, 0.0f);  // no rate yet: no infinite frame time
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fFrameTime"), 1.0f / 60.0f);
  // A technique of -1 also selects the active one. The entry is three floats wide, so the fourth
  // component, 4.0, does not arrive.
  SetViewLightViewPos(0, -1, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(Read(manager, 0, 1, "vLightViewPos"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // This setter takes no technique and does not follow the active one: the value lands in kind 0
  // although kind 1 is active.
  SetViewBlurWeight(0, 0.125f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 0, "fBlurWeight"), 0.125f);
  EXPECT_FLOAT_EQ(Read1(manager, 0, 1, "fBlurWeight"), -1.0f);
}

// The first row of an adapted-luminance target, read back.
std::vector<float> ReadTarget(hxgl::CDX9Texture* texture) {
  pf::gfx::CDevice9* d3d = hxgl::GetGraphicsDevice()->GetD3DDevice();
  pf::gfx::CSurface9* copy = nullptr;
  std::vector<float> out;
  // A Direct3D 9 render target texture cannot be locked directly, so its pixels are copied into a
  // system-memory surface, which must match the target in size and format.
  if (pf::Failed(d3d->CreateOffscreenPlainSurface(texture->slot.width, texture->slot.height, pf::gfx::kFmtR32F,
                                                  pf::gfx::kPoolSystemMem, &copy))) {
    return out;
  }
  pf::gfx::LockedRect locked;
  if (pf::Succeeded(d3d->GetRenderTargetData(texture->LevelSurface(0)->d3d, copy)) &&
      pf::Succeeded(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly))) {
    // Only one row is copied, so the row pitch of the locked surface does not matter. If the copy
    // or the lock fails, the vector stays empty and the caller's comparison fails.
    out.resize(texture->slot.width);
    std::memcpy(out.data(), locked.bits, out.size() * 4);
    copy->UnlockRect();
  }
  // Reached after a failed copy or lock too, so the temporary surface is released on each path
  // that created it.
  copy->Release();
  return out;
}

TEST_F(HdrParamsTest, TheAdaptationResetFillsTheTargetsFromTheAccessoryExposure) {
  CPostEffectManager* manager = Build();
  ASSERT_NE(manager, nullptr);
  hxgl::CPostEffectParamContainer* c = manager->pfx.containers[1][0];
  ASSERT_EQ(c->RenderTextureCount(), 1u);
  hxgl::CDX9Texture* target = c->RenderTexture(0)->texture;
  ASSERT_NE(target, nullptr);
  // The build started both HDR kinds at 0.1.
  EXPECT_EQ(ReadTarget(target), (std::vector<float>(4, 0.1f)));

  // Set directly in the manager, because ResetViewAdaptation takes its value from here. The reset
  // must then change both the target's pixels and "fInitAdaptedColor", and leave view 0 at 0.1.
  manager->pfx.accessoryExposure[1] = 0.5f;
  ResetViewAdaptation(1);
  EXPECT_EQ(ReadTarget(target), (std::vector<float>(4, 0.5f)));
  EXPECT_FLOAT_EQ(Read1(manager, 1, 0, "fInitAdaptedColor"), 0.5f);
  EXPECT_EQ(ReadTarget(manager->pfx.containers[0][0]->RenderTexture(0)->texture), (std::vector<float>(4, 0.1f)));

  // Not above 0: 0.01. Kind 3 does not exist: nothing.
  SetInitAdaptedColor(1, 1, 0.0f);
  EXPECT_EQ(ReadTarget(manager->pfx.containers[1][1]->RenderTexture(0)->texture), (std::vector<float>(4, 0.01f)));
  // The kind comes first and the view second, the reverse of SetViewExposure. The 0.5 from the
  // earlier reset must still be in kind 0 afterwards.
  SetInitAdaptedColor(3, 1, 0.7f);
  EXPECT_FLOAT_EQ(Read1(manager, 1, 0, "fInitAdaptedColor"), 0.5f);
}

}  // namespace
