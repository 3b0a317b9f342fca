/*
 * Runs the effect operations (play, stop, end, move, scale, advance, start attached) against a
 * root with two queues and checks when they act at once and when they are only recorded. An object
 * flagged as in the work channel has its operations posted to queue A; otherwise they go to queue
 * B while the root is deferring, and run directly when it is not. Execute replays a queue in
 * posting order. Objects live on the test's stack while the root's lists and queues keep pointers
 * to them, so the tests unlink them or empty the queue before they go out of scope.
 */
#include "game/effect/effect_operations.h"

#include <gtest/gtest.h>

#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "game/effect/effect_operate_manager.h"
#include "tests/game/effect/effect_fixture.h"

namespace Effect::test {
namespace {

// Adds to the root fixture a way to give an object a playing engine effect, the deferring state,
// and matrices that are easy to tell apart.
class EffectOperationsTest : public EffectRootTest {
 protected:
  // Gives the object an engine effect with the asked number of groups, each with one emitter, and
  // returns the first group, or null if none could be built, which is why callers assert on it.
  // Visibility is set to near because some fades are skipped for hidden objects. The lifetime of
  // 100 lies far beyond the elapsed times the tests use.
  hxgl::CEffectContainer* Wrap(CNormalEffectObject* object, uint32_t groups = 1) {
    datawriters::Xf1gFile file = hxgl::test::EffectFileOf({});
    for (uint32_t g = 0; g < groups; ++g) {
      file.groups.emplace_back();
      file.groups.back().emitters.resize(1);
      file.groups.back().lifetime = 100.0f;
    }
    object->engineObject = Engine(file);
    object->visibility = EVS_NEAR;
    return object->engineObject != nullptr ? object->engineObject->GetGroup(0) : nullptr;
  }
  // A running 3D scene frame outside the effect update: operations defer.
  void Defer() {
    g_frame.exists = true;
    root_->updatePhase = EUP_OUTSIDE;
  }
  // An identity matrix moved by x, so the single element m[3][0] tells which matrix arrived.
  static hxgl::S_MATRIX44 At(float x) {
    hxgl::S_MATRIX44 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    return m;
  }
};

// Its matrix queries write nothing and its pointer is null; the tests tell models apart by address
// alone.
class ModelNode : public hxgl::IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t, hxgl::S_MATRIX44*) const override {}
  void GetNodeInverseMatrix(uint32_t, hxgl::S_MATRIX44*) const override {}
  void MultiplyByNodeMatrix(uint32_t, hxgl::S_MATRIX44*, const hxgl::S_MATRIX44*) const override {}
  void GetNodeState(uint32_t, hxgl::S_MATRIX44*) const override {}
  hxgl::S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return nullptr; }
};

TEST_F(EffectOperationsTest, TheUpdatePhaseByteDecidesWhetherToDefer) {
  // Deferring needs both a frame and a phase other than EUP_UPDATE; the draw phase defers just
  // like the time outside the update.
  const struct Case {
    bool frame;
    uint8_t phase;
    bool deferred;
  } cases[] = {
      {false, EUP_OUTSIDE, false}, {true, EUP_OUTSIDE, true}, {true, EUP_DRAW, true}, {true, EUP_UPDATE, false},
  };
  for (const Case& c : cases) {
    g_frame.exists = c.frame;
    root_->updatePhase = c.phase;
    EXPECT_EQ(root_->IsDeferring(), c.deferred);
    EXPECT_EQ(IsSceneFrameCurrent(), c.frame);
    // A new object per row starts with a zero matrix, so 0 afterwards proves that a deferred move
    // has not touched it.
    CNormalEffectObject object;
    ASSERT_NE(Wrap(&object), nullptr);
    SetEffectObjectMatrix(&object, At(5.0f));
    EXPECT_EQ(object.world.m[3][0], c.deferred ? 0.0f : 5.0f) << c.frame << int{c.phase};
    EXPECT_EQ(root_->queueB.GetQueuedCount(), c.deferred ? 1u : 0u);
    // The record still refers to the object, which is about to go out of scope, so it is dropped
    // unplayed.
    root_->queueB.Reset();
  }
}

