/*
 * Carries the battle AI's notices from a small request queue to the event system or the report
 * poster. Push files a request in the first free slot, and DispatchAiMessageQueue later hands the
 * slots, in order, to the Report and Post functions and clears the queue. The Report functions
 * first pass a battle-wide and a per-army throttle whose times and modes Stamp writes into the map
 * record and the army record; the value and target messages go out unthrottled. Posted messages
 * are assembled by PostedEventBuilder, which needs conditions first, then BeginCommands, then the
 * commands, and Post last.
 */
#include "game/battle/ai/ai_messages.h"

#include <cstdint>
#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_conditions.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/sim/battle_sim_services.h"

// Sections: helpers, the queue, the dispatch, throttles, reports, posted
// events.

namespace {

// ------------------------------------------------------------------ helpers

AiMessageQueue g_aiMessageQueue = [] {
  AiMessageQueue queue{};
  // A zeroed queue is not an empty one: kind 0 is an engagement request, so eight zeroed slots
  // would read as reports about army 0. The reset marks them free before first use.
  ResetAiMessageQueue(&queue);
  return queue;
}();

constexpr int32_t kLowOfficerIds = 100;
// Armies from this index ping the map without the player-army reading of
// army 120.
constexpr int32_t kFirstUnresolvedArmy = 120;
constexpr int32_t kCommandPing = 60;
constexpr int32_t kCommandPingAny = 50008;
constexpr int32_t kCommandMessage = 50000;
constexpr int32_t kCommandVoice = 50002;
constexpr int32_t kConditionArmyOnSide = 10000;
constexpr int32_t kConditionAnyArmyOnSide = 10002;
// The battle scene's report poster: its kinds and delay for modes 0 and 1.
constexpr int32_t kReportKindMode0 = 23;
constexpr int32_t kReportKindMode1 = 20;
constexpr int32_t kReportDelay = 1000;
// Message texts and tag kinds.
constexpr int32_t kTextNoTarget = 38;
constexpr int32_t kTextTarget = 115;
constexpr int32_t kTextTargetNoColour = 113;
constexpr int32_t kTextValues = 123;
constexpr int32_t kTextEngaged = 22;
constexpr int32_t kTextEngage = 14;
constexpr int32_t kTextEngageNotice = 15;
constexpr int32_t kTagPerson = 0;
constexpr int32_t kTagNameTable = 3;
constexpr int32_t kTagNumber = 4;
constexpr int32_t kTagSystemText = 5;
constexpr int32_t kTagNone = 10;
constexpr int32_t kVoiceEngage = 15;
constexpr int32_t kVoiceEngaged = 16;
constexpr int32_t kReportModeEngagement = 2;

BattleArmyRecord* Army(int32_t army) { return GetArmyRecord(army); }

// An army without a record reads as having the flag clear, so callers need no separate null test
// for it.
bool HasFlagB(int32_t army, uint32_t flag) {
  const BattleArmyRecord* record = Army(army);
  return record != nullptr && (record->flagsB & flag) != 0;
}

// The army's person word, which the message's person tag names.
int32_t OfficerWord(int32_t army) {
  const BattleArmyRecord* record = Army(army);
  // The -1 of a missing record also steers IsReportDue to the longer gap, since it fails the range
  // test there.
  return record != nullptr ? record->officer : -1;
}

// The side colour: the side record's second word (0 for side 0, 1 for a
// side 1 with a commander); 0 without a side.
int32_t SideColourOfArmy(int32_t army) {
  const BattleArmyRecord* record = Army(army);
  const BattleSideRecord* side = record != nullptr ? GetSideRecord(record->side) : nullptr;
  return side != nullptr ? side->controlFlag : 0;
}

int32_t SideOfArmy(int32_t army) {
  const BattleArmyRecord* record = Army(army);
  return record != nullptr ? record->side : kBattleNoSide;
}

// A posted event under construction: the header, optional start
// conditions, then command list 0.
class PostedEventBuilder {
 public:
  // Words are appended behind the space kept for the header. Post fills that space last, once the
  // size, the offsets and the command count are known.
  PostedEventBuilder() { size_ = kBattleEventHeaderBytes; }

