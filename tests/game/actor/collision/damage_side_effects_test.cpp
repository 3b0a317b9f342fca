// The damage collisions' guard result and their side effects after the
// reaction, by table, and one pass that shows them running in order.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"

namespace {

// What the tests' services answer, and what they were told.
struct SideEffectAnswers {
  // Indexed by side, then by rate number. The rate service multiplies the entry by the scale it is
  // given, so an entry left at 0 turns that rate off whatever the scale.
  float rates[2][12];
  // While this is false, battleConstant returns false and leaves its output unwritten, which is
  // how a case runs without the constants table.
  bool hasConstants;
  int32_t constants[100];
  // Handed out for a window of 5 and for no other; a query with a different window gets 0.
  int32_t guardCount;
  int32_t relation;
  int32_t attributeLevels[8];
  bool attributeRoll;
  // Six skills per player slot. SetUp fills them with -1, because the zeros of a fresh struct
  // would read as skill number 0.
  int32_t equippedSkills[2][6];
  // Indexed by unit. The status service reports the entry as the maximum and half of it as the
  // current strength, so 1000 here means a unit at 500 of 1000.
  float maxLife[150];
  int32_t playerOfficer;
  // The unit last given a non-negative amount of strength. Tests that loop over cases don't reset
  // it, so it is worth reading only after a case that healed.
  int32_t healedIndex;
  // A running sum over every gain since the last reset. Renew leaves it alone, so a table test
  // sets it back to 0 for each case.
  float healed;
  float strengthLeft;  // what a unit keeps after a loss; 0 or less is a kill
  int32_t reports;
  int32_t ability;
  // Both kill fields start at -1 for "no kill reported". That differs from a kill credited to
  // nobody, which is reported as 150, one past the last unit index of 149.
  int32_t killVictim;
  int32_t killCredited;
  bool killRecordValid;
  float lastLoss;  // the last amount a unit lost; -1 before any
};
// The service lambdas capture nothing and reach their answers through this object. It outlives
// Renew, so a value set in one case stays for the next until it is overwritten; SetUp resets it
// for each test.
SideEffectAnswers g_sideEffects;
// The services and the effect recorder append here as they are called, so the order of the entries
// is the order of the calls. Just the last test reads it.
std::vector<std::string> g_sideEffectLog;

// What the recording victim's effect module was handed.
struct HitEffectRecord {
  // Counts the calls, while the other fields hold the arguments of the latest one. A test that
  // reads them should first check that the count is 1.
  int32_t calls;
  hxgl::S_MATRIX44 placement;
  int32_t a;
  int32_t b;
  int32_t voice;
  uint32_t flags;
};
HitEffectRecord g_hitEffects;

class HitEffectRecorder : public CActModuleEffectBase {
 public:
  // The fourth and the last parameter are unnamed and go unrecorded. The placement is copied by
  // value, so it can be compared after the caller's matrix is gone, and the pointer must not be
  // null.
  void OnActionEvent(const hxgl::S_MATRIX44* placement, int32_t a, int32_t b, int32_t, int32_t voice, uint32_t flags,
                     int32_t) override {
    ++g_hitEffects.calls;
    g_hitEffects.placement = *placement;
    g_hitEffects.a = a;
    g_hitEffects.b = b;
    g_hitEffects.voice = voice;
    g_hitEffects.flags = flags;
    // Puts the module call into the same log as the service calls, which lets a test check its
    // place among them.
    g_sideEffectLog.push_back("hit-effect");
  }
};

// A computer officer whose effect module records the hit it is handed.
using RecordingCommander = CActDataTmpl<CActModuleActionMotNode, FakeCollision, RecordingInput, AnswerModel,
                                        RecordingMotion, FakePosition, HitEffectRecorder, RecordingBehavior,
                                        CActModuleStatusUnitOfficer>;
// constructKind compares kinds from the top down, so this number must stay clear of the shot range
// 107 to 119 and of the two damage kinds tested before it.
constexpr int32_t kRecordingCommanderKind = 9;
// constructKind builds the actor with placement new in a block it is handed, so a type larger than
// the block would write past its end. The check turns that into a build error.
static_assert(sizeof(RecordingCommander) <= kDamageActorBlock, "fits the test pools' blocks");

// Replaces the services the damage collisions query with answers read from g_sideEffects. A test
// sets those answers, places actors, builds a collision between a shot and a victim, then calls
// one step of it, or resolves a queued pair to run the whole pass.
class DamageSideEffectsTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    // The base goes first so that the replacements below are the last word on the services they
    // touch.
    DamageCollisionTest::SetUp();
    // Zeroes everything. The assignments after it cover the fields for which 0 would already mean
    // something, such as relation 0, unit 0 or officer 0.
    g_sideEffects = SideEffectAnswers{};
    g_sideEffects.relation = -1;
    // A victim lives through a loss by default; a test that wants a kill sets this to 0.
    g_sideEffects.strengthLeft = 1.0f;
    g_sideEffects.killVictim = -1;
    g_sideEffects.killCredited = -1;
    savedMode_ = GetGameModeState()->modeNumber.load();
    // The game mode state is global, so its value is kept for TearDown. At -1 the spirit loss is
    // 0, so a test that expects a loss has to call SetDifficulty first.
    GetGameModeState()->modeNumber.store(-1);
    g_sideEffects.playerOfficer = -1;
    g_sideEffects.healedIndex = -1;
    for (auto& slot : g_sideEffects.equippedSkills) {
      for (int32_t& skill : slot) skill = -1;
    }
    g_sideEffectLog.clear();
    g_hitEffects = HitEffectRecord{};
    GetGameModeState()->markBits.store(0);
    // Kinds that match no line become a plain DamageUnit. This lets a test ask for kinds such as
    // 43, 46 or 60 and still get a unit whose status and states it can set directly.
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      if (kind >= 107 && kind <= 119) return new (block) DamageShot();
      if (kind == kDamageOfficerKind) return new (block) DamageOfficer();
      if (kind == kDamageCommanderKind) return new (block) DamageCommander();
      if (kind == kRecordingCommanderKind) return new (block) RecordingCommander();
      return new (block) DamageUnit();
    };
    services_->battleConstant = [](int32_t entry, int32_t* out) {
      if (!g_sideEffects.hasConstants || entry < 0 || entry >= 100) return false;
      *out = g_sideEffects.constants[entry];
      return true;
    };
    services_->guardCountInWindow = [](int32_t, int32_t window) { return window == 5 ? g_sideEffects.guardCount : 0; };
    // The query is logged before the range check, so a call with a bad side or rate still shows in
    // the log although it answers 0.
    services_->sideDamageRate = [](int32_t side, int32_t rate, float scale) {
      g_sideEffectLog.push_back("rate:" + std::to_string(rate));
      return side >= 0 && side <= 1 && rate >= 0 && rate < 12 ? g_sideEffects.rates[side][rate] * scale : 0.0f;
    };
    services_->sideRelationValue = [](int32_t, int32_t) {
      g_sideEffectLog.push_back("relation");
      return g_sideEffects.relation;
    };
    // The attribute number is part of the log entry, so a test can tell which attribute was asked
    // for and not just that a level was read.
    services_->attributeLevel = [](CActDataBase*, const uint8_t*, int32_t attribute) {
      g_sideEffectLog.push_back("level:" + std::to_string(attribute));
      return attribute >= 0 && attribute < 8 ? g_sideEffects.attributeLevels[attribute] : 0;
    };
    // The outcome is fixed by the test and ignores both arguments, which keeps the attribute tests
    // free of chance.
    services_->attributeRoll = [](int32_t, int32_t) { return g_sideEffects.attributeRoll; };
    services_->reportHitEffectRoll = [](int32_t, int32_t) { ++g_sideEffects.reports; };
    services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
      if (slot < 0 || slot > 1) return false;
      std::memcpy(out, g_sideEffects.equippedSkills[slot], sizeof g_sideEffects.equippedSkills[slot]);
      return true;
    };
    // Fills in the side, the maximum and the current strength and leaves the record's other fields
    // as the caller had them. A maxLife of 0 gives a unit without a maximum life, which the gauge
    // test uses.
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit < 0 || unit >= 150) return false;
      out->side = g_damageOfficerSides[unit];
      out->maxStrength = g_sideEffects.maxLife[unit];
      out->strength = g_sideEffects.maxLife[unit] * 0.5f;
      return true;
    };
    // A negative amount is a loss and anything else a gain. A loss returns strengthLeft whatever
    // its size, so the test decides whether the victim dies and no strength has to be worked out.
    services_->addUnitStrength = [](int32_t unit, float amount) {
      if (amount < 0.0f) {
        // The last test looks for this entry to split the hit computation, logged before it, from
        // the side effects, logged after it.
        g_sideEffectLog.push_back("damage");
        g_sideEffects.lastLoss = -amount;
        return g_sideEffects.strengthLeft;
      }
      g_sideEffects.healedIndex = unit;
      g_sideEffects.healed += amount;
      return 1.0f;
    };
    // Null is returned for every request, so effects are seen as log entries and no effect object
    // exists afterwards.
    services_->requestActionEffectKind = [](int32_t kind, const ActionEffectRequest*, int32_t) -> uint32_t* {
      g_sideEffectLog.push_back("effect:" + std::to_string(kind));
      return nullptr;
    };
    // The 30 comes back in the last test as the remaining time of the hit marker.
    services_->hitMarkerTime = [](int32_t) {
      g_sideEffectLog.push_back("marker");
      return 30.0f;
    };
    // Logged as "spirit" because the spirit loss is the step that asks for it. An answer of 49
    // cuts that loss to a fifth.
    services_->playerOfficer = [](int32_t) {
      g_sideEffectLog.push_back("spirit");
      return g_sideEffects.playerOfficer;
    };
    // The record may be null. A kill reported with a null record and one with a record not marked
    // valid both count as having no record.
    services_->reportKill = [](int32_t victim, int32_t credited, const DamageKillRecord* record) {
      g_sideEffects.killVictim = victim;
      g_sideEffects.killCredited = credited;
      g_sideEffects.killRecordValid = record != nullptr && record->valid != 0;
    };
    // The ability under test goes in the third of the six places with -1 around it, so code that
    // looked at the first place alone would miss it.
    services_->playerAbilityCodes = [](int32_t slot, int32_t out[6]) {
      if (slot < 0 || slot > 1) return false;
      for (int32_t i = 0; i < 6; ++i) out[i] = i == 2 ? g_sideEffects.ability : -1;
      return true;
    };
    // Ability 5 is worth 40 and any other code 0. The kill reward test relies on this: 12 from the
    // side plus 40 gives its 52.
    services_->abilityValue = [](int32_t code) { return code == 5 ? 40 : 0; };
  }
  void TearDown() override {
    // The marks and the mode are global and would otherwise carry over into tests that run later
    // in the same process.
    GetGameModeState()->markBits.store(0);
    GetGameModeState()->modeNumber.store(savedMode_);
    DamageCollisionTest::TearDown();
  }

  // Places a recording commander and joins its modules by hand: the action needs its status,
  // position and current node, and the effect module its status. The side goes into the table that
  // unitStatusRecord reads. Returns null when the actor can't be placed.
  RecordingCommander* Recorder(int32_t index, int32_t side) {
    auto* unit = static_cast<RecordingCommander*>(PlaceTestActor(manager_, kRecordingCommanderKind, index));
    if (unit == nullptr) return nullptr;
    g_damageOfficerSides[index] = side;
    unit->action.status = &unit->status;
    unit->action.position = &unit->position;
    unit->action.currentNode = &node_;
    unit->effect.status = &unit->status;
    return unit;
  }
  // The difficulty word the spirit loss reads.
  static void SetDifficulty(int32_t word) { GetGameModeState()->modeNumber.store(word); }
  // A fresh manager for the next case of a table.
  bool Renew() {
    // The old system goes before the new manager is made, so actor pointers from an earlier case
    // are dead after this call. The answers, the log, the mark bits and the node words are not
    // touched; a case has to set those it depends on.
    DestroyActorSystem();
    manager_ = CreateActorManager();
    return manager_ != nullptr && SetUpActorManager(manager_);
  }

 private:
  int32_t savedMode_ = 0;
};

