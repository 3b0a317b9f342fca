/*
 * Works out the camera, focus and light values a view's technique reads, and checks that they
 * reach it. The first tests call ComputeViewCameraParams on hand-made inputs; the last ones build
 * a manager from archive files, run UpdateViewCameraParams and read the parameter containers back.
 * The technique kind and the quality setting together decide which groups of values are written.
 * The focus override is state shared between frames: a positive one is spent by the first
 * computation that writes a distance, and otherwise it waits.
 */
#include "game/render/posteffect/view_camera_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/scene/posteffect/post_effect_param_container.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "tests/game/render/posteffect/post_effect_archive_fixture.h"
#include "tools/data_writers/spq_writer.h"

namespace {

// Eye at the origin looking down +z at a target 100 away, the light along
// the view direction (straight into the camera's back), identity
// view-projection so the projected point is the point itself.
ViewCameraInputs StraightCamera() {
  // The braces zero the whole struct, so setting the diagonal is enough to make the matrix the
  // identity. The projected w is then 1 and the divide changes nothing.
  ViewCameraInputs in{};
  in.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  in.target = {0.0f, 0.0f, 100.0f, 1.0f};
  for (int i = 0; i < 4; ++i) in.viewProjection.m[i][i] = 1.0f;
  in.nearPlane = 10.0f;
  in.farPlane = 1000.0f;
  in.fieldOfView = 0.8f;
  in.aperture = 7.5f;
  in.lightDirection[0] = 0.0f;
  in.lightDirection[1] = 0.0f;
  in.lightDirection[2] = 1.0f;
  return in;
}

TEST(ViewCameraParams, KindAndSettingChooseWhatIsWritten) {
  struct Case {
    uint32_t kind;
    int32_t setting;
    uint8_t camera, light, depth, sceneTextures;
  };
  // Kind 0 writes camera and light at setting 0 alone, but keeps depth and scene textures up to
  // setting 2. Kind 1 loses the light at setting 1 and the camera at 2, and has no scene textures
  // in any row. Kind 2 writes none of the four groups.
  const Case cases[] = {
      {0, 0, 1, 1, 1, 1}, {0, 1, 0, 0, 1, 1}, {0, 2, 0, 0, 1, 1}, {0, 3, 0, 0, 0, 0},
      {1, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 1, 0}, {1, 2, 0, 0, 1, 0}, {1, -1, 0, 0, 0, 0},
      {2, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float override = -1.0f;
    const ViewCameraParamValues v = ComputeViewCameraParams(StraightCamera(), c.kind, c.setting, false, &override);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " setting " << c.setting);
    EXPECT_EQ(v.writeCamera, c.camera);
    EXPECT_EQ(v.writeLight, c.light);
    EXPECT_EQ(v.writeDepth, c.depth);
    EXPECT_EQ(v.writeSceneTextures, c.sceneTextures);
  }
}

TEST(ViewCameraParams, ApertureOfEachKind) {
  float override = -1.0f;
  const ViewCameraParamValues kind0 = ComputeViewCameraParams(StraightCamera(), 0, 0, false, &override);
  EXPECT_FLOAT_EQ(kind0.focusDistance, 100.0f);
  // Kind 0 derives its aperture from the focus distance, 100 x 0.01 / 4.6 or about 0.217, and
  // ignores the 7.5 in the inputs.
  EXPECT_FLOAT_EQ(kind0.aperture, 100.0f * 0.01f / 4.6f);
  // The frame flag 0x20 draws kind 0 without depth of field.
  EXPECT_EQ(ComputeViewCameraParams(StraightCamera(), 0, 0, true, &override).aperture, 0.0f);
  // Kind 1 passes the camera view's aperture on, flag or not.
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, true, &override).aperture, 7.5f);
}

