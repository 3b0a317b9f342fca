// Attack emission: the row accessors and the object class, the launch
// angles (pitch and yaw, flattening, fans, turns, aiming), the area and
// mark-holder targets, and the emit operations writing requests and hit
// records into the actor manager: buckets, full lists, exhausted pools,
// rows outside the table, and the wiring of an attack an actor aims at
// itself.

#include "game/actor/action/attack_emission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/actor_link.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/spawn_request.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

namespace {

using datawriters::AttackRowSpec;

// Radians in one degree. Rows hold their angles in degrees, the launch angles are in radians.
constexpr float kDeg = 0.017453292f;

// The rows of the attack parameter table a test installs.
struct EmissionTable {
  // Owns the row bytes that the pointer list below refers to, so the two must be filled and
  // cleared together.
  std::vector<std::vector<uint8_t>> rows;
  std::vector<const uint8_t*> pointers;
};

// One table shared by all the tests, because the table hook installed in SetUp captures nothing
// and has to find the rows by itself.
EmissionTable& Table() {
  static EmissionTable table;
  return table;
}

// Replaces the whole table; pointers taken from the former rows are dead afterwards. The pointer
// list gets one extra null entry at its end, which the row count given by the hook leaves out.
void SetRows(const std::vector<AttackRowSpec>& specs) {
  EmissionTable& table = Table();
  table.rows.clear();
  table.pointers.clear();
  for (const AttackRowSpec& spec : specs) table.rows.push_back(datawriters::BuildAttackRow(spec));
  for (const std::vector<uint8_t>& row : table.rows) table.pointers.push_back(row.data());
  table.pointers.push_back(nullptr);
}

// The caller owns the bytes. In a call such as f(RowBytes(spec).data()) they live until that full
// expression ends, so a pointer kept for longer needs a named vector.
std::vector<uint8_t> RowBytes(const AttackRowSpec& spec) { return datawriters::BuildAttackRow(spec); }

// Copies the orientation words of a request bit for bit into floats: x is the pitch and y the yaw,
// both in radians.
hxgl::S_VECTOR4 Angles(const ObjectSpawnRequest& request) {
  float words[4];
  std::memcpy(words, request.base.orientation, sizeof words);
  return {words[0], words[1], words[2], words[3]};
}

// Compares x, y and z within 1e-4 to absorb the error of the sine and cosine steps; w is left out.
void ExpectDirection(const hxgl::S_VECTOR4& got, const hxgl::S_VECTOR4& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Gives each test a manager, a replaceable attack table and hooks for the services an emission
// asks. Units carry a side and a lane, and the lane decides which list their hit records land in.
class AttackEmissionTest : public ActionTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, as the lines below already use the services it provides.
    ActionTest::SetUp();
    InstallActorActionServices(&*services_);
    // Answers for the attack table's word alone and reports 0 rows for another word or an empty
    // table, which lets a test switch the table off with SetRows({}).
    services_->shotTable = [](int32_t word, int32_t* rows) -> const void* {
      *rows = 0;
      if (word != kAttackTableWord || Table().rows.empty()) return nullptr;
      *rows = static_cast<int32_t>(Table().rows.size());
      return Table().pointers.data();
    };
    // Makes the expected row easy to work out: slot 3 of the default set gives 703, and another
    // set gives -1.
    services_->weaponEffectRow = [](int32_t set, int32_t slot) { return set == kDefaultEffectSet ? 700 + slot : -1; };
    // One row with default values, so kind 0 can be emitted without further setup.
    SetRows({AttackRowSpec{}});
  }
  void TearDown() override {
    // The table outlives the fixture, so it is emptied here to keep rows from leaking into the
    // next test.
    Table().rows.clear();
    Table().pointers.clear();
    ActionTest::TearDown();
  }

  // Places a unit of actor kind 5 under the given index. Returns null if the placement fails, so
  // callers check the result before use.
  ActionTestActor* Unit(int32_t index, int32_t side, hxgl::S_VECTOR4 at, int32_t lane = 0) {
    ActionTestActor* actor = Place(5, index);
    if (actor == nullptr) return nullptr;
    actor->status.side = side;
    actor->status.passLane = lane;
    actor->position.Position = at;
    return actor;
  }

  int32_t Emit(CActDataBase* attacker, CActDataBase* target, int32_t kind, hxgl::S_VECTOR4 direction = {0, 0, 1, 0}) {
    // The point, 2.5 and 9 are fixed so that tests can look for them again in the request. The
    // result is the number of shots that were accepted.
    const hxgl::S_VECTOR4 point{10.0f, 20.0f, 30.0f, 1.0f};
    return EmitAttackDirected(&direction, attacker, target, kind, nullptr, &point, 2.5f, 9);
  }

  // The number of free object ids left in the pool that serves class 107. Pool numbers start at 1
  // and the ring array at 0, hence the -1.
  int32_t RingCount() const { return manager_->indexRings[PoolForKind(107) - 1].count; }
  const PairCreateRequest& Hit(int32_t lane, int32_t i) const { return manager_->pairs.createRequests[lane][i]; }
};

// ------------------------------------------------------- row accessors

TEST(AttackRowTest, ClassByTableWeaponSlotShapeAndSpread) {
  struct Case {
    const char* name;
    AttackRowSpec spec;
    int32_t attackClass;
  };
  // Sets just the fields that decide the class; the first size stands for the hit shape, so 0
  // means none for shape kind 0.
  auto row = [](uint32_t word0, uint16_t word3, int16_t slot, uint8_t shape, uint16_t size, uint32_t word2) {
    AttackRowSpec spec;
    spec.word0 = word0;
    spec.word3 = word3;
    spec.weaponSlot = slot;
    spec.hitShapeKind = shape;
    spec.sizes[0] = size;
    spec.word2 = word2;
    return spec;
  };
  // The second table is chosen by 0x400000 or 0x80000000 in word0 or by 0x80 in word3, and 0x20 in
  // word3 picks the variant. Slots 0 and 7 count as a weapon, -1 and 8 do not. A word2 of 0x200
  // means no spread, yet 0x281, which contains that bit, does spread, so testing that one bit is
  // not enough. In the first table, spread matters just for rows with a shape.
  const Case cases[] = {
      {"second table, weapon, spread, variant", row(0x400000, 0x20, 3, 0, 0, 0), 118},
      {"second table, weapon, spread", row(0x80000000u, 0, 3, 0, 0, 0), 116},
      {"second table, weapon, class variant", row(0, 0xA0, 3, 0, 0, 0x200), 117},
      {"second table, weapon", row(0, 0x80, 3, 0, 0, 0x200), 115},
      {"second table, no weapon, spread", row(0x400000, 0, -1, 0, 0, 0), 114},
      {"second table, no weapon", row(0x400000, 0, 8, 0, 0, 0x200), 113},
      {"shape kind 3", row(0, 0, 2, 3, 0, 0), 119},
      {"weapon, no shape, variant", row(0, 0x20, 0, 0, 0, 0), 117},
      {"weapon, no shape", row(0, 0, 7, 0, 0, 0), 115},
      {"weapon, shape, spread, variant", row(0, 0x20, 0, 0, 5, 0), 112},
      {"weapon, shape, spread", row(0, 0, 0, 0, 5, 0x281), 110},
      {"weapon, shape, variant", row(0, 0x20, 0, 0, 5, 0x200), 111},
      {"weapon, shape", row(0, 0, 0, 0, 5, 0x200), 109},
      {"no weapon, no shape", row(0, 0, -1, 0, 0, 0), 114},
      {"no weapon, shape, spread", row(0, 0, -1, 0, 5, 0), 108},
      {"no weapon, shape", row(0, 0, -1, 0, 5, 0x200), 107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetAttackClass(RowBytes(c.spec).data()), c.attackClass);
  }
}

