/*
 * Exercises the growth rules, the realm unlock merge and the list-screen queries on game state
 * built in an arena, while callbacks into the rest of the game are answered from one shared
 * struct, g_services. A test normally prepares records or flags, sets the answers or the random
 * seed, calls a rule, then reads back the live blocks, flags and recorded calls. The base SetUp
 * resets g_services and writes a linear experience curve, so derived fixtures and tests must make
 * their own settings after it. Further fixtures build on that base with weapon-type groups, realm
 * unlocks and battle slots.
 */
#include "game/data/state/growth_rules.h"

// Sections: the recording services and the fixture, level-ups, skills,
// the realm unlock merge, list-screen queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// ============================================ recording services, fixture

struct GrowthServices {
  // The plain members are answers that a test chooses before calling a rule; the vectors log what
  // the rule asked for or reported, in call order.
  int32_t runningMode = kRunningModeNone;
  uint32_t gameModeFlags = 0;
  bool haveRequest = false;
  BattleRequestView request{};
  // One list per side, handed out by pointer, so a notice queued by the rules can be read here
  // directly.
  NoticeEntry notices[kNoticeSides][kNoticeListEntries];
  std::vector<int32_t> shown;
  bool bgmAvailable = false;
  std::vector<int32_t> bgmAsked;
  bool haveAchievementBlock = true;
  // Both an answer and a result: the rules read it through the hook and overwrite it through the
  // same hook, while activeWrites keeps the sequence of writes.
  uint8_t active = 1;
  std::vector<uint8_t> activeWrites;
  std::vector<std::pair<int32_t, uint8_t>> events;  // event, active flag then
};
// Global because the installed lambdas capture nothing and have no other way to reach the test's
// settings.
GrowthServices g_services;

// The first lambda indexes by side without a range check, so a rule has to turn down a side
// outside the list before it asks for the entries.
const NoticeListHook kNoticeHook = {
    [](int32_t side) -> NoticeEntry* { return g_services.notices[side]; },
    [](int32_t side) { g_services.shown.push_back(side); },
};
// The getter answers -1 when there is no achievement block, which keeps that case apart from a
// block whose flag is 0.
const AchievementActiveHook kActiveHook = {
    []() -> int32_t { return g_services.haveAchievementBlock ? g_services.active : -1; },
    [](uint8_t active) {
      g_services.active = active;
      g_services.activeWrites.push_back(active);
    },
};

// Replaces the whole of g_services, so answers set before this call are lost. Tests that loop over
// cases can call it again to start each case with empty logs and free notice lists.
void InstallServices(StateServices& services) {
  g_services = GrowthServices{};
  // Entries must be marked free by hand: the reset leaves kind 0, which counts as taken, as the
  // full-list test shows by filling a list with zeros.
  for (auto& list : g_services.notices) {
    for (NoticeEntry& entry : list) entry = {kNoticeFree, 0, 0, 0};
  }
  services.runningMode = [] { return g_services.runningMode; };
  // Answers true if at least one bit of the first mask is set in the chosen flags; the second mask
  // is ignored here.
  services.gameModeFlags = [](uint32_t mask1, uint32_t) { return (g_services.gameModeFlags & mask1) != 0; };
  // The view is filled only when a request exists; otherwise the caller's struct stays as it was
  // and the false result is the sole signal.
  services.battleRequest = [](BattleRequestView* view) {
    if (g_services.haveRequest) *view = g_services.request;
    return g_services.haveRequest;
  };
  services.noticeList = kNoticeHook;
  services.bgmTrack = [](int32_t track) {
    // Logged before answering, so a test can tell a locked track from one for which the manager
    // was not asked at all.
    g_services.bgmAsked.push_back(track);
    return g_services.bgmAvailable;
  };
  services.achievementActive = kActiveHook;
  // Stores the active flag as it is at the moment of the report, which lets the merge tests prove
  // that reports fell inside the switched-off stretch.
  services.achievement = [](int32_t event) { g_services.events.emplace_back(event, g_services.active); };
}

