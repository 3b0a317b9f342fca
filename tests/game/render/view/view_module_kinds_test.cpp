// The view-module kinds of the turntable, defeat close-up, abyss, talk event
// and gallery viewer: the kind builder, the requests and queries, and each
// kind's camera path frame by frame, with scripted actors and the world
// queries of the view services faked.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_abyss.h"
#include "game/render/view/view_module_arms_operate.h"
#include "game/render/view/view_module_defeat.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_go_round.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_module_talk_event.h"
#include "game/render/view/view_services.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Runs the view-module slots frame by frame and checks the cameras they leave behind. The fixture
// fakes the world queries with lambdas over file globals, makes actor 1 the followed player and
// gives two slots a camera each. A test places a camera, requests a kind and steps; that step
// takes up the pending request, builds the module and moves the camera. The results are read from
// the camera, the module's public fields or the slot's pending kind. The query functions find the
// slots without being handed them, so the fixture creates the slots before a test and destroys
// them after it. Plain tests beside the fixture cover the talk-shot record, its moves and the
// stick curve.
constexpr float kKindsDeg = 0.017453292f;
constexpr float kKindsPi = 3.14159265f;
// The spot of actor 2 in the defeat tests, which is put at x 0, z 300. The close-up's eye is
// expected 500 from here, measured on the ground plane.
const hxgl::S_VECTOR4 kDefeatedAt{0.0f, 0.0f, 300.0f, 1.0f};

// Stands in for the kinds these tests do not drive (0..2): it leaves the
// camera alone.
class StillModule final : public CViewModuleBase {
 public:
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
  void Enter(uint8_t) override {}
  void Leave() override {}
};

// Installed as the slots' builder. Kinds 0 to 2 get a module that leaves the camera alone, so a
// test can go back to kind 0 and read exactly what the leaving kind restored. Other numbers, bad
// ones included, pass on to the real builder.
CViewModuleBase* BuildKindUnderTest(int32_t kind, void* storage) {
  if (kind >= 0 && kind <= 2) return new (storage) StillModule();
  return BuildViewModuleOfKind(kind, storage);
}

// Faked world: counters and switches the lambdas read.
int32_t g_timeScaleCalls = 0;
// One ground height for the whole world, whatever point is asked about.
float g_terrain = 0.0f;
// A handle, not an actor index; -1 means there is no focus actor.
int32_t g_focusHandle = -1;
// The default is neither player 0 nor player 1, so the turntable does not take the screen unless a
// test sets 1.
int32_t g_focusPlayer = -256;
bool g_secondPlayer = false;
// States 0, 1 and 3 put the operated-weapon camera in its aiming phase; the default of -1 leaves
// it idle.
int32_t g_weaponState = -1;

class ViewKindsTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    // The base goes first: services_, manager_ and Put come from it and are needed further down.
    ScriptedActorTest::SetUp();
    // A whole screen is 720 high. The turntable test tells a taken screen from a shared one by 720
    // against a lens of 360.
    frame_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    // The lambdas below capture nothing, so their state lives in globals that outlast a test.
    // Without this reset one test's terrain or focus actor would carry over into the next.
    g_timeScaleCalls = 0;
    g_terrain = 0.0f;
    g_focusHandle = -1;
    g_focusPlayer = -256;
    g_secondPlayer = false;
    g_weaponState = -1;
    view_->listedWeaponState = [] { return g_weaponState; };
    // Seen from a player at the origin this point lies at 45 degrees between +x and +z, 200 up.
    // The expected aim angles of the operated-weapon tests are worked out from it.
    view_->weaponAimPoint = [](int32_t) { return hxgl::S_VECTOR4{1000.0f, 200.0f, 1000.0f, 1.0f}; };
    // The check sits inside the fake, so a factor other than 0.5 fails the test that caused it.
    // The counter tells how many frames were slowed.
    view_->scaleActorTimeScale = [](float factor) {
      EXPECT_EQ(factor, 0.5f);
      ++g_timeScaleCalls;
    };
    view_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return g_terrain; };
    view_->focusActorHandle = [](int32_t) { return g_focusHandle; };
    view_->focusActorPlayerIndex = [] { return g_focusPlayer; };
    view_->battleHasSecondPlayer = [] { return g_secondPlayer; };
    // Player 0 is actor 1; other player indices have no actor. The Put at the end of SetUp has to
    // use the same index 1, or the followed character would be missing.
    services_->playerActorIndex = [](int32_t player) -> int32_t { return player == 0 ? 1 : -1; };
    // The followed character as production reads it: the player's actor.
    view_->boundActorPosition = [](int32_t player) { return *GetBoundActorPosition(player); };
    view_->boundActorRotation = [](int32_t player) { return *GetBoundActorRotation(player); };
    view_->actorAnchorPoint = [](int32_t player) { return *GetPlayerActorAnchorPoint(player); };
    view_->actorActionAnswers = [](int32_t player, int32_t code) { return TestPlayerActorAction(player, code); };
    // The mode flags are shared state outside the fixture. Bits 0x800000 and 0x400000 change what
    // the turntable and the talk event do, so they are cleared here and again in TearDown.
    GetGameModeState()->flagsA.store(0);
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    // Has to be in place before the first Step, because a requested kind is built during the step
    // and not at the request.
    slots_->builder = BuildKindUnderTest;
    ResetCamera(&cameraA_, nullptr);
    ResetCamera(&cameraB_, nullptr);
    player_ = Put(1, 20);
  }
  // The slots go before the base takes its actors and services down. One test has destroyed them
  // already by this point, so the call has to cope with there being none.
  void TearDown() override {
    DestroyViewModuleSlots();
    GetGameModeState()->flagsA.store(0);
    ScriptedActorTest::TearDown();
  }
  // One frame for both slots. The argument is the frame's length in ticks: 2.0 is a frame that
  // covers two ticks, which lets a test tell what counts in ticks from what counts in frames.
  void Step(float frameStep = 1.0f) { UpdateViewModules(slots_, cameras_, frameStep); }
  // Includes one Step, so the kind's first frame has already run on return. A test that counts
  // frames from the start calls RequestViewModule itself and steps in its own loop.
  void Enter(int32_t kind, int32_t slot = 0) {
    RequestViewModule(slots_, slot, kind, 1);
    Step();
  }
  // The order matters: the angles are derived from eye and target, so both points are written
  // first, and the matrices are brought up to date last. A module then starts from a camera whose
  // points and angles agree.
  void Place(CView* view, const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
    view->params.eye = eye;
    view->params.target = target;
    view->UpdateAnglesFromTarget();
    view->UpdateMatrices(0);
  }
  // Null when the slot is empty or runs another class, since dynamic_cast passes a null pointer
  // through. Tests assert on the result before they use it where the kind could be missing.
  template <class Kind>
  Kind* Active(int32_t slot = 0) {
    return dynamic_cast<Kind*>(slots_->active[slot]);
  }
  // Uses EXPECT because gtest's fatal assertions cannot stand in a function that returns a value.
  // The slots and modules keep handles as int32_t, so callers cast the result before comparing.
  uint32_t HandleOf(int32_t index) {
    uint32_t handle = 0;
    EXPECT_TRUE(MakeActorHandle(index, &handle));
    return handle;
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  ViewModuleSlots* slots_ = nullptr;
  CView cameraA_;
  CView cameraB_;
  // The slot number picks the camera: slot 0 moves cameraA_, slot 1 moves cameraB_.
  CView* cameras_[kViewModuleSlotCount] = {&cameraA_, &cameraB_};
  ScriptedActor* player_ = nullptr;
};

// ------------------------------------------------------------ the builder

