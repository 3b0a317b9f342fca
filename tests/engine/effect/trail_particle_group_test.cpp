// The trail kinds: the ring, insertion along the head's path, trim, decay
// and fade, smoothing, the callback words, cull and the draw functions.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/effect/trail_particle_group.h"
#include "tests/engine/effect/effect_draw_bench.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::ParticleValue;
using test::SetParticleValue;

// Exercises the trail kinds 4, 5 and 6, whose particles carry a ring of past points. A TrailSpec
// becomes a group description, LiveParticleSet makes it live, and SpawnTrail places the first
// point. After that a test moves the particle and calls ParticleGroup::Advance, in that order,
// because the step inserts points between the old and the new position. TrailView reads the ring
// back through the kind's TrailLayout. Later tests hand the particle's command at byte 32 to a
// cull or a draw bench, and the last ones put the same descriptions through the file loader, both
// accepted and refused.
constexpr S_MATRIX44 kTrailIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The defaults give 8 points at 0.1 apart, so a full ring reaches back 0.7 in time. A test changes
// just the members it is about, and the same spec must go to TrailGroupOf and SpawnTrail, which
// both read it.
struct TrailSpec {
  uint32_t kind = 4;
  uint16_t points = 8;
  float interval = 0.1f;
  uint16_t flags = 0;
  float decay = 0.0f;
  float tension = 0.0f;
  float strength = 1.0f;
  float width = 0.5f;
  uint32_t colour = 0xFF204060u;
  uint8_t killFlags = 0;
};

// A running trail group laid out by its layout (3, or 5 for kind 6) and
// the empty-trail marks.
datawriters::Xf1gParticleGroup TrailGroupOf(const TrailSpec& spec) {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.kind = spec.kind;
  group.killFlags = spec.killFlags;
  datawriters::SetTrailFields(&group, {spec.flags, spec.points, spec.interval, spec.decay, spec.tension, -1});
  const TrailLayout& at = TrailLayoutOf(spec.kind);
  // Rounds the size up to a multiple of 8: 404 would become 408, and 400 stays 400. The ring's
  // length depends on the point count, so the stride has to be worked out for each spec.
  const uint32_t bytes = static_cast<uint32_t>((TrailParticleBytes(spec.kind, spec.points) + 7) / 8 * 8);
  group.stride = bytes;
  group.templateBytes = bytes;
  group.defaults.assign(bytes - 4, 0);
  // Defaults follow the stride word: template byte b is defaults[b - 4].
  auto put = [&](uint32_t b, uint32_t value, uint32_t width) { datawriters::PutLe(&group.defaults, b - 4, value, width); };
  // Command code 5 selects the callback command, whose function and argument words are filled in
  // when the group is made ready.
  put(32, 5, 2);
  put(at.colour, spec.colour, 4);
  put(at.strength, std::bit_cast<uint32_t>(spec.strength), 4);
  put(at.width, std::bit_cast<uint32_t>(spec.width), 4);
  // The lifetime is far longer than the few time units any test here steps, so a trail does not
  // reach its life's end by accident.
  put(at.frameState + 8, std::bit_cast<uint32_t>(1000.0f), 4);  // lifetime
  const bool oriented = spec.kind == kTrailOrientedKind;
  // The first entry chooses the layout and the second the empty-trail mark. Both must suit the
  // kind: the refusal cases below show a kind 4 group with the oriented mark being turned down as
  // a bad program.
  group.program = {{0, static_cast<int16_t>(oriented ? 5 : 3)}, {16, static_cast<int16_t>(oriented ? 1 : 0)}};
  return group;
}

// A particle as the group's programs would leave it (strength and width
// are the authoring tools' slots), with its first point placed.
Particle* SpawnTrail(LiveParticleSet* live, const TrailSpec& spec, S_VECTOR4 start = {0, 0, 0, 1}) {
  // Returns null when the group has no free particle. Otherwise the fields are written straight
  // into the record, so the result does not depend on what the group's program set.
  Particle* particle = live->Spawn();
  if (particle == nullptr) return nullptr;
  const TrailLayout& at = TrailLayoutOf(spec.kind);
  SetParticleValue(particle, at.position, start);
  SetParticleValue(particle, at.strength, spec.strength);
  SetParticleValue(particle, at.width, spec.width);
  // An age of -1 marks the trail as still empty. It has to be set before the update below, which
  // then makes the start position the first point.
  SetParticleValue(particle, at.points + at.pointAge, -1.0f);
  // The write is two bytes wide although the head index is one byte, so the byte after the head is
  // cleared with it.
  SetParticleValue<uint16_t>(particle, at.head, 0);
  // A step of 0 places the first point without ageing anything.
  OpsOf(live->group()).UpdateParticle(live->group(), particle, 0.0f);
  return particle;
}

