// The demo scene file reader: what each table receives, the rules the
// reader applies, and files that are empty, cut short, or point outside
// themselves.

#include "game/event/demo/demo_scene_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "game/data/state/battle_request.h"
#include "game/event/demo/demo_event_scene.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tools/data_writers/demo_scene_file_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"

namespace {

using datawriters::DemoSceneSpec;

// Builds demo scene files in memory, reads them into a scene entry through DemoEntryHolder and
// compares the resulting tables with the spec. FullScene is the shared input; tests change a part
// of the spec before building, or patch words of the finished bytes to damage the file. The
// holder's allocator counts its live blocks and can refuse a chosen one, so the tests also see
// whether failed reads and FreeDemoSceneTables give all memory back. The last test goes through an
// archive and the global request state, loading by demo id.
uint32_t Word(const std::vector<uint8_t>& file, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, file.data() + at, 4);
  return v;
}

// Overwrites four bytes in place, so `at` + 4 must lie within the file. The file opens with a
// count word followed by pairs of offset and size, eight bytes each: sub-file 3 has its offset at
// byte 28 and its size at byte 32.
void PutWord(std::vector<uint8_t>* file, uint32_t at, uint32_t v) { std::memcpy(file->data() + at, &v, 4); }

// Where sub-file `n` starts in the file.
uint32_t SubFileAt(const std::vector<uint8_t>& file, uint32_t n) { return Word(file, 4 + n * 8); }