// The whole game state on its own arena, with thresholds of 100 per level.
class GrowthRulesTest : public GameStateArenaTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp would only return from that function; this wrapper
    // also stops here, before the state is used.
    ASSERT_NO_FATAL_FAILURE(GameStateArenaTest::SetUp());
    ASSERT_TRUE(InitGameState());
    InstallServices(*services_);
    // Linear thresholds keep the sums easy: level 10 starts at 1,000 and level 11 needs 1,100.
    GrowthCurveBlock* curve = GetGrowthCurveBlock();
    for (int32_t level = 0; level < kGrowthCurveLevels; ++level) {
      curve->thresholds[level] = static_cast<uint32_t>(level) * 100;
    }
  }
  void TearDown() override { GameStateArenaTest::TearDown(); }

  static GrowthRecord* Growth(int32_t id) { return GetGrowthRecord(GetGrowthTable(), id); }
  static SkillRecord* Skill(int32_t n) { return GetSkillRecord(GetSkillTable(), n); }
  static GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }
  static OfficerStateBlock* Officer(int32_t n) {
    return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), n));
  }

  // Growth record `id` as the load leaves it (its index is its officer) at
  // `level` with the experience of that level, growth values 100, 200, 300,
  // percentages 50 and their caps 100. Master word 11 holds an unrelated
  // officer: it is not the owner.
  static GrowthRecord* PrepareGrowth(int32_t id, int32_t level, int32_t type) {
    GrowthRecord* record = Growth(id);
    record->index = id;
    record->word11 = 1999;
    // The cast keeps -1 negative, so a test can pass a type that matches none of the known ones.
    record->growthType = static_cast<int8_t>(type);
    for (uint8_t& cap : record->byteGroup) cap = 100;
    GrowthLiveBlock* live = GetGrowthLiveBlock(record);
    // Level and experience are set together so the record sits exactly on its own threshold. From
    // level 10 with 1,000, a gain of 99 changes no level and a gain of 100 gives exactly one.
    SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, level);
    SetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE, level * 100);
    for (int32_t i = 0; i < 3; ++i) SetGrowthLiveField(live, GROWTH_LIVE_VALUE, 100 * (i + 1), i);
    for (int32_t i = 0; i < 4; ++i) SetGrowthLiveField(live, GROWTH_LIVE_PERCENT, 50, i);
    return record;
  }
  static int32_t Value(const GrowthRecord* record, int32_t i) {
    return GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_VALUE, i);
  }
  static int32_t Level(const GrowthRecord* record) {
    return GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_LEVEL);
  }
  static int32_t Experience(const GrowthRecord* record) {
    return GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_EXPERIENCE);
  }

  // A seed whose first roll (mod 100) is `roll`.
  static uint32_t SeedForRoll(int32_t roll) {
    // Tries seeds upward from 1 until one gives the wanted roll, so `roll` must lie in 0..99 or
    // the loop does not end. The search leaves the generator one step past the returned seed;
    // callers have to set the seed again before the rule runs.
    for (uint32_t seed = 1;; ++seed) {
      SetRandomSeed(seed);
      if (static_cast<int32_t>(NextRandom() % 100) == roll) return seed;
    }
  }
  // The generator's state after `steps` steps from `seed`.
  static uint32_t SeedAfter(uint32_t seed, int32_t steps) {
    // Replays the steps on the shared generator itself, so the state it had before the call is
    // gone afterwards.
    SetRandomSeed(seed);
    for (int32_t i = 0; i < steps; ++i) NextRandom();
    return GetRandomSeed();
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it can be
  // dereferenced in both and in the test body.
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// ================================================================ level-ups

TEST_F(GrowthRulesTest, OneGainCrossingThreeThresholds) {
  constexpr uint32_t kSeed = 0x2468ace;
  GrowthRecord* record = PrepareGrowth(3, 10, 1);
  SetRandomSeed(kSeed);
  EXPECT_EQ(AddGrowthExperience(record, 399), 3);  // 1,399 reaches 1,100..1,300
  EXPECT_EQ(Level(record), 13);
  EXPECT_EQ(Experience(record), 1399);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(kSeed, 3)) << "one roll per level";
  // Which value gets the extra 3 depends on the roll, so each value is only checked for 12 (3
  // levels of 4) plus a multiple of 3, and the sum settles the rest. Rolls picking values 0, 0 and
  // 2 would give rises of 18, 12 and 15, with extras of 6 + 0 + 3 = 9.
  int32_t extra = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t raised = Value(record, i) - 100 * (i + 1);
    EXPECT_GE(raised, 12) << "value " << i;
    EXPECT_EQ((raised - 12) % 3, 0) << "value " << i;
    extra += raised - 12;
  }
  EXPECT_EQ(extra, 9) << "3 more for one value per level";
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_PERCENT, i), 62)
        << "4 toward the cap per level";
  }
}

TEST_F(GrowthRulesTest, RollPicksTheValueByGrowthType) {
  struct Case {
    int32_t type;
    int32_t roll;
    int32_t picked;  // -1: none
  };
  // The rolls sit on both sides of each boundary. Type 0 splits 100 rolls as 30/50/20 over the
  // three values, type 1 as 30/20/50 and type 2 as 34/33/33; types 3 and -1 favour no value.
  constexpr Case kCases[] = {
      {0, 0, 0},  {0, 29, 0}, {0, 30, 1},  {0, 79, 1}, {0, 80, 2}, {0, 99, 2},
      {1, 29, 0}, {1, 30, 1}, {1, 49, 1},  {1, 50, 2},
      {2, 33, 0}, {2, 34, 1}, {2, 66, 1},  {2, 67, 2},
      {3, 0, -1}, {-1, 50, -1},
  };
  for (const Case& c : kCases) {
    GrowthRecord* record = PrepareGrowth(7, 0, c.type);
    const uint32_t seed = SeedForRoll(c.roll);
    SetRandomSeed(seed);
    ASSERT_EQ(AddGrowthExperience(record, 100), 1);
    EXPECT_EQ(GetRandomSeed(), SeedAfter(seed, 1)) << "type " << c.type;
    for (int32_t i = 0; i < 3; ++i) {
      // A level gives 4 to all three values and 3 more to the picked one. For type 0 with roll 30,
      // the values 100, 200 and 300 become 104, 207 and 304.
      EXPECT_EQ(Value(record, i), 100 * (i + 1) + (i == c.picked ? 7 : 4))
          << "type " << c.type << ", roll " << c.roll << ", value " << i;
    }
  }
}