TEST(AttackRowTest, HitShapesLifetimeAndFlagWords) {
  struct Case {
    uint8_t kind;
    uint16_t sizes[3];
    bool shape;
  };
  // Kind 0 looks at the first size alone, as {0, 9, 9} fails. Kind 1 also needs the second and
  // kind 2 the third. Kind 3 has a shape with no sizes at all, and kind 4 has none whatever its
  // sizes.
  const Case cases[] = {
      {0, {1, 0, 0}, true}, {0, {0, 9, 9}, false}, {1, {1, 1, 0}, true},  {1, {1, 0, 0}, false},
      {2, {1, 1, 1}, true}, {2, {1, 1, 0}, false}, {3, {0, 0, 0}, true},  {4, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    AttackRowSpec spec;
    spec.hitShapeKind = c.kind;
    std::memcpy(spec.sizes, c.sizes, sizeof spec.sizes);
    EXPECT_EQ(HasHitShape(RowBytes(spec).data()), c.shape) << int{c.kind} << " " << c.sizes[0] << c.sizes[1]
                                                          << c.sizes[2];
  }
  AttackRowSpec spec;
  // A row left at its defaults lives for 60; a stated lifetime, 7 below, is taken as it is.
  EXPECT_EQ(GetRequestLifetime(RowBytes(spec).data()), 60);
  spec.lifetime = 7;
  spec.word0 = 0x20000;
  spec.word1 = 0x8000000;
  const std::vector<uint8_t> row = RowBytes(spec);
  EXPECT_EQ(GetRequestLifetime(row.data()), 7);
  EXPECT_TRUE(UsesAreaTargets(row.data()));
  // The two masks go against word0 and word1. A hit in word1 is enough here although the word0
  // mask is 0, while the next pair touches no set bit in either word.
  EXPECT_TRUE(TestFlagWords(row.data(), 0, 0x8000000));
  EXPECT_FALSE(TestFlagWords(row.data(), 0x40000, 0x1));
  EXPECT_FALSE(IsWeaponBoundRow(row.data()));
}

TEST(AttackRowTest, AttackModes) {
  AttackRowSpec spec;
  // The checks have an order. Bit 0x1 of word1 gives mode 4; 0x100000 of word1 gives 5 even with
  // 0x8000000 set in word0; that word0 bit alone gives 3.
  spec.word1 = 0x1;
  EXPECT_EQ(GetAttackMode(RowBytes(spec).data(), 107), 4);
  spec.word1 = 0x100000;
  spec.word0 = 0x8000000;
  EXPECT_EQ(GetAttackMode(RowBytes(spec).data(), 107), 5);
  spec.word1 = 0;
  EXPECT_EQ(GetAttackMode(RowBytes(spec).data(), 107), 3);
  spec.word0 = 0;
  // With no flag left the class decides: 119 gives mode 3 and 107 gives mode 5.
  EXPECT_EQ(GetAttackMode(RowBytes(spec).data(), 119), 3);
  EXPECT_EQ(GetAttackMode(RowBytes(spec).data(), 107), 5);
}

// ------------------------------------------------------------ launch angles

TEST(LaunchAngleTest, PitchAndYawOfDirections) {
  // A direction of no length has no angles, so both must come back as exactly 0 rather than NaN.
  const hxgl::S_VECTOR4 zero = DirectionToPitchYaw({0, 0, 0, 0});
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  for (const hxgl::S_VECTOR4 vertical : {hxgl::S_VECTOR4{0, 1, 0, 0}, hxgl::S_VECTOR4{0, -3, 0, 0}}) {
    const hxgl::S_VECTOR4 a = DirectionToPitchYaw(vertical);
    // Upward pitch is negative. A vertical direction has no heading either, so its yaw is set to
    // 0.
    EXPECT_FLOAT_EQ(a.x, -hxgl::kHalfPi);
    EXPECT_EQ(a.y, 0.0f);
  }
  // Yaw is measured from +z towards +x, and the length of 2 has no influence on it.
  EXPECT_FLOAT_EQ(DirectionToPitchYaw({2, 0, 0, 0}).y, hxgl::kHalfPi);
  EXPECT_FLOAT_EQ(DirectionToPitchYaw({-2, 0, 0, 0}).y, -hxgl::kHalfPi);
  // The angles name the direction again.
  for (const hxgl::S_VECTOR4 v : {hxgl::S_VECTOR4{1, 2, 3, 0}, hxgl::S_VECTOR4{-4, -1, 0.5f, 0},
                                  hxgl::S_VECTOR4{0, -1, -2, 0}}) {
    // InitRotationToward returns a unit vector, so the input is scaled to length 1 before the two
    // are compared.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    ExpectDirection(InitRotationToward(DirectionToPitchYaw(v)), {v.x / length, v.y / length, v.z / length, 0});
  }
  ExpectDirection(InitRotationToward(DirectionToPitchYaw({0, 1, 0, 0})), {0, 1, 0, 0});
}

TEST(LaunchAngleTest, FlatteningKeepsAStraightUpLaunch) {
  AttackRowSpec spec;
  spec.word2 = 0x1;
  const std::vector<uint8_t> row = RowBytes(spec);
  // Heads down at 45 degrees of yaw. Flattening takes the pitch away and has to leave that yaw
  // alone.
  const hxgl::S_VECTOR4 down = DirectionToPitchYaw({1, -1, 1, 0});
  const hxgl::S_VECTOR4 flat = FlattenLaunch(row.data(), down);
  EXPECT_NEAR(flat.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(flat.y, down.y);
  const hxgl::S_VECTOR4 up = DirectionToPitchYaw({0, 1, 0, 0});
  // Setting the pitch of a vertical launch to 0 would turn it into a level shot along +z, so the
  // row's bit is ignored for it.
  const hxgl::S_VECTOR4 kept = FlattenLaunch(row.data(), up);
  EXPECT_EQ(kept.x, up.x);
  // Without bit 0 nothing changes.
  const hxgl::S_VECTOR4 unchanged = FlattenLaunch(RowBytes(AttackRowSpec{}).data(), down);
  EXPECT_EQ(unchanged.x, down.x);
}

TEST(LaunchAngleTest, AFanOfFiveShotsTenDegreesApart) {
  AttackRowSpec spec;
  spec.shotCount = 5;
  spec.fanDegrees = 10;
  const std::vector<uint8_t> row = RowBytes(spec);
  const hxgl::S_VECTOR4 forward = DirectionToPitchYaw({0, 0, 1, 0});
  for (int32_t i = 0; i < 5; ++i) {
    const hxgl::S_VECTOR4 a = FanShot(forward, row.data(), i, nullptr);
    // The fan is centred on the launch: shots 0 to 4 lie at -20, -10, 0, 10 and 20 degrees, so the
    // middle one keeps the original direction.
    const float want = static_cast<float>(i * 10 - 20) * kDeg;
    // About the launch frame's up axis: the shots stay level, the yaw moves.
    ExpectDirection(InitRotationToward(a), {std::sin(want), 0, std::cos(want), 0});
  }
  // One or no shot: the angles stay.
  for (uint8_t count : {0, 1}) {
    spec.shotCount = count;
    const hxgl::S_VECTOR4 a = FanShot(forward, RowBytes(spec).data(), 0, nullptr);
    // The row still asks for 10 degrees between shots, but with a count of 0 or 1 there is nothing
    // to spread and the yaw must stay exactly equal.
    EXPECT_EQ(a.y, forward.y);
  }
}

TEST_F(AttackEmissionTest, AVerticalLaunchStillFansAboutAHorizontalAxis) {
  AttackRowSpec spec;
  spec.shotCount = 3;
  spec.fanDegrees = 30;
  const std::vector<uint8_t> row = RowBytes(spec);
  // Turning a vertical launch about the up axis would leave all the shots on the same line. The
  // fan therefore needs the actor, whose facing supplies a horizontal axis.
  ActionTestActor* actor = Unit(3, 0, {0, 0, 0, 1});
  ASSERT_NE(actor, nullptr);
  actor->position.Rotation.y = hxgl::kHalfPi;  // facing +x: the axis
  const hxgl::S_VECTOR4 up = DirectionToPitchYaw({0, 1, 0, 0});
  const hxgl::S_VECTOR4 first = InitRotationToward(FanShot(up, row.data(), 0, actor));
  const hxgl::S_VECTOR4 middle = InitRotationToward(FanShot(up, row.data(), 1, actor));
  const hxgl::S_VECTOR4 last = InitRotationToward(FanShot(up, row.data(), 2, actor));
  ExpectDirection(middle, {0, 1, 0, 0});
  // Turned 30 degrees off the vertical about x: they stay in the y-z plane.
  EXPECT_NEAR(first.x, 0.0f, 1e-4f);
  // Three shots 30 degrees apart lie at -30, 0 and 30. The outer ones keep cos 30, about 0.87, of
  // their height and move sin 30 = 0.5 sideways.
  EXPECT_NEAR(first.y, std::cos(30 * kDeg), 1e-4f);
  // Which side the first shot falls to is left open; the next check demands that the last one
  // falls to the other.
  EXPECT_NEAR(std::fabs(first.z), std::sin(30 * kDeg), 1e-4f);
  EXPECT_NEAR(last.z, -first.z, 1e-4f);
}

TEST(LaunchAngleTest, TurnsByTheRowAndAimsAtAPoint) {
  AttackRowSpec spec;
  // A positive turnYaw goes against the yaw angle: 90 takes +z to -x, whereas a yaw of plus half
  // pi means +x.
  spec.turnYaw = 90;
  const hxgl::S_VECTOR4 forward = DirectionToPitchYaw({0, 0, 1, 0});
  ExpectDirection(InitRotationToward(TurnByRecord(forward, RowBytes(spec).data())), {-1, 0, 0, 0});
  spec.turnYaw = 0;
  // A positive turnPitch lifts the shot, so here too the sign is the reverse of the angle, where
  // up is negative.
  spec.turnPitch = 90;
  ExpectDirection(InitRotationToward(TurnByRecord(forward, RowBytes(spec).data())), {0, 1, 0, 0});
  spec.turnPitch = 0;
  // With both turns at 0 the angles have to come back unchanged, so the yaw is compared exactly.
  const hxgl::S_VECTOR4 same = TurnByRecord(forward, RowBytes(spec).data());
  EXPECT_EQ(same.y, forward.y);
  // From minus to: aiming from a point behind the target's mirror.
  ExpectDirection(InitRotationToward(AimAtPoint({0, 0, 10, 1}, {0, 0, 0, 1})), {0, 0, 1, 0});
}

// A seed whose next draw's low 16 bits mod 100 are below 5 (or not).
uint32_t SurfaceSeed(bool rare) {
  for (uint32_t seed = 1;; ++seed) {
    // Repeats one step of the shared generator and must stay equal to it, or the seeds found here
    // no longer force the draw. Seed 1 gives 16838, remainder 38, so it is returned at once for a
    // common draw.
    const uint32_t value = ((seed * 1103515245u + 12345u) >> 16) & 0xFFFFu;
    if ((value % 100u < 5u) == rare) return seed;
  }
}

// A launch track of two events. Event 0 owns keys 0..4: channel 0 at
// frames 10, 20 and 40, with channel 1 keys between them that channel 0
// must step over. Event 1 owns key 5 alone, on channel 1. Each key's
// transform is the identity moved to (v, 2 v, 0) with v its frame on
// channel 0 and 1000 + its frame on channel 1, so a sample's x tells the
// keys it was drawn from.
struct LaunchTrackFixture {
  LaunchTrackFixture() {
    // The frame of each key, plus 1000 on channel 1; a sample that mixed the two channels would
    // give an x that fits neither.
    const uint16_t values[] = {10, 1015, 20, 1030, 40, 1007};
    for (int i = 0; i < 6; ++i) {
      const float f = static_cast<float>(values[i]);
      const hxgl::S_VECTOR4 t{f, 2.0f * f, 0.0f, 1.0f};
      hxgl::MatrixTranslation(&transforms[i], &t);
    }
    // The track points into this object's own arrays, so a copied or moved fixture would still
    // refer to the old one.
    track.eventRanges = ranges;
    track.eventCount = 2;
    track.keys = keys;
    track.transforms = transforms;
    track.keyCount = 6;
    node.launchTrack = &track;
  }
  // Two numbers per event, the first key and the one past the last: event 0 owns keys 0 to 4,
  // event 1 key 5.
  uint16_t ranges[4] = {0, 5, 5, 6};
  // The top four bits of a key are its channel and the low twelve its frame, so 0x1000 | 15 is
  // frame 15 on channel 1, and no key can name channel 16.
  uint16_t keys[6] = {10, 0x1000 | 15, 20, 0x1000 | 30, 40, 0x1000 | 7};
  hxgl::S_MATRIX44 transforms[6];
  MotNodeLaunchTrack track;
  MotNodeRecord node;
};

TEST(LaunchTrackTest, SamplesBracketTheAgeOnTheWantedChannel) {
  LaunchTrackFixture fixture;
  struct Case {
    int32_t event;
    int32_t channel;
    float age;
    float x;
    const char* what;
  };
  // A sample blends the two nearest keys of its own channel. At age 25 on channel 0 those are 20
  // and 40, a quarter of the way, which gives 25; using the channel 1 key at frame 30 would give
  // 525. On channel 1 at age 20 it is 1015 + 15 / 3 = 1020.
  const Case cases[] = {
      {0, 0, 0.0f, 10.0f, "before the first key: the first transform"},
      {0, 0, 10.0f, 10.0f, "on a key"},
      {0, 0, 15.0f, 15.0f, "halfway between the keys of frames 10 and 20"},
      {0, 0, 25.0f, 25.0f, "the channel-1 key at 30 does not split 20..40"},
      {0, 0, 40.0f, 40.0f, "on the last key"},
      {0, 0, 400.0f, 40.0f, "after the last key: the last transform"},
      {0, 1, 20.0f, 1020.0f, "channel 1 of the same event: a third of the way from key 15 to 30"},
      {1, 1, 3.0f, 1007.0f, "an event of one key"},
  };
  for (const Case& c : cases) {
    hxgl::S_MATRIX44 out;
    ASSERT_TRUE(SampleLaunchTrack(c.event, &fixture.node, &out, c.age, c.channel)) << c.what;
    EXPECT_FLOAT_EQ(out.m[3][0], c.x) << c.what;
    // y is twice x in all the keys, so this shows that the whole translation is blended and not
    // just x. The diagonal entries must stay 1.
    EXPECT_FLOAT_EQ(out.m[3][1], 2.0f * c.x) << c.what;
    EXPECT_FLOAT_EQ(out.m[3][3], 1.0f) << c.what;
    EXPECT_FLOAT_EQ(out.m[0][0], 1.0f) << c.what;
  }
}

TEST(LaunchTrackTest, TracksThatCannotAnswerGiveTheIdentity) {
  LaunchTrackFixture fixture;
  // Never given a launch track, unlike the fixture's node.
  MotNodeRecord bare;
  hxgl::S_MATRIX44 out;
  EXPECT_FALSE(SampleLaunchTrack(0, &bare, &out, 5.0f, 0)) << "a node without a track";
  EXPECT_FALSE(SampleLaunchTrack(0, nullptr, &out, 5.0f, 0)) << "no node";
  EXPECT_FALSE(SampleLaunchTrack(2, &fixture.node, &out, 5.0f, 0)) << "an event past the track";
  EXPECT_FALSE(SampleLaunchTrack(-1, &fixture.node, &out, 5.0f, 0)) << "a negative event";
  EXPECT_FALSE(SampleLaunchTrack(1, &fixture.node, &out, 5.0f, 0)) << "no key of the event on channel 0";
  EXPECT_FALSE(SampleLaunchTrack(0, &fixture.node, &out, 5.0f, 16)) << "a channel keys cannot name";
  // From here on the ranges of event 1 are damaged. The track has 6 keys, so an end of 7 would
  // read past them; 6 to 5 would run backwards.
  fixture.ranges[3] = 7;
  EXPECT_FALSE(SampleLaunchTrack(1, &fixture.node, &out, 5.0f, 1)) << "a range past the key list";
  fixture.ranges[2] = 6;
  fixture.ranges[3] = 5;
  EXPECT_FALSE(SampleLaunchTrack(1, &fixture.node, &out, 5.0f, 1)) << "a range that ends before it starts";
  // A refused sample still writes its output, so a caller that ignores the result works with the
  // identity and not with stale data.
  EXPECT_FLOAT_EQ(out.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(out.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(out.m[3][3], 1.0f);
}

TEST_F(AttackEmissionTest, SurfaceClassesByTypeAndTheRareDraw) {
  // The surface type is read from x, so a test chooses the type by the position it passes.
  services_->stageSurfaceType = [](const hxgl::S_VECTOR4* p) { return static_cast<int32_t>(p->x); };
  // The seed is shared by the whole process and is put back at the end, so the forced draws do not
  // affect later tests.
  const uint32_t saved = GetRandomSeed();
  // The expected class by surface type, starting at type 0. Type 16 has no class and gives -1, the
  // same as a negative type.
  const int32_t want[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 2, 1, 1, 2, -1, -1};
  for (int32_t type = -1; type <= 16; ++type) {
    // Set again before each call, because a draw moves the seed on.
    SetRandomSeed(SurfaceSeed(false));
    EXPECT_EQ(GetSurfaceClass({static_cast<float>(type), 0, 0, 1}), type < 0 ? -1 : want[type]) << type;
    SetRandomSeed(SurfaceSeed(true));
    // The rare draw overrides the surface: it gives 3 even for types -1 and 16, which otherwise
    // have no class.
    EXPECT_EQ(GetSurfaceClass({static_cast<float>(type), 0, 0, 1}), 3) << type;
  }
  SetRandomSeed(saved);
}

TEST_F(AttackEmissionTest, NoSurfaceChoiceWithoutAnAddedStateOfKind14) {
  ActionTestActor* actor = Unit(3, 0, {0, 0, 0, 1});
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(GetAddedState14Choice(&actor->action), -1);
  // A null action is accepted and answered like an actor without the state.
  EXPECT_EQ(GetAddedState14Choice(nullptr), -1);
}

TEST_F(AttackEmissionTest, AnAddedStateOfKind14ChoosesItsValuePlusFour) {
  ActionTestActor* actor = Unit(3, 0, {0, 0, 0, 1});
  ASSERT_NE(actor, nullptr);
  CActAddStateConst other;
  other.InitInt(13, 7);
  CountAddStateKind(&actor->action, &other);
  EXPECT_EQ(GetAddedState14Choice(&actor->action), -1) << "another kind chooses nothing";
  CActAddStateConst state;
  state.InitInt(14, 2);
  CountAddStateKind(&actor->action, &state);
  // 2 + 4 = 6. A value of -4 gives 0, a real choice that must not be confused with the -1 for
  // none. The value is read at the time of the question, so changing it after linking is enough.
  EXPECT_EQ(GetAddedState14Choice(&actor->action), 6);
  state.SetValueInt(-4);
  EXPECT_EQ(GetAddedState14Choice(&actor->action), 0);
  // Both states are local variables, so they are unlinked before they go out of scope; the actor
  // would otherwise be left pointing at dead objects.
  UnlinkAddState(&actor->action, &state);
  UnlinkAddState(&actor->action, &other);
  EXPECT_EQ(GetAddedState14Choice(&actor->action), -1);
}

// ------------------------------------------------------------- targets

TEST_F(AttackEmissionTest, AreaTargetsByRangeAngleSideAndLimit) {
  // Side 0 fights side 1 only.
  InstallActorCollisionServices(&*services_);
  // Bit n of the mask stands for side n: 0x2 names side 1 and 0x1 side 0.
  services_->sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? 0x2u : 0x1u; };
  AttackRowSpec spec;
  // Ranges count in steps of 50 and the half angle in steps of 15 degrees.
  spec.minRange = 2;   // 100
  spec.maxRange = 4;   // 200
  spec.halfAngle = 2;  // 30 degrees
  spec.maxTargets = 10;
  ActionTestActor* actor = Unit(0, 0, {0, 0, 0, 1});
  ASSERT_NE(actor, nullptr);
  struct Candidate {
    int32_t index;
    int32_t side;
    hxgl::S_VECTOR4 at;
    bool dead;
    bool taken;
  };
  // One degree inside the limit of 30, so rounding cannot push this candidate out.
  const float s = std::sin(29 * kDeg), c = std::cos(29 * kDeg);
  const Candidate candidates[] = {
      {1, 1, {0, 0, 100, 1}, false, true},            // at the near end
      {2, 1, {0, 500, 200, 1}, false, true},          // at the far end, height ignored
      {3, 1, {0, 0, 200.5f, 1}, false, false},        // beyond it
      {4, 1, {0, 0, 99.5f, 1}, false, false},         // inside the near end
      {5, 1, {150 * s, 0, 150 * c, 1}, false, true},  // within the half angle
      {6, 1, {150, 0, 150, 1}, false, false},         // 45 degrees off
      {7, 0, {0, 0, 150, 1}, false, false},           // own side
      {8, 1, {0, 0, 150, 1}, true, false},            // defeated
      {9, -1, {0, 0, 150, 1}, false, false},          // no side
      {11, 2, {0, 0, 150, 1}, false, false},          // neither side
  };
  for (const Candidate& k : candidates) {
    ActionTestActor* placed = Unit(k.index, k.side, k.at);
    ASSERT_NE(placed, nullptr);
    if (k.dead) placed->status.SetFlags(kStatusDead, 0);
  }
  CActDataBase* list[20] = {};
  const std::vector<uint8_t> row = RowBytes(spec);
  const int32_t count = CollectAreaTargets(manager_, actor, row.data(), list, 20);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < count; ++i) got.push_back(list[i]->GetStatus()->index);
  // Targets come in index order here, and both ends of the range, 100 and 200, are included.
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 5}));

  // Three units qualify, but the search stops at the row's own limit, well before the list of 20
  // is full.
  spec.maxTargets = 2;
  EXPECT_EQ(CollectAreaTargets(manager_, actor, RowBytes(spec).data(), list, 20), 2);
  // A candidate at distance 0 is never one.
  ActionTestActor* on = Unit(10, 1, {0, 0, 0, 1});
  ASSERT_NE(on, nullptr);
  // With no near limit, index 4 at 99.5 joins 1, 2 and 5, which makes 4. Index 10 stands on the
  // actor itself and still does not count, as it has no direction to measure.
  spec.minRange = 0;
  spec.maxTargets = 10;
  EXPECT_EQ(CollectAreaTargets(manager_, actor, RowBytes(spec).data(), list, 20), 4);
}