TEST_F(EffectOperationsTest, AQueueHolds300OperationsAndReplaysThemInOrder) {
  CNormalEffectObject a, b;
  hxgl::CEffectContainer* ga = Wrap(&a);
  hxgl::CEffectContainer* gb = Wrap(&b);
  ASSERT_NE(gb, nullptr);
  Defer();
  // a: played, then stopped; b: stopped, then played.
  PlayEffectObjectScaled(At(1.0f), &a, 2.0f, 0x02);
  StopEffectObject(&b, false);
  StopEffectObject(&a, false);
  PlayEffectObjectScaled(At(2.0f), &b, 1.0f, 0x04);
  // With the four operations above, 296 moves fill the queue to exactly 300; the last one carries
  // 295.
  for (int i = 0; i < 296; ++i) SetEffectObjectMatrix(&b, At(static_cast<float>(i)));
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 300u);
  // Posting directly reports a full queue by returning false, whereas the operation below loses
  // the request without a sign to its caller. Had that stop been kept, it would run last and leave
  // b hidden.
  EXPECT_FALSE(root_->queueB.PostStop(&b, false));
  StopEffectObject(&b, false);  // dropped
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 300u);
  EXPECT_EQ(gb->displayFlags, 3u);  // nothing ran yet (shown by the file)
  // Cleared by hand, so the 3 expected after the replay can only come from the replayed play.
  gb->displayFlags = 0;

  // The frame still exists, so only this phase makes the root stop deferring before the recorded
  // operations run.
  root_->updatePhase = EUP_UPDATE;
  root_->queueB.Execute();
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 0u);
  EXPECT_EQ(root_->queueB.GetHead(), nullptr);
  // The stop came after the play, so a ends hidden but keeps the view mask and matrix the play
  // gave it. For b the order is reversed, and it ends playing.
  EXPECT_EQ(ga->displayFlags, 0u);
  EXPECT_EQ(a.viewMask, 0x02);
  EXPECT_EQ(a.world.m[3][0], 1.0f);
  EXPECT_EQ(gb->displayFlags, 3u);
  EXPECT_NE(gb->stateFlags & hxgl::kEffectGroupPlaying, 0u);
  EXPECT_TRUE(gb->GetEmitter(0)->IsActive());
  EXPECT_EQ(b.viewMask, 0x04);
  EXPECT_EQ(b.world.m[3][0], 295.0f);  // the last matrix posted
  for (uint32_t i = 0; i < CEffectOperateManager::kRecordCount; ++i) {
    EXPECT_TRUE(root_->queueB.GetRecord(i)->IsFree());
  }
  // The records are free again.
  EXPECT_TRUE(root_->queueB.PostPrewarm(&a));
}

TEST_F(EffectOperationsTest, ObjectsInTheWorkChannelGoToQueueA) {
  CNormalEffectObject object;
  hxgl::CEffectContainer* group = Wrap(&object);
  ASSERT_NE(group, nullptr);
  object.flags = NEF_IN_CHANNEL;
  StopEffectObject(&object, false);  // not deferring, but in the channel
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 1u);
  EXPECT_EQ(group->displayFlags, 3u);

  // Replaying queue B posts to queue A again while the flag holds...
  Defer();
  // Both conditions hold here and the channel flag wins: the count of queue A rises, not that of
  // queue B.
  SetEffectObjectScale(&object, 2.0f);
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 2u);
  // The flag is lifted just long enough to get the end into queue B, then set again so that the
  // replay meets it and passes the operation on to queue A, raising its count from 2 to 3.
  object.flags = 0;
  EndEffectObject(&object, false);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 1u);
  object.flags = NEF_IN_CHANNEL;
  root_->updatePhase = EUP_UPDATE;
  root_->queueB.Execute();
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 3u);
  // ...and replaying queue A itself drops such operations.
  root_->queueA.Execute();
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 0u);
  // Still shown: the stop, the scale and the end were discarded together. Once the flag is clear,
  // the same stop takes effect immediately.
  EXPECT_EQ(group->displayFlags, 3u);
  object.flags = 0;
  StopEffectObject(&object, false);
  EXPECT_EQ(group->displayFlags, 0u);
}

TEST_F(EffectOperationsTest, ADeferredAdvanceBecomesAPendingAdvance) {
  CNormalEffectObject object;
  hxgl::CEffectContainer* group = Wrap(&object);
  ASSERT_NE(group, nullptr);
  Defer();
  AdvanceEffectObject(&object, 2.0f);
  root_->updatePhase = EUP_UPDATE;
  root_->queueB.Execute();
  // The replay leaves the group's clock at 0 and stores the 2.0 as 2/60 in pendingAdvance. The
  // direct call below adds its 0.5 to the clock unscaled.
  EXPECT_FLOAT_EQ(object.pendingAdvance, 2.0f / 60.0f);
  EXPECT_EQ(group->elapsed, 0.0f);
  // Direct: advanced now and touched.
  AdvanceEffectObject(&object, 0.5f);
  EXPECT_FLOAT_EQ(group->elapsed, 0.5f);
  EXPECT_TRUE(object.IsTouched());
}

