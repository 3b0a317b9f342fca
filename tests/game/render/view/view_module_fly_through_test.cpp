// The fly-through: the path a request writes, the camera along it frame by
// frame from a known start, the wait at the far point, the return to the
// kind the slot came from, and a path cut short.

#include "game/render/view/view_module_fly_through.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "tests/support/scoped_services.h"

namespace {

using hxgl::S_VECTOR4;

// A kind that stands for "the view the fly-through came from".
class FlyThroughOriginModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override {}
  void Leave() override {}
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
};

CViewModuleBase* BuildFlyThroughTestKind(int32_t kind, void* storage) {
  if (kind == 5) return new (storage) FlyThroughOriginModule();
  return BuildViewModuleOfKind(kind, storage);
}

class FlyThroughViewTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    slots_->builder = BuildFlyThroughTestKind;
    ResetCamera(&camera_, nullptr);
    camera_.params.eye = kE0;
    camera_.params.target = kT0;
    camera_.UpdateAnglesFromTarget();
    camera_.UpdateMatrices(0);
    InitGameModeState();
  }
  void TearDown() override { DestroyViewModuleSlots(); }

  void Step() {
    CView* const cameras[kViewModuleSlotCount] = {&camera_, &secondCamera_};
    UpdateViewModules(slots_, cameras, 1.0f);
  }
  // Enters kind 5 first, so the fly-through has a view to go back to.
  void StartFromOrigin() {
    RequestViewModule(slots_, 0, 5, 1);
    Step();
    ASSERT_EQ(slots_->active[0]->kind, 5);
  }

  static constexpr S_VECTOR4 kE0{1000.0f, 100.0f, 1000.0f, 1.0f};
  static constexpr S_VECTOR4 kT0{1000.0f, 100.0f, 2000.0f, 1.0f};
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  ViewModuleSlots* slots_ = nullptr;
  CView camera_;
  CView secondCamera_;
};

void ExpectFlyPoint(const S_VECTOR4& actual, const S_VECTOR4& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
  EXPECT_NEAR(actual.z, expected.z, 0.05f) << what;
  EXPECT_FLOAT_EQ(actual.w, 1.0f) << what;
}

// The getters' points where they compute one.
S_VECTOR4 FlyEyeAt(const FlyThroughPath& path, float t) {
  S_VECTOR4 out{-1.0f, -1.0f, -1.0f, 0.0f};
  EXPECT_TRUE(GetEyePathPoint(path, t, &out));
  return out;
}
S_VECTOR4 FlyTargetAt(const FlyThroughPath& path, float t) {
  S_VECTOR4 out{-1.0f, -1.0f, -1.0f, 0.0f};
  EXPECT_TRUE(GetTargetPathPoint(path, t, &out));
  return out;
}

