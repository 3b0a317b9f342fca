#pragma once
// CNpcBtlProcess: the battles of the influences the player does not lead,
// fought as numbers once a turn. A sweep walks the 40 influences in index
// order; every campaign advances the siege of its target land and costs
// both sides troops; a completed siege hands the land over (and with a
// capital the whole defending influence: lords may break away, its
// officers go to the attacker or are released, a beaten player may lead a
// vagabond band) and is shown on the land map with one or two messages,
// and the walk waits until the player has closed them.
//
// Sections: the states, the process, the sweep's rules, the message
// callbacks, the chronicle.
//
// Random decisions (released officers' lands, lords breaking away, the
// disbanding choice) step the one shared generator.
//
// Threads: the thread that steps the residence.

#include <cstddef>
#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

struct InfluenceState;

// ---------------------------------------------------------------- the states
enum NPC_BTL_STATE_ID : int32_t {
  kNpcBtlIdle = -1,           // after SetUp and after a sweep
  kNpcBtlRequested = 0,       // StartNpcBattles asked for a sweep
  kNpcBtlScanning = 1,        // walking the influences from the index
  kNpcBtlSiegeCompleted = 2,  // resolved at the next update
  kNpcBtlMessage = 3,         // a message waits for the player
  kNpcBtlMessageClosed = 4,
  kNpcBtlSwept = 5,           // every influence examined
};

inline constexpr int32_t kNpcBtlTextBytes = 1024;
inline constexpr float kNpcBtlMapX = 364.0f;
inline constexpr float kNpcBtlMapY = 100.0f;

// --------------------------------------------------------------- the process
class CNpcBtlProcess : public CCtrlWindow {
 public:
  CNpcBtlProcess() = default;

  // Slot 14: idle, index 0; the land map set up, added as the only child
  // and placed at (364, 100).
  void SetUp() override;
  // Slot 17: one step of the sweep (see the states); several influences
  // may be examined in one step.
  void OnUpdate() override;
  // Slots 18 and 19: the process draws nothing of its own.
  void OnDraw() override {}
  void OnDrawLate() override {}

  bool IsIdle() const { return ctrlState == kNpcBtlIdle; }

  // ctrlState (the base's field) holds the NPC_BTL_STATE_ID.
  int32_t influenceIndex = 0;
  // The texts of the conquest being shown: the attacker's name or the
  // land's, the attacker's name or the holder's title, the holder's name,
  // and the defender's name, kept because the defending influence may be
  // destroyed before the second message of a fallen capital is formatted.
  char firstText[kNpcBtlTextBytes] = {};
  char secondText[kNpcBtlTextBytes] = {};
  char holderText[kNpcBtlTextBytes] = {};
  char defenderText[kNpcBtlTextBytes] = {};
  // The messages as formatted: the frame's message window shows the text
  // from here, and the two alternate so a closing message keeps its text.
  char messageTexts[2][kNpcBtlTextBytes] = {};
  int32_t messageCount = 0;
  CLandMap landMap;

  // The message opened last; empty before the first.
  const char* LastMessage() const;
};

// ---------------------------------------------------------- the sweep's rules
// Starts a sweep: state 0, and every influence's campaign refreshed
// (RevalidateCampaignArmies). Nothing for a null process.
void StartNpcBattles(CNpcBtlProcess* process);
// Influence `influence` (0..39) with a ruler and a campaign advances its
// siege; true when the siege completed in this step. False, without a
// draw, for an influence without either.
bool TryAdvanceNpcSiege(CNpcBtlProcess* process, int32_t influence);
// One step of a siege: true when the target land falls. The final-contest
// rule holds a computer influence's attack on a capital back while only
// two land-holding sides (one the player's) remain; a shielded land
// (specialty kind 7) absorbs a completed siege, losing the specialty and
// staying one below the threshold (and the player is told when it was
// his). Both sides lose troops in every step that is not held back.
bool AdvanceNpcSiege(CNpcBtlProcess* process, InfluenceState* campaign, bool attackerIsPlayer);
// Applies the completed siege of `attacker`'s campaign: the lands taken,
// the officers moved, goodwill lowered, a fallen influence destroyed,
// campaigns on the taken lands cleared; opens the conquest's messages.
void NpcBattleResolve(CNpcBtlProcess* process, InfluenceState* campaign, int32_t attacker);

// ------------------------------------------------------ the message callbacks
// The second message of a fallen capital (the defender's name).
void ShowInfluenceFallMessage(void* process);
// The land map closed and the walk goes on.
void OnNpcBattleMessageClosed(void* process);

// -------------------------------------------------------------- the chronicle
// Records the fall of the player's influence in the player's chronicle:
// the first free entry (one whose land is not 0..23) takes the calendar's
// month counter (when at most 999), the name (when shorter than 13
// characters), the officer (0..2102) and the land (0..23). Nothing when
// all 200 are used or without the realm player record.
void AddChronicleConquestEntry(const char* name, int32_t officer, int32_t land);