TEST_F(AttackEmissionTest, AreaTargetsFollowTheSideMaskAndTheFightAllState) {
  InstallActorCollisionServices(&*services_);
  // Static so that the hook, which captures nothing, can read it. It is set again on the next line
  // because the initialiser runs once per process, not once per test run.
  static uint32_t side0Mask = 0;
  side0Mask = 0x2u;
  services_->sideHostileMask = [](int32_t side) -> uint32_t { return side == 0 ? side0Mask : 0x1u; };
  AttackRowSpec spec;
  spec.maxRange = 4;   // 200
  spec.halfAngle = 12;  // all round
  spec.maxTargets = 10;
  const std::vector<uint8_t> row = RowBytes(spec);
  ActionTestActor* actor = Unit(0, 0, {0, 0, 0, 1});
  ASSERT_NE(actor, nullptr);
  // One unit for each relation to side 0: an enemy, an ally, a side the masks leave out and no
  // side at all. They share one spot, so range and angle cannot tell them apart.
  const int32_t sides[] = {1, 0, 2, -1};  // indices 1..4
  for (int32_t i = 0; i < 4; ++i) ASSERT_NE(Unit(i + 1, sides[i], {0, 0, 100, 1}), nullptr);
  auto collect = [&] {
    CActDataBase* list[20] = {};
    const int32_t count = CollectAreaTargets(manager_, actor, row.data(), list, 20);
    std::vector<int32_t> got;
    for (int32_t i = 0; i < count; ++i) got.push_back(list[i]->GetStatus()->index);
    return got;
  };
  EXPECT_EQ(collect(), (std::vector<int32_t>{1}));
  side0Mask = 0x3u;  // a side that also fights its own
  EXPECT_EQ(collect(), (std::vector<int32_t>{1, 2}));
  side0Mask = 0;  // fights nobody
  EXPECT_EQ(collect(), (std::vector<int32_t>{}));
  // An added state of kind 57 makes the actor fight everyone, whatever
  // the masks say.
  actor->action.addedStateCount[kAddedStateFightsAll] = 1;
  // Index 4 has side -1, which none of the masks above let in, so the state bypasses the side
  // check as a whole.
  EXPECT_EQ(collect(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(AttackEmissionTest, FourFanShotsAtOneHolderTakeFourDirections) {
  AttackRowSpec spec;
  spec.word2 = 0x2000000;
  // Equal length and radius make each fan direction lean 45 degrees off the launch line, which is
  // where the square root of one half below comes from.
  spec.fanLength = 100;
  spec.fanRadius = 100;
  const std::vector<uint8_t> row = RowBytes(spec);
  // The holder lies below the launch line: the fan direction leaning down
  // (the one opposite the first, which leans up) points most nearly at it.
  ActionTestActor* holder = Unit(4, 1, {0, -405, 1000, 1});
  ASSERT_NE(holder, nullptr);
  const hxgl::S_VECTOR4 forward = DirectionToPitchYaw({0, 0, 1, 0});
  // One mark per fan direction, kept by the caller between calls. Each call sets the mark of the
  // direction it takes, so the next shot has to pick another.
  uint8_t used[4] = {};
  std::vector<hxgl::S_VECTOR4> directions;
  for (int32_t i = 0; i < 4; ++i) {
    directions.push_back(InitRotationToward(PlaceShotAtTarget(forward, holder, {0, 0, 0, 1}, row.data(), 4, used)));
  }
  const float r = std::sqrt(0.5f);
  // The choice goes by closeness to the holder, not by number: the holder is below the line, so
  // the downward direction is taken before the upward first one.
  ExpectDirection(directions[0], {0, -r, r, 0});
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(used[i], 1);
  // Four different directions a quarter turn apart about the launch.
  for (int32_t a = 0; a < 4; ++a) {
    for (int32_t b = a + 1; b < 4; ++b) {
      const float dot = directions[a].x * directions[b].x + directions[a].y * directions[b].y +
                        directions[a].z * directions[b].z;
      // At a lean of 45 degrees neighbours have a dot product of 0.5 and opposites 0, so 0.99
      // merely rules out two equal directions.
      EXPECT_LT(dot, 0.99f) << a << " " << b;
    }
  }
  // All used: the first fan direction (leaning up).
  ExpectDirection(InitRotationToward(PlaceShotAtTarget(forward, holder, {0, 0, 0, 1}, row.data(), 4, used)),
                  {0, r, r, 0});
  // Aimed straight at the holder, raised by 105.
  spec.word2 = 0x1000000;
  // The aim point is 105 above the holder's position: -405 + 105 = -300. Over a distance of 1000
  // that makes a length of about 1044.
  const float d = std::sqrt(300.0f * 300.0f + 1000.0f * 1000.0f);
  ExpectDirection(InitRotationToward(PlaceShotAtTarget(forward, holder, {0, 0, 0, 1}, RowBytes(spec).data(), 4,
                                                       used)),
                  {0, -300 / d, 1000 / d, 0});
}

// ------------------------------------------------------- emit operations

TEST_F(AttackEmissionTest, ADirectedEmissionFillsTheRequestAndTheTargetsHitRecord) {
  AttackRowSpec plain;
  AttackRowSpec weapon;
  weapon.weaponSlot = 3;
  weapon.lifetime = 45;
  // Shape kind 3 makes the row class 119, the kind expected in the request below.
  weapon.hitShapeKind = 3;
  SetRows({plain, weapon});
  // The two units have different lanes, 2 and 3, so the place of the hit record shows whose lane
  // was used.
  ActionTestActor* attacker = Unit(1, 0, {0, 0, 0, 1}, 2);
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1}, 3);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(Emit(attacker, target, 1, {1, 0, 0, 0}), 1);
  ASSERT_EQ(manager_->objectSpawnCount, 1);
  const ObjectSpawnRequest& request = manager_->objectSpawnQueue[0];
  EXPECT_EQ(request.base.kind, 119);
  const int32_t id = request.base.actorIndex;
  EXPECT_GE(id, kFirstAttackObjectId);
  EXPECT_LE(id, kLastAttackObjectId);
  EXPECT_EQ(request.base.position[0], 10.0f);
  EXPECT_EQ(request.base.position[2], 30.0f);
  // The launch along +x becomes a yaw of half pi; the request carries angles and not the direction
  // itself.
  EXPECT_FLOAT_EQ(Angles(request).y, hxgl::kHalfPi);
  EXPECT_EQ(request.actionPair[0], kAttackTableWord);
  EXPECT_EQ(request.actionPair[1], 1);
  EXPECT_EQ(request.actionFloat, 2.5f);
  EXPECT_EQ(request.statusValueB, 9);
  // A directed emission writes -1 here, while one made at a transform writes 3.
  EXPECT_EQ(request.statusValueC, -1);
  EXPECT_EQ(request.sourceHandle, MakeActorHandle(attacker));
  EXPECT_EQ(request.ownerHandle, MakeActorHandle(target)) << "the spawner gives the shot its target from here";
  // The row's weapon slot 3 in the default effect set, which the hook answers with 700 + 3.
  EXPECT_EQ(request.objectRecord, 703);
  EXPECT_EQ(request.weaponRecord, kDefaultEffectSet);
  EXPECT_EQ(request.bytes[0], 45);
  EXPECT_EQ(request.bytes[1], 0);
  EXPECT_EQ(request.itemFloat, hxgl::kTwoPi);

  // This is no mode 4 row and the kind is below 29, so the hit record goes to the target's lane
  // and gets kind 7.
  ASSERT_EQ(manager_->pairs.createCounts[3], 1u);
  const PairCreateRequest& hit = Hit(3, 0);
  EXPECT_EQ(hit.attachData, 0u);
  EXPECT_EQ(hit.definitionTable, Table().pointers.data());
  EXPECT_EQ(hit.ownerHandle, MakeActorHandle(target));
  EXPECT_EQ(hit.partnerHandle, kNoActorHandle);
  EXPECT_EQ(hit.definitionId, 1);
  // The id ties the hit record to the spawned object, so both have to carry the same one.
  EXPECT_EQ(hit.spawnIndex, id);
  EXPECT_EQ(hit.linkValue, -1);
  EXPECT_EQ(hit.attachValue, -1);
  EXPECT_EQ(hit.kind, 7);
  EXPECT_EQ(manager_->pairs.createCounts[2], 0u);

  // A plain row: lifetime 60, no effect row, no attacker no source.
  ASSERT_EQ(Emit(nullptr, target, 0), 1);
  // Requests are appended, so the first one stays at 0 and this one follows it.
  const ObjectSpawnRequest& second = manager_->objectSpawnQueue[1];
  EXPECT_EQ(second.bytes[0], 60);
  EXPECT_EQ(second.objectRecord, -1);
  EXPECT_EQ(second.weaponRecord, -1);
  EXPECT_EQ(second.sourceHandle, kNoActorHandle);
}

TEST_F(AttackEmissionTest, ModeFourRowsAndKinds29To59UseTheAttackersBucket) {
  struct Case {
    int32_t kind;
    uint32_t word1;
    int32_t lane;
    int8_t pairKind;
  };
  // 61 rows make the kinds 0 to 60 valid, which covers both edges of the range from 29 to 59.
  std::vector<AttackRowSpec> specs(61);
  specs[5].word1 = 0x1;
  SetRows(specs);
  ActionTestActor* attacker = Unit(1, 0, {0, 0, 0, 1}, 2);
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1}, 4);
  ASSERT_NE(target, nullptr);
  // Kinds 29 and 59 and the flagged row 5 go to the attacker's lane 2 with pair kind 4. Kinds 28
  // and 60, just outside the range, stay with the target's lane 4 and pair kind 7.
  const Case cases[] = {{0, 0, 4, 7}, {5, 1, 2, 4}, {28, 0, 4, 7}, {29, 0, 2, 4}, {59, 0, 2, 4}, {60, 0, 4, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The counts grow from case to case, so the old count is also the index of the new record.
    const uint32_t before = manager_->pairs.createCounts[c.lane];
    ASSERT_EQ(Emit(attacker, target, c.kind), 1);
    ASSERT_EQ(manager_->pairs.createCounts[c.lane], before + 1);
    EXPECT_EQ(Hit(c.lane, static_cast<int32_t>(before)).kind, c.pairKind);
    // The lane changes with the kind, the owner does not: it is the target in all the cases.
    EXPECT_EQ(Hit(c.lane, static_cast<int32_t>(before)).ownerHandle, MakeActorHandle(target));
  }
}

