// Scenes and scene contexts: attaching and detaching, switching between
// ordinary and additive light sets, ambient colours, spot cones, draw
// targets and the resolution of named meshes to scene nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/fast_trig.h"
#include "engine/scene/model_data.h"
#include "engine/scene/scene.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

// Capacity words.
constexpr uint32_t kSceneOneDirAmbient = 0x1u | kSceneAmbientBit;
// Each light kind has four bits of the word, lowest kind first, so 0x20 means two lights of the
// second kind. They come back as entry 1 of the counts that ManagerLights returns.
constexpr uint32_t kSceneTwoPoint = 0x20u;

// Each test starts with a scene and two unattached contexts: base_ is ordinary with one
// directional light, extra_ is additive with two point lights. The fixture holds one reference to
// each, which is why the tests expect a context's count to return to 1 after a detach.
class SceneTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    manager_ = CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    scene_ = CScene::Create(nullptr, device_);
    ASSERT_NE(scene_, nullptr);
    base_ = CSceneContext::Create(nullptr, kSceneOneDirAmbient);
    extra_ = CSceneContext::Create(nullptr, kSceneTwoPoint | kSceneAmbientBit);
    ASSERT_NE(base_, nullptr);
    ASSERT_NE(extra_, nullptr);
    // The capacity given to Create says how many lights there is room for, the use word how many
    // are in use. It is assigned before SetSceneAmbient because a plain assignment afterwards
    // would wipe out whatever that call records in the word.
    base_->useWord = 0x1u;
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
    SetSceneAmbient(base_, grey);
    extra_->useWord = 0x20u;
    extra_->SetKind(SCENE_CONTEXT_ADDITIVE);
    // Red differs from the grey of 0.25, so the sum of both sets, 0.75, cannot be mistaken for
    // either ambient alone.
    const float red[4] = {0.5f, 0, 0, 0};
    SetSceneAmbient(extra_, red);
    camera_.Setup({0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.0f, 1, 100, 1, 1);
  }
  // GoogleTest runs TearDown even when an assertion in SetUp has failed, so some of these pointers
  // may still be null. The releases come before the base TearDown, while the device fixture is
  // still up.
  void TearDown() override {
    if (scene_ != nullptr) scene_->Release();
    if (base_ != nullptr) base_->Release();
    if (extra_ != nullptr) extra_->Release();
    if (manager_ != nullptr) manager_->Release();
    GfxDeviceTest::TearDown();
  }
  // Scene plus extra lights of each kind, as the manager sees them.
  std::vector<uint32_t> ManagerLights() {
    // Asking for 99 of each kind keeps the request from being the limit, so the result reflects
    // the lights the manager knows of.
    const uint32_t many[4] = {99, 99, 99, 99};
    uint32_t out[4] = {};
    manager_->FindLightCaps(many, out);
    return {out[0], out[1], out[2], out[3]};
  }

  CShaderStateManager* manager_ = nullptr;
  CScene* scene_ = nullptr;
  CSceneContext* base_ = nullptr;
  CSceneContext* extra_ = nullptr;
  CCamera camera_;
};

TEST_F(SceneTest, AttachOnceThenDetachReleasesEverything) {
  EXPECT_FALSE(AttachSceneContext(scene_, &camera_.params, nullptr, nullptr));
  EXPECT_FALSE(AttachSceneContext(scene_, &camera_.params, nullptr, extra_));  // additive
  // The manager's count is compared with this starting value, since other holders may already have
  // references to it.
  const int32_t managerRefs = manager_->GetRefCount();
  ASSERT_TRUE(AttachSceneContext(scene_, &camera_.params, nullptr, base_));
  EXPECT_EQ(base_->GetRefCount(), 2);
  EXPECT_EQ(manager_->GetRefCount(), managerRefs + 1);
  // The manager points at the scene's own light state, not at a copy, so later changes to that
  // state reach it without a new attach.
  EXPECT_EQ(manager_->Scene(), &scene_->lightState);
  EXPECT_EQ(scene_->lightState.lightCounts[0], 1u);
  EXPECT_EQ(scene_->lightState.ambient[0], 0.25f);
  // The camera stands at z = 10 and looks at the origin, so the world origin lies at z = -10 in
  // view space. Element 14 is the z of the translation row.
  EXPECT_EQ(scene_->shaderCamera.worldToView[14], -10.0f);
  EXPECT_EQ(std::memcmp(scene_->shaderCamera.viewToProjection, &camera_.params.projection, 64), 0);
  // Two zeroed matrices would also pass the byte comparison above; this rules that out.
  EXPECT_NE(scene_->shaderCamera.viewToProjection[0], 0.0f);
  EXPECT_EQ(scene_->shaderCamera.target[3], 1.0f);
  EXPECT_EQ(scene_->redraw, 1u);

  CSceneContext* other = CSceneContext::Create(nullptr, 0x1u);
  ASSERT_NE(other, nullptr);
  // A second context is refused while one is attached, and the refusal leaves the first in place.
  EXPECT_FALSE(AttachSceneContext(scene_, &camera_.params, nullptr, other));
  EXPECT_EQ(scene_->attached, base_);
  other->Release();

  DetachSceneContext(scene_);
  EXPECT_EQ(scene_->attached, nullptr);
  EXPECT_EQ(base_->GetRefCount(), 1);
  EXPECT_EQ(manager_->GetRefCount(), managerRefs);
}