TEST_F(GrowthRulesTest, GrowthValuesStopAt1000) {
  struct Case {
    int32_t roll;
    int32_t before[3];
    int32_t after[3];
  };
  // Roll 0 picks the first value and roll 50 the second. In the second case 994 + 7 and 997 + 4
  // both make 1,001 and are held at 1,000; in the third, 993 + 7 lands on 1,000 exactly and the
  // value already at 1,000 stays there.
  constexpr Case kCases[] = {
      {0, {996, 994, 993}, {1000, 998, 997}},
      {0, {994, 997, 0}, {1000, 1000, 4}},
      {50, {990, 993, 1000}, {994, 1000, 1000}},
  };
  for (const Case& c : kCases) {
    GrowthRecord* record = PrepareGrowth(8, 20, 0);
    GrowthLiveBlock* live = GetGrowthLiveBlock(record);
    for (int32_t i = 0; i < 3; ++i) SetGrowthLiveField(live, GROWTH_LIVE_VALUE, c.before[i], i);
    SetRandomSeed(SeedForRoll(c.roll));
    ASSERT_EQ(AddGrowthExperience(record, 100), 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Value(record, i), c.after[i]) << "value " << i;
  }
}

// Each level takes every percentage up to 4 closer to its cap, the master
// byte of the same number; a rise past 100 is not stored.
TEST_F(GrowthRulesTest, PercentagesRiseTowardTheirMasterCaps) {
  struct Case {
    const char* what;
    uint8_t cap;
    uint8_t before;
    int32_t levels;
    uint8_t after;
  };
  // The limit of 4 holds for rises only: 58 under a cap of 60 gains 2, but 30 over a cap of 20
  // drops by 10 in a single level. With cap 200, 98 + 4 would be 102, so the old 98 is kept and
  // not trimmed to 100.
  constexpr Case kCases[] = {
      {"by 4 a level", 100, 50, 2, 58},
      {"up to the cap", 60, 58, 1, 60},
      {"held at the cap", 60, 60, 3, 60},
      {"to 100 exactly", 100, 97, 1, 100},
      {"past 100 is not stored", 200, 98, 1, 98},
      {"a cap below the value", 20, 30, 1, 20},
      {"no cap", 0, 10, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    GrowthRecord* record = PrepareGrowth(8, 20, 0);
    GrowthLiveBlock* live = GetGrowthLiveBlock(record);
    for (int32_t i = 0; i < 4; ++i) {
      // Percentage 2 gets its own cap of 100 in each case, which shows that a percentage follows
      // the cap of its own number. With the others capped at 20, they fall from 30 to 20 while
      // this one rises to 34.
      record->byteGroup[i] = static_cast<uint8_t>(i == 2 ? 100 : c.cap);
      live->percentages[i] = c.before;
    }
    ASSERT_EQ(AddGrowthExperience(record, 100 * c.levels), c.levels);
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t expected = i == 2 ? std::min(c.before + 4 * c.levels, 100) : c.after;
      EXPECT_EQ(live->percentages[i], expected) << "percentage " << i;
    }
  }
}

TEST_F(GrowthRulesTest, LevelAndExperienceStayInTheirRanges) {
  struct Case {
    const char* name;
    int32_t level;
    uint32_t experience;
    int32_t gain;
    int32_t gained;
    int32_t levelAfter;
    int32_t experienceAfter;
  };
  // The sum must not wrap: 9,700 + INT32_MAX ends at 999,999. The cap is applied to the stored
  // amount before the gain, so 1,200,000 with -1 gives 999,998 and not 999,999. A loss lowers
  // experience alone: level 5 stays 5 at 0 experience. A stored level above 98 is brought down to
  // 98 even though no level is gained.
  constexpr Case kCases[] = {
      {"to the top at once", 0, 0, 9700, 97, 97, 9700},
      {"level 97 takes only 98", 97, 9700, INT32_MAX, 1, 98, 999999},
      {"level 98 never rises", 98, 9800, 5000, 0, 98, 14800},
      {"experience still grows at 98", 98, 999000, 2000, 0, 98, 999999},
      {"stored level above 98", 120, 9800, 100, 0, 98, 9900},
      {"stored experience above the cap", 98, 1200000, 0, 0, 98, 999999},
      {"a loss stops at 0", 5, 500, -1000, 0, 5, 0},
      {"a loss from the cap", 98, 1200000, -1, 0, 98, 999998},
      {"below the next threshold", 5, 500, 99, 0, 5, 599},
  };
  for (const Case& c : kCases) {
    GrowthRecord* record = PrepareGrowth(9, 0, 0);
    // Written straight into the live block so that the start values, including level 120 and
    // 1,200,000 experience, are stored exactly as the table gives them.
    record->live.level = static_cast<uint8_t>(c.level);
    record->live.experience = c.experience;
    EXPECT_EQ(AddGrowthExperience(record, c.gain), c.gained) << c.name;
    EXPECT_EQ(record->live.level, c.levelAfter) << c.name;
    EXPECT_EQ(record->live.experience, static_cast<uint32_t>(c.experienceAfter)) << c.name;
  }
}

TEST_F(GrowthRulesTest, WithoutCurveOrRecordNoLevelIsTaken) {
  EXPECT_EQ(AddGrowthExperience(nullptr, 100), 0);
  // Ids 100 and -1 fall just outside the accepted range; 99 below is still inside it and gains a
  // level.
  EXPECT_EQ(AddGrowthExperienceById(100, 100), 0);
  EXPECT_EQ(AddGrowthExperienceById(-1, 100), 0);
  GrowthRecord* record = PrepareGrowth(99, 3, 0);
  EXPECT_EQ(AddGrowthExperienceById(99, 100), 1);
  // From here no threshold can be looked up. The gain is still stored, 400 + 5,000 = 5,400, but
  // the level stays at 4 and no random number is drawn.
  ReleaseGrowthCurveBlock();
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(AddGrowthExperience(record, 5000), 0);
  EXPECT_EQ(Level(record), 4);
  EXPECT_EQ(Experience(record), 5400);
  EXPECT_EQ(GetRandomSeed(), seed);
}