TEST_F(FlyThroughViewTest, ARequestWritesTheLegsOutAndBackWithTheViaPoints) {
  const S_VECTOR4 eye{3000, 500, 1000, 1};
  const S_VECTOR4 target{3000, 0, 2000, 1};
  const S_VECTOR4 v1{1500, 200, 500, 1};
  const S_VECTOR4 v2{2500, 300, 500, 1};
  struct Leg {
    float x;
    uint16_t delay, duration;
  };
  struct Case {
    const char* name;
    const S_VECTOR4* via1;
    const S_VECTOR4* via2;
    std::vector<Leg> eyeLegs;
    std::vector<Leg> targetLegs;
  };
  const Case cases[] = {
      {"no via",
       nullptr,
       nullptr,
       {{1000, 0, 60}, {3000, 7, 60}, {1000, 0, 0}},
       {{1000, 0, 60}, {3000, 7, 60}, {1000, 0, 0}}},
      {"via1",
       &v1,
       nullptr,
       {{1000, 0, 60}, {1500, 0, 60}, {3000, 7, 60}, {1500, 0, 60}, {1000, 0, 0}},
       {{1000, 0, 120}, {3000, 7, 120}, {1000, 0, 0}}},
      {"via1 and via2",
       &v1,
       &v2,
       {{1000, 0, 60}, {1500, 0, 60}, {2500, 0, 60}, {3000, 7, 60}, {2500, 0, 60}, {1500, 0, 60}, {1000, 0, 0}},
       {{1000, 0, 180}, {3000, 7, 180}, {1000, 0, 0}}},
      // via2 counts only after via1.
      {"via2 alone",
       nullptr,
       &v2,
       {{1000, 0, 60}, {3000, 7, 60}, {1000, 0, 0}},
       {{1000, 0, 60}, {3000, 7, 60}, {1000, 0, 0}}},
  };
  for (const Case& c : cases) {
    RequestFlyThrough(slots_, &camera_, eye, target, 7, c.via1, c.via2);
    const FlyThroughPath& path = slots_->flyThroughPath[0];
    EXPECT_EQ(path.eyeCursor, 0) << c.name;
    EXPECT_EQ(path.targetCursor, 0) << c.name;
    for (int32_t i = 0; i < kFlyThroughWayPointCount; ++i) {
      const bool used = i < static_cast<int32_t>(c.eyeLegs.size());
      ASSERT_EQ(IsFlyThroughWayPointInUse(path.eye[i]), used) << c.name << " eye " << i;
      if (!used) continue;
      EXPECT_EQ(path.eye[i].x, c.eyeLegs[i].x) << c.name << " eye " << i;
      EXPECT_EQ(path.eye[i].delay, c.eyeLegs[i].delay) << c.name << " eye " << i;
      EXPECT_EQ(path.eye[i].duration, c.eyeLegs[i].duration) << c.name << " eye " << i;
    }
    for (int32_t i = 0; i < kFlyThroughWayPointCount; ++i) {
      const bool used = i < static_cast<int32_t>(c.targetLegs.size());
      ASSERT_EQ(IsFlyThroughWayPointInUse(path.target[i]), used) << c.name << " target " << i;
      if (!used) continue;
      EXPECT_EQ(path.target[i].x, c.targetLegs[i].x) << c.name << " target " << i;
      EXPECT_EQ(path.target[i].delay, c.targetLegs[i].delay) << c.name << " target " << i;
      EXPECT_EQ(path.target[i].duration, c.targetLegs[i].duration) << c.name << " target " << i;
    }
    EXPECT_EQ(slots_->pendingKind[0], 2) << c.name;
    EXPECT_EQ(slots_->keepCamera[0], 1) << c.name;
  }
}

TEST_F(FlyThroughViewTest, AFullPathDropsFurtherPointsAndAResetEmptiesIt) {
  FlyThroughPath path;
  for (int32_t i = 0; i < kFlyThroughWayPointCount + 2; ++i) {
    AddEyeWayPoint(&path, S_VECTOR4{static_cast<float>(i), 0, 0, 1}, 0, 1);
  }
  EXPECT_EQ(path.eye[kFlyThroughWayPointCount - 1].x, 7.0f);
  path.Reset();
  for (const FlyThroughWayPoint& p : path.eye) {
    EXPECT_FALSE(IsFlyThroughWayPointInUse(p));
    EXPECT_EQ(p.delay, 0xffff);
  }
  EXPECT_EQ(path.eyeCursor, kFlyThroughWayPointCount);
}