TEST_F(SceneTest, AdditiveSwitchAndBackRemovesOnlyTheAdditiveLights) {
  ASSERT_TRUE(AttachSceneContext(scene_, &camera_.params, nullptr, base_));
  SetSceneContext(scene_, base_);  // the current one: nothing
  EXPECT_EQ(ManagerLights(), (std::vector<uint32_t>{1, 0, 0, 0}));
  // An additive set is laid over the attached one: its two point lights join the one directional
  // light, and the ambients add up to 0.25 + 0.5 = 0.75.
  SetSceneContext(scene_, extra_);
  EXPECT_EQ(scene_->current, extra_);
  EXPECT_EQ(ManagerLights(), (std::vector<uint32_t>{1, 2, 0, 0}));
  EXPECT_FLOAT_EQ(scene_->lightState.ambient[0], 0.75f);
  SetSceneContext(scene_, base_);
  EXPECT_EQ(scene_->current, base_);
  EXPECT_EQ(ManagerLights(), (std::vector<uint32_t>{1, 0, 0, 0}));
  EXPECT_FLOAT_EQ(scene_->lightState.ambient[0], 0.25f);
  // Detaching with an additive set current takes its lights away too.
  SetSceneContext(scene_, extra_);
  DetachSceneContext(scene_);
  // The two point lights are gone, while the directional light of the base set is still counted
  // after the detach.
  EXPECT_EQ(ManagerLights(), (std::vector<uint32_t>{1, 0, 0, 0}));
  EXPECT_EQ(extra_->GetRefCount(), 1);
}

TEST_F(SceneTest, AmbientNeedsCapacityAndSpotConesUseTheFastCosine) {
  CSceneContext* plain = CSceneContext::Create(nullptr, 0x100u);
  ASSERT_NE(plain, nullptr);
  const float colour[4] = {1, 1, 1, 1};
  // The capacity word lacks the ambient bit, so the call is ignored: the use word stays 0 and the
  // built state has a black ambient.
  SetSceneAmbient(plain, colour);
  EXPECT_EQ(plain->useWord, 0u);
  S_SHADER_SCENE state;
  plain->useWord = 0xF00u;  // more spot lights in use than there is room for
  BuildLightState(&state, plain);
  // The use word asks for 15 spot lights, but the count is cut to the capacity of one.
  EXPECT_EQ(state.lightCounts[2], 1u);
  EXPECT_EQ(state.ambient[0], 0.0f);

  float* spot = plain->Lights(2);
  ASSERT_NE(spot, nullptr);
  const float outer = 60.0f * 3.14159265f / 180.0f;
  const float inner = 30.0f * 3.14159265f / 180.0f;
  SetSpotLightCone(spot, outer, inner);
  // The cone angles are full angles, so the cosines are taken at 15 and 30 degrees: 1 / (0.966 -
  // 0.866) is about 10. Exact comparison works because the expected value goes through FastCos as
  // well; std::cos could differ in the last digits.
  const float d = 1.0f / (FastCos(inner * 0.5f) - FastCos(outer * 0.5f));
  EXPECT_EQ(spot[23], d);
  EXPECT_EQ(spot[20], FastCos(inner * 0.5f) * d);
  EXPECT_EQ(spot[21], outer);
  EXPECT_EQ(spot[22], inner);

  // Equal angles leave no band to fade over: the edge is hard at the
  // angle, and every term stays finite.
  for (const float degrees : {0.0f, 30.0f, 60.0f}) {
    // With both angles equal the cosine difference is 0, and a plain reciprocal would be infinite.
    const float a = degrees * 3.14159265f / 180.0f;
    SetSpotLightCone(spot, a, a);
    for (uint32_t i = 20; i < 24; ++i) EXPECT_TRUE(std::isfinite(spot[i])) << degrees << " term " << i;
    EXPECT_GE(spot[23], 1000.0f) << degrees << ": a band of at most 1/1000 in cosine";
    EXPECT_EQ(spot[20], FastCos(a * 0.5f) * spot[23]) << degrees;
    EXPECT_EQ(spot[21], a);
    EXPECT_EQ(spot[22], a);
  }
  plain->Release();
}

