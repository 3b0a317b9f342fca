#pragma once
// RealmBattleContext: what a realm battle of the player (or a free battle)
// left behind, gathered once from the battle set-up so that the later
// rules (captive fates, the outcome by battle type, the result texts) read
// one record: who attacked, who led and ruled each side, whether the land
// was taken and a capital fell, and one table per side of the officers
// who took part with what became of each. Beside it the officer aftermath:
// merit and fatigue of the battle, each officer's status applied, and the
// officers of both influences who stood in the fallen land moved.
//
// Sections: the record, building it, the side tables, the aftermath.
//
// Side 0 is the player's side of the set-up, side 1 the other. The
// captive dispositions the player chose live in the result screen's fate
// table (GetBattleFate, battle_result_ctrl.h), which the screen resets
// before the player decides.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

// ---------------------------------------------------------------- the record
// The officer positions the aftermath rules move officers between.
enum REALM_OFFICER_POSITION_ID : int32_t {
  kOfficerPositionRuler = 1,
  kOfficerPositionLord = 4,
  kOfficerPositionFallenHolder = 5,
  kOfficerPositionOrdinary = 6,
  kOfficerPositionBandLeader = 7,
  kOfficerPositionBandMember = 8,
  kOfficerPositionFree = 9,
};
// The fate bits the battle leaves in a slot's condition byte.
inline constexpr uint8_t kSlotFateCapturedBit = 0x1;
inline constexpr uint8_t kSlotFateFellBit = 0x2;

inline constexpr int32_t kRealmBattleSides = 2;
inline constexpr int32_t kRealmBattleSideEntries = 20;

enum REALM_BATTLE_STATUS_ID : int32_t {
  kBattleStatusNone = -1,
  kBattleStatusFree = 0,
  kBattleStatusReleased = 1,
  kBattleStatusExecuted = 2,
  kBattleStatusFell = 3,
  kBattleStatusKept = 4,
  kBattleStatusRecruited = 5,
  kBattleStatusLeftInfluence = 6,
};

struct RealmBattleSideTable {
  int32_t officers[kRealmBattleSideEntries];
  int32_t statuses[kRealmBattleSideEntries];
  uint8_t announced[kRealmBattleSideEntries];
};

struct RealmBattleContext {
  RealmBattleSideTable sides[kRealmBattleSides];
  int32_t attackerSide;
  int32_t defenderSide;
  int32_t attackerCommander;
  int32_t defenderCommander;
  int32_t attackerInfluence;
  int32_t defenderInfluence;
  int32_t attackerRuler;
  int32_t defenderRuler;
  int32_t defenderCapitalLand;
  int32_t battleType;
  int32_t battleLand;
  uint8_t realmBattle;
  uint8_t playerAttacked;
  uint8_t landTaken;
  uint8_t capitalFall;
  // The player's influence when the record was built (-1 none): the
  // outcome moves him out of a fallen influence before it is destroyed.
  int32_t playerInfluence;
};

// The process-wide record.
RealmBattleContext* GetRealmBattleContext();

// ------------------------------------------------------------- building it
// The set-up bytes the aftermath reads besides type, land and slots.
// Winner side 0 or 1; the realm-result flag, set when the battle started
// outside the retreat modes; the no-break-away flag; the execution flag
// of the type-7 battles. 0 without a set-up.
int32_t GetSetupWinnerSide();
bool IsSetupRealmResult();
bool IsSetupNoBreakAway();
bool IsSetupExecutionFlag();

// The set-up's type copied into the context; true for types 0..10.
bool IsRealmBattleType();
// Types 0, 2, 4, 6, 8, 10 and 11: the player's side attacks.
bool IsPlayerAttackType(int32_t type);
int32_t GetAttackerSideIndex();
int32_t GetDefenderSideIndex();
// The officer of the side's first slot with the commander flag; -1 none.
int32_t GetAttackerCommander();
int32_t GetDefenderCommander();
// For player-attack types side 0 won, otherwise side 1.
bool DidAttackerWin();
// The land of the ruler of the defender commander's influence; -1 when a
// link is missing.
int32_t GetDefenderCapitalLand();
// Whether the beaten side's commander leads a vagabond band.
bool IsLoserVagavond();
// The attacker won, the realm-result flag is set, the battle land is the
// defender's capital, the loser is no vagabond band and the type is not 11.
bool IsCapitalFallResult();
bool IsBattleLandDefenderCapital();
// The header fields from the set-up (nothing more unless the type is a
// realm battle), then both side tables cleared.
void BuildRealmBattleContext();

// ------------------------------------------------------------ the side tables
// Every entry officer -1, status -1, not announced.
void ClearBattleOfficerTables();
// Side 0..1, entry 0..19; -1 (announced: true) outside.
int32_t GetSideEntryOfficer(int32_t side, int32_t entry);
int32_t GetSideEntryStatus(int32_t side, int32_t entry);
bool IsSideEntryAnnounced(int32_t side, int32_t entry);
void MarkSideEntryAnnounced(int32_t side, int32_t entry);
bool IsRealmBattle();
// The officer stands in the side's table; its status there in `status`.
bool FindSideEntry(int32_t side, int32_t officer, int32_t* status);

// ------------------------------------------------------------ the aftermath
// The first half of the result processing: the context built; after a
// realm battle the troops left go back to the purses, then merit,
// fatigue and the captive fates.
void RunRealmBattleAftermath();
// Each slot's merit value added to the officer's total and both tallies,
// each kept within 0..999,999.
void AddBattleMerit();
// Every officer who did not fall gains realm parameter 184 of fatigue,
// kept within 0..255.
void AddBattleFatigue();
// Every side-table status applied (executed and fallen officers leave
// play, recruited ones join the capturing side, the others follow the
// land's fate), then every officer whose disposition is 6 released.
void ApplyBattleOfficerStatuses();
// The same fate of the land for the officers of both influences who are in
// neither table; only with the realm-result flag.
void ApplyAftermathToAbsentOfficers();
// The captive joins `influence`; a lord commander with fewer than nine
// followers in play takes him as follower in his land.
void RecruitCapturedOfficer(int32_t officer, int32_t influence, int32_t commander);