TEST_F(AttackEmissionTest, ShotCountsFansAndRowsOutsideTheTable) {
  AttackRowSpec fan;
  fan.shotCount = 5;
  fan.fanDegrees = 10;
  AttackRowSpec none;
  none.shotCount = 0;
  AttackRowSpec one;
  one.shotCount = 1;
  SetRows({fan, none, one});
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1});
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(Emit(target, target, 0), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(Angles(manager_->objectSpawnQueue[i]).y, static_cast<float>(i * 10 - 20) * kDeg, 1e-5f) << i;
  }
  // A shot count of 0 still launches one shot, just like a count of 1.
  EXPECT_EQ(Emit(target, target, 1), 1);
  EXPECT_EQ(Emit(target, target, 2), 1);
  // Read before the refused kinds, to show that a refusal comes before an object id is taken from
  // the pool.
  const int32_t ring = RingCount();
  // Kinds the table does not hold take nothing.
  for (int32_t kind : {-1, 3, 1000}) EXPECT_EQ(Emit(target, target, kind), 0) << kind;
  SetRows({});
  EXPECT_EQ(Emit(target, target, 0), 0);
  EXPECT_EQ(RingCount(), ring);
  // 5 from the fan and 1 from each of the two other rows; the refused kinds add nothing.
  EXPECT_EQ(manager_->objectSpawnCount, 7);
}