TEST(ViewCameraParams, PositiveFocusOverrideIsUsedForOneFrame) {
  float override = 250.0f;
  // Kind 1 at setting 1 writes the camera group, so this call uses the 250 and resets the variable
  // to -1. The second call then falls back to the eye-to-target length.
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, false, &override).focusDistance, 250.0f);
  EXPECT_EQ(override, -1.0f);
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 1, 1, false, &override).focusDistance, 100.0f);
}

TEST(ViewCameraParams, FocusOverrideOfZeroOrBelowIsKept) {
  // Zero and negative values mean no request. They are left as they are, not normalised to -1.
  for (float kept : {0.0f, -5.0f}) {
    float override = kept;
    EXPECT_FLOAT_EQ(ComputeViewCameraParams(StraightCamera(), 0, 0, false, &override).focusDistance, 100.0f);
    EXPECT_EQ(override, kept);
  }
}

TEST(ViewCameraParams, OverrideIsNotSpentWhereNoDistanceIsWritten) {
  // Setting 2 writes no depth-of-field values, so the request waits.
  float override = 250.0f;
  ComputeViewCameraParams(StraightCamera(), 0, 2, false, &override);
  EXPECT_EQ(override, 250.0f);
}

TEST(ViewCameraParams, LightShaftStrengthFollowsTheLightAngle) {
  ViewCameraInputs in = StraightCamera();
  float override = -1.0f;
  // Along the view axis: |d^3| = 1.
  ViewCameraParamValues v = ComputeViewCameraParams(in, 0, 0, false, &override);
  // Kind 0 scales |d^3| by 0.5 and puts 5 in the w word; kind 1, further down, uses 0.3 and 3.
  EXPECT_FLOAT_EQ(v.lightShaftPower[0], 0.5f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[2], 0.5f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[3], 5.0f);
  // Perpendicular to the view: no shafts, the w word stays.
  in.lightDirection[0] = 1.0f;
  in.lightDirection[2] = 0.0f;
  v = ComputeViewCameraParams(in, 1, 0, false, &override);
  EXPECT_EQ(v.lightShaftPower[0], 0.0f);
  EXPECT_EQ(v.lightShaftPower[1], 0.0f);
  EXPECT_EQ(v.lightShaftPower[2], 0.0f);
  EXPECT_FLOAT_EQ(v.lightShaftPower[3], 3.0f);
  // At 60 degrees: d = 0.5, kind 1 scales by 0.3.
  in.lightDirection[0] = std::sqrt(3.0f) / 2.0f;
  // The negative z makes the dot product with the view axis -0.5. The cube's sign is dropped, so a
  // light on the opposite side gives the same strength: 0.3 x 0.125 = 0.0375. With sqrt(3)/2 on x
  // the direction keeps unit length.
  in.lightDirection[2] = -0.5f;
  v = ComputeViewCameraParams(in, 1, 0, false, &override);
  EXPECT_NEAR(v.lightShaftPower[0], 0.3f * 0.125f, 1e-6f);
}

TEST(ViewCameraParams, LightPositionIsProjectedAndDividedByW) {
  ViewCameraInputs in = StraightCamera();
  in.eye = {10.0f, 20.0f, 30.0f, 1.0f};
  // The target moves along with the eye, so the view still runs down +z over a length of 100.
  in.target = {10.0f, 20.0f, 130.0f, 1.0f};
  // A projection that doubles w: every component comes out halved.
  in.viewProjection.m[3][3] = 2.0f;
  float override = -1.0f;
  const ViewCameraParamValues v = ComputeViewCameraParams(in, 0, 0, false, &override);
  // P = eye - L x far = (10, 20, 30 - 1000, 1).
  EXPECT_FLOAT_EQ(v.lightViewPos[0], 5.0f);
  EXPECT_FLOAT_EQ(v.lightViewPos[1], 10.0f);
  // The far plane is 1000 and w comes out as 2, so z is (30 - 1000) / 2 = -485.
  EXPECT_FLOAT_EQ(v.lightViewPos[2], -485.0f);
}

