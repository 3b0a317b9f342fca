// Who plays a demo's actors: actor codes against the scene's cast, the
// costumes they wear, the kept and shown filters and the resource numbers
// of an officer slot, on a real game state.

#include "game/event/demo/demo_actor_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/actor/resource/actor_rsc_tables.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_track_records.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tests/support/character_table_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/demo_scene_file_writer.h"

namespace {

// Officer 10 in slot 1 plays character 70 (model 12, variant 2); officer
// 11 in slot 2 plays character 71 (model 13, variant 4).
class DemoActorCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    Cast(1, 10, 70, 12);
    Cast(2, 11, 71, 13);
    table_.variants[12] = 2;
    table_.variants[13] = 4;
    cast_.eventTable = &table_;
    cast_.demoId = 3;
  }
  void TearDown() override { ReleaseGameState(); }

  void Cast(int32_t slot, int32_t officer, int32_t row, int16_t model) {
    cast_.officers[slot] = officer;
    SetRootOfficerCharacter(officer, row);
    Character(row)->model = model;
  }
  static CharacterRecord* Character(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }
  static OfficerRecord* Officer(int32_t id) { return GetOfficerRecord(GetOfficerTable(), id); }

  ScopedProgramHeap heap_{8u << 20};
  DemoEventTable table_;
  DemoCastContext cast_;
};

TEST_F(DemoActorCastTest, CodesResolveAgainstTheCast) {
  Officer(10)->master.byteD = 0;
  struct Case {
    int32_t code;
    int32_t row;  // -1: not resolved
    int32_t slot;
    int32_t variant;
    int32_t pairFlag;
    bool slotActor;
  } const cases[] = {
      {7, 70, 1, 2, -1, true},      // slot 1 with its model's variant 2
      {6, -1, -1, -1, -1, false},   // slot 1, but another variant
      {2, -1, -1, -1, -1, false},   // slot 0 has no officer
      {46, 70, 1, -1, -1, true},    // the officer's byte 19 is 0
      {55, -1, -1, -1, -1, false},  // ... not 1
      {68, 2134, -1, -1, 0, false}, // slot 1's variant 2 pairs
      {67, -1, -1, -1, -1, false},
      {75, 2134, -1, -1, 1, false}, // slot 2's variant 4 pairs
      {63, 2068, -1, -1, -1, false},
      {79, 2224, -1, -1, -1, false},
      {77, -1, -1, -1, -1, false},
      {80, -1, -1, -1, -1, false},
      {-1, -1, -1, -1, -1, false},
  };
  for (const Case& c : cases) {
    DemoActorResolution who;
    EXPECT_EQ(ResolveDemoActorCode(c.code, cast_, &who), c.row >= 0) << c.code;
    EXPECT_EQ(who.characterRow, c.row) << c.code;
    if (c.row < 0) continue;
    EXPECT_EQ(who.slot, c.slot) << c.code;
    EXPECT_EQ(who.variant, c.variant) << c.code;
    EXPECT_EQ(who.pairFlag, c.pairFlag) << c.code;
    EXPECT_EQ(who.slotActor, c.slotActor) << c.code;
  }
  // An officer outside 0..2102 resolves nothing.
  cast_.officers[1] = 2103;
  DemoActorResolution who;
  EXPECT_FALSE(ResolveDemoActorCode(7, cast_, &who));
}

