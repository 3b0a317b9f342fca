/*
 * Builds small particle sets in memory and checks what spawns, kills, steps and events do to a
 * group's blocks, flags and particles. Groups are described with QuadGroupOf, laid out as a set
 * and brought to life by LiveParticleSet on the fixture's heap. Events enter through
 * ParticleSet::HandleEvent, whose code holds the selector above a low byte that picks the action.
 * The fixture's allocator and heap back the sets, so a LiveParticleSet has to be destroyed before
 * TearDown destroys the heap and looks for leaks. The collision test also installs its handler and
 * registry before it creates the set.
 */
#include "engine/effect/particle_group.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_set.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::QuadGroupOf;
using test::SetOfGroups;

constexpr uint32_t kGroupTestHeapBytes = 1 << 16;

class ParticleGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(kGroupTestHeapBytes, &allocator_); }
  void TearDown() override {
    // The sets, local to the test bodies, are gone by now. With the heap destroyed as well, a
    // block still counted was taken from the allocator and not returned.
    EffectHeap::Destroy(heap_);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // Reads 0 on an empty heap only because freeBytes then equals the full size given to Create,
  // with no header taken off.
  uint32_t HeapUsed() const { return kGroupTestHeapBytes - heap_->freeBytes; }

  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
};

// ---------------------------------------------------------------- storage ---

