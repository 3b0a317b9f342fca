// The effect file loader's walk over particle groups: what a group may hold
// and link, and the group kinds, nodes and init operations this build runs.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/effect/effect_data.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/particle_effect.h"
#include "engine/effect/particle_group.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/effect/particle_test_sets.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"

namespace hxgl {
namespace {

using datawriters::Xf1gParticleGroup;

// A file of one emitter whose set holds `group` (after `extraNodes` plain
// nodes), and where its set block starts.
std::vector<uint8_t> GroupLoadFile(const Xf1gParticleGroup& group, uint32_t* setAt = nullptr,
                                   uint32_t extraNodes = 0) {
  datawriters::Xf1gFile file = test::EffectFileOf({1});
  datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
  // The plain nodes go in before the group and so take the node indices from 0. A group with
  // region = 0 then names the first of them, whose 32 bytes are too few for a region record.
  for (uint32_t i = 0; i < extraNodes; ++i) set.nodes.push_back({std::vector<uint8_t>(32, 0), {}});
  datawriters::AddParticleGroup(&set, group);
  datawriters::Xf1gLayout layout;
  std::vector<uint8_t> bytes = datawriters::BuildXf1g(file, &layout);
  if (setAt != nullptr) *setAt = layout.sets[0];
  return bytes;
}

// Starts from a quad group of capacity 4 with record and template both widened to 256 bytes, which
// leaves room for two 64-byte matrices. The edit runs last, so it can override these sizes too.
Xf1gParticleGroup GroupLoadQuad(std::function<void(Xf1gParticleGroup*)> edit) {
  Xf1gParticleGroup group = test::QuadGroupOf(4);
  group.stride = 256;
  group.templateBytes = 256;
  edit(&group);
  return group;
}

TEST(ParticleGroupLoadTest, AQuadGroupLoadsAndRuns) {
  TestAllocator allocator;
  const Xf1gParticleGroup group = GroupLoadQuad([](Xf1gParticleGroup* g) {
    // The places fit without overlap: the seed at 112, then slot 7 from 128 to 192 and slot 19
    // from 192 to 256, exactly the end of the record.
    g->slots[PARTICLE_SLOT_SEED] = 112;
    g->slots[7] = 128;
    g->slots[19] = 192;
    // Pairs of operation and argument, run in this order at each spawn. 13 with 7 fills slot 7
    // from its partner, slot 19, which is why both matrices have a place.
    g->program = {{4, 0}, {10, 0}, {13, 7}, {17, 0}, {18, 2}};
  });
  CEffectData* data = test::LoadEffectBytes(GroupLoadFile(group), &allocator);
  ASSERT_NE(data, nullptr);
  // The heap is made here and only lent to the object, so the test destroys it itself, after the
  // object that points to it is gone.
  EffectBlockHeader* heap = EffectHeap::Create(1 << 12, &allocator);
  CEffectObject* object = CEffectObject::Create(&allocator, data, heap);
  ASSERT_NE(object, nullptr);
  auto* effect = static_cast<CParticleEffect*>(object->GetGroup(0)->GetEmitter(0));
  ParticleGroup* loaded = ParticleSet::Group(effect->GetParticleSet(), 0);
  EXPECT_EQ(loaded->Heap, heap);
  EXPECT_EQ(loaded->CollisionSlot, -1);
  ASSERT_NE(loaded->FirstBlock, nullptr);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The last row of the identity, (0, 0, 0, 1), serves as the position. The particle takes the
  // block's first record, hence SeedTable[0] below.
  Particle* particle = ParticleGroup::Spawn(loaded, nullptr, identity, identity + 12, nullptr, 0.0f);
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(test::ParticleValue<uint32_t>(particle, 112), SeedTable[0]);
  object->Advance(0.5f);
  EXPECT_FLOAT_EQ(test::ParticleValue<float>(particle, kParticleAge), 0.5f);
  object->Release();
  data->Release();
  EffectHeap::Destroy(heap);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// Each case changes the group from GroupLoadQuad or a word of its bytes, and names the fault the
// loader has to report. A refused file must also give no data and leave no block allocated.
TEST(ParticleGroupLoadTest, RefusesGroupsItCannotRunSafely) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    XF1G_FAULT_ID fault;
  };
  const auto edited = [](std::function<void(Xf1gParticleGroup*)> edit) { return GroupLoadFile(GroupLoadQuad(edit)); };
  uint32_t setAt = 0;
  const std::vector<uint8_t> plain = GroupLoadFile(GroupLoadQuad([](Xf1gParticleGroup*) {}), &setAt);
  // The set header (72 bytes), list C's table of one link, then the group.
  const uint32_t tableAt = setAt + 72;
  // Within the group the patches go to byte 20 for the template link, 24 for the link back to the
  // set and 28 for the program link.
  const uint32_t groupAt = tableAt + 8;
  // Takes the bytes by value, so plain stays as built and one case's patch does not reach the
  // next.
  const auto put = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    datawriters::PutLe(&bytes, at, value, 4);
    return bytes;
  };
  const Case cases[] = {
      {"a quad particle taken for a nested one", edited([](Xf1gParticleGroup* g) { g->kind = 3; }), XF1G_BAD_TEMPLATE},
      {"kind 2 without room for its oriented quad",
       edited([](Xf1gParticleGroup* g) {
         g->kind = 2;
         g->stride = 152;
       }),
       XF1G_BAD_TEMPLATE},
      {"kind 12 does not exist", edited([](Xf1gParticleGroup* g) { g->kind = 12; }), XF1G_BAD_GROUP_RECORD},
      {"a region record cut short", GroupLoadFile(GroupLoadQuad([](Xf1gParticleGroup* g) { g->region = 0; }), nullptr, 1),
       XF1G_BAD_NODE},
      {"a collision shape of no kind",
       [] {
         datawriters::Xf1gFile file = test::EffectFileOf({1});
         datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
         // The node stands before the group, so collisionInfo = 0 names it. Its shape starts at
         // byte 16 and keeps the kind 4 bytes in, so the 9 goes to byte 20.
         set.nodes.push_back({std::vector<uint8_t>(36, 0), {}});
         datawriters::PutLe(&set.nodes[0].bytes, 20, 9, 4);
         datawriters::AddParticleGroup(&set, GroupLoadQuad([](Xf1gParticleGroup* g) { g->collisionInfo = 0; }));
         return datawriters::BuildXf1g(file);
       }(),
       XF1G_BAD_NODE},
      {"operators without their table", edited([](Xf1gParticleGroup* g) { g->operatorCount = 1; }), XF1G_BAD_NODE},
      {"a stride below the quad particle", edited([](Xf1gParticleGroup* g) { g->stride = 104; }), XF1G_BAD_TEMPLATE},
      {"a stride not a multiple of 8", edited([](Xf1gParticleGroup* g) { g->stride = 252; }), XF1G_BAD_TEMPLATE},
      {"a matrix slot past the record", edited([](Xf1gParticleGroup* g) { g->slots[5] = 200; }), XF1G_BAD_SLOT},
      {"a slot over the storage header", edited([](Xf1gParticleGroup* g) { g->slots[4] = 16; }), XF1G_BAD_SLOT},
      {"an unaligned slot", edited([](Xf1gParticleGroup* g) { g->slots[4] = 114; }), XF1G_BAD_SLOT},
      {"an owner slot inside a position slot",
       edited([](Xf1gParticleGroup* g) {
         // A position takes at least three floats, 128 to 140 here, so an owner pointer at 136
         // would share its last bytes.
         g->slots[9] = 128;
         g->slots[PARTICLE_SLOT_OWNER] = 136;
       }),
       XF1G_BAD_SLOT},
      {"a slot default past the template",
       edited([](Xf1gParticleGroup* g) {
         // The default for slot 40 would be read at byte 240 of a template that stops at 112.
         g->templateBytes = 112;
         g->hasProgram = false;  // the template ends the block
         g->slots[40] = 240;
       }),
       XF1G_BAD_TEMPLATE},
      {"a gap larger than the slot's place",
       edited([](Xf1gParticleGroup* g) {
         // A place behind the gap is looked up gapSize earlier in the template: 120 - 200 is below
         // zero.
         g->gapStart = 100;
         g->gapSize = 200;
         g->slots[40] = 120;
       }),
       XF1G_BAD_TEMPLATE},
      {"a gap that carries the texture word and colour before the template",
       edited([](Xf1gParticleGroup* g) {
         g->gapStart = 0;
         g->gapSize = 0x10000;
       }),
       XF1G_BAD_TEMPLATE},
      {"an operation past the table", edited([](Xf1gParticleGroup* g) { g->program = {{20, 0}}; }), XF1G_BAD_PROGRAM},
      {"a channel past 3", edited([](Xf1gParticleGroup* g) { g->program = {{10, 4}}; }), XF1G_BAD_PROGRAM},
      {"a copy of a slot without partner", edited([](Xf1gParticleGroup* g) { g->program = {{13, 0}}; }),
       XF1G_BAD_PROGRAM},
      {"a matrix copy past the record",
       edited([](Xf1gParticleGroup* g) {
         // The matrix would run from 224 to 288, 32 bytes past the record.
         g->slots[7] = 224;
         g->program = {{13, 7}};
       }),
       XF1G_BAD_SLOT},
      {"marks past the record", edited([](Xf1gParticleGroup* g) { g->program = {{16, 1}}; }), XF1G_BAD_PROGRAM},
      {"a callback command code on a quad",
       edited([](Xf1gParticleGroup* g) {
         // The defaults begin at the template's byte 4, hence the - 4 in these offsets: the code
         // is the 16-bit word at particle byte 32.
         g->defaults.assign(g->templateBytes - 4, 0);
         datawriters::PutLe(&g->defaults, 32 - 4, 5, 2);
         datawriters::PutLe(&g->defaults, 48 - 4, 0x41414141u, 4);
       }),
       XF1G_BAD_TEMPLATE},
      {"an inner-command code on a quad",
       edited([](Xf1gParticleGroup* g) {
         g->defaults.assign(g->templateBytes - 4, 0);
         datawriters::PutLe(&g->defaults, 32 - 4, 8, 2);
       }),
       XF1G_BAD_TEMPLATE},
      {"another quad kind's code",
       edited([](Xf1gParticleGroup* g) {
         g->defaults.assign(g->templateBytes - 4, 0);
         datawriters::PutLe(&g->defaults, 32 - 4, 2, 2);
       }),
       XF1G_BAD_TEMPLATE},
      {"the chain's style mark on a quad",
       edited([](Xf1gParticleGroup* g) {
         g->slots[PARTICLE_SLOT_OWNER] = 200;
         g->program = {{4, 0}, {16, 2}};
       }),
       XF1G_BAD_PROGRAM},
      {"a layout writing over the owner slot",
       edited([](Xf1gParticleGroup* g) {
         // The 8-byte pointer would take 152 to 160, all of it below the layout's end at 164.
         g->slots[PARTICLE_SLOT_OWNER] = 152;  // layout 4 writes up to 164
         g->program = {{0, 4}};
       }),
       XF1G_BAD_SLOT},
      {"a wrap table link past the block",
       edited([](Xf1gParticleGroup* g) {
         g->kindBytes.assign(24, 0);
         datawriters::PutLe(&g->kindBytes, 16, 0x100000, 4);
         g->program = {{0, 3}};
       }),
       XF1G_BAD_NODE},
      {"a trail frame table of no kind",
       edited([](Xf1gParticleGroup* g) {
         g->kindBytes.assign(40, 0);
         // A link counts from its own place, so 20 + 4 leads to byte 24, where the kind is read.
         datawriters::PutLe(&g->kindBytes, 20, 4, 4);  // the table right behind: kind 9
         datawriters::PutLe(&g->kindBytes, 24, 9, 4);
         g->program = {{0, 7}};
         g->stride = 384;
         g->templateBytes = 384;
       }),
       XF1G_BAD_NODE},
      {"a pick table past the block",
       edited([](Xf1gParticleGroup* g) {
         g->kindBytes.assign(24, 0);
         datawriters::PutLe(&g->kindBytes, 16, 1, 2);
         datawriters::PutLe(&g->kindBytes, 18, 4, 2);
         // The same distance as in the wrap table case, but a bad pick table counts as a fault of
         // the program.
         datawriters::PutLe(&g->kindBytes, 20, 0x100000, 4);
         g->program = {{0, 6}};
       }),
       XF1G_BAD_PROGRAM},
      {"a strip layout past the record", edited([](Xf1gParticleGroup* g) { g->program = {{0, 2}}; }),
       XF1G_BAD_PROGRAM},
      {"a group not 8-byte aligned", put(plain, tableAt, 12), XF1G_BAD_GROUP_RECORD},
      {"a group not linked to its set", put(plain, groupAt + 24, 8), XF1G_BAD_GROUP_RECORD},
      {"a template link past the block", put(plain, groupAt + 20, 0x100000), XF1G_BAD_TEMPLATE},
      {"a program link past the block", put(plain, groupAt + 28, 0x100000), XF1G_BAD_PROGRAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh allocator for each case ties a leaked block to the case that leaked it.
    TestAllocator allocator;
    XF1G_FAULT_ID fault = XF1G_OK;
    EXPECT_EQ(test::LoadEffectBytes(c.bytes, &allocator, &fault), nullptr);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
  }
}

TEST(ParticleGroupLoadTest, AProgramCountPastTheBlockIsRefused) {
  // One operation makes the program node a 4-byte count and a pair of 16-bit words, 8 bytes in
  // all.
  Xf1gParticleGroup group = GroupLoadQuad([](Xf1gParticleGroup* g) { g->program = {{4, 0}}; });
  // The count in these bytes becomes 65,536, which at 4 bytes an operation would need 262,144
  // bytes.
  std::vector<uint8_t> bytes = GroupLoadFile(group);
  // The program is the block's last node, which ends the file: its count
  // word lies 8 bytes before the end.
  datawriters::PutLe(&bytes, bytes.size() - 8, 0x10000, 4);
  TestAllocator allocator;
  XF1G_FAULT_ID fault = XF1G_OK;
  EXPECT_EQ(test::LoadEffectBytes(bytes, &allocator, &fault), nullptr);
  EXPECT_EQ(fault, XF1G_BAD_PROGRAM);
}

}  // namespace
}  // namespace hxgl
