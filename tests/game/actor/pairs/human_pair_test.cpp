// The grab pairs (kinds 2 and 17): made through the creation drain with
// their definition and link value, the paired motion and body offset, the
// carried and seated positions, the shared visibility, the end test and
// the let-go; and the bone operations they add.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/actor/pairs/pair_bone_ops.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "tests/game/actor/pairs/human_pair_fixture.h"

namespace {

constexpr int32_t kMachineKind = 44;
constexpr float kNear = 1e-4f;
// The tests compare only its address, so it needs no contents.
const ActorMotionData kPairedMotion{};

struct GrabPairTest : HumanPairFixture {
  void SetUp() override {
    HumanPairFixture::SetUp();
    grabber_ = Actor(0, 1);
    human_ = Human(2);
    ASSERT_TRUE(grabber_ && human_);
  }

  // The grabber plays the paired motion at frame 12 of 30.
  void Play() {
    grabber_->motion.playing = &kPairedMotion;
    grabber_->motion.endFrame = 30.0f;
    grabber_->motion.frame = 12.0f;
  }

  // The pair keeps the bare pointer, so a definition local to a loop must outlive its pair. The
  // tests dissolve the pair before such a definition goes out of scope. Without an argument the
  // pair has no definition.
  CActPairLv1PairHuman* Grab(const AttackObjectDef* def = nullptr) {
    auto* pair = Bind<CActPairLv1PairHuman>(grabber_, human_, kHumanPairKind);
    if (pair != nullptr) pair->definition = def;
    return pair;
  }

  // Copies the requests out in slot order and skips empty slots, so the result shows both how many
  // operations were added and in what order.
  std::vector<ActorBoneOpRequest> Requests(GrabActor* actor) const {
    std::vector<ActorBoneOpRequest> out;
    for (const ActorBoneOpRequest* request : actor->motion.requests) {
      if (request != nullptr) out.push_back(*request);
    }
    return out;
  }

  void SetHeightPercent(int32_t row, int16_t percent) {
    ActorRscSet* set = RscSet();
    ASSERT_NE(set, nullptr);
    // A row is 22 bytes and starts with the percentage, so row 7 lies 154 bytes into the table.
    // The bytes are copied because the address need not be aligned for a 16-bit value.
    std::memcpy(set->tables.bytes + GetActorRscTableLayout(2).offset + row * 22, &percent, 2);
  }