TEST_F(DemoActorCastTest, DemoFourShowsNoVariantSlotActorsButShowsBodyCodes) {
  Officer(10)->master.byteD = 1;
  cast_.demoId = 4;
  DemoActorTrack variantActor;
  variantActor.actorCode = 7;
  ASSERT_TRUE(ResolveDemoActorTrack(&variantActor, -1, cast_));
  EXPECT_EQ(variantActor.head.slotActor, 1);
  EXPECT_EQ(variantActor.head.shown, 0);
  DemoActorTrack bodyActor;
  bodyActor.actorCode = 55;
  ASSERT_TRUE(ResolveDemoActorTrack(&bodyActor, -1, cast_));
  EXPECT_EQ(bodyActor.head.shown, 1);
  // Fixed characters are no slot actors and are never shown this way.
  DemoActorTrack fixed;
  fixed.actorCode = 63;
  ASSERT_TRUE(ResolveDemoActorTrack(&fixed, -1, cast_));
  EXPECT_EQ(fixed.head.shown, 0);
  struct Case {
    int32_t demo;
    int32_t code;
    bool hidden;
  } const cases[] = {{0, 4, false}, {0, 5, true}, {0, 44, true}, {0, 45, false}, {12, 4, true},
                     {12, 5, false}, {19, 9, true}, {19, 10, false}, {3, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsDemoSlotActorHidden(c.demo, c.code), c.hidden) << c.demo << " " << c.code;
}

TEST_F(DemoActorCastTest, CostumesFollowTheFileTheModelOrTheOfficer) {
  Character(70)->officer = 5;     // a fixed officer below 100
  Character(2068)->officer = 150;
  Character(2068)->model = 40;
  Officer(150)->master.byteF = 7;
  // The file's costume stands for fixed characters...
  EXPECT_EQ(DemoActorCostume(63, 9, 2068, cast_), 9);
  // ... but slot codes of characters 0..849 always compute theirs.
  EXPECT_EQ(DemoActorCostume(7, 9, 70, cast_), 0);
  // Out of the file's range: computed from the officer's side value (its
  // own byte 21 without a person); in a gallery replay from byte 21 too.
  EXPECT_EQ(DemoActorCostume(63, 13, 2068, cast_), 7);
  Character(2068)->officer = 2200;  // no officer: by demo id, 0 in demo 3
  EXPECT_EQ(DemoActorCostume(63, 13, 2068, cast_), 0);
  Character(2068)->officer = 150;
  cast_.galleryReplay = true;
  EXPECT_EQ(DemoActorCostume(63, 13, 2068, cast_), 7);
  // The model kinds without costumes wear 0; the kind is the row's word at
  // byte 14, not its model index.
  struct Case {
    int16_t model;
    int16_t kind;
    int32_t costume;
  } const kinds[] = {{192, 0, 7}, {40, 192, 0}, {40, 198, 0}, {40, 204, 0}, {40, 205, 7},
                     {40, 207, 7}, {40, 208, 0}, {40, 217, 0}, {40, 218, 7}, {40, 197, 7}};
  for (const Case& c : kinds) {
    Character(2068)->model = c.model;
    Character(2068)->typeCode = c.kind;
    EXPECT_EQ(DemoActorCostume(63, -1, 2068, cast_), c.costume) << c.model << " " << c.kind;
  }
  EXPECT_EQ(ComputeDemoActorCostume(2308, cast_), 0);
}

TEST_F(DemoActorCastTest, ResourceBasesFollowTheSlotsModel) {
  ASSERT_NE(GetEditDataBlock(), nullptr);
  struct Case {
    int16_t model;
    int32_t officer;
    int32_t base;
  } const cases[] = {
      {12, 10, 211 + 12},
      {103, 10, 211 + 86},
      {90, 10, 211},
      {150, 853, 211 + 150 + 40 * 2 - 58},  // created officer 3, costume 2
      {189, 853, 211 + 3 + 40 * 2 + 91},    // first body of the order table
      {150, 10, 211 + 150 - 40 - 58},       // no created record: costume -1
  };
  GetEditOfficerRecord(GetEditDataBlock(), 3)->data.appearanceWords[0] = 2;
  for (const Case& c : cases) {
    Cast(1, c.officer, 70, c.model);
    EXPECT_EQ(DemoActorResourceBase(1, cast_), c.base) << c.model;
  }
  EXPECT_EQ(DemoActorResourceBase(0, cast_), 0);
  EXPECT_EQ(DemoActorResourceBase(5, cast_), 5 * 211);
}

// The scene file reader applies the rules: the demo's row turns actors
// off, unresolved records are not kept, resource keys count from the
// slot's base.
TEST_F(DemoActorCastTest, TheSceneReaderKeepsOnlyResolvedActors) {
  datawriters::DemoSceneSpec spec;
  datawriters::DemoActorSpec unresolved;
  unresolved.code = 6;
  unresolved.keys = {{1.0f, 2.0f, 3, {}}};
  datawriters::DemoActorSpec playing;
  playing.code = 7;
  playing.key = 40;
  spec.actors = {unresolved, playing, unresolved};
  spec.actorResources = {{1, {{30.0f, 5.0f}, {10.0f, 5.0f}, {20.0f, 5.0f}}}};

  DemoEntryHolder holder;
  for (int32_t s = 0; s < 9; ++s) holder.cast[s] = cast_.officers[s];
  holder.table = table_;
  for (DemoEventRow& row : holder.table.rows) row.values[2] = 1;
  ASSERT_TRUE(holder.Read(spec, 3));
  ASSERT_EQ(holder.entry.actorCount, 1u);
  const DemoActorTrack& actor = holder.entry.actors[0];
  EXPECT_EQ(actor.head.characterRow, 70);
  EXPECT_EQ(actor.head.order, 0);
  EXPECT_EQ(actor.slot, 1);
  EXPECT_EQ(actor.keyCount, 0u);
  ASSERT_EQ(holder.entry.actorResourceCount, 1u);
  EXPECT_EQ(holder.entry.actorResources[0].linkCode, 40);
  const int32_t b = 211 + 12;
  EXPECT_EQ(holder.entry.actorResources[0].keys[0].resourceNumber, b + 1);
  EXPECT_EQ(holder.entry.actorResources[0].keys[1].resourceNumber, b + 2);
  EXPECT_EQ(holder.entry.actorResources[0].keys[2].resourceNumber, b + 0);

  DemoEntryHolder off;
  for (int32_t s = 0; s < 9; ++s) off.cast[s] = cast_.officers[s];
  off.table = table_;
  off.table.rows[3].values[2] = 0;
  ASSERT_TRUE(off.Read(spec, 3));
  EXPECT_EQ(off.entry.actorCount, 0u);
  EXPECT_EQ(off.entry.actorResourceCount, 1u);
}

}  // namespace