// Frame n (1-based after the request) with step 1: the eye curves out to
// the eye point in 60 ticks (a spline mirrored at its ends, symmetric out
// and back), waits the hold of 10, and comes back; the target moves in
// straight lines on the same clock.
TEST_F(FlyThroughViewTest, TheCameraFollowsThePathFrameByFrameAndGoesBack) {
  StartFromOrigin();
  RequestFlyThrough(slots_, &camera_, S_VECTOR4{3000, 500, 1000, 1}, S_VECTOR4{3000, 0, 2000, 1}, 10, nullptr, nullptr);
  struct Case {
    int frame;
    S_VECTOR4 eye;
    S_VECTOR4 target;
  };
  const Case cases[] = {
      {1, {1000, 100, 1000, 1}, {1000, 100, 2000, 1}},   // the start
      {31, {2125, 325, 1000, 1}, {2000, 50, 2000, 1}},   // halfway out
      {61, {3000, 500, 1000, 1}, {3000, 0, 2000, 1}},    // arrived, waiting
      {71, {3000, 500, 1000, 1}, {3000, 0, 2000, 1}},    // the wait's last frame
      {101, {2125, 325, 1000, 1}, {2000, 50, 2000, 1}},  // halfway back
  };
  int frame = 0;
  for (const Case& c : cases) {
    while (frame < c.frame) {
      Step();
      ++frame;
    }
    ASSERT_NE(slots_->active[0], nullptr);
    EXPECT_EQ(slots_->active[0]->kind, 2);
    ExpectFlyPoint(camera_.params.eye, c.eye, "eye at frame " + std::to_string(c.frame));
    ExpectFlyPoint(camera_.params.target, c.target, "target at frame " + std::to_string(c.frame));
  }
  while (frame < 130) {
    Step();
    ++frame;
  }
  EXPECT_EQ(slots_->pendingKind[0], -1);
  const S_VECTOR4 lastEye = camera_.params.eye;  // one tick short of E0
  EXPECT_LT(HorizontalDistance(&lastEye, &kE0), 50.0f);
  Step();  // frame 131: both paths used up; the camera stays
  EXPECT_EQ(slots_->active[0]->kind, 2);
  EXPECT_EQ(slots_->pendingKind[0], 5);
  EXPECT_EQ(slots_->keepCamera[0], 1);
  ExpectFlyPoint(camera_.params.eye, lastEye, "eye at the end");
  Step();
  EXPECT_EQ(slots_->active[0]->kind, 5);
  // The fly-through never became the view to go back to.
  EXPECT_EQ(slots_->previousKind[0], 5);
}

TEST_F(FlyThroughViewTest, EnteredAfreshItPutsTheCameraBackAndAsksForAFreshPlacement) {
  StartFromOrigin();
  FlyThroughPath& path = slots_->flyThroughPath[0];
  path.Reset();
  AddEyeWayPoint(&path, S_VECTOR4{2000, 300, 1000, 1}, 0, 4);
  AddEyeWayPoint(&path, S_VECTOR4{2400, 300, 1000, 1}, 0, 0);
  AddTargetWayPoint(&path, S_VECTOR4{2000, 0, 2000, 1}, 3, 0);
  path.eyeCursor = path.targetCursor = 0;
  RequestViewModule(slots_, 0, 2, 0);
  SetGameFlags(0x400000u, 0);
  CommitGameModeRequests();
  for (int i = 0; i < 4; ++i) Step();
  // Frame 4: the eye still travels; the target waited its 3 ticks and its
  // segment is over.
  EXPECT_EQ(slots_->pendingKind[0], -1);
  ExpectFlyPoint(camera_.params.target, S_VECTOR4{2000, 0, 2000, 1}, "target waits on its point");
  Step();
  EXPECT_EQ(slots_->pendingKind[0], 5);
  EXPECT_EQ(slots_->keepCamera[0], 0);
  ExpectFlyPoint(camera_.params.eye, kE0, "eye put back");
  ExpectFlyPoint(camera_.params.target, kT0, "target put back");
  Step();  // the fly-through leaves: the flag it was shown under is asked
           // cleared
  CommitGameModeRequests();
  EXPECT_FALSE(TestGameModeFlags(0x400000u, 0));
}

// A way-point that is not in use ends its path there: the segment before
// it finishes instead of travelling on towards nothing.
TEST_F(FlyThroughViewTest, AnUnusedEntryEndsThePathAndTheViewReturns) {
  StartFromOrigin();
  FlyThroughPath& path = slots_->flyThroughPath[0];
  path.Reset();
  AddEyeWayPoint(&path, S_VECTOR4{2000, 300, 1000, 1}, 0, 2);
  AddTargetWayPoint(&path, S_VECTOR4{2000, 0, 2000, 1}, 0, 2);
  path.eye[1] = FlyThroughWayPoint{-5.0f, 300.0f, 1000.0f, 0, 2};
  path.eyeCursor = path.targetCursor = 0;
  RequestViewModule(slots_, 0, 2, 1);
  for (int i = 0; i < 2; ++i) {
    Step();
    // The eye rests on its last way-point, never at the world origin.
    ExpectFlyPoint(camera_.params.eye, S_VECTOR4{2000, 300, 1000, 1}, "eye at frame " + std::to_string(i + 1));
  }
  EXPECT_EQ(slots_->pendingKind[0], -1);
  Step();
  EXPECT_EQ(slots_->pendingKind[0], 5);
  EXPECT_EQ(path.eyeCursor, 1);
}