  GrabActor* grabber_ = nullptr;
  GrabActor* human_ = nullptr;
};

// ------------------------------------------------------ made by the drain

TEST_F(GrabPairTest, TheDrainMakesBothKindsWithTheirDefinitionAndLinkValue) {
  GrabActor* seat = Actor(kMachineKind, 160);
  GrabActor* sitter = Human(3);
  ASSERT_TRUE(seat && sitter);
  AttackObjectDef rows[3];
  // The three rows differ only in that the last one has group 5, so the group test below passes
  // only if row 2 was picked.
  rows[2].group = 5;
  const AttackObjectDef* table[3] = {&rows[0], &rows[1], &rows[2]};

  PairCreateRequest grab;
  ResetPairCreateRequest(&grab);
  grab.ownerHandle = MakeActorHandle(grabber_);
  grab.partnerHandle = MakeActorHandle(human_);
  grab.partnerIndex = 2;
  grab.kind = kHumanPairKind;
  grab.definitionTable = table;
  grab.definitionId = 2;
  // Copied from the first request, so the seated pair shares its definition table and id; only the
  // actors, the kind and the link value change.
  PairCreateRequest seated = grab;
  seated.ownerHandle = MakeActorHandle(seat);
  seated.partnerHandle = MakeActorHandle(sitter);
  seated.partnerIndex = 3;
  seated.kind = kAttachHumanPairKind;
  seated.linkValue = 3;
  // Both go into lane 0, the grab first. The test relies on that order when it reads allPairs[0]
  // and allPairs[1].
  ASSERT_TRUE(AppendPairCreateRequest(&manager_->pairs, 0, grab));
  ASSERT_TRUE(AppendPairCreateRequest(&manager_->pairs, 0, seated));
  ProcessPairCreateRequests(manager_);

  // A checked cast on purpose: it is what proves that the drain built the right class for each
  // kind.
  auto* first = dynamic_cast<CActPairLv1PairHuman*>(manager_->pairs.allPairs[0]);
  auto* second = dynamic_cast<CActPairLv2AttachHuman*>(manager_->pairs.allPairs[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->definition, &rows[2]) << "table[id] itself";
  EXPECT_TRUE(first->MatchesDefinitionGroup(5));
  EXPECT_FALSE(first->MatchesDefinitionGroup(-1));
  EXPECT_EQ(second->seatIndex, 3);
  EXPECT_EQ(second->firstLinkValue, 3u);
  EXPECT_NE(sitter->status.FirstFlags() & 0x20000, 0u) << "the seat's set-up";
  EXPECT_EQ(human_->status.FirstFlags() & 0x20000, 0u) << "a grab sets nothing up";

  // Without a definition no group matches, not even -1.
  CActPairLv1PairHuman bare;
  bare.SetDefinition(nullptr, 0);
  EXPECT_FALSE(bare.MatchesDefinitionGroup(-1));
}

// ----------------------------------------------------------- the motion

TEST_F(GrabPairTest, TheHumanTakesTheGrabbersTimingOnlyWhileItPlays) {
  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  grabber_->action.frameStep = 0.5f;
  human_->action.frameStep = 1.0f;
  grabber_->motion.playing = &kPairedMotion;
  // Half a frame is too short to count as a motion, so the human keeps its own step of 1 although
  // a motion is set.
  grabber_->motion.endFrame = 0.5f;
  pair->StepPreAction();
  EXPECT_EQ(human_->action.frameStep, 1.0f) << "a motion without a whole frame is not followed";
  Play();
  pair->StepPreAction();
  EXPECT_EQ(human_->action.frameStep, 0.5f);

  // The human's own interrupt lets it go at once.
  grabber_->action.grabCount = 1;
  // The bit 0x20000 is the request to be let go. The step clears it together with 0x40, leaves 0x1
  // alone and takes the grabber's count from 1 to 0.
  human_->action.actionFlags = 0x20000 | 0x40 | 0x1;
  pair->StepPreAction();
  EXPECT_EQ(grabber_->action.grabCount, 0);
  EXPECT_EQ(human_->action.actionFlags, 0x1u);
}

TEST_F(GrabPairTest, TheBodyOffsetFollowsTheDefinition) {
  // The human's model id 7 selects this row. A body of 80 percent at scale 1 leaves 1 - 0.8 = 0.2
  // of the root height 100, so the fit must raise the human by 20.
  SetHeightPercent(7, 80);
  human_->status.modelId = 7;
  human_->model.loaded = true;
  grabber_->motion.rootHeight = 100.0f;
  struct Case {
    const char* name;
    int16_t translation[3];
    int16_t rotation[3];
    std::vector<uint8_t> kinds;  // of the operations added, on bone 1
  } const cases[] = {
      {"both", {0, 20, 0}, {0, 90, 0}, {kBoneOpRotation, kBoneOpAddVector}},
      {"translation", {5, 0, -3}, {0, 0, 0}, {kBoneOpAddVector}},
      {"rotation", {0, 0, 0}, {0, 0, 45}, {kBoneOpRotation}},
      {"neither: the height fit", {0, 0, 0}, {0, 0, 0}, {kBoneOpAddVector}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttackObjectDef def;
    std::memcpy(def.translation, c.translation, sizeof def.translation);
    std::memcpy(def.rotation, c.rotation, sizeof def.rotation);
    CActPairLv1PairHuman* pair = Grab(&def);
    ASSERT_NE(pair, nullptr);
    Play();
    // The slots point at entries of this pool, so both are emptied together. A slot left from the
    // previous case would point at an entry that the pool hands out again.
    ClearActorOperationPool(&manager_->operations);
    for (const ActorBoneOpRequest*& request : human_->motion.requests) request = nullptr;
    // The same human serves each case, so its refresh count keeps growing and is compared with the
    // value before the step.
    const int32_t refreshed = human_->model.refreshed;
    pair->StepLateModel();
    EXPECT_EQ(human_->motion.played, &kPairedMotion);
    EXPECT_EQ(human_->motion.playedAt, 12.0f) << "at the grabber's progress";
    EXPECT_TRUE(human_->motion.rootLock);
    EXPECT_EQ(human_->model.refreshed, refreshed + 1);
    const std::vector<ActorBoneOpRequest> added = Requests(human_);
    // A definition with a translation or a rotation replaces the height fit, and a zero part adds
    // no operation. The fit is used only when both are zero.
    ASSERT_EQ(added.size(), c.kinds.size());
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(added[i].kind, static_cast<int8_t>(c.kinds[i])) << i;
      EXPECT_EQ(added[i].bone, 1) << i;
    }
    if (c.kinds.size() == 1 && c.kinds[0] == kBoneOpAddVector) {
      const hxgl::S_VECTOR4& v = *added[0].value;
      // Tells the two single-vector cases apart: a nonzero x comes from the definition, otherwise
      // the vector is the height fit.
      if (c.translation[0] != 0) {
        EXPECT_EQ(v.x, 5.0f);
        EXPECT_EQ(v.z, -3.0f);
      } else {
        EXPECT_NEAR(v.y, 20.0f, kNear) << "(1 - 80% x scale 1) x root height 100";
        EXPECT_EQ(grabber_->motion.sampledAt, 12.0f);
      }
    }
    if (c.kinds.size() == 2) {
      // The same 20 as in the height fit, but here it is the definition's own y, and it must come
      // second so that the turn does not move it.
      EXPECT_EQ(added[1].value->y, 20.0f) << "the translation after the turn";
    }
    DissolvePair(&manager_->pairs, pair);
  }
}

TEST_F(GrabPairTest, NoOffsetForAHiddenHumanOrAMissingBodyRow) {
  human_->model.loaded = true;
  human_->status.modelId = 7;
  SetHeightPercent(7, 50);
  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  Play();
  // Each value hides the human in its own way: 0x10000 alone, 0x80 alone, or 0x30 with both views
  // culled. The model is loaded and its row is set, so nothing but the flags can stop the offset.
  for (uint32_t hiding : {0x10000u, 0x80u, 0x30u}) {
    SCOPED_TRACE(hiding);
    human_->status.flags = hiding;
    pair->StepLateModel();
    EXPECT_TRUE(Requests(human_).empty());
  }
  // Culled in both views while its second word is set is not hidden.
  human_->status.flags = 0x30u | (uint64_t{1} << 32);
  pair->StepLateModel();
  EXPECT_EQ(Requests(human_).size(), 1u);
  // The slot just filled must be emptied, otherwise the empty checks below would fail on the old
  // request.
  for (const ActorBoneOpRequest*& request : human_->motion.requests) request = nullptr;
  human_->status.flags = 0;

  // The row count is the first id past the end of the table, so this checks the upper limit
  // exactly.
  human_->status.modelId = kAppearanceRowCount;
  pair->StepLateModel();
  EXPECT_TRUE(Requests(human_).empty()) << "a body without a row keeps its height";
  human_->status.modelId = 7;
  human_->model.pending = true;
  pair->StepLateModel();
  EXPECT_TRUE(Requests(human_).empty()) << "the fit waits for the skeleton";
  // Main-set kinds read their first part's row.
  human_->model.pending = false;
  // The model id is made invalid while the part id is 7, so an offset can only come from the row
  // of the first part.
  human_->status.kind = 13;
  human_->status.partId = 7;
  human_->status.modelId = -1;
  pair->StepLateModel();
  EXPECT_EQ(Requests(human_).size(), 1u);
}

TEST_F(GrabPairTest, BoneOperationsStopAtTenEntriesAndAtTheEmptyPool) {
  hxgl::S_MATRIX44 turn;
  hxgl::MatrixRotationY(&turn, 1.0f);
  // The matrix holds both a turn and a translation, so AddRootTransform splits it into two
  // operations, the rotation first.
  turn.m[3][1] = 4.0f;
  ClearActorOperationPool(&manager_->operations);
  EXPECT_TRUE(AddRootTransform(&human_->motion, turn));
  std::vector<ActorBoneOpRequest> added = Requests(human_);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].kind, kBoneOpRotation);
  // A turn of 1 radian about y has the quaternion part sin(0.5), about 0.479. The sign is dropped
  // because a quaternion and its negative describe the same turn.
  EXPECT_NEAR(std::fabs(added[0].value->y), std::sin(0.5f), kNear) << "the turn as a quaternion";
  EXPECT_EQ(added[1].value->y, 4.0f);
  // Starts at 2 because the root transform took two slots; the loop fills the rest.
  for (int32_t i = 2; i < kMotionRequestCount; ++i) {
    EXPECT_TRUE(AddBoneTranslation(&human_->motion, {1, 0, 0, 0}, 3));
  }
  EXPECT_FALSE(AddBoneTranslation(&human_->motion, {1, 0, 0, 0}, 3)) << "ten taken";
  // The refused request took nothing from the pool, so its use equals the filled slots.
  EXPECT_EQ(manager_->operations.used, kMotionRequestCount);