// =================================================================== skills

TEST_F(GrowthRulesTest, PersonalSkillAboveLevel48ForTheRightSide) {
  constexpr int32_t kOwner = 5;
  constexpr int32_t kSkill = 7;
  struct Case {
    const char* name;
    bool haveRequest;
    bool shared;
    // The entry position is crossed with the side: an owner in the second entry gets side 0, an
    // owner in the first gets side 1.
    int16_t entries[2];
    bool loaded;  // an unloaded record's index is -1: it has no owner
    int32_t levelBefore;
    bool learned;
    int32_t noticeSide;  // -1: none
  };
  // A shared battle needs the owner in both entries; holding just one still gives the level but
  // not the skill. Without a request the notice goes to side 1. Going from 47 to 48 is not enough,
  // since the skill needs a level above 48.
  constexpr Case kCases[] = {
      {"leads side 0", true, false, {9, kOwner}, true, 48, true, 0},
      {"leads both sides of a shared battle", true, true, {kOwner, kOwner}, true, 48, true, 0},
      {"leads side 0 of a shared battle alone", true, true, {9, kOwner}, true, 48, false, -1},
      {"leads side 1", true, false, {kOwner, 9}, true, 48, true, 1},
      {"no battle request", false, false, {0, 0}, true, 48, true, 1},
      {"level 48 only", true, false, {9, kOwner}, true, 47, false, -1},
      {"no owner", true, false, {9, -1}, false, 48, false, -1},
  };
  for (const Case& c : kCases) {
    // Clears the notices and the shown log of the previous case, which would otherwise count
    // towards this one.
    InstallServices(*services_);
    g_services.haveRequest = c.haveRequest;
    g_services.request = {c.shared, {c.entries[0], c.entries[1]}};
    // InstallServices does not touch the game state, so the skill learned in an earlier case has
    // to be taken back here.
    SetSkillLearned(Skill(kSkill), false);
    SetSkillField(Skill(kSkill), SKILL_NEW_MARK, 0);
    // Word 3 of a skill names the officer whose personal skill it is; the rule matches it with the
    // record's owner.
    SetSkillField(Skill(kSkill), SKILL_WORD, kOwner, 3);

    GrowthRecord* record = PrepareGrowth(kOwner, c.levelBefore, 0);
    // Has to follow PrepareGrowth, which sets the index to the record's id.
    if (!c.loaded) record->index = -1;
    EXPECT_EQ(AddGrowthExperience(record, 100), 1) << c.name;
    EXPECT_EQ(Level(record), c.levelBefore + 1) << c.name;
    EXPECT_EQ(IsSkillLearned(Skill(kSkill)), c.learned) << c.name;
    EXPECT_EQ(GetSkillField(Skill(kSkill), SKILL_NEW_MARK), c.learned ? 1 : 0) << c.name;
    // Skill 0 names no officer; an owner-less record must not take it.
    EXPECT_FALSE(IsSkillLearned(Skill(0))) << c.name;
    for (int32_t side = 0; side < kNoticeSides; ++side) {
      const NoticeEntry& first = g_services.notices[side][0];
      if (side == c.noticeSide) {
        EXPECT_EQ(first.kind, kNoticeKindSkill) << c.name;
        EXPECT_EQ(first.value, kSkill) << c.name;
        EXPECT_EQ(first.arg0, 0) << c.name;
        EXPECT_EQ(first.arg1, -1) << c.name;
      } else {
        EXPECT_EQ(first.kind, kNoticeFree) << c.name << ", side " << side;
      }
    }
    // A learned skill asks for its side's list to be shown exactly once; a case without a notice
    // must not ask at all.
    const std::vector<int32_t> shown =
        c.noticeSide >= 0 ? std::vector<int32_t>{c.noticeSide} : std::vector<int32_t>{};
    EXPECT_EQ(g_services.shown, shown) << c.name;
  }
}

TEST_F(GrowthRulesTest, OwnerIsTheRecordsOwnIndex) {
  struct Case {
    int32_t index;
    int32_t expected;
  };
  // An index that is no valid officer number, here -1 or 2103, gives -1. Word 11 holds 9
  // throughout, so a result of 9 would mean the owner was read from the wrong field.
  constexpr Case kCases[] = {{5, 5}, {0, 0}, {99, 99}, {-1, -1}, {2103, -1}};
  for (const Case& c : kCases) {
    GrowthRecord* record = Growth(5);
    record->index = c.index;
    record->word11 = 9;
    EXPECT_EQ(GetGrowthOwnerOfficer(record), c.expected) << "index " << c.index;
  }
  EXPECT_EQ(GetGrowthOwnerOfficer(nullptr), -1);
}