// Holds just the particle's address and its kind, and reads the record anew on each call, so one
// view stays good across steps. It must not be used once the particle has died or its set is gone.
struct TrailView {
  Particle* particle;
  uint32_t kind;
  const TrailLayout& at() const { return TrailLayoutOf(kind); }
  uint8_t Head() const { return ParticleValue<uint8_t>(particle, at().head); }
  uint8_t Tail() const { return ParticleValue<uint8_t>(particle, at().tail); }
  // Gives the byte offset of ring slot i from the particle's start. The position opens the slot,
  // and age, strength, colour and key mark follow one another from pointAge on.
  uint32_t PointAt(uint32_t i) const { return at().points + at().pointBytes * i; }
  float Age(uint32_t i) const { return ParticleValue<float>(particle, PointAt(i) + at().pointAge); }
  float Strength(uint32_t i) const { return ParticleValue<float>(particle, PointAt(i) + at().pointAge + 4); }
  uint32_t Colour(uint32_t i) const { return ParticleValue<uint32_t>(particle, PointAt(i) + at().pointAge + 8); }
  uint8_t Key(uint32_t i) const { return ParticleValue<uint8_t>(particle, PointAt(i) + at().pointAge + 12); }
  S_VECTOR4 Position(uint32_t i) const { return ParticleValue<S_VECTOR4>(particle, PointAt(i)); }
  // Ring indices from the head to the tail.
  std::vector<uint32_t> InUse(uint32_t n) const {
    std::vector<uint32_t> out;
    // The head is the newest point and older ones follow at rising indices, wrapping at n: with n
    // = 4, head 3 and tail 1 the walk gives 3, 0, 1.
    for (uint32_t i = Head();; i = (i + 1) % n) {
      out.push_back(i);
      // The size limit ends the walk after n + 1 entries if the tail is never met, so a broken
      // ring fails a size check instead of looping forever. A ring with head equal to tail yields
      // one entry.
      if (i == Tail() || out.size() > n) break;
    }
    return out;
  }
  // Changes the current position alone. The ring follows at the next Advance.
  void MoveTo(S_VECTOR4 p) const { SetParticleValue(particle, at().position, p); }
};

class TrailParticleGroupTest : public ::testing::Test {
 protected:
  TestAllocator allocator_;
};

TEST_F(TrailParticleGroupTest, TheRingKeepsAtMostNPointsNoOlderThanNMinusOneIntervals) {
  for (uint32_t kind : {4u, 5u, 6u}) {
    SCOPED_TRACE(kind);
    TrailSpec spec;
    spec.kind = kind;
    spec.points = 4;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    ASSERT_TRUE(live.Initialised());
    Particle* particle = SpawnTrail(&live, spec);
    ASSERT_NE(particle, nullptr);
    const TrailView trail{particle, kind};
    for (int step = 1; step <= 40; ++step) {
      // The path bends and the step of 0.07 is shorter than the interval of 0.1, so some steps add
      // a point and others just age the ring. The 40 steps cover 2.8, enough to go round 4 slots
      // several times.
      trail.MoveTo({std::sin(step * 0.3f), 0.1f * static_cast<float>(step), 0, 1});
      ParticleGroup::Advance(live.group(), 0.07f, false);
      const std::vector<uint32_t> points = trail.InUse(4);
      ASSERT_LE(points.size(), 4u);
      // Four points span three intervals, hence 3 x 0.1. The small margin absorbs float error from
      // adding up the steps.
      EXPECT_LE(trail.Age(trail.Tail()), 3 * 0.1f + 1e-6f) << step;
    }
    EXPECT_EQ(trail.InUse(4).size(), 4u);
  }
}

TEST_F(TrailParticleGroupTest, ALongStepFillsWholeIntervalsAndKeepsTheRemainderOnTheHead) {
  TrailSpec spec;
  spec.points = 8;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = SpawnTrail(&live, spec);
  const TrailView trail{particle, 4};
  trail.MoveTo({3.5f, 0, 0, 1});
  // 0.35 holds three whole intervals of 0.1 and leaves 0.05. The new points get ages 0.05, 0.15
  // and 0.25, and the first point, now the tail, is 0.35 old.
  ParticleGroup::Advance(live.group(), 0.35f, false);
  const std::vector<uint32_t> points = trail.InUse(8);
  ASSERT_EQ(points.size(), 4u);  // the first point and 3 new ones
  EXPECT_NEAR(trail.Age(trail.Head()), 0.05f, 1e-6f);
  // One interval apart, on the straight line from the first point.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    EXPECT_NEAR(trail.Age(points[i + 1]) - trail.Age(points[i]), 0.1f, 1e-6f);
  }
  // The particle covers 3.5 in 0.35, a speed of 10. The head is 0.05 old and so lies 0.5 behind
  // the particle, at 3.0.
  EXPECT_NEAR(trail.Position(trail.Head()).x, 3.0f, 1e-5f);
  EXPECT_EQ(trail.Key(trail.Tail()), 1u);
  // The command's size word counts the ring's full 8 slots of 32 bytes, not the 4 points in use.
  EXPECT_EQ(ParticleValue<uint32_t>(particle, 36), kTrailCommandBaseBytes + 32 * 8);
}