// Mark ids start at 100, so 121 is bit 21 and 122 is bit 22. The subtraction is unsigned, so an id
// below 100 would wrap to a huge shift.
bool MarkBitSet(uint32_t id) { return ((GetGameModeState()->markBits.load() >> (id - 100)) & 1u) != 0; }

// -------------------------------------------------------- the guard result

struct GuardCase {
  // The defaults switch every rule off, so a case names just the inputs that matter to it and
  // expects 0 unless it says otherwise.
  const char* name;
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  bool special = false;
  uint8_t guardLock = 0;
  bool cannotGuard = false;
  // The side handed to GuardResultFor; -1 stands for none, and with none the relation rule does
  // not answer.
  int32_t side = -1;
  bool officer = false;
  int32_t relation = -1;
  uint8_t autoGuard = 0;
  bool allowsAuto = false;
  bool airborne = false;
  bool player = false;
  // A percentage. The cases use 100 or 0, so the roll behind it can't change the result.
  float autoRate = 0.0f;
  int32_t skill = -1;
  bool knockback = false;
  bool guardFlag = false;
  bool hasConstants = false;
  int32_t constant42 = 0;
  // Divided by 1000 as whole numbers to give the guard count needed: 3999 needs 3, and 999 needs
  // 0, which a count of 0 already meets. Cases that turn the constants on for another rule set
  // 1000000, a need of 1000, so that this rule stays quiet.
  int32_t constant92 = 0;
  int32_t count = 0;
  int32_t expected = 0;
};