class SceneTestTarget : public ISceneDrawTarget {
 public:
  // A non-null argument makes the begin fail, which lets a test choose the outcome per call.
  // Failed attempts are counted too.
  bool Begin(CDX9GraphicsDevice*, void* argument) override {
    ++begins;
    return argument == nullptr;
  }
  void End(CDX9GraphicsDevice*) override { ++ends; }
  void Destroy() override { ++destroyed; }
  int begins = 0, ends = 0, destroyed = 0;
};

TEST_F(SceneTest, DrawTargetsBeginOnceAndEndAtTheLastUnbind) {
  SceneTestTarget target;
  ISceneDrawTarget* slot = nullptr;
  target.backPointer = &slot;
  int refused = 1;
  EXPECT_FALSE(BindSceneDrawTarget(scene_, &target, &refused));  // its begin fails
  EXPECT_EQ(target.useCount, 0);
  ASSERT_TRUE(BindSceneDrawTarget(scene_, &target, nullptr));
  EXPECT_EQ(slot, &target);
  // One reference is the target's own from construction, the other is the scene's while it is
  // bound.
  EXPECT_EQ(target.refCount, 2);
  EXPECT_EQ(scene_->boundWord, -1);
  EXPECT_FALSE(BindSceneDrawTarget(scene_, &target, nullptr));
  UnbindSceneDrawTarget(scene_);
  EXPECT_EQ(target.ends, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(target.refCount, 1);
  EXPECT_EQ(target.destroyed, 0);
  EXPECT_EQ(scene_->boundWord, 0);
  UnbindSceneDrawTarget(scene_);  // nothing bound: nothing
  EXPECT_EQ(target.ends, 1);
}

struct SceneTestMiss {
  CScene* scene;
  uint32_t calls = 0;
  uint32_t lastKind = 99;
};

void SceneTestAddNode(uint32_t hash, uint32_t kind, void* argument) {
  auto* miss = static_cast<SceneTestMiss*>(argument);
  ++miss->calls;
  miss->lastKind = kind;
  // Registers the missing name in slot 200 during the callback, so the resolver has to look at the
  // table again afterwards to find it.
  miss->scene->nodeIds[200] = hash;
}

TEST_F(SceneTest, NamedMeshesFindTheFirstNodeOrAskTheMissCallback) {
  datawriters::M1gFile file = datawriters::SampleM1g();
  file.geometry->groups[0].meshes.push_back({"arm", 0, 0, 1, 0, {0}});
  const std::vector<uint8_t> bytes = datawriters::BuildM1g(file);
  CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CModelData* model = CModelData::CreateFromStream(&stream, device_, nullptr, nullptr);
  ASSERT_NE(model, nullptr);
  scene_->nodeIds[3] = HashModelName("body");
  // The same hash sits in slots 3 and 7; the lower slot must win.
  scene_->nodeIds[7] = HashModelName("body");
  // No objects are bound: the result is false, the slots are stored.
  EXPECT_FALSE(ResolveNodeIds(scene_, model));
  EXPECT_EQ(model->GetGroup(0)->meshes[0].sceneNode, 3);
  EXPECT_EQ(model->GetGroup(0)->meshes[1].sceneNode, kSceneNodeUnresolved);

  SceneTestMiss miss{scene_};
  scene_->nodeMiss = SceneTestAddNode;
  scene_->nodeMissArgument = &miss;
  EXPECT_FALSE(ResolveNodeIds(scene_, model));
  // "body" already has its node, so the callback is asked about "arm" alone. The starting value of
  // 99 in lastKind shows that the 0 was really passed in.
  EXPECT_EQ(miss.calls, 1u);
  EXPECT_EQ(miss.lastKind, 0u);
  EXPECT_EQ(model->GetGroup(0)->meshes[1].sceneNode, 200);

  SetSceneNodeObject(scene_, nullptr, 256);  // ignored
  SetSceneNodeObject(scene_, nullptr, 3);
  EXPECT_EQ(scene_->nodeObjects[3], nullptr);
  model->Release();
}

}  // namespace
}  // namespace hxgl::test
