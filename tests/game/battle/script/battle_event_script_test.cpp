// The event script's load: the groups and events of a script the battle
// files writer made, which events the load would post by phase and by the
// block's flag, and a table of damaged scripts that leave the block empty.

#include "game/battle/script/battle_event_script.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/le_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using datawriters::EventScriptEventSpec;

// Builds an event with `records` entries in list 0, the second word of each being its position,
// and one entry of kind 130 in list 1. Even an event with no list 0 records therefore has a list
// 1, and the fixed 130 lets a test recognise that list by its content.
EventScriptEventSpec ScriptEvent(int32_t id, uint32_t flag, int32_t records) {
  EventScriptEventSpec event;
  event.eventId = id;
  event.flagWord = flag;
  for (int32_t r = 0; r < records; ++r) event.list0.push_back({0, r});
  event.list1.push_back({130});
  return event;
}

// Groups 1, 3 and 4 stay empty, so a loader has to cope with gaps between filled groups. The ids
// lie on both sides of 9000, where the skip flag divides them: 100 and 6500 below, 9500 and 10000
// above. The last event has no list 0 records, which is valid.
Bytes SampleScript() {
  std::array<std::vector<EventScriptEventSpec>, 6> groups;
  groups[0] = {ScriptEvent(100, 0, 2), ScriptEvent(9500, 1, 1)};
  groups[2] = {ScriptEvent(6500, 2, 3)};
  groups[5] = {ScriptEvent(10000, 0x40000003u, 0)};
  return datawriters::BuildEventScript(groups);
}

// Collects the ids in the order ForEachEventToPost visits them. The tests compare whole vectors,
// so they check the posting order as well as the selection.
std::vector<int32_t> PostedIds(const BattleEventBlock& block) {
  std::vector<int32_t> ids;
  ForEachEventToPost(block, [&](uint32_t, const BattleEvent& event) { ids.push_back(event.eventId); });
  return ids;
}

TEST(EventScriptTest, AValidScriptKeepsItsGroupsAndResolvesItsOffsetsInside) {
  const Bytes script = SampleScript();
  BattleEventBlock block;
  ASSERT_TRUE(LoadEventScript(&block, script.data(), uint32_t(script.size())));
  EXPECT_EQ(block.groupCounts[0], 2);
  EXPECT_EQ(block.groupCounts[1], 0);
  EXPECT_EQ(block.groupCounts[2], 1);
  BattleEvent event;
  uint32_t offset = 0;
  ASSERT_TRUE(GetScriptEvent(block, 2, 0, &event, &offset));
  EXPECT_EQ(event.eventId, 6500);
  EXPECT_EQ(event.flagWord, 2u);
  // The event's own header takes 48 bytes and a list 0 record takes 8. With three records, list 1
  // starts at 48 + 24 = 72 bytes behind the event.
  EXPECT_EQ(event.listCount0, 3);
  // The lists' first records lie behind the header, list 1 after list 0.
  EXPECT_EQ(event.list0, offset + 48);
  EXPECT_EQ(event.list1, offset + 48 + 3 * 8);
  const uint8_t* record = ResolveScriptOffset(block, event.list1, 4);
  ASSERT_NE(record, nullptr);
  int32_t kind = 0;
  std::memcpy(&kind, record, 4);
  EXPECT_EQ(kind, 130);
  EXPECT_EQ(event.conditions, 0u);
  // Group 2 holds a single event, so index 1 is already past it. Groups run from 0 to 5, which
  // makes 6 and -1 the nearest wrong numbers.
  EXPECT_FALSE(GetScriptEvent(block, 2, 1, &event));
  EXPECT_FALSE(GetScriptEvent(block, 6, 0, &event));
  EXPECT_FALSE(GetScriptEvent(block, -1, 0, &event));
  // Offset 0 means that there is nothing to point to, so it resolves to null. Four bytes from size
  // - 3 would end one byte past the script, so the length counts in the check and not just the
  // start.
  EXPECT_EQ(ResolveScriptOffset(block, 0, 4), nullptr);
  EXPECT_EQ(ResolveScriptOffset(block, uint32_t(script.size()) - 3, 4), nullptr);
  ClearEventScript(&block);
  EXPECT_FALSE(GetScriptEvent(block, 0, 0, &event));
}

