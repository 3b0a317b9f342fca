/*
 * Builds small battle events in code and hands them to the battle event system. The posting
 * functions look up army, base and side records, refuse when a needed one is missing, and collect
 * condition and command words in a local EventWords, whose Post passes the lot to PostBuiltEvent.
 * Since nothing leaves the function before Post, a refusal halfway through building has no effect
 * on the event system. Tests made here hold at posting time, while the condition words written by
 * Head travel with the event. Command order matters: pings normally come before the line or text
 * they belong to.
 */
#include "game/battle/event/runtime_battle_events.h"

#include <initializer_list>

#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_act_check.h"

namespace {

// Condition kinds of the heads.
constexpr int32_t kAllOf = 99998;
constexpr int32_t kArmyInPlay = 10000;
constexpr int32_t kArmyInPlayRaw = 10002;
constexpr int32_t kArmiesNear = 10001;
// Command kinds.
constexpr int32_t kReleaseArmy = 390;
constexpr int32_t kFixedVoice = 40;
constexpr int32_t kPingArmy = 60;
constexpr int32_t kPingArmyRaw = 50008;
constexpr int32_t kPingCell = 70;
// Eleven words with the kind: text row, three tag kinds (10 for none), the three values those tags
// read, then three colours (3 is neutral). For example {74, 2, 10, 10, side, 0, 0, side, 3, 3}
// fills only the first tag.
constexpr int32_t kCommonText = 50000;
constexpr int32_t kSituationLine = 50002;
constexpr int32_t kGroupLine = 50003;
constexpr int32_t kThirdGroupLine = 50004;
constexpr int32_t kApplyItem = 50006;
constexpr int32_t kFourthSetLine = 50007;
constexpr int32_t kZoneMode = 730;
constexpr int32_t kThirdSetVoice = 1360;
// The follow army's message: common text 82 with the officer's name
// (tag kind 0) and the third-set voice line 4.
constexpr int32_t kFollowReachedText = 82;
constexpr int32_t kFollowReachedLine = 4;
constexpr int32_t kNoTag = 10;

// Army numbers from 120 up take the raw forms of the in-play condition and the ping command; lower
// ones take the plain forms. Head and ArmyEntry must split at the same number.
constexpr int32_t kFirstRawArmy = 120;
constexpr int32_t kOfficerRows = 2360;
constexpr int32_t kLastOfficerId = 2102;
constexpr uint32_t kArmyOutOfPlayBit = 0x1;
constexpr uint32_t kArmyLineHeld = 0x200;
// One above kLastVoice, so a voice word left at this value fails the range test in PostArmyLine
// and no fixed voice is queued.
constexpr int32_t kNoVoice = 62;
constexpr int32_t kLastVoice = 61;
constexpr int32_t kLastSituationCode = 32;
constexpr int32_t kSetupEntries = 42;
constexpr int32_t kTargetRecords = 40;

// An event under construction: its condition words and its command list.
class EventWords {
 public:
  // Put's result is dropped here because the overflow mark it leaves already makes Post fail. The
  // command count, by contrast, must grow only for a record that was really stored.
  void Condition(std::initializer_list<int32_t> words) { Put(conditions_, &conditionCount_, kBuiltEventMostConditionWords, words); }
  void Command(std::initializer_list<int32_t> words) {
    if (Put(commands_, &commandWordCount_, kBuiltEventMostCommandWords, words)) ++commandCount_;
  }
  // An event that overflowed at any point is refused as a whole, so a shortened condition or
  // command list never reaches PostBuiltEvent.
  bool Post(BattleEventSystem* system, int32_t eventId) const {
    return !overflow_ && PostBuiltEvent(system, eventId, conditions_, conditionCount_, commands_, commandWordCount_,
                                        commandCount_);
  }

 private:
  // Stores a record whole or not at all. The size is tested before the first word is written, so a
  // record that would pass the end leaves the buffer and count as they were and sets overflow_,
  // which is never cleared.
  bool Put(int32_t* into, int32_t* count, int32_t most, std::initializer_list<int32_t> words) {
    if (*count + static_cast<int32_t>(words.size()) > most) {
      overflow_ = true;
      return false;
    }
    for (int32_t word : words) into[(*count)++] = word;
    return true;
  }