TEST(ViewCameraParams, BlurWeightsAreANormalisedGaussian) {
  float w[kLightShaftBlurTaps];
  ComputeLightShaftBlurWeights(w);
  float sum = 0.0f;
  for (float x : w) sum += x;
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  // Ratios to the first weight cancel the normalising factor and leave the bare curve exp(-0.02 x
  // i x i). For tap 15 that is exp(-4.5), about 0.011.
  EXPECT_NEAR(w[1] / w[0], std::exp(-0.02f), 1e-6f);
  EXPECT_NEAR(w[15] / w[0], std::exp(-0.02f * 225.0f), 1e-6f);
}

}  // namespace

namespace {

TEST(ViewCameraParams, TheDrawnFrameSpendsTheOverrideTheCameraCodeSet) {
  // A bare manager with no set-up: the override and exposure defaults come from its construction.
  CHXGLPfxManager pfx;
  EXPECT_EQ(pfx.focusOverride[1], -1.0f);
  EXPECT_EQ(pfx.exposure[1], 1.0f);
  SetViewFocusOverride(&pfx, 1, 42.0f);
  SetViewFocusOverride(&pfx, 2, 99.0f);  // no such view: nothing
  EXPECT_EQ(pfx.focusOverride[0], -1.0f);
  ViewCameraInputs in{};
  in.target.z = 10.0f;
  // The rest of the matrix is zero, so the eye's w and this one diagonal term are what keep the
  // projected w at 1 and the divide away from zero.
  in.eye.w = 1.0f;
  in.viewProjection.m[3][3] = 1.0f;
  // The address of the manager's own slot is passed, so spending the override writes -1 back into
  // the manager. The next call therefore sees the plain distance of 10.
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(in, 1, 1, false, &pfx.focusOverride[1]).focusDistance, 42.0f);
  EXPECT_FLOAT_EQ(ComputeViewCameraParams(in, 1, 1, false, &pfx.focusOverride[1]).focusDistance, 10.0f);
}

}  // namespace

namespace {

// Techniques that take every camera value, each first set to -1, so a
// value left alone shows.
std::vector<uint8_t> CameraParamTechnique() {
  using hxgl::test::FloatParam;
  std::vector<datawriters::SpqParam> p;
  // A value is found by its name, so these must match the names the update writes.
  for (const char* name : {"fExposure", "fEyeToAtLength", "fAperture", "fFov", "fNear", "fFar"}) {
    p.push_back(FloatParam(name, {-1.0f}));
  }
  p.push_back(FloatParam("vLightViewPos", {-1.0f, -1.0f, -1.0f}));
  p.push_back(FloatParam("vUVOffset", {-1.0f, -1.0f, -1.0f, -1.0f}));
  p.push_back(FloatParam("vLightShaftPower", {-1.0f, -1.0f, -1.0f, -1.0f}));
  return datawriters::BuildSpq(hxgl::test::SingleKindFile("PostEffectFunctorOnce", {}, p));
}

// A global, so that the capture-free lambda in SetUp can read it and a test can change the setting
// after set-up. It outlives each test, which is why SetUp puts it back to 0.
int32_t g_cameraParamLevel = 0;

class ViewCameraParamsWriteTest : public PostEffectArchiveFixture {
 protected:
  // Follows the steps of SetUpPostEffectWorld with technique files that carry the camera
  // parameters. The order matters: the archive is written before the file system starts on it, and
  // the render-target table exists before the manager takes its scene target.
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("ViewCameraParams");
    ASSERT_NE(device_, nullptr);
    datawriters::LinkDataArchiveWriter writer;
    for (int32_t k = 0; k < 3; ++k) writer.AddStored(kPostEffectTechniqueFile + k, CameraParamTechnique());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    g_cameraParamLevel = 0;
    render_->postEffectLevel = [] { return g_cameraParamLevel; };
    manager_ = CreatePostEffectManager();
    ASSERT_NE(manager_, nullptr);
    PostEffectMgr::Setup(manager_);
    ASSERT_NE(manager_->pfx.enabled, 0);
  }