TEST_F(GrowthRulesTest, PersonalSkillIsLearnedOnce) {
  g_services.haveRequest = true;
  g_services.request = {false, {9, 5}};
  SetSkillField(Skill(7), SKILL_WORD, 5, 3);
  GrowthRecord* record = PrepareGrowth(5, 48, 0);
  EXPECT_EQ(AddGrowthExperience(record, 100), 1);
  SetSkillField(Skill(7), SKILL_NEW_MARK, 0);  // the screen has shown it
  // Level 49 to 50 meets the level condition again, but the skill is already learned. The mark
  // cleared above must stay 0 and the second notice entry must stay free.
  EXPECT_EQ(AddGrowthExperience(record, 100), 1);
  EXPECT_TRUE(IsSkillLearned(Skill(7)));
  EXPECT_EQ(GetSkillField(Skill(7), SKILL_NEW_MARK), 0);
  EXPECT_EQ(g_services.notices[0][1].kind, kNoticeFree);
  EXPECT_EQ(g_services.shown.size(), 1u);
}

// Sets up weapon-type groups whose master skill is learned once the skills of all the group's
// types are. Type t has skill kFirstWeaponTypeSkill + t and group g has master kFirstMasterSkill +
// g.
class SkillGroupMasterTest : public GrowthRulesTest {
 protected:
  void SetUp() override {
    GrowthRulesTest::SetUp();
    // Group 0: types 0..3; group 2: types 4 and 5; type 77 lies beyond the
    // grouped types; groups 1 and 3 have no type among 0..76.
    WeaponTypeTable* types = GetWeaponTypeTable();
    for (int32_t t = 0; t <= 3; ++t) SetWeaponTypeGroup(GetWeaponTypeRecord(types, t), 0);
    for (int32_t t = 4; t <= 5; ++t) SetWeaponTypeGroup(GetWeaponTypeRecord(types, t), 2);
    SetWeaponTypeGroup(GetWeaponTypeRecord(types, 77), 1);
    // If type 77 were counted, group 1 would be complete with this skill and its master would be
    // learned; the tests expect that not to happen.
    SetSkillLearned(Skill(kFirstWeaponTypeSkill + 77), true);
  }
  // Both ends are included, so LearnTypes(3, 3) learns one type.
  static void LearnTypes(int32_t first, int32_t last) {
    for (int32_t t = first; t <= last; ++t) SetSkillLearned(Skill(kFirstWeaponTypeSkill + t), true);
  }
  static bool Master(int32_t group) { return IsSkillLearned(Skill(kFirstMasterSkill + group)); }
};

TEST_F(SkillGroupMasterTest, MasterLearnedOnceWhenEveryTypeIs) {
  LearnTypes(0, 2);
  CheckSkillGroupMasters(0);
  EXPECT_FALSE(Master(0)) << "type 3 is not learned";

  LearnTypes(3, 3);
  // Called twice in a row on purpose: the second run finds the master learned and must add neither
  // a notice nor another show request.
  CheckSkillGroupMasters(0);
  CheckSkillGroupMasters(0);
  EXPECT_TRUE(Master(0));
  EXPECT_EQ(GetSkillField(Skill(kFirstMasterSkill), SKILL_NEW_MARK), 1);
  EXPECT_FALSE(Master(1)) << "a group without types among 0..76";
  EXPECT_FALSE(Master(2));
  EXPECT_FALSE(Master(3)) << "a group without types";
  EXPECT_EQ(g_services.notices[0][0].kind, kNoticeKindSkill);
  EXPECT_EQ(g_services.notices[0][0].value, kFirstMasterSkill);
  EXPECT_EQ(g_services.notices[0][1].kind, kNoticeFree) << "learned once, noticed once";
  EXPECT_EQ(g_services.shown, std::vector<int32_t>{0});

  // The next master joins the list that is already shown.
  LearnTypes(4, 5);
  CheckSkillGroupMasters(0);
  EXPECT_TRUE(Master(2));
  EXPECT_EQ(g_services.notices[0][1].value, kFirstMasterSkill + 2);
  EXPECT_EQ(g_services.shown, std::vector<int32_t>{0});
}

TEST_F(SkillGroupMasterTest, MastersOfALevelUpGoToTheRecordsSide) {
  LearnTypes(0, 3);
  GrowthRecord* record = PrepareGrowth(30, 10, 0);  // no request: side 1
  // A gain of 0 takes no level, yet the master check still runs. That makes this call enough to
  // learn the master for types learned earlier.
  EXPECT_EQ(AddGrowthExperience(record, 0), 0);
  EXPECT_TRUE(Master(0));
  EXPECT_EQ(g_services.notices[1][0].value, kFirstMasterSkill);
  EXPECT_EQ(g_services.notices[0][0].kind, kNoticeFree);
}

TEST_F(SkillGroupMasterTest, SharedBattleLeaderAloneChecksNoMasters) {
  LearnTypes(0, 3);
  g_services.haveRequest = true;
  // The record's officer is in only one entry of a shared battle. The level is still taken, but
  // the master check is skipped although all types of group 0 are learned.
  g_services.request = {true, {9, 30}};
  GrowthRecord* record = PrepareGrowth(30, 10, 0);
  EXPECT_EQ(AddGrowthExperience(record, 100), 1);
  EXPECT_FALSE(Master(0));
}

TEST_F(SkillGroupMasterTest, FullOrMissingListLearnsWithoutNotice) {
  // Kind 0 is not kNoticeFree, so the list has no room left. Learning must not depend on the
  // notice: the master is still set, and the list is not asked to show.
  for (NoticeEntry& entry : g_services.notices[0]) entry.kind = 0;
  LearnTypes(0, 3);
  CheckSkillGroupMasters(0);
  EXPECT_TRUE(Master(0));
  EXPECT_TRUE(g_services.shown.empty());

  LearnTypes(4, 5);
  CheckSkillGroupMasters(2);  // no such side
  EXPECT_TRUE(Master(2));
  EXPECT_TRUE(g_services.shown.empty());
  EXPECT_FALSE(QueueSkillNotice(-1, 3));
  // With the hook emptied even the valid side 1 is refused, so the false result comes from the
  // missing list and not from the side number.
  services_->noticeList = {};
  EXPECT_FALSE(QueueSkillNotice(1, 3));
}