  // The start condition: army `army` is in play on its side.
  void ArmyInPlayCondition(int32_t army) {
    // The offset goes into header word 24. It stays 0 for events that set no start condition, such
    // as the value and target messages.
    conditions_ = size_;
    Word(kConditionAllOf);
    Word(0);
    Word(1);
    Word(4);
    // Army 119 is written with kind 10000, army 120 with kind 10002.
    Word(army >= kFirstUnresolvedArmy ? kConditionAnyArmyOnSide : kConditionArmyOnSide);
    Word(0);
    Word(army);
    // The side is read while the event is built, so an event that is held keeps comparing against
    // the side the army had at that moment.
    Word(SideOfArmy(army));
  }
  // Marks where command list 0 starts. Call it after the condition and before the first command,
  // or the recorded offset would point at other words.
  void BeginCommands() { list_ = size_; }
  void Ping(int32_t army) {
    Command(army < kFirstUnresolvedArmy ? kCommandPing : kCommandPingAny);
    Word(army);
    Word(0);
  }
  void Voice(int32_t line, int32_t colour, int32_t officer) {
    Command(kCommandVoice);
    Word(line);
    Word(colour);
    Word(officer);
  }
  // Slot i of the three arrays describes one tag: its kind, its value and its colour. The record
  // lists the three kinds, then the three values, then the three colours, 11 words or 44 bytes
  // with the command and text words.
  void Message(int32_t text, const int32_t tags[3], const int32_t values[3], const int32_t colours[3]) {
    Command(kCommandMessage);
    Word(text);
    for (int32_t i = 0; i < 3; ++i) Word(tags[i]);
    for (int32_t i = 0; i < 3; ++i) Word(values[i]);
    for (int32_t i = 0; i < 3; ++i) Word(colours[i]);
  }

  bool Post() {
    uint8_t* header = bytes_;
    // The first word shares the posted bit and the total byte size, header included, so it can be
    // written only after the last command.
    StoreLe32(header + 0, kEventPostedBit | size_);
    StoreLe32(header + 4, 0);
    StoreLe32(header + 8, static_cast<uint32_t>(kAiMessageEventId));
    StoreLe32(header + 12, 0);
    StoreLe32(header + 16, static_cast<uint32_t>(kAiMessagePostedCapacity));
    StoreLe32(header + 20, 0);
    StoreLe32(header + 24, conditions_);
    StoreLe32(header + 28, 0);
    StoreLe32(header + 32, static_cast<uint32_t>(commands_));
    // The list offset is written as 0 when no command was added, whatever BeginCommands recorded.
    StoreLe32(header + 36, commands_ > 0 ? list_ : 0);
    StoreLe32(header + 40, 0);
    StoreLe32(header + 44, 0);
    BattleEventSystem* system = GetBattleEventSystem();
    // The result is false without an event system; otherwise it is whatever PostBattleEvent
    // answers.
    return system != nullptr && PostBattleEvent(system, bytes_, size_);
  }

 private:
  // The largest event built here is a speech with a voice: 32 bytes of condition, 16 of voice, 12
  // of ping and 44 of message, 104 bytes behind the header. Check this sum before adding commands.
  static constexpr uint32_t kCapacity = 256;
  void Command(int32_t kind) {
    // Counts commands, not words; Post writes the count beside the list offset, so a new command
    // kind must start through here and add its operands with Word.
    ++commands_;
    Word(kind);
  }
  void Word(int32_t value) {
    if (size_ + 4 > kCapacity) return;
    StoreLe32(bytes_ + size_, static_cast<uint32_t>(value));
    size_ += 4;
  }