TEST_F(ParticleGroupTest, StorageComesFromInitOrTheHeapAndGrowsByTheFlags) {
  struct Case {
    const char* name;
    uint32_t capacity;
    uint32_t flags;
    uint32_t spawns;
    // Judges the last spawn only: a pool of 2 without growth serves two spawns and gives null for
    // the third.
    bool lastNull;
    uint32_t blocks;
    uint32_t bytes;
    uint32_t live;
    // Stand-alone pools do not come from the effect heap, so they leave this at 0 however many
    // there are.
    uint32_t heapUsed;
  };
  // Stride 112: a heap block filled to its 1,024 bytes holds 8 particles; a
  // stand-alone pool of 2 takes 2 x 112 + 32 bytes.
  const Case cases[] = {
      {"capacity 0 takes a minimum heap block, filled", 0, kGroupGrowHeap, 1, false, 1, 1024, 1, 1024},
      {"capacity 0 without growth holds nothing", 0, 0, 1, true, 1, 1024, 0, 1024},
      {"heap growth adds filled blocks", 2, kGroupDeferStorage | kGroupGrowHeap, 9, false, 2, 2048, 9, 2048},
      {"pool growth adds stand-alone pools", 2, kGroupGrowPools, 3, false, 2, 512, 3, 0},
      {"a full pool without growth refuses", 2, 0, 3, true, 1, 256, 2, 0},
      {"a full heap block without growth refuses", 2, kGroupDeferStorage, 3, true, 1, 1024, 2, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes out of scope with each case and returns its blocks, so every case starts from an empty
    // heap, as the check after the loop confirms.
    LiveParticleSet live(SetOfGroups({QuadGroupOf(c.capacity, c.flags)}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    Particle* last = nullptr;
    for (uint32_t i = 0; i < c.spawns; ++i) last = live.Spawn();
    EXPECT_EQ(last == nullptr, c.lastNull);
    EXPECT_EQ(live.Blocks(), c.blocks);
    EXPECT_EQ(live.Bytes(), c.bytes);
    EXPECT_EQ(live.Live(), c.live);
    EXPECT_EQ(HeapUsed(), c.heapUsed);
  }
  EXPECT_EQ(HeapUsed(), 0u);
}

TEST_F(ParticleGroupTest, WithoutAHeapDeferredStorageGivesNoParticle) {
  // Initialising succeeds because deferred storage is sought only at the first spawn. There,
  // without a heap, the group does not fall back to a stand-alone pool.
  LiveParticleSet live(SetOfGroups({QuadGroupOf(4, kGroupDeferStorage | kGroupGrowHeap)}), &allocator_, nullptr);
  ASSERT_TRUE(live.Initialised());
  EXPECT_EQ(live.Spawn(), nullptr);
  EXPECT_EQ(live.Blocks(), 0u);
}

TEST_F(ParticleGroupTest, AnEmptyHeapBlockGoesAtTheNextAdvanceAndAPoolStays) {
  LiveParticleSet heapGroup(SetOfGroups({QuadGroupOf(2, kGroupDeferStorage)}), &allocator_, heap_);
  Particle* particle = heapGroup.Spawn();
  ASSERT_NE(particle, nullptr);
  // Clears the live bit by hand, without Kill, so it is left to Advance to find the dead particle
  // and take its record back.
  particle->state &= static_cast<uint16_t>(~kParticleLive);
  ParticleGroup::Advance(heapGroup.group(), 0.1f, true);
  EXPECT_EQ(heapGroup.Blocks(), 0u);
  EXPECT_EQ(HeapUsed(), 0u);
  ASSERT_NE(heapGroup.Spawn(), nullptr);
  EXPECT_EQ(heapGroup.Blocks(), 1u);

  LiveParticleSet poolGroup(SetOfGroups({QuadGroupOf(2)}), &allocator_, heap_);
  particle = poolGroup.Spawn();
  particle->state &= static_cast<uint16_t>(~kParticleLive);
  ParticleGroup::Advance(poolGroup.group(), 0.1f, true);
  EXPECT_EQ(poolGroup.Live(), 0u);
  EXPECT_EQ(poolGroup.Blocks(), 1u);
}

// Of two filled heap blocks of 8, the second empty: it goes only once the
// first has more than 4 free records.
TEST_F(ParticleGroupTest, ShrinkFreesAnEmptyBlockOnlyWhenTheOthersHaveRoom) {
  struct Case {
    // The first block has 0, 4 or 5 free records in the three cases. Only 5 is more than 4, so
    // only the last case loses its second block.
    uint32_t liveInFirst;
    uint32_t blocksAfter;
  };
  for (const Case& c : {Case{8, 2}, Case{4, 2}, Case{3, 1}}) {
    SCOPED_TRACE(c.liveInFirst);
    LiveParticleSet live(SetOfGroups({QuadGroupOf(2, kGroupDeferStorage | kGroupGrowHeap)}), &allocator_, heap_);
    std::vector<Particle*> particles;
    // The ninth spawn opens the second block, so particles[8] is alone there and killing it
    // empties that block.
    for (int i = 0; i < 9; ++i) particles.push_back(live.Spawn());
    ASSERT_EQ(live.Blocks(), 2u);
    ParticleGroup* group = live.group();
    // A stopped group leaves its particles as they are in Advance but still shrinks, so the live
    // counts change through Kill alone.
    group->Flags &= ~kGroupRunning;
    ParticleGroup::Kill(group, particles[8]);
    for (uint32_t i = 0; i < 8 - c.liveInFirst; ++i) ParticleGroup::Kill(group, particles[i]);
    ParticleGroup::Advance(group, 0.1f, true);
    EXPECT_EQ(live.Blocks(), c.blocksAfter);
    EXPECT_EQ(live.Live(), c.liveInFirst);
  }
}

TEST_F(ParticleGroupTest, AParticleDeadAtItsSpawnGoesBackToItsOwnBlock) {
  LiveParticleSet live(SetOfGroups({QuadGroupOf(2, kGroupDeferStorage | kGroupGrowHeap)}), &allocator_, heap_);
  for (int i = 0; i < 8; ++i) ASSERT_NE(live.Spawn(), nullptr);
  live.group()->KillFlags = kKillAtLifeEnd;  // lifetime 0
  // The eight before it were spawned without the flag and stay. With an age of 0.5 and a lifetime
  // of 0 the ninth dies inside Spawn, yet its address is still returned.
  Particle* particle = live.Spawn(0, 0.5f);
  ASSERT_NE(particle, nullptr);
  EffectRecordPool* first = live.group()->FirstBlock;
  EffectRecordPool* second = first->Next();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->liveCount, 8u);
  // The ninth particle had to open the second block. Its record must head that block's free list;
  // put on the first block's, it would upset the counts and lists of both.
  EXPECT_EQ(second->liveCount, 0u);
  EXPECT_EQ(second->FreeHead(), particle);
  EXPECT_EQ(particle->state, kEffectRecordFree);
  EXPECT_EQ(live.Live(), 8u);
}

// A particle's seed is the permutation entry of its record's place in its
// block, in a stand-alone pool as in a heap block.
TEST_F(ParticleGroupTest, SeedsFollowTheRecordsPlaceInTheBlock) {
  for (uint32_t flags : {0u, kGroupDeferStorage}) {
    SCOPED_TRACE(flags);
    datawriters::Xf1gParticleGroup group = QuadGroupOf(8, flags);
    group.stride = 128;
    group.templateBytes = 128;
    group.slots[PARTICLE_SLOT_SEED] = 112;
    LiveParticleSet live(SetOfGroups({group}), &allocator_, heap_);
    ASSERT_TRUE(live.Initialised());
    for (uint32_t i = 0; i < 5; ++i) {
      Particle* particle = live.Spawn();
      ASSERT_NE(particle, nullptr);
      EXPECT_EQ(test::ParticleValue<uint32_t>(particle, 112), SeedTable[i]) << i;
    }
  }
}

// ----------------------------------------------------------------- events ---

TEST_F(ParticleGroupTest, EventsReachTheGroupsTheyName) {
  struct Case {
    // The top byte picks the group, 0xFF meaning all of them, and the low byte 0 switches running
    // on or off by the event's argument. 0x93 and 0x95 are list selectors; 0x90 is not and changes
    // nothing.
    uint32_t code;
    bool running0;
    bool running1;
  };
  const Case cases[] = {
      {0xFF009300u, true, true},
      {0x00009300u, true, false},
      {0x01009500u, false, true},
      {0x02009300u, false, false},  // past the count
      {0xFF009000u, false, false},  // not a list selector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LiveParticleSet live(SetOfGroups({QuadGroupOf(1), QuadGroupOf(1)}), &allocator_, heap_);
    for (uint32_t g = 0; g < 2; ++g) live.group(g)->Flags &= ~kGroupRunning;
    ParticleSet::HandleEvent(live.set(), c.code, 1);
    EXPECT_EQ((live.group(0)->Flags & kGroupRunning) != 0, c.running0);
    EXPECT_EQ((live.group(1)->Flags & kGroupRunning) != 0, c.running1);
  }
}

TEST_F(ParticleGroupTest, StopFreezesParticlesWhileTheShrinkRuns) {
  LiveParticleSet live(SetOfGroups({QuadGroupOf(2, kGroupDeferStorage)}), &allocator_, heap_);
  Particle* a = live.Spawn();
  Particle* b = live.Spawn();
  ParticleSet::Step(live.set(), 0.25f);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(a, kParticleAge), 0.25f);
  // Argument 0 stops the group. The next step passes 0.25 again, but the age stays at 0.25 instead
  // of reaching 0.5.
  ParticleSet::HandleEvent(live.set(), 0xFF009300u, 0);
  ParticleSet::Step(live.set(), 0.25f);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(a, kParticleAge), 0.25f);
  ParticleGroup::Kill(live.group(), a);
  ParticleGroup::Kill(live.group(), b);
  ParticleSet::Step(live.set(), 0.25f);
  EXPECT_EQ(live.Blocks(), 0u);
  EXPECT_EQ(HeapUsed(), 0u);
}

