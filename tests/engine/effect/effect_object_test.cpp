/*
 * Drives effect objects through their life: built from loaded data, advanced, faded, rewound, sent
 * events and released. Each test describes a file in memory, loads it through the fixture and
 * creates objects from it; calls made on the object pass down to its groups and their emitters,
 * and the outcome is mostly read back from group fields or an emitter's particle set. A test
 * releases its own objects, and the fixture then releases the data and expects no block left.
 */
#include "engine/effect/effect_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/effect.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_services.h"
#include "engine/effect/particle_effect.h"
#include "engine/gfx/dx9_tex_context.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl {
namespace {

class EffectObjectTest : public ::testing::Test {
 protected:
  // Only the loaded data is released here. An object the test body forgot to release shows up as a
  // live block.
  void TearDown() override {
    for (CEffectData* data : data_) data->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }
  // The fixture keeps the reference, so a test must not release the data itself. A failed load
  // returns null and is not recorded.
  CEffectData* Data(const datawriters::Xf1gFile& file) {
    CEffectData* data = test::LoadEffectFile(file, &allocator_);
    if (data != nullptr) data_.push_back(data);
    return data;
  }
  // The cast is unchecked: both indices must exist and the emitter must be a particle effect.
  static ParticleSet* SetOf(CEffectObject* object, uint32_t group, uint32_t emitter) {
    return static_cast<CParticleEffect*>(object->GetGroup(group)->GetEmitter(emitter))->GetParticleSet();
  }
  TestAllocator allocator_;
  std::vector<CEffectData*> data_;
};

// A linear fade's elapsed time shows the time each emitter step was given.
datawriters::Xf1gEmitter ObjectTestFadingEmitter() {
  datawriters::Xf1gEmitter emitter;
  emitter.set.fadeMode = 1;
  emitter.set.fadeDuration = 10.0f;
  return emitter;
}

TEST_F(EffectObjectTest, TheStartDelayHoldsTheEmittersBack) {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].startDelay = 0.5f;
  file.groups[0].emitters.push_back(ObjectTestFadingEmitter());
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  // The fade is begun before the first step, so the set is ready to count time while the group is
  // still waiting; an elapsed time of zero then proves that no step reached it.
  object->BeginFade();
  ParticleSet* set = SetOf(object, 0, 0);
  ASSERT_EQ(set->FadeActive, 1);
  EXPECT_EQ(set->FadeElapsed, 0.0f);
  CEffectContainer* group = object->GetGroup(0);
  // The group clock reads 0.2, 0.4 and 0.6 after the three steps, so only the third passes the
  // delay of 0.5.
  for (int step = 1; step <= 3; ++step) {
    object->Advance(0.2f);
    EXPECT_EQ((group->stateFlags & kEffectGroupStarted) != 0, step == 3) << step;
    // The step that crosses the delay is handed on whole: the emitter gets 0.2, not just the 0.1
    // that lies beyond the delay.
    EXPECT_EQ(set->FadeElapsed, step == 3 ? 0.2f : 0.0f) << step;
  }
  // The group's own clock includes the waiting time. Adding 0.2 three times is not exact in
  // floats, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(group->elapsed, 0.6f);
  object->Rewind();
  EXPECT_EQ(group->elapsed, 0.0f);
  EXPECT_EQ(group->stateFlags & kEffectGroupStarted, 0u);
  EXPECT_EQ(set->FadeActive, 0);  // the emitter's set was reset
  object->Release();
}