// ==================================================== the realm unlock merge

class MergeRealmUnlocksTest : public GrowthRulesTest {
 protected:
  // The realm player's officer; the flags given to it in SetUp are the source of the stratagem
  // set.
  static constexpr int32_t kOfficer = 12;

  void SetUp() override {
    GrowthRulesTest::SetUp();
    // Must come after the base SetUp, which resets the mode. The merge refuses to run in the other
    // modes tested.
    g_services.runningMode = kRunningModeRealm;
    RealmPlayerRecord* realm = GetRealmPlayerRecord();
    ASSERT_NE(realm, nullptr);
    // The flags sit mostly at the ends of their sets, such as 4943, 127, 99 and 255, so a copy
    // that stops one short would lose them.
    SetWeaponFlag(7, realm, true);
    SetWeaponFlag(4943, realm, true);
    SetEquipmentItemFlag(127, realm, true);
    SetValueBlockFlag(realm, 99, true);
    // Word 3 covers bits 96 to 127. Flag 99 is 0x8 there, and the mask fills 100 to 127, which the
    // merge must drop.
    realm->valueBits[3] |= 0xFFFFFFF0u;  // bits beyond the set's 100
    SetStatisticsFlag(realm, 255);
    SetRealmPlayerOfficer(realm, kOfficer);
    // The officer needs a person entry for its stratagems to be merged; one test sets it to -1 and
    // expects none.
    SetRootOfficerPerson(kOfficer, 100);
    SetOfficerFlag128(Officer(kOfficer), 0, true);
    SetOfficerFlag128(Officer(kOfficer), 127, true);
    SetForceSlotAchieved(39);
    RealmCalendarBlock* calendar = GetRealmCalendarBlock();
    ASSERT_NE(calendar, nullptr);
    const uint32_t words[4] = {0x1, 0, 0, 0x8u | 0xFFFFFFF0u};  // bits 0, 99 and beyond
    std::memcpy(calendar->usedSet, words, sizeof words);
    // Drops anything the setters above reported, so later checks see only the reports of the merge
    // itself.
    g_services.events.clear();
  }
  static void SetForceSlotAchieved(int32_t n) {
    // A nonzero byte 2 marks the slot as achieved, and the merge turns slot n into gallery event
    // n.
    GetForceSlotRecord(GetForceSlotTable(), n)->bytes[2] = 1;
  }
  // Goes through the set's own size only. Stray bits beyond it are not counted, which is why the
  // 100-bit sets also have their last word compared directly.
  static int32_t Count(PROGRESS_SET_ID set) {
    int32_t n = 0;
    for (int32_t bit = 0; bit < GetProgressSetBits(set); ++bit) n += TestProgressFlag(Live(), set, bit);
    return n;
  }
};

TEST_F(MergeRealmUnlocksTest, CopiesEveryUnlockWithAchievementsOff) {
  ASSERT_TRUE(MergeRealmUnlocks());
  struct Expect {
    PROGRESS_SET_ID set;
    std::vector<int32_t> bits;
  };
  // Each listed bit is tested and then the set's total is compared, so a bit copied to a wrong
  // place shows up even when the right ones are present.
  const Expect kExpected[] = {
      {PROGRESS_SET_WEAPON, {7, 4943}},     {PROGRESS_SET_STRATAGEM, {0, 127}},
      {PROGRESS_SET_EQUIP_ITEM, {127}},     {PROGRESS_SET_GALLERY_EVENT, {39}},
      {PROGRESS_SET_REALM_100, {99}},       {PROGRESS_SET_REALM_256, {255}},
      {PROGRESS_SET_CALENDAR_100, {0, 99}},
  };
  for (const Expect& e : kExpected) {
    for (int32_t bit : e.bits) EXPECT_TRUE(TestProgressFlag(Live(), e.set, bit)) << static_cast<int>(e.set) << ":" << bit;
    EXPECT_EQ(Count(e.set), static_cast<int32_t>(e.bits.size())) << "set " << static_cast<int>(e.set);
  }
  EXPECT_EQ(Live()->realmSet100[3], 0x8u);
  EXPECT_EQ(Live()->calendarSet100[3], 0x8u);

  // Achievement block: off for the copy, then back to what it was.
  EXPECT_EQ(g_services.activeWrites, (std::vector<uint8_t>{0, 1}));
  int32_t weaponReports = 0;
  // Reports are still made during the copy, but each must carry flag 0. The two merged weapons, 7
  // and 4943, account for the two weapon reports.
  for (const auto& [event, active] : g_services.events) {
    EXPECT_EQ(active, 0) << "event " << event;
    weaponReports += event == kAchievementWeaponFlag;
  }
  EXPECT_EQ(weaponReports, 2);
}