// A stand-alone pool stays through a reset, emptied; heap blocks go.
TEST_F(ParticleGroupTest, ResetEventEmptiesTheGroupsAndFreesTheirHeapBlocks) {
  LiveParticleSet live(SetOfGroups({QuadGroupOf(2), QuadGroupOf(2, kGroupDeferStorage | kGroupGrowHeap)}), &allocator_,
                       heap_);
  for (int i = 0; i < 2; ++i) ASSERT_NE(live.Spawn(0), nullptr);
  for (int i = 0; i < 9; ++i) ASSERT_NE(live.Spawn(1), nullptr);
  ASSERT_EQ(live.Blocks(1), 2u);
  ParticleSet::HandleEvent(live.set(), 0xFF009301u, 0);
  EXPECT_EQ(live.Live(0), 0u);
  EXPECT_EQ(live.Live(1), 0u);
  EXPECT_EQ(live.Blocks(0), 1u);
  EXPECT_EQ(live.Blocks(1), 0u);
  EXPECT_EQ(HeapUsed(), 0u);
  EXPECT_NE(live.group(0)->Flags & kGroupWasReset, 0u);
  // Two spawns in a pool of 2 without growth succeed only if the reset put both records back on
  // the free list.
  EXPECT_NE(live.Spawn(0), nullptr);
  EXPECT_NE(live.Spawn(0), nullptr);
  EXPECT_NE(live.Spawn(1), nullptr);
}

