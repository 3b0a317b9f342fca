/*
 * Drives single effect objects by hand and checks the state they are left in. The objects live on
 * the stack; where a test needs time to pass, Wrap gives the object an engine object and returns
 * its group, whose elapsed time shows how far Step advanced it. Step reads the object's
 * visibility, flags, attachment and pending time along with the root's scene flag, and returns
 * true once the effect has finished. Release timing hangs on the global g_frame instead, so it is
 * set before a release or a query.
 */
#include "game/effect/normal_effect_object.h"

#include <gtest/gtest.h>

#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/effect/fixed_node.h"

namespace Effect::test {
namespace {

class NormalEffectObjectTest : public EffectRootTest {
 protected:
  // A stack object over an engine object of one group of one emitter that
  // ends after `lifetime` seconds.
  hxgl::CEffectContainer* Wrap(CNormalEffectObject* object, float lifetime = 100.0f) {
    object->engineObject = Engine(OneGroup(1, lifetime));
    object->visibility = EVS_NEAR;
    // Null when no engine object could be made, so callers assert on the group before they touch
    // it.
    return object->engineObject != nullptr ? object->engineObject->GetGroup(0) : nullptr;
  }
};

TEST_F(NormalEffectObjectTest, AReleaseSettlesSixFramesLater) {
  CNormalEffectObject object;
  EXPECT_FALSE(object.IsReleased());
  EXPECT_FALSE(object.IsReleaseSettled());  // never released
  g_frame = {true, 100};
  object.Release();
  EXPECT_EQ(object.releaseStamp, 100u);
  const struct Case {
    bool frame;
    uint64_t counter;
    bool settled;
  } cases[] = {
      {true, 100, false}, {true, 105, false}, {true, 106, true}, {true, 5000, true},
      {true, 99, true},  // the counter went back: a large difference
      {false, 0, true},  // no current frame
  };
  // The release was stamped at 100, so counter 105 is five frames on and still waiting, while 106
  // is six and settled.
  for (const Case& c : cases) {
    g_frame = {c.frame, c.counter};
    EXPECT_EQ(object.IsReleaseSettled(), c.settled) << c.frame << " " << c.counter;
  }
  g_frame = {false, 0};
  object.Release();
  EXPECT_EQ(object.releaseStamp, 3u);
  object.ClearReleaseStamp();
  // With no current frame a released object counts as settled, as the last case above shows, so
  // false here comes from the cleared stamp alone.
  EXPECT_FALSE(object.IsReleaseSettled());
}

TEST_F(NormalEffectObjectTest, DetailSkippingAdvancesOnlyOnDueSteps) {
  const struct Case {
    int32_t visibility;
    uint8_t skipping;
    int advances;  // of ten steps from phase 2
  } cases[] = {
      {EVS_FAR, 1, 2},   // phases 4 and 8
      {EVS_NEAR, 1, 5},  // even phases
      {2, 1, 3},         // phases 3, 6, 9
      {EVS_FAR, 0, 10},
      {EVS_HIDDEN, 1, 0},
      {EVS_HIDDEN, 0, 0},
  };
  for (const Case& c : cases) {
    CNormalEffectObject object;
    hxgl::CEffectContainer* group = Wrap(&object);
    ASSERT_NE(group, nullptr);
    object.visibility = c.visibility;
    object.detailSkipping = c.skipping;
    // The phase is tested before it is counted up: ten steps test phases 2 to 11 and leave 12.
    // Counting first would make phase 12 due as well and give the far case three advances.
    object.stepPhase = 2;
    object.pendingAdvance = 0.5f;
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(object.Step(0.125f));
    // The first due step adds the pending advance; skipped time is lost.
    const float expected = c.advances == 0 ? 0.0f : 0.5f + 0.125f * static_cast<float>(c.advances);
    // For the far case this is 0.5 + 2 * 0.125 = 0.75, and without skipping 0.5 + 10 * 0.125 =
    // 1.75.
    EXPECT_FLOAT_EQ(group->elapsed, expected) << c.visibility << " " << int{c.skipping};
    // A hidden object neither counts its phase nor gets the touched flag, so it resumes at the
    // phase where it was hidden.
    EXPECT_EQ(object.stepPhase, c.visibility == EVS_HIDDEN ? 2 : 12);
    EXPECT_EQ((object.flags & NEF_TOUCHED) != 0, c.visibility != EVS_HIDDEN);
  }
}

TEST_F(NormalEffectObjectTest, AFollowingObjectTakesItsNodeMatrixUnlessHeld) {
  FixedNode node;
  node.matrix.m[3][0] = 42.0f;
  for (bool held : {false, true}) {
    CNormalEffectObject object;
    ASSERT_NE(Wrap(&object), nullptr);
    object.attachment = &node;
    object.nodeIndex = 9;
    object.visibility = EVS_HIDDEN;  // the matrix is taken even when not drawn
    if (held) object.flags |= NEF_HOLD_MATRIX;
    object.Step(0.1f);
    EXPECT_EQ(object.world.m[3][0], held ? 0.0f : 42.0f);
    // Both passes share the node, which still holds 9 from the first one, so the check would prove
    // nothing in the held pass.
    if (!held) {
      EXPECT_EQ(node.lastNode, 9u);
    }
  }
}

TEST_F(NormalEffectObjectTest, AFinishedObjectIsHiddenDetachedAndIdle) {
  FixedNode node;
  const struct Case {
    uint8_t flags;
    bool attached;
    uint32_t display;  // the groups' display flags afterwards
  } cases[] = {
      {NEF_IN_USE | NEF_STOPPING, false, 0},
      {NEF_IN_USE | NEF_STOPPING | NEF_ENDING | NEF_HOLD_MATRIX, true, 0},
      {NEF_IN_USE, true, 3},
      {NEF_IN_USE, false, 3},
  };
  for (const Case& c : cases) {
    CNormalEffectObject object;
    hxgl::CEffectContainer* group = Wrap(&object, 0.5f);
    ASSERT_NE(group, nullptr);
    // Elapsed equals the lifetime of 0.5 exactly, which already counts as finished.
    group->elapsed = 0.5f;  // its lifetime is over
    object.flags = c.flags;
    object.nodeIndex = 4;
    if (c.attached) {
      object.attachment = &node;
      // The group's parent and the root's attached list refer to the attachment too, so finishing
      // has to undo all three links or a dead object would stay reachable.
      group->parent = &node;
      root_->LinkAttached(&object);
    }
    EXPECT_TRUE(object.Step(0.1f));
    EXPECT_EQ(object.flags, 0) << int{c.flags};
    // Only the cases with NEF_STOPPING lose their display flags; an effect that ran out by itself
    // keeps 3.
    EXPECT_EQ(group->displayFlags, c.display);
    EXPECT_EQ(object.attachment, nullptr);
    EXPECT_EQ(group->parent, nullptr);
    EXPECT_EQ(root_->attachedHead, nullptr);
    // The node index goes back to 0 only with NEF_ENDING; the other cases keep the 4 set above.
    EXPECT_EQ(object.nodeIndex, (c.flags & NEF_ENDING) != 0 ? 0 : 4);
    EXPECT_EQ(group->stateFlags & hxgl::kEffectGroupPlaying, 0u);
    EXPECT_EQ(group->GetEmitter(0)->IsActive(), false);
    EXPECT_EQ(group->elapsed, 0.0f);  // rewound
  }
}

TEST_F(NormalEffectObjectTest, AnEffectWithoutGroupsFinishesAtOnce) {
  CNormalEffectObject object;
  object.engineObject = Engine(datawriters::Xf1gFile{});
  ASSERT_NE(object.engineObject, nullptr);
  object.SetInUse();
  EXPECT_FALSE(object.AnyGroupUnfinished());
  EXPECT_TRUE(object.Step(0.1f));
  EXPECT_FALSE(object.IsActive());
  // In the work channel the finished test is passed over.
  object.flags = NEF_IN_CHANNEL;
  EXPECT_FALSE(object.Step(0.1f));
}

TEST_F(NormalEffectObjectTest, ARunningSceneLeavesTheAdvanceToTheWorkChannel) {
  CNormalEffectObject object;
  hxgl::CEffectContainer* group = Wrap(&object);
  ASSERT_NE(group, nullptr);
  root_->flags |= ERF_SCENE_RUNNING;
  object.pendingAdvance = 0.25f;
  // No channel: nothing is advanced, and the pending time is spent.
  EXPECT_FALSE(object.Step(0.1f));
  EXPECT_EQ(group->elapsed, 0.0f);
  EXPECT_EQ(object.pendingAdvance, 0.0f);
  // The object must not stay marked as queued when no channel took it.
  EXPECT_FALSE(object.IsInChannel());
}

TEST_F(NormalEffectObjectTest, VisibilityFollowsTheFrustaAndTheDistance) {
  // Static, so that the lambda below can read it without a capture.
  static bool seen[2];
  services_->sphereInView = [](uint32_t view, const hxgl::S_VECTOR4&, float) { return seen[view]; };
  const struct Case {
    uint32_t views;
    bool view0, view1;
    float distance;
    int32_t state;
  } cases[] = {
      {1, true, false, 2499.9f, EVS_NEAR}, {1, true, false, 2500.0f, EVS_FAR}, {1, false, true, 10.0f, EVS_HIDDEN},
      {2, false, true, 10.0f, EVS_NEAR},   {2, false, false, 10.0f, EVS_HIDDEN}, {0, false, false, 3000.0f, EVS_FAR},
  };
  // Bit 0 of the mask asks view 0 and bit 1 asks view 1, so a sphere seen only by the other view
  // is hidden. An empty mask skips the frusta and leaves the distance to decide. The limit itself
  // is already far: 2499.9 is near, 2500 is not.
  for (const Case& c : cases) {
    seen[0] = c.view0;
    seen[1] = c.view1;
    CNormalEffectObject object;
    object.UpdateVisibility(c.views, hxgl::S_VECTOR4{}, 100.0f, c.distance);
    EXPECT_EQ(object.visibility, c.state) << c.views << c.view0 << c.view1 << " " << c.distance;
  }
}

TEST_F(NormalEffectObjectTest, ViewIndexAndPendingAdvance) {
  CNormalEffectObject object;
  const struct Case {
    uint8_t mask;
    int32_t view;
  } cases[] = {{0, 2}, {0x02, 0}, {0x04, 1}, {0x06, 0}, {0x01, 2}};
  // Bit 0x02 gives view 0 and 0x04 view 1, with view 0 winning when both are set. Bit 0x01 counts
  // for neither, so it gives 2 like an empty mask.
  for (const Case& c : cases) {
    object.viewMask = c.mask;
    EXPECT_EQ(object.GetViewIndex(), c.view) << int{c.mask};
  }
  root_->timeStep = 2.0f;
  object.SetPendingAdvance(3.0f);
  // The time step scales the advance: 3 * 2 / 60 = 0.1.
  EXPECT_FLOAT_EQ(object.pendingAdvance, 0.1f);
}

}  // namespace
}  // namespace Effect::test