  // Marks the pool as full without filling it. The grabber's slots are free, so a refusal can only
  // come from the pool.
  manager_->operations.used = kOperationValueCapacity;
  for (const ActorBoneOpRequest*& request : grabber_->motion.requests) request = nullptr;
  EXPECT_FALSE(AddBoneRotation(&grabber_->motion, turn, 1));
  EXPECT_TRUE(Requests(grabber_).empty()) << "the pool used up leaves the entry empty";

  // The model phase takes them into the skeleton's list.
  static ActorBoneOpList list;
  // The list is static and keeps its contents between calls, so the count is reset by hand.
  list.count = 0;
  human_->motion.CollectBoneOperations(&list);
  EXPECT_EQ(list.count, static_cast<uint32_t>(kMotionRequestCount));
  // Entry 9 is the last one added, so the slot order carries over to the list. Collecting also
  // empties the slots, which lets the next frame add operations again.
  EXPECT_EQ(list.entries[9].bone, 3);
  EXPECT_TRUE(Requests(human_).empty());
}

// -------------------------------------------------------- the positions

TEST_F(GrabPairTest, TheHumanStandsOnTheGrabberAndIsCarriedAlong) {
  // The hooks capture nothing, so the values they answer with are static locals that the loop
  // below changes.
  static float terrain;
  static float collision;
  static bool inside;
  services_->isInsideStageArea = [](const hxgl::S_VECTOR4*) { return inside; };
  // Answers only for a query 100 above the grabber, whose y is 10. A query from another height
  // would get -1 and fail the cases where the terrain decides.
  services_->terrainHeightAt = [](const hxgl::S_VECTOR4* p) { return p->y == 110.0f ? terrain : -1.0f; };
  services_->collisionHeightAt = [](const hxgl::S_VECTOR4*) { return collision; };
  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  grabber_->position.Position = {100.0f, 10.0f, 200.0f, 1.0f};
  grabber_->position.Rotation = {0.0f, 1.5f, 0.0f, 0.0f};
  // The ground is the higher of terrain and collision, held between 0 and 30000. With 70 and 60 it
  // is 70, 40000 is cut to 30000, and -5 and -9 give 0. Outside the stage area it is 0 whatever
  // the hooks answer.
  struct Case {
    bool inside;
    float terrain, collision, ground;
  } const cases[] = {{true, 40.0f, 60.0f, 60.0f}, {true, 70.0f, 60.0f, 70.0f},
                     {true, 40000.0f, 0.0f, 30000.0f}, {true, -5.0f, -9.0f, 0.0f},
                     {false, 40.0f, 60.0f, 0.0f}};
  for (const Case& c : cases) {
    inside = c.inside;
    terrain = c.terrain;
    collision = c.collision;
    pair->StepPrePhysics();
    EXPECT_EQ(human_->position.ground, c.ground) << c.terrain << " " << c.collision << " " << c.inside;
  }
  EXPECT_EQ(human_->position.Position.x, 100.0f);
  EXPECT_EQ(human_->position.Position.z, 200.0f);
  EXPECT_EQ(human_->position.Rotation.y, 1.5f);
  // One call for each of the five steps above.
  EXPECT_EQ(human_->motion.appliedToPosition, 5);

  // The grabber moved by 10 in x and 5 in z since this place, and the human is carried by the same
  // amount: 100 + 10 = 110 and 200 + 5 = 205.
  grabber_->position.PreviousPosition = {90.0f, 10.0f, 195.0f, 1.0f};
  pair->StepFinish();
  EXPECT_EQ(human_->position.Position.x, 110.0f);
  EXPECT_EQ(human_->position.Position.z, 205.0f);
  EXPECT_EQ(human_->position.handed.x, 10.0f) << "the movement is handed to the position module too";
  EXPECT_EQ(human_->model.placed, 1);
  EXPECT_EQ(human_->position.Position.y, 10.0f) << "no skeleton: the height stays";
  human_->model.loaded = true;
  human_->model.SetNode(1, 0.0f, 42.0f, 0.0f);
  // This second step carries the human along again, so only the height is compared from here on.
  pair->StepFinish();
  EXPECT_EQ(human_->position.Position.y, 42.0f) << "the root node's height";
}