// Results run from 0, nothing applies, to 4. The first cases fix the precedence: motion word 1
// with 0x4 gives 4 even in the special state, and the special state gives 3 even under a guard
// lock, which alone would give 1. The later rows pair a rule that answers with the same rule one
// condition short.
TEST_F(DamageSideEffectsTest, TheGuardResultByMotionStateLocksRelationRollsSkillsAndGuardCount) {
  const GuardCase kCases[] = {
      {.name = "motion word 1 0x4 wins over the special state", .word1 = 0x4, .special = true, .expected = 4},
      {.name = "the special state", .special = true, .guardLock = 1, .expected = 3},
      {.name = "motion word 0 0x10000", .word0 = 0x10000, .expected = 1},
      {.name = "a guard lock", .guardLock = 1, .expected = 1},
      {.name = "a victim that cannot guard", .cannotGuard = true, .expected = 1},
      {.name = "an officer rated 2 by side 0", .side = 0, .officer = true, .relation = 2, .expected = 1},
      {.name = "rated 2 by no side", .side = -1, .officer = true, .relation = 2, .expected = 0},
      {.name = "rated 2, not an officer", .side = 1, .relation = 2, .expected = 0},
      {.name = "an officer rated 0", .side = 0, .officer = true, .relation = 0, .expected = 0},
      {.name = "the auto-guard byte at constant 10 (100 %)", .autoGuard = 1, .allowsAuto = true,
       .hasConstants = true, .constant42 = 10, .constant92 = 1000000, .expected = 2},
      {.name = "the auto-guard byte at constant 0", .autoGuard = 1, .allowsAuto = true, .hasConstants = true,
       .constant42 = 0, .constant92 = 1000000, .expected = 0},
      {.name = "the auto-guard byte, not allowed", .autoGuard = 1, .hasConstants = true, .constant42 = 10,
       .constant92 = 1000000, .expected = 0},
      {.name = "the auto-guard byte in state 15", .autoGuard = 1, .allowsAuto = true, .airborne = true,
       .hasConstants = true, .constant42 = 10, .constant92 = 1000000, .expected = 0},
      {.name = "the auto-guard byte without the constants", .autoGuard = 1, .allowsAuto = true, .expected = 0},
      {.name = "a player's side auto-guard rate 100", .allowsAuto = true, .player = true, .autoRate = 100.0f,
       .expected = 2},
      {.name = "a player's side rate 100 in state 15", .allowsAuto = true, .airborne = true, .player = true,
       .autoRate = 100.0f, .expected = 0},
      {.name = "a player's skill 15 with knockback", .player = true, .skill = 15, .knockback = true, .expected = 1},
      {.name = "a player's skill 15 without", .player = true, .skill = 15, .expected = 0},
      {.name = "a player's skill 16 in a motion with 0x2000", .word0 = 0x2000, .player = true, .skill = 16,
       .expected = 1},
      {.name = "a player's skill 16 in another motion", .player = true, .skill = 16, .expected = 0},
      {.name = "a player with the guard flag", .player = true, .guardFlag = true, .expected = 1},
      {.name = "a computer victim with the guard flag", .guardFlag = true, .expected = 0},
      {.name = "guard count 3 reaches 3000 / 1000", .hasConstants = true, .constant92 = 3000, .count = 3,
       .expected = 1},
      {.name = "guard count 2 does not", .hasConstants = true, .constant92 = 3999, .count = 2, .expected = 0},
      {.name = "a constant below 1000 needs no guard", .hasConstants = true, .constant92 = 999, .expected = 1},
      {.name = "no constants table, no count", .count = 50, .expected = 0},
  };
  for (const GuardCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh actors for each case, because status flags and inserted states would otherwise pile up
    // on the victim.
    ASSERT_TRUE(Renew());
    DamageUnit* owner = Unit(0, 0);
    DamageUnit* victim = Unit(1, 1);
    ASSERT_TRUE(owner && victim);
    DamageShot* shot = Shot(1252, 0, nullptr);
    ASSERT_NE(shot, nullptr);
    // Both node words are written in every case, zeros included, since attributes_ is shared and
    // keeps the previous case's values through Renew.
    attributes_.nodeFlagsLo = c.word0;
    attributes_.nodeFlagsHi = c.word1;
    g_damageClash.specialState[1] = c.special;
    // The lock goes into slot 2 and not the first, so the case also shows that the rule looks
    // beyond slot 0.
    victim->action.damageBytes.guardLocks[2] = c.guardLock;
    victim->action.damageBytes.autoGuard = c.autoGuard;
    victim->status.cannotGuard = c.cannotGuard;
    victim->status.allowsAutoGuard = c.allowsAuto;
    if (c.airborne) victim->action.trueStates.insert(15);
    if (c.officer) victim->status.SetFlags(kStatusOfficer, 0);
    // 0x2 makes the victim the second player, which is why the auto-guard rate and the skill below
    // are put in row 1 of their tables.
    if (c.player) victim->status.SetFlags(0x2, 0);
    g_sideEffects.relation = c.relation;
    g_sideEffects.rates[1][kSideRateAutoGuard] = c.autoRate;
    g_sideEffects.equippedSkills[1][3] = c.skill;
    g_sideEffects.hasConstants = c.hasConstants;
    g_sideEffects.constants[42] = c.constant42;
    g_sideEffects.constants[92] = c.constant92;
    g_sideEffects.guardCount = c.count;
    CActCollideDamageNoMasterObj2Unit collision(shot, victim);
    EXPECT_EQ(collision.GuardResultFor(c.side, c.knockback, c.guardFlag), c.expected);
    // The special state is global and survives Renew, so it is cleared by hand. No ASSERT stands
    // between setting and clearing it, so a failing case can't leave it on.
    g_damageClash.specialState[1] = false;
  }
}

// The relation rule is used as a probe: with an officer victim and relation 2, a result of 1 means
// the master's side was passed on, and 0 means it was withheld.
TEST_F(DamageSideEffectsTest, TheMasterPassesItsSideExceptForDetachedChainRows) {
  DamageUnit* master = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(master && victim);
  master->status.SetFlags(0x1, 0);
  victim->status.SetFlags(kStatusOfficer, 0);
  g_sideEffects.relation = 2;
  // Rows 84 and 85 get the same word B, so the different results, 1 for 84 and 0 for 85, come from
  // the row number and not from the chain bit alone.
  SetWord(85, 4, 0x100000);
  SetWord(84, 4, 0x100000);
  struct Case {
    int32_t row;
    int32_t expected;
  };
  // The shots share one manager here, without a Renew between cases, so each takes an index of its
  // own.
  int32_t index = 1252;
  for (const Case c : {Case{kPlainRow, 1}, Case{84, 1}, Case{85, 0}}) {
    SCOPED_TRACE(c.row);
    DamageShot* shot = Shot(index++, -1, master, c.row);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    EXPECT_EQ(collision.GetGuardResult(false, false), c.expected);
  }
  // Without a master the side is none: the relation rule never answers.
  DamageShot* own = Shot(index, 0, nullptr);
  ASSERT_NE(own, nullptr);
  CActCollideDamageNoMasterObj2Unit alone(own, victim);
  EXPECT_EQ(alone.GetGuardResult(false, false), 0);
}

// ------------------------------------------------------ the master's marks