// At a constant velocity the cubic's correction terms vanish: every point
// lies where the particle was at its age.
TEST_F(TrailParticleGroupTest, InsertionFollowsAStraightPathExactly) {
  TrailSpec spec;
  // Sixteen points cover 1.5 while the six steps add up to 0.78, so nothing is trimmed and the
  // ring still holds the very first point.
  spec.points = 16;
  spec.tension = 0.5f;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = SpawnTrail(&live, spec);
  const TrailView trail{particle, 4};
  float t = 0.0f;
  for (int step = 0; step < 6; ++step) {
    t += 0.13f;
    trail.MoveTo({2.0f * t, -t, 0, 1});
    ParticleGroup::Advance(live.group(), 0.13f, false);
  }
  for (uint32_t i : trail.InUse(16)) {
    // Age turns back into a moment on the path. After 0.78 the head has age 0.08, so it belongs to
    // time 0.7 and must lie at x = 1.4, y = -0.7.
    const float when = t - trail.Age(i);
    EXPECT_NEAR(trail.Position(i).x, 2.0f * when, 1e-4f) << i;
    EXPECT_NEAR(trail.Position(i).y, -when, 1e-4f) << i;
  }
}

TEST_F(TrailParticleGroupTest, StrengthDecaysAndTheFadeBitScalesTheAlpha) {
  struct Case {
    const char* name;
    uint16_t flags;
    float decay;
    float fade;
    uint32_t alpha;  // of every point
  } cases[] = {
      {"decay 0 keeps the alpha", 0, 0.0f, 0.5f, 153},     // 0.6 x 255 + 0.5 = 153.5
      {"fade bit at factor 0.5", kTrailFade, 0.0f, 0.5f, 77},  // 76.5 + 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailSpec spec;
    spec.flags = c.flags;
    spec.decay = c.decay;
    spec.strength = 0.6f;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    // The factor is set on the set before the trail is spawned, so that even the first point's
    // colour is worked out with it.
    live.set()->FadeFactor = c.fade;
    Particle* particle = SpawnTrail(&live, spec);
    const TrailView trail{particle, 4};
    for (int step = 1; step <= 5; ++step) {
      trail.MoveTo({0.3f * static_cast<float>(step), 0, 0, 1});
      ParticleGroup::Advance(live.group(), 0.15f, false);
    }
    for (uint32_t i : trail.InUse(8)) {
      // Fading touches the packed alpha and not the stored strength, so the strength stays 0.6 in
      // both cases while the alpha drops from 153 to 77.
      EXPECT_FLOAT_EQ(trail.Strength(i), 0.6f);
      EXPECT_EQ(trail.Colour(i) >> 24, c.alpha);
      EXPECT_EQ(trail.Colour(i) & 0xFFFFFF, 0x204060u);
    }
  }
  // With decay the strength falls with age: base / (age x decay + 1).
  TrailSpec spec;
  spec.decay = 2.0f;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = SpawnTrail(&live, spec);
  const TrailView trail{particle, 4};
  trail.MoveTo({1, 0, 0, 1});
  ParticleGroup::Advance(live.group(), 0.25f, false);
  // A step of 0.25 leaves the head at age 0.05, so its strength is 1 / (0.05 x 2 + 1), about
  // 0.909.
  EXPECT_NEAR(trail.Strength(trail.Head()), 1.0f / (0.05f * 2.0f + 1.0f), 1e-6f);
}

// Collinear keys give a spline on their line: smoothing places the points
// between keys on it, and a step's smoothing moves no key but its first
// (the new head).
TEST_F(TrailParticleGroupTest, SmoothingPlacesThePointsBetweenKeysAndLeavesTheKeys) {
  TrailSpec spec;
  // The steps add up to 1.35, which makes 14 points with the first one. The ring of 32 does not
  // wrap or trim, so an index noted before a step still means the same point after it.
  spec.points = 32;
  spec.flags = kTrailSmooth;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  const TrailView trail{SpawnTrail(&live, spec, {0, 1, 0, 1}), 4};
  float t = 0.0f;
  std::vector<std::pair<uint32_t, S_VECTOR4>> keysBefore;
  for (int step = 1; step <= 5; ++step) {
    keysBefore.clear();
    for (uint32_t i : trail.InUse(32)) {
      // The list is rebuilt before each step, so after the loop it holds the keys as they stood
      // before the last step. The tail is left out of the comparison.
      if (trail.Key(i) != 0 && i != trail.Tail()) keysBefore.emplace_back(i, trail.Position(i));
    }
    t += 0.27f;
    // Each step of 0.27 adds two or three points at the interval of 0.1, which leaves points
    // between the keys for the smoothing to place.
    trail.MoveTo({2.0f * t, 1.0f - t, 3.0f * t, 1});
    ParticleGroup::Advance(live.group(), 0.27f, false);
  }
  ASSERT_GE(keysBefore.size(), 2u);
  for (const auto& [i, before] : keysBefore) {
    EXPECT_EQ(trail.Key(i), 1u);
    EXPECT_FLOAT_EQ(trail.Position(i).x, before.x) << i;
    EXPECT_FLOAT_EQ(trail.Position(i).y, before.y) << i;
    EXPECT_FLOAT_EQ(trail.Position(i).z, before.z) << i;
  }
  uint32_t loose = 0;
  for (uint32_t i : trail.InUse(32)) {
    const S_VECTOR4 p = trail.Position(i);
    // On the line x = 2s, y = 1 - s, z = 3s.
    EXPECT_NEAR(p.y, 1.0f - p.x / 2.0f, 1e-4f) << i;
    EXPECT_NEAR(p.z, 1.5f * p.x, 1e-4f) << i;
    if (trail.Key(i) == 0) ++loose;
  }
  // Guards against an empty proof: were each point a key, the line checks above would pass without
  // any smoothing having been seen.
  EXPECT_GE(loose, 4u);
}