// The object's controls fan out to every group, not just the first: a
// later group left unmoved or unrewound would play from a stale frame.
TEST_F(EffectObjectTest, ControlsReachEveryGroup) {
  datawriters::Xf1gFile file;
  file.groups.resize(3);
  for (auto& group : file.groups) group.emitters.push_back(ObjectTestFadingEmitter());
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetGroupCount(), 3u);
  S_MATRIX44 moved{};
  for (int i = 0; i < 4; ++i) moved.m[i][i] = 1.0f;
  // Row 3 holds the translation, so this is an identity matrix moved by -2 along y.
  moved.m[3][1] = -2.0f;
  object->SetMatrix(moved);
  object->BeginFade();
  // A quarter second is exact in binary, which allows the plain equality checks below.
  object->Advance(0.25f);
  for (uint32_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    CEffectContainer* group = object->GetGroup(g);
    EXPECT_EQ(group->world.m[3][1], -2.0f);
    EXPECT_EQ(group->world.m[2][2], 1.0f);
    EXPECT_EQ(group->elapsed, 0.25f);
    EXPECT_NE(group->stateFlags & kEffectGroupStarted, 0u);
    EXPECT_EQ(SetOf(object, g, 0)->FadeActive, 1);
  }
  object->Rewind();
  for (uint32_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    CEffectContainer* group = object->GetGroup(g);
    EXPECT_EQ(group->elapsed, 0.0f);
    EXPECT_EQ(group->stateFlags & kEffectGroupStarted, 0u);
    EXPECT_NE(group->stateFlags & kEffectGroupPlaying, 0u);  // only the started bit goes
    EXPECT_EQ(SetOf(object, g, 0)->FadeActive, 0);
    EXPECT_EQ(group->world.m[3][1], -2.0f);  // the placement stays
  }
  object->Release();
}

TEST_F(EffectObjectTest, IsFinished) {
  const datawriters::Xf1gFile file = test::EffectFileOf({1});
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  CEffectContainer* group = object->GetGroup(0);
  CEffect* emitter = group->GetEmitter(0);
  // A group that is not playing is finished whatever its clock says. A positive lifetime ends once
  // elapsed reaches it, equality included, and until then having nothing alive does not matter. A
  // negative lifetime means endless, and the answer then depends on the emitters.
  const struct Case {
    const char* name;
    uint32_t state;
    float lifetime, elapsed;
    bool active, finished;
  } cases[] = {
      {"not playing", 0, 5.0f, 0.0f, true, true},
      {"lifetime reached exactly", kEffectGroupPlaying, 1.5f, 1.5f, true, true},
      {"lifetime ahead", kEffectGroupPlaying, 1.5f, 1.0f, true, false},
      {"endless, nothing alive", kEffectGroupPlaying, -1.0f, 9.0f, true, true},
      {"endless, emitters inactive", kEffectGroupPlaying, -1.0f, 9.0f, false, true},
  };
  // The same group is reused, so every pass sets all four inputs and nothing carries over from the
  // case before.
  for (const Case& c : cases) {
    group->stateFlags = c.state;
    group->lifetime = c.lifetime;
    group->elapsed = c.elapsed;
    emitter->SetActive(c.active);
    EXPECT_EQ(group->IsFinished(), c.finished) << c.name;
  }
  object->Release();

  object = CEffectObject::Create(&allocator_, Data(test::EffectFileOf({0})), nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->GetGroup(0)->IsFinished()) << "no emitters";
  object->Release();
}

TEST_F(EffectObjectTest, AFailedBuildLeavesNothing) {
  datawriters::Xf1gFile file = test::EffectFileOf({1, 2});
  CEffectData* good = Data(file);
  // The refused kind sits in the very last emitter, so the build fails with the earlier emitters
  // already made and needing to be undone.
  file.groups[1].emitters[1].kind = 2;
  CEffectData* kindTwo = Data(file);
  // The loader accepts this kind; it is creating the object that fails.
  ASSERT_NE(kindTwo, nullptr);
  // Taken after both files are loaded, so any difference later comes from the object alone.
  const int32_t dataBlocks = allocator_.LiveBlocks();
  EXPECT_EQ(CEffectObject::Create(&allocator_, kindTwo, nullptr), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), dataBlocks);
  EXPECT_EQ(CEffectObject::Create(&allocator_, nullptr, nullptr), nullptr);
  // Object, two emitter arrays, three emitters.
  for (int32_t k = 1; k <= 6; ++k) {
    // Refuses the k-th allocation from here on, so each pass breaks the build one step later and
    // checks that everything before it was given back.
    allocator_.RefuseAllocation(k);
    EXPECT_EQ(CEffectObject::Create(&allocator_, good, nullptr), nullptr) << k;
    EXPECT_EQ(allocator_.LiveBlocks(), dataBlocks) << k;
  }
  // Success with the seventh refused shows that a build makes no more than six allocations. If the
  // object gains another block, both this number and the loop bound must grow.
  allocator_.RefuseAllocation(7);
  CEffectObject* object = CEffectObject::Create(&allocator_, good, nullptr);
  ASSERT_NE(object, nullptr);
  allocator_.RefuseAllocation(0);
  object->Release();
}