// ------------------------------------------------------------- parameters ---

constexpr uint32_t kParamTestLevelA = 112;
constexpr uint32_t kParamTestLevelB = 116;

datawriters::Xf1gParticleGroup ParamTestGroup() {
  datawriters::Xf1gParticleGroup group = QuadGroupOf(4);
  group.stride = 136;
  group.templateBytes = 136;
  group.slots[36] = kParamTestLevelA;  // red levels
  group.slots[51] = kParamTestLevelB;
  group.slots[28] = 120;
  group.slots[4] = 124;
  group.defaults.assign(group.templateBytes - 4, 0);
  return group;
}

// The template's defaults start at its byte 4.
void SetTemplateByte(datawriters::Xf1gParticleGroup* group, uint32_t at, uint8_t value) {
  // The place must be 4 or more: a smaller value wraps around, being unsigned, and indexes far
  // outside the vector.
  group->defaults[at - 4] = value;
}

ParamBlock ParamTestValue(uint32_t id, uint32_t value) {
  // The zeroed type marks the value as an integer. A float needs type 1 and its bits copied in.
  ParamBlock block{};
  block.id = id;
  block.Value = value;
  return block;
}

void SendParameter(LiveParticleSet* live, uint32_t selector, ParamBlock block) {
  // Low byte 6 is the parameter action. The block is a local copy, so its address holds only
  // during the call.
  ParticleSet::HandleEvent(live->set(), (selector << 8) | 6, reinterpret_cast<uintptr_t>(&block));
}

TEST_F(ParticleGroupTest, ColourParameterScalesLiveParticlesFromTheOldTemplateColour) {
  struct Case {
    const char* name;
    uint8_t oldRed;
    uint8_t newRed;
    uint8_t particleRed;
    float level;
    // With an old value above 0 the byte scales by new / old: 201 * 50 / 100 = 100.5 gives 100,
    // and 201 * 200 / 100 = 402 stops at 255. An old value of 0 allows no ratio, so the particle
    // takes the new one.
    uint8_t expectRed;
    // Levels scale by the same ratio but are not held at 1: 0.8 * 2 = 1.6. From an old 0 the level
    // is that of the new byte, whatever the particle had.
    float expectLevel;
  };
  const Case cases[] = {
      {"old 0, new 255", 0, 255, 7, 0.3f, 255, 1.0f},
      {"old 0, new 128", 0, 128, 7, 0.3f, 128, 2057.0f / 4096.0f},
      {"old 100, new 50", 100, 50, 201, 0.8f, 100, 0.4f},
      {"old 100, new 200 saturates", 100, 200, 201, 0.8f, 255, 1.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datawriters::Xf1gParticleGroup description = ParamTestGroup();
    SetTemplateByte(&description, kParticleColour + 2, c.oldRed);
    LiveParticleSet live(SetOfGroups({description}), &allocator_, heap_);
    Particle* particle = live.Spawn();
    test::SetParticleValue<uint8_t>(particle, kParticleColour + 2, c.particleRed);
    test::SetParticleValue(particle, kParamTestLevelA, c.level);
    test::SetParticleValue(particle, kParamTestLevelB, c.level);

    SendParameter(&live, kParticleSelectorGroups, ParamTestValue(11, c.newRed));
    EXPECT_EQ(TemplateOf(live.group())[kParticleColour + 2], c.newRed);
    EXPECT_EQ(test::ParticleValue<uint8_t>(particle, kParticleColour + 2), c.particleRed);

    // Back to the old template colour, then with the particles.
    SendParameter(&live, kParticleSelectorGroups, ParamTestValue(11, c.oldRed));
    // The ratio starts from the template's value at this moment. Without the step back it would be
    // new / new = 1 and the particle would not change.
    SendParameter(&live, kParticleSelectorGroupsAndParticles, ParamTestValue(11, c.newRed));
    EXPECT_EQ(test::ParticleValue<uint8_t>(particle, kParticleColour + 2), c.expectRed);
    EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, kParamTestLevelA), c.expectLevel);
    EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, kParamTestLevelB), c.expectLevel);
  }
}