TEST_F(MergeRealmUnlocksTest, KeepsAnInactiveBlockInactive) {
  g_services.active = 0;
  ASSERT_TRUE(MergeRealmUnlocks());
  // The second write puts back the value that was read at the start; a merge that simply switched
  // the block on would write 1 here.
  EXPECT_EQ(g_services.activeWrites, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(g_services.active, 0);
}

TEST_F(MergeRealmUnlocksTest, WithoutAchievementBlockMergesOnly) {
  g_services.haveAchievementBlock = false;
  ASSERT_TRUE(MergeRealmUnlocks());
  // The getter's -1 means there is no flag to save, so neither the switch-off nor the restore may
  // be written.
  EXPECT_TRUE(g_services.activeWrites.empty());
  EXPECT_TRUE(TestProgressFlag(Live(), PROGRESS_SET_WEAPON, 7));
}

TEST_F(MergeRealmUnlocksTest, OfficerWithoutPersonGivesNoStratagems) {
  SetRootOfficerPerson(kOfficer, -1);
  ASSERT_TRUE(MergeRealmUnlocks());
  // Only the officer's part is left out; the equipment flag below shows that the rest of the merge
  // goes on.
  EXPECT_EQ(Count(PROGRESS_SET_STRATAGEM), 0);
  EXPECT_TRUE(TestProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 127));
}

TEST_F(MergeRealmUnlocksTest, OutsideTheRealmNothingChanges) {
  for (const int32_t mode : {kRunningModeNone, kRunningModeFree}) {
    g_services.runningMode = mode;
    EXPECT_FALSE(MergeRealmUnlocks()) << "mode " << mode;
    EXPECT_EQ(Count(PROGRESS_SET_WEAPON), 0) << "mode " << mode;
    EXPECT_EQ(Count(PROGRESS_SET_REALM_256), 0) << "mode " << mode;
    // The mode is checked before the achievement flag is touched, so a refused merge leaves no
    // writes behind.
    EXPECT_TRUE(g_services.activeWrites.empty()) << "mode " << mode;
  }
}

TEST_F(MergeRealmUnlocksTest, MissingRealmTablesSkipTheirParts) {
  // Takes away two sources while the calendar stays. Its two bits must still arrive, and the
  // achievement flag must be back at 1 although parts were skipped.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  ReleaseGameSingleton(GAME_SINGLETON_FORCE_SLOTS);
  ASSERT_TRUE(MergeRealmUnlocks());
  EXPECT_EQ(Count(PROGRESS_SET_WEAPON), 0);
  EXPECT_EQ(Count(PROGRESS_SET_GALLERY_EVENT), 0);
  EXPECT_EQ(Count(PROGRESS_SET_CALENDAR_100), 2);
  EXPECT_EQ(g_services.active, 1);
}

// ==================================================== list-screen queries

TEST_F(GrowthRulesTest, MusicFromTheSetOrTheBgmManager) {
  enum Source { kSet, kManager, kNone };
  struct Case {
    int32_t track;
    Source source;
  };
  // Each range is tested at its edges. The progress set answers for 0..149, 400..449 and 600..699,
  // the BGM manager for 150..399, 450..599 and 700..849; -1 and 850 belong to neither and stay
  // locked.
  constexpr Case kCases[] = {
      {-1, kNone},     {0, kSet},       {149, kSet},     {150, kManager}, {399, kManager},
      {400, kSet},     {420, kSet},     {449, kSet},     {450, kManager}, {599, kManager},
      {600, kSet},     {699, kSet},     {700, kManager}, {720, kManager}, {849, kManager},
      {850, kNone},
  };
  // The two sources give opposite answers in each pass, so a track read from the wrong one yields
  // the wrong result.
  for (const bool setOn : {false, true}) {
    for (int32_t track = 0; track < 850; ++track) SetProgressFlag(Live(), PROGRESS_SET_MUSIC, track, setOn);
    g_services.bgmAvailable = !setOn;
    for (const Case& c : kCases) {
      g_services.bgmAsked.clear();
      const bool expected = c.source == kSet ? setOn : c.source == kManager && !setOn;
      EXPECT_EQ(IsBgmUnlocked(c.track, Live()), expected) << "track " << c.track;
      EXPECT_EQ(g_services.bgmAsked.size(), c.source == kManager ? 1u : 0u) << "track " << c.track;
    }
  }
  EXPECT_FALSE(IsBgmUnlocked(420, nullptr));
  services_->bgmTrack = nullptr;
  EXPECT_FALSE(IsBgmUnlocked(720, Live())) << "no BGM manager";
}

TEST_F(GrowthRulesTest, WeaponsCountedByTypeWhenOwned) {
  struct Case {
    int32_t index;
    int32_t type;
    bool owned;
  };
  // The position in this table is the weapon number that the ownership flag uses. Type 3 counts
  // records 0 and 5: record 1 is not owned, and record 3 has index -1 and is left out although its
  // flag is set.
  constexpr Case kWeapons[] = {
      {0, 3, true}, {1, 3, false}, {2, 124, true}, {-1, 3, true}, {4, 125, true}, {5, 3, true},
  };
  WeaponTable* weapons = GetWeaponTable();
  for (size_t i = 0; i < std::size(kWeapons); ++i) {
    weapons->records[i].index = kWeapons[i].index;
    weapons->records[i].type = static_cast<int16_t>(kWeapons[i].type);
    if (kWeapons[i].owned) SetWeaponFlag(Live(), static_cast<int32_t>(i));
  }
  WeaponTypeTable* types = GetWeaponTypeTable();
  // The recount has to start from zero; if it only added to the old counts, type 9 would keep 40.
  SetWeaponTypeCount(GetWeaponTypeRecord(types, 9), 40);  // stale count

  CountWeaponsByType();
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(types, 3)), 2u);
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(types, 124)), 1u);
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(types, 9)), 0u);

  // In the realm the realm player's own weapons count.
  g_services.runningMode = kRunningModeRealm;
  // Weapon 1 is the type 3 record that the progress data does not own. Counting 1 for type 3 and 0
  // for type 124 shows that the progress flags play no part in this mode.
  SetWeaponFlag(1, GetRealmPlayerRecord(), true);
  CountWeaponsByType();
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(types, 3)), 1u);
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(types, 124)), 0u);
}