  int32_t conditions_[kBuiltEventMostConditionWords] = {};
  int32_t commands_[kBuiltEventMostCommandWords] = {};
  int32_t conditionCount_ = 0;
  int32_t commandWordCount_ = 0;
  int32_t commandCount_ = 0;
  bool overflow_ = false;
};

const BattleArmyRecord* ArmyOf(int32_t army) { return GetArmyRecord(army); }

int32_t SideOf(const BattleArmyRecord& army) { return army.side; }

// The officer gate: a named officer whose mark is clear.
bool OfficerNamed(const BattleArmyRecord& army) {
  return army.masterRow >= 0 && army.masterRow < kOfficerRows && army.officer >= 0 && army.officer <= kLastOfficerId;
}
bool PassesOfficerGate(const BattleArmyRecord& army) {
  return OfficerNamed(army) && !GetBattleEventServices().officerMarked(army.masterRow);
}

// "Army `army` is in play on its side" inside an all-of record of
// `subRecords` records and `words` words in all.
void Head(EventWords* event, int32_t army, const BattleArmyRecord& record, int32_t subRecords, int32_t words) {
  // `words` counts the words of the sub-records only, not these four. The in-play record below is
  // four words, so a lone head passes 1 and 4; a caller that adds conditions must raise both
  // numbers to match.
  event->Condition({kAllOf, 0, subRecords, words});
  event->Condition({army < kFirstRawArmy ? kArmyInPlay : kArmyInPlayRaw, 0, army, SideOf(record)});
}

void ArmyEntry(EventWords* event, int32_t army) {
  event->Command({army < kFirstRawArmy ? kPingArmy : kPingArmyRaw, army, 0});
}

// The officer row of player `player`'s army; -1 without one.
int32_t PlayerOfficerRow(int32_t player) {
  const BattleArmyRecord* army = ArmyOf(GetBattleEventServices().playerArmy(player));
  return army != nullptr ? army->masterRow : -1;
}

// The army is one of its side's five leader armies.
bool IsSideLeaderArmy(int32_t army, const BattleArmyRecord& record) {
  const BattleSideRecord* side = GetSideRecord(record.side);
  return side != nullptr && army < 100 && IsSideKeyArmy(*side, army);
}

// Turns a world position into a cell of the 128 by 128 grid, 1000 units to a cell: x 45500 gives
// cell 45. On false the outputs are left untouched.
bool CellOf(float x, float z, int32_t* cellX, int32_t* cellZ) {
  // Written as a negated in-range test so that a NaN coordinate is refused too; it would slip
  // through the opposite comparisons and make the integer casts undefined.
  if (!(x >= 0.0f && x < 128000.0f && z >= 0.0f && z < 128000.0f)) return false;
  *cellX = static_cast<int32_t>(x / 1000.0f);
  *cellZ = static_cast<int32_t>(z / 1000.0f);
  return true;
}

}  // namespace

// Army `a` must have a record; `b` is optional and any number outside the army range simply leaves
// its commands out. The release commands come first, ahead of the pings and texts.
bool PostArmyEvent(BattleEventSystem* system, int32_t a, int32_t b) {
  const BattleArmyRecord* first = ArmyOf(a);
  if (first == nullptr) return false;
  const bool second = b >= 0 && b < kBattleArmies;
  EventWords event;
  event.Command({kReleaseArmy, a});
  if (second) event.Command({kReleaseArmy, b});
  // Both armies are pinged twice, once before the spoken line and once before the closing text;
  // the line itself belongs to the first pass only.
  for (int32_t pass = 0; pass < 2; ++pass) {
    ArmyEntry(&event, a);
    if (second) ArmyEntry(&event, b);
    if (pass == 0) event.Command({kSituationLine, 12, SideOf(*first), first->masterRow});
  }
  const int32_t side = SideOf(*first);
  event.Command({kCommonText, side == 0 ? 74 : 75, 2, 10, 10, side, 0, 0, side, 3, 3});
  return event.Post(system, kArmyEventId);
}

// The event always carries the item command, whose last word is 1 when the army is one of its
// side's leader armies. An army already out of play, or without an officer in range, is refused at
// once instead of being left to the condition.
bool PostOfficerEvent(BattleEventSystem* system, int32_t player, int32_t b) {
  const BattleArmyRecord* army = ArmyOf(b);
  if (army == nullptr || army->officer < 0 || army->officer > kLastOfficerId || (army->flags & kArmyOutOfPlayBit) != 0) {
    return false;
  }
  EventWords event;
  Head(&event, b, *army, 1, 4);
  event.Command({kApplyItem, b, 0, IsSideLeaderArmy(b, *army) ? 1 : 0});
  // A marked officer loses only the ping and the spoken line; the item command above is still
  // posted.
  if (!GetBattleEventServices().officerMarked(army->masterRow)) {
    ArmyEntry(&event, b);
    event.Command({kGroupLine, 0, army->masterRow, PlayerOfficerRow(player), 0});
  }
  return event.Post(system, kOfficerEventId);
}