TEST_F(AttackEmissionTest, AFullRequestListDropsTheRestAndGivesTheirObjectsBack) {
  AttackRowSpec fan;
  fan.shotCount = 30;
  SetRows({fan});
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1});
  ASSERT_NE(target, nullptr);
  const int32_t ring = RingCount();
  int32_t issued = 0;
  for (int32_t i = 0; i < 4; ++i) issued += Emit(nullptr, target, 0);
  // 120 shots are asked for and the list holds 100, so the calls return 30, 30, 30 and 10.
  EXPECT_EQ(issued, 100);
  EXPECT_EQ(manager_->objectSpawnCount, 100);
  // An id is taken before the list turns out to be full, so a dropped shot has to return its id;
  // otherwise the pool would shrink with each failed emission.
  EXPECT_EQ(RingCount(), ring - 100);
  // One hit record per accepted request, none for the 20 dropped shots.
  EXPECT_EQ(manager_->pairs.createCounts[0], 100u);
  EXPECT_EQ(Emit(nullptr, target, 0), 0);
  EXPECT_EQ(RingCount(), ring - 100);
}

TEST_F(AttackEmissionTest, AnExhaustedPoolEndsTheEmission) {
  AttackRowSpec fan;
  fan.shotCount = 5;
  SetRows({fan});
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1});
  ASSERT_NE(target, nullptr);
  // A reference, so taking ids here drains the manager's own pool. Three are left for a fan of
  // five.
  ActorIndexRing& ring = manager_->indexRings[PoolForKind(107) - 1];
  while (ring.count > 3) ring.Take();
  // The shots already issued stay valid: the call returns 3 and does not undo them.
  EXPECT_EQ(Emit(nullptr, target, 0), 3);
  EXPECT_EQ(ring.count, 0);
  EXPECT_EQ(Emit(nullptr, target, 0), 0);
  // Classes without an attack object's slots give nothing.
  EXPECT_EQ(AllocAttackObject(manager_, 90), -1);
  EXPECT_EQ(AllocAttackObject(manager_, 127), -1);
  EXPECT_EQ(AllocAttackObject(nullptr, 107), -1);
}