  uint8_t bytes_[kCapacity] = {};
  uint32_t size_;
  uint32_t conditions_ = 0;
  uint32_t list_ = 0;
  int32_t commands_ = 0;
};

// A speech of `speaker`'s officer about `other`, held until it can start
// while the speaker is in play on its side. With a voice line, one draw
// picks the longer form with the speaker's voice or the shorter one
// without it; the notice (no line) carries none.
constexpr int32_t kNoVoice = -1;
bool PostSpeech(int32_t speaker, int32_t other, int32_t text, int32_t voice) {
  // Both records are needed: the speaker supplies the condition, voice and first name, the other
  // army the second name and its colour.
  if (Army(speaker) == nullptr || Army(other) == nullptr) return false;
  PostedEventBuilder event;
  event.ArmyInPlayCondition(speaker);
  event.BeginCommands();
  // The test for kNoVoice stands first so that a notice takes no number from RandomInt; swapping
  // the two would change the draws that follow.
  if (voice != kNoVoice && RandomInt(100) < 50) event.Voice(voice, SideColourOfArmy(speaker), OfficerWord(speaker));
  // The ping marks the army spoken about, not the speaker.
  event.Ping(other);
  const int32_t tags[3] = {kTagPerson, kTagPerson, kTagNone};
  const int32_t values[3] = {OfficerWord(speaker), OfficerWord(other), 0};
  const int32_t colours[3] = {SideColourOfArmy(speaker), SideColourOfArmy(other), 0};
  event.Message(text, tags, values, colours);
  return event.Post();
}

// Writes the same time and mode to the map record and the army record, the two places the
// throttles read. With either one missing, neither is touched.
void Stamp(int32_t army, int32_t mode, uint32_t time) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattleArmyRecord* record = Army(army);
  if (block == nullptr || record == nullptr) return;
  block->map.reportTime = time;
  block->map.reportMode = mode;
  record->lastReportTime = time;
  record->lastReportMode = mode;
}

// The engagement reports' shared gates; stamps the report when they pass.
bool PassEngagementGates(int32_t a, int32_t t) {
  const BattleDataBlock* block = GetBattleDataBlock();
  // The target must carry the report flag; a flagged `a` alone does not open the gate.
  if (block == nullptr || Army(a) == nullptr || !HasFlagB(t, kArmyReportFlag)) return false;
  // The battle-wide gap counts only against a previous report of the same mode. With an engagement
  // stamped at 500 and an officer id of 40, a call at 505 fails (505 < 510), but it goes on to the
  // army's own throttle if the last report had mode 0.
  if (block->map.reportMode == kReportModeEngagement && !IsReportDue(a, block->map)) return false;
  if (!IsArmyReportDue(a, kReportModeEngagement)) return false;
  // Stamped before the caller chooses a message, so the gaps start even when the caller then posts
  // nothing.
  Stamp(a, kReportModeEngagement, GetModeFrameSeconds());
  return true;
}

// Follows the same order as PassEngagementGates, battle-wide gap, army gap, stamp, but has no
// target and so no target flag to test. It ends in the report poster instead of a posted event.
void ReportArmyMode(int32_t a, int32_t mode, int32_t kind) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || Army(a) == nullptr) return;
  if (block->map.reportMode == mode && !IsReportDue(a, block->map)) return;
  if (!IsArmyReportDue(a, mode)) return;
  Stamp(a, mode, GetModeFrameSeconds());
  GetBattleAiServices().postArmyReport(kind, kReportDelay, a, 1, mode);
}

