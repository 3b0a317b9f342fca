#pragma once
// The battle's own short events: a header and one command list, posted
// into the queue of their id like any run-time event.

#include <cstdint>
#include <initializer_list>

struct BattleEventSystem;

inline constexpr int32_t kPlayerDefeatedEventId = 7000;
inline constexpr int32_t kBattleTimeUpEventId = 5999;
inline constexpr int32_t kKillMilestoneEventId = 1000;
// Command kinds of the notices: the flag word record and the battle end
// with its outcome.
inline constexpr int32_t kNoticeCommandFlag = 300;
inline constexpr int32_t kNoticeCommandEndBattle = 310;
// The map cell a notice points at and its message (a text row with three
// tagged values and three colours).
inline constexpr int32_t kNoticeCommandCell = 70;
inline constexpr int32_t kNoticeCommandMessage = 50000;
inline constexpr int32_t kKillMilestoneText = 39;
// Message tag kinds: an officer, a number, no tag.
inline constexpr int32_t kNoticeTagOfficer = 0;
inline constexpr int32_t kNoticeTagNumber = 4;
inline constexpr int32_t kNoticeTagNone = 10;
// A base name and a side's leader name.
inline constexpr int32_t kNoticeTagBase = 1;
inline constexpr int32_t kNoticeTagSide = 2;
// Game-mode flag (first word) under which player 1's milestones are not
// told.
inline constexpr uint32_t kModeSecondPlayerQuiet = 0x800000u;
// The most command words one notice carries.
inline constexpr int32_t kNoticeMostWords = 40;
// Game-mode flag (second word) of the battles whose player defeat reads as
// a withdrawal.
inline constexpr uint32_t kModeDefeatWithdraws = 0x200u;

// The most words an event built at run time carries in its condition
// list and in its command list.
inline constexpr int32_t kBuiltEventMostConditionWords = 32;
inline constexpr int32_t kBuiltEventMostCommandWords = 128;

// Posts an event of `eventId` built at run time: its start conditions
// (`conditionWords` words, none when 0) after its command list 0
// (`commandCount` commands in `commandWords` words). False, nothing
// posted, without a system, for a list longer than its most, or when the
// queue or the allocator refuse it.
bool PostBuiltEvent(BattleEventSystem* system, int32_t eventId, const int32_t* conditions, int32_t conditionWords,
                    const int32_t* commands, int32_t commandWords, int32_t commandCount);

// Posts an event of `eventId` whose command list 0 is `commandCount`
// commands laid out in `words` (each its kind then its operands). False,
// nothing posted, without a system, for more than kNoticeMostWords words,
// or when the queue or the allocator refuse it.
bool PostNoticeEvent(BattleEventSystem* system, int32_t eventId, const int32_t* words, int32_t wordCount,
                     int32_t commandCount);

// The command words of one notice, gathered and then posted at once; a
// record that would pass the most a notice carries refuses the whole
// notice.
class NoticeCommands {
 public:
  void Add(std::initializer_list<int32_t> record) { Add(record.begin(), static_cast<int32_t>(record.size())); }
  void Add(const int32_t* record, int32_t n) {
    if (n < 0 || count_ + n > kNoticeMostWords) {
      overflow_ = true;
      return;
    }
    for (int32_t i = 0; i < n; ++i) words_[count_++] = record[i];
    ++commands_;
  }
  int32_t Commands() const { return commands_; }
  bool Post(BattleEventSystem* system, int32_t eventId) const {
    return !overflow_ && PostNoticeEvent(system, eventId, words_, count_, commands_);
  }

 private:
  int32_t words_[kNoticeMostWords] = {};
  int32_t count_ = 0;
  int32_t commands_ = 0;
  bool overflow_ = false;
};

// The two operands of a player's defeat: the flag value g and the outcome
// m. g = 1 and m = the player, except in battles of type 0, 2, 4, 6, 8,
// 10 or 11 while `withdraws` holds: g = 0 and m = 5.
void PlayerDefeatedOperands(int32_t player, int32_t battleType, bool withdraws, int32_t* g, int32_t* m);
// Posts the defeat of player `player` (0 or 1) in a battle of `battleType`
// (the game-mode flag kModeDefeatWithdraws is read) and then clears the
// event block's held-posted bit. False when nothing was posted.
bool PostPlayerDefeatedEvent(BattleEventSystem* system, int32_t player, int32_t battleType);
// Posts that player `player` (officer id `officer`, -1 none) reached
// `kills`, pointing at grid cell (cellX, cellZ). Nothing for player 1
// while kModeSecondPlayerQuiet holds. False when nothing was posted.
bool PostKillMilestoneEvent(BattleEventSystem* system, int32_t player, int32_t officer, int32_t cellX, int32_t cellZ,
                            int32_t kills);