TEST_F(ParticleGroupTest, TextureParameterMovesLiveParticlesByTheDifference) {
  datawriters::Xf1gParticleGroup description = ParamTestGroup();
  SetTemplateByte(&description, kParticleTextureWord, 10);
  LiveParticleSet live(SetOfGroups({description}), &allocator_, heap_);
  Particle* particle = live.Spawn();
  test::SetParticleValue<uint16_t>(particle, kParticleTextureWord, 20);
  SendParameter(&live, kParticleSelectorGroups, ParamTestValue(16, 12));
  EXPECT_EQ(test::ParticleValue<uint16_t>(particle, kParticleTextureWord), 20);
  // The template stands at 12 since the last event, so the particle moves by 15 - 12 = 3, from 20
  // to 23, and not by the 5 since the first value of 10.
  SendParameter(&live, kParticleSelectorGroupsAndParticles, ParamTestValue(16, 15));
  EXPECT_EQ(test::ParticleValue<uint16_t>(particle, kParticleTextureWord), 23);
  uint16_t templateWord;
  std::memcpy(&templateWord, TemplateOf(live.group()) + kParticleTextureWord, sizeof(templateWord));
  EXPECT_EQ(templateWord, 15);
}

TEST_F(ParticleGroupTest, SlotParametersWriteLiveParticlesOnlyWithTheirSelector) {
  LiveParticleSet live(SetOfGroups({ParamTestGroup()}), &allocator_, heap_);
  Particle* particle = live.Spawn();
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(particle), reinterpret_cast<uint8_t*>(particle) + 136);
  const std::vector<uint8_t> templateBefore(TemplateOf(live.group()), TemplateOf(live.group()) + 136);
  // No slot for these ids, or the selector that leaves particles alone.
  for (uint32_t id : {2u, 3u, 17u, 18u, 19u, 20u, 21u, 22u, 34u, 99u}) {
    SendParameter(&live, kParticleSelectorGroupsAndParticles, ParamTestValue(id, 5));
  }
  // Parameter 5 does have a slot, but with this selector the particle is skipped, and its template
  // stays the same too.
  SendParameter(&live, kParticleSelectorGroups, ParamTestValue(5, 5));
  EXPECT_EQ(std::memcmp(particle, before.data(), before.size()), 0);
  EXPECT_EQ(std::memcmp(TemplateOf(live.group()), templateBefore.data(), templateBefore.size()), 0);

  SendParameter(&live, kParticleSelectorGroupsAndParticles, ParamTestValue(5, 3));  // slot 28, an integer
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, 120), 3.0f);
  ParamBlock real = ParamTestValue(23, 0);  // slot 4, a float
  real.type = 1;
  const float value = 2.5f;
  std::memcpy(&real.Value, &value, sizeof(value));
  SendParameter(&live, kParticleSelectorGroupsAndParticles, real);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, 124), 2.5f);
}