bool Push(int32_t army, AiMessageQueue* queue, int32_t kind, int32_t target, int32_t extra, int32_t d,
          int32_t e) {
  // The range test also guarantees that the army index fits the entry's 8-bit field.
  if (queue == nullptr || army < 0 || army >= kBattleArmies) return false;
  if (IsBattlePlayerArmy(army)) return false;
  for (AiMessageRequest& entry : queue->entries) {
    if (entry.kind != kAiMessageFree) continue;
    entry.kind = static_cast<uint8_t>(kind);
    entry.army = static_cast<uint8_t>(army);
    // A target outside the army range is stored as kBattleNoArmy. Without this, -1 would be
    // narrowed to 255, which is not the value used for no army.
    entry.target = static_cast<uint8_t>(target >= 0 && target < kBattleArmies ? target : kBattleNoArmy);
    // Stored in 8 signed bits, so the extra value has to lie in -128..127.
    entry.extra = static_cast<int8_t>(extra);
    entry.valueD = d;
    entry.valueE = e;
    return true;
  }
  // With no free slot the new request is dropped and the waiting ones stay as they are.
  return false;
}

}  // namespace

// ------------------------------------------------------------------ the queue

AiMessageQueue* GetAiMessageQueue() { return &g_aiMessageQueue; }

void ResetAiMessageQueue(AiMessageQueue* queue) {
  if (queue == nullptr) return;
  for (AiMessageRequest& entry : queue->entries) {
    entry = AiMessageRequest{kAiMessageFree, static_cast<uint8_t>(kBattleNoArmy), static_cast<uint8_t>(kBattleNoArmy),
                             -1, -1, 0};
  }
}

bool AddArmyRequest(int32_t army, AiMessageQueue* queue, int32_t kind, int32_t target) {
  return Push(army, queue, kind, target, -1, -1, 0);
}

bool AddArmyRequestExtra(int32_t army, AiMessageQueue* queue, int32_t kind, int32_t target, int32_t extra) {
  return Push(army, queue, kind, target, extra, -1, 0);
}

bool AddArmyValueRequest(int32_t army, AiMessageQueue* queue, int32_t d, int32_t e) {
  return Push(army, queue, kAiMessageArmyValues, kBattleNoArmy, -1, d, e);
}

// -------------------------------------------------------------- the dispatch

void DispatchAiMessageQueue(AiMessageQueue* queue) {
  if (queue == nullptr) return;
  // Push takes the first free slot and the queue is emptied as a whole, so slot order is the order
  // of the pushes. An earlier report can block a later one in the same pass: an engagement stamped
  // at 300 makes the next one compare 300 with at least 310 and fail.
  for (const AiMessageRequest& entry : queue->entries) {
    switch (entry.kind) {
      case kAiMessageEngagement: ReportEngagement(entry.army, entry.target); break;
      case kAiMessagePlayerEngagement: ReportPlayerEngagement(entry.army, entry.target); break;
      case kAiMessageArmyMode0: ReportArmyMode0(entry.army); break;
      case kAiMessageArmyMode1: ReportArmyMode1(entry.army); break;
      // Kind 9 passes kBattleNoArmy whatever target was stored, which selects the text without a
      // target. Kind 10 falls back to that same text if its stored target is kBattleNoArmy.
      case kAiMessageArmyNoTarget: PostArmyTargetMessage(entry.army, entry.extra, kBattleNoArmy); break;
      case kAiMessageArmyTarget: PostArmyTargetMessage(entry.army, entry.extra, entry.target); break;
      case kAiMessageArmyValues: PostArmyValueMessage(entry.army, entry.valueD, entry.valueE); break;
      default: break;
    }
  }
  // Cleared whatever the handlers returned, so a request that was throttled or not posted is not
  // tried again.
  ResetAiMessageQueue(queue);
}

// ------------------------------------------------------------------ throttles

bool IsReportDue(int32_t army, const BattleMapRecord& map) {
  const int32_t officer = OfficerWord(army);
  // Id 99 gives the 10 second gap; id 100 and the -1 of a missing record give 60.
  const uint32_t gap = officer >= 0 && officer < kLowOfficerIds ? kReportGapOfficer : kReportGapOther;
  // Added in 64 bits so that a report time near the top of the 32-bit range cannot wrap and make
  // the report due too early.
  return uint64_t{GetModeFrameSeconds()} >= uint64_t{map.reportTime} + gap;
}