// The outcome t a battle of `battleType` ends with when its time runs out:
// types 1, 3, 5, 7 and 9 end with 6 while `withdraws` holds, else 2; types
// 12 and above with 4; the others with 5 while `withdraws` holds, else 4.
// A type below 0 (no settings record) reads as the others.
int32_t BattleTimeUpOutcome(int32_t battleType, bool withdraws);
// Posts the end of the battle by time (310: t, the game-mode flag
// kModeDefeatWithdraws read), then clears the event block's held-posted
// bit. False when nothing was posted.
bool PostBattleTimeUpEvent(BattleEventSystem* system, int32_t battleType);

// ------------------------------------------------ side and army messages
// A message event naming up to two sides: cell (x, z) when both are 0..127
// puts a map ping before the message; sides 0 and 1 give their colours,
// other sides the neutral colour 3. The tags are (kind, value) pairs.
inline constexpr int32_t kNoticeNeutralColour = 3;
struct SideMessage {
  int32_t side1 = 2;
  int32_t side2 = 2;
  int32_t text = 0;
  int32_t eventId = 0;
  int32_t kinds[3] = {kNoticeTagNone, kNoticeTagNone, kNoticeTagNone};
  int32_t values[3] = {0, 0, 0};
  int32_t cellX = -1;  // -1: no ping
  int32_t cellZ = -1;
};
// False when nothing was posted (no system, the queue or allocator full).
bool PostSideMessage(BattleEventSystem* system, const SideMessage& message);

// An army withdrawing: event 3000, text 83 (84 when it left the field),
// naming the army's officer. False for an army outside 0..249, without a
// battle or when nothing was posted.
inline constexpr int32_t kArmyWithdrawEventId = 3000;
inline constexpr int32_t kArmyWithdrawText = 83;
inline constexpr int32_t kArmyWithdrawnOutText = 84;
bool PostArmyWithdrawMessage(BattleEventSystem* system, int32_t army);

// A side's report, event 1000: the plain form is one message of text 86
// naming the side's leader (tag 2, the side record's leader word) and the
// report kind (tag 9); the detailed form, for report kinds 3, 4 and 5
// only, is text 28 with the same two tags followed by the kind's own text
// (87, 89, 91; 88, 90, 92 in the second variant) naming the leader. Both
// are coloured as the side. False for a side other than 0 or 1, a detailed
// report of another kind, or when nothing was posted.
inline constexpr int32_t kOfficerReportEventId = 1000;
inline constexpr int32_t kOfficerReportText = 86;
inline constexpr int32_t kOfficerReportHeadText = 28;
inline constexpr int32_t kOfficerReportFirstKind = 3;
inline constexpr int32_t kOfficerReportKinds = 3;
inline constexpr int32_t kOfficerReportFirstKindText = 87;
inline constexpr int32_t kNoticeTagReportKind = 9;
bool PostOfficerReport(BattleEventSystem* system, bool secondVariant, int32_t side, int32_t reportKind,
                       bool detailed);

// ------------------------------------------------ defeats, kills and bases
// Event ids of the group and base notices and of the mission's end.
inline constexpr int32_t kGroupNoticeEventId = 3000;
inline constexpr int32_t kMissionEndEventId = 7000;
inline constexpr int32_t kMissionEndMessageEventId = 0;
// Texts of the notices.
inline constexpr int32_t kReinforcementDefeatText = 20;
inline constexpr int32_t kBaseAttackText = 29;
inline constexpr int32_t kBaseTakenText = 93;
inline constexpr int32_t kGreatKillText = 87;
inline constexpr int32_t kMissionEndResultText = 53;
inline constexpr int32_t kMissionEndWinnerText = 43;
// Tag kind of a plain value (a base's count, a strength).
inline constexpr int32_t kNoticeTagValue = 6;
// Command kinds the notices add: the situation voice of an officer row,
// the ping of an army, and the two officers' group lines.
inline constexpr int32_t kNoticeCommandSituationVoice = 50002;
inline constexpr int32_t kNoticeCommandPingArmy = 60;
inline constexpr int32_t kNoticeCommandGroupLine = 50003;
inline constexpr int32_t kNoticeCommandThirdGroupLine = 50004;
// The army a mission's end follows; the class byte of an officer who
// praises allies instead of boasting.
inline constexpr int32_t kMissionTargetArmy = 21;
inline constexpr int32_t kPraisingOfficerClass = 9;
// Game-mode flag (second word) and game flag (second word) a mission's end
// sets.
inline constexpr uint32_t kModeMissionEnded = 0x200u;

