#include "game/realm/new_realm_setup.h"

#include <cstring>

#include "game/data/state/battle_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/land_distribution.h"
#include "game/realm/new_realm_start.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kMaxOfficer = 2102;
constexpr int32_t kLands = 24;
constexpr int8_t kStateOut = 0;
constexpr int8_t kStateGone = 2;
constexpr int8_t kStateNever = -1;  // the stored 255
constexpr int8_t kInPlay = 1;
// What an edit army's influence starts with: the first colour and style,
// size class 1 and the custom name of its own entry (16 + 29).
constexpr int16_t kHeroSizeClass = 1;
constexpr int16_t kHeroArmyNameId = kFirstCustomNameId + kHeroInfluence;
constexpr int32_t kStartByteLimit = 42;
constexpr int32_t kStartValueALimit = 20;
constexpr int32_t kStartValueBLimit = 100;
// The player record's two start values: byte 2 and byte 0 of its six.
constexpr int32_t kStartValueAByte = 2;
constexpr int32_t kStartValueBByte = 0;

bool IsOfficerId(int32_t officer) { return officer >= 0 && officer <= kMaxOfficer; }

// What SetupNewRealm found; kept in static storage, so an undo never
// fails for want of memory.
struct RealmBeforeSetup {
  bool kept = false;
  OfficerStateBlock officers[kOfficerCount];
  InfluenceTable influences;
  LandTable lands;
  RealmOfficerSlots posts;
  RealmPlayerRecord player;
  InfluenceNameTable names;
  int16_t requestOfficers[2];
};
RealmBeforeSetup g_before;

void Keep() {
  const OfficerTable* officers = GetOfficerTable();
  for (int32_t n = 0; n < kOfficerCount; ++n) g_before.officers[n] = officers->records[n].live;
  if (const InfluenceTable* influences = GetInfluenceTable()) g_before.influences = *influences;
  if (const LandTable* lands = GetLandTable()) g_before.lands = *lands;
  if (const RealmOfficerSlots* posts = GetRealmOfficerSlotTable()) g_before.posts = *posts;
  if (const RealmPlayerRecord* player = GetRealmPlayerRecord()) g_before.player = *player;
  if (const InfluenceNameTable* names = GetInfluenceNameTable()) g_before.names = *names;
  const BattleRequest* request = GetBattleRequest();
  std::memcpy(g_before.requestOfficers, request->playerOfficer, sizeof(g_before.requestOfficers));
  g_before.kept = true;
}

void ClearRealmPlacements() {
  OfficerTable* officers = GetOfficerTable();
  for (OfficerRecord& record : officers->records) {
    OfficerStateBlock& live = record.live;
    if (live.state == kStateOut || live.state == kStateGone || live.state == kStateNever) continue;
    live.state = kInPlay;
    live.officerClass = static_cast<int8_t>(kHeroRoleFree);
    live.influence = -1;
    live.extra = -1;
    SetOfficerLink(&live, -1);
  }
  if (InfluenceTable* influences = GetInfluenceTable()) ResetForceTable(influences);
  if (LandTable* lands = GetLandTable()) {
    for (LandRecord& land : lands->records) land.rulingOfficer = -1;
  }
  // A post left to an officer who now serves nobody would also be one post
  // fewer for the land distribution to fill. A word that names no officer
  // holds no post and is not the placements' to clear.
  ReleaseSlotOfficers(GetRealmOfficerSlotTable());
}

// In play at `position` in `land` under `influence`, led by `leader`; the
// land and the influence only for an officer with a person.
void Place(int32_t officer, int32_t position, int32_t land, int32_t influence, int32_t leader) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return;
  record->live.state = kInPlay;
  record->live.officerClass = static_cast<int8_t>(position);
  SetOfficerLand(officer, land);
  if (OfficerHasPerson(record)) record->live.influence = static_cast<int8_t>(influence);
  SetOfficerLink(&record->live, leader);
}

// The army's three start bytes go to the ruler in reverse order; the
// second is signed (its 255 is none and is stored as such). With the ruler
// role the player record keeps the first and the third as its start
// values.
void ApplyArmyStartBytes(const RealmArmyRecord& army, int32_t ruler, int32_t role) {
  OfficerRecord* record = GetRealmOfficer(ruler);
  if (record == nullptr) return;
  const uint8_t first = army.flagIndex;
  const auto second = static_cast<int8_t>(army.horseIndex);
  const uint8_t third = army.soldierIndex;
  if (first < kStartByteLimit) record->live.styles[2] = static_cast<int8_t>(first);
  if (second < kStartByteLimit) record->live.styles[1] = second;
  if (third < kStartByteLimit) record->live.styles[0] = static_cast<int8_t>(third);
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (role != kHeroRoleRuler || player == nullptr) return;
  if (first < kStartValueALimit) player->sixBytes[kStartValueAByte] = static_cast<int8_t>(first);
  if (third < kStartValueBLimit) player->sixBytes[kStartValueBByte] = static_cast<int8_t>(third);
}

void NameHeroInfluence(int32_t army) {
  InfluenceNameRecord* name = GetInfluenceNameRecord(GetInfluenceNameTable(), kHeroArmyNameId);
  if (name == nullptr) return;
  ClearInfluenceName(name);
  char text[kArmyNameBytes] = {};
  (void)GetRealmArmyName(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), army, text, kArmyNameBytes);
  SetInfluenceName(name, text);
}

}  // namespace