// A camera standing at a negative coordinate cuts the request's eye path
// short (its own way-points do not count as in use): the eye waits on the
// requested point and the target flies its path; neither goes to the world
// origin.
TEST_F(FlyThroughViewTest, ARequestFromANegativeCoordinateNeverFliesToTheOrigin) {
  StartFromOrigin();
  camera_.params.eye = S_VECTOR4{-500, 100, 1000, 1};
  const S_VECTOR4 eye{3000, 500, 1000, 1};
  RequestFlyThrough(slots_, &camera_, eye, S_VECTOR4{3000, 0, 2000, 1}, 10, nullptr, nullptr);
  int frames = 0;
  while (frames < 200) {
    Step();
    ++frames;
    if (slots_->pendingKind[0] != -1) break;
    ExpectFlyPoint(camera_.params.eye, eye, "eye at frame " + std::to_string(frames));
    EXPECT_GE(camera_.params.target.x, 1000.0f) << "target at frame " << frames;
  }
  // The target's path (out, hold, back) sets the length.
  EXPECT_EQ(frames, 131);
  EXPECT_EQ(slots_->pendingKind[0], 5);
}

TEST_F(FlyThroughViewTest, AnEmptyPathEndsAtOnceAndWithoutAViewToGoBackToGoesToTheFollowCamera) {
  FlyThroughPath& path = slots_->flyThroughPath[0];
  path.Reset();
  RequestViewModule(slots_, 0, 2, 1);
  Step();
  EXPECT_EQ(slots_->pendingKind[0], 0);
}

// A way-point that only waits (a delay, no travel) holds its point while
// a next way-point exists, instead of dividing by its zero duration; so
// does a spline whose earlier way-point had no travel time.
TEST_F(FlyThroughViewTest, AWaitOnlyWayPointHoldsItsPoint) {
  FlyThroughPath path;
  AddEyeWayPoint(&path, S_VECTOR4{100, 0, 0, 1}, 0, 0);
  AddEyeWayPoint(&path, S_VECTOR4{200, 0, 0, 1}, 5, 0);
  AddEyeWayPoint(&path, S_VECTOR4{300, 0, 0, 1}, 0, 10);
  AddEyeWayPoint(&path, S_VECTOR4{400, 0, 0, 1}, 0, 0);
  AddTargetWayPoint(&path, S_VECTOR4{200, 0, 0, 1}, 5, 0);
  AddTargetWayPoint(&path, S_VECTOR4{300, 0, 0, 1}, 0, 0);
  path.eyeCursor = 2;
  path.targetCursor = 1;
  ExpectFlyPoint(FlyEyeAt(path, 0.0f), S_VECTOR4{200, 0, 0, 1}, "eye waits");
  ExpectFlyPoint(FlyTargetAt(path, 0.0f), S_VECTOR4{200, 0, 0, 1}, "target waits");
  path.eyeCursor = 3;  // B (200) has no travel time: it counts as P's
  ExpectFlyPoint(FlyEyeAt(path, 0.0f), S_VECTOR4{300, 0, 0, 1}, "leg start");
  ExpectFlyPoint(FlyEyeAt(path, 10.0f), S_VECTOR4{400, 0, 0, 1}, "leg end");
}