// The voice line and texts a beaten army's retreat mode (0..3) chooses; a
// mode outside 0..3 reads as 0 (the army stays). voice -1: none.
struct DefeatNoticeLines {
  int32_t voice;
  int32_t routedText;
  int32_t beatenByText;
};
DefeatNoticeLines DefeatNoticeLinesOf(int32_t retreatMode);

// The battle voice player is playing a voice.
bool IsBattleVoicePlaying();
// The four words of the command playing `voice` for player 0 or 1; false
// when none is built.
bool FillPlayerVoiceRecord(int32_t player, int32_t voice, int32_t record[4]);

// Group `a` beaten: a routed notice when defeater group `b` is 600 or led
// by no real officer (neither its own row nor its army's), the officer's
// notice when b's row is one, else the army's. False when nothing posted.
bool PostGroupDefeatNotice(BattleEventSystem* system, int32_t a, int32_t b);
// [situation voice]; the ping of a's cell; the routed text naming a's
// officer. Event 3000.
bool PostRoutedGroupEvent(BattleEventSystem* system, int32_t a);
// [situation voice]; the cell; the beaten-by text naming a's officer and
// that of b's army (in the other order unless a's army stays). Event 3000.
bool PostArmyBeatenEvent(BattleEventSystem* system, int32_t a, int32_t b);
// As PostArmyBeatenEvent with b's own officer, and a player's taunt when
// b is a player's officer; with the battle voice player busy no voice at
// all. Event 3000.
bool PostOfficerBeatenEvent(BattleEventSystem* system, int32_t a, int32_t b);
// A group of a reinforcement army (120..139) fell without an officer: the
// beaten side's message naming a's officer at a's cell. Event 3000.
bool PostReinforcementDefeatNotice(BattleEventSystem* system, int32_t a);
// Base `base` changed hands: the message of its side and the other naming
// the base and `value`, at the base's cell. Event 3000.
bool PostBaseTakenNotice(BattleEventSystem* system, int32_t base, int32_t value);
// Army c attacks base `base` held by army b's side: c's side's message
// naming both officers at the base's cell. Event 3000.
bool PostBaseAttackNotice(BattleEventSystem* system, int32_t base, int32_t b, int32_t c);

// The ally who speaks at a player's great kills: of side 1's regular
// armies on the field with an officer of class 0..5, the highest score
// (class, plus 5 for an officer index below 100); a tie goes to the later
// army on a roll below 50 of 100 (`percentRoll`: through RandomPercent).
// `excluded` is skipped. 250 without one.
int32_t ChooseAlliedVoiceArmy(int32_t excluded, bool percentRoll);
// The 500th kill of player 0 or 1: an ally's line and the message naming
// the player's and the ally's officers; a player's officer of class 9
// praises allies instead (PostAllyPraiseEvent), one above 6 says nothing.
// Event 1000.
bool PostGreatKillEventA(BattleEventSystem* system, int32_t player);
// The 1000th kill: the ally's own line 18. Event 1000.
bool PostGreatKillEventB(BattleEventSystem* system, int32_t player);
// An ally other than army `army` speaks to army `army`'s officer. Event 1000.
bool PostAllyPraiseEvent(BattleEventSystem* system, int32_t army);

// The mission's target army lost its leading unit: event 7000 (flag 0),
// then event 0, started once the script allows it, with the two sides'
// result messages and the battle's end. Battles of type 1, 3, 5, 7, 9 and
// 12 on (or none, below 0) post nothing; type 10 sets the game flag
// kModeMissionEnded and ends with 5, the others set the game-mode flag and
// end with 2. False when nothing was posted.
bool PostMissionEndEvent(BattleEventSystem* system, int32_t battleType);
