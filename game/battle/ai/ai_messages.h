#pragma once
// The AI message queue: small requests the battle AI drops when something
// is worth telling the player (an enemy engages, an army is routed, a base
// is lost), turned once a tick into posted battle events or reports of the
// battle scene's report poster, behind a battle-wide and a per-army
// throttle.
//
// Sections: the queue, the dispatch, throttles, reports, posted events.
//
// Threads: pushes and the dispatch run on the algorithm worker inside the
// tick; the posted events go into the event system's queues, which the
// event runner reads on the main thread outside the tick.

#include <cstdint>

struct BattleMapRecord;

inline constexpr int32_t kAiMessageQueueEntries = 8;
// Request kinds; 19 marks a free entry. Kinds 4..8 and 12..18 do nothing.
inline constexpr uint8_t kAiMessageFree = 19;
inline constexpr uint8_t kAiMessageEngagement = 0;
inline constexpr uint8_t kAiMessagePlayerEngagement = 1;
inline constexpr uint8_t kAiMessageArmyMode0 = 2;
inline constexpr uint8_t kAiMessageArmyMode1 = 3;
inline constexpr uint8_t kAiMessageArmyNoTarget = 9;
inline constexpr uint8_t kAiMessageArmyTarget = 10;
inline constexpr uint8_t kAiMessageArmyValues = 11;

// The posted events' id and the capacity word of their header.
inline constexpr int32_t kAiMessageEventId = 1000;
inline constexpr int32_t kAiMessagePostedCapacity = 1536;
// The report throttles, in seconds of the mode frame counter.
inline constexpr uint32_t kReportGapOfficer = 10;
inline constexpr uint32_t kReportGapOther = 60;
inline constexpr uint32_t kArmyReportGap = 120;
// Bits of the army battle record's second flag word.
inline constexpr uint32_t kArmyReportFlag = 0x1u;
inline constexpr uint32_t kArmySecondaryReportFlag = 0x10u;

// ------------------------------------------------------------------ the queue

struct AiMessageRequest {
  uint8_t kind;    // 19 free
  uint8_t army;    // 250 none
  uint8_t target;  // 250 none
  int8_t extra;    // kinds 9 and 10
  int32_t valueD;  // kind 11
  int32_t valueE;  // kind 11
};

struct AiMessageQueue {
  AiMessageRequest entries[kAiMessageQueueEntries];
};

// The battle's queue (one per process, empty until the first push).
AiMessageQueue* GetAiMessageQueue();
// Every entry to its empty values: kind 19, armies 250, extra -1, d -1,
// e 0.
void ResetAiMessageQueue(AiMessageQueue* queue);
// Nothing (false) for a player's army or an army outside 0..249; else the
// first free entry takes kind, army, target, extra -1, d -1 and e 0: true;
// false when all 8 are taken.
bool AddArmyRequest(int32_t army, AiMessageQueue* queue, int32_t kind, int32_t target);
// The same with the extra value (kinds 9 and 10) or the two values
// (kind 11).
bool AddArmyRequestExtra(int32_t army, AiMessageQueue* queue, int32_t kind, int32_t target, int32_t extra);
bool AddArmyValueRequest(int32_t army, AiMessageQueue* queue, int32_t d, int32_t e);

// -------------------------------------------------------------- the dispatch

// Each entry in order runs its kind's operation with its fields; then the
// queue is emptied.
void DispatchAiMessageQueue(AiMessageQueue* queue);

// ------------------------------------------------------------------ throttles

// The battle-wide throttle: the map record's report time plus 10 seconds
// has passed for an army whose officer id is below 100, plus 60 for any
// other army.
bool IsReportDue(int32_t army, const BattleMapRecord& map);
// The army's own throttle: its report flag is clear or its last report
// mode differs; else 120 seconds have passed since its last report.
bool IsArmyReportDue(int32_t army, int32_t mode);

// -------------------------------------------------------------------- reports

// Kind 0: an engagement report about army `a` and target `t` (see the
// source for the gates); posts the engage speech or the engage notice.
void ReportEngagement(int32_t a, int32_t t);
// Kind 1: the same gates; posts the engaged speech.
void ReportPlayerEngagement(int32_t a, int32_t t);
// Kinds 2 and 3: the report poster's kinds 23 and 20 in modes 0 and 1.
void ReportArmyMode0(int32_t a);
void ReportArmyMode1(int32_t a);

// -------------------------------------------------------------- posted events

// Each builds a battle event of id 1000 (posted, capacity word 1536, its
// records in command list 0) and posts it; false when it was not posted
// (no event system, no room).
bool PostArmyValueMessage(int32_t a, int32_t d, int32_t e);
bool PostArmyTargetMessage(int32_t a, int32_t extra, int32_t t);
bool PostEngagedSpeech(int32_t t, int32_t a);
bool PostEngageSpeech(int32_t t, int32_t a);
bool PostEngageNotice(int32_t a, int32_t t);