bool IsArmyReportDue(int32_t army, int32_t mode) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr) return false;
  // The 120 second gap therefore binds only armies with the report flag that repeat their last
  // mode; a change of mode passes at once.
  if ((record->flagsB & kArmyReportFlag) == 0 || record->lastReportMode != mode) return true;
  return uint64_t{GetModeFrameSeconds()} >= uint64_t{record->lastReportTime} + kArmyReportGap;
}

// -------------------------------------------------------------------- reports

void ReportEngagement(int32_t a, int32_t t) {
  if (!PassEngagementGates(a, t)) return;
  if (HasFlagB(a, kArmyReportFlag)) {
    // The target is the speaker and `a` the army spoken about, hence the swapped arguments. The
    // notice below swaps them inside PostEngageNotice.
    PostEngageSpeech(t, a);
  } else if (HasFlagB(a, kArmySecondaryReportFlag)) {
    PostEngageNotice(a, t);
  }
}

void ReportPlayerEngagement(int32_t a, int32_t t) {
  if (!PassEngagementGates(a, t)) return;
  // Without the flag on `a` nothing is posted, though the gates have already stamped the report.
  if (HasFlagB(a, kArmyReportFlag)) PostEngagedSpeech(t, a);
}

void ReportArmyMode0(int32_t a) { ReportArmyMode(a, 0, kReportKindMode0); }

void ReportArmyMode1(int32_t a) { ReportArmyMode(a, 1, kReportKindMode1); }

// -------------------------------------------------------------- posted events

bool PostArmyValueMessage(int32_t a, int32_t d, int32_t e) {
  if (Army(a) == nullptr) return false;
  PostedEventBuilder event;
  event.BeginCommands();
  event.Ping(a);
  const int32_t tags[3] = {kTagPerson, kTagSystemText, kTagNumber};
  // The value d fills the system text tag and e the number tag, in step with the tag kinds above.
  const int32_t values[3] = {OfficerWord(a), d, e};
  const int32_t colours[3] = {SideColourOfArmy(a), 0, 0};
  event.Message(kTextValues, tags, values, colours);
  return event.Post();
}

bool PostArmyTargetMessage(int32_t a, int32_t extra, int32_t t) {
  if (Army(a) == nullptr) return false;
  PostedEventBuilder event;
  event.BeginCommands();
  event.Ping(a);
  const int32_t colour = SideColourOfArmy(a);
  // An out-of-range target selects the shorter form: army and extra value, with the third slot
  // unused.
  if (t < 0 || t >= kBattleArmies) {
    const int32_t tags[3] = {kTagPerson, kTagNameTable, kTagNone};
    const int32_t values[3] = {OfficerWord(a), extra, 0};
    const int32_t colours[3] = {colour, 0, 3};
    event.Message(kTextNoTarget, tags, values, colours);
  } else {
    const int32_t targetColour = SideColourOfArmy(t);
    const int32_t tags[3] = {kTagPerson, kTagPerson, kTagNameTable};
    const int32_t values[3] = {OfficerWord(a), OfficerWord(t), extra};
    const int32_t colours[3] = {colour, targetColour, 0};
    // The text follows the target's side colour: 115 for a nonzero one, 113 for 0. An in-range
    // target without a record has colour 0 and so also takes 113.
    event.Message(targetColour != 0 ? kTextTarget : kTextTargetNoColour, tags, values, colours);
  }
  return event.Post();
}

bool PostEngagedSpeech(int32_t t, int32_t a) { return PostSpeech(t, a, kTextEngaged, kVoiceEngaged); }

bool PostEngageSpeech(int32_t t, int32_t a) { return PostSpeech(t, a, kTextEngage, kVoiceEngage); }

// Takes the reporting army first, unlike the two speeches, but still makes `t` the speaker.
bool PostEngageNotice(int32_t a, int32_t t) { return PostSpeech(t, a, kTextEngageNotice, kNoVoice); }