TEST_F(AttackEmissionTest, AFullHitLaneKeepsTheRequest) {
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1}, 1);
  ASSERT_NE(target, nullptr);
  // Raising the count is enough to make the lane look full. The object is then still requested and
  // just its hit record is dropped, without the caller being told.
  manager_->pairs.createCounts[1] = kPairRequestsPerLane;
  EXPECT_EQ(Emit(nullptr, target, 0), 1);
  EXPECT_EQ(manager_->pairs.createCounts[1], static_cast<uint32_t>(kPairRequestsPerLane));
  EXPECT_EQ(manager_->objectSpawnCount, 1);
}

TEST_F(AttackEmissionTest, AnEmissionAtATransformTurnsTheOffsetAndWritesModeThree) {
  AttackRowSpec spec;
  // The offset is in the local frame of the transform, so its rotation has to be applied before
  // its translation.
  spec.offset[2] = 100;
  SetRows({spec});
  hxgl::S_MATRIX44 transform;
  hxgl::MatrixRotationY(&transform, hxgl::kHalfPi);
  transform.m[3][0] = 50.0f;
  transform.m[3][1] = 5.0f;
  transform.m[3][2] = -50.0f;
  const hxgl::S_VECTOR4 direction{0, 0, 1, 0};
  ASSERT_EQ(EmitAttackAt(&direction, 0, &transform, 1.5f, 4), 1);
  const ObjectSpawnRequest& request = manager_->objectSpawnQueue[0];
  // The quarter turn takes the offset of 100 along z to x, so x is 50 + 100 = 150 while y and z
  // stay those of the transform.
  EXPECT_NEAR(request.base.position[0], 150.0f, 1e-3f);
  EXPECT_NEAR(request.base.position[1], 5.0f, 1e-3f);
  EXPECT_NEAR(request.base.position[2], -50.0f, 1e-3f);
  EXPECT_EQ(request.statusValueC, 3);
  EXPECT_EQ(request.statusValueB, 4);
  EXPECT_EQ(request.sourceHandle, kNoActorHandle);
  ASSERT_EQ(manager_->pairs.createCounts[0], 1u);
  // Without a target the hit record is still written, into lane 0 and with no owner.
  EXPECT_EQ(Hit(0, 0).ownerHandle, kNoActorHandle);
  EXPECT_EQ(request.ownerHandle, kNoActorHandle) << "no target, none in the request";
  EXPECT_EQ(Hit(0, 0).kind, 7);
}

