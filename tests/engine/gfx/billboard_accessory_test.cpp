// The billboard and sprite accessories: the classes the options build,
// their parameters, the facing rules and the direction parameter.

#include "engine/gfx/billboard_accessory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "tests/engine/gfx/accessory_fixture.h"

namespace hxgl {
namespace billboard_accessory_test {

using Opts = std::vector<std::pair<std::string, uint32_t>>;

class BillboardAccessoryTest : public test::AccessoryFixture {
 protected:
  CShader* Billboard(const Opts& options) { return Build({{"Billboard", 0, options}}); }
  template <typename T>
  static T* Find(CShader* shader) {
    return dynamic_cast<T*>(shader->FindAccessory("Billboard"));
  }
  // The draw object's world matrix: uniform scale s, translation t.
  static void SetWorld(CShader* shader, float s, float tx, float ty, float tz) {
    float* bones = shader->manager->BoneRows();
    const float rows[12] = {s, 0, 0, tx, 0, s, 0, ty, 0, 0, s, tz};
    std::memcpy(bones, rows, sizeof rows);
  }
  void SetEye(float x, float y, float z) {
    camera_.eye[0] = x;
    camera_.eye[1] = y;
    camera_.eye[2] = z;
  }
  static void ExpectRows(const float* m, std::initializer_list<float> expected) {
    int k = 0;
    for (float v : expected) {
      EXPECT_NEAR(m[k], v, 1e-5) << "element " << k;
      ++k;
    }
  }
};

TEST_F(BillboardAccessoryTest, TheOptionsChooseTheClassAndItsParameters) {
  struct Case {
    Opts options;
    bool built;
    uint32_t parameters;
  };
  const Case cases[] = {
      {{{"Type", 0}}, true, 3},
      {{{"Type", 1}, {"Switch", 1}, {"S3D", 0}}, true, 3},
      {{{"Type", 1}, {"Switch", 4}, {"S3D", 0}}, true, 4},
      {{{"Type", 2}, {"Switch", 2}, {"S3D", 1}}, true, 4},
      {{{"Type", 3}, {"Switch", 1}, {"S3D", 0}}, true, 2},  // Switch is not read from Type 3 on
      {{{"Type", 8}, {"S3D", 0}}, true, 3},
      {{{"Type", 9}, {"S3D", 0}}, true, 0},
      {{{"Type", 10}, {"S3D", 0}}, false, 0},
      {{{"Switch", 1}, {"S3D", 0}}, false, 0},
      {{{"Type", 3}}, false, 0},             // S3D is read here
      {{{"Type", 1}, {"Switch", 0}}, false, 0},  // and here
  };
  for (const Case& c : cases) {
    CShader* shader = Billboard(c.options);
    ASSERT_EQ(shader != nullptr, c.built) << c.options.size();
    if (shader == nullptr) continue;
    EXPECT_EQ(shader->ownBlock != nullptr ? shader->ownBlock->entryCount : 0u, c.parameters);
  }
  // Types 4 and 5 build the same class.
  CShaderAccessory* four = Billboard({{"Type", 4}, {"S3D", 0}})->FindAccessory("Billboard");
  CShaderAccessory* five = Billboard({{"Type", 5}, {"S3D", 1}})->FindAccessory("Billboard");
  EXPECT_EQ(typeid(*four), typeid(CBillboardShadowAccessoryImplement));
  EXPECT_EQ(typeid(*five), typeid(*four));
  EXPECT_TRUE(static_cast<CBillboardAccessory*>(five)->s3d);
}

TEST_F(BillboardAccessoryTest, ABillboardTurnsAboutItsOwnUpAxisTowardsTheCamera) {
  CShader* shader = Billboard({{"Type", 1}, {"Switch", 1}, {"S3D", 0}});
  auto* bb = Find<CBillboardAccessoryImplement>(shader);
  ASSERT_NE(bb, nullptr);
  ShaderRegisterBlock* block = shader->ownBlock;
  // Only the first three rows of each matrix are bound.
  EXPECT_EQ(block->Entry(bb->Index(0))->data, bb->localToWorld);
  EXPECT_EQ(block->Entry(bb->Index(0))->dataBytes, 48u);
  SetWorld(shader, 2.0f, 1.0f, 2.0f, 3.0f);
  SetEye(10.0f, 5.0f, 0.0f);  // target at the origin
  block->dirty = 0;
  bb->Apply(shader);
  // Facing +x: X = up x (eye - target) = -z, Z = X x Y = +x; rows scaled by 2.
  ExpectRows(bb->localToWorld, {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1});
  ExpectRows(bb->localToProjection, {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_NE(block->dirty & (uint64_t{1} << bb->Index(0)), 0u);
  EXPECT_EQ(block->Entry(bb->Index(0))->dirtyCount, 3u);
  // Switch 1 turns the facing pair (1, 0) a quarter: (p, -p, q) = (0, 0, 1).
  const std::vector<float> dir = Vec(block, bb->DirIndex());
  EXPECT_NEAR(dir[0], 0.0f, 1e-6);
  EXPECT_NEAR(dir[2], 1.0f, 1e-6);
  // Nothing is computed while no bound shader reads the matrices.
  block->bound = 0;
  SetEye(0.0f, 0.0f, 10.0f);
  bb->Apply(shader);
  EXPECT_NEAR(bb->localToWorld[2], -2.0f, 1e-6);
}

TEST_F(BillboardAccessoryTest, SwitchFourTurnsByItsStep) {
  struct Case {
    float stepW;
    float p, q;
  };
  const float h = 0.70710677f;
  // Facing pair (f, g) = (1, 0).
  for (const Case c : {Case{3.0f, 1.0f, 0.0f}, Case{2.0f, 0.0f, 1.0f}, Case{4.0f, -h, h},
                       Case{h, -0.9238795f, 0.38268343f}}) {
    CShader* shader = Billboard({{"Type", 1}, {"Switch", 4}, {"S3D", 0}});
    auto* bb = Find<CBillboardAccessoryImplement>(shader);
    ShaderRegisterBlock* block = shader->ownBlock;
    EXPECT_EQ(Vec(block, bb->DirIndex() + 1), (std::vector<float>{3, 3, 3, 3}));
    SetVec(block, bb->DirIndex() + 1, 3.0f, 3.0f, 3.0f, c.stepW);
    SetWorld(shader, 1.0f, 0.0f, 0.0f, 0.0f);
    SetEye(10.0f, 0.0f, 0.0f);
    bb->Apply(shader);
    const std::vector<float> dir = Vec(block, bb->DirIndex());
    EXPECT_NEAR(dir[0], c.p, 1e-6) << c.stepW;
    EXPECT_NEAR(dir[1], -c.p, 1e-6) << c.stepW;
    EXPECT_NEAR(dir[2], c.q, 1e-6) << c.stepW;
  }
  float out[3];
  BillboardDirection(4, 0.0f, 1.0f, nullptr, out);  // no step value: unrotated
  EXPECT_EQ(out[2], 1.0f);
}

TEST_F(BillboardAccessoryTest, TheSpriteFacesTheCameraAndScalesByItsProjection) {
  CShader* shader = Billboard({{"Type", 0}});
  auto* sprite = Find<CSpriteAccessoryImplement>(shader);
  ASSERT_NE(sprite, nullptr);
  ShaderRegisterBlock* block = shader->ownBlock;
  EXPECT_EQ(Vec(block, CBillboardUseW2VParamAccessoryImplement::BbScl), (std::vector<float>{1, 1, 1, 1}));
  // A camera turned a quarter about y, standing away from the origin.
  const float view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 5, 6, 1};
  std::memcpy(camera_.worldToView, view, sizeof view);
  camera_.viewToProjection[0] = 1.5f;
  camera_.viewToProjection[5] = 2.0f;
  camera_.viewToProjection[10] = 1.01f;
  camera_.viewToProjection[11] = 1.0f;
  camera_.worldToProjection[12] = 7.0f;
  SetWorld(shader, 3.0f, 0.0f, 0.0f, 0.0f);
  sprite->Apply(shader);
  // The camera's axes, scaled; the camera's translation stays out.
  ExpectRows(sprite->localToWorld, {0, 0, 3, 0, 0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_FLOAT_EQ(sprite->localToProjection[12], 7.0f);  // with the camera's view-projection
  const std::vector<float> scale = Vec(block, CBillboardUseW2VParamAccessoryImplement::BbScl);
  EXPECT_FLOAT_EQ(scale[0], 4.5f);
  EXPECT_FLOAT_EQ(scale[1], 6.0f);
  EXPECT_FLOAT_EQ(scale[2], 3.03f);
  EXPECT_FLOAT_EQ(scale[3], 1.0f);
  // With S3D on, a stereoscopic camera takes the current one's place.
  CShader* stereo = Billboard({{"Type", 0}, {"Switch", 0}, {"S3D", 1}});
  S_SHADER_SCENE_CAMERA other = camera_;
  other.viewToProjection[0] = 0.5f;
  StereoViewCamera() = &other;
  Find<CSpriteAccessoryImplement>(stereo)->Apply(stereo);
  sprite->Apply(shader);
  StereoViewCamera() = nullptr;
  EXPECT_FLOAT_EQ(Vec(stereo->ownBlock, CBillboardUseW2VParamAccessoryImplement::BbScl)[0], 1.5f);
  EXPECT_FLOAT_EQ(Vec(block, CBillboardUseW2VParamAccessoryImplement::BbScl)[0], 4.5f);
}

TEST_F(BillboardAccessoryTest, EyeOrientHandsOverTheEyeAndTheUpAxis) {
  CShader* shader = Billboard({{"Type", 2}, {"Switch", 1}, {"S3D", 0}});
  auto* eye = Find<CEyeOrientBillboardAccessoryImplement>(shader);
  ASSERT_NE(eye, nullptr);
  ShaderRegisterBlock* block = shader->ownBlock;
  EXPECT_EQ(Vec(block, eye->Index(1)), (std::vector<float>{0, 1, 0, 0}));
  SetWorld(shader, 2.0f, 0.0f, 0.0f, 0.0f);
  SetEye(1.0f, 2.0f, 3.0f);
  eye->Apply(shader);
  EXPECT_EQ(Vec(block, eye->Index(0)), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(Vec(block, eye->Index(1)), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(Vec(block, eye->Index(2)), (std::vector<float>{2, 2, 2, 0}));
  // The direction starts from (0, 1): switch 1 gives (-1, 1, 0).
  EXPECT_EQ(Vec(block, eye->Index(3)), (std::vector<float>{-1, 1, 0, 0}));
}

TEST_F(BillboardAccessoryTest, ShadowBillboardsFaceTheLight) {
  struct Case {
    const char* name;
    float viewProjection[16];
    float facing[3];
  };
  // A parallel light looking along +z; a perspective light at (0, 0, -10)
  // looking along +z (the object at the origin in front of it).
  const Case cases[] = {
      {"parallel", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, -1}},
      {"perspective", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 9, 10}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    CShader* shader = Billboard({{"Type", 4}, {"S3D", 0}});
    auto* bb = Find<CBillboardShadowAccessoryImplement>(shader);
    shader->manager->SetWorldToProjection(c.viewProjection);
    SetWorld(shader, 1.0f, 0.0f, 0.0f, 0.0f);
    bb->Apply(shader);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bb->localToWorld[8 + k], c.facing[k], 1e-5) << c.name << k;
    EXPECT_NEAR(bb->localToWorld[5], 1.0f, 1e-6) << c.name;  // the up axis is kept
    for (float v : bb->localToProjection) EXPECT_TRUE(std::isfinite(v)) << c.name;
  }
}

}  // namespace billboard_accessory_test
}  // namespace hxgl