TEST_F(EffectOperationsTest, RecordsWithoutAnEngineObjectAreDropped) {
  // One object never had an engine effect; the other has one but is forgotten while its move is
  // still queued. The replay must get past both.
  CNormalEffectObject bare, gone;
  ASSERT_NE(Wrap(&gone), nullptr);
  Defer();
  StopEffectObject(&bare, false);
  SetEffectObjectMatrix(&gone, At(3.0f));
  // Whoever destroys an object with operations pending has to make this call, or the replay would
  // follow a dangling pointer. The move to 3 therefore never arrives.
  root_->queueB.ForgetObject(&gone);  // as when it is destroyed
  root_->updatePhase = EUP_UPDATE;
  root_->queueB.Execute();
  EXPECT_EQ(gone.world.m[3][0], 0.0f);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 0u);
}

TEST_F(EffectOperationsTest, DroppingAModelsStartsKeepsTheRestInOrder) {
  ModelNode model, other;
  CNormalEffectObject object;
  ASSERT_NE(Wrap(&object), nullptr);
  CEffectOperateManager& queue = root_->queueA;
  ASSERT_TRUE(queue.PostStartAttached(&object, &model, 1, At(0.0f), 1.0f, 0));
  ASSERT_TRUE(queue.PostSetScale(&object, 2.0f));
  ASSERT_TRUE(queue.PostStartAttached(&object, &other, 2, At(0.0f), 1.0f, 0));
  ASSERT_TRUE(queue.PostStartAttached(&object, &model, 3, At(0.0f), 1.0f, 0));
  // The model's starts are the first and the last record, so this removal has to repair both ends
  // of the list at once while the scale and the other model's start keep their places.
  queue.RemoveAttachOps(&model);
  EXPECT_EQ(queue.GetQueuedCount(), 2u);
  // The tail moved back with the last record: a new one still joins.
  ASSERT_TRUE(queue.PostPrewarm(&object));
  EXPECT_EQ(queue.GetQueuedCount(), 3u);
  const EffectOperateRecord* r = queue.GetHead();
  EXPECT_EQ(r->kind, EOP_SET_SCALE);
  EXPECT_EQ(r->next->kind, EOP_START_ATTACHED);
  EXPECT_EQ(r->next->attachment, &other);
  EXPECT_EQ(r->next->next->kind, EOP_PREWARM);
}

TEST_F(EffectOperationsTest, StopAndEndWithAndWithoutFade) {
  ModelNode model;
  // An end fades only if the object is visible, while a stop fades in either case. A fading object
  // stays attached and shown with its stopping flag set; without a fade all flags are cleared and
  // the object is detached and hidden in the same call.
  const struct Case {
    bool end;
    bool fade;
    int32_t visibility;
    uint8_t flags;     // afterwards, from in use
    bool detached;
  } cases[] = {
      {false, true, EVS_NEAR, NEF_IN_USE | NEF_STOPPING, false},
      {false, true, EVS_HIDDEN, NEF_IN_USE | NEF_STOPPING, false},  // a stop fades whatever the visibility
      {false, false, EVS_NEAR, 0, true},
      {true, true, EVS_NEAR, NEF_IN_USE | NEF_STOPPING | NEF_ENDING, false},
      {true, true, EVS_HIDDEN, 0, true},  // not drawn: ended at once
      {true, false, EVS_NEAR, 0, true},
  };
  for (const Case& c : cases) {
    CNormalEffectObject object;
    hxgl::CEffectContainer* group = Wrap(&object);
    ASSERT_NE(group, nullptr);
    StartEffectObjectAttached(&object, &model, 6, At(0.0f), 1.0f, 0);
    // The expected flags assume the object was in use before the stop or end, so this has to come
    // first.
    object.SetInUse();
    object.visibility = c.visibility;
    if (c.end) {
      EndEffectObject(&object, c.fade);
    } else {
      StopEffectObject(&object, c.fade);
    }
    EXPECT_EQ(object.flags, c.flags) << c.end << c.fade << c.visibility;
    EXPECT_EQ(object.attachment == nullptr, c.detached);
    EXPECT_EQ(root_->attachedHead == nullptr, c.detached);
    EXPECT_EQ(group->displayFlags, c.detached ? 0u : 3u);
    // Rows that fade leave the object in the attached list, which would otherwise point to it
    // after its scope ends. For the detached rows the call meets an object that is already out of
    // the list.
    root_->UnlinkAttached(&object);
  }
  // Stopping by handle drops the fade of an object that is not drawn.
  CNormalEffectObject chained;
  ASSERT_NE(Wrap(&chained), nullptr);
  ASSERT_TRUE(root_->InsertInChain(&chained, 50));
  chained.SetInUse();
  chained.visibility = EVS_HIDDEN;
  // StopEffectObject with the same arguments would fade here, as the second row above shows; the
  // route by handle looks at the visibility first.
  StopEffectByHandle(chained.GetHandle(), true);
  EXPECT_EQ(chained.flags, 0);
  // The chain would otherwise keep a pointer to the local object.
  root_->chainHeads[50] = nullptr;
}