TEST_F(TrailParticleGroupTest, BeginWritesTheCallbackAsTwoEightByteSlots) {
  for (uint32_t kind : {4u, 5u, 6u}) {
    SCOPED_TRACE(kind);
    TrailSpec spec;
    spec.kind = kind;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    ParticleGroup* group = live.group();
    // Each kind has its own draw function: 5 draws lines, 6 the oriented ribbon and 4 the
    // camera-facing one.
    const DrawCallback expected = kind == 5 ? DrawLineTrail : kind == 6 ? DrawOrientedTrail : DrawFacingTrail;
    // The template is read before anything is spawned, so the two words must already be there once
    // the set's Init is done.
    const uint8_t* templ = TemplateOf(group);
    EXPECT_EQ(ParticleValue<uint64_t>(templ, 48), reinterpret_cast<uintptr_t>(expected));
    EXPECT_EQ(ParticleValue<uint64_t>(templ, 56), reinterpret_cast<uintptr_t>(group));
    // Every particle's command carries them.
    Particle* particle = live.Spawn();
    // The command starts at particle byte 32, which puts its callback at byte 48 and its argument
    // at 56, the same places as in the template.
    const auto* command = reinterpret_cast<const CallbackDrawCommand*>(reinterpret_cast<uint8_t*>(particle) + 32);
    EXPECT_EQ(command->Code, 5u);
    EXPECT_EQ(command->Callback, expected);
    EXPECT_EQ(command->Argument, group);
    // The free records of a block get them too.
    auto* pool = group->FirstBlock;
    for (Particle* free = pool->FreeHead(); free != nullptr; free = free->next) {
      // Spoils the 16 bytes of both words in each free record, so that the call below has to write
      // them again. The links of the free list lie outside these bytes, so the list can still be
      // walked afterwards.
      std::memset(reinterpret_cast<uint8_t*>(free) + 48, 0xAB, 16);
    }
    EXPECT_EQ(OpsOf(group).SetDrawCallback(group, pool), pool);
    for (Particle* free = pool->FreeHead(); free != nullptr; free = free->next) {
      EXPECT_EQ(ParticleValue<uint64_t>(free, 56), reinterpret_cast<uintptr_t>(group));
    }
    const uint32_t n = spec.points;
    // Drawing adds the current position to the ring's points. For 8 points a line needs up to 9
    // vertices, and a ribbon, with two per point, up to 18.
    EXPECT_EQ(OpsOf(group).VerticesPerParticle(group), kind == 5 ? n + 1 : 2 * n + 2);
    // With a null particle the returned address is the bare offset of the colour: 84 for kinds 4
    // and 5, 132 for kind 6.
    EXPECT_EQ(OpsOf(group).ColourBytes(group, nullptr), reinterpret_cast<uint8_t*>(kind == 6 ? 132 : 84));
  }
}

TEST_F(TrailParticleGroupTest, BlocksAddedLaterCarryTheCallbackWords) {
  datawriters::Xf1gParticleGroup group = TrailGroupOf({});
  group.flags |= kGroupGrowPools;
  group.program.clear();  // nothing copies the template's command into the particles
  test::LiveParticleSet live(test::SetOfGroups({group}), &allocator_, nullptr);
  ASSERT_TRUE(live.Initialised());
  std::vector<Particle*> particles;
  // A block holds 4 particles, so the fifth spawn makes the group open a second block. Without the
  // grow flag there would be no room for it.
  for (int i = 0; i < 5; ++i) particles.push_back(live.Spawn());
  ASSERT_NE(particles.back(), nullptr);
  EXPECT_EQ(live.Blocks(), 2u);
  for (Particle* particle : particles) {
    EXPECT_EQ(ParticleValue<uint64_t>(particle, 48), reinterpret_cast<uintptr_t>(DrawFacingTrail));
    EXPECT_EQ(ParticleValue<uint64_t>(particle, 56), reinterpret_cast<uintptr_t>(live.group()));
  }
}

TEST_F(TrailParticleGroupTest, TemplateColourEventsWriteTheKindsColourWord) {
  for (uint32_t kind : {4u, 6u}) {
    SCOPED_TRACE(kind);
    TrailSpec spec;
    spec.kind = kind;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    ParticleGroup* group = live.group();
    // Values not set here stay zero through the empty braces. The event takes the block's address
    // as an integer, so the block must live until the call returns.
    ParamBlock block{};
    block.id = 11;  // red
    block.Value = 0x7F;
    OpsOf(group).HandleEvent(group, 0x9306, reinterpret_cast<uintptr_t>(&block));
    const uint32_t colourAt = TrailLayoutOf(kind).colour;
    // Red is the third byte of the colour word: 0x20 becomes 0x7F, while alpha, green and blue
    // keep their values.
    EXPECT_EQ(ParticleValue<uint32_t>(TemplateOf(group), colourAt), 0xFF7F4060u);
    block.id = 16;
    block.Value = 9;
    OpsOf(group).HandleEvent(group, 0x9306, reinterpret_cast<uintptr_t>(&block));
    // The second event lands in the 16-bit word at template byte 44, inside the command but before
    // the callback words at 48 and 56.
    EXPECT_EQ(ParticleValue<uint16_t>(TemplateOf(group), 44), 9u);
    // The callback words are never an event's.
    EXPECT_EQ(ParticleValue<uint64_t>(TemplateOf(group), 56), reinterpret_cast<uintptr_t>(group));
  }
}