  // Reads a parameter of view 0 back as floats. A missing container or name gives an empty vector,
  // which cannot equal the filled vectors the tests expect.
  std::vector<float> Read(uint32_t kind, const char* name) {
    hxgl::CPostEffectParamContainer* c = manager_->pfx.containers[0][kind];
    hxgl::S_PE_CONTAINER_ENTRY* entry = c != nullptr ? c->EntryAtPosition(c->FindParam(name)) : nullptr;
    if (entry == nullptr) return {};
    uint32_t size = 0;
    const uint8_t* value = c->GetEntryValue(entry, nullptr, nullptr, &size);
    // The size comes back in bytes, four to a float, so the vector's length shows the parameter's
    // component count too.
    std::vector<float> out(size / 4);
    std::memcpy(out.data(), value, out.size() * 4);
    return out;
  }

  // Not owned here: the base fixture's TearDown destroys the process-wide manager.
  CPostEffectManager* manager_ = nullptr;
};

TEST_F(ViewCameraParamsWriteTest, SettingTwoGivesKindZeroNoDepthOfField) {
  g_cameraParamLevel = 2;
  manager_->pfx.exposure[0] = 2.5f;
  PostEffectMgr::UpdateViewCameraParams(manager_, 0);
  EXPECT_EQ(Read(0, "fExposure"), std::vector<float>{2.5f});
  // No deferred lighting manager: a zero rectangle.
  EXPECT_EQ(Read(0, "vUVOffset"), std::vector<float>(4, 0.0f));
  // Still the -1 from the file, so the update skipped this value rather than writing a zero.
  EXPECT_EQ(Read(0, "fEyeToAtLength"), std::vector<float>{-1.0f});
  EXPECT_EQ(Read(0, "fAperture"), std::vector<float>{-1.0f});
  EXPECT_EQ(Read(0, "vLightShaftPower"), std::vector<float>(4, -1.0f));
}

TEST_F(ViewCameraParamsWriteTest, SettingZeroGivesKindZeroItsCameraAndLight) {
  PostEffectMgr::UpdateViewCameraParams(manager_, 0);
  // No drawn frame: the camera's values are 0, but they are written.
  EXPECT_EQ(Read(0, "fEyeToAtLength"), std::vector<float>{0.0f});
  EXPECT_EQ(Read(0, "fNear"), std::vector<float>{0.0f});
  // The w word is 5 for kind 0 whatever the light's angle, so it shows that the light group was
  // written even without a drawn frame.
  EXPECT_EQ(Read(0, "vLightShaftPower")[3], 5.0f);
}

TEST_F(ViewCameraParamsWriteTest, ThePlainKindTakesTheRectangleOnly) {
  manager_->pfx.activeTechnique[0] = 2;
  manager_->pfx.exposure[0] = 2.5f;
  // A positive request, which a kind that writes a focus distance would spend. Kind 2 writes none,
  // so the 30 must still be there afterwards.
  manager_->pfx.focusOverride[0] = 30.0f;
  PostEffectMgr::UpdateViewCameraParams(manager_, 0);
  EXPECT_EQ(Read(2, "vUVOffset"), std::vector<float>(4, 0.0f));
  EXPECT_NE(Read(2, "fExposure"), std::vector<float>{2.5f});
  EXPECT_EQ(Read(2, "fEyeToAtLength"), std::vector<float>{-1.0f});
  EXPECT_EQ(manager_->pfx.focusOverride[0], 30.0f);
  // The other kinds' containers are not touched.
  EXPECT_EQ(Read(0, "vUVOffset"), std::vector<float>(4, -1.0f));
}

}  // namespace