TEST_F(ParticleGroupTest, MotionAndExtraEventsStoreTheirWords) {
  LiveParticleSet live(SetOfGroups({QuadGroupOf(1)}), &allocator_, heap_);
  ParamBlock block{};
  // Four 64-bit words with different values, so each field shows which word it came from. The
  // motion event takes word 0 as the callback and words 2 and 3 as its arguments.
  std::memcpy(&block, std::array<uint64_t, 4>{0x1234, 7, 0x55, 0x66}.data(), sizeof(block));
  ParticleSet::HandleEvent(live.set(), 0x00009308u, reinterpret_cast<uintptr_t>(&block));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(live.group()->MotionCallback), 0x1234u);
  EXPECT_EQ(live.group()->MotionCallbackArgs[0], 0x55u);
  EXPECT_EQ(live.group()->MotionCallbackArgs[1], 0x66u);
  ParticleSet::HandleEvent(live.set(), 0x00009309u, reinterpret_cast<uintptr_t>(&block));
  EXPECT_EQ(live.group()->ExtraArgs[0], 0x1234u);
  EXPECT_EQ(live.group()->ExtraArgs[1], 0u);  // word 1 is not kept
  EXPECT_EQ(live.group()->ExtraArgs[2], 0x55u);
  EXPECT_EQ(live.group()->ExtraArgs[3], 0x66u);
  // 0x1234 is no function's address, so it is taken out before anything can call it.
  live.group()->MotionCallback = nullptr;
}

// ------------------------------------------------------------- collisions ---

class GroupTestHandler : public CEffectCollisionHandler {
 public:
  uint32_t RegisterSphere(const void* transform) override {
    spheres.push_back(transform);
    return ++lastHandle;
  }
  void InitProxy(uint32_t proxy, void* particle, uint64_t argA, uint64_t argB) override {
    created.push_back({proxy, particle, argA, argB});
  }
  void PlaceProxy(uint32_t proxy, const S_MATRIX44& pose) override { placed.push_back({proxy, pose.m[3][2]}); }
  void DestroyProxy(uint32_t proxy) override { destroyed.push_back(proxy); }
  void Destroy() override {}

  struct Created {
    uint32_t proxy;
    void* particle;
    uint64_t argA;
    uint64_t argB;
  };
  std::vector<Created> created;
  std::vector<const void*> spheres;
  std::vector<std::pair<uint32_t, float>> placed;
  std::vector<uint32_t> destroyed;
  uint32_t lastHandle = 100;
};

class GroupTestResource : public CEffectCollisionResource {
 public:
  void AttachProxy(uint32_t proxy) override { attached.push_back(proxy); }
  void DetachProxy(uint32_t proxy) override { detached.push_back(proxy); }
  // Runs when the last reference goes. The object lives on the test's stack, so it only notes the
  // call.
  void Destroy() override { destroyed = true; }
  std::vector<uint32_t> attached;
  std::vector<uint32_t> detached;
  bool destroyed = false;
};

class GroupTestRegistry : public CEffectParticleManagerTable {
 public:
  void Destroy() override {}
};

void SendCollisionWord(LiveParticleSet* live, uint64_t select, uint64_t value) {
  // The first word says what the second is: 1 and 2 are the two arguments handed to each new
  // proxy, 0 is the resource, with a null resource dropping the current one.
  std::array<uint64_t, 4> block = {select, value, 0, 0};
  ParticleSet::HandleEvent(live->set(), 0x0000930Au, reinterpret_cast<uintptr_t>(block.data()));
}