// Keeps the registered commands and depths in call order. The pointers lead into particle records,
// so they are good only as long as the set under test.
class TrailRecordingCollector : public IEffectEngine {
 public:
  void Register(void* item, float depth) override { items.emplace_back(item, depth); }
  std::vector<std::pair<void*, float>> items;
};

CEffectCamera TrailTestCamera() {
  CCamera base;
  // The eye is at the origin and the far plane at 100, so a point at z = -10 has depth 10 / 100 =
  // 0.1.
  base.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, 1.5707964f, 1.0f, 100.0f, 1.0f, 0.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  return camera;
}

TEST_F(TrailParticleGroupTest, CullRegistersTheCommandWithAClampedDepthOrKills) {
  struct Case {
    const char* name;
    float z;
    float width;
    bool visible;
    float depth;
  } cases[] = {
      {"ahead", -10.0f, 0.01f, true, 0.1f},
      {"behind", 30.0f, 0.01f, false, 0.0f},
      {"at the far plane", -99.95f, 0.01f, true, kTrailMaxDepth},
      // Nearer than the near plane but reaching past it: no nearer than
      // near / far.
      {"before the near plane", -0.5f, 2.0f, true, 1.0f / 100.0f * 1.000011920928955f},
  };
  const CEffectCamera camera = TrailTestCamera();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailSpec spec;
    spec.killFlags = kKillOffScreen;
    spec.width = c.width;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    Particle* particle = SpawnTrail(&live, spec);
    const TrailView trail{particle, 4};
    trail.MoveTo({0, 0, c.z, 1});
    // The trail's one point was placed at the origin by SpawnTrail. It is moved along with the
    // particle, or the trail would stretch from the eye to the new position and spoil the cases.
    SetParticleValue(particle, trail.PointAt(0), S_VECTOR4{0, 0, c.z, 1});
    TrailRecordingCollector collector;
    // The shared camera is const, so each case culls with a copy of its own.
    CEffectCamera cam = camera;
    OpsOf(live.group()).CullAndCollect(live.group(), &collector, &cam);
    ASSERT_EQ(collector.items.size(), c.visible ? 1u : 0u);
    // The off-screen kill flag is set in each case, so a trail that is not registered must also be
    // gone from the group.
    EXPECT_EQ(live.Live(), c.visible ? 1u : 0u);
    if (c.visible) {
      EXPECT_EQ(collector.items[0].first, reinterpret_cast<uint8_t*>(particle) + 32);
      // At z = -99.95 the plain quotient would be 0.9995, and the cull caps it. At z = -0.5 it
      // would be 0.005, and the near plane's 0.01 takes its place.
      EXPECT_NEAR(collector.items[0].second, c.depth, 1e-4f);
    }
  }
}

// ------------------------------------------------------------- drawing ---

// A bench whose one item is owned by 0x2000, the eye on +z.
class TrailDrawBench : public test::EffectDrawBench {
 public:
  explicit TrailDrawBench(uint32_t vertexCapacity, uint32_t commandCapacity = 8)
      : EffectDrawBench(vertexCapacity, commandCapacity, 0x2000) {
    S_MATRIX44 eye = kTrailIdentity;
    // The translation sits in the matrix's fourth row, so this puts the eye at z = 10, looking
    // side-on at trails that run along x.
    eye.m[3][2] = 10.0f;
    SetBillboard(eye);
  }
};

// A trail of four points along x, built by stepping.
Particle* FourPointTrail(LiveParticleSet* live, const TrailSpec& spec) {
  // Three steps of 0.12 make 0.36, enough for three intervals of 0.1, and with the first point
  // that gives four in the ring.
  const uint32_t kind = spec.kind;
  Particle* particle = SpawnTrail(live, spec);
  const TrailView trail{particle, kind};
  for (int step = 1; step <= 3; ++step) {
    trail.MoveTo({static_cast<float>(step), 0, 0, 1});
    ParticleGroup::Advance(live->group(), 0.12f, false);
  }
  // This move is not followed by a step, so the current position is ahead of the ring's head. The
  // draw tests can then tell the extra leading vertices, at x = 3.5, from those of the stored
  // points.
  trail.MoveTo({3.5f, 0, 0, 1});
  return particle;
}