namespace {

// Objects attached to actors, placed by the weapon-part rows: row 5 holds
// models 100, 200, (unused 4000), 200; row 6 holds 3586.
class DemoObjectAttachTest : public CharacterTableFixture {
 protected:
  void SetUp() override {
    CharacterTableFixture::SetUp();
    ClearActorRscTables(tables_.get());
    Put(5, {100, 200, 4000, 200});
    Put(6, {3586});
    actors_[0].actorKey = 9;
    actors_[1].actorKey = 8;
    actors_[0].head.characterRow = 2000;
    entry_.actors = actors_;
    entry_.actorCount = 2;
    entry_.objects = objects_;
  }
  void Put(int32_t row, std::vector<uint16_t> ids) {
    ids.resize(8, 0xFFFF);
    std::memcpy(tables_->bytes + GetActorRscTableLayout(WeaponRscRowTable).offset + row * 16, ids.data(), 16);
  }
  // Adds and attaches an object of actor key 9.
  void Attach(int32_t model, int32_t row, int32_t point, int32_t key = 9) {
    DemoObjectTrack& object = objects_[entry_.objectCount];
    object.modelId = model;
    object.modelRow = row;
    object.attachPoint = point;
    object.actorKey = key;
    object.attached = 1;
    AttachDemoObject(&entry_, entry_.objectCount++, tables_.get());
  }

  std::unique_ptr<ActorRscTables> tables_ = std::make_unique<ActorRscTables>();
  DemoActorTrack actors_[2];
  DemoObjectTrack objects_[8];
  DemoSceneEntry entry_;
};

TEST_F(DemoObjectAttachTest, ModelsTakeTheirRowsPlaceOrTheNextWhenItIsTaken) {
  Attach(200, 5, 3);
  Attach(200, 5, 4);
  Attach(100, 5, 3);   // point 3 is held already: the attachment ends
  Attach(300, 5, 7);   // not in the row: not stored
  Attach(200, 0x20000005, 8);  // no such row (eight times it wraps to row 5's place)
  Attach(100, -1, 9);
  Attach(100, 5, 11, 8);
  const DemoActorHead& head = actors_[0].head;
  EXPECT_EQ(head.motionCount, 2);
  EXPECT_EQ(head.motionIds[1], 200);
  EXPECT_EQ(head.motionParams[1], 3);
  EXPECT_EQ(head.reserved[1], 0);
  EXPECT_EQ(head.motionIds[2], 200);
  EXPECT_EQ(head.motionLinks[2], 5);
  EXPECT_EQ(head.reserved[2], 1);
  EXPECT_EQ(head.motionIds[0], -1);
  EXPECT_EQ(actors_[1].head.motionCount, 1);
  EXPECT_EQ(actors_[1].head.motionIds[0], 100);
}

TEST_F(DemoObjectAttachTest, SomeModelsChooseTheBodyOfAnUnnamedCharacter) {
  GetCharacterRecord(GetCharacterTable(), 2000)->officer = 900;
  Attach(3586, 6, 1);
  EXPECT_EQ(actors_[0].head.characterRow, 2069);
  // A named officer keeps the character.
  actors_[1].head.characterRow = 2001;
  GetCharacterRecord(GetCharacterTable(), 2001)->officer = 500;
  Attach(3586, 6, 1, 8);
  EXPECT_EQ(actors_[1].head.characterRow, 2001);
}

}  // namespace