TEST_F(GrabPairTest, BothAreHiddenOnlyWhenBothWereHiddenInBothViews) {
  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  // The culling bits: 0x10 culled in the first view, 0x20 in the second.
  // With one view in play every actor is culled in the other, so a pair
  // culled in a single view must stay shown.
  struct Case {
    uint32_t grabber, human;
    bool hidden;
  } const cases[] = {{0, 0, false},       {0x20, 0x20, false}, {0x10, 0, false},
                     {0x30, 0x20, false}, {0x30, 0x30, true},  {0x80, 0, false}};
  for (const Case& c : cases) {
    grabber_->status.flags = c.grabber;
    human_->status.flags = c.human;
    pair->StepModel();
    // The culling bits survive only if both actors had both of them. A pair of 0x30 and 0x20 ends
    // with neither, while bit 0x8 is set on both actors in each case.
    const uint32_t culled = c.hidden ? 0x30u : 0u;
    EXPECT_EQ(grabber_->status.FirstFlags() & 0x38, culled | 0x8) << c.grabber << " " << c.human;
    EXPECT_EQ(human_->status.FirstFlags() & 0x38, culled | 0x8);
    EXPECT_EQ(human_->status.FirstFlags() & 0x80, c.grabber & 0x80) << "the display bits follow the grabber";
  }
}

// ------------------------------------------------------ end and let-go

