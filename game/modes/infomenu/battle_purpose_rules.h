#pragma once
// The rules of the battle purposes: the offer generated when the purpose
// command is set up (ten candidates drawn from the purpose definitions
// that fit the battle, four of them given to the player), the list
// filters, and the texts of a purpose.
//
// A purpose definition is a row of the battle purpose table
// (battle_purpose_record.h), read through PurposeDefinition.

#include <cstdint>

// The fields of a purpose definition that the purposes use.
struct PurposeDefinition {
  int32_t disabled = 1;
  int32_t unitKind = 0;
  int32_t baseValue = 0;
  int32_t valuePerLevel = 0;
  int32_t variationRange = 0;
  int32_t time = 0;
  int32_t alternativeTime = 0;
  int32_t baseReward = 0;
  int32_t rewardPerLevel = 0;
  uint32_t categories = 0;  // bit c: offered in battle category c (0..9)
  bool evenKinds = false;   // offered when IsBattleSceneType holds
  bool oddKinds = false;    // offered when IsSceneRequestTypeOdd holds
};
// Definition `kind` (0..99); false (a disabled default) without the table
// or for another kind.
bool ReadPurposeDefinition(int32_t kind, PurposeDefinition* out);

// The battle as the generator sees it.
struct PurposeBattleFacts {
  int32_t category = -1;  // the first player slot's category byte
  int32_t officer = -1;   // that slot's officer
  bool evenKind = false;
  bool oddKind = false;
  int32_t targetArmy = 250;     // FindPurposeTargetArmy
  int32_t targetOfficer = -1;   // that army's officer
  int32_t targetBase = 20;      // FindPurposeTargetBase
  int32_t side1OfficerArmies = 0;
  bool pickOwn = true;  // the player's four are drawn too
};
// The facts of the running battle: the set-up block, the battle data and
// the game-mode flags (no own draw under flag 0x200, in battle kind 12, or
// under flag 0x400 of the second word). False without a set-up block or
// without a player slot on side 0.
bool ReadPurposeBattleFacts(PurposeBattleFacts* facts);

// Whether definition `kind` is offered in the battle `facts` describe.
bool IsPurposeEligible(int32_t kind, const PurposeBattleFacts& facts);

// Fills the ten candidates and, when `facts.pickOwn`, the four own
// purposes (state 0) of the running battle's purpose slots; draws with the
// shared generator. Nothing without a battle data block.
void GenerateBattlePurposes(const PurposeBattleFacts& facts);
// The same for the running battle (ReadPurposeBattleFacts); nothing when
// the facts cannot be read or game-mode flag 0x20000 is set.
void GenerateBattlePurposes();

// Copies a candidate into own slot `slot` with state 0 (through the
// checked copy of the battle data, which keeps only valid words).
void ChooseCandidatePurpose(int32_t candidate, int32_t slot);
// Clears own slot `slot`.
void ClearOwnPurpose(int32_t slot);

namespace UiFilteringFunc::BattlePurpose {
// The own list lists its four slots always.
bool IsOwn(int32_t item, int32_t parameter);
// A candidate 0..9 is listed when its kind is 0..99 and no own purpose has
// the same kind.
bool IsMatchCategory(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc::BattlePurpose

// The texts of a purpose: its name, its value ("%w%s": the required value
// and the unit text) and its description (the kind's template filled with
// its time, value and officer names). All empty for a purpose of no kind.
struct PurposeTexts {
  char name[128];
  char value[64];
  char description[512];
};
void ComposePurposeTexts(const int32_t* purpose, PurposeTexts* out);