bool PostArmyLine(BattleEventSystem* system, int32_t, int32_t, int32_t c, int32_t mode) {
  const BattleArmyRecord* army = ArmyOf(c);
  if (mode == 0 || army == nullptr || !OfficerNamed(*army) || (army->flags & kArmyLineHeld) != 0) return false;
  const BattleEventServices& services = GetBattleEventServices();
  int32_t voice = kNoVoice;
  int32_t code = 3;
  if (services.officerMarked(army->masterRow)) {
    // 33 lies just past kLastSituationCode and the voice stays at kNoVoice, so both spoken
    // branches below are skipped and a marked officer gets only the ping and the text.
    code = 33;
  } else if (mode == 3) {
    voice = army->lineWords[1];
    code = 5;
  } else if (mode == 2) {
    voice = army->lineWords[0];
    code = 4;
  }
  EventWords event;
  Head(&event, c, *army, 1, 4);
  if (voice <= kLastVoice) {
    ArmyEntry(&event, c);
    event.Command({kFixedVoice, c, voice});
  } else if (code <= kLastSituationCode) {
    ArmyEntry(&event, c);
    event.Command({kSituationLine, code, SideOf(*army), army->masterRow});
  }
  ArmyEntry(&event, c);
  event.Command({kCommonText, 30, 0, 10, 10, army->masterRow, 0, 0, 0, 3, 3});
  return event.Post(system, kArmyLineEventId);
}

namespace {

// The common part of a line between army b's officer and army a's: the
// gate on b, the head for b and both armies' entries. False when a or b
// names no army or b fails the gate.
bool BeginArmyPairLine(EventWords* event, int32_t a, int32_t b, const BattleArmyRecord** speaker,
                       const BattleArmyRecord** other) {
  *speaker = ArmyOf(b);
  *other = ArmyOf(a);
  // The gate applies to the speaker alone; the other army needs a record but its officer may be
  // marked or unnamed. The callers read both pointers only after a true result.
  if (*speaker == nullptr || *other == nullptr || !PassesOfficerGate(**speaker)) return false;
  Head(event, b, **speaker, 1, 4);
  ArmyEntry(event, a);
  ArmyEntry(event, b);
  return true;
}

}  // namespace

bool PostOfficerValueEvent(BattleEventSystem* system, int32_t a, int32_t value, int32_t b) {
  EventWords event;
  const BattleArmyRecord* speaker = nullptr;
  const BattleArmyRecord* other = nullptr;
  if (!BeginArmyPairLine(&event, a, b, &speaker, &other)) return false;
  event.Command({kFourthSetLine, value, SideOf(*speaker), speaker->masterRow, other->masterRow});
  return event.Post(system, kArmyEventId);
}

bool PostOfficerPairEvent(BattleEventSystem* system, int32_t a, int32_t value, int32_t b) {
  EventWords event;
  const BattleArmyRecord* speaker = nullptr;
  const BattleArmyRecord* other = nullptr;
  if (!BeginArmyPairLine(&event, a, b, &speaker, &other)) return false;
  event.Command({kGroupLine, value, speaker->masterRow, other->masterRow, 0});
  return event.Post(system, kOfficerEventId);
}

bool PostNearOfficerEvent(BattleEventSystem* system, int32_t value, int32_t b, int32_t c) {
  const BattleArmyRecord* speaker = ArmyOf(b);
  const BattleArmyRecord* other = ArmyOf(c);
  if (speaker == nullptr || other == nullptr || !PassesOfficerGate(*speaker)) return false;
  EventWords event;
  // Two sub-records of 4 and 6 words make the 10 given here: the in-play test Head writes and the
  // distance test that follows. Changing either record's length means changing this number.
  Head(&event, b, *speaker, 2, 10);
  // Within 30 hundreds of world units.
  event.Condition({kArmiesNear, 0, c, b, 30, 1});
  ArmyEntry(&event, b);
  event.Command({kThirdGroupLine, value, SideOf(*speaker), speaker->masterRow, other->masterRow});
  return event.Post(system, kOfficerEventId);
}