TEST_F(TrailParticleGroupTest, ARibbonWritesTwoVerticesPerPointAndFacesTheCamera) {
  TrailSpec spec;
  spec.width = 0.25f;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = FourPointTrail(&live, spec);
  ASSERT_EQ((TrailView{particle, 4}.InUse(8).size()), 4u);
  TrailDrawBench bench(64);
  bench.BuildOne(reinterpret_cast<uint8_t*>(particle) + 32);
  ASSERT_EQ(bench.frame.commandCount, 1u);
  // Two vertices for each of the 4 points in use and two for the current position make 10. The
  // ring's capacity of 8 does not enter here.
  EXPECT_EQ(bench.Command(0).vertexCount, 2u * 4 + 2);
  EXPECT_EQ(bench.Command(0).texContext, reinterpret_cast<void*>(0x2000));
  // The first pair at the current position, spread across the view.
  EXPECT_FLOAT_EQ(bench.Vertex(0).x, 3.5f);
  // The width counts to each side of the path, so 0.25 puts the two vertices of a pair 0.5 apart.
  EXPECT_NEAR(std::fabs(bench.Vertex(0).y - bench.Vertex(1).y), 0.5f, 1e-5f);
  EXPECT_NEAR(bench.Vertex(0).z, 0.0f, 1e-6f);
  // The texture runs along u by age; the pair spans v.
  EXPECT_FLOAT_EQ(bench.Vertex(0).u, 0.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(0).v, 0.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(1).v, 1.0f);
  // Vertices 2 and 3 belong to the head and 8 and 9 to the tail, so this compares the youngest
  // stored point with the oldest.
  EXPECT_GT(bench.Vertex(9).u, bench.Vertex(3).u);
  EXPECT_EQ(bench.Vertex(0).colour0, 0xFF204060u);
}

TEST_F(TrailParticleGroupTest, WithoutRoomTheStripIsSkippedAndTheHeadQuadKept) {
  for (uint32_t kind : {4u, 6u}) {
    SCOPED_TRACE(kind);
    TrailSpec spec;
    spec.kind = kind;
    spec.flags = kTrailHeadQuad;
    LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
    Particle* particle = FourPointTrail(&live, spec);
    TrailDrawBench bench(6);  // the head quad's 4, not the strip's 10
    bench.BuildOne(reinterpret_cast<uint8_t*>(particle) + 32);
    ASSERT_EQ(bench.frame.commandCount, 1u);
    EXPECT_EQ(bench.Command(0).vertexCount, 4u);
    // The overflow counts the strip's 10 refused vertices. The frame's own count takes them in as
    // well, 4 + 10 = 14, so it can be larger than the buffer's capacity of 6.
    EXPECT_EQ(bench.context.VertexOverflow, 10u);
    EXPECT_EQ(bench.frame.vertexCount, 14u);
    // With room, head quad and strip.
    TrailDrawBench roomy(64);
    roomy.BuildOne(reinterpret_cast<uint8_t*>(particle) + 32);
    // Shows that the single command above came from the lack of room and not from the head quad
    // replacing the strip.
    EXPECT_EQ(roomy.frame.commandCount, 2u);
  }
}

TEST_F(TrailParticleGroupTest, ALineTrailWritesOneVertexPerPointAndPacksTagZero) {
  TrailSpec spec;
  spec.kind = 5;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = FourPointTrail(&live, spec);
  TrailDrawBench bench(64);
  bench.BuildOne(reinterpret_cast<uint8_t*>(particle) + 32);
  ASSERT_EQ(bench.frame.commandCount, 1u);
  EXPECT_EQ(bench.Command(0).kind, kFrameCommandLines);
  EXPECT_EQ(bench.Command(0).vertexCount, 5u);
  // A line has no texture context. The item's owner travels in the command tag instead, with
  // TagFromItem saying that the tag came from the item.
  EXPECT_EQ(bench.Command(0).texContext, nullptr);
  EXPECT_EQ(bench.context.TagFromItem, 1u);
  EXPECT_EQ(bench.context.CmdTag, reinterpret_cast<void*>(0x2000));
  const TrailView trail{particle, 5};
  EXPECT_FLOAT_EQ(bench.Vertex(0).x, 3.5f);
  // The strip runs from the current position to the head and on to the tail, so vertex 1 is the
  // newest stored point and vertex 4 the oldest.
  EXPECT_FLOAT_EQ(bench.Vertex(1).x, trail.Position(trail.Head()).x);
  EXPECT_FLOAT_EQ(bench.Vertex(4).x, trail.Position(trail.Tail()).x);
  EXPECT_FLOAT_EQ(bench.Vertex(0).w, 1.0f);
}

