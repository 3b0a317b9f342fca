/*
 * Runs init programs, lists of operation and argument pairs, on quad particles and checks the
 * bytes they leave in the record. Spawn runs the program on a record taken from a pool, and
 * RunReleaseProgram carries values the other way or renews derived ones. To give a program known
 * input, several tests spawn a particle, write to it, kill it and spawn again: the same record
 * comes back with the written values still in it. That works because the group's pool is made at
 * init, stays when empty and hands out the record freed last. Tables and conversions are tested
 * without a set.
 */
#include "engine/effect/particle_init_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/particle_set.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

using test::LiveParticleSet;
using test::ParticleValue;
using test::SetParticleValue;

// Slot places of the program tests' particles (stride 256).
constexpr uint32_t kProgramTestColour = 48;
constexpr uint32_t kProgramTestLevels = 112;  // slots 36..39
constexpr uint32_t kProgramTestMatrixA = 128;  // slot 7
constexpr uint32_t kProgramTestMatrixB = 192;  // slot 19
// Lies inside slot 7's matrix, which covers 128 to 192, so the two cannot be used in one group.
constexpr uint32_t kProgramTestOwner = 160;    // slot 27, only in the owner test
// These and the scales below share bytes with slot 7's matrix too; no program here uses both.
constexpr uint32_t kProgramTestSizes = 176;    // slots 61, 62
constexpr uint32_t kProgramTestScales = 184;   // slots 33, 34

datawriters::Xf1gParticleGroup ProgramTestGroup(std::vector<std::array<int16_t, 2>> program) {
  datawriters::Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.stride = 256;
  group.templateBytes = 256;
  group.slots[PARTICLE_SLOT_COLOUR] = kProgramTestColour;
  for (uint32_t i = 0; i < 4; ++i) group.slots[36 + i] = static_cast<int32_t>(kProgramTestLevels + 4 * i);
  group.slots[7] = kProgramTestMatrixA;
  group.slots[19] = kProgramTestMatrixB;
  group.slots[61] = kProgramTestSizes;
  group.slots[62] = kProgramTestSizes + 4;
  group.slots[33] = kProgramTestScales;
  group.slots[34] = kProgramTestScales + 4;
  group.program = std::move(program);
  return group;
}

class ParticleInitProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = EffectHeap::Create(1 << 14, &allocator_); }
  void TearDown() override { EffectHeap::Destroy(heap_); }
  TestAllocator allocator_;
  EffectBlockHeader* heap_ = nullptr;
};

TEST(ParticleInitProgramLevels, ColourBytesAndLevelsConvertBothWays) {
  EXPECT_EQ(LevelFromColourByte(255), 1.0f);
  // 2057 / 4096 is about 0.50220, while 128 / 255 is about 0.50196. The comparison is exact, so a
  // plain division by 255 would fail.
  EXPECT_EQ(LevelFromColourByte(128), 2057.0f / 4096.0f);
  EXPECT_EQ(LevelFromColourByte(0), 0.0f);
  EXPECT_EQ(ColourByteFromLevel(0.5f), 128);
  // Levels outside 0 to 1 are held at the nearer end; without that 1.2 would not fit in a byte.
  EXPECT_EQ(ColourByteFromLevel(1.2f), 255);
  EXPECT_EQ(ColourByteFromLevel(-0.1f), 0);
  EXPECT_EQ(ColourByteFromLevel(1.0f), 255);
}

TEST(ParticleInitProgramTables, PartnersPairBothWays) {
  for (uint32_t slot = 0; slot < kParticleSlotCount; ++slot) {
    const int32_t partner = SlotPartner[slot];
    // A negative entry means that the slot has no partner; the loader refuses an operation 13 on
    // such a slot.
    if (partner < 0) continue;
    SCOPED_TRACE(slot);
    ASSERT_LT(partner, static_cast<int32_t>(kParticleSlotCount));
    // Every pair but 8 -> 7 and 61/62 -> 48/49 maps back.
    if (slot != 8 && slot != 13 && slot != 61 && slot != 62) {
      EXPECT_EQ(SlotPartner[partner], static_cast<int32_t>(slot));
    }
  }
  EXPECT_EQ(SlotPartner[13], 12);
  EXPECT_EQ(SlotPartner[12], -1);
  EXPECT_EQ(SlotPartner[61], 48);
  for (int32_t op = 0; op < 20; ++op) EXPECT_TRUE(IsInitOperationSupported(op)) << op;
  for (int32_t op : {20, -1}) EXPECT_FALSE(IsInitOperationSupported(op)) << op;
}