TEST_F(AttackEmissionTest, EmissionsAtAnActorsAimPoint) {
  ActionTestActor* actor = Unit(2, 1, {7, 8, 9, 1});
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(EmitAttackAtActor(actor, actor, 0, 0.5f), 1);
  const ObjectSpawnRequest& first = manager_->objectSpawnQueue[0];
  // Looked up by the index given to Unit. The shot starts from this anchor and not from the unit's
  // position.
  const hxgl::S_VECTOR4* aim = GetActorAnchorPoint(2);
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(first.base.position[0], aim->x);
  // Although an actor is passed, the request names no source, and the value after the float is -1.
  EXPECT_EQ(first.sourceHandle, kNoActorHandle);
  EXPECT_EQ(first.statusValueB, -1);
  EXPECT_EQ(first.actionFloat, 0.5f);
  ASSERT_EQ(EmitAttackAtActorPoint(actor, 0, 12), 1);
  const ObjectSpawnRequest& second = manager_->objectSpawnQueue[1];
  EXPECT_EQ(second.base.position[1], aim->y);
  // The caller gives no float here, so 3.0 comes from the function itself; the 12 is passed
  // through.
  EXPECT_EQ(second.actionFloat, 3.0f);
  EXPECT_EQ(second.statusValueB, 12);
  EXPECT_EQ(second.statusValueC, 3);
  // Without an actor there is no point to launch from, so nothing is issued.
  EXPECT_EQ(EmitAttackAtActor(nullptr, actor, 0, 0.5f), 0);
  EXPECT_EQ(EmitAttackAtActorPoint(nullptr, 0, 1), 0);
}