bool PostLineEvent(BattleEventSystem* system, int32_t line, int32_t eventId, int32_t b, bool withArmy,
                   bool nearPlayer) {
  const BattleArmyRecord* army = ArmyOf(b);
  if (army == nullptr || !PassesOfficerGate(*army)) return false;
  // Nearness is checked once, at posting; unlike the in-play test it is not written into the
  // event's conditions.
  if (nearPlayer && !GetBattleEventServices().armyNearPlayer(b)) return false;
  EventWords event;
  Head(&event, b, *army, 1, 4);
  if (withArmy) ArmyEntry(&event, b);
  event.Command({kSituationLine, line, SideOf(*army), army->masterRow});
  return event.Post(system, eventId);
}

bool PostBattleAnnouncement(BattleEventSystem* system, int32_t side, int32_t code, int32_t value, int32_t word,
                            int32_t cellX, int32_t cellZ) {
  EventWords event;
  // A cell outside the 128 by 128 grid, such as -1, means the announcement has no place: the ping
  // is left out and the text is still posted.
  if (cellX >= 0 && cellX < 128 && cellZ >= 0 && cellZ < 128) event.Command({kPingCell, cellX, cellZ});
  const int32_t colour = side == 0 || side == 1 ? side : 3;
  event.Command({kCommonText, code, value, 10, 10, word, 0, 0, colour, 3, 3});
  return event.Post(system, kAnnouncementEventId);
}

// Kinds 0 to 3 ping the ordered army and add a spoken line, then name a target: an army, a base (1
// and 2) or a target record. Any other kind posts only text 77 with the army's own officer row.
// Kind 1 on base 7 at x 45500, z 12000 pings cell 45, 12 and posts text 79 with tag kind 1 and
// value 7.
bool PostPlayerOrderEvent(BattleEventSystem* system, int32_t player, int32_t kind, bool flag, int32_t a,
                          int32_t targetArmy, int32_t targetBase, int32_t targetRecord) {
  const BattleArmyRecord* army = ArmyOf(a);
  if (army == nullptr) return false;
  EventWords event;
  int32_t code = 77;
  int32_t colour = 0;
  int32_t word = army->masterRow;
  if (kind >= 0 && kind <= 3) {
    ArmyEntry(&event, a);
    event.Command({kGroupLine, flag ? 4 : 16, army->masterRow, PlayerOfficerRow(player), 0});
  }
  int32_t cellX = 0;
  int32_t cellZ = 0;
  switch (kind) {
    case 0: {
      const BattleArmyRecord* target = ArmyOf(targetArmy);
      if (target == nullptr) return false;
      ArmyEntry(&event, targetArmy);
      code = 78;
      word = target->masterRow;
      break;
    }
    case 1:
    case 2: {
      const BattleBaseRecord* base = GetBaseRecord(targetBase);
      if (base == nullptr || !CellOf(base->position[0], base->position[2], &cellX, &cellZ)) return false;
      event.Command({kPingCell, cellX, cellZ});
      code = kind == 1 ? 79 : 80;
      colour = 1;
      word = targetBase;
      break;
    }
    case 3: {
      float x = 0.0f;
      float z = 0.0f;
      int32_t type = 0;
      if (targetRecord < 0 || targetRecord >= kTargetRecords ||
          !GetBattleEventServices().targetRecord(targetRecord, &x, &z, &type) || !CellOf(x, z, &cellX, &cellZ)) {
        return false;
      }
      event.Command({kPingCell, cellX, cellZ});
      code = 81;
      colour = 7;
      word = type;
      break;
    }
    default: break;
  }
  // `named` fills the text's first colour word, while `colour` above goes into its first tag kind
  // and must agree with what `word` holds: 0 with an officer row, 1 with a base, 7 with a target
  // record's type.
  const int32_t named = kind == 0 || kind == 1 || kind == 3 ? 1 : 0;
  event.Command({kCommonText, code, colour, 10, 10, word, 0, 0, named, 3, 3});
  return event.Post(system, kArmyEventId);
}