TEST(ParticleInitProgramTables, TemplateGapMovesLaterSlotsEarlier) {
  ParticleGroup group{};
  group.TemplateGapStart = 200;
  group.TemplateGapSize = 48;
  EXPECT_EQ(TemplateByteFor(&group, 120), 120u);
  // Only places behind the gap move: 200, where it starts, stays, and 248 becomes 248 - 48 = 200.
  EXPECT_EQ(TemplateByteFor(&group, 200), 200u);
  EXPECT_EQ(TemplateByteFor(&group, 248), 200u);
}

// Program 10 fills the levels from the colour bytes; the release program
// puts changed levels back into them.
TEST_F(ParticleInitProgramTest, LevelsComeFromTheColourAndGoBack) {
  LiveParticleSet live(test::SetOfGroups({ProgramTestGroup({{10, 0}, {10, 1}, {10, 2}, {10, 3}})}), &allocator_, heap_);
  ParticleGroup* group = live.group();
  // The colour of a particle taken from a pool is what the record held.
  Particle* particle = live.Spawn();
  SetParticleValue<uint32_t>(particle, kProgramTestColour, 0x00FF8000u);  // alpha 0, red 255, green 128, blue 0
  // Back in the pool the record keeps its colour, and the next spawn takes it again, now with a
  // colour for operation 10 to read.
  ParticleGroup::Kill(group, particle);
  particle = live.Spawn();
  ASSERT_EQ(ParticleValue<uint32_t>(particle, kProgramTestColour), 0x00FF8000u);
  EXPECT_EQ(ParticleValue<float>(particle, kProgramTestLevels), 1.0f);
  EXPECT_EQ(ParticleValue<float>(particle, kProgramTestLevels + 4), 2057.0f / 4096.0f);
  EXPECT_EQ(ParticleValue<float>(particle, kProgramTestLevels + 8), 0.0f);
  EXPECT_EQ(ParticleValue<float>(particle, kProgramTestLevels + 12), 0.0f);

  SetParticleValue(particle, kProgramTestLevels, 0.5f);
  SetParticleValue(particle, kProgramTestLevels + 4, 1.2f);
  SetParticleValue(particle, kProgramTestLevels + 8, -0.1f);
  SetParticleValue(particle, kProgramTestLevels + 12, 1.0f);
  OpsOf(group).RunReleaseProgram(group, particle);
  // From the top byte down: alpha 1.0 gives FF, red 0.5 gives 80, green 1.2 is held at FF and blue
  // -0.1 at 00.
  EXPECT_EQ(ParticleValue<uint32_t>(particle, kProgramTestColour), 0xFF80FF00u);
}

TEST_F(ParticleInitProgramTest, CopiesRunFromThePartnerAtInitAndBackAtRelease) {
  // Operation 13 names slot 7, so init copies slot 19 into it and release copies slot 7 back.
  LiveParticleSet live(test::SetOfGroups({ProgramTestGroup({{13, 7}})}), &allocator_, heap_);
  ParticleGroup* group = live.group();
  Particle* particle = live.Spawn();
  std::vector<float> source(16);
  for (int i = 0; i < 16; ++i) source[i] = static_cast<float>(i + 1);
  std::memcpy(reinterpret_cast<uint8_t*>(particle) + kProgramTestMatrixB, source.data(), 64);
  ParticleGroup::Kill(group, particle);
  particle = live.Spawn();
  EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(particle) + kProgramTestMatrixA, source.data(), 64), 0);

  SetParticleValue(particle, kProgramTestMatrixA, 42.0f);
  OpsOf(group).RunReleaseProgram(group, particle);
  EXPECT_EQ(ParticleValue<float>(particle, kProgramTestMatrixB), 42.0f);
}

TEST_F(ParticleInitProgramTest, InverseOfThePartnerMatrix) {
  // The result goes to the slot the operation names, here 19, and the source is its partner, slot
  // 7. Release does not reverse that, as it does for a copy.
  LiveParticleSet live(test::SetOfGroups({ProgramTestGroup({{12, 19}})}), &allocator_, heap_);
  ParticleGroup* group = live.group();
  Particle* particle = live.Spawn();
  // slot 19 = rotation of 90 degrees about z with translation (1, 2, 3).
  const float rotation[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  std::memcpy(reinterpret_cast<uint8_t*>(particle) + kProgramTestMatrixA, rotation, 64);
  OpsOf(group).RunReleaseProgram(group, particle);
  // The rotation part is transposed, and the translation is minus (1, 2, 3) turned by it: x = -2,
  // y = 1, z = -3.
  const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestMatrixB + 4 * i), expected[i]) << i;
}