TEST_F(AttackEmissionTest, AnAttackAnActorAimsAtItselfIsEmitted) {
  ActionTestActor* actor = Unit(2, 1, {100, 0, 0, 1}, 1);
  ASSERT_NE(actor, nullptr);
  // The shot starts at half the body height above the position: 0 + 80 / 2 = 40.
  actor->status.bodyHeight = 80.0f;
  actor->position.Rotation.y = hxgl::kHalfPi;
  EmitAttackAtSelf(actor, 0, 0.0f, 5);
  ASSERT_EQ(manager_->objectSpawnCount, 1);
  const ObjectSpawnRequest& request = manager_->objectSpawnQueue[0];
  EXPECT_EQ(request.base.position[1], 40.0f);
  // The launch follows the actor's facing, a quarter turn set above.
  EXPECT_NEAR(Angles(request).y, hxgl::kHalfPi, 1e-5f);
  EXPECT_EQ(request.sourceHandle, MakeActorHandle(actor));
  EXPECT_EQ(request.statusValueB, 5);
  // Attacker and target are the same unit, so the record lands in its own lane 1.
  EXPECT_EQ(manager_->pairs.createCounts[1], 1u);
}

TEST_F(AttackEmissionTest, BucketsEmittingAtOnceLoseNoEntry) {
  ActionTestActor* target = Unit(2, 1, {0, 0, 0, 1}, 3);
  ASSERT_NE(target, nullptr);
  std::vector<std::thread> lanes;
  for (int32_t lane = 0; lane < 4; ++lane) {
    // The four threads share one target, so they compete for the id pool, the request list and the
    // same hit lane at once.
    lanes.emplace_back([this, target] {
      for (int32_t i = 0; i < 40; ++i) Emit(nullptr, target, 0);
    });
  }
  for (std::thread& t : lanes) t.join();
  // 160 asked: the list takes 100, each once, and the lane one per request.
  EXPECT_EQ(manager_->objectSpawnCount, 100);
  EXPECT_EQ(manager_->pairs.createCounts[3], 100u);
  // Indexed directly by object id, hence one entry more than the highest id.
  std::vector<bool> seen(kLastAttackObjectId + 1, false);
  for (int32_t i = 0; i < 100; ++i) {
    const int32_t id = manager_->objectSpawnQueue[i].base.actorIndex;
    ASSERT_GE(id, kFirstAttackObjectId);
    // An id seen twice means that two threads took the same object from the pool.
    EXPECT_FALSE(seen[id]) << id;
    seen[id] = true;
  }
  // Each hit record has to name the object of an accepted request. An id from a dropped shot would
  // show up here as not seen.
  for (int32_t i = 0; i < 100; ++i) EXPECT_TRUE(seen[Hit(3, i).spawnIndex]) << i;
}

}  // namespace