TEST_F(DamageSideEffectsTest, APlayersHitOnAnOfficerMarksTheVictimAndTheEventFlags) {
  struct Case {
    const char* name;
    uint32_t masterFlags;
    bool officer;
    // In these tests 0 is an ordinary hit, 1 a critical one, 2 a guarded one and 4 an armoured
    // one.
    int32_t hitType;
    uint32_t wordB;
    int32_t relation;
    // Player 1 sets 0x800000, player 2 sets 0x1000000, and word B's 0x80000 adds 0x2000000. The
    // fourth case is therefore 0x800000 + 0x2000000 = 0x2800000.
    uint64_t flags;
    bool flag121;
    bool flag122;
  };
  const Case kCases[] = {
      {"player 1 on an officer, relation 0", 0x1, true, 0, 0, 0, 0x800000, true, false},
      {"player 2 on an officer, relation 2", 0x2, true, 1, 0, 2, 0x1000000, false, true},
      {"relation 1 sets no event flag", 0x1, true, 0, 0, 1, 0x800000, false, false},
      {"word B 0x80000 adds its mark", 0x1, true, 0, 0x80000, 1, 0x2800000, false, false},
      {"but not on a guarded hit", 0x2, true, 2, 0x80000, 1, 0x1000000, false, false},
      {"a computer master marks nothing", 0, true, 0, 0x80000, 0, 0, false, false},
      {"a soldier victim is not marked", 0x1, false, 0, 0x80000, 0, 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    // The mark bits are global and not part of what Renew rebuilds, so without this a bit from an
    // earlier case would be counted for this one.
    GetGameModeState()->markBits.store(0);
    DamageUnit* master = Unit(0, 0);
    DamageUnit* victim = Unit(1, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(c.masterFlags, 0);
    if (c.officer) victim->status.SetFlags(kStatusOfficer, 0);
    SetWord(kPlainRow, 4, c.wordB);
    g_sideEffects.relation = c.relation;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    // Set by hand, because OnHitByMaster is called alone and the computation that would choose the
    // hit type is not run.
    collision.hitType = c.hitType;
    collision.OnHitByMaster();
    // The mask joins the three marks, 0x800000, 0x1000000 and 0x2000000, so other action flags
    // don't disturb the comparison.
    EXPECT_EQ(victim->action.actionFlags & 0x3800000u, c.flags);
    EXPECT_EQ(MarkBitSet(121), c.flag121);
    EXPECT_EQ(MarkBitSet(122), c.flag122);
  }
}

// ----------------------------------------------------------------- gauges

TEST_F(DamageSideEffectsTest, APlayerMastersGainsFollowTheShareOfTheVictimsLife) {
  struct Case {
    const char* name;
    uint32_t masterFlags;
    int32_t hitType;
    uint32_t wordB;
    float maxLife;
    float damage;
    float healed;
    // Which gains took place: 0x1 for the heal and 0x4 for the third gauge. The Ranbu rate is 0 in
    // this test, so nothing is expected for it.
    uint8_t bits;
  };
  const Case kCases[] = {
      {"30 % of the life gives p = 30", 0x1, 0, 0, 1000.0f, 300.0f, 15.0f, 0x5},
      {"150 % gives p = 100", 0x1, 1, 0, 1000.0f, 1500.0f, 50.0f, 0x5},
      {"a guarded hit gains nothing", 0x1, 2, 0, 1000.0f, 300.0f, 0.0f, 0},
      {"a chain shot gains nothing", 0x1, 0, 0x100000, 1000.0f, 300.0f, 0.0f, 0},
      {"a computer master takes no share", 0, 0, 0, 1000.0f, 300.0f, 0.0f, 0},
      {"a victim without a maximum life gives no share", 0x1, 0, 0, 0.0f, 300.0f, 0.0f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(1, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(c.masterFlags, 0);
    SetWord(kPlainRow, 4, c.wordB);
    g_sideEffects.maxLife[1] = c.maxLife;
    // The master needs a maximum life of its own; with 1000 it stands at 500 and has room for the
    // largest gain here, 50.
    g_sideEffects.maxLife[0] = 1000.0f;
    g_sideEffects.healed = 0.0f;
    g_sideEffects.rates[0][kSideRateDrain] = 0.5f;
    g_sideEffects.rates[0][kSideRateRanbu] = 0.0f;
    g_sideEffects.rates[0][kSideRateThirdGauge] = 0.2f;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.hitType = c.hitType;
    collision.damage = c.damage;
    collision.GainGaugesOnHit();
    EXPECT_FLOAT_EQ(g_sideEffects.healed, c.healed);
    // healedIndex keeps the unit from an earlier case when nothing is healed, so it is compared
    // only after a gain.
    if (c.healed > 0.0f) {
      EXPECT_EQ(g_sideEffects.healedIndex, 0);
    }
    EXPECT_EQ(collision.flags, c.bits);
  }
}

// ------------------------------------------------------------------ spirit

TEST_F(DamageSideEffectsTest, TheSpiritLossTable) {
  struct Case {
    int32_t relation;
    int32_t kind;
    bool inAir;
    int32_t difficulty;
    float expected;
  };
  const Case kCases[] = {
      {0, 1, false, 0, 7.0f}, {0, 1, false, 1, 4.0f}, {0, 1, false, 5, 1.0f}, {0, 2, false, 1, 5.0f},
      {0, 6, false, 2, 2.0f}, {0, 0, false, 0, 0.0f}, {0, 7, false, 0, 0.0f}, {0, 1, true, 0, 13.0f},
      {0, 0, true, 3, 3.0f},  {0, 2, true, 5, 3.0f},  {1, 1, false, 0, 0.0f}, {2, 1, true, 0, 0.0f},
      {0, 1, false, 6, 0.0f}, {0, 1, true, -1, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.relation << " " << c.kind << " " << c.inAir << " " << c.difficulty);
    EXPECT_FLOAT_EQ(SpiritLossValue(c.relation, c.kind, c.inAir, c.difficulty), c.expected);
  }
}

// Runs the loss on a real gauge. With kind 1, relation 0 and difficulty 0 the loss is 7, so 50
// becomes 43. For character 49's side a fifth of 7 is 1.4, which leaves 48 whole levels. A start
// of 3 can't cover 7, so the gauge stops at 0, or at 1 when the row keeps one level.
TEST_F(DamageSideEffectsTest, APlayersHitDrainsAnOfficersSpirit) {
  struct Case {
    const char* name;
    uint32_t wordA;
    uint32_t nodeHi;
    int32_t playerOfficer;
    int32_t startLevel;
    int32_t expectedLevel;
  };
  const Case kCases[] = {
      {"kind 1 at difficulty 0 loses 7", 0, 0, -1, 50, 43},
      {"in the air 7 + 6", 0, 0x2, -1, 50, 37},
      {"character 49's side loses a fifth", 0, 0, 49, 50, 48},
      {"row word A 0x40000000 loses nothing", 0x40000000, 0, -1, 50, 50},
      {"row word A 0x20000000 keeps one level", 0x20000000, 0, -1, 3, 1},
      {"without it the gauge empties", 0, 0, -1, 3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(1, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(0x1, 0);
    victim->status.SetFlags(kStatusOfficer, 0);
    victim->status.SetSpiritLevel(c.startLevel);
    // The second argument chooses the row word: 0 for word A and 4 for word B.
    SetWord(kPlainRow, 0, c.wordA);
    SetWord(kPlainRow, 4, 0x100000);  // attack kind 1
    attributes_.nodeFlagsHi = c.nodeHi;
    g_sideEffects.relation = 0;
    // Needed because SetUp leaves the mode at -1, for which the loss is 0 and no case would drain
    // anything.
    SetDifficulty(0);
    g_sideEffects.playerOfficer = c.playerOfficer;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.ReduceSpirit();
    EXPECT_EQ(victim->status.GetSpiritLevel(), c.expectedLevel);
  }
}

// ------------------------------------------------------ attribute triggers

TEST_F(DamageSideEffectsTest, AttributesFireByMaskLevelRollAndTheVictimsState) {
  struct Case {
    const char* name;
    uint8_t mask;
    int32_t level;
    bool roll;
    int32_t hitType;
    uint32_t victimFlags;
    int32_t victimKind;
    int32_t victimState;
    uint32_t nodeLo;
    uint8_t triggers;
    uint8_t trigger3;
  };
  const Case kCases[] = {
      {"every attribute of the mask", 0xFF, 1, true, 0, 0, 5, -1, 0, 0xF7, 0x08},
      {"only the mask's", 0x24, 1, true, 0, 0, 5, -1, 0, 0x24, 0},
      {"a critical hit fires none", 0xFF, 1, true, 1, 0, 5, -1, 0, 0, 0},
      {"a victim with Status 0x200000", 0xFF, 1, true, 0, 0x200000, 5, -1, 0, 0, 0},
      {"level 0", 0xFF, 0, true, 0, 0, 5, -1, 0, 0, 0},
      {"a failed roll", 0xFF, 1, false, 0, 0, 5, -1, 0, 0, 0},
      {"a victim in state 15 keeps 1, 2 and 7 off", 0xFF, 1, true, 0, 0, 5, 15, 0, 0x71, 0x08},
      {"a downed node keeps only attribute 2 off", 0xFF, 1, true, 0, 0, 5, -1, 0x400, 0xF3, 0x08},
      {"a victim of kind 43", 0xFF, 1, true, 0, 0, 43, -1, 0, 0, 0},
      {"a victim of kind 49", 0xFF, 1, true, 0, 0, 49, -1, 0, 0xF7, 0x08},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageUnit* victim = Unit(1, 1, c.victimKind);
    ASSERT_TRUE(master && victim);
    master->action.damageBytes.attributeMask = c.mask;
    victim->status.SetFlags(c.victimFlags, 0);
    if (c.victimState >= 0) victim->action.trueStates.insert(c.victimState);
    attributes_.nodeFlagsLo = c.nodeLo;
    // The same level goes to all eight attributes, so the expected bits depend on the mask and the
    // victim and not on which level is looked up.
    for (int32_t& level : g_sideEffects.attributeLevels) level = c.level;
    g_sideEffects.attributeRoll = c.roll;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.hitType = c.hitType;
    collision.CheckAttributeTriggers();
    EXPECT_EQ(collision.effectFlags, c.triggers);
    // The bits add up in one field, so they are cleared to see the result of attribute 3's check
    // by itself.
    collision.ClearEffectFlags();
    collision.CheckAttributeTrigger3();
    EXPECT_EQ(collision.effectFlags, c.trigger3);
  }
}

// Each fired bit is given by hand and must leave its state on the victim; attributes 1 and 7 both
// give state 8. The second half follows the state of attribute 6 as its sum grows until it ends.
TEST_F(DamageSideEffectsTest, FiredAttributesGiveTheirStatesAndTheSummingOneEndsPast99) {
  struct Case {
    const char* name;
    uint8_t fired;
    int32_t kind;
  };
  const Case kCases[] = {{"attribute 0", 0x01, 7}, {"attribute 1", 0x02, 8}, {"attribute 2", 0x04, 11},
                         {"attribute 5", 0x20, 9}, {"attribute 7", 0x80, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageUnit* victim = Unit(1, 1);
    ASSERT_TRUE(master && victim);
    for (int32_t& level : g_sideEffects.attributeLevels) level = 1;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.hitType = 0;
    collision.effectFlags = c.fired;
    collision.ApplyAttributeStates();
    EXPECT_TRUE(HasAddState(&victim->action, c.kind));
    // A second collision on the same victim, guarded, with attribute 5 fired. State 9 may then be
    // present only if the first hit gave it, which is the attribute 5 case.
    CActCollideDamageObj2Unit guarded(shot, victim);
    guarded.hitType = 2;
    guarded.effectFlags = 0x20;
    guarded.ApplyAttributeStates();
    EXPECT_EQ(HasAddState(&victim->action, 9), c.kind == 9) << "a guarded hit gives none";
  }

  // Attribute 6 sums (level x damage) / 10 + 1 over the hits; past 99 the
  // state ends.
  ASSERT_TRUE(Renew());
  DamageOfficer* master = Officer(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(master && victim);
  for (int32_t& level : g_sideEffects.attributeLevels) level = 1;
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  // Each call is a new collision on the same victim, so the sum must be kept with the victim's
  // state and not in the collision.
  auto hit = [&](float damage) {
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.hitType = 0;
    collision.effectFlags = 0x40;
    collision.damage = damage;
    collision.ApplyAttributeStates();
  };
  // At level 1, 940.5 / 10 + 1 is 95 in whole numbers. Then 30 adds 3 + 1 = 4 for 99, which still
  // stands, and 50 adds 5 + 1 = 6 for 105, which is past 99.
  hit(940.5f);
  EXPECT_EQ(GetAddedState10Value(&victim->action), 95);
  hit(30.0f);
  EXPECT_EQ(GetAddedState10Value(&victim->action), 99) << "99 is not past 99";
  hit(50.0f);
  EXPECT_FALSE(HasAddState(&victim->action, 10)) << "105 ends it";

  // The shake of the chain rows that ask for it.
  SetWord(kPlainRow, 4, 0x100000 | 0x200000);
  // Word B has 0x200000 next to the chain bit. No attribute is set on this collision and the hit
  // is critical, so the active rate controller comes from the row's request for a shake.
  CActCollideDamageObj2Unit shaking(shot, victim);
  shaking.hitType = 1;
  shaking.ApplyAttributeStates();
  EXPECT_TRUE(victim->action.RateController(3)->IsActive());
}

// --------------------------------------------------------- the hit-effect roll

TEST_F(DamageSideEffectsTest, TheHitEffectRollsForAPlayerMasterOnTheVictimsItConsiders) {
  struct Case {
    const char* name;
    uint32_t masterFlags;
    uint32_t wordB;
    int32_t victimKind;
    float chance;
    int32_t reports;
  };
  const Case kCases[] = {
      {"a sure chance", 0x2, 0, 5, 100.0f, 1},     {"no chance", 0x2, 0, 5, 0.0f, 0},
      {"a computer master", 0, 0, 5, 100.0f, 0},   {"a chain row", 0x2, 0x100000, 5, 100.0f, 0},
      {"a victim of kind 45", 0x2, 0, 45, 100.0f, 0}, {"a victim of kind 60", 0x2, 0, 60, 100.0f, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageUnit* master = Unit(0, 0);
    DamageUnit* victim = Unit(1, 1, c.victimKind);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(c.masterFlags, 0);
    SetWord(kPlainRow, 4, c.wordB);
    // The masters that roll carry flag 0x2, the second player, so the chance belongs in row 1;
    // tests with flag 0x1 fill row 0 instead.
    g_sideEffects.rates[1][kSideRateHitEffect] = c.chance;
    g_sideEffects.reports = 0;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.RollHitEffect();
    EXPECT_EQ(g_sideEffects.reports, c.reports);
  }
}

// -------------------------------------------------------------------- kills

TEST_F(DamageSideEffectsTest, AKillIsCreditedToTheMasterOrAMountsRider) {
  // Installed ahead of Renew so that the manager is created and set up with this answer in place.
  services_->largestPairSize = []() -> uint32_t { return sizeof(FakePair); };
  ASSERT_TRUE(Renew());
  DamageUnit* rider = Unit(0, 0);
  DamageUnit* mount = Unit(2, 0, 46);
  DamageUnit* loneMount = Unit(4, 0, 90);
  DamageUnit* cart = Unit(5, 0, 48);
  DamageUnit* victim = Unit(3, 1);
  ASSERT_TRUE(rider && mount && loneMount && cart && victim);
  mount->status.rider = rider;  // the ride pair's record
  struct Case {
    const char* name;
    CActDataBase* owner;
    int32_t credited;
  };
  const Case kCases[] = {
      {"the master", rider, 0},
      {"a mount's rider", mount, 0},
      {"a mount without a rider credits nobody", loneMount, 150},
      {"kind 48's player record is not kept: nobody, not the cart", cart, 150},
      {"no master credits nobody", nullptr, 150},
  };
  int32_t index = 1252;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DamageShot* shot = Shot(index++, -1, c.owner);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    DamageKillRecord record;
    // The record is filled before the credit is given, since CreditKill hands it on in the kill
    // report, where it must be marked valid.
    collision.FillKillRecord(&record);
    EXPECT_EQ(collision.CreditKill(&record), c.credited);
    EXPECT_EQ(g_sideEffects.killVictim, 3);
    EXPECT_EQ(g_sideEffects.killCredited, c.credited);
    EXPECT_TRUE(g_sideEffects.killRecordValid);
  }
}

// Unlike the gains of a hit, the kill values don't depend on the victim's life: the drain of 12 is
// healed as it stands. Ability 5 adds its 40 when the master is in state 15, giving 52. A master
// that carries Status 0x100 or is not a player gets nothing.
TEST_F(DamageSideEffectsTest, AKillRewardsALivingPlayerMastersSide) {
  struct Case {
    const char* name;
    uint32_t masterFlags;
    bool inState15;
    int32_t ability;
    float healed;
    uint8_t bits;
  };
  const Case kCases[] = {
      {"the side's kill values", 0x1, false, -1, 12.0f, 0x5},
      {"ability 5 in state 15 adds its amount", 0x1, true, 5, 52.0f, 0x5},
      {"ability 5 outside state 15 adds nothing", 0x1, false, 5, 12.0f, 0x5},
      {"a dead master takes nothing", 0x1 | 0x100, false, -1, 0.0f, 0},
      {"a computer master takes nothing", 0, false, -1, 0.0f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageUnit* victim = Unit(1, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(c.masterFlags, 0);
    attributes_.nodeFlagsLo = c.inState15 ? 0x2000 : 0;  // state 15 of the master's node
    g_sideEffects.maxLife[0] = 1000.0f;
    // Gains are summed over the whole test, so the sum starts again for each case.
    g_sideEffects.healed = 0.0f;
    g_sideEffects.ability = c.ability;
    g_sideEffects.rates[0][kSideRateKillDrain] = 12.0f;
    g_sideEffects.rates[0][kSideRateKillGauge] = 3.0f;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.ApplyKillRewards();
    EXPECT_FLOAT_EQ(g_sideEffects.healed, c.healed);
    EXPECT_EQ(collision.flags, c.bits);
  }
}

// ApplyDamage returns 0 for a kill, 1 for a victim that was already down and 2 for one that lives.
// Any felling hit is credited to its master, but the record and the reward need a player master. A
// victim already down is not killed twice, so no second credit is given.
TEST_F(DamageSideEffectsTest, ADealtKillIsRecordedRewardedAndCreditedALivingHitIsNot) {
  struct Case {
    const char* name;
    uint32_t masterFlags;
    uint32_t victimFlags;
    float strengthLeft;
    int32_t result;
    int32_t killCredited;  // -1: no kill reported
    bool record;
    float healed;
  };
  const Case kCases[] = {
      {"a player master's kill", 0x1, 0, 0.0f, 0, 0, true, 12.0f},
      {"a computer master's kill: credit without record or reward", 0, 0, 0.0f, 0, 0, false, 0.0f},
      {"a hit the victim lives through", 0x1, 0, 5.0f, 2, -1, false, 0.0f},
      {"a victim already down", 0x1, 0x100, 0.0f, 1, -1, false, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(3, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(c.masterFlags, 0);
    victim->status.SetFlags(c.victimFlags, 0);
    g_sideEffects.maxLife[0] = 1000.0f;
    g_sideEffects.maxLife[3] = 1000.0f;
    g_sideEffects.strengthLeft = c.strengthLeft;
    g_sideEffects.healed = 0.0f;
    // The report fields survive Renew. Without the reset, the cases that expect no kill would see
    // the credit of the one before.
    g_sideEffects.killVictim = -1;
    g_sideEffects.killCredited = -1;
    g_sideEffects.killRecordValid = false;
    g_sideEffects.rates[0][kSideRateKillDrain] = 12.0f;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    EXPECT_EQ(collision.ApplyDamage(), c.result);
    EXPECT_EQ(g_sideEffects.killCredited, c.killCredited);
    EXPECT_EQ(g_sideEffects.killVictim, c.killCredited >= 0 ? 3 : -1);
    EXPECT_EQ(g_sideEffects.killRecordValid, c.record);
    EXPECT_FLOAT_EQ(g_sideEffects.healed, c.healed);
    EXPECT_EQ(collision.flags & 0x1, c.healed > 0.0f ? 0x1 : 0);
    // Status 0x100 marks a unit that is down. It is there after results 0 and 1, newly set or
    // already present, and absent after 2.
    EXPECT_EQ((victim->status.FirstFlags() & 0x100) != 0, c.result != 2);
  }

  // A shot whose master left the table (a clone's, its master gone) lands
  // as a shot without a master does: it never fells.
  ASSERT_TRUE(Renew());
  // The shot names this actor as its owner, yet the collision finds no master for it. strengthLeft
  // of 0 would fell the victim of a real master's hit; here the result is 2 and the flag stays
  // clear.
  CActDataBase* masterless = PlaceTestActor(manager_, 86, 11);
  DamageCommander* victim = Commander(3, 1);
  ASSERT_TRUE(masterless && victim);
  g_sideEffects.strengthLeft = 0.0f;
  g_sideEffects.killCredited = -1;
  DamageShot* shot = Shot(1252, -1, masterless);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageObj2Unit collision(shot, victim);
  EXPECT_EQ(collision.master, nullptr);
  EXPECT_EQ(collision.ApplyDamage(), 2);
  EXPECT_EQ(g_sideEffects.killCredited, -1);
  EXPECT_EQ(victim->status.FirstFlags() & 0x100, 0u);
}

// Armour is spent before strength: the victim loses the hit minus the armour amount, down to 0,
// and the amount drops by what it held back. This needs the armour byte and a hit from the front;
// otherwise the hit stays ordinary and the amount is untouched.
TEST_F(DamageSideEffectsTest, AnArmouredHitsDamageGoesThroughTheArmourFirst) {
  // The damage of this hit without armour, measured first, is what each
  // case's armour holds back from.
  std::unique_ptr<CActCollideDamageObj2Unit> kept;
  auto resolve = [this, &kept](uint8_t armourByte, float armour, float facing,
                               float* left) -> CActCollideDamageObj2Unit* {
    // The old collision was built on actors of the current manager, so it is dropped before Renew
    // destroys them.
    kept.reset();
    if (!Renew()) return nullptr;
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(3, 1);
    if (master == nullptr || victim == nullptr) return nullptr;
    g_sideEffects.maxLife[0] = 1000.0f;
    g_sideEffects.maxLife[3] = 1000.0f;
    g_sideEffects.strengthLeft = 1.0f;
    // No loss is ever reported as a negative number, so -1 shows that the victim has not been
    // charged in this run.
    g_sideEffects.lastLoss = -1.0f;
    victim->action.damageBytes.armour = armourByte;
    victim->action.damageBytes.armourAmount = armour;
    victim->position.Rotation.y = facing;
    DamageShot* shot = Shot(1252, -1, master);
    if (shot == nullptr) return nullptr;
    // The shot stands 500 along z, which is in front of a victim with rotation 0. A rotation of
    // 3.0 radians, about 172 degrees, turns the victim's back to it.
    shot->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 500.0f, 1.0f};
    kept = std::make_unique<CActCollideDamageObj2Unit>(shot, victim);
    kept->Resolve();
    *left = victim->action.damageBytes.armourAmount;
    return kept.get();
  };
  float left = 0.0f;
  CActCollideDamageObj2Unit* plain = resolve(0, 0.0f, 0.0f, &left);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->hitType, 0);
  // Copied out because the collision belongs to kept and is destroyed by the next call of resolve.
  const float full = plain->damage;
  // With at least 1 point of damage, the quarter and triple amounts below stay well clear of the
  // 1e-3 tolerance.
  ASSERT_GE(full, 1.0f);
  ASSERT_FLOAT_EQ(g_sideEffects.lastLoss, full);

  struct Case {
    const char* name;
    uint8_t armourByte;
    float armour;
    float facing;
    int32_t hitType;
    float taken;  // of the full damage: what the victim loses
    float left;   // the armour amount after the hit
  };
  // With full standing for the unarmoured damage, armour of a quarter lets three quarters through
  // and is used up, while armour of three times full lets nothing through and keeps two. Spent or
  // negative armour still makes the hit an armoured one, type 4, although it holds nothing back.
  const Case kCases[] = {
      {"armour holding part of the hit", 1, full * 0.25f, 0.0f, 4, full * 0.75f, 0.0f},
      {"armour holding more than the hit", 1, full * 3.0f, 0.0f, 4, 0.0f, full * 2.0f},
      {"spent armour passes it all", 1, 0.0f, 0.0f, 4, full, 0.0f},
      {"a negative amount holds nothing and stays", 1, -5.0f, 0.0f, 4, full, -5.0f},
      {"without the armour byte the amount is not read", 0, full, 0.0f, 0, full, full},
      {"a hit from behind passes the armour by", 1, full, 3.0f, 0, full, full},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CActCollideDamageObj2Unit* collision = resolve(c.armourByte, c.armour, c.facing, &left);
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->hitType, c.hitType);
    // An armoured hit picks reaction 17; an ordinary one leaves the index at -1.
    EXPECT_EQ(collision->reactionIndex, c.hitType == 4 ? 17 : -1);
    EXPECT_EQ(collision->result, 2);
    EXPECT_NEAR(collision->damage, c.taken, 1e-3f);
    // When the armour takes the whole hit, the recorded loss is not compared; the damage of 0
    // checked above already covers that case.
    if (c.taken > 0.0f) {
      EXPECT_NEAR(g_sideEffects.lastLoss, c.taken, 1e-3f);
    }
    EXPECT_NEAR(left, c.left, 1e-3f);
  }
}

// strengthLeft is 0, so the hit would kill. With the byte set, the result is 2, as for a victim
// that lives, no kill is credited and Status 0x100 stays clear; with it at 0 the same hit kills
// and credits unit 0.
TEST_F(DamageSideEffectsTest, TheVictimActionsCannotDieByteSparesItFromAMastersKill) {
  for (const uint8_t cannotDie : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(cannotDie);
    ASSERT_TRUE(Renew());
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(3, 1);
    ASSERT_TRUE(master && victim);
    master->status.SetFlags(0x1, 0);
    g_sideEffects.maxLife[0] = 1000.0f;
    g_sideEffects.maxLife[3] = 1000.0f;
    g_sideEffects.strengthLeft = 0.0f;
    g_sideEffects.killCredited = -1;
    victim->action.damageBytes.cannotDie = cannotDie;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    EXPECT_EQ(collision.ApplyDamage(), cannotDie != 0 ? 2 : 0);
    EXPECT_EQ(g_sideEffects.killCredited, cannotDie != 0 ? -1 : 0);
    EXPECT_EQ((victim->status.FirstFlags() & 0x100) != 0, cannotDie == 0);
  }
}

TEST_F(DamageSideEffectsTest, AMastersHandOverMarksTheVictimForRowWordB0x400) {
  // actionFlags is 64 bits wide and this mark lies in its upper word: 0x20000 shifted by 32 is bit
  // 49.
  constexpr uint64_t kMarked = uint64_t{0x20000} << 32;
  struct Case {
    const char* name;
    bool owned;
    uint32_t wordB;
    int32_t reaction;
    bool marked;
  };
  const Case kCases[] = {
      {"word B 0x400 with a reaction", true, 0x400, 3, true},
      {"word B 0x400 without a reaction", true, 0x400, -1, true},
      {"without the bit", true, 0, 3, false},
      {"a shot without a master never marks", false, 0x400, 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    SetWord(kPlainRow, 4, c.wordB);
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(3, 1);
    ASSERT_TRUE(master && victim);
    DamageShot* shot = c.owned ? Shot(1252, -1, master) : Shot(1252, 1, nullptr);
    ASSERT_NE(shot, nullptr);
    // Held through the base type so that one call below serves both kinds; the type created
    // decides whether a master takes part in the hand-over.
    std::unique_ptr<CActCollideDamageNoMasterObj2Unit> collision;
    if (c.owned) {
      collision = std::make_unique<CActCollideDamageObj2Unit>(shot, victim);
    } else {
      collision = std::make_unique<CActCollideDamageNoMasterObj2Unit>(shot, victim);
    }
    collision->reactionIndex = c.reaction;
    collision->ApplyHitReaction();
    EXPECT_EQ((victim->action.actionFlags & kMarked) != 0, c.marked);
    // The reaction index is passed on as the request kind even when it is -1.
    EXPECT_EQ(victim->action.actionRequest.requestKind, c.reaction);
    // The victim's index, 3, is entered in the shot's hit set in each case, whether or not there
    // is a reaction or a master.
    EXPECT_TRUE(IsInHitSet(&shot->action, 3));
  }
  // Row words are not reset by Renew, so word B is put back to 0 before the test ends.
  SetWord(kPlainRow, 4, 0);
}

TEST_F(DamageSideEffectsTest, AMastersHandOverAimsItsJumpAtAnOfficerPast127ForRowWordB0x2000000) {
  constexpr uint64_t kAiming = uint64_t{0x200} << 32;
  // Static so that the service lambda can read it without a capture; the loop changes it for each
  // case after the service is installed.
  static int32_t victimCharacter = -1;
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    // Answers for the victim's index alone. A query about another unit, the master included, finds
    // no record.
    if (unit != 3) return false;
    out->character = victimCharacter;
    return true;
  };
  struct Case {
    const char* name;
    uint32_t wordB;
    int32_t character;
    hxgl::S_VECTOR4 victimAt;
    bool aims;
  };
  // The distance uses x and z only and must be below 2000. (300, 400) is 500 away, and 5000 of
  // height changes nothing at z = 1999, but (1200, 1600) is exactly 2000 and falls outside. The
  // character number must be above 127, so 128 is the first to be aimed at.
  const Case kCases[] = {
      {"an officer past 127 within reach", 0x2000000, 128, {300.0f, 40.0f, 400.0f, 1.0f}, true},
      {"reach is measured flat: far above still aims", 0x2000000, 500, {0.0f, 5000.0f, 1999.0f, 1.0f}, true},
      {"2000 away is out of reach", 0x2000000, 128, {1200.0f, 0.0f, 1600.0f, 1.0f}, false},
      {"officer 127 is not aimed at", 0x2000000, 127, {300.0f, 40.0f, 400.0f, 1.0f}, false},
      {"without the bit", 0, 128, {300.0f, 40.0f, 400.0f, 1.0f}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    SetWord(kPlainRow, 4, c.wordB);
    victimCharacter = c.character;
    DamageOfficer* master = Officer(0, 0);
    DamageCommander* victim = Commander(3, 1);
    ASSERT_TRUE(master && victim);
    victim->position.Position = c.victimAt;
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.reactionIndex = 3;
    collision.ApplyHitReaction();
    EXPECT_EQ((master->action.actionFlags & kAiming) != 0, c.aims);
    if (c.aims) {
      EXPECT_FLOAT_EQ(master->action.weaponTarget.x, c.victimAt.x);
      // The aim point is 100 above the victim's position, while x and z are taken over unchanged.
      EXPECT_FLOAT_EQ(master->action.weaponTarget.y, c.victimAt.y + 100.0f);
      EXPECT_FLOAT_EQ(master->action.weaponTarget.z, c.victimAt.z);
    } else {
      EXPECT_FLOAT_EQ(master->action.weaponTarget.y, 0.0f);
    }
  }
  // A shot without a master aims nobody.
  ASSERT_TRUE(Renew());
  SetWord(kPlainRow, 4, 0x2000000);
  victimCharacter = 128;
  DamageOfficer* owner = Officer(0, 0);
  DamageCommander* victim = Commander(3, 1);
  ASSERT_TRUE(owner && victim);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageNoMasterObj2Unit plain(shot, victim);
  plain.reactionIndex = 3;
  plain.ApplyHitReaction();
  EXPECT_EQ(owner->action.actionFlags & kAiming, 0u);
  SetWord(kPlainRow, 4, 0);
}

// ----------------------------------------------------------------- the pass

TEST_F(DamageSideEffectsTest, AnOrdinaryHitRunsTheSideEffectsInOrderAndReachesTheHitMarker) {
  DamageOfficer* master = Officer(0, 0);
  RecordingCommander* victim = Recorder(1, 1);
  ASSERT_TRUE(master && victim);
  master->status.SetFlags(0x1, 0);
  victim->status.SetFlags(kStatusOfficer, 0);
  victim->status.SetSpiritLevel(50);
  // Mask 0x04 allows attribute 2 alone, so a single level query is expected in the computation.
  master->action.damageBytes.attributeMask = 0x04;
  g_sideEffects.attributeLevels[2] = 1;
  // The state given by attribute 2 asks for the level of attribute 1, not 2, hence the entry
  // "level:1" among the side effects.
  g_sideEffects.attributeLevels[1] = 2;
  g_sideEffects.attributeRoll = true;
  g_sideEffects.relation = 0;
  SetDifficulty(0);
  // Without a maximum life the victim gives no share, and the three rate queries would be missing
  // from the log.
  g_sideEffects.maxLife[1] = 1000.0f;
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  shot->position.Position = hxgl::S_VECTOR4{10.0f, 50.0f, 20.0f, 1.0f};
  victim->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  DamageRecord& record = manager_->contacts.damage;
  // The record and the tables are emptied before the pair is queued, so this hit is the only one
  // resolved and its marker lands in slot 0.
  ResetDamageRecord(&record);
  ResetActorDamageTables(&manager_->contacts.damageTables);
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);

  // The hit computation comes first: the guard result, the attribute
  // triggers, then the damage step (whose own queries are its business)
  // up to the victim's loss. Every side effect follows the loss, in order.
  const auto dealt = std::find(g_sideEffectLog.begin(), g_sideEffectLog.end(), "damage");
  ASSERT_NE(dealt, g_sideEffectLog.end()) << "the victim takes the hit";
  const std::vector<std::string> computation(g_sideEffectLog.begin(), dealt);
  // Stops the test before the two entries are read when the computation logged fewer than that.
  ASSERT_GE(computation.size(), 2u);
  EXPECT_EQ(computation[0], "relation") << "the guard result's relation rule";
  EXPECT_EQ(computation[1], "level:2") << "the attribute triggers: only the mask's attribute 2";
  const std::vector<std::string> sideEffects(dealt + 1, g_sideEffectLog.end());
  // The entries are matched as a whole and in order. The rates are asked for even though they are
  // all 0 here, and the relation is read afresh by three separate steps.
  const std::vector<std::string> expected = {
      "relation",                   // OnHitByMaster
      "rate:0", "rate:1", "rate:2", // GainGaugesOnHit
      "level:1",                    // ApplyAttributeStates: attribute 2's state
      "effect:22", "effect:21",     // SpawnHitEffects: the attribute-2 flourish,
      "hit-effect",                 // the victim's hit effects
      "marker",                     // and the hit marker
      "relation", "spirit",         // ReduceSpirit
      "relation",                   // NotifyHitOfficer
  };
  EXPECT_EQ(sideEffects, expected);
  EXPECT_EQ(victim->action.actionFlags & 0x800000u, 0x800000u);
  EXPECT_TRUE(MarkBitSet(121));
  // State 11 is the one attribute 2 gives, so the roll, the trigger and the state have worked
  // together.
  EXPECT_TRUE(HasAddState(&victim->action, 11));
  ASSERT_EQ(g_hitEffects.calls, 1);
  EXPECT_EQ(g_hitEffects.a, 1) << "the victim lives";
  EXPECT_EQ(g_hitEffects.voice, -1) << "an ordinary hit hands no reaction yet, so no reaction code";
  // The fired attributes reach the victim's effect module as the same bits, 0x04 for attribute 2.
  EXPECT_EQ(g_hitEffects.flags, 0x04u);
  // The effects sit where the shot meets the victim's sphere (radius 50
  // about its centre at the origin), towards the shot at (10, 50, 20):
  // the shot's position times 50 / sqrt(3000).
  const float onSphere = 50.0f / std::sqrt(3000.0f);
  EXPECT_FLOAT_EQ(g_hitEffects.placement.m[3][0], 10.0f * onSphere);
  EXPECT_FLOAT_EQ(g_hitEffects.placement.m[3][2], 20.0f * onSphere);
  const HitMarkerSlot& marker = manager_->contacts.damageTables.hitMarkers[0];
  EXPECT_FLOAT_EQ(marker.remaining, 30.0f);
  // The marker is placed at the same point on the sphere as the hit effect, not at the shot's own
  // position.
  EXPECT_FLOAT_EQ(marker.point.x, 10.0f * onSphere);
  EXPECT_EQ(marker.style, 1) << "a hit the victim lives through";
}

}  // namespace