TEST_F(FlyThroughViewTest, TheEyeSplinePassesThroughEveryWayPointAtItsLegEnds) {
  FlyThroughPath path;
  AddEyeWayPoint(&path, S_VECTOR4{0, 0, 0, 1}, 0, 30);
  AddEyeWayPoint(&path, S_VECTOR4{300, 60, 0, 1}, 0, 60);
  AddEyeWayPoint(&path, S_VECTOR4{300, 60, 900, 1}, 0, 20);
  AddEyeWayPoint(&path, S_VECTOR4{0, 0, 900, 1}, 0, 0);
  const float legs[] = {30, 60, 20};
  for (int32_t k = 1; k <= 3; ++k) {
    path.eyeCursor = k;
    const FlyThroughWayPoint& p = path.eye[k - 1];
    const FlyThroughWayPoint& n = path.eye[k];
    ExpectFlyPoint(FlyEyeAt(path, 0.0f), S_VECTOR4{p.x, p.y, p.z, 1}, "leg start " + std::to_string(k));
    ExpectFlyPoint(FlyEyeAt(path, legs[k - 1]), S_VECTOR4{n.x, n.y, n.z, 1}, "leg end " + std::to_string(k));
  }
  // Past the last way-point the eye rests on it, waiting or not.
  path.eyeCursor = 4;
  ExpectFlyPoint(FlyEyeAt(path, 0.0f), S_VECTOR4{0, 0, 900, 1}, "after the last");
  path.eye[3].delay = 5;
  ExpectFlyPoint(FlyEyeAt(path, 0.0f), S_VECTOR4{0, 0, 900, 1}, "waiting on the last");
  // Before any way-point is taken nothing is computed.
  S_VECTOR4 untouched{7, 7, 7, 1};
  path.eyeCursor = 0;
  EXPECT_FALSE(GetEyePathPoint(path, 0.0f, &untouched));
  path.targetCursor = 0;
  EXPECT_FALSE(GetTargetPathPoint(path, 0.0f, &untouched));
  ExpectFlyPoint(untouched, S_VECTOR4{7, 7, 7, 1}, "left alone");
}

// A path of all eight way-points: the last one, taken with the cursor at
// 8, waits on its point instead of sending the camera to the origin.
TEST_F(FlyThroughViewTest, TheEighthWayPointOfAFullPathHoldsItsPoint) {
  StartFromOrigin();
  FlyThroughPath& path = slots_->flyThroughPath[0];
  path.Reset();
  for (int32_t i = 0; i < kFlyThroughWayPointCount; ++i) {
    const bool last = i == kFlyThroughWayPointCount - 1;
    const float x = 1000.0f + 100.0f * static_cast<float>(i);
    AddEyeWayPoint(&path, S_VECTOR4{x, 100, 1000, 1}, last ? 3 : 0, last ? 0 : 2);
    AddTargetWayPoint(&path, S_VECTOR4{x, 100, 2000, 1}, last ? 3 : 0, last ? 0 : 2);
  }
  path.eyeCursor = path.targetCursor = 0;
  RequestViewModule(slots_, 0, 2, 1);
  const S_VECTOR4 lastEye{1700, 100, 1000, 1};
  const S_VECTOR4 lastTarget{1700, 100, 2000, 1};
  int waited = 0;
  for (int frame = 1; frame <= 20; ++frame) {
    Step();
    if (slots_->pendingKind[0] != -1) break;
    EXPECT_GE(camera_.params.eye.x, 1000.0f) << "eye at frame " << frame;
    EXPECT_GE(camera_.params.target.x, 1000.0f) << "target at frame " << frame;
    if (path.eyeCursor == kFlyThroughWayPointCount) {
      ++waited;
      ExpectFlyPoint(camera_.params.eye, lastEye, "eye waits at frame " + std::to_string(frame));
      ExpectFlyPoint(camera_.params.target, lastTarget, "target waits at frame " + std::to_string(frame));
    }
  }
  EXPECT_EQ(waited, 3);
  EXPECT_EQ(slots_->pendingKind[0], 5);
  ExpectFlyPoint(camera_.params.eye, lastEye, "eye at the end");
  path.eyeCursor = path.targetCursor = kFlyThroughWayPointCount;
  ExpectFlyPoint(FlyEyeAt(path, 1.0f), lastEye, "eye getter at cursor 8");
  ExpectFlyPoint(FlyTargetAt(path, 1.0f), lastTarget, "target getter at cursor 8");
}

}  // namespace