// A scene with at least one record of every kind.
DemoSceneSpec FullScene() {
  DemoSceneSpec s;
  s.header.position[0] = 100.0f;
  s.header.position[1] = 20.0f;
  s.header.position[2] = -300.0f;
  s.header.angle1 = 90.0f;
  s.header.length = 450.0f;
  // The second list has no keys but must still take up a place in the table.
  s.viewLists = {{{5, 10, {1, 2, 3, 4, 5, 6}}}, {}};
  s.cameraMotion = {{0.0f, 30.0f, 12, 3, 77}, {30.0f, 15.0f, -1, 0xFFFF, 0}};
  datawriters::DemoActorSpec actor;
  actor.position[0] = 1.0f;
  actor.code = 63;
  actor.key = 21;
  actor.costume = 4;
  // The ten values count up from 1, so each one names its own place and a reader that is off by
  // one shows up in the checks.
  actor.keys = {{2.0f, 8.0f, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
  datawriters::DemoActorSpec origin;
  origin.code = 64;  // a fixed character
  origin.costume = 13;
  s.actors = {actor, origin};
  s.actorResources = {{2, {{30.0f, 5.0f}, {10.0f, 5.0f}, {20.0f, 5.0f}}}};
  datawriters::DemoObjectSpec object;
  object.modelOrCharacter = 3586;
  object.attachCode = 12;
  object.attach = 223;  // group 2, point 3
  object.actorKey = 21;
  object.keys = {{0.0f, 10.0f, -1, {}}, {10.0f, 10.0f, 4, {}}};
  datawriters::DemoObjectSpec kept;
  kept.modelOrCharacter = 69;
  // 70 is the first code past the accepted range. This record has a key while `kept` has none, so
  // a key count of 0 later shows that nothing of the dropped record leaked into the kept one.
  datawriters::DemoObjectSpec dropped = kept;
  dropped.modelOrCharacter = 70;
  dropped.keys = {{0.0f, 1.0f, -1, {}}};
  s.objects = {object};
  s.secondObjects = {dropped, kept};
  datawriters::DemoEffectSpec effect;
  effect.scale[1] = 0.0f;
  effect.number = 5;
  effect.attachCode = 3;
  effect.keys = {{3.5f, 2.0f}, {-3.5f, 1.0f}, {4.0f, 1.0f}};
  s.effects = {effect};
  s.lighting.subTracks[0] = {{2, 10, {1, 2, 3, 2}}};
  s.lighting.subTracks[8] = {{0, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
  // Colour, scale and range are all zero here. The black colour sets the override flag, while the
  // zero scale and range are read as 0.5 and 1000.
  datawriters::DemoPointLightSpec dark;
  dark.colour[0] = dark.colour[1] = dark.colour[2] = 0.0f;
  dark.scale = 0.0f;
  dark.range = 0.0f;
  datawriters::DemoPointLightSpec lit;
  lit.keys = {{1, 4, {1, 2, 3, 4, 5, 6}}};
  s.lighting.points = {dark, lit};
  s.lighting.spots = {{}};
  datawriters::DemoCameraKeySpec cameraKey;
  cameraKey.start = 0.0f;
  cameraKey.length = 120.0f;
  cameraKey.rows[0] = 1;
  cameraKey.fadeFlag = 0;
  s.cameras = {{cameraKey}};
  s.voices = {{3, 1, 8, {{10.0f, 20.0f}}}};
  // The first key has no start and no length, which changes the track's time B; the second is an
  // ordinary key from 10 to 15.
  s.bgms = {{11, 22, -5.0f, 2.0f, {{0.0f, 0.0f, 1, 2.0f, 3, 4.0f}, {10.0f, 5.0f, 0, 1.0f, 0, 3.0f}}}};
  s.gimmicks = {{4, 2, {{0.0f, 10.0f, 1, {}, 2, {}}}}};
  s.distances = {{{5.0f, 5.0f, {1, 2, 3, 4, 5, 6}}}};
  s.curves = {0.25f, 1.5f};
  return s;
}

TEST(DemoSceneFile, AnEmptySceneGivesOneCameraMotionAndOneLightingRecord) {
  DemoEntryHolder holder;
  ASSERT_TRUE(holder.Read(DemoSceneSpec{}));
  const DemoSceneEntry& e = holder.entry;
  EXPECT_EQ(e.cameraMotionCount, 1u);
  // The record is there even without keys, so code may index element 0 of this table without
  // testing the count first.
  EXPECT_EQ(e.cameraMotions[0].keyCount, 0u);
  EXPECT_EQ(e.lightingCount, 1u);
  // The counts are unsigned and cannot cancel out, so one sum of zero shows that each of these
  // tables is empty.
  EXPECT_EQ(e.actorCount + e.actorResourceCount + e.objectCount + e.secondObjectCount + e.effectCount, 0u);
  EXPECT_EQ(e.cameraCount + e.voiceCount + e.bgmCount + e.gimmickCount + e.distanceCount, 0u);
  // An empty curve sub-file leaves the table empty.
  EXPECT_EQ(e.curves.rowCount, 0u);
  FreeDemoSceneTables(&holder.entry);
  EXPECT_EQ(holder.allocator.LiveBlocks(), 0);
}

TEST(DemoSceneFile, EveryTableReceivesItsRecords) {
  DemoEntryHolder holder;
  ASSERT_TRUE(holder.Read(FullScene()));
  const DemoSceneEntry& e = holder.entry;
  // Checks the tag of every block the read allocated, so a table allocated under another kind
  // fails here.
  for (const AllocTag& tag : holder.allocator.Tags()) EXPECT_EQ(tag.kind, 41u);

  // Placement: angle 1 is the rotation about y; the header's position.
  hxgl::S_MATRIX44 expected;
  // The file gives degrees and the matrix function takes radians, hence the factor.
  const hxgl::S_VECTOR4 angles{0.0f, 90.0f * 0.017453292f, 0.0f, 0.0f};
  MakeEulerRotationMatrix(&expected, &angles);
  // Only the rotation part is compared with a tolerance; row 3 carries the position and is checked
  // on its own below.
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(e.placement.m[r][c], expected.m[r][c], 1e-6f);
  }
  EXPECT_FLOAT_EQ(e.placement.m[3][0], 100.0f);
  EXPECT_FLOAT_EQ(e.placement.m[3][2], -300.0f);
  // The second matrix starts out as a byte-for-byte copy of the placement.
  EXPECT_EQ(std::memcmp(&e.placement, &e.secondMatrix, sizeof(e.placement)), 0);
  EXPECT_FLOAT_EQ(e.length, 450.0f);

  ASSERT_EQ(e.viewPlacementCount, 2u);
  ASSERT_EQ(e.viewPlacements[0].keyCount, 1u);
  // The file stores a start and a length, the table a start and an end: 5 + 10 = 15. The same
  // holds for the camera motion key below, 30 + 15 = 45.
  EXPECT_EQ(e.viewPlacements[0].keys[0].end, 15);
  EXPECT_EQ(e.viewPlacements[0].keys[0].values[5], 6);
  EXPECT_EQ(e.viewPlacements[1].keyCount, 0u);

  const DemoCameraMotionTrack& motion = e.cameraMotions[0];
  ASSERT_EQ(motion.keyCount, 2u);
  EXPECT_EQ(motion.keys[0].motionId, 12);
  EXPECT_EQ(motion.keys[0].valueRow, 3);
  EXPECT_EQ(motion.keys[0].secondValue, 77);
  EXPECT_FLOAT_EQ(motion.keys[1].end, 45.0f);
  EXPECT_FLOAT_EQ(motion.valueB, 40000.0f);
  // The track holds the address of the entry's own matrix, not a copy, so the entry must not be
  // moved while its tracks are in use.
  EXPECT_EQ(motion.parentMatrix, &e.placement);

  ASSERT_EQ(e.actorCount, 2u);
  const DemoActorTrack& actor = e.actors[0];
  EXPECT_EQ(actor.actorCode, 63);
  EXPECT_EQ(actor.actorKey, 21);
  EXPECT_EQ(actor.head.costume, 4);
  EXPECT_EQ(e.actors[1].head.costume, 0);  // out of the file's range: computed
  // The order is the actor's position in the file.
  EXPECT_EQ(actor.head.order, 0);
  EXPECT_EQ(e.actors[1].head.order, 1);
  EXPECT_EQ(actor.placed, 0);
  EXPECT_EQ(e.actors[1].placed, 1);
  ASSERT_EQ(actor.keyCount, 1u);
  EXPECT_FLOAT_EQ(actor.keys[0].end, 10.0f);
  EXPECT_EQ(actor.keys[0].motionId, 15);
  EXPECT_EQ(actor.keys[0].valueRow, 1);
  // The last element of each group is checked: the seventh value ends the angle rows and the tenth
  // ends the words.
  EXPECT_EQ(actor.keys[0].angleRows[2], 7);
  EXPECT_EQ(actor.keys[0].words[2], 10);
  // The motion id is kept twice, in the key and in the parallel array of key heads, and the two
  // have to agree.
  EXPECT_EQ(actor.keyHeads[0].motionId, 15);

  // Keys with starts 30, 10, 20 take the slot's base plus the file index
  // of the key at their place in start order.
  ASSERT_EQ(e.actorResourceCount, 1u);
  const DemoActorResourceTrack& resource = e.actorResources[0];
  EXPECT_EQ(resource.group, 2);
  ASSERT_EQ(resource.keyCount, 3u);
  // Sorted, the starts 10, 20, 30 come from file places 1, 2, 0, which gives 423, 424, 422.
  EXPECT_EQ(resource.keys[0].resourceNumber, 422 + 1);
  EXPECT_EQ(resource.keys[1].resourceNumber, 422 + 2);
  EXPECT_EQ(resource.keys[2].resourceNumber, 422 + 0);
  EXPECT_EQ(resource.keys[0].slot, 2);

  ASSERT_EQ(e.objectCount, 1u);
  const DemoObjectTrack& object = e.objects[0];
  EXPECT_EQ(object.modelId, 3586);
  EXPECT_EQ(object.attached, 1);
  EXPECT_EQ(object.attachPoint, 3);
  EXPECT_EQ(object.attachGroup, 2);
  EXPECT_EQ(object.actorKey, 21);
  EXPECT_EQ(object.placementFromCurves, 1);
  EXPECT_EQ(object.allValuesNegative, 0);
  EXPECT_EQ(object.keyHeads[1].motionId, 4);
  // The second table keeps character codes 0..69 only.
  ASSERT_EQ(e.secondObjectCount, 1u);
  // The kept record moves up to index 0; the dropped one before it leaves no gap.
  EXPECT_EQ(e.secondObjects[0].characterCode, 69);
  EXPECT_EQ(e.secondObjects[0].keyCount, 0u);

  ASSERT_EQ(e.effectCount, 1u);
  const DemoEffectTrack& effect = e.effects[0];
  // The file's zero scale is replaced by 1.
  EXPECT_FLOAT_EQ(effect.scale.y, 1.0f);
  EXPECT_EQ(effect.kind, 1);
  ASSERT_EQ(effect.keyCount, 3u);
  // A start of 3.5 moves one frame toward zero to 2.5, and -3.5 likewise to -2.5, while the whole
  // number 4.0 stays. The length is kept, so the first key ends at 2.5 + 2 = 4.5.
  EXPECT_FLOAT_EQ(effect.keys[0].start, 2.5f);
  EXPECT_FLOAT_EQ(effect.keys[0].end, 4.5f);
  EXPECT_FLOAT_EQ(effect.keys[1].start, -2.5f);
  EXPECT_FLOAT_EQ(effect.keys[2].start, 4.0f);

  const DemoLightingTrack& light = e.lighting[0];
  ASSERT_EQ(light.tintTrack.keyCount, 1u);
  // Start 2 plus length 10.
  EXPECT_EQ(light.tintTrack.keys[0].end, 12);
  EXPECT_EQ(light.tintTrack.keys[0].mode, 2);
  ASSERT_EQ(light.fogTrack.keyCount, 1u);
  // The last of the key's eleven values, so the whole row list has arrived.
  EXPECT_EQ(light.fogTrack.keys[0].rows[10], 11);
  ASSERT_EQ(light.pointLightCount, 2u);
  EXPECT_EQ(light.pointLightOverride[0], 1);  // black: never evaluated
  EXPECT_EQ(light.pointLightOverride[1], 0);
  EXPECT_FLOAT_EQ(light.pointLights[0].scale, 0.5f);
  EXPECT_FLOAT_EQ(light.pointLights[0].range, 1000.0f);
  EXPECT_EQ(light.pointLights[1].keys[0].positionRows[2], 6);
  EXPECT_EQ(light.spotLightCount, 1u);
  EXPECT_FLOAT_EQ(light.spotLights[0].outerAngle, 60.0f);

  ASSERT_EQ(e.cameraCount, 1u);
  EXPECT_FLOAT_EQ(e.cameras[0].channels[1], 1.0f);
  EXPECT_FLOAT_EQ(e.cameras[0].channels[2], 0.0f);
  EXPECT_EQ(e.cameras[0].keys[0].rows[0], 1);
  EXPECT_EQ(e.cameras[0].keys[0].fadeFlag, 0);

  ASSERT_EQ(e.voiceCount, 1u);
  EXPECT_EQ(e.voices[0].voiceNumber, 3);
  EXPECT_EQ(e.voices[0].slot, 8);

  ASSERT_EQ(e.bgmCount, 1u);
  const DemoBgmTrack& bgm = e.bgms[0];
  // The file's time A of -5 is read as 0, whereas time B just below may end up negative.
  EXPECT_FLOAT_EQ(bgm.fadeInFrames, 0.0f);
  // Time B (2) is lowered by 4 for the key of no start and no length.
  EXPECT_FLOAT_EQ(bgm.fadeOutFrames, -2.0f);
  EXPECT_FLOAT_EQ(bgm.keys[0].fadeOutTime, 4.0f);
  // This key starts at 10 and lasts 5, which gives 15. The switch times also count from the start:
  // 10 + 1 = 11 and 10 + 3 = 13.
  EXPECT_FLOAT_EQ(bgm.keys[1].fadeOutTime, 15.0f);
  EXPECT_FLOAT_EQ(bgm.keys[1].switchTimeA, 11.0f);
  EXPECT_FLOAT_EQ(bgm.keys[1].switchTimeB, 13.0f);

  ASSERT_EQ(e.gimmickCount, 1u);
  EXPECT_EQ(e.gimmicks[0].kind, 0);
  EXPECT_EQ(e.gimmicks[0].keys[0].rowB, 2);
  ASSERT_EQ(e.distanceCount, 1u);
  EXPECT_EQ(e.distances[0].keys[0].rows[5], 6);
  EXPECT_FLOAT_EQ(e.distances[0].keys[0].end, 10.0f);

  ASSERT_EQ(e.curves.rowCount, 2u);
  EXPECT_FLOAT_EQ(GetCurveValue(1, &e.curves, 7.0f), 1.5f);

  FreeDemoSceneTables(&holder.entry);
  EXPECT_EQ(holder.allocator.LiveBlocks(), 0);
}

TEST(DemoSceneFile, ResourcesLinkToTheLastActorOfTheirSlot) {
  DemoEntryHolder holder;
  ASSERT_TRUE(holder.Read(FullScene()));
  DemoSceneEntry& e = holder.entry;
  EXPECT_EQ(e.actorResources[0].linkCode, -1);  // no actor holds slot 2 yet
  // The link code does not follow later changes to an actor: slots and keys have to be set first
  // and LinkDemoActorResources called afterwards. With both actors in slot 2, the key 55 of the
  // later one replaces the 21 of the first.
  e.actors[0].slot = 2;
  e.actors[1].slot = 2;
  e.actors[1].actorKey = 55;
  LinkDemoActorResources(&e);
  EXPECT_EQ(e.actorResources[0].linkCode, 55);
}

TEST(DemoSceneFile, Demo20OnBattlefield29TakesItsOwnPlacementAndDropsTheEighthEffect) {
  DemoSceneSpec spec = FullScene();
  spec.effects.clear();
  for (int32_t i = 0; i < 9; ++i) {
    datawriters::DemoEffectSpec effect;
    // Numbering the effects 0 to 8 shows which one is missing, not just that the count is lower.
    effect.number = i;
    spec.effects.push_back(effect);
  }
  DemoEntryHolder battlefield;
  ASSERT_TRUE(battlefield.Read(spec, 20, 29));
  EXPECT_FLOAT_EQ(battlefield.entry.placement.m[3][0], 58967.0f);
  EXPECT_FLOAT_EQ(battlefield.entry.placement.m[3][1], 3002.0f);
  EXPECT_FLOAT_EQ(battlefield.entry.placement.m[3][2], 64528.0f);
  ASSERT_EQ(battlefield.entry.effectCount, 8u);
  EXPECT_EQ(battlefield.entry.effects[6].effectNumber, 6);
  // Place 7 holds number 8: effect 7 was dropped and the one after it moved up.
  EXPECT_EQ(battlefield.entry.effects[7].effectNumber, 8);

  // Each pair matches only one half of the condition, so neither the demo nor the battlefield
  // alone may bring on the special case.
  for (const auto& [demo, field] : {std::pair{20, int16_t{28}}, std::pair{19, int16_t{29}}}) {
    DemoEntryHolder other;
    ASSERT_TRUE(other.Read(spec, demo, field));
    EXPECT_FLOAT_EQ(other.entry.placement.m[3][0], 100.0f);
    EXPECT_EQ(other.entry.effectCount, 9u);
  }
}

TEST(DemoSceneFile, APartialKeyAtTheEndOfAListIsDropped) {
  DemoSceneSpec spec = FullScene();
  // The extra bytes are fewer than a whole key, so the number of keys has to be rounded down. The
  // counts below are the ones the unchanged scene gives.
  spec.keyListTail = 5;
  DemoEntryHolder holder;
  ASSERT_TRUE(holder.Read(spec));
  EXPECT_EQ(holder.entry.cameraMotions[0].keyCount, 2u);
  EXPECT_EQ(holder.entry.actors[0].keyCount, 1u);
  EXPECT_EQ(holder.entry.effects[0].keyCount, 3u);
  EXPECT_EQ(holder.entry.lighting[0].pointLights[1].keyCount, 1u);
  EXPECT_EQ(holder.entry.cameras[0].keyCount, 1u);
  EXPECT_EQ(holder.entry.distances[0].keyCount, 1u);
}

TEST(DemoSceneFile, ALightingBlobOfNineEntriesHasNoLaterSubTracks) {
  DemoSceneSpec spec = FullScene();
  // Sub-track 7 is given a key here and sub-track 8 has one from FullScene, so the zero counts
  // below come from the shorter entry table and not from empty lists.
  spec.lighting.subTracks[7] = {{0, 3, {1, 2, 3}}};
  spec.lighting.entryCount = 9;
  DemoEntryHolder holder;
  ASSERT_TRUE(holder.Read(spec));
  EXPECT_EQ(holder.entry.lighting[0].vectorFTrack.keyCount, 0u);
  EXPECT_EQ(holder.entry.lighting[0].fogTrack.keyCount, 0u);
  EXPECT_EQ(holder.entry.lighting[0].pointLightCount, 2u);
}

TEST(DemoSceneFile, ARefusedBlockLeavesItsTableEmptyAndTheRestIsRead) {
  const std::vector<uint8_t> file = datawriters::BuildDemoSceneFile(FullScene());
  int32_t allocations = 0;
  {
    DemoEntryHolder all;
    ASSERT_TRUE(all.Read(file));
    // An undisturbed read shows how many blocks there are, so the loop can refuse each one in
    // turn. It counts from 1, as RefuseAllocation does.
    allocations = static_cast<int32_t>(all.allocator.Tags().size());
  }
  for (int32_t k = 1; k <= allocations; ++k) {
    SCOPED_TRACE(k);
    DemoEntryHolder holder;
    holder.allocator.RefuseAllocation(k);
    // Only the curve table, which cannot be built without its block, fails
    // the read.
    const bool read = holder.Read(file);
    // Either result is allowed, depending on which block was refused, but a read that succeeds
    // must have its curves complete.
    if (read) {
      EXPECT_EQ(holder.entry.curves.rowCount, 2u);
    }
    // Freeing has to work on a partly filled entry, and also after a read that failed.
    FreeDemoSceneTables(&holder.entry);
    EXPECT_EQ(holder.allocator.LiveBlocks(), 0);
  }
  DemoEntryHolder first;
  first.allocator.RefuseAllocation(1);
  ASSERT_TRUE(first.Read(file));
  // The first block belongs to the view placements. The count drops to 0 together with the null
  // pointer, so loops over the count never touch it.
  EXPECT_EQ(first.entry.viewPlacements, nullptr);
  EXPECT_EQ(first.entry.viewPlacementCount, 0u);
  EXPECT_EQ(first.entry.actorCount, 2u);
}

struct BrokenCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*edit)(std::vector<uint8_t>* file);
};

// Each edit damages one place in an otherwise good file. Fifteen sub-files need 4 + 15 * 8 = 124
// bytes before their data, so 60 bytes end inside the table. The curves are sub-file 14, so a
// count of fourteen leaves them out.
const BrokenCase kBrokenCases[] = {
    {"empty", [](std::vector<uint8_t>* f) { f->clear(); }},
    {"count word only", [](std::vector<uint8_t>* f) { f->resize(4); }},
    {"cut inside the sub-file table", [](std::vector<uint8_t>* f) { f->resize(60); }},
    {"cut inside the last sub-file", [](std::vector<uint8_t>* f) { f->resize(f->size() - 3); }},
    {"fourteen sub-files", [](std::vector<uint8_t>* f) { PutWord(f, 0, 14); }},
    {"sub-file count past the file", [](std::vector<uint8_t>* f) { PutWord(f, 0, 0x10000000); }},
    {"header of 35 bytes", [](std::vector<uint8_t>* f) { PutWord(f, 8, 35); }},
    {"actor item count past the sub-file",
     [](std::vector<uint8_t>* f) { PutWord(f, SubFileAt(*f, 3), 0xFFFFFFF0u); }},
    {"actor item offset past the sub-file",
     [](std::vector<uint8_t>* f) { PutWord(f, SubFileAt(*f, 3) + 4, 0x7FFFFFF0u); }},
    {"actor blob entry past the blob",
     [](std::vector<uint8_t>* f) {
       // Item offsets count from the start of their sub-file, so the blob's place in the file is
       // the sum of the two.
       const uint32_t blob = SubFileAt(*f, 3) + Word(*f, SubFileAt(*f, 3) + 4);
       // The blob has a table of its own laid out like the file's: a count, then pairs of offset
       // and size, which puts entry 1's offset at byte 12. Added to a size in 32 bits, this offset
       // would wrap round to a small number, so the range check must not rely on such a sum.
       PutWord(f, blob + 12, 0xFFFFFFFFu);  // entry 1's offset
     }},
    {"actor parameter block too short",
     [](std::vector<uint8_t>* f) {
       const uint32_t blob = SubFileAt(*f, 3) + Word(*f, SubFileAt(*f, 3) + 4);
       PutWord(f, blob + 8, 43);  // entry 0's size
     }},
    {"lighting entry past the blob", [](std::vector<uint8_t>* f) { PutWord(f, SubFileAt(*f, 8) + 4 + 7 * 8, 0x40000000u); }},
    {"camera motion sub-file of three bytes", [](std::vector<uint8_t>* f) { PutWord(f, 8 + 2 * 8, 3); }},
    {"curve rows past the curve table", [](std::vector<uint8_t>* f) { PutWord(f, SubFileAt(*f, 14), 0x00FFFFFFu); }},
};

TEST(DemoSceneFile, BrokenFilesAreRefusedAndLeaveNothingBehind) {
  const std::vector<uint8_t> good = datawriters::BuildDemoSceneFile(FullScene());
  for (const BrokenCase& c : kBrokenCases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a new copy, so the damage does not add up.
    std::vector<uint8_t> file = good;
    c.edit(&file);
    DemoEntryHolder holder;
    EXPECT_FALSE(holder.Read(file));
    EXPECT_EQ(holder.entry.actors, nullptr);
    EXPECT_EQ(holder.entry.actorCount, 0u);
    EXPECT_EQ(holder.entry.curves.rowCount, 0u);
    // FreeDemoSceneTables is not called here: a refused read has to give back by itself whatever
    // it had allocated.
    EXPECT_EQ(holder.allocator.LiveBlocks(), 0);
  }
}

TEST(DemoSceneFile, EveryCutOfAFileIsReadOrRefusedCleanly) {
  const std::vector<uint8_t> good = datawriters::BuildDemoSceneFile(FullScene());
  // Stops one byte short of the full file. Even that cut must be refused, because the last
  // sub-file reaches to the end of the file.
  for (size_t size = 0; size < good.size(); ++size) {
    std::vector<uint8_t> file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    DemoEntryHolder holder;
    EXPECT_FALSE(holder.Read(file)) << size;
    EXPECT_EQ(holder.allocator.LiveBlocks(), 0) << size;
  }
}

class DemoSceneArchiveTest : public ArchiveFixture {
 protected:
  // The request count is global and would otherwise carry over into later tests if a load had not
  // brought it to 0.
  void TearDown() override { DemoResourcesRequested.store(0); }
  // Call this only after all files have been added: it writes the archive from writer_ and then
  // opens the file system on it.
  void Start() {
    ASSERT_TRUE(WriteArchive(writer_));
    ASSERT_TRUE(InitFileSystem());
  }
  datawriters::LinkDataArchiveWriter writer_;
};

TEST_F(DemoSceneArchiveTest, TheSceneAndItsLightFileAreReadByDemoId) {
  const std::vector<uint8_t> light = MixedBytes(700, 9);
  // Demo 3 gets a scene and a light file, demo 4 a scene only, and demo 5 nothing.
  writer_.AddStored(kDemoSceneFileBaseId + 3, datawriters::BuildDemoSceneFile(FullScene()))
      .AddStored(kDemoLightFileBaseId + 3, light)
      .AddStored(kDemoSceneFileBaseId + 4, datawriters::BuildDemoSceneFile(FullScene()));
  Start();
  GetBattleRequest()->stageId = 29;
  DemoResourcesRequested.store(6);
  DemoEventTable table;
  for (DemoEventRow& row : table.rows) row.values[2] = 1;
  DemoEventScene scene;
  scene.eventTable = &table;
  gDemoEventScene = &scene;

  DemoEntryHolder holder;
  ASSERT_TRUE(LoadDemoSceneFile(&holder.entry, 3));
  // The load has to bring the outstanding request count from 6 down to 0.
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
  EXPECT_EQ(holder.entry.actorCount, 2u);
  ASSERT_NE(holder.entry.lightBlock, nullptr);
  ASSERT_EQ(holder.entry.lightBlockSize, light.size());
  EXPECT_EQ(std::memcmp(holder.entry.lightBlock, light.data(), light.size()), 0);

  // Without a light file the views keep the stage's lights.
  DemoEntryHolder unlit;
  ASSERT_TRUE(LoadDemoSceneFile(&unlit.entry, 4));
  EXPECT_EQ(unlit.entry.lightBlock, nullptr);

  DemoEntryHolder missing;
  // Demo 5 simply has no file stored, which must end in a plain false, as must the ids 27 and -1.
  EXPECT_FALSE(LoadDemoSceneFile(&missing.entry, 5));
  EXPECT_FALSE(LoadDemoSceneFile(&missing.entry, 27));
  EXPECT_FALSE(LoadDemoSceneFile(&missing.entry, -1));
  EXPECT_EQ(missing.allocator.LiveBlocks(), 0);
  InitBattleRequest(GetBattleRequest());
  // The global points at a local of this test, so it is cleared before that scene goes out of
  // scope.
  gDemoEventScene = nullptr;
}

}  // namespace