TEST_F(ViewKindsTest, EachKindBuildsItsClassAndTheQueriesReadTheKind) {
  struct Case {
    int32_t kind;
    bool gallery, defeat, goRound, abyss, talk;
    bool galleryActive, goRoundActive, canReturn;
  };
  // The first five flags name the class, the last three are answers of the queries. Kinds sharing
  // a class can answer differently: of the gallery kinds 13 alone counts as an active gallery
  // view, and of the two turntables 8 alone counts as go-round. The defeat kinds 6 and 7 are the
  // ones that refuse a return to the previous view.
  const Case cases[] = {
      {4, true, false, false, false, false, false, false, true},
      {5, true, false, false, false, false, false, false, true},
      {12, true, false, false, false, false, false, false, true},
      {13, true, false, false, false, false, true, false, true},
      {6, false, true, false, false, false, false, false, false},
      {7, false, true, false, false, false, false, false, false},
      {8, false, false, true, false, false, false, true, true},
      {9, false, false, true, false, false, false, false, true},
      {10, false, false, false, true, false, false, false, true},
      {11, false, false, false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    // One buffer serves the whole loop; it needs the alignment and size the builder expects. The
    // module built in it must be destroyed before the next round builds over it.
    alignas(16) static uint8_t storage[kViewModuleStorageBytes];
    CViewModuleBase* built = BuildViewModuleOfKind(c.kind, storage);
    ASSERT_NE(built, nullptr) << c.kind;
    EXPECT_EQ(dynamic_cast<CViewModuleGallery*>(built) != nullptr, c.gallery) << c.kind;
    EXPECT_EQ(dynamic_cast<CViewModuleDefeat*>(built) != nullptr, c.defeat) << c.kind;
    EXPECT_EQ(dynamic_cast<CViewModuleGoRound*>(built) != nullptr, c.goRound) << c.kind;
    EXPECT_EQ(dynamic_cast<CViewModuleAbyss*>(built) != nullptr, c.abyss) << c.kind;
    EXPECT_EQ(dynamic_cast<CViewModuleTalkEvent*>(built) != nullptr, c.talk) << c.kind;
    EXPECT_EQ(built->GetSubKind(), -1);
    // The module was built in the caller's buffer, so its destructor is called by hand and nothing
    // is deleted. From here on the same kind is tested again as the slots build it.
    built->~CViewModuleBase();

    Enter(c.kind);
    ASSERT_NE(slots_->active[0], nullptr) << c.kind;
    EXPECT_EQ(slots_->active[0]->kind, c.kind);
    EXPECT_EQ(IsGalleryViewActive(), c.galleryActive) << c.kind;
    EXPECT_EQ(IsGoRoundViewActive(0), c.goRoundActive) << c.kind;
    EXPECT_EQ(CanReturnToPreviousView(0), c.canReturn) << c.kind;
    EXPECT_EQ(GetViewModuleSubKind(0), -1);
    // For kinds other than 11 the left side is already true, so the cast on the right is not
    // evaluated; it would give null there. For kind 11 the query has to agree with the module's
    // own done field.
    EXPECT_EQ(IsTalkEventDone(), c.kind != 11 || Active<CViewModuleTalkEvent>()->done != 0) << c.kind;
    EXPECT_EQ(GetGalleryTargetParams() != nullptr, c.gallery) << c.kind;
  }
  // Numbers just outside the range at both ends. Null storage is passed, so the builder has to
  // refuse the kind before it touches the storage.
  EXPECT_EQ(BuildViewModuleOfKind(14, nullptr), nullptr);
  EXPECT_EQ(BuildViewModuleOfKind(-1, nullptr), nullptr);
}

// No kind has been entered, so both slots are empty. Questions get fixed answers, with a talk
// event counting as done and the sub-kind as -1, while the calls that act have to pass without a
// module to act on.
TEST_F(ViewKindsTest, IdleSlotsAnswerTheirIdleValues) {
  EXPECT_TRUE(IsTalkEventDone());
  EXPECT_EQ(GetViewModuleSubKind(1), -1);
  EXPECT_FALSE(IsViewModuleSubKind2(0));
  EXPECT_EQ(GetGalleryTargetParams(), nullptr);
  EXPECT_EQ(GetGalleryYaw(), 0.0f);
  EXPECT_FALSE(IsGalleryFixedDistance());
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(IsViewModuleNearTarget(0, &origin, 0.0f, 0));
  EXPECT_FALSE(IsViewModuleInputLocked(1, &origin, 0.0f, 150.0f));
  StartViewModuleShake(0, 0, 0.0f, 0.0f);  // nothing to shake
  EndTalkEvent();
  SetGalleryInputEnabled(true);
  // Goes one step further than empty slots: now the slots themselves are gone. The fixture's
  // pointer is cleared afterwards, as it would dangle.
  DestroyViewModuleSlots();
  EXPECT_TRUE(IsTalkEventDone()) << "no slots at all";
  slots_ = nullptr;
}

// ---------------------------------------------------------------- abyss

TEST_F(ViewKindsTest, AbyssEyeClimbsTenUnitsAFrameForSixtyTicks) {
  struct Case {
    float step;
    int32_t frames;
    float rise;
  };
  // The rise is counted per frame but the end in ticks. With a step of 1 the eye moves in 60 / 1 +
  // 1 = 61 frames and gains 610; with a step of 2 it moves in 60 / 2 + 1 = 31 frames and gains
  // 310.
  const Case cases[] = {{1.0f, 61, 610.0f}, {2.0f, 31, 310.0f}};
  for (const Case& c : cases) {
    player_->position.Position = {0.0f, 0.0f, 400.0f, 1.0f};
    Place(&cameraA_, {0.0f, 500.0f, -100.0f, 1.0f}, {0.0f, 0.0f, 400.0f, 1.0f});
    // Requested without a Step, so that the first frame of the climb falls inside the loop and is
    // counted.
    RequestViewModule(slots_, 0, 10, 1);
    int32_t frames = 0;
    float last = cameraA_.params.eye.y;
    for (int32_t i = 0; i < 100; ++i) {
      Step(c.step);
      // An exact comparison is enough: the eye's height either gains its ten units or is left as
      // it was. A hundred frames run well past the longer case of 61, so a climb that failed to
      // stop would show in the count.
      if (cameraA_.params.eye.y != last) ++frames;
      last = cameraA_.params.eye.y;
      // The eye stays where it was on the ground plane and looks at the
      // character.
      EXPECT_FLOAT_EQ(cameraA_.params.eye.z, -100.0f);
    }
    EXPECT_EQ(frames, c.frames) << c.step;
    EXPECT_FLOAT_EQ(last, 500.0f + c.rise) << c.step;
    EXPECT_NEAR(cameraA_.params.target.z, 400.0f, 0.5f);
    // Leaves the kind between the cases, so the next request enters it anew and its climb starts
    // from nothing.
    RequestViewModule(slots_, 0, 0, 1);
    Step();
  }
}

TEST_F(ViewKindsTest, AbyssNeverLooksStraightDown) {
  player_->position.Position = {50.0f, 0.0f, 50.0f, 1.0f};
  Place(&cameraA_, {50.0f, 500.0f, 40.0f, 1.0f}, {50.0f, 0.0f, 50.0f, 1.0f});
  // Moved after Place, so the camera's angles were still derived from a slanted view. The eye now
  // hangs exactly over the character, where eye and target have no horizontal direction between
  // them and a yaw cannot be told.
  cameraA_.params.eye.z = 50.0f;
  Enter(10);
  EXPECT_FALSE(std::isnan(cameraA_.orientation[1]));
  // The target is pushed one unit along z, from 50 to 51. That keeps a horizontal direction for
  // the yaw and holds the pitch short of -90 degrees, which the next line checks.
  EXPECT_NEAR(cameraA_.params.target.z, 51.0f, 0.01f);
  EXPECT_GT(cameraA_.orientation[0], -kKindsPi / 2.0f);
}

// ------------------------------------------------------------ turntable

TEST_F(ViewKindsTest, TurntableKind9CirclesTheAnchorThenHandsBackAndRestores) {
  player_->position.Position = {100.0f, 0.0f, 100.0f, 1.0f};
  const hxgl::S_VECTOR4 eye{100.0f, 300.0f, -500.0f, 1.0f};
  const hxgl::S_VECTOR4 target{100.0f, 100.0f, 0.0f, 1.0f};
  Place(&cameraA_, eye, target);
  RequestViewModule(slots_, 0, 9, 1);
  Step();
  int32_t frames = 1;
  // A pending kind of -1 means nothing is requested; the turntable ends itself by requesting kind
  // 0. The 200 is a stop for a turn that does not end.
  while (slots_->pendingKind[0] == -1 && frames < 200) {
    Step();
    ++frames;
    EXPECT_FLOAT_EQ(cameraA_.params.target.x, 100.0f);
    // The radius is the eye's horizontal distance from the player, 100 - (-500) = 600, and not the
    // 500 to the target the camera had before.
    EXPECT_NEAR(HorizontalDistance(&cameraA_.params.eye, &cameraA_.params.target), 600.0f, 0.5f);
  }
  // 360 / 3.6 = 100 frames. The hundredth asks for the return instead of turning further, which
  // leaves 99 turns on the camera.
  EXPECT_EQ(frames, 100);
  EXPECT_EQ(slots_->pendingKind[0], 0);
  // 99 turns of 3.6 degrees from straight behind (-z).
  const float turned = std::atan2(cameraA_.params.eye.x - 100.0f, cameraA_.params.eye.z - 100.0f);
  // Straight behind is atan2(0, -1) = pi, so pi is taken off. 99 turns make 356.4 degrees; both
  // sides are wrapped because the measured angle may come out a full turn away from that.
  EXPECT_NEAR(WrapViewAngle(turned - kKindsPi), WrapViewAngle(99.0f * 3.6f * kKindsDeg), 1e-3f);
  Step();  // the follow camera takes over; the old camera comes back
  EXPECT_EQ(slots_->active[0]->kind, 0);
  EXPECT_FLOAT_EQ(cameraA_.params.eye.z, eye.z);
  EXPECT_FLOAT_EQ(cameraA_.params.target.y, target.y);
}

TEST_F(ViewKindsTest, TurntableKind8FramesThePairFromBehindThePlayer) {
  struct Case {
    float otherZ;        // -1: no focus actor
    float distance;      // horizontal eye-target distance
    float targetZ;
  };
  // With a focus actor the target lies midway between the pair: 300 / 2 = 150 and 1200 / 2 = 600.
  // The circle is 600 for a pair 300 apart and 1200 for one 1200 apart. Without a focus actor the
  // camera's own target at z 1000 is circled at 450, although the eye stood 500 away.
  const Case cases[] = {{300.0f, 600.0f, 150.0f}, {1200.0f, 1200.0f, 600.0f}, {-1.0f, 450.0f, 1000.0f}};
  for (const Case& c : cases) {
    player_->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
    // The eye stands in front of the player here. That the turn still starts from behind shows
    // that the start angle comes from the player's facing and not from where the camera was.
    Place(&cameraA_, {0.0f, 100.0f, 500.0f, 1.0f}, {0.0f, 90.0f, 1000.0f, 1.0f});
    ScriptedActor* other = nullptr;
    if (c.otherZ >= 0.0f) {
      other = Put(2, 20, 0.0f, c.otherZ);
      g_focusHandle = static_cast<int32_t>(HandleOf(2));
    } else {
      g_focusHandle = -1;
    }
    Enter(8);
    EXPECT_NEAR(cameraA_.params.target.z, c.targetZ, 1e-3f) << c.otherZ;
    EXPECT_NEAR(cameraA_.params.target.y, c.otherZ >= 0.0f ? 90.0f : 90.0f, 1e-3f);
    EXPECT_NEAR(HorizontalDistance(&cameraA_.params.eye, &cameraA_.params.target), c.distance, 0.1f) << c.otherZ;
    // One step of 3.6 degrees from straight behind the player (facing +z).
    const float angle = std::atan2(cameraA_.params.eye.x - cameraA_.params.target.x,
                                   cameraA_.params.eye.z - cameraA_.params.target.z);
    EXPECT_NEAR(WrapViewAngle(angle - kKindsPi), 3.6f * kKindsDeg, 1e-3f) << c.otherZ;
    // Takes the actor out again, so the next case meets no leftover focus actor under the old
    // index.
    if (other != nullptr) manager_->actors[2] = nullptr;
    RequestViewModule(slots_, 0, 0, 1);
    Step();
  }
}

TEST_F(ViewKindsTest, TurntableTakesTheWholeScreenForTheSecondPlayerAndGivesTheLensBack) {
  struct Case {
    uint32_t flags;
    int32_t focusPlayer;
    bool takesScreen;
  };
  // The screen is taken when the focus actor belongs to player 1 and flag 0x800000 is clear. The
  // second and third rows each break one of the two conditions.
  const Case cases[] = {{0, 1, true}, {0x800000, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    // A lens of half the screen's height, as a shared screen would use. The assert on fullHeight
    // makes sure the camera does not count as full-screen before the turntable starts.
    CameraLens upper = DefaultCameraLens();
    upper.height = 360.0f;
    ResetCamera(&cameraA_, &upper);
    ASSERT_EQ(cameraA_.fullHeight, 0);
    Place(&cameraA_, {0.0f, 100.0f, 500.0f, 1.0f}, {0.0f, 90.0f, 1000.0f, 1.0f});
    GetGameModeState()->flagsA.store(c.flags);
    g_focusPlayer = c.focusPlayer;
    Enter(8);
    EXPECT_EQ(cameraA_.viewport[3], c.takesScreen ? 720.0f : 360.0f) << c.flags << " " << c.focusPlayer;
    // No living focus actor: the turn circles the camera's own target,
    // whether or not the screen was taken (and the camera reset).
    EXPECT_NEAR(cameraA_.params.target.z, 1000.0f, 1e-3f) << c.flags << " " << c.focusPlayer;
    EXPECT_NEAR(cameraA_.params.target.y, 90.0f, 1e-3f) << c.flags << " " << c.focusPlayer;
    EXPECT_NEAR(HorizontalDistance(&cameraA_.params.eye, &cameraA_.params.target), 450.0f, 0.1f);
    RequestViewModule(slots_, 0, 0, 1);
    Step();
    // Leaving puts the old lens back at once but only requests the camera reset. The viewport
    // follows when UpdateActiveCamera carries the request out, so it is read after that call.
    EXPECT_EQ(cameraA_.resetRequest, c.takesScreen ? 1 : 0);
    if (c.takesScreen) {
      EXPECT_EQ(cameraA_.lens.height, 360.0f);
      EXPECT_TRUE(UpdateActiveCamera(&cameraA_));
      EXPECT_EQ(cameraA_.viewport[3], 360.0f);
    }
  }
}

// Nothing steps in this test, so the requests stay visible in the slots. With a second player the
// other slot is sent to kind 0 with its camera kept, and the later anchor request for slot 1
// replaces that pending 0 with 9.
TEST_F(ViewKindsTest, GoRoundRequestAlsoFollowsTheSecondPlayer) {
  RequestGoRoundView(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[0], 8);
  EXPECT_EQ(slots_->pendingKind[1], -1);
  g_secondPlayer = true;
  RequestGoRoundView(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[1], 0);
  EXPECT_EQ(slots_->keepCamera[1], 1);
  RequestGoRoundAnchorView(slots_, 1);
  EXPECT_EQ(slots_->pendingKind[1], 9);
}

TEST_F(ViewKindsTest, TurntableNearTargetIsTheEyeCircleWidened) {
  Place(&cameraA_, {0.0f, 100.0f, -500.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(8);
  ScriptedActor* busy = Put(5, 20);
  // The accepted field is a mask with one bit per action code. The shift starts from a 64-bit 1
  // because code 0x24 is bit 36, beyond a 32-bit value.
  busy->action.accepted = uint64_t{1} << 0x24;
  const float radius = HorizontalDistance(&cameraA_.params.eye, &cameraA_.params.target);
  const hxgl::S_VECTOR4 target = cameraA_.params.target;
  struct Case {
    float offset, value;
    int32_t id;
    bool near;
  };
  // The points lie on the circle's edge plus an offset. 10 outside is not near, but a value of 20
  // widens the circle past it. 10 inside is near for id 200, which has no actor here, and not for
  // actor 5, whose action accepts code 0x24.
  const Case cases[] = {
      {-10.0f, 0.0f, 200, true}, {10.0f, 0.0f, 200, false}, {10.0f, 20.0f, 200, true}, {-10.0f, 0.0f, 5, false},
  };
  for (const Case& c : cases) {
    // The height of 0 differs from the target's 100 without mattering: the test is made on the
    // ground plane, like the radius above.
    const hxgl::S_VECTOR4 point{target.x + radius + c.offset, 0.0f, target.z, 1.0f};
    EXPECT_EQ(IsViewModuleNearTarget(0, &point, c.value, c.id), c.near) << c.offset << " " << c.id;
  }
  manager_->actors[5] = nullptr;
  // Kind 9 is the same class, so this shows the answer depends on the kind and not on the class.
  // Even the circle's own centre, widened by 100, is refused.
  Enter(9);
  EXPECT_FALSE(IsViewModuleNearTarget(0, &target, 100.0f, 200)) << "only kind 8 answers";
}

// --------------------------------------------------------------- defeat

TEST_F(ViewKindsTest, DefeatCameraPositionSideAndRefusals) {
  const hxgl::S_VECTOR4 player{0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 target{0.0f, 0.0f, 300.0f, 1.0f};
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 eye, target;
    float terrain;
    bool blockPositiveX;  // rays towards x > 0 are blocked
    bool found;
    float x, z;
  };
  // Both angles put the eye 500 away and about 407 to the side. They add up to pi, so the second
  // gives the same sideways offset with the offset along the line reversed, about 291 back instead
  // of 291 ahead.
  const float nearS = 500.0f * std::sin(0.95054686f);
  const float nearC = 500.0f * std::cos(0.95054686f);
  const float farS = 500.0f * std::sin(2.1910458f);
  const float farC = 500.0f * std::cos(2.1910458f);
  // With the old eye ahead of the player the new one is measured from the target: z is 300 + 291 =
  // 591, on the side the old eye was. From behind, the circle is about the player instead, so z is
  // -291. A blocked side gives way to the other one, where x turns negative.
  const Case cases[] = {
      {"right of the line, ahead", {200, 100, 100, 1}, target, 0.0f, false, true, nearS, 300.0f + nearC},
      {"left of the line, ahead", {-200, 100, 100, 1}, target, 0.0f, false, true, -nearS, 300.0f + nearC},
      {"behind the player", {1, 100, -500, 1}, target, 0.0f, false, true, farS, farC},
      {"first side blocked", {200, 100, 100, 1}, target, 0.0f, true, true, -nearS, 300.0f + nearC},
      {"target too far", {200, 100, 100, 1}, {0, 0, 950, 1}, 0.0f, false, false, 0, 0},
      {"ground too high", {200, 100, 100, 1}, target, 300.0f, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    g_terrain = c.terrain;
    // A wall just beside the player on the +x side blocks every line from
    // the player to an eye there.
    StageCollisionWorld walls(&*services_);
    ASSERT_TRUE(walls.Ready());
    // The wall is one unit thick and starts at x 1, so it stands between the player at x 0 and the
    // right-hand eye at about x 407. The left-hand eye stays in view.
    if (c.blockPositiveX) walls.AddCameraWall({1, -2000, -2000, 1}, {2, 2000, 2000, 1});
    StageCollisionWorld::Step();
    hxgl::S_VECTOR4 out{};
    ASSERT_EQ(FindDefeatCameraPosition(c.eye, player, c.target, &out), c.found) << c.name;
    // A refused search is judged by its return value alone; the out point has no expected value
    // then.
    if (!c.found) continue;
    EXPECT_NEAR(out.x, c.x, 0.01f) << c.name;
    EXPECT_NEAR(out.z, c.z, 0.01f) << c.name;
    EXPECT_FLOAT_EQ(out.y, 100.0f) << c.name << ": raised to terrain + 100";
  }
}

// The refusals come first and the slot must come through them unchanged, so one test can run them
// in a row. The player's action and the target's status are put back after their own check, or
// they would hide the next one.
TEST_F(ViewKindsTest, DefeatRequestNeedsTheFollowCameraAndALivingTarget) {
  ScriptedActor* target = Put(2, 20, 0.0f, 300.0f);
  Place(&cameraA_, {200.0f, 100.0f, 100.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  EXPECT_FALSE(RequestDefeatView(slots_, 0, 2)) << "no module in the slot";
  Enter(10);
  EXPECT_FALSE(RequestDefeatView(slots_, 0, 2)) << "not the follow camera";
  Enter(0);
  // Id 150 names no actor here. The refusal must not leave a target behind, hence the check that
  // the slot still holds -1.
  EXPECT_FALSE(RequestDefeatView(slots_, 0, 150));
  EXPECT_EQ(slots_->defeatTarget[0], -1);
  target->status.SetFlags(kStatusLeavingPlay, 0);
  EXPECT_FALSE(RequestDefeatView(slots_, 0, 2)) << "a dying target";
  target->status.ClearFlags(kStatusLeavingPlay, 0);
  player_->action.accepted = uint64_t{1} << 0x10;
  EXPECT_FALSE(RequestDefeatView(slots_, 0, 2)) << "the player's action refuses";
  player_->action.accepted = 0;
  // None of the refusals above may have queued a kind, or the next step would start a close-up
  // nobody was granted.
  EXPECT_EQ(slots_->pendingKind[0], -1);
  EXPECT_TRUE(RequestDefeatView(slots_, 0, 2));
  // The kind depends on the slot: slot 0 gets 6 and slot 1, further down, gets 7. The slot also
  // stores the target's handle rather than its index.
  EXPECT_EQ(slots_->pendingKind[0], 6);
  EXPECT_EQ(slots_->defeatTarget[0], static_cast<int32_t>(HandleOf(2)));
  // Enter steps both slots, so the close-up queued for slot 0 starts here as well. The request for
  // slot 1 is granted all the same.
  Enter(0, 1);
  EXPECT_TRUE(RequestDefeatView(slots_, 1, 2));
  EXPECT_EQ(slots_->pendingKind[1], 7);
  manager_->actors[2] = nullptr;
}

TEST_F(ViewKindsTest, DefeatCloseUpRunsEightyTicksAtHalfSpeedFirstThenRestores) {
  struct Case {
    int32_t slot;
    float step;
    int32_t frames;     // frames until the return is requested
    int32_t slowCalls;  // halved time scales
  };
  // The close-up lasts 80 ticks and the return is requested one frame later: 80 / 1 + 1 = 81
  // frames, or 80 / 2 + 1 = 41. The slow part is the first half, 40 ticks, one call a frame: 40 or
  // 20. Slot 1 does not slow the world down.
  const Case cases[] = {{0, 1.0f, 81, 40}, {0, 2.0f, 41, 20}, {1, 1.0f, 81, 0}};
  for (const Case& c : cases) {
    ScriptedActor* target = Put(2, 20, 0.0f, 300.0f);
    CView& camera = *cameras_[c.slot];
    const hxgl::S_VECTOR4 eye{200.0f, 100.0f, 100.0f, 1.0f};
    const hxgl::S_VECTOR4 look{0.0f, 100.0f, 0.0f, 1.0f};
    Place(&camera, eye, look);
    Enter(0, c.slot);
    // Cleared after Enter, so that calls from entering kind 0 or from the case before do not
    // count.
    g_timeScaleCalls = 0;
    ASSERT_TRUE(RequestDefeatView(slots_, c.slot, 2));
    int32_t frames = 0;
    // A do loop, because the request itself has set the pending kind. The first Step has to take
    // it before the condition can tell the request from the return.
    do {
      Step(c.step);
      ++frames;
      if (frames == 1) {
        EXPECT_NEAR(camera.params.target.z, 105.0f, 1e-3f) << "35 percent of the way to the target";
        EXPECT_NEAR(HorizontalDistance(&camera.params.eye, &kDefeatedAt), 500.0f, 0.5f);
      }
    } while (slots_->pendingKind[c.slot] == -1 && frames < 200);
    EXPECT_EQ(frames, c.frames) << c.slot << " " << c.step;
    EXPECT_EQ(g_timeScaleCalls, c.slowCalls);
    EXPECT_EQ(slots_->pendingKind[c.slot], 0) << "back to the kind it came from";
    // The loop stops when the return is requested. It takes one more step to leave the close-up,
    // and leaving is what restores the camera and clears the slot's target.
    Step(c.step);
    EXPECT_EQ(slots_->active[c.slot]->kind, 0);
    EXPECT_FLOAT_EQ(camera.params.eye.x, eye.x);
    EXPECT_FLOAT_EQ(camera.params.eye.y, 100.0f);
    EXPECT_EQ(slots_->defeatTarget[c.slot], -1);
    EXPECT_EQ(slots_->previousKind[c.slot], 0);
    manager_->actors[2] = nullptr;
    (void)target;
  }
}

TEST_F(ViewKindsTest, DefeatFollowsThePlayerAndAWallEndsItAtOnce) {
  Put(2, 20, 0.0f, 300.0f);
  Place(&cameraA_, {200.0f, 100.0f, 100.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(0);
  ASSERT_TRUE(RequestDefeatView(slots_, 0, 2));
  Step();
  // A copy of the first frame's eye. Both strides are measured from it, so the second expectation
  // is the sum of the two.
  const hxgl::S_VECTOR4 eye = cameraA_.params.eye;
  // A stride of 30 follows whole; one of 5 (below 15 a tick) is damped.
  player_->position.Position.x += 30.0f;
  Step();
  EXPECT_NEAR(cameraA_.params.eye.x - eye.x, 30.0f, 1e-3f);
  player_->position.Position.x += 5.0f;
  Step();
  // The damping scales with the square of stride over limit: 5 * (5 / 15) * (5 / 15) is about
  // 0.56, so the eye ends about 30.56 from where it began.
  EXPECT_NEAR(cameraA_.params.eye.x - eye.x, 30.0f + 5.0f * (5.0f / 15.0f) * (5.0f / 15.0f), 1e-3f);
  // A wall between the close-up's target and its eye.
  StageCollisionWorld walls(&*services_);
  ASSERT_TRUE(walls.Ready());
  walls.AddCameraWallAcross(cameraA_.params.target, cameraA_.params.eye);
  StageCollisionWorld::Step();
  // The step that meets the wall requests the return; the step after it puts the saved camera
  // back.
  Step();
  EXPECT_EQ(slots_->pendingKind[0], 0);
  Step();
  // The saved camera moved with the player.
  EXPECT_NEAR(cameraA_.params.eye.x, 200.0f + 30.0f + 5.0f / 9.0f, 1e-3f);
  manager_->actors[2] = nullptr;
}

// Holds what the faked view reports as its active technique and what the close-up sets, so taking
// it and giving it back can both be seen.
int32_t g_defeatTechnique = 0;
int32_t g_defeatAdaptationResets = 0;

// The target moved away between the request and the close-up: no position
// is found at Enter, so the first Apply ends it and the camera found is
// kept. A close-up shown with the post effects built takes the adaptation
// technique and gives it back, with the adaptation reset, when it leaves.
TEST_F(ViewKindsTest, DefeatWithoutAPositionAtEnterEndsAtOnceAndTheTechniqueIsGivenBack) {
  g_defeatTechnique = 0;
  g_defeatAdaptationResets = 0;
  // The fixture does not set this answer. Reporting the post effects as built is what brings the
  // technique and the adaptation into play.
  view_->postEffectsBuilt = [] { return true; };
  view_->viewActiveTechnique = [](int32_t) { return g_defeatTechnique; };
  view_->setViewActiveTechnique = [](int32_t, int32_t technique) { g_defeatTechnique = technique; };
  view_->resetViewAdaptation = [](int32_t) { ++g_defeatAdaptationResets; };
  struct Case {
    const char* name;
    float targetZAtEnter;
    bool shown;
  };
  const Case cases[] = {{"the target stays", 300.0f, true}, {"the target moved past 900", 1500.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedActor* target = Put(2, 20, 0.0f, 300.0f);
    const hxgl::S_VECTOR4 eye{200.0f, 100.0f, 100.0f, 1.0f};
    Place(&cameraA_, eye, {0.0f, 100.0f, 0.0f, 1.0f});
    Enter(0);
    ASSERT_TRUE(RequestDefeatView(slots_, 0, 2));
    // Falls between the request, which was granted at 300, and the Step that enters the kind. At
    // 1500 the search for a position fails on entry, a case the request's own check cannot catch.
    target->position.Position.z = c.targetZAtEnter;
    Step();
    CViewModuleDefeat* defeat = Active<CViewModuleDefeat>();
    ASSERT_NE(defeat, nullptr);
    EXPECT_EQ(slots_->pendingKind[0], c.shown ? -1 : 0) << "ended at the first Apply";
    EXPECT_EQ(g_defeatTechnique, c.shown ? 1 : 0);
    if (c.shown) {
      EXPECT_NEAR(cameraA_.params.further, cameraA_.GetTargetDistance() / 220.0f, 1e-4f);
    } else {
      EXPECT_FLOAT_EQ(cameraA_.params.eye.x, eye.x) << "the camera found stays";
      EXPECT_FLOAT_EQ(cameraA_.params.eye.z, eye.z);
    }
    // The shown close-up is cut short here; for the refused one a return to kind 0 is already
    // pending. Either way the next Step leaves the kind.
    RequestViewModule(slots_, 0, 0, 1);
    Step();
    EXPECT_EQ(g_defeatTechnique, 0);
    // A reset is due only where the technique was taken. The close-up that found no position took
    // nothing, so it has nothing to give back and the count stays 0.
    EXPECT_EQ(g_defeatAdaptationResets, c.shown ? 1 : 0);
    EXPECT_FLOAT_EQ(cameraA_.params.eye.x, eye.x);
    EXPECT_EQ(slots_->defeatTarget[0], -1);
    g_defeatAdaptationResets = 0;
    manager_->actors[2] = nullptr;
  }
}

// All but the last query ask about the eye's own spot, so distance cannot explain the difference:
// id 2 is refused for being the defeated actor. Ids 3 and 150 have no actor here and count as near
// all the same.
TEST_F(ViewKindsTest, DefeatNearTargetSparesTheDefeatedActor) {
  Put(2, 20, 0.0f, 300.0f);
  Place(&cameraA_, {200.0f, 100.0f, 100.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(0);
  ASSERT_TRUE(RequestDefeatView(slots_, 0, 2));
  Step();
  const hxgl::S_VECTOR4 eye = cameraA_.params.eye;
  EXPECT_FALSE(IsViewModuleNearTarget(0, &eye, 0.0f, 2));
  EXPECT_TRUE(IsViewModuleNearTarget(0, &eye, 0.0f, 3));
  EXPECT_TRUE(IsViewModuleNearTarget(0, &eye, 0.0f, 150));
  const hxgl::S_VECTOR4 far{eye.x + 5000.0f, eye.y, eye.z, 1.0f};
  EXPECT_FALSE(IsViewModuleNearTarget(0, &far, 0.0f, 3));
  manager_->actors[2] = nullptr;
}

// ----------------------------------------------------------- talk event

TalkShotRecord MoveRecord(uint16_t type, uint16_t duration, uint16_t direction = 2) {
  // Shot A looks from 500 behind the target, at -z; shot B from 500 to its side, at +x. The target
  // is the same in both, so the path depends on the eye alone.
  TalkShotRecord record = kEmptyTalkShotRecord;
  AddTalkShot(&record, TalkShot{{1000, 100, 500}, {1000, 100, 1000}, duration, type, direction, 30.0f});
  AddTalkShot(&record, TalkShot{{1500, 100, 1000}, {1000, 100, 1000}, 0, type, direction, 30.0f});
  // Marks shot 1 as taken, the state in which a move between the two shots exists. With the cursor
  // at 2 the evaluation refuses.
  record.cursor = 1;
  return record;
}

TEST(TalkEventMoveTest, TimingCurvesAndTheCut) {
  struct Case {
    uint16_t type;
    float t;
    float share;  // of the eye's straight way from A to B
  };
  // The share comes from t / 60 by type. Type 0 is there at once. Type 1 is linear: 30 / 60 = 0.5.
  // Type 2 starts slowly, 1 - cos(45 degrees) = 0.293, and type 3 fast, sin(45 degrees) = 0.707.
  // Type 4 is slow at both ends: (1 - cos(45 degrees)) / 2 = 0.146 after a quarter.
  const Case cases[] = {
      {0, 0.0f, 1.0f},  {0, 45.0f, 1.0f},     {1, 30.0f, 0.5f},    {2, 30.0f, 0.29289f},
      {3, 30.0f, 0.70711f}, {4, 30.0f, 0.5f}, {4, 15.0f, 0.14645f}, {1, 60.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const TalkShotRecord record = MoveRecord(c.type, 60);
    hxgl::S_VECTOR4 eye;
    hxgl::S_VECTOR4 target;
    ASSERT_TRUE(EvaluateTalkMove(record, c.t, &eye, &target)) << c.type;
    EXPECT_NEAR(eye.x, 1000.0f + 500.0f * c.share, 1e-2f) << c.type << " " << c.t;
    EXPECT_NEAR(eye.z, 500.0f + 500.0f * c.share, 1e-2f) << c.type << " " << c.t;
    EXPECT_EQ(eye.w, 1.0f);
  }
  TalkShotRecord record = MoveRecord(1, 60);
  hxgl::S_VECTOR4 eye;
  hxgl::S_VECTOR4 target;
  record.cursor = 2;
  EXPECT_FALSE(EvaluateTalkMove(record, 0.0f, &eye, &target)) << "only between shots 1 and 2";
  // Type 21 lies just past 20, the highest type the other tests move with, and is refused without
  // a move.
  record = MoveRecord(21, 60);
  EXPECT_FALSE(EvaluateTalkMove(record, 0.0f, &eye, &target));
  record = MoveRecord(1, 60);
  // A negative eye x marks a shot as not in use, so there is no second shot to move to.
  record.shots[1].eye[0] = -1.0f;
  EXPECT_FALSE(EvaluateTalkMove(record, 0.0f, &eye, &target)) << "a shot not in use";
}

TEST(TalkEventMoveTest, TurningAndOrbitingMovesKeepTheirCircle) {
  // A: eye 500 behind the target (-z); B: eye 500 to its right (+x).
  struct Case {
    uint16_t type, direction;
    float x, z;  // the eye relative to the target at half time
  };
  // 500 * sin(45 degrees). Half of the quarter turn between the shots leaves the eye this far
  // along both axes while it stays on its circle of 500.
  const float h = 353.5534f;
  const Case cases[] = {
      {5, 2, 250.0f, -250.0f},  // turned direction, distance of the blended eyes
      {17, 2, h, -h},           // the short way round
      {17, 0, h, -h},           // forced negative: the same way
      {17, 1, -h, h},           // forced positive: the long way round
  };
  // Type 5 takes its distance from the blended eyes: half way between (0, -500) and (500, 0) is
  // (250, -250), only 354 from the target. Type 17 keeps the full 500. The long way round is 270
  // degrees, so its half is 135 to the other side and ends opposite the short way's point.
  for (const Case& c : cases) {
    TalkShotRecord record = MoveRecord(c.type, 60, c.direction);
    hxgl::S_VECTOR4 eye;
    hxgl::S_VECTOR4 target;
    ASSERT_TRUE(EvaluateTalkMove(record, 30.0f, &eye, &target)) << c.type;
    EXPECT_NEAR(eye.x - 1000.0f, c.x, 0.05f) << c.type << " " << c.direction;
    EXPECT_NEAR(eye.y, 100.0f, 0.05f) << c.type << " " << c.direction;
    EXPECT_NEAR(eye.z - 1000.0f, c.z, 0.05f) << c.type << " " << c.direction;
    EXPECT_NEAR(target.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(target.z, 1000.0f, 1e-3f);
  }
  // Both shots with one eye: no axis is perpendicular to a zero move, and
  // the turn starts from shot A's direction instead of going NaN.
  TalkShotRecord still = MoveRecord(5, 60);
  still.shots[1].eye[0] = 1000.0f;
  still.shots[1].eye[2] = 500.0f;
  still.shots[1].target[0] = 1500.0f;
  {
    hxgl::S_VECTOR4 eye;
    hxgl::S_VECTOR4 target;
    ASSERT_TRUE(EvaluateTalkMove(still, 30.0f, &eye, &target));
    ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
    // Half way: the target between the two, the eye its blended distance
    // (to the unmoved eye) away, turned half way from A's direction to B's.
    EXPECT_NEAR(target.x, 1250.0f, 1e-3f);
    const float dx = eye.x - target.x;
    const float dz = eye.z - target.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), std::sqrt(250.0f * 250.0f + 500.0f * 500.0f), 0.05f);
    // Seen from the target, A's eye lies at angle 0. B's lies at (-500, -500), which is -pi / 4 in
    // this measure. Half way between the two is -pi / 8.
    EXPECT_NEAR(std::atan2(dx, -dz), -kKindsPi / 8.0f, 1e-3f);
  }

  // The target orbiting the eye (13) ends on shot B's target.
  TalkShotRecord record = MoveRecord(13, 60);
  // The eye stays at (1000, 500) in both shots while the target swings from 500 ahead of it to 500
  // beside it, a quarter circle around the eye.
  record.shots[1].eye[0] = 1000.0f;
  record.shots[1].eye[2] = 500.0f;
  record.shots[1].target[0] = 1500.0f;
  record.shots[1].target[2] = 500.0f;
  hxgl::S_VECTOR4 eye;
  hxgl::S_VECTOR4 target;
  ASSERT_TRUE(EvaluateTalkMove(record, 60.0f, &eye, &target));
  EXPECT_NEAR(target.x, 1500.0f, 0.05f);
  EXPECT_NEAR(target.z, 500.0f, 0.05f);
  EXPECT_NEAR(eye.x, 1000.0f, 1e-3f);
}

// The orbiting moves turn the pitch about shot A's right axis and the yaw
// about the vertical, so at the end of the move both the height and the side
// of shot B are reached, whether the target circles the eye (13..16) or the
// eye circles the target (17..20), and half way the orbited point is half
// way up.
TEST(TalkEventMoveTest, OrbitingMovesTurnThePitchOntoShotB) {
  struct Case {
    uint16_t type;
    float eyeAY, targetAY, eyeBY, targetBY;
  };
  // On the ground plane the shots are 500 long, so the heights set the pitch. In the first row the
  // target starts level with the eye and ends 500 above it: 0 to 45 degrees, and 22.5 expected
  // half way.
  const Case cases[] = {
      {13, 100.0f, 100.0f, 100.0f, 600.0f},  // the target rises past the eye
      {13, 400.0f, 100.0f, 100.0f, 100.0f},  // looking down, then level
      {16, 100.0f, 100.0f, 300.0f, -200.0f},
      {17, 100.0f, 100.0f, 600.0f, 100.0f},  // the eye climbs over the target
      {17, 100.0f, 400.0f, 100.0f, 100.0f},
      {20, 100.0f, 100.0f, -150.0f, 250.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " A " << c.eyeAY << "/" << c.targetAY << " B "
                                    << c.eyeBY << "/" << c.targetBY);
    TalkShotRecord record = kEmptyTalkShotRecord;
    AddTalkShot(&record, TalkShot{{1000, c.eyeAY, 500}, {1000, c.targetAY, 1000}, 60, c.type, 2, 30.0f});
    AddTalkShot(&record, TalkShot{{1500, c.eyeBY, 1000}, {1000, c.targetBY, 1000}, 0, c.type, 2, 30.0f});
    record.cursor = 1;
    hxgl::S_VECTOR4 eye;
    hxgl::S_VECTOR4 target;
    ASSERT_TRUE(EvaluateTalkMove(record, 60.0f, &eye, &target));
    EXPECT_NEAR(eye.x, 1500.0f, 0.1f);
    EXPECT_NEAR(eye.y, c.eyeBY, 0.1f);
    EXPECT_NEAR(eye.z, 1000.0f, 0.1f);
    EXPECT_NEAR(target.x, 1000.0f, 0.1f);
    EXPECT_NEAR(target.y, c.targetBY, 0.1f);
    EXPECT_NEAR(target.z, 1000.0f, 0.1f);

    // Half way the orbit's elevation is the mean of the two.
    ASSERT_TRUE(EvaluateTalkMove(record, 30.0f, &eye, &target));
    // Types 17 and up move the eye around the target, the lower ones the target around the eye.
    // Centre and moved point are swapped to match, so one formula serves both.
    const bool eyeOrbits = c.type >= 17;
    const hxgl::S_VECTOR4& centre = eyeOrbits ? target : eye;
    const hxgl::S_VECTOR4& moved = eyeOrbits ? eye : target;
    const float elevation = std::atan2(moved.y - centre.y, std::hypot(moved.x - centre.x, moved.z - centre.z));
    // The elevation is that of the moved point over its centre. Where the target orbits, a target
    // above the eye has to count as positive, so the eye-minus-target heights are negated.
    const float sign = eyeOrbits ? 1.0f : -1.0f;
    const float elevationA = std::atan2(sign * (c.eyeAY - c.targetAY), 500.0f);
    const float elevationB = std::atan2(sign * (c.eyeBY - c.targetBY), 500.0f);
    EXPECT_NEAR(elevation, (elevationA + elevationB) / 2.0f, 1e-3f);
  }
}

TEST_F(ViewKindsTest, TalkEventMovesBetweenItsShotsAndReportsWhenDone) {
  const hxgl::S_VECTOR4 eye1{1000, 100, 500, 1};
  const hxgl::S_VECTOR4 eye2{1500, 100, 1000, 1};
  const hxgl::S_VECTOR4 target{1000, 100, 1000, 1};
  RequestTalkEventShots(slots_, 60, eye1, target, eye2, target, 1, 2, -1.0f);
  EXPECT_EQ(slots_->pendingKind[0], 11);
  // Frame numbers rather than a single flag: the event counts as done twice, once while it has
  // just taken the first shot and again when the move is over.
  std::vector<int32_t> doneFrames;
  for (int32_t frame = 1; frame <= 70; ++frame) {
    Step();
    if (IsTalkEventDone()) doneFrames.push_back(frame);
    // Frame 1 takes the shot and the move runs from the next one, so frame 31 is half way through
    // 60 ticks: 1000 + 500 * 0.5 = 1250.
    if (frame == 31) {
      EXPECT_NEAR(cameraA_.params.eye.x, 1250.0f, 0.05f);
    }
    if (frame == 2) {
      // The request passed -1 as the field of view, for which 25 is used.
      EXPECT_EQ(cameraA_.fieldOfViewDegrees, 25.0f) << "a shot without its own field of view";
    }
  }
  // The frame that takes the first shot, then from the end of the move on.
  ASSERT_FALSE(doneFrames.empty());
  EXPECT_EQ(doneFrames.front(), 1);
  ASSERT_GE(doneFrames.size(), 2u);
  EXPECT_EQ(doneFrames[1], 61);
  // Frame 1 and frames 61 to 70, so 1 + 10. The loop runs past the end of the move to show that
  // the event stays done.
  EXPECT_EQ(doneFrames.size(), 11u);
  EXPECT_NEAR(cameraA_.params.eye.x, 1500.0f, 1e-2f) << "the move stops on shot 2";
  EXPECT_NEAR(cameraA_.params.eye.z, 1000.0f, 1e-2f);

  // A new pair of shots while the talk event runs: no new module, the
  // running one takes them.
  RequestTalkEventShots(slots_, 10, eye2, target, eye1, target, 0, 2, 20.0f);
  EXPECT_EQ(slots_->pendingKind[0], -1);
  // The new pair starts from the first entry again. One step takes shot 1 and the second shows the
  // cut. The eyes are exchanged in this request, so shot 2 is the eye at z 500.
  EXPECT_EQ(slots_->talkShots[0].cursor, 0);
  Step();
  Step();
  EXPECT_NEAR(cameraA_.params.eye.z, 500.0f, 1e-2f) << "type 0 cuts to shot 2";
  EXPECT_EQ(cameraA_.fieldOfViewDegrees, 20.0f);
}

// The request writes the two shots into their own entries: a first shot
// outside the stage (not in use) leaves the camera where it is instead of
// moving the second shot into its place.
TEST_F(ViewKindsTest, TalkEventShotsKeepTheirEntriesWhenTheFirstIsNotInUse) {
  const hxgl::S_VECTOR4 outside{-10.0f, 100.0f, 500.0f, 1.0f};
  const hxgl::S_VECTOR4 eye2{1500, 100, 1000, 1};
  const hxgl::S_VECTOR4 target{1000, 100, 1000, 1};
  RequestTalkEventShots(slots_, 30, outside, target, eye2, target, 1, 2, 20.0f);
  // A reference into the slot and not a copy, so the cursor read after the loop is the one the
  // running module left.
  const TalkShotRecord& record = slots_->talkShots[0];
  EXPECT_EQ(record.shots[0].eye[0], -10.0f);
  // The requested duration belongs to the first shot, as the length of the move away from it. The
  // second is stored with 0, since nothing follows it.
  EXPECT_EQ(record.shots[0].duration, 30);
  EXPECT_EQ(record.shots[1].eye[0], 1500.0f);
  EXPECT_EQ(record.shots[1].duration, 0);
  const hxgl::S_VECTOR4 before = cameraA_.params.eye;
  for (int32_t frame = 0; frame < 5; ++frame) Step();
  EXPECT_EQ(record.cursor, 0) << "nothing to take";
  EXPECT_NEAR(cameraA_.params.eye.x, before.x, 1e-3f);
  EXPECT_NEAR(cameraA_.params.eye.z, before.z, 1e-3f);
  // With no shot to take there is no move to wait for, so the event reports itself done instead of
  // holding up whoever asks.
  EXPECT_TRUE(IsTalkEventDone());
}

// A move of no length has no middle to show, whatever its type: a cut, a straight line, a turn and
// an orbit must all stand on shot 2 from the first frame, with finite values and the request's own
// field of view. The cursor at 2 shows that both shots were used up.
TEST_F(ViewKindsTest, TalkEventFirstShotOfNoDurationCutsAtOnce) {
  const hxgl::S_VECTOR4 eye1{1000, 100, 500, 1};
  const hxgl::S_VECTOR4 eye2{1500, 100, 1000, 1};
  const hxgl::S_VECTOR4 target{1000, 100, 1000, 1};
  const uint16_t types[] = {0, 1, 5, 17};
  for (const uint16_t type : types) {
    // Each case starts the talk event anew from the reset camera.
    RequestViewModule(slots_, 0, 0, 1);
    Step();
    ResetCamera(&cameraA_, nullptr);
    RequestTalkEventShots(slots_, 0, eye1, target, eye2, target, type, 2, 20.0f);
    for (int32_t frame = 1; frame <= 5; ++frame) {
      Step();
      EXPECT_NEAR(cameraA_.params.eye.x, 1500.0f, 0.05f) << type << " frame " << frame;
      EXPECT_NEAR(cameraA_.params.eye.z, 1000.0f, 0.05f) << type << " frame " << frame;
      EXPECT_NEAR(cameraA_.params.target.x, 1000.0f, 0.05f) << type << " frame " << frame;
      EXPECT_NEAR(cameraA_.params.target.z, 1000.0f, 0.05f) << type << " frame " << frame;
      EXPECT_EQ(cameraA_.fieldOfViewDegrees, 20.0f) << type << " frame " << frame;
      EXPECT_TRUE(IsTalkEventDone()) << type << " frame " << frame;
    }
    EXPECT_EQ(slots_->talkShots[0].cursor, 2);
  }
}

TEST_F(ViewKindsTest, EndTalkEventJumpsToTheEndAndLeavingHandsTheEventCameraBack) {
  const hxgl::S_VECTOR4 eye1{1000, 100, 500, 1};
  const hxgl::S_VECTOR4 eye2{1500, 100, 1000, 1};
  const hxgl::S_VECTOR4 target{1000, 100, 1000, 1};
  RequestTalkEventShots(slots_, 60, eye1, target, eye2, target, 3, 2, 30.0f);
  // Ten frames into a move of sixty, so the event is still running when it is ended.
  for (int32_t i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(IsTalkEventDone());
  EndTalkEvent();
  // The camera is read before another Step, as the jump has to reach it at once. The done state is
  // checked after a step.
  EXPECT_NEAR(cameraA_.params.eye.x, 1500.0f, 1e-2f) << "in the same frame";
  Step();
  EXPECT_TRUE(IsTalkEventDone());

  // Flag 0x400000 is set and the request word emptied, so the bit found there afterwards can only
  // come from leaving. The module does not clear the flag itself; it asks for that through
  // clearRequestA.
  GetGameModeState()->flagsA.store(0x400000);
  GetGameModeState()->clearRequestA.store(0);
  RequestViewModule(slots_, 0, 0, 1);
  Step();
  EXPECT_EQ(GetGameModeState()->clearRequestA.load() & 0x400000u, 0x400000u);
}

TEST_F(ViewKindsTest, TalkEventStartsAPendingShakeOnce) {
  const hxgl::S_VECTOR4 eye{1000, 100, 500, 1};
  const hxgl::S_VECTOR4 target{1000, 100, 1000, 1};
  // Both shots are the same, so the move does not shift the camera and the shake is what remains
  // to be seen.
  RequestTalkEventShots(slots_, 60, eye, target, eye, target, 1, 2, 30.0f);
  Step();
  RequestTalkEventShake(slots_, 2);
  Step();
  // Back to -1 once taken, which keeps the shake from starting again in the next frame.
  EXPECT_EQ(slots_->talkShots[0].pendingShake, -1);
  EXPECT_GT(Active<CViewModuleTalkEvent>()->shakeB.amplitude, 0.0f);
  RequestTalkEventShake(slots_, 7);  // not a shake kind: it stays
  Step();
  EXPECT_EQ(slots_->talkShots[0].pendingShake, 7);
}

// The record has two entries and a shot goes into the first one not in use. The third add finds
// both taken and changes nothing, so the second still holds its eye x of 7.
TEST(TalkShotRecordTest, ASecondShotFillsTheRecordAndAThirdIsDropped) {
  TalkShotRecord record = kEmptyTalkShotRecord;
  EXPECT_FALSE(IsTalkShotInUse(record.shots[0]));
  const TalkShot shot{{1, 2, 3}, {4, 5, 6}, 10, 1, 0, 30.0f};
  AddTalkShot(&record, shot);
  AddTalkShot(&record, TalkShot{{7, 8, 9}, {1, 1, 1}, 0, 1, 0, 30.0f});
  AddTalkShot(&record, TalkShot{{9, 9, 9}, {9, 9, 9}, 0, 1, 0, 30.0f});
  EXPECT_EQ(record.shots[0].duration, 10);
  EXPECT_EQ(record.shots[1].eye[0], 7.0f);
  // In use needs eye x, z and target x, z at 0 or more; a negative height
  // is fine.
  TalkShot below = shot;
  below.eye[1] = -50.0f;
  EXPECT_TRUE(IsTalkShotInUse(below));
  below.target[2] = -0.5f;
  EXPECT_FALSE(IsTalkShotInUse(below));
  ResetTalkShotRecord(&record);
  // A reset record has its cursor past both entries, so there is nothing to pop from it until a
  // request starts it at 0 again.
  EXPECT_EQ(record.cursor, 2);
  EXPECT_EQ(record.shots[1].duration, 0xffff);
  EXPECT_EQ(record.pendingShake, -1);
}

TEST(TalkShotRecordTest, PopTakesOnlyAShotInUseAtTheCursor) {
  struct Case {
    const char* name;
    int32_t cursor;
    bool secondInUse;
    bool taken;
    int32_t cursorAfter;
    float duration;  // what the pop writes; 99 = untouched
  };
  // A pop that succeeds writes the shot's duration and moves the cursor by one. A pop that fails
  // leaves both as they were, also for cursors of -1 and 7, which must not be used as an index
  // into two entries.
  const Case cases[] = {
      {"the first shot", 0, true, true, 1, 40.0f},
      {"the second shot", 1, true, true, 2, 0.0f},
      {"a second shot not in use", 1, false, false, 1, 99.0f},
      {"no shot left", 2, true, false, 2, 99.0f},
      {"a stray cursor", -1, true, false, -1, 99.0f},
      {"a cursor past the record", 7, true, false, 7, 99.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TalkShotRecord record = kEmptyTalkShotRecord;
    AddTalkShot(&record, TalkShot{{1, 2, 3}, {4, 5, 6}, 40, 1, 0, 30.0f});
    if (c.secondInUse) AddTalkShot(&record, TalkShot{{7, 8, 9}, {1, 1, 1}, 0, 1, 0, 30.0f});
    record.cursor = c.cursor;
    // No shot here lasts 99, so a value still at 99 proves that the pop did not write.
    float duration = 99.0f;
    EXPECT_EQ(PopTalkShot(&record, &duration), c.taken);
    EXPECT_EQ(record.cursor, c.cursorAfter);
    EXPECT_EQ(duration, c.duration);
  }
  float duration = 99.0f;
  EXPECT_FALSE(PopTalkShot(nullptr, &duration));
}

// The orbit's pitch axis is the right axis a camera placed on the shot
// would have: level, across the line of sight, whatever the height.
TEST(TalkEventMoveTest, RightAxisIsThePlacedCamerasOwn) {
  const hxgl::S_VECTOR4 target{1000.0f, 100.0f, 1000.0f, 1.0f};
  // Behind the target, on either side of it, high above and below. The last two differ in height
  // from the target, which is where an axis taken from the sloping line of sight could pick up
  // roll.
  const hxgl::S_VECTOR4 eyes[] = {
      {1000.0f, 100.0f, 500.0f, 1.0f},  {1500.0f, 100.0f, 1000.0f, 1.0f}, {700.0f, 900.0f, 1300.0f, 1.0f},
      {1200.0f, -300.0f, 900.0f, 1.0f}, {400.0f, 100.0f, 1000.0f, 1.0f},
  };
  for (const hxgl::S_VECTOR4& eye : eyes) {
    SCOPED_TRACE(testing::Message() << eye.x << ", " << eye.y << ", " << eye.z);
    CView placed;
    placed.params.eye = eye;
    placed.params.target = target;
    placed.UpdateAnglesFromTarget();
    // The axis is read from the camera's directions, which follow from its angles, so both updates
    // are needed and in this order.
    placed.UpdateDirections();
    hxgl::S_VECTOR4 expected;
    placed.GetRightAxis(&expected);
    const hxgl::S_VECTOR4 right = GetViewRightAxis(eye, target);
    EXPECT_NEAR(right.x, expected.x, 1e-5f);
    EXPECT_NEAR(right.y, expected.y, 1e-5f);
    EXPECT_NEAR(right.z, expected.z, 1e-5f);
    EXPECT_NEAR(right.y, 0.0f, 1e-5f) << "no roll";
    // The dot product with the horizontal line of sight is 0 for a perpendicular axis. It is
    // summed over distances of hundreds of units, hence a wider tolerance than for the unit axis
    // itself.
    EXPECT_NEAR(right.x * (target.x - eye.x) + right.z * (target.z - eye.z), 0.0f, 1e-2f) << "across the sight";
    EXPECT_NEAR(std::hypot(right.x, right.z), 1.0f, 1e-5f);
  }
}

// -------------------------------------------------------------- gallery

TEST(GalleryViewerStickTest, DeadZoneThenCosineCurve) {
  struct Case {
    int32_t word;
    float reading;
  };
  // 127 is the centre and 60 to 194 the dead zone, 67 either way. Below it the first live word is
  // 59, so word 30 is 29 / 59 of the way out: 2 * (1 - cos(44.2 degrees)) is about 0.57. Lower
  // words read positive, higher ones negative.
  const Case cases[] = {
      {127, 0.0f},  {60, 0.0f},   {194, 0.0f},
      {0, 2.0f},    {255, -2.0f},  // the full scale either way
      {30, 2.0f * (1.0f - std::cos(29.0f / 59.0f * kKindsPi / 2.0f))},
  };
  for (const Case& c : cases) EXPECT_NEAR(ReadViewerStick(c.word, 2.0f), c.reading, 1e-5f) << c.word;
}

TEST_F(ViewKindsTest, GalleryFramesTheModelAndLiftsTheTargetWhenClose) {
  Enter(13);
  CViewModuleGallery* gallery = Active<CViewModuleGallery>();
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(cameraA_.fieldOfViewDegrees, 16.0f);
  EXPECT_EQ(cameraA_.params.farPlane, 2700.0f);
  Step();
  EXPECT_NEAR(cameraA_.params.eye.y, 150.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.eye.z, 1000.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.y, 140.0f, 1e-3f);
  struct Case {
    float distance, lift;
  };
  // The lift is 0 from a distance of 1000 outwards and 30 from 400 inwards. 700 is half way
  // between: 30 * (1 - sin(45 degrees)) is about 8.8. The distance is written into the module
  // directly, so no step can change it before the check.
  const Case cases[] = {{1000.0f, 0.0f}, {1200.0f, 0.0f}, {700.0f, 30.0f * (1.0f - std::sin(kKindsPi / 4.0f))},
                        {400.0f, 30.0f}, {300.0f, 30.0f}};
  for (const Case& c : cases) {
    gallery->distance = c.distance;
    EXPECT_NEAR(gallery->GetZoomLift(), c.lift, 1e-4f) << c.distance;
  }
}

TEST_F(ViewKindsTest, GalleryKind12BlendsToTheNextDistanceOverThirtyFrames) {
  Enter(12);
  ViewTargetParams next;
  next.defaultDistance = 1600.0f;
  SetGalleryNextParams(next);
  int32_t frames = 0;
  float last = 1000.0f;
  // The current record takes over the new values when the blend ends, so its default distance
  // tells the end. The module's own distance moves meanwhile and must not turn back on its way
  // from 1000 to 1600.
  while (GetGalleryTargetParams()->defaultDistance != 1600.0f && frames < 100) {
    Step();
    ++frames;
    EXPECT_GE(Active<CViewModuleGallery>()->distance, last);
    last = Active<CViewModuleGallery>()->distance;
  }
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(last, 1600.0f);
}

// Kind 5 frames the edit model, actor 0, where it stands: a character from
// the current distance a little below the framing height, a mount from
// 1,700 away and 30 degrees round.
TEST_F(ViewKindsTest, GalleryKind5FramesTheEditModelAndAMountFromFurtherRound) {
  const hxgl::S_VECTOR4 at{100.0f, 0.0f, 200.0f, 1.0f};
  // Kind 5 reads actor 0, not the followed player at index 1. It stands off the origin, so a
  // camera framed around the origin would fail.
  ScriptedActor* lead = Put(0, 20, at.x, at.z);
  Enter(5);
  Step();
  // Framing height 140 (the floor), eye 10 above it, both lowered by 20.
  EXPECT_NEAR(cameraA_.params.eye.x, at.x, 1e-3f);
  EXPECT_NEAR(cameraA_.params.eye.y, 130.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.eye.z, at.z + 1000.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.x, at.x, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.y, 120.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.z, at.z, 1e-3f);
  lead->status.kind = 90;  // a mount
  Step();
  const float dx = cameraA_.params.eye.x - at.x;
  const float dz = cameraA_.params.eye.z - at.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1700.0f, 1e-2f);
  // The sign is dropped: the test fixes how far round the eye goes, not to which side.
  EXPECT_NEAR(std::fabs(std::atan2(dx, dz)), 30.0f * kKindsDeg, 1e-4f);
  // The height of -20 is the lowering by 20 alone, without the 140 and the 10 above it. The target
  // still has both parts, 140 - 20 = 120.
  EXPECT_NEAR(cameraA_.params.eye.y, -20.0f, 1e-3f) << "the mount's eye keeps no framing height";
  EXPECT_NEAR(cameraA_.params.target.y, 120.0f, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.x, at.x, 1e-3f);
  EXPECT_NEAR(cameraA_.params.target.z, at.z, 1e-3f);
}

// The framing height: kinds 5 and 13 before the model-display record,
// then nothing while an entry of kind 2, 3 or 4 shows, then the slot
// player's anchor (kind 4) or actor 0's own framing (kind 12).
TEST_F(ViewKindsTest, GalleryFocusHeightAsksInItsOrder) {
  // Static locals, because a lambda without captures can read those but not ordinary locals. The
  // loop sets them anew for each case.
  static int32_t shown = 5;
  static int32_t mode = 0;
  static float placement = 0.0f;
  view_->modelDisplayKind = [] { return shown; };
  view_->modelDisplayMode = [] { return mode; };
  view_->leadActorPlacementHeight = [] { return placement; };
  view_->actorAnchorPoint = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 77.0f, 0.0f, 1.0f}; };
  view_->actorHeightScale = [](int32_t) { return 0.5f; };
  struct Case {
    const char* what;
    int32_t kind;
    bool lead;          // actor 0 present, standing 50 up
    bool answersFive;   // actor 0 answers action code 5
    int32_t shown, mode;
    float height;
  };
  // The rows set the sources against each other. Kind 5 gives 50 - 20 = 30 although an entry is
  // shown and the faked anchor says 77. Kind 13 keeps 140 with the same entry shown, where kinds 4
  // and 12 fall to 0. With entry kind 5 those two go on to the anchor's 77 and to 50 + 56 = 106.
  const Case cases[] = {
      {"edit model: anchor less placement", 5, true, false, 3, 0, 30.0f},
      {"edit model absent", 5, false, false, 5, 0, 0.0f},
      {"dictionary", 13, false, false, 3, 0, 140.0f},
      {"gallery, an entry shown", 4, false, false, 3, 0, 0.0f},
      {"gallery, entry kind 2", 4, false, false, 2, 0, 0.0f},
      {"gallery, the player's anchor", 4, false, false, 5, 0, 77.0f},
      {"kind 12, an entry shown", 12, true, false, 4, 0, 0.0f},
      {"kind 12, scaled framing", 12, true, false, 5, 0, 50.0f + 0.4f * 140.0f},
      {"kind 12, answering, mode 0", 12, true, true, 5, 0, 140.0f},
      {"kind 12, answering, no node 11", 12, true, true, 5, 2, 140.0f},
  };
  for (const Case& c : cases) {
    // Empties the manager between the cases, the fixture's player included. An entry is compared
    // before it is cleared, because a later Put at the same index may have replaced the actor.
    for (auto& actor : actors_) {
      if (manager_->actors[actor->status.index] == actor.get()) manager_->actors[actor->status.index] = nullptr;
    }
    if (c.lead) {
      ScriptedActor* lead = Put(0, 20);
      lead->position.Position.y = 50.0f;
      // Bit 5 for action code 5. With it set, kind 12 gives the plain 140 instead of the scaled
      // framing.
      lead->action.accepted = c.answersFive ? uint64_t{1} << 5 : 0;
    }
    shown = c.shown;
    mode = c.mode;
    placement = 20.0f;
    Enter(c.kind);
    const CViewModuleGallery* gallery = Active<CViewModuleGallery>();
    ASSERT_NE(gallery, nullptr) << c.what;
    EXPECT_NEAR(gallery->GetGalleryFocusHeight(), c.height, 1e-3f) << c.what;
  }
}

TEST_F(ViewKindsTest, GalleryRelativeTurnsStopPastFiveDegrees) {
  Enter(12);
  ViewTargetParams next;
  next.yawDegrees = 2.0f;
  next.pitchDegrees = 0.0f;
  SetGalleryNextParams(next);
  // Turns of 2 degrees go 0, 2, 4, 6. At 4 the angle is still under the limit of 5, so one more
  // turn is allowed and the yaw stops at 6; the remaining calls change nothing.
  for (int32_t i = 0; i < 6; ++i) UpdateGalleryAngles(false, true);
  EXPECT_NEAR(GetGalleryYaw(), 6.0f * kKindsDeg, 1e-5f);
  UpdateGalleryAngles(true, false);
  // The other flag does not turn step by step: a single call brings the yaw from 6 to the 2
  // degrees given in the record.
  EXPECT_NEAR(GetGalleryYaw(), 2.0f * kKindsDeg, 1e-5f);
  UpdateGalleryAngles(false, false);
  EXPECT_NEAR(GetGalleryYaw(), 2.0f * kKindsDeg, 1e-5f) << "neither: unchanged";
}

TEST_F(ViewKindsTest, GalleryPadZoomsTiltsAndTogglesTheFixedDistance) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  Enter(4);
  CViewModuleGallery* gallery = Active<CViewModuleGallery>();
  pads->pads[0].held = 0x20000;
  pads->pads[0].rawAxes[1] = 0;  // full tilt
  Step();
  EXPECT_EQ(gallery->distance, 1000.0f) << "input is off until a screen enables it";
  SetGalleryInputEnabled(true);
  // The zoom moves 10 a frame, so the way from 1000 to 1500 takes 50 frames. Sixty run past it and
  // show that both the distance and the tilt stop at their limits.
  for (int32_t i = 0; i < 60; ++i) Step();
  EXPECT_EQ(gallery->distance, 1500.0f) << "zoomed out to the maximum";
  EXPECT_NEAR(gallery->pitch, 30.0f * kKindsDeg, 1e-5f) << "tilted to the preset's limit";
  // Zoom is released and the stick put back to its centre word 127, since the pad keeps what the
  // test wrote until it is changed. Otherwise the tilt would go on during the next steps.
  pads->pads[0].held = 0;
  pads->pads[0].rawAxes[1] = 127;
  pads->pads[0].pressed = 1u << 23;
  Step();
  EXPECT_TRUE(IsGalleryFixedDistance());
  SetGalleryToggleEnabled(false);
  Step();
  EXPECT_FALSE(IsGalleryFixedDistance()) << "a toggle not allowed is cleared";
  pads->pads[0].pressed = 1u << 3;  // back to the record's angles and distance
  Step();
  EXPECT_EQ(gallery->pitch, 0.0f);
  EXPECT_EQ(gallery->distance, 1000.0f);
  // The pad block is destroyed through a call without arguments, so it is shared state like the
  // slots. It has to go at the end of the test that created it.
  DestroyPadStateBlock();
}

TEST_F(ViewKindsTest, GalleryBoundsGivenTheWrongWayRoundStillBoundTheDistance) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  Enter(4);
  CViewModuleGallery* gallery = Active<CViewModuleGallery>();
  ASSERT_NE(gallery, nullptr);
  SetGalleryInputEnabled(true);
  // Minimum and maximum exchanged: a zoom step moves freely between them.
  ViewTargetParams swapped;
  // The bounds come as maximum below minimum. Limiting to them in the order given would throw the
  // distance to one end at the first zoom step, while 1000 + 10 = 1010 shows that it moves freely.
  swapped.minDistance = 1500.0f;
  swapped.maxDistance = 400.0f;
  SetViewModuleTargetParams(swapped);
  pads->pads[0].held = 0x20000;  // zoom out
  Step();
  EXPECT_EQ(gallery->distance, 1010.0f);
  // 490 are left to go at 10 a frame, so 60 frames reach the larger bound and stay there.
  for (int32_t i = 0; i < 60; ++i) Step();
  EXPECT_EQ(gallery->distance, 1500.0f);
  // A default above the maximum: the fixed distance lies between the two.
  ViewTargetParams high;
  high.defaultDistance = 1600.0f;
  SetViewModuleTargetParams(high);
  pads->pads[0].held = 0;
  // Set back to 1000 by hand, so that the 1500 found below must come from the toggle and not from
  // the zoom above. The default of 1600 itself is not reached.
  gallery->distance = 1000.0f;
  pads->pads[0].pressed = 1u << 23;
  Step();
  ASSERT_TRUE(IsGalleryFixedDistance());
  EXPECT_EQ(gallery->distance, 1500.0f);
  DestroyPadStateBlock();
}

TEST_F(ViewKindsTest, GalleryForwardersReachOnlyTheirKinds) {
  struct Case {
    int32_t kind;
    bool input, zoomOff, toggleOn;
  };
  // Kind 4 takes the input and the toggle but keeps its zoom; kind 12 takes the input and gives up
  // its zoom. Kinds 5 and 13 ignore the three switches, yet the target record set at the end of
  // the loop reaches all four.
  const Case cases[] = {
      {4, true, false, true},
      {5, false, false, false},
      {12, true, true, false},
      {13, false, false, false},
  };
  for (const Case& c : cases) {
    Enter(c.kind);
    CViewModuleGallery* gallery = Active<CViewModuleGallery>();
    ASSERT_NE(gallery, nullptr);
    // Cleared first, so that a nonzero value afterwards proves that the switch got through.
    gallery->toggleEnabled = 0;
    SetGalleryInputEnabled(true);
    DisableGalleryZoom();
    SetGalleryToggleEnabled(true);
    EXPECT_EQ(gallery->inputEnabled != 0, c.input) << c.kind;
    EXPECT_EQ(gallery->zoomEnabled == 0, c.zoomOff) << c.kind;
    EXPECT_EQ(gallery->toggleEnabled != 0, c.toggleOn) << c.kind;
    ViewTargetParams params;
    params.modelHeight = 77.0f;
    SetViewModuleTargetParams(params);
    EXPECT_EQ(GetGalleryTargetParams()->modelHeight, 77.0f) << c.kind;
  }
  RequestGalleryView(slots_, 6);
  // Kind 6 is a defeat kind, so the request is dropped and the slot stays without a pending kind.
  // The scene request further down turns its argument into a kind: 1 into 12 and 0 into 4.
  EXPECT_EQ(slots_->pendingKind[0], -1) << "not a gallery kind";
  RequestGalleryView(slots_, 5);
  EXPECT_EQ(slots_->pendingKind[0], 5);
  RequestGallerySceneView(slots_, 1);
  EXPECT_EQ(slots_->pendingKind[0], 12);
  RequestGallerySceneView(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[0], 4);
}

TEST_F(ViewKindsTest, GalleryKinds5And13PutBackTheCameraTheyFound) {
  struct Case {
    int32_t kind;
    bool restores;
  };
  const Case cases[] = {{5, true}, {13, true}, {4, false}, {12, false}};
  for (const Case& c : cases) {
    Enter(0);
    const hxgl::S_VECTOR4 eye{300.0f, 200.0f, -100.0f, 1.0f};
    Place(&cameraA_, eye, {0.0f, 0.0f, 0.0f, 1.0f});
    // Enter runs a frame and another follows, so the gallery has put its own pose on the camera
    // before the kind is left. Without that a camera that was never moved would pass for one put
    // back.
    Enter(c.kind);
    Step();
    Enter(0);
    // Compares the outcome with the expectation, so kinds 4 and 12 must really leave another eye
    // behind and not merely be excused from restoring it. The lens goes back to its default for
    // all four.
    EXPECT_EQ(cameraA_.params.eye.x == eye.x, c.restores) << c.kind;
    EXPECT_EQ(cameraA_.fieldOfViewDegrees, 40.0f) << c.kind << ": the default lens again";
  }
}

// ------------------------------------------------------ operated weapon

TEST_F(ViewKindsTest, OperatedWeaponPresetsFollowTheWeaponState) {
  struct Case {
    int32_t state;
    int32_t distancePreset, phase;
  };
  // States 0, 1 and 3 aim, phase 1, each with a distance preset of its own. States 2 and -1 both
  // end up idle, phase 0, with preset 2, the one state 3 aims with.
  const Case cases[] = {{0, 4, 1}, {1, 3, 1}, {3, 2, 1}, {2, 2, 0}, {-1, 2, 0}};
  for (const Case& c : cases) {
    g_weaponState = c.state;
    // From the second row on kind 3 is already running when it is requested again. The presets
    // still have to come out as the new state asks.
    RequestViewModule(slots_, 0, 3, 1);
    Step();
    CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
    ASSERT_NE(module, nullptr) << c.state;
    EXPECT_EQ(module->phase, c.phase) << c.state;
    EXPECT_EQ(module->distancePreset, c.distancePreset) << c.state;
    EXPECT_EQ(module->rotationPreset, 0) << c.state;
    EXPECT_FALSE(IsOperatedWeaponTracking());
  }
}

TEST_F(ViewKindsTest, OperatedWeaponAimLineGlidesTheTargetAndRisesAtAWall) {
  g_weaponState = 0;
  Place(&cameraA_, {0.0f, 300.0f, -400.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(3);
  CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
  ASSERT_NE(module, nullptr);
  // The aim along the line from the player (at the origin) to (1000, 200,
  // 1000): the camera's actor yaw faces it.
  EXPECT_NEAR(module->aimYaw, -kKindsPi / 4.0f, 1e-5f);
  // The aim yaw and the actor rotation are the same 45 degrees with opposite signs. Mixing them up
  // would swing the camera to the wrong side of the line.
  EXPECT_NEAR(module->actorRotation.y, kKindsPi / 4.0f, 1e-5f);
  EXPECT_NEAR(module->aimPitch, std::atan2(200.0f, std::sqrt(2.0f) * 1000.0f), 1e-5f);
  const hxgl::S_VECTOR4 start = cameraA_.params.target;
  Step();
  // 0.9 of the old x plus a tenth of the aim point's 1000, which is the 100 added here.
  EXPECT_NEAR(cameraA_.params.target.x, start.x * 0.9f + 100.0f, 0.01f) << "a tenth of the way a frame";
  // Once the camera has settled behind the aim line, only a wall moves it.
  for (int32_t i = 0; i < 200; ++i) Step();
  const float eyeY = cameraA_.params.eye.y;
  Step();
  EXPECT_NEAR(cameraA_.params.eye.y, eyeY, 1e-2f) << "nothing in the way: the settled eye stays";
  StageCollisionWorld walls(&*services_);
  // The wall is added after the camera has settled and the line before has shown it at rest, so a
  // rise in the next frame can be laid to the wall.
  ASSERT_TRUE(walls.Ready());
  walls.AddCameraWallAcross(module->aimPoint, module->focusPoint);
  StageCollisionWorld::Step();
  Step();
  EXPECT_GT(cameraA_.params.eye.y, eyeY + 1.0f) << "a wall on the aim line lifts the eye";
}

// The aim line is read in every phase but idle; idle clears it, so a weapon
// let go leaves no stale aim for the next aim to glide from.
TEST_F(ViewKindsTest, OperatedWeaponAimLineOnlyOutsideTheIdlePhase) {
  Enter(3);
  CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
  ASSERT_NE(module, nullptr);
  for (const int32_t phase : {kArmsPhaseAiming, kArmsPhaseTracking, kArmsPhaseReturn, kArmsPhaseIdle}) {
    SCOPED_TRACE(phase);
    // The phase and the values below are written by hand and UpdateAimLine is called alone, so no
    // Update can change the phase in between. The numbers differ from both outcomes, cleared and
    // aimed, and so show which fields were written.
    module->phase = phase;
    module->aimPoint = {5.0f, 5.0f, 5.0f, 1.0f};
    module->aimPitch = module->aimYaw = 0.5f;
    module->actorRotation.y = 2.0f;
    module->UpdateAimLine();
    if (phase == kArmsPhaseIdle) {
      EXPECT_EQ(module->aimPoint.x, 0.0f);
      EXPECT_EQ(module->aimPoint.w, 1.0f);
      EXPECT_EQ(module->aimPitch, 0.0f);
      EXPECT_EQ(module->aimYaw, 0.0f);
      EXPECT_EQ(module->actorRotation.y, 2.0f) << "idle leaves the focus rotation";
    } else {
      EXPECT_EQ(module->aimPoint.x, 1000.0f);
      EXPECT_NEAR(module->aimYaw, -kKindsPi / 4.0f, 1e-5f);
      EXPECT_NEAR(module->actorRotation.y, kKindsPi / 4.0f, 1e-5f);
    }
  }
}

TEST_F(ViewKindsTest, OperatedWeaponAimingKeepsThePresetDistanceBehindTheAimLine) {
  struct Case {
    int32_t state;
    float distance, focusHeight;  // distance presets 4 and 3
  };
  // State 0 uses preset 4, an eye 200 from a focus 600 above the player; state 1 uses preset 3,
  // 100 from a focus 350 above.
  const Case cases[] = {{0, 200.0f, 600.0f}, {1, 100.0f, 350.0f}};
  for (const Case& c : cases) {
    g_weaponState = c.state;
    Place(&cameraA_, {0.0f, 300.0f, -400.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
    RequestViewModule(slots_, 0, 3, 1);
    // The glide leaves nine tenths of the way in each frame. After 200 frames what remains of 1000
    // units is far below the tolerances.
    for (int32_t i = 0; i < 200; ++i) Step();
    ASSERT_EQ(Active<CViewModuleArmsOperate>()->phase, 1) << c.state;
    // The eye is kept at the preset's distance from the focus above the
    // player (at the origin) and swung behind the line to the aim point at
    // (1000, 200, 1000); the target is the aim point.
    const hxgl::S_VECTOR4 focus{0.0f, c.focusHeight, 0.0f, 1.0f};
    const hxgl::S_VECTOR4& eye = cameraA_.params.eye;
    const float dx = eye.x - focus.x;
    const float dy = eye.y - focus.y;
    const float dz = eye.z - focus.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), c.distance, 0.5f) << c.state;
    // The aim point lies at 45 degrees. Behind the line is 180 degrees round from it, 45 - 180 =
    // -135, which is -3 * pi / 4.
    EXPECT_NEAR(std::atan2(dx, dz), -3.0f * kKindsPi / 4.0f, 0.01f) << c.state;
    EXPECT_NEAR(cameraA_.params.target.x, 1000.0f, 0.5f) << c.state;
  }
}

TEST_F(ViewKindsTest, OperatedWeaponIdleFollowsThePlayerLikeTheFollowCamera) {
  g_weaponState = -1;
  // 1150 back and 100 up make a distance of about 1154, so the camera starts inside the preset's
  // range and has to keep it while it follows.
  Place(&cameraA_, {0.0f, 400.0f, -1150.0f, 1.0f}, {0.0f, 300.0f, 0.0f, 1.0f});
  Enter(3);
  ASSERT_EQ(Active<CViewModuleArmsOperate>()->phase, 0);
  for (int32_t i = 0; i < 100; ++i) {
    player_->position.Position.x += 20.0f;
    Step();
  }
  // The player stands still after 100 strides of 20, at x 2000. These frames let the camera catch
  // up before its place is judged.
  for (int32_t i = 0; i < 60; ++i) Step();
  // The target came along to the player's focus (preset 2: 300 above; the
  // follow camera's sideways dead zone leaves it a little short), the eye
  // within the preset's 1150..1200.
  EXPECT_NEAR(cameraA_.params.target.x, 2000.0f, 30.0f);
  EXPECT_NEAR(cameraA_.params.target.y, 300.0f, 1.0f);
  const hxgl::S_VECTOR4& eye = cameraA_.params.eye;
  const hxgl::S_VECTOR4& target = cameraA_.params.target;
  const float distance = std::sqrt((eye.x - target.x) * (eye.x - target.x) + (eye.y - target.y) * (eye.y - target.y) +
                                   (eye.z - target.z) * (eye.z - target.z));
  EXPECT_GE(distance, 1150.0f - 0.5f);
  EXPECT_LE(distance, 1200.0f + 0.5f);
}

TEST_F(ViewKindsTest, OperatedWeaponRefusesATargetIdThatNamesNoActor) {
  g_weaponState = 0;
  Enter(3);
  CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
  ASSERT_NE(module, nullptr);
  const int32_t ids[] = {-1, 1803, 100000};
  for (const int32_t id : ids) {
    SetOperatedWeaponTarget(slots_, 0, id);
    // Refused when the id is handed in: the timer that tracking would start stays at 0, so the
    // next step has nothing to take up and the camera goes on aiming.
    EXPECT_EQ(module->timer, 0.0f) << id;
    Step();
    EXPECT_EQ(module->phase, 1) << id;
    EXPECT_EQ(module->distancePreset, 4) << id;
    EXPECT_FALSE(IsOperatedWeaponTracking()) << id;
  }
  // An id that stopped naming an actor by the time the camera takes it
  // up: the timer is dropped and the aim stays.
  module->targetId = 100000;
  // The id and the timer are written directly because SetOperatedWeaponTarget would refuse this
  // id. That gives the state of a target that vanished between the call and the next step.
  module->timer = 150.0f;
  Step();
  EXPECT_EQ(module->phase, 1);
  EXPECT_EQ(module->timer, 0.0f);
  EXPECT_EQ(module->targetHandle, -1);
}

TEST_F(ViewKindsTest, OperatedWeaponFollowsAHandedInTargetAndReturns) {
  g_weaponState = 0;
  ScriptedActor* target = Put(2, 20, 3000.0f, 0.0f);
  const hxgl::S_VECTOR4 eye{0.0f, 300.0f, -400.0f, 1.0f};
  Place(&cameraA_, eye, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(3);
  CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
  ASSERT_NE(module, nullptr);
  SetOperatedWeaponTarget(slots_, 1, 2);  // slot 1 runs no siege-weapon camera
  EXPECT_EQ(module->timer, 0.0f);
  SetOperatedWeaponTarget(slots_, 0, 2);
  // The call only notes the target and starts the timer. The phase, the preset and the handle
  // change in the step after it.
  EXPECT_EQ(module->timer, 150.0f);
  Step();
  EXPECT_EQ(module->phase, 2);
  EXPECT_EQ(module->distancePreset, 5);
  EXPECT_EQ(module->targetHandle, static_cast<int32_t>(HandleOf(2)));
  EXPECT_EQ(module->focusPoint.x, 3000.0f);
  EXPECT_TRUE(IsOperatedWeaponTracking());
  // The eye and target the camera had when it took the target up. They are copied now, to compare
  // with the camera once tracking ends.
  const hxgl::S_VECTOR4 savedEye = module->previousEye;
  const hxgl::S_VECTOR4 savedTarget = module->previousTarget;
  for (int32_t i = 0; i < 20; ++i) Step();
  EXPECT_GT(cameraA_.params.eye.x, 100.0f) << "the eye follows the target";
  EXPECT_EQ(module->timer, 150.0f) << "a living target holds the timer";

  // The target dies: the camera holds its pose for the 150 ticks, then
  // goes back to the eye and target it had before. The frames are driven
  // by hand to see the pose the return sets before the aim moves it.
  target->status.SetFlags(kStatusLeavingPlay, 0);
  const hxgl::S_VECTOR4 heldEye = cameraA_.params.eye;
  const hxgl::S_VECTOR4 heldTarget = cameraA_.params.target;
  int32_t frames = 0;
  while (frames < 300) {
    ++frames;
    module->Update();
    // Leaves the frame between Update and Apply. Update puts the saved pose back when the timer
    // runs out, and Apply would let the aim move it before it could be compared.
    if (module->phase != 2) break;
    module->Apply();
    module->Commit();
    ASSERT_EQ(cameraA_.params.eye.x, heldEye.x) << "frame " << frames;
    ASSERT_EQ(cameraA_.params.eye.y, heldEye.y) << "frame " << frames;
    ASSERT_EQ(cameraA_.params.eye.z, heldEye.z) << "frame " << frames;
    ASSERT_EQ(cameraA_.params.target.x, heldTarget.x) << "frame " << frames;
    ASSERT_EQ(cameraA_.params.target.z, heldTarget.z) << "frame " << frames;
  }
  // The timer of 150 was held while the target lived and now loses one a frame, so the 150th
  // Update is the one that ends the tracking.
  EXPECT_EQ(frames, 150);
  EXPECT_EQ(module->targetHandle, -1);
  EXPECT_EQ(module->phase, 1);
  EXPECT_FALSE(IsOperatedWeaponTracking());
  EXPECT_EQ(cameraA_.params.eye.x, savedEye.x);
  EXPECT_EQ(cameraA_.params.eye.y, savedEye.y);
  EXPECT_EQ(cameraA_.params.eye.z, savedEye.z);
  EXPECT_EQ(cameraA_.params.target.x, savedTarget.x);
  EXPECT_EQ(cameraA_.params.target.z, savedTarget.z);
  // Completes the frame the loop broke off, so that the module has run its three calls in order
  // before the fixture takes it down.
  module->Apply();
  module->Commit();
  manager_->actors[2] = nullptr;
}

TEST_F(ViewKindsTest, OperatedWeaponReturnShowsTheWideViewThenAimsAgain) {
  g_weaponState = 1;
  Put(2, 20, 3000.0f, 0.0f);
  Place(&cameraA_, {0.0f, 300.0f, -400.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f});
  Enter(3);
  CViewModuleArmsOperate* module = Active<CViewModuleArmsOperate>();
  ASSERT_NE(module, nullptr);
  SetOperatedWeaponTarget(slots_, 0, 2);
  Step();
  ASSERT_EQ(module->phase, 2);
  const hxgl::S_VECTOR4 before = module->previousEye;
  StartOperatedWeaponReturn(slots_, 0);
  // Checked without a Step: the call itself changes the phase, starts the timer and puts the
  // earlier camera back.
  EXPECT_EQ(module->phase, 3);
  EXPECT_EQ(module->timer, 180.0f);
  EXPECT_NEAR(cameraA_.params.eye.z, before.z, 1e-3f) << "the camera of before the target";
  int32_t frames = 0;
  while (module->phase == 3 && frames < 400) {
    Step();
    ++frames;
    // Asked again after the step, because the last of the 180 frames already switches to aiming,
    // where the preset is 3 for weapon state 1 and no longer 6.
    if (module->phase == 3) {
      EXPECT_EQ(module->distancePreset, 6);
    }
  }
  EXPECT_EQ(frames, 180);
  EXPECT_EQ(module->phase, 1);
  EXPECT_EQ(module->distancePreset, 3);
  StartOperatedWeaponReturn(slots_, 1);  // nothing on an idle slot
  manager_->actors[2] = nullptr;
}

}  // namespace