TEST_F(TrailParticleGroupTest, UnderATransformTheVerticesMoveAndTheAlphaScales) {
  TrailSpec spec;
  spec.kind = 5;
  LiveParticleSet live(test::SetOfGroups({TrailGroupOf(spec)}), &allocator_, nullptr);
  Particle* particle = FourPointTrail(&live, spec);
  S_MATRIX44 transform = kTrailIdentity;
  transform.m[3][1] = 2.0f;
  // The alpha factor travels in a matrix element scaled down by 2 to the power 112, which leaves
  // the element next to zero for the position arithmetic.
  transform.m[1][3] = std::ldexp(0.5f, -112);  // alpha factor 0.5
  // Code 8 wraps another command: it points to the particle's own command and to the matrix. Both
  // are read while the bench builds, so they have to outlive BuildOne.
  TransformDrawCommand moved{8, 0, 0, 0, reinterpret_cast<uint8_t*>(particle) + 32, &transform};
  TrailDrawBench bench(64);
  bench.BuildOne(&moved);
  ASSERT_EQ(bench.frame.commandCount, 1u);
  EXPECT_FLOAT_EQ(bench.Vertex(0).y, 2.0f);
  // 255 x 0.5 is 127.5, and the fraction is dropped.
  EXPECT_EQ(bench.Vertex(0).colour0 >> 24, 127u);
  // The builder's own transform is the identity again afterwards.
  EXPECT_EQ(bench.context.ItemTransform.m[3][1], 0.0f);
}

// ------------------------------------------------------------- loading ---

// A file whose one emitter's set holds `group`; where its group record
// lies (after the set header and list C's table of one link).
std::vector<uint8_t> TrailLoadFile(const datawriters::Xf1gParticleGroup& group, uint32_t* groupAt = nullptr) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::AddParticleGroup(&file.groups[0].emitters[0].set, group);
  datawriters::Xf1gLayout layout;
  std::vector<uint8_t> bytes = datawriters::BuildXf1g(file, &layout);
  // Holds for a set with this one group, since the link table then takes 8 bytes after the 72 byte
  // header. Another link would push the record further back.
  if (groupAt != nullptr) *groupAt = layout.sets[0] + 72 + 8;
  return bytes;
}

TEST(TrailGroupLoadTest, AGapThatKeepsTheColourPastTheCommandLoads) {
  TestAllocator allocator;
  datawriters::Xf1gParticleGroup group = TrailGroupOf({});
  group.gapStart = 64;
  // The colour word of kind 4 is at byte 84, and a gap of 20 starting at 64 carries it back to 64,
  // exactly where the command ends. One of 24 would put it at 60, inside the callback's argument,
  // and is refused below.
  group.gapSize = 20;
  XF1G_FAULT_ID fault = XF1G_OK;
  CEffectData* data = test::LoadEffectBytes(TrailLoadFile(group), &allocator, &fault);
  ASSERT_NE(data, nullptr) << fault;
  data->Release();
}

// A quad group whose template lies inside the trail's, from the trail's
// byte 64 on: it would read the colour word the trail's events write.
TEST(TrailGroupLoadTest, NothingElseMayReadTheTemplateBytesEventsWrite) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::Xf1gParticleGroup trail = TrailGroupOf({});
  datawriters::PutLe(&trail.defaults, 64 - 4, 112, 4);  // the quad template's stride word
  datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
  datawriters::AddParticleGroup(&set, trail);
  datawriters::AddParticleGroup(&set, test::QuadGroupOf(4));
  datawriters::Xf1gLayout layout;
  std::vector<uint8_t> bytes = datawriters::BuildXf1g(file, &layout);
  TestAllocator allocator;
  XF1G_FAULT_ID fault = XF1G_OK;
  // The file must load before it is altered, so that the later refusal can be put down to the
  // moved link alone.
  CEffectData* data = test::LoadEffectBytes(bytes, &allocator, &fault);
  ASSERT_NE(data, nullptr) << fault;
  data->Release();
  // The group records: size and kind words at their start.
  uint32_t trailAt = 0;
  uint32_t quadAt = 0;
  // The layout gives the set's start but not where its records lie, so the first 8-byte aligned
  // place with the right size and kind is taken for each group.
  for (uint32_t at = layout.sets[0]; at + 8 <= bytes.size(); at += 8) {
    uint32_t size, kind;
    std::memcpy(&size, bytes.data() + at, 4);
    std::memcpy(&kind, bytes.data() + at + 4, 4);
    // The trail's record may be up to 15 bytes longer than its fixed part, so its size is matched
    // as a range, while the quad's must be exact.
    if (kind == 4 && size >= kTrailGroupBytes && size < kTrailGroupBytes + 16 && trailAt == 0) trailAt = at;
    if (kind == 0 && size == sizeof(ParticleGroup) && quadAt == 0) quadAt = at;
  }
  ASSERT_NE(trailAt, 0u);
  ASSERT_NE(quadAt, 0u);
  constexpr uint32_t kTemplateLink = 20;
  int32_t link;
  std::memcpy(&link, bytes.data() + trailAt + kTemplateLink, 4);
  const int64_t shared = int64_t{trailAt} + kTemplateLink + link + 64;
  // Links count from their own position. If the trail's link at 220 held 380, its template would
  // be at 600 and byte 64 of it at 664. A quad link at 320 would then have to hold 344.
  datawriters::PutLe(&bytes, quadAt + kTemplateLink, static_cast<uint32_t>(shared - (quadAt + kTemplateLink)), 4);
  EXPECT_EQ(test::LoadEffectBytes(bytes, &allocator, &fault), nullptr);
  EXPECT_EQ(fault, XF1G_BAD_NODE);
  // Covers both loads: the first one's data was released above, and the refused one must give back
  // whatever it had taken.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(TrailGroupLoadTest, TrailGroupsLoadAndRunInAnEffectObject) {
  for (uint32_t kind : {4u, 5u, 6u}) {
    SCOPED_TRACE(kind);
    TestAllocator allocator;
    TrailSpec spec;
    spec.kind = kind;
    XF1G_FAULT_ID fault = XF1G_OK;
    CEffectData* data = test::LoadEffectBytes(TrailLoadFile(TrailGroupOf(spec)), &allocator, &fault);
    ASSERT_NE(data, nullptr) << fault;
    EffectBlockHeader* heap = EffectHeap::Create(1 << 14, &allocator);
    CEffectObject* object = CEffectObject::Create(&allocator, data, heap);
    ASSERT_NE(object, nullptr);
    // The object is released first, then the data it was made from, and last the heap it was
    // given, so nothing is taken away while something may still use it.
    object->Release();
    data->Release();
    EffectHeap::Destroy(heap);
  }
}