// Fills slots on both sides plus a realm player officer, 77, so each possible source of an answer
// gives a different number.
class PlayerSlotTest : public GrowthRulesTest {
 protected:
  void SetUp() override {
    GrowthRulesTest::SetUp();
    BattleSetup* setup = GetBattleSetup();
    ASSERT_NE(setup, nullptr);
    // Side 1 holds both kinds in lower slots than side 0, so a search that took in side 1 by slot
    // number would return 43 or 44.
    constexpr struct {
      int32_t side, slot, kind, officer;
    } kSlots[] = {{0, 3, 2, 40}, {0, 5, 1, 41}, {0, 7, 1, 42}, {1, 0, 1, 43}, {1, 1, 2, 44}};
    for (const auto& s : kSlots) {
      SetSlotKind(setup, s.side, s.slot, static_cast<int8_t>(s.kind));
      SetSlotOfficer(setup, s.side, s.slot, static_cast<int16_t>(s.officer));
    }
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), 77);
  }
};

TEST_F(PlayerSlotTest, OfficerOfTheFirstSlotOfTheKind) {
  struct Case {
    int32_t runningMode;
    uint32_t flags;
    int32_t selector;
    int32_t expected;
  };
  // Selector n looks for kind n + 1: 0 finds kind 1 in slot 5 (officer 41, ahead of 42 in slot 7),
  // and 1 finds kind 2 in slot 3. Flag 0x1000 matters only in realm mode, where selector 0 gives
  // the realm player's officer and selector 1 gives -1.
  constexpr Case kCases[] = {
      {kRunningModeNone, 0, 0, 41},       {kRunningModeNone, 0, 1, 40},
      {kRunningModeNone, 0, 2, -1},       {kRunningModeNone, 0, -1, -1},
      {kRunningModeNone, 0x1000, 0, 41},  {kRunningModeRealm, 0, 0, 41},
      {kRunningModeRealm, 0x1000, 0, 77}, {kRunningModeRealm, 0x1000, 1, -1},
      {kRunningModeFree, 0x1000, 1, 40},
  };
  for (const Case& c : kCases) {
    g_services.runningMode = c.runningMode;
    g_services.gameModeFlags = c.flags;
    EXPECT_EQ(GetPlayerSlotEntry(c.selector), c.expected)
        << "mode " << c.runningMode << ", flags " << c.flags << ", selector " << c.selector;
  }
}

TEST_F(PlayerSlotTest, NoSlotOrNoBlock) {
  // Removes the only kind 2 slot on side 0. Side 1 still has one with officer 44, so -1 proves
  // that side 1 is not searched.
  SetSlotKind(GetBattleSetup(), 0, 3, -1);
  EXPECT_EQ(GetPlayerSlotEntry(1), -1);
  g_services.runningMode = kRunningModeRealm;
  g_services.gameModeFlags = 0x1000;
  // With the flag set and the realm record gone the answer is -1; the slots, which still hold
  // officer 41, are not used as a fallback.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_EQ(GetPlayerSlotEntry(0), -1);
  g_services.gameModeFlags = 0;
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_EQ(GetPlayerSlotEntry(0), -1);
}

TEST_F(PlayerSlotTest, StratagemOwnedByProgressOrByTheSlotsOfficer) {
  SetProgressFlag(Live(), PROGRESS_SET_STRATAGEM, 5);
  SetOfficerFlag128(Officer(41), 6, true);
  SetOfficerFlag128(Officer(41), 127, true);
  struct Case {
    int32_t runningMode;
    int32_t stratagem;
    int32_t selector;
    bool expected;
  };
  // Outside the realm the progress set decides and the selector has no effect. In the realm the
  // officer found by the selector decides: selector 0 finds 41, who has 6 and 127, selector 1
  // finds 40, who lacks 6, and selector 2 finds nobody. Numbers -1 and 128 are refused in both
  // modes.
  constexpr Case kCases[] = {
      {kRunningModeNone, 5, 0, true},    {kRunningModeNone, 5, 1, true},
      {kRunningModeNone, 6, 0, false},   {kRunningModeNone, 128, 0, false},
      {kRunningModeNone, -1, 0, false},  {kRunningModeRealm, 6, 0, true},
      {kRunningModeRealm, 127, 0, true}, {kRunningModeRealm, 5, 0, false},
      {kRunningModeRealm, 6, 1, false},  {kRunningModeRealm, 128, 0, false},
      {kRunningModeRealm, -1, 0, false}, {kRunningModeRealm, 6, 2, false},
  };
  for (const Case& c : kCases) {
    g_services.runningMode = c.runningMode;
    EXPECT_EQ(IsStratagemOwned(c.stratagem, c.selector), c.expected)
        << "mode " << c.runningMode << ", stratagem " << c.stratagem << ", selector " << c.selector;
  }
}

}  // namespace