TEST_F(EffectOperationsTest, StartingAttachedAnObjectThatPlaysOnlyReattachesIt) {
  ModelNode model;
  CNormalEffectObject object;
  hxgl::CEffectContainer* group = Wrap(&object);
  ASSERT_NE(group, nullptr);
  // A clock that is not at 0 makes the rewind visible. The group already plays after Wrap, so the
  // start below takes the branch that ignores the matrix At(9).
  group->elapsed = 7.0f;
  StartEffectObjectAttached(&object, &model, 3, At(9.0f), 2.0f, 0x04);
  EXPECT_EQ(group->parent, &model);
  EXPECT_EQ(group->nodeIndex, 3u);
  EXPECT_EQ(group->elapsed, 0.0f);  // rewound
  EXPECT_EQ(object.attachment, &model);
  EXPECT_EQ(object.nodeIndex, 3);
  EXPECT_EQ(object.viewMask, 0x04);
  EXPECT_EQ(object.world.m[3][0], 0.0f);  // not played: no matrix
  EXPECT_EQ(group->world.m[3][0], 0.0f);
  EXPECT_EQ(root_->attachedHead, &object);

  // Not playing: played at the matrix as well.
  group->stateFlags = 0;
  StartEffectObjectAttached(&object, &model, 3, At(9.0f), 2.0f, 0x04);
  EXPECT_EQ(object.world.m[3][0], 9.0f);
  EXPECT_EQ(group->world.m[3][0], 9.0f);
  EXPECT_NE(group->stateFlags & hxgl::kEffectGroupPlaying, 0u);

  // An attached object keeps its own matrix but the engine object moves.
  SetEffectObjectMatrix(&object, At(4.0f));
  EXPECT_EQ(object.world.m[3][0], 9.0f);
  EXPECT_EQ(group->world.m[3][0], 4.0f);
  SetEffectObjectPosition(&object, 6.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(group->world.m[3][0], 6.0f);
  root_->UnlinkAttached(&object);
}

TEST_F(EffectOperationsTest, DetachingAModelEndsItsObjectsAndDropsItsQueuedStarts) {
  ModelNode model, other;
  CNormalEffectObject a, b, c;
  for (CNormalEffectObject* o : {&a, &b, &c}) ASSERT_NE(Wrap(o), nullptr);
  // Attached in the order a, b, c, so the two objects to be removed are the head and the tail of
  // the list, and b has to become both.
  StartEffectObjectAttached(&a, &model, 1, At(0.0f), 1.0f, 0);
  StartEffectObjectAttached(&b, &other, 1, At(0.0f), 1.0f, 0);
  StartEffectObjectAttached(&c, &model, 1, At(0.0f), 1.0f, 0);
  for (CNormalEffectObject* o : {&a, &b, &c}) o->SetInUse();
  // The object b is attached to the other model, yet this queued start names the first one. It has
  // to go because of the model in the record, not because of where b is attached now.
  ASSERT_TRUE(root_->queueB.PostStartAttached(&b, &model, 2, At(0.0f), 1.0f, 0));
  root_->DetachEffectsFromModel(&model);  // data not loaded: nothing
  EXPECT_EQ(a.attachment, &model);
  root_->flags |= ERF_DATA_LOADED;
  root_->DetachEffectsFromModel(&model);
  EXPECT_EQ(a.attachment, nullptr);
  EXPECT_EQ(c.attachment, nullptr);
  EXPECT_EQ(b.attachment, &other);
  EXPECT_EQ(root_->attachedHead, &b);
  EXPECT_EQ(root_->attachedTail, &b);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 0u);
  root_->UnlinkAttached(&b);
}

}  // namespace
}  // namespace Effect::test