TEST_F(GrabPairTest, TheGrabEndsWithItsMotionOrItsState) {
  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  grabber_->action.grabCount = 2;
  // Bit 0x1 of the pair is still clear, so the end test is skipped even though the grabber plays
  // no motion yet.
  EXPECT_FALSE(pair->PostUpdate()) << "the first frame goes on";
  EXPECT_EQ(human_->status.FirstFlags() & 0xA400, 0xA400u) << "driven by the pair";
  pair->flags |= 0x1;
  Play();
  EXPECT_FALSE(pair->PostUpdate()) << "while the grabber's motion plays";
  grabber_->motion.playing = nullptr;
  EXPECT_TRUE(pair->PostUpdate()) << "the motion over: let go";
  EXPECT_EQ(grabber_->action.grabCount, 1);
  EXPECT_EQ(human_->status.FirstFlags() & 0xA400, 0u);

  // Out of the grab state the pair ends without a let-go.
  CActPairLv1PairHuman* other = Grab();
  ASSERT_NE(other, nullptr);
  other->flags |= 0x1;
  human_->action.states.clear();
  EXPECT_TRUE(other->PostUpdate());
  EXPECT_EQ(grabber_->action.grabCount, 1);
  DissolvePair(&manager_->pairs, other);
  EXPECT_EQ(grabber_->action.grabCount, 1) << "the release lets go only a human still grabbed";
  // The human is grabbed again, so the release of the first pair could let it go a second time.
  // The count staying at 1 shows that the pair remembers its let-go.
  human_->action.states.insert(kGrabbedState);
  DissolvePair(&manager_->pairs, pair);
  EXPECT_EQ(grabber_->action.grabCount, 1) << "the end test let go already";
  // This pair never went through the end test, so its release does the let-go itself and takes the
  // count from 1 to 0.
  DissolvePair(&manager_->pairs, Grab());
  EXPECT_EQ(grabber_->action.grabCount, 0);
  DissolvePair(&manager_->pairs, Grab());
  EXPECT_EQ(grabber_->action.grabCount, 0) << "the count stops at 0";
}