// Pings each valid base next to the player side's home base that this side does not own, then
// posts one text for them all. Player 0's side is used, and a side other than 0 or 1 ends the
// call.
bool PostOpenLinksEvent(BattleEventSystem* system) {
  const int32_t sideIndex = GetBattleEventServices().playerSide(0);
  const BattleSideRecord* side = sideIndex == 0 || sideIndex == 1 ? GetSideRecord(sideIndex) : nullptr;
  const BattleBaseRecord* main = side != nullptr ? GetBaseRecord(side->homeBase) : nullptr;
  if (main == nullptr) return false;
  EventWords event;
  int32_t open = 0;
  for (uint8_t neighbour : main->neighbours) {
    const BattleBaseRecord* base = GetBaseRecord(neighbour);
    int32_t cellX = 0;
    int32_t cellZ = 0;
    if (base == nullptr || !IsBaseValid(*base) || base->owner == sideIndex ||
        !CellOf(base->position[0], base->position[2], &cellX, &cellZ)) {
      continue;
    }
    event.Command({kPingCell, cellX, cellZ});
    ++open;
  }
  // With no such neighbour the text would have nothing to point at, so no event is posted.
  if (open == 0) return false;
  event.Command({kCommonText, 69, 10, 10, 10, 0, 0, 0, 3, 3, 3});
  return event.Post(system, kOfficerEventId);
}

bool PostArmyNoticeEvent(BattleEventSystem* system, int32_t a) {
  const BattleArmyRecord* army = ArmyOf(a);
  if (army == nullptr) return false;
  const BattleEventServices& services = GetBattleEventServices();
  // The index test must stay ahead of setupEntryMode, since the setup table has only 42 entries
  // and army numbers run higher.
  const bool spoken = !services.playerHudBusy() && a < kSetupEntries && services.setupEntryMode(a) == 1;
  // The text row follows the choice: 13 accompanies the spoken line of the same number, 33 stands
  // alone.
  const int32_t code = spoken ? 13 : 33;
  EventWords event;
  if (spoken) event.Command({kSituationLine, 13, SideOf(*army), army->masterRow});
  ArmyEntry(&event, a);
  event.Command({kCommonText, code, 0, 10, 10, army->masterRow, 0, 0, SideOf(*army), 3, 3});
  return event.Post(system, kOfficerEventId);
}

// Returns the situation line to open with, or -1 for none. Setup types 8 to 11 decide by
// themselves; for the others the side totals do.
int32_t BattleOpeningLine(int32_t setupType, int64_t sideTotal0, int64_t sideTotal1) {
  constexpr int64_t kClearLead = 20000;
  if (setupType == 8 || setupType == 9) return 11;
  if (setupType == 10) return 15;
  if (setupType == 11) return -1;
  // The lead must exceed 20000: totals of 50000 and 71000 give 24, 71000 and 50000 give 25, and a
  // lead of exactly 20000 gives no line.
  if (sideTotal1 - sideTotal0 > kClearLead) return 24;
  if (sideTotal0 - sideTotal1 > kClearLead) return 25;
  return -1;
}

bool PostBattleOpeningLine(BattleEventSystem* system, int32_t setupType, int64_t sideTotal0, int64_t sideTotal1,
                           int32_t b) {
  const int32_t line = BattleOpeningLine(setupType, sideTotal0, sideTotal1);
  // The -1 check has to come first, as PostLineEvent does not test the line number and would write
  // it into the command.
  return line >= 0 && PostLineEvent(system, line, kArmyEventId, b, true, true);
}

bool QueueSideOwnerEvent(BattleEventSystem* system, int32_t ownerCode, int32_t value, int32_t secondValue) {
  // Owner codes are remapped for the zone command: 0 becomes mode 2, 1 stays 1, and anything else
  // becomes 0.
  const int32_t mode = ownerCode == 0 ? 2 : (ownerCode == 1 ? 1 : 0);
  EventWords event;
  event.Command({kZoneMode, 0, mode, value, secondValue});
  return event.Post(system, kArmyEventId);
}

// Posts without condition words, in the order text, ping, voice line. The range test on `a` comes
// before the record lookup.
bool QueuePlayerArmyEvent(BattleEventSystem* system, int32_t a) {
  const BattleArmyRecord* record = a >= 0 && a < kBattleArmies ? ArmyOf(a) : nullptr;
  const int32_t person = record != nullptr ? record->officer : 0;
  EventWords event;
  event.Command({kCommonText, kFollowReachedText, 0, kNoTag, kNoTag, person, 0, 0, 0, 3, 3});
  event.Command({a >= kFirstRawArmy ? kPingArmyRaw : kPingArmy, a, 0});
  event.Command({kThirdSetVoice, kFollowReachedLine, a});
  return event.Post(system, kArmyEventId);
}