TEST_F(EffectObjectTest, ObjectsOfOneImageKeepTheirOwnCopies) {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.push_back(ObjectTestFadingEmitter());
  CEffectData* data = Data(file);
  CEffectObject* a = CEffectObject::Create(&allocator_, data, nullptr);
  CEffectObject* b = CEffectObject::Create(&allocator_, data, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ParticleSet* setA = SetOf(a, 0, 0);
  ParticleSet* setB = SetOf(b, 0, 0);
  EXPECT_NE(setA, setB);
  // The owner differs between the copies: each set must point back to the emitter of its own
  // object.
  EXPECT_EQ(setA->Owner, a->GetGroup(0)->GetEmitter(0));
  EXPECT_EQ(setB->Owner, b->GetGroup(0)->GetEmitter(0));
  a->BeginFade();
  a->Advance(1.0f);
  EXPECT_EQ(setA->FadeElapsed, 1.0f);
  // Fading and advancing the first object must leave the second one's set as it was loaded.
  EXPECT_EQ(setB->FadeActive, 0);
  EXPECT_EQ(setB->FadeElapsed, 0.0f);
  a->Release();
  b->Release();

  // A file without groups still gives a working object, not a null one.
  CEffectObject* empty = CEffectObject::Create(&allocator_, Data({}), nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetGroupCount(), 0u);
  empty->Advance(1.0f);
  empty->SendToFirstEmitter(0, nullptr, 1, 2);  // past the group count: nothing
  empty->Release();
}

// The body is empty because the tests only compare its address; it is never meant to run.
void ObjectTestMotionCallback(ParticleGroup*, Particle*, float) {}

// The callback reaches the first particle group of the group's first
// emitter as the function the particle group runs, with its two words.
TEST_F(EffectObjectTest, TheMotionCallbackReachesTheFirstEmittersParticleGroup) {
  datawriters::Xf1gFile file;
  file.groups.resize(2);
  for (datawriters::Xf1gGroup& group : file.groups) {
    for (int e = 0; e < 2; ++e) {
      datawriters::Xf1gEmitter emitter;
      // Every emitter gets a particle group, so a callback delivered to the wrong place would be
      // seen there.
      emitter.set = test::SetOfGroups({test::QuadGroupOf(4)});
      group.emitters.push_back(emitter);
    }
  }
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  object->SendToFirstEmitter(1, ObjectTestMotionCallback, 0x55, 0x66);
  const ParticleGroup* reached = ParticleSet::Group(SetOf(object, 1, 0), 0);
  EXPECT_EQ(reached->MotionCallback, &ObjectTestMotionCallback);
  EXPECT_EQ(reached->MotionCallbackArgs[0], 0x55u);
  EXPECT_EQ(reached->MotionCallbackArgs[1], 0x66u);
  for (uint32_t g = 0; g < 2; ++g) {
    for (uint32_t e = 0; e < 2; ++e) {
      // Skips the one emitter that was addressed; the other three must be untouched.
      if (g == 1 && e == 0) continue;
      EXPECT_EQ(ParticleSet::Group(SetOf(object, g, e), 0)->MotionCallback, nullptr) << g << "/" << e;
    }
  }
  object->SendToFirstEmitter(2, ObjectTestMotionCallback, 1, 2);  // past the group count: nothing
  object->Release();
}

// A linear fade that runs out with nothing alive ends and stops the
// emitter; a proportional one falls by three time constants per duration.
TEST_F(EffectObjectTest, FadesEndAndStopTheEmitter) {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.push_back(ObjectTestFadingEmitter());
  datawriters::Xf1gEmitter proportional = ObjectTestFadingEmitter();
  proportional.set.fadeMode = 2;
  file.groups[0].emitters.push_back(proportional);
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  CEffect* linear = object->GetGroup(0)->GetEmitter(0);
  // This touches the linear emitter only; the proportional one enters the fade at full level.
  linear->SetFadeFactor(0.25f);
  object->BeginFade();
  ParticleSet* set = SetOf(object, 0, 0);
  // The level is turned back into time on the ten-second fade: (1 - 0.25) * 10 = 7.5.
  EXPECT_EQ(set->FadeElapsed, 7.5f);  // a fade begun at a reduced level continues from it
  // Setting the level during a fade moves its clock as well: (1 - 0.5) * 10 = 5.
  linear->SetFadeFactor(0.5f);
  EXPECT_EQ(set->FadeElapsed, 5.0f);
  object->BeginFade();  // a second time changes nothing
  EXPECT_EQ(set->FadeElapsed, 5.0f);
  // Elapsed goes from 5 to 6, leaving 1 - 6 / 10 = 0.4.
  object->Advance(1.0f);
  EXPECT_EQ(set->FadeFactor, 0.4f);
  EXPECT_TRUE(linear->IsActive());
  // Elapsed reaches the full ten seconds. With no particles alive, the fade switches itself off
  // and the emitter becomes inactive.
  object->Advance(4.0f);
  EXPECT_EQ(set->FadeFactor, 0.0f);
  EXPECT_EQ(set->FadeActive, 0);
  EXPECT_FALSE(linear->IsActive());
  // Each step multiplies the level by 1 - 3 * step / duration: 0.7 for the one-second step, then
  // -0.2 for the four-second one. The result therefore depends on how the time is cut into steps.
  EXPECT_FLOAT_EQ(SetOf(object, 0, 1)->FadeFactor, 1.0f * (1 - 3.0f / 10.0f) * (1 - 12.0f / 10.0f));
  object->Release();
}

TEST_F(EffectObjectTest, EmitterEventsAndControl) {
  datawriters::Xf1gFile file = test::EffectFileOf({1, 1});
  file.groups[1].emitters[0].time = 3.0f;
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  CEffect* emitter = object->GetGroup(1)->GetEmitter(0);
  // The starting time comes from the file, not from zero.
  EXPECT_EQ(emitter->GetTime(), 3.0f);
  emitter->HandleEvent(0x8000, 0);  // SetActive(false)
  EXPECT_FALSE(emitter->IsActive());
  emitter->HandleEvent(0x8000, 1);
  EXPECT_TRUE(emitter->IsActive());
  emitter->HandleEvent(0x8001, 0);  // Reset
  EXPECT_EQ(emitter->GetTime(), 0.0f);
  // With bit 15 set, this same event and argument would switch the emitter off, so staying active
  // proves that it was ignored.
  emitter->HandleEvent(0x0000, 0);  // bit 15 clear: ignored
  EXPECT_TRUE(emitter->IsActive());
  // Bit 15 is set here too, so that bit alone does not make an event the emitter's own; the high
  // bits count as well.
  emitter->HandleEvent(0xFF009100u, 0);  // a list selector: not the emitter's own
  EXPECT_TRUE(emitter->IsActive());

  S_MATRIX44 moved{};
  for (int i = 0; i < 4; ++i) moved.m[i][i] = 1.0f;
  moved.m[3][0] = 5.0f;
  object->SetMatrix(moved);
  EXPECT_EQ(object->GetGroup(1)->world.m[3][0], 5.0f);
  // Nothing is expected of these calls except that they return.
  object->SetParam0(1.0f);
  object->SetParam1(2.0f);
  object->GetGroup(0)->ClearParams();
  object->GetGroup(0)->SendPointerPair(1, &moved, &moved);

  const EffectServices* services = GetEffectObjectChannelServices();
  ASSERT_NE(services->advanceClock, nullptr);
  // The service takes the object and steps it just as a direct advance would; the group's clock
  // stood at zero until now.
  services->advanceClock(object, 0.25f);
  EXPECT_EQ(object->GetGroup(0)->elapsed, 0.25f);

  CEffectObject* other = CEffectObject::Create(&allocator_, data_.back(), nullptr);
  CEffectObject* third = CEffectObject::Create(&allocator_, data_.back(), nullptr);
  // The three objects are chained by hand, in both directions, with the one to be released in the
  // middle.
  object->next = other;
  other->previous = object;
  other->next = third;
  third->previous = other;
  other->Release();  // unlinks itself
  EXPECT_EQ(object->next, third);
  EXPECT_EQ(third->previous, object);
  third->Release();
  object->Release();
}

TEST_F(EffectObjectTest, TextureContextReference) {
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(test::EffectFileOf({0})), nullptr);
  ASSERT_NE(object, nullptr);
  // Setting null while no context is held is allowed.
  object->SetTexContext(nullptr);
  EXPECT_EQ(object->GetTexContext(), nullptr);
  CDX9TexContext* context = CDX9TexContext::Create(&allocator_, 4);
  ASSERT_NE(context, nullptr);
  object->SetTexContext(context);
  // One reference belongs to the test from creation, the other is taken by the object and given
  // back when the object is released.
  EXPECT_EQ(context->GetRefCount(), 2);
  object->Release();
  EXPECT_EQ(context->GetRefCount(), 1);
  // DropRef returns the count from before the drop, so 1 means this was the last reference and the
  // caller has to destroy the context.
  if (context->DropRef() == 1) context->Destroy();
}