int32_t GetEditArmyMemberSlot(int32_t army, int32_t slot) {
  const RealmArmyRecord* record =
      GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), army);
  if (record == nullptr || slot < 0 || slot >= kArmyOfficerSlots) return -1;
  const int32_t editSlot = record->officers[slot];
  return editSlot >= 0 && editSlot < kEditOfficerEntryCount ? editSlot : -1;
}

int32_t GetEditArmySlotOfficer(int32_t army, int32_t slot) {
  const int32_t editSlot = GetEditArmyMemberSlot(army, slot);
  if (editSlot < 0) return -1;
  const int32_t officer = kEditOfficerEntryPerson + editSlot;
  return IsOfficerId(officer) ? officer : -1;
}

bool SetupNewRealm(const HeroStartChoice& choice, int32_t* landColours) {
  const int32_t player = choice.officer;
  if (!IsOfficerId(player) || GetOfficerTable() == nullptr) return false;
  Keep();
  ClearRealmPlacements();
  const int32_t land = choice.land >= 0 && choice.land < kLands ? choice.land : -1;
  OfficerRecord* playerRecord = GetRealmOfficer(player);
  playerRecord->live.state = kInPlay;
  playerRecord->live.officerClass = static_cast<int8_t>(choice.role);
  SetPlayerOfficer(player);
  SetOfficerLand(player, land);

  const bool withArmy = choice.army >= 0 && choice.army < kRealmArmyCount;
  int32_t ruler = player;
  if (!withArmy) {
    // The edit data may name the leader again among those he leads; he
    // keeps his place rather than leading himself.
    for (int32_t companion : choice.companions) {
      if (IsOfficerId(companion) && companion != player) {
        Place(companion, kHeroRoleMember, land, kHeroInfluence, player);
      }
    }
  } else {
    // An army whose ruler slot names no officer places nobody.
    ruler = GetEditArmySlotOfficer(choice.army, 0);
    if (ruler >= 0) {
      Place(ruler, kHeroRoleRuler, land, kHeroInfluence, -1);
      const RealmArmyRecord* army =
          GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), choice.army);
      if (army != nullptr) ApplyArmyStartBytes(*army, ruler, choice.role);
      for (int32_t slot = 1; slot < kArmyOfficerSlots; ++slot) {
        const int32_t member = GetEditArmySlotOfficer(choice.army, slot);
        if (member >= 0 && member != ruler) Place(member, kHeroRoleMember, land, kHeroInfluence, ruler);
      }
    }
  }

  if ((withArmy || choice.role == kHeroRoleRuler) && ruler >= 0) {
    if (OfficerHasPerson(playerRecord)) playerRecord->live.influence = static_cast<int8_t>(kHeroInfluence);
    if (land >= 0) SetLandHolder(land, ruler);
    InfluenceTable* influences = GetInfluenceTable();
    if (InfluenceRecord* record = influences != nullptr ? GetInfluenceRecord(influences, kHeroInfluence) : nullptr) {
      record->leader = static_cast<int16_t>(ruler);
      record->homeLand = 0;
      record->colour = 0;
      record->scenarioValue = kHeroSizeClass;
      record->nameId = withArmy ? kHeroArmyNameId : int16_t{-1};
      if (withArmy) NameHeroInfluence(choice.army);
    }
  }
  BattleRequest* request = GetBattleRequest();
  request->playerOfficer[0] = static_cast<int16_t>(player);
  request->playerOfficer[1] = -1;
  (void)DistributeLandsRandomly();
  // The spread founds influences with drawn size classes; each starts with
  // the funds of its class.
  if (InfluenceTable* influences = GetInfluenceTable()) {
    for (InfluenceRecord& record : influences->records) {
      if (IsInfluenceInUse(&record)) ApplyInfluenceStartFunds(&record);
    }
  }
  for (int32_t n = 0; landColours != nullptr && n < kLands; ++n) {
    const int32_t influence = GetLandHolderInfluence(n);
    const InfluenceRecord* record =
        influence >= 0 ? GetInfluenceRecord(GetInfluenceTable(), influence) : nullptr;
    if (record != nullptr && record->homeLand >= -1 && record->homeLand < kLands) landColours[n] = record->homeLand;
  }
  return true;
}

bool UndoNewRealmSetup() {
  OfficerTable* officers = GetOfficerTable();
  if (!g_before.kept || officers == nullptr) return false;
  for (int32_t n = 0; n < kOfficerCount; ++n) officers->records[n].live = g_before.officers[n];
  if (InfluenceTable* influences = GetInfluenceTable()) *influences = g_before.influences;
  if (LandTable* lands = GetLandTable()) *lands = g_before.lands;
  if (RealmOfficerSlots* posts = GetRealmOfficerSlotTable()) *posts = g_before.posts;
  if (RealmPlayerRecord* player = GetRealmPlayerRecord()) *player = g_before.player;
  if (InfluenceNameTable* names = GetInfluenceNameTable()) *names = g_before.names;
  std::memcpy(GetBattleRequest()->playerOfficer, g_before.requestOfficers, sizeof(g_before.requestOfficers));
  g_before.kept = false;
  return true;
}

void DiscardNewRealmSetupUndo() { g_before.kept = false; }