TEST(TrailGroupLoadTest, RefusesTrailsItCannotRunSafely) {
  struct Case {
    const char* name;
    std::function<void(datawriters::Xf1gParticleGroup*)> edit;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"no points", [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->kindBytes, 2, 0, 2); },
       XF1G_BAD_GROUP_RECORD},
      {"more points than a byte can index",
       [](datawriters::Xf1gParticleGroup* g) {
         // Head and tail are single bytes and reach index 255, so 256 points is the most a ring
         // can have and 257 is one too many.
         datawriters::PutLe(&g->kindBytes, 2, 257, 2);
         // The stride grows with the point count, so that the case fails for the count and not for
         // lack of room in the particle.
         g->stride = 144 + 32 * 257 + 8;
       },
       XF1G_BAD_GROUP_RECORD},
      {"an interval of 0", [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->kindBytes, 4, 0, 4); },
       XF1G_BAD_GROUP_RECORD},
      {"a NaN interval",
       [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->kindBytes, 4, 0x7FC00000u, 4); },
       XF1G_BAD_GROUP_RECORD},
      {"no room for the ring", [](datawriters::Xf1gParticleGroup* g) { g->stride -= 8; }, XF1G_BAD_TEMPLATE},
      {"a slot over the callback words", [](datawriters::Xf1gParticleGroup* g) { g->slots[20] = 56; },
       XF1G_BAD_SLOT},
      {"a quad layout", [](datawriters::Xf1gParticleGroup* g) { g->program = {{0, 0}}; }, XF1G_BAD_PROGRAM},
      {"a gap before the command's end",
       [](datawriters::Xf1gParticleGroup* g) {
         // The command takes template bytes 32 to 63, so a gap starting at 40 would cut through
         // it.
         g->gapStart = 40;
         g->gapSize = 8;
       },
       XF1G_BAD_TEMPLATE},
      {"a gap carrying the colour word before the template",
       [](datawriters::Xf1gParticleGroup* g) {
         g->gapStart = 64;
         // 84 - 1000 is negative, so the colour word would land in front of the template.
         g->gapSize = 1000;
       },
       XF1G_BAD_TEMPLATE},
      {"a gap carrying the colour word onto the stride word",
       [](datawriters::Xf1gParticleGroup* g) {
         g->gapStart = 64;
         // 84 - 84 is 0, where the template keeps its stride word, so a colour event would
         // overwrite the stride.
         g->gapSize = 84;
       },
       XF1G_BAD_TEMPLATE},
      {"a gap carrying the colour word into the command",
       [](datawriters::Xf1gParticleGroup* g) {
         g->gapStart = 64;
         g->gapSize = 24;
       },
       XF1G_BAD_TEMPLATE},
      {"a quad command code", [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->defaults, 28, 0, 2); },
       XF1G_BAD_TEMPLATE},
      {"an inner-command code", [](datawriters::Xf1gParticleGroup* g) { datawriters::PutLe(&g->defaults, 28, 8, 2); },
       XF1G_BAD_TEMPLATE},
      {"no init program", [](datawriters::Xf1gParticleGroup* g) { g->hasProgram = false; }, XF1G_BAD_PROGRAM},
      {"no layout", [](datawriters::Xf1gParticleGroup* g) { g->program = {{16, 0}}; }, XF1G_BAD_PROGRAM},
      {"the chain's style mark", [](datawriters::Xf1gParticleGroup* g) { g->program.push_back({16, 2}); },
       XF1G_BAD_PROGRAM},
      {"the oriented trail's mark", [](datawriters::Xf1gParticleGroup* g) { g->program.push_back({16, 1}); },
       XF1G_BAD_PROGRAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAllocator allocator;
    // Each case starts from a fresh kind 4 group with default settings, a description that loads
    // as it is, and spoils one thing in it.
    datawriters::Xf1gParticleGroup group = TrailGroupOf({});
    c.edit(&group);
    XF1G_FAULT_ID fault = XF1G_OK;
    EXPECT_EQ(test::LoadEffectBytes(TrailLoadFile(group), &allocator, &fault), nullptr);
    // The exact fault matters as well as the refusal, since it shows that the intended check
    // answered and not some other one.
    EXPECT_EQ(fault, c.fault);
  }
}

}  // namespace
}  // namespace hxgl