// A stand-in model node: translates by the node number along x.
class ObjectTestParent : public IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t, S_MATRIX44*) const override {}
  void GetNodeInverseMatrix(uint32_t, S_MATRIX44*) const override {}
  // Writing the node number into x lets a test read from the result which node was asked for.
  void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const override {
    lastNode = node;
    *out = *m;
    out->m[3][0] += static_cast<float>(node);
  }
  void GetNodeState(uint32_t, S_MATRIX44*) const override {}
  S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return nullptr; }
  // Mutable because the method that records it is const in the interface.
  mutable uint32_t lastNode = 0;
};

TEST_F(EffectObjectTest, GroupNodeQueries) {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  // The matrix is stored row by row, so element 13 is row 3, column 1.
  file.groups[0].world[13] = 2.0f;  // translation y
  CEffectObject* object = CEffectObject::Create(&allocator_, Data(file), nullptr);
  ASSERT_NE(object, nullptr);
  CEffectContainer* group = object->GetGroup(0);
  // The group serves as its own first attachment.
  EXPECT_EQ(group->attachments[0], group);
  S_MATRIX44 out{};
  group->GetNodeMatrix(0, &out);
  EXPECT_EQ(out.m[3][1], 2.0f);
  EXPECT_EQ(group->GetNodeMatrixPointer(0), &group->world);
  group->GetNodeInverseMatrix(0, &out);
  // The inverse of a pure translation is the same move negated.
  EXPECT_EQ(out.m[3][1], -2.0f);
  S_MATRIX44 local{};
  for (int i = 0; i < 4; ++i) local.m[i][i] = 1.0f;
  local.m[3][2] = 1.0f;
  // The local z of 1 and the group's y of 2 must both survive in the product.
  group->MultiplyByNodeMatrix(0, &out, &local);
  EXPECT_EQ(out.m[3][1], 2.0f);
  EXPECT_EQ(out.m[3][2], 1.0f);

  ObjectTestParent parent;
  group->parent = &parent;
  group->nodeIndex = 3;
  // The group's node index is added to the node asked for, 3 + 4 = 7, and the parent moves the
  // group's own matrix: x becomes 7 while y keeps its 2.
  group->GetNodeState(4, &out);
  EXPECT_EQ(parent.lastNode, 7u);
  EXPECT_EQ(out.m[3][0], 7.0f);
  EXPECT_EQ(out.m[3][1], 2.0f);
  // Once a parent is attached, the group no longer hands out a pointer to its own matrix.
  EXPECT_EQ(group->GetNodeMatrixPointer(0), nullptr);
  // Detaching the object resets the link in its group, both the parent pointer and the node index.
  object->Detach();
  EXPECT_EQ(group->parent, nullptr);
  EXPECT_EQ(group->nodeIndex, 0u);
  object->Release();
}

}  // namespace
}  // namespace hxgl