TEST_F(ParticleGroupTest, CollisionProxiesLiveWithTheirParticlesAndTheResource) {
  GroupTestHandler handler;
  GroupTestRegistry registry;
  int other = 0;
  // Takes entry 0, so the group gets entry 1 and a wrong or default 0 would show.
  ASSERT_EQ(registry.RegisterParticleGroup(&other), 0);
  ScopedServices<&GetEffectSystemServices, &InstallEffectSystemServices> services;
  services->collisionHandler = &handler;
  services->particleTable = &registry;

  datawriters::Xf1gSet description;
  // The information: two floats at 8 and 12, then a sphere shape node at
  // 16 whose position is (0, 0, 3): proxies sit 3 along the particle's z.
  datawriters::Xf1gNode info;
  // The shape node from 16 has its kind at + 4 and its transform record at + 16, so z, the third
  // float of the position, is at 16 + 16 + 8 = 40.
  info.bytes.assign(52, 0);
  const float a = 1.5f;
  const float b = 2.5f;
  const float z = 3.0f;
  const int32_t sphere = COLLISION_SHAPE_SPHERE;
  std::memcpy(&info.bytes[8], &a, 4);
  std::memcpy(&info.bytes[12], &b, 4);
  std::memcpy(&info.bytes[16 + 4], &sphere, 4);
  std::memcpy(&info.bytes[16 + 16 + 8], &z, 4);
  description.nodes.push_back(info);
  datawriters::Xf1gParticleGroup quad = QuadGroupOf(4);
  quad.slots[PARTICLE_SLOT_PROXY] = 112;
  quad.slots[PARTICLE_SLOT_PROXY_A] = 116;
  quad.slots[PARTICLE_SLOT_PROXY_B] = 120;
  quad.slots[PARTICLE_SLOT_POSITION] = 128;
  quad.slots[PARTICLE_SLOT_MATRIX] = 144;
  quad.stride = 208;
  quad.templateBytes = 208;
  // Operation 17 places the proxy by the particle's matrix, so operation 1 has to fill that matrix
  // first.
  quad.program = {{1, 8}, {17, 0}};  // the matrix placed, then the proxy
  quad.collisionInfo = 0;
  datawriters::AddParticleGroup(&description, quad);
  LiveParticleSet live(description, &allocator_, heap_);
  ParticleGroup* group = live.group();

  GroupTestResource resource;
  SendCollisionWord(&live, 1, 11);
  SendCollisionWord(&live, 2, 22);
  // Sent last: the resource is what registers the group and gives new particles their proxies, so
  // the arguments have to be in place.
  SendCollisionWord(&live, 0, reinterpret_cast<uintptr_t>(&resource));
  EXPECT_EQ(resource.GetRefCount(), 1);
  EXPECT_EQ(group->CollisionSlot, 1);
  EXPECT_TRUE(OpsOf(group).IsCollisionActive(group));

  Particle* first = live.Spawn();
  ASSERT_EQ(handler.created.size(), 1u);
  // The shape registered its transform record (the node's bytes from 16).
  ASSERT_EQ(handler.spheres.size(), 1u);
  EXPECT_EQ(handler.spheres[0], ResolveLink<uint8_t>(&group->CollisionInfo) + 32);
  EXPECT_EQ(handler.created[0].proxy, 101u);
  EXPECT_EQ(handler.created[0].particle, first);
  EXPECT_EQ(handler.created[0].argA, 11u);
  EXPECT_EQ(handler.created[0].argB, 22u);
  EXPECT_EQ(test::ParticleValue<uint32_t>(first, 112), 101u);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(first, 116), 1.5f);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(first, 120), 2.5f);
  EXPECT_EQ(first->state >> 8, 1);
  EXPECT_EQ(resource.attached, std::vector<uint32_t>{101});
  ASSERT_EQ(handler.placed.size(), 1u);
  EXPECT_FLOAT_EQ(handler.placed[0].second, 3.0f);  // the shape's own place, by the particle's matrix

  ParticleGroup::Kill(group, first);
  EXPECT_EQ(resource.detached, std::vector<uint32_t>{101});
  EXPECT_EQ(handler.destroyed, std::vector<uint32_t>{101});

  live.Spawn();
  SendCollisionWord(&live, 0, 0);  // drops the resource
  // Proxy 102 belongs to a particle that is still alive; dropping the resource destroys it too.
  EXPECT_EQ(handler.destroyed, (std::vector<uint32_t>{101, 102}));
  EXPECT_EQ(group->CollisionSlot, -1);
  EXPECT_EQ(registry.RegisterParticleGroup(group), 1);  // its entry was cleared
  // The group held the only reference, so dropping it brings the count from 1 to 0.
  EXPECT_TRUE(resource.destroyed);
  EXPECT_EQ(group->CollisionResource, nullptr);
}

}  // namespace
}  // namespace hxgl