// The owner (use count at byte 8, matrix at 16) is counted by operation 4
// and given back when the particle dies; operation 18 scales by its rows.
TEST_F(ParticleInitProgramTest, OwnerIsCountedAndScalesTheSizes) {
  datawriters::Xf1gParticleGroup description = ProgramTestGroup({{4, 0}, {18, 1}});
  description.slots[PARTICLE_SLOT_OWNER] = kProgramTestOwner;
  description.slots[7] = -1;
  description.slots[19] = -1;
  LiveParticleSet live(test::SetOfGroups({description}), &allocator_, heap_);
  ParticleGroup* group = live.group();
  alignas(16) uint8_t owner[80] = {};
  const float rows[8] = {0, 3, 4, 0, 0, 0, 2, 0};  // lengths 5 and 2
  std::memcpy(owner + 16, rows, sizeof(rows));

  Particle* particle = live.Spawn();
  ParticleGroup::Kill(group, particle);  // leaves sizes of 1 in the record for the next
  // The record is free but still part of the pool's memory, so the values can be written after the
  // kill. The next spawn multiplies them by the row lengths: 1 * 5 = 5 and 1.5 * 2 = 3.
  SetParticleValue(particle, kProgramTestSizes, 1.0f);
  SetParticleValue(particle, kProgramTestSizes + 4, 1.5f);
  particle = live.Spawn(0, 0.0f, owner);
  EXPECT_EQ(ParticleValue<void*>(particle, kProgramTestOwner), static_cast<void*>(owner));
  EXPECT_EQ(ParticleValue<uint32_t>(owner, 8), 1u);
  EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestSizes), 5.0f);
  EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestSizes + 4), 3.0f);

  ParticleGroup::Kill(group, particle);
  EXPECT_EQ(ParticleValue<uint32_t>(owner, 8), 0u);

  // Without an owner the sizes stay.
  SetParticleValue(particle, kProgramTestSizes, 1.0f);
  particle = live.Spawn();
  // The slot has to read null in a reused record, or the next kill would lower the count of a
  // former owner.
  EXPECT_EQ(ParticleValue<void*>(particle, kProgramTestOwner), nullptr);
  EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestSizes), 1.0f);
}

TEST_F(ParticleInitProgramTest, OwnerScaleFromTheScaledSlots) {
  // With argument 3, operation 18 takes the sizes from slots 33 and 34 and needs no owner. It sets
  // them and does not multiply: the sizes were 0 before, so a product would have stayed 0.
  LiveParticleSet live(test::SetOfGroups({ProgramTestGroup({{18, 3}})}), &allocator_, heap_);
  Particle* particle = live.Spawn();
  SetParticleValue(particle, kProgramTestScales, 4.0f);
  SetParticleValue(particle, kProgramTestScales + 4, 6.0f);
  ParticleGroup::Kill(live.group(), particle);
  particle = live.Spawn();
  EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestSizes), 4.0f);
  EXPECT_FLOAT_EQ(ParticleValue<float>(particle, kProgramTestSizes + 4), 6.0f);
}

TEST_F(ParticleInitProgramTest, LayoutMarksWriteTheirFixedPlaces) {
  // The marks go to the fixed bytes 80, 160 and 200, whatever the slots say, so a record that runs
  // them must reach that far.
  datawriters::Xf1gParticleGroup description = ProgramTestGroup({{16, 0}, {16, 2}});
  description.stride = 288;
  description.templateBytes = 288;
  description.kindBytes.assign(16, 0);
  // The group's word at byte 568 is a link like every other (here to the
  // group's template, node 1); the particle keeps its address.
  description.kindLinks.push_back({568, 1, 0});
  LiveParticleSet live(test::SetOfGroups({description}), &allocator_, heap_);
  Particle* particle = live.Spawn();
  EXPECT_EQ(ParticleValue<float>(particle, 160), -1.0f);
  EXPECT_EQ(ParticleValue<uint16_t>(particle, 80), 0u);
  EXPECT_EQ(ParticleValue<const uint8_t*>(particle, 200), TemplateOf(live.group()));
}

// With no program a particle is what Spawn took, aged by dt (here 0).
TEST_F(ParticleInitProgramTest, AnEmptyProgramLeavesTheParticleAsTaken) {
  // A group without a program and one with an empty program have to behave alike.
  for (bool hasProgram : {false, true}) {
    SCOPED_TRACE(hasProgram);
    datawriters::Xf1gParticleGroup description = ProgramTestGroup({});
    description.hasProgram = hasProgram;
    LiveParticleSet live(test::SetOfGroups({description}), &allocator_, heap_);
    Particle* particle = live.Spawn();
    const std::vector<uint8_t> zeros(256 - 32, 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(particle) + 32, zeros.data(), zeros.size()), 0);
  }
}

}  // namespace
}  // namespace hxgl