TEST_F(GrabPairTest, AGrabIsLetGoOnceWhicheverStepEndsIt) {
  AttackObjectDef def;
  def.turnFlags = kGrabTurnLeft;
  struct Case {
    const char* name;
    bool interrupted;  // the human's action asks to be let go first
  } const cases[] = {{"the motion ends", false}, {"the human's interrupt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CActPairLv1PairHuman* pair = Grab(&def);
    ASSERT_NE(pair, nullptr);
    pair->flags |= 0x1;
    // Two holds, so a second let-go would be visible as 0 rather than vanish at the lower limit.
    // The turn is a second witness: done twice it would give pi instead of half of it.
    grabber_->action.grabCount = 2;
    human_->position.Rotation.y = 0.0f;
    // No motion plays in either case, so PostUpdate ends the pair also when the interrupt has
    // already let the human go.
    grabber_->motion.playing = nullptr;
    if (c.interrupted) {
      human_->action.actionFlags = 0x20000;
      pair->StepPreAction();
    }
    // The human is still in the grab state when the pair ends and goes.
    EXPECT_TRUE(pair->PostUpdate());
    DissolvePair(&manager_->pairs, pair);
    EXPECT_EQ(grabber_->action.grabCount, 1);
    EXPECT_NEAR(human_->position.Rotation.y, hxgl::kHalfPi, kNear) << "turned once";
  }
}

TEST_F(GrabPairTest, LetGoTurnsTheHumanAndKeepsItOutOfClosedZones) {
  static bool zone;
  services_->queryStageZoneAt = [](const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float radius,
                                   hxgl::S_VECTOR4* out, hxgl::S_VECTOR4*) {
    // Answers only a query that starts at the grabber's x with radius 50, so a call with other
    // arguments leaves the human in place. The height 777 is never wanted and would show if it
    // were copied.
    if (!zone || radius != 50.0f || from->x != 0.0f) return false;
    *out = hxgl::S_VECTOR4{to->x - 30.0f, 777.0f, to->z, 1.0f};
    return true;
  };
  grabber_->position.Position = {0.0f, 25.0f, 0.0f, 1.0f};
  // The headings are wrapped to one turn around 0. With the three flags together the left turn
  // wins, and 3 + pi/2 = 4.571 exceeds pi, so 2 pi is taken off, giving about -1.712.
  struct Case {
    uint32_t turn;
    float from, to;
  } const cases[] = {{0, 1.0f, 1.0f},
                     {kGrabTurnLeft, 1.0f, 1.0f + hxgl::kHalfPi},
                     {kGrabTurnRight, 1.0f, 1.0f - hxgl::kHalfPi},
                     {kGrabTurnAround, 1.0f, 1.0f - hxgl::kPi},
                     {kGrabTurnLeft | kGrabTurnRight | kGrabTurnAround, 3.0f, 3.0f + hxgl::kHalfPi - hxgl::kTwoPi}};
  for (const Case& c : cases) {
    AttackObjectDef def;
    def.turnFlags = c.turn;
    CActPairLv1PairHuman* pair = Grab(&def);
    ASSERT_NE(pair, nullptr);
    human_->position.Rotation.y = c.from;
    pair->LetGo();
    EXPECT_NEAR(human_->position.Rotation.y, c.to, kNear) << c.turn;
    DissolvePair(&manager_->pairs, pair);
  }

  CActPairLv1PairHuman* pair = Grab();
  ASSERT_NE(pair, nullptr);
  human_->position.Position = {100.0f, 80.0f, 5.0f, 1.0f};
  zone = false;
  pair->LetGo();
  EXPECT_EQ(human_->position.Position.x, 100.0f);
  // The previous position has to match as well, so that being let go does not count as movement.
  EXPECT_EQ(human_->position.PreviousPosition.x, 100.0f) << "the place is applied anew";
  zone = true;
  pair->LetGo();
  // The zone query moved the target back by 30, from 100 to 70, while the height comes from the
  // grabber's 25 and not from the query.
  EXPECT_EQ(human_->position.Position.x, 70.0f) << "where the zone query left it";
  EXPECT_EQ(human_->position.Position.y, 25.0f) << "at the grabber's height";
}

// ------------------------------------------------------------- kind 17

struct SeatPairTest : GrabPairTest {
  void SetUp() override {
    GrabPairTest::SetUp();
    seat_ = Actor(kMachineKind, 160);
    ASSERT_NE(seat_, nullptr);
    // The grabber doubles as the operator of the seat, so the helpers of the base test, such as
    // Play, drive the seated pair too.
    seat_->status.rider = grabber_;  // the operator
    seat_->status.resourceId = 12;
  }

  void SetSeats(std::vector<int8_t> nodes) {
    ActorRscSet* set = RscSet();
    ASSERT_NE(set, nullptr);
    // A row has eight one-byte seat nodes, and -1 marks an unused one. Three nodes are therefore
    // followed by five times -1.
    nodes.resize(8, -1);
    // Rows are 104 bytes with the seats at byte 82, so row 12, the seat's resource id, has them at
    // 12 * 104 + 82 = 1330.
    std::memcpy(set->tables.bytes + GetActorRscTableLayout(7).offset + 12 * 104 + 82, nodes.data(), 8);
  }

  // The link value must be set before Setup, which is the order used here. The definition is a
  // shared member, so a later call with another step also changes it for pairs made earlier.
  CActPairLv2AttachHuman* Seat(uint8_t step = 0, int16_t link = 0) {
    def_.seatStep = step;
    auto* pair = Bind<CActPairLv2AttachHuman>(seat_, human_, kAttachHumanPairKind);
    if (pair == nullptr) return nullptr;
    pair->definition = &def_;
    pair->SetLinkValue(link);
    pair->Setup();
    return pair;
  }

  GrabActor* seat_ = nullptr;
  AttackObjectDef def_;
};

TEST_F(SeatPairTest, TheSeatIsChosenOnceAndWrapsOverTheSeatsThereAre) {
  SetSeats({20, 21, 22});
  seat_->model.loaded = true;
  // The seat is the link value plus the step, modulo the number of seats. Link 2 with step 255
  // gives 257 mod 3 = 2, hence node 22, so the sum must not be cut to 8 bits.
  struct Case {
    uint8_t step;
    int16_t link;
    int32_t node;
  } const cases[] = {{0, 0, 20}, {1, 0, 21}, {2, 1, 20}, {7, 0, 21}, {255, 2, 22}};
  for (const Case& c : cases) {
    CActPairLv2AttachHuman* pair = Seat(c.step, c.link);
    ASSERT_NE(pair, nullptr);
    pair->StepPostCollision();
    EXPECT_TRUE(pair->IsAttached()) << int(c.step);
    EXPECT_EQ(human_->model.attachedTo, &seat_->model);
    EXPECT_EQ(human_->model.attachNode, c.node) << int(c.step) << " " << c.link;
    const int32_t chosen = pair->seatIndex;
    // A second run would add the step again if the choice were not remembered.
    pair->StepPostCollision();
    EXPECT_EQ(pair->seatIndex, chosen) << "chosen once";
    DissolvePair(&manager_->pairs, pair);
  }
}

TEST_F(SeatPairTest, NoSeatNoSkeletonOrALostModelLeavesTheHumanUnseated) {
  SetSeats({});
  seat_->model.loaded = true;
  CActPairLv2AttachHuman* pair = Seat(3);
  ASSERT_NE(pair, nullptr);
  pair->StepPostCollision();
  EXPECT_FALSE(pair->IsAttached()) << "a row without seats seats nobody";
  // The choice stays open while there are no seats, so the pair can still choose once the row has
  // some.
  EXPECT_EQ(pair->flags & kSeatPairSeatChosen, 0u);
  EXPECT_EQ(human_->model.attachCalls, 0);

  SetSeats({9, 10});
  seat_->model.pending = true;
  pair->StepPostCollision();
  EXPECT_FALSE(pair->IsAttached()) << "waits for the skeleton";
  seat_->model.pending = false;
  pair->StepPostCollision();
  ASSERT_TRUE(pair->IsAttached());
  // The seat is 3 mod 2 = 1, the second node.
  EXPECT_EQ(human_->model.attachNode, 10) << "step 3 of two seats";
  pair->StepPostCollision();
  EXPECT_EQ(human_->model.attachCalls, 2) << "renewed while seated";
  seat_->model.loaded = false;
  pair->StepPostCollision();
  EXPECT_FALSE(pair->IsAttached());
  EXPECT_EQ(human_->model.attachedTo, nullptr) << "not attached again to a lost model";
}

TEST_F(SeatPairTest, NoHumanStaysHungOnASeatThePairNoLongerHolds) {
  SetSeats({6});
  seat_->model.loaded = true;
  // The seat's model goes (its model object with it): the human's model
  // lets go of it at once.
  CActPairLv2AttachHuman* pair = Seat();
  ASSERT_NE(pair, nullptr);
  pair->StepPostCollision();
  ASSERT_EQ(human_->model.attachedTo, &seat_->model);
  seat_->model.loaded = false;
  pair->StepPostCollision();
  EXPECT_FALSE(pair->IsAttached());
  EXPECT_EQ(human_->model.attachedTo, nullptr);
  EXPECT_EQ(human_->model.attachNode, -1);
  DissolvePair(&manager_->pairs, pair);

  // The human left the grab state by itself: no let-go, but off the seat.
  seat_->model.loaded = true;
  // A new pair for the same two actors, now with the seat's model back.
  pair = Seat();
  ASSERT_NE(pair, nullptr);
  pair->StepPostCollision();
  ASSERT_EQ(human_->model.attachedTo, &seat_->model);
  pair->flags |= 0x1;
  human_->action.states.clear();
  grabber_->action.grabCount = 1;
  EXPECT_TRUE(pair->PostUpdate());
  DissolvePair(&manager_->pairs, pair);
  EXPECT_EQ(grabber_->action.grabCount, 1) << "no let-go";
  // The release has to take the human off the seat even though it skips the let-go. Otherwise the
  // model would stay attached to a seat that no pair looks after.
  EXPECT_EQ(human_->model.attachedTo, nullptr);
  EXPECT_EQ(human_->model.attachNode, -1);
}

TEST_F(SeatPairTest, OccupantsStandOnARingAroundTheSeat) {
  SetSeats({4});
  seat_->model.loaded = true;
  seat_->model.SetNode(4, 10.0f, 20.0f, 30.0f);
  const float diagonal = 50.0f * std::sqrt(0.5f);
  // Links 0 and 1 sit on the node itself. From 2 on, the occupant stands 50 away at (link - 1) *
  // 45 degrees, with x from the sine and z from the cosine. Link 5 is at 180 degrees and gives (0,
  // -50), and link 9 completes the circle at (0, 50).
  struct Case {
    int16_t link;
    float dx, dz;
  } const cases[] = {{0, 0, 0}, {1, 0, 0}, {2, diagonal, diagonal}, {3, 50, 0}, {5, 0, -50}, {8, -diagonal, diagonal},
                     {9, 0, 50}};
  for (const Case& c : cases) {
    CActPairLv2AttachHuman* pair = Seat(0, c.link);
    ASSERT_NE(pair, nullptr);
    // Writing the seat leaves the first link value as it was, and the place on the ring still
    // follows that value.
    pair->seatIndex = 0;
    pair->StepPostCollision();
    ASSERT_TRUE(pair->IsAttached());
    pair->StepFinish();
    EXPECT_NEAR(human_->position.Position.x, 10.0f + c.dx, kNear) << c.link;
    EXPECT_NEAR(human_->position.Position.y, 20.0f, kNear);
    EXPECT_NEAR(human_->position.Position.z, 30.0f + c.dz, kNear) << c.link;
    DissolvePair(&manager_->pairs, pair);
  }
  // Unseated, the human stands at the operator.
  grabber_->position.Position = {-5.0f, 1.0f, 7.0f, 1.0f};
  CActPairLv2AttachHuman* pair = Seat(0, 0);
  ASSERT_NE(pair, nullptr);
  pair->StepFinish();
  EXPECT_EQ(human_->position.Position.x, -5.0f);
  EXPECT_EQ(human_->position.Position.z, 7.0f);
  // So does a seated one whose seat went missing (the seat's row changed).
  pair->StepPostCollision();
  ASSERT_TRUE(pair->IsAttached());
  // Without a row the pair finds no seat node. The identity of an unknown node would put the human
  // at the origin, so the operator's place of -5 and 7 shows that the fallback was taken.
  seat_->status.resourceId = -1;
  pair->StepFinish();
  EXPECT_EQ(human_->position.Position.x, -5.0f) << "not the identity of a node -1";
  EXPECT_EQ(human_->position.Position.z, 7.0f);
}

TEST_F(SeatPairTest, TheOperatorStandsForTheSeatInQueriesViewsAndTheGrab) {
  GrabActor* stranger = Actor(0, 5);
  ASSERT_NE(stranger, nullptr);
  CActPairLv2AttachHuman* pair = Seat();
  ASSERT_NE(pair, nullptr);
  EXPECT_TRUE(pair->IsPartner(seat_));
  EXPECT_TRUE(pair->IsPartner(grabber_));
  EXPECT_FALSE(pair->IsPartner(stranger));
  EXPECT_FALSE(pair->IsPartner(nullptr));
  int32_t found[4] = {};
  int32_t count = 0;
  // The seat is the pair's owner, yet a query for the operator must find the seated human, whose
  // index is 2.
  CollectHumanPairPartners(manager_, grabber_, found, 4, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(found[0], 2);

  // Operator and seat get opposite flags here and again below, so the result shows which of the
  // two is followed.
  grabber_->status.flags = 0x30;
  seat_->status.flags = 0;
  pair->StepModel();
  EXPECT_EQ(human_->status.FirstFlags() & 0x38, 0x38u) << "hidden with the operator";
  grabber_->status.flags = 0x20;
  pair->StepModel();
  EXPECT_EQ(human_->status.FirstFlags() & 0x38, 0x8u) << "the operator is shown in the first view";
  grabber_->status.flags = 0;
  seat_->status.flags = 0x30;
  pair->StepModel();
  EXPECT_EQ(human_->status.FirstFlags() & 0x38, 0x8u) << "the seat's own view does not count";

  // The timing is the operator's; the let-go leaves the seat too, once.
  grabber_->action.frameStep = 0.25f;
  Play();
  pair->StepPreAction();
  EXPECT_EQ(human_->action.frameStep, 0.25f);
  grabber_->action.grabCount = 2;
  // Attached by hand without a seat having been chosen, so the release must detach the model
  // whether or not the pair counts it as seated.
  human_->model.attachedTo = &seat_->model;
  // Setup already raised 0x20000, so the flags are cleared to show that the release sets it again.
  human_->status.flags = 0;
  DissolvePair(&manager_->pairs, pair);
  EXPECT_EQ(grabber_->action.grabCount, 1) << "one let-go per release";
  EXPECT_EQ(human_->model.attachedTo, nullptr);
  EXPECT_EQ(human_->model.attachNode, -1);
  EXPECT_NE(human_->status.FirstFlags() & 0x20000, 0u);
}

TEST_F(SeatPairTest, ASeatWithoutAnOperatorOrRowIsHarmless) {
  seat_->status.rider = nullptr;
  seat_->status.resourceId = -1;
  CActPairLv2AttachHuman* pair = Seat(2, 4);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->GetMotionSource(), nullptr);
  EXPECT_EQ(pair->GetSeatNode(), -1) << "no row";
  // With the model present, the missing row is the only thing that keeps the human from being
  // seated.
  seat_->model.loaded = true;
  // A human whose body a grab would fit: the seat still fits none.
  SetHeightPercent(7, 50);
  human_->status.modelId = 7;
  human_->model.loaded = true;
  human_->position.Position = {3.0f, 4.0f, 5.0f, 1.0f};
  pair->StepPreAction();
  pair->StepLateModel();
  pair->StepPostCollision();
  // Run twice because a ring offset added to the human's own place would build up. Link 4 would
  // shift x by about 35.36 in each step.
  pair->StepFinish();
  pair->StepFinish();
  pair->StepModel();
  EXPECT_FALSE(pair->IsAttached());
  // Neither seat nor operator to stand by: the human stays where it is
  // rather than stepping off by the occupants' spacing every frame.
  EXPECT_EQ(human_->position.Position.x, 3.0f);
  EXPECT_EQ(human_->position.Position.z, 5.0f);
  pair->flags |= 0x1;
  EXPECT_TRUE(pair->PostUpdate()) << "no source motion: let go";
  // The row and the loaded model would have given a plain grab an offset, so an empty list shows
  // that this kind leaves the fit out.
  EXPECT_TRUE(Requests(human_).empty()) << "the seat fits no height";
}

}  // namespace