TEST(EventScriptTest, TheEventsToPostAreGroupZerosAndThePhasesWithoutLowIdsWhileFlagged) {
  const Bytes script = SampleScript();
  struct Case {
    const char* name;
    int32_t phase;
    uint32_t flags;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"phase 0: group 0 only", 0, 0, {100, 9500}},
      {"phase 2 adds its group", 2, 0, {100, 9500, 6500}},
      {"phase 5", 5, 0, {100, 9500, 10000}},
      {"flag 0x10 skips ids under 9000", 2, kEventFlagSkipLowScriptEvents, {9500}},
      {"a phase out of range adds nothing", 7, 0, {100, 9500}},
  };
  // Phase and flag word are set before the load and read by the posting walk after it, so
  // LoadEventScript must leave both as it found them. In the flagged case 100 and 6500 fall below
  // 9000 and only 9500 remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventBlock block;
    block.phase = c.phase;
    block.flagWord = c.flags;
    ASSERT_TRUE(LoadEventScript(&block, script.data(), uint32_t(script.size())));
    EXPECT_EQ(PostedIds(block), c.ids);
  }
}

TEST(EventScriptTest, DamagedScriptsAreRefusedAndLeaveNoScript) {
  const Bytes valid = SampleScript();
  uint32_t firstEvent = 0;
  // The script header is 48 bytes: six group counts from byte 0, then six table offsets from byte
  // 24. Group 0's table follows directly, so the word at 48 is the offset of its first event. The
  // cases below use it to reach that event's fields.
  std::memcpy(&firstEvent, valid.data() + 48, 4);
  struct Case {
    const char* name;
    uint32_t at;  // word to overwrite (-1: cut the script to `value` bytes)
    uint32_t value;
  };
  // Within an event, the flag word is at 0, the condition offsets at 24 and 28, list 0's count and
  // offset at 32 and 36, and list 1's at 40 and 44. An event placed at size - 40 starts inside the
  // script, but its 48 bytes run 8 past the end.
  const Case cases[] = {
      {"shorter than the header", 0xFFFFFFFFu, 47},
      {"cut inside the last event", 0xFFFFFFFFu, uint32_t(valid.size()) - 1},
      {"negative count", 0, 0xFFFFFFFFu},
      {"count past the tables", 0, 0x40000000u},
      {"table inside the header", 24, 8},
      {"table past the end", 24, 0xFFFFFFF0u},
      {"event offset past the end", 48, uint32_t(valid.size()) - 40},
      {"event offset in the header", 48, 4},
      {"condition offset past the end", firstEvent + 24, uint32_t(valid.size())},
      {"second condition inside the header", firstEvent + 28, 12},
      {"list count too large", firstEvent + 32, 0x10000000u},
      {"negative list count", firstEvent + 40, 0x80000000u},
      {"records without a first record", firstEvent + 36, 0},
      {"list past the end", firstEvent + 44, 0xFFFFFFFCu},
      // The runner would free a "posted" event that lies in the script, or
      // index past the 1,536 flags of a set.
      {"flag word of a posted event", firstEvent, 0x80000000u},
      {"flag number past the sets", firstEvent, 1536},
      {"flag number past set B", firstEvent, 0x40000000u | 1536},
      {"largest flag number", firstEvent, 0xBFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes script = valid;
    if (c.at == 0xFFFFFFFFu) {
      script.resize(c.value);
    } else {
      datawriters::PutLe(&script, c.at, c.value, 4);
    }
    BattleEventBlock block;
    // The block first takes the valid script, so a refused load has something to drop. Keeping the
    // earlier script would fail the null check and still post its events.
    ASSERT_TRUE(LoadEventScript(&block, valid.data(), uint32_t(valid.size())));
    EXPECT_FALSE(LoadEventScript(&block, script.data(), uint32_t(script.size())));
    EXPECT_EQ(block.script, nullptr);
    EXPECT_TRUE(PostedIds(block).empty());
  }
  // The last flag of either set is a flag like any other.
  for (uint32_t flagWord : {1535u, 0x40000000u | 1535u}) {
    Bytes script = valid;
    // Bit 0x40000000 picks the second set and the remaining bits are the flag number. A set has
    // 1,536 flags, so 1535 is accepted where 1536 was refused above.
    datawriters::PutLe(&script, firstEvent, flagWord, 4);
    BattleEventBlock kept;
    EXPECT_TRUE(LoadEventScript(&kept, script.data(), uint32_t(script.size()))) << flagWord;
  }
  BattleEventBlock block;
  EXPECT_FALSE(LoadEventScript(&block, nullptr, 100));
  // An empty script of six empty groups is valid.
  const Bytes empty = datawriters::BuildEventScript({});
  // The same block has just refused a null script, so this also shows that a refusal leaves it fit
  // for another load.
  EXPECT_TRUE(LoadEventScript(&block, empty.data(), uint32_t(empty.size())));
  EXPECT_TRUE(PostedIds(block).empty());
}

}  // namespace
