/*
 * Applies the lasting results of seven scripted battles: lands change holder, influences fall or
 * are founded, officers move and purses change. ApplyEventBattleOutcome picks a function by battle
 * id; that function reports the lands its text names and returns the text's row. Membership is
 * looked up live, so campaigns found through the present holders are cleared before lands change
 * hands, and lists of an influence's lands or officers are taken before it is destroyed. Several
 * officer lists live in static buffers, so calls must not overlap.
 */
#include "game/realm/battles/event_battle_outcomes.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battles/captive_fates.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/month_appointments.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kEventLandLimit = 24;
constexpr int32_t kEventOfficerLimit = 60;
constexpr int32_t kLandFollowersMax = 5;
constexpr int32_t kBandPurse = 5000;
constexpr int32_t kReceivingOfficer = 4;

// The scenario's named officers and lands.
constexpr int32_t kLand1 = 1;
constexpr int32_t kLand11 = 11;
constexpr int32_t kLand12 = 12;
constexpr int32_t kLand20 = 20;
constexpr int32_t kOfficer2 = 2;
constexpr int32_t kOfficer28 = 28;
constexpr int32_t kOfficer29 = 29;
constexpr int32_t kOfficer36 = 36;
constexpr int32_t kOfficer47 = 47;
constexpr int32_t kOfficer55 = 55;
constexpr int32_t kOfficer510 = 510;
constexpr int32_t kOfficer785 = 785;
constexpr int32_t kBand[] = {28, 5, 25, 70, 26, 23, 365, 588, 205, 493, 737, 530};

void SetResultLands(int32_t* lands, int32_t* count, const int32_t* list, int32_t n) {
  // The count is zeroed before the null test, so a caller who passes no land array reads 0.
  // Otherwise unused places hold -1; a list longer than 24 is cut, and the count tells the cut
  // length.
  if (count != nullptr) *count = 0;
  if (lands == nullptr) return;
  std::fill(lands, lands + kEventLandLimit, -1);
  n = list == nullptr ? 0 : std::clamp(n, 0, kEventLandLimit);
  if (n > 0) std::copy(list, list + n, lands);
  if (count != nullptr) *count = n;
}

void SetOneResultLand(int32_t* lands, int32_t* count, int32_t land) { SetResultLands(lands, count, &land, 1); }

// An entry of a list: none for an empty list, the only one without a draw,
// else the one at draw mod count.
int32_t PickEntry(const int32_t* list, int32_t count) {
  if (count <= 0) return -1;
  if (count == 1) return list[0];
  return list[RandomInt(static_cast<uint32_t>(count))];
}

// Realm parameter n added to an influence's purse; with `floorAtZero` a
// resource that ends below 0 is set to 0.
void AddParameterToInfluence(int32_t influence, int32_t parameter, bool floorAtZero = false) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  const int32_t amount = GetParameterAInt(parameter);
  AddClampedCounterFirst(&record->resources, amount);
  AddClampedCounterSecond(&record->resources, amount);
  AddClampedCounterThird(&record->resources, amount);
  if (!floorAtZero) return;
  // Applied after the addition, so a negative parameter can empty a resource but not leave it in
  // debt.
  for (int32_t* resource : {&record->resources.counter0, &record->resources.counter1, &record->resources.counter2}) {
    *resource = std::max(*resource, 0);
  }
}

void AddParameterToInfluenceOf(int32_t officer, int32_t parameter, bool floorAtZero = false) {
  AddParameterToInfluence(GetOfficerInfluence(officer), parameter, floorAtZero);
}

// A lost event battle of the named officer's influence: the parameter is
// its consolation, and the text names no land.
int32_t LoseEventBattle(int32_t officer, int32_t parameter, int32_t row, int32_t* lands, int32_t* count) {
  AddParameterToInfluenceOf(officer, parameter);
  SetResultLands(lands, count, nullptr, 0);
  return row;
}

void SetSiege(int32_t land, uint8_t value) {
  if (LandRecord* record = GetLandRecord(land)) record->bytes[0] = value;
}

void GiveLandTo(int32_t land, int32_t officer) {
  SetLandHolder(land, officer);
  SetSiege(land, 0);
}

// Every campaign whose target land's holder serves `influence`.
void ClearCampaignsAgainst(int32_t influence) {
  if (!IsRealmInfluence(influence)) return;
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    const InfluenceRecord* record = GetRealmInfluence(i);
    if (record == nullptr || !IsOfficer(record->leader)) continue;
    // The target counts by who holds it now, so this has to run before the influence's lands are
    // handed out; afterwards the holder's influence would no longer match and the campaign would
    // go on.
    if (GetLandHolderInfluence(record->state.landBytes[kCampaignTargetLand]) == influence) ClearInfluenceCampaign(i);
  }
}

void ClearCampaignsOnLand(int32_t land) {
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    const InfluenceRecord* record = GetRealmInfluence(i);
    if (record == nullptr || !IsOfficer(record->leader)) continue;
    // Matches the land itself and not its holder, so it also stops campaigns setting out from
    // there and works before or after the land changes hands.
    if (record->state.landBytes[kCampaignSourceLand] == land || record->state.landBytes[kCampaignTargetLand] == land) {
      ClearInfluenceCampaign(i);
    }
  }
}

// The officers in play of `influence` standing in `land`, `except` left
// out.
int32_t ListStationedOfficers(int32_t* out, int32_t influence, int32_t land, int32_t except) {
  int32_t count = 0;
  // `out` needs room for every officer id, as the whole range is scanned and one entry is written
  // per match. An influence outside the range yields an empty list.
  for (int32_t officer = 0; IsRealmInfluence(influence) && officer <= kLastOfficer; ++officer) {
    if (officer == except || !IsOfficerInPlay(officer)) continue;
    if (GetOfficerInfluence(officer) == influence && GetOfficerLand(officer) == land) out[count++] = officer;
  }
  return count;
}

void MoveStationedOfficers(int32_t influence, int32_t from, int32_t to) {
  static int32_t officers[kOfficerCount];
  const int32_t count = ListStationedOfficers(officers, influence, from, -1);
  for (int32_t i = 0; i < count; ++i) SetOfficerLand(officers[i], to);
}

void RemoveFromPlayWhenAllowed(int32_t officer) {
  if (IsExecutionAllowed()) RemoveOfficerFromPlay(officer);
}

// The holder of `land` makes way for officer 4: a lord hands his followers
// on and falls back to `owner`'s land; `owner` himself, when he lives
// there, takes his officers to another land of his (or of his influence,
// whose holder falls back). Then the land goes to officer 4 with its siege
// progress cleared; from a lord, land 11 keeps its progress
// (`lordKeepsSiege`). A holder who is neither changes nothing.
void HandLandToOfficer4(int32_t owner, int32_t land, bool lordKeepsSiege) {
  const int32_t holder = GetLandHolder(land);
  if (IsOfficer(holder) && GetOfficerPosition(holder) == kOfficerPositionLord) {
    ReassignOfficerFollowers(holder);
    SetOfficerLand(holder, GetOfficerLand(owner));
    SetOfficerPosition(holder, kOfficerPositionFallenHolder);
    if (lordKeepsSiege) {
      SetLandHolder(land, kReceivingOfficer);
    } else {
      GiveLandTo(land, kReceivingOfficer);
    }
    return;
  }
  if (!IsOfficer(holder) || holder != owner) return;
  // An owner living elsewhere loses only the land: nobody moves, and the transfer at the end is
  // all that happens.
  if (GetOfficerLand(owner) == land) {
    const int32_t influence = GetOfficerInfluence(owner);
    int32_t list[kRealmLandListRoom];
    int32_t count = 0;
    int32_t held[kRealmLandListRoom];
    const int32_t heldCount = ListLandsHeldBy(owner, held);
    for (int32_t i = 0; i < heldCount; ++i) {
      if (held[i] != land) list[count++] = held[i];
    }
    // A land the owner holds himself is preferred, since no other holder has to be displaced. With
    // lands 1, 5 and 9 held and 1 lost, the refuge is drawn from 5 and 9.
    if (count > 0) {
      MoveStationedOfficers(influence, land, PickEntry(list, count));
    } else {
      int32_t own[kRealmLandListRoom];
      const int32_t ownCount = ListLandsOfInfluence(influence, own);
      for (int32_t i = 0; i < ownCount; ++i) {
        if (own[i] != land) list[count++] = own[i];
      }
      // PickEntry gives -1 when the influence has no other land; the officers then stay where they
      // are and the land still changes holder.
      const int32_t refuge = PickEntry(list, count);
      if (IsRealmLand(refuge)) {
        MoveStationedOfficers(influence, land, refuge);
        const int32_t refugeHolder = GetLandHolder(refuge);
        if (IsOfficer(refugeHolder) && refugeHolder != owner) {
          ReassignOfficerFollowers(refugeHolder);
          SetOfficerPosition(refugeHolder, kOfficerPositionFallenHolder);
        }
        SetLandHolder(refuge, owner);
      }
    }
  }
  GiveLandTo(land, kReceivingOfficer);
}

// Officer o founds an influence of his own in `land`: he rules it from
// there with his merit counters cleared, and keeps the lands he held (a
// lord leaving his post would hand them to his old leader). -1 when none
// could be made.
int32_t FoundInfluenceIn(int32_t officer, int32_t land) {
  const int32_t founded = CreateInfluenceForOfficer(officer);
  if (!IsRealmInfluence(founded)) return -1;
  // The mask has to be read before ChangeOfficerInfluence; the loop then restores each land whose
  // bit is set, so held lands 3 and 7 come back as two SetLandHolder calls.
  const uint32_t held = GetLandsHeldBy(officer);
  ChangeOfficerInfluence(officer, founded, -1);
  for (int32_t l = 0; l < kEventLandLimit; ++l) {
    if ((held & RealmLandBit(l)) != 0) SetLandHolder(l, officer);
  }
  SetOfficerLand(officer, land);
  SetOfficerPosition(officer, kOfficerPositionRuler);
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) {
    record->live.link = -1;
    record->live.counterA = 0;
    record->live.counterB = 0;
  }
  return founded;
}

// The fall of the influence of officer `leader`: its lands go one by one
// to the rulers of neighbouring influences, each with up to five of the
// officers stationed there; then it is destroyed and, with the execution
// setting, `leader` leaves play.
int32_t ShareOutFallenInfluence(int32_t leader, int32_t lostParameter, int32_t rowWon, int32_t rowLost, bool won,
                                int32_t* lands, int32_t* count) {
  const int32_t fallen = GetOfficerInfluence(leader);
  if (!won) return LoseEventBattle(leader, lostParameter, rowLost, lands, count);
  ClearCampaignsAgainst(fallen);
  int32_t pending[kRealmLandListRoom];
  int32_t pendingCount = ListLandsOfInfluence(fallen, pending);
  // Reported before the sharing, because `pending` shrinks as lands are handed on.
  SetResultLands(lands, count, pending, pendingCount);
  // A pass that hands no land on ends the sharing: the lands left have no
  // neighbour another influence holds, and would be tried for ever.
  bool handed = true;
  while (pendingCount > 0 && handed) {
    handed = false;
    // The index advances only past a land that cannot be placed yet; RemoveFromLandList takes a
    // placed one out, so the same index then holds another land. A land with neighbours only
    // inside the fallen influence waits for a later pass: once the land beside it has gone to a
    // receiver, that neighbour counts as foreign.
    for (int32_t i = 0; i < pendingCount;) {
      const int32_t land = pending[i];
      int32_t neighbours[kRealmLandListRoom];
      const int32_t all = ListNeighbourLands(neighbours, land);
      int32_t foreign[kRealmLandListRoom];
      int32_t foreignCount = 0;
      for (int32_t n = 0; n < all; ++n) {
        const int32_t holderInfluence = GetLandHolderInfluence(neighbours[n]);
        if (IsRealmInfluence(holderInfluence) && holderInfluence != fallen) foreign[foreignCount++] = neighbours[n];
      }
      if (foreignCount == 0) {
        ++i;
        continue;
      }
      // The draw is over lands and not influences: if one influence holds two of three foreign
      // neighbours, it receives this land with two chances in three.
      const int32_t receiver = GetLandHolderInfluence(PickEntry(foreign, foreignCount));
      SetLandHolder(land, GetInfluenceRuler(receiver));
      RemoveFromLandList(pending, &pendingCount, land);
      handed = true;
      static int32_t stationed[kOfficerCount];
      // The leader is left out so that he does not change sides with the land; his own fate is
      // settled after DestroyInfluence.
      int32_t stationedCount = ListStationedOfficers(stationed, fallen, land, leader);
      // A receiver with 57 officers takes 60 - 57 = 3 more, one with 40 takes the full 5, and one
      // with 60 or above takes none. The count is read anew for each land, so earlier transfers
      // use up room.
      const int32_t room = std::clamp(kEventOfficerLimit - CountInfluenceOfficers(receiver), 0, kLandFollowersMax);
      for (int32_t moved = 0; moved < room && stationedCount > 0; ++moved) {
        const int32_t pick =
            stationedCount == 1 ? 0 : static_cast<int32_t>(RandomInt(static_cast<uint32_t>(stationedCount)));
        ChangeOfficerInfluence(stationed[pick], receiver, -1);
        std::copy(stationed + pick + 1, stationed + stationedCount, stationed + pick);
        --stationedCount;
      }
    }
  }
  // Officers who found no room still belong to the fallen influence at this point and go through
  // its destruction.
  DestroyInfluence(fallen);
  RemoveFromPlayWhenAllowed(leader);
  return rowWon;
}

}  // namespace

int32_t EventBattleOfficer37(bool won, int32_t* lands, int32_t* count) {
  return ShareOutFallenInfluence(37, 82, 3164, 3165, won, lands, count);
}

int32_t EventBattleOfficer35(bool won, int32_t* lands, int32_t* count) {
  return ShareOutFallenInfluence(35, 84, 3170, 3171, won, lands, count);
}

int32_t EventBattleLand1(bool won, int32_t* lands, int32_t* count) {
  const int32_t fallen = GetOfficerInfluence(kOfficer36);
  if (!won) return LoseEventBattle(kOfficer36, 90, 3177, lands, count);
  int32_t own[kRealmLandListRoom];
  const int32_t ownCount = ListLandsOfInfluence(fallen, own);
  SetResultLands(lands, count, own, ownCount);
  // With no land to take, the win changes nothing in the realm: the row is returned before any
  // purse or campaign is touched.
  if (ownCount == 0) return 3176;
  if (ownCount == 1) {
    GiveLandTo(own[0], kReceivingOfficer);
    static int32_t followers[kOfficerCount];
    // The followers are collected while their link to officer 36 still stands, and released before
    // the influence goes.
    const int32_t followerCount = ListOfficersWithLinked(followers, kOfficer36);
    for (int32_t i = 0; i < followerCount; ++i) ReleaseOfficerFromInfluence(followers[i]);
    DestroyInfluence(fallen);
    RemoveFromPlayWhenAllowed(kOfficer36);
    ClearCampaignsOnLand(own[0]);
  } else {
    // The influence has other lands, so it lives on and only land 1 is contested. If its holder is
    // neither a lord nor officer 36, HandLandToOfficer4 leaves it with him.
    ClearCampaignsOnLand(kLand1);
    HandLandToOfficer4(kOfficer36, kLand1, false);
  }
  // In the single-land case above the influence was destroyed, so officer 36 is looked up again
  // and paid only if he still has one.
  if (IsRealmInfluence(GetOfficerInfluence(kOfficer36))) AddParameterToInfluenceOf(kOfficer36, 86);
  AddParameterToInfluenceOf(kReceivingOfficer, 88);
  return 3176;
}

void MoveLand11ToOfficer4() {
  ClearCampaignsOnLand(kLand11);
  HandLandToOfficer4(kOfficer29, kLand11, true);
}

int32_t EventBattleLand11Defence(bool won, int32_t* lands, int32_t* count) {
  SetOneResultLand(lands, count, kLand11);
  if (won) {
    AddParameterToInfluenceOf(kReceivingOfficer, 98, true);
    AddParameterToInfluenceOf(kOfficer29, 100);
    return 3188;
  }
  // Remembered before the land moves, so parameter 102 goes to the influence officer 4 served when
  // the battle ended.
  const int32_t before = GetOfficerInfluence(kReceivingOfficer);
  MoveLand11ToOfficer4();
  AddParameterToInfluence(before, 102);
  return 3189;
}

int32_t EventBattleLand11Attack(bool won, int32_t* lands, int32_t* count) {
  SetOneResultLand(lands, count, kLand11);
  if (won) {
    MoveLand11ToOfficer4();
    AddParameterToInfluenceOf(kOfficer29, 92, true);
    AddParameterToInfluenceOf(kReceivingOfficer, 94);
    return 3182;
  }
  AddParameterToInfluenceOf(kOfficer29, 96);
  return 3183;
}

int32_t EventBattleOfficer55(bool won, int32_t* lands, int32_t* count) {
  SetOneResultLand(lands, count, kLand20);
  const int32_t fallen = GetOfficerInfluence(kOfficer55);
  if (!won) {
    AddParameterToInfluenceOf(kOfficer55, 108);
    return 3195;
  }
  ClearCampaignsAgainst(fallen);
  int32_t held[kRealmLandListRoom];
  int32_t heldCount = ListLandsHeldBy(kOfficer55, held);
  RemoveFromLandList(held, &heldCount, kLand20);
  // Only with another land to fall back on do the officers of land 20 move out and split off
  // together.
  if (heldCount > 0) {
    const int32_t refuge = PickEntry(held, heldCount);
    static int32_t officers[kOfficerCount];
    const int32_t officerCount = ListStationedOfficers(officers, fallen, kLand20, kOfficer55);
    for (int32_t i = 0; i < officerCount; ++i) SetOfficerLand(officers[i], refuge);
    if (officerCount > 0) {
      // The sorts are stable, so the last one ranks first: position, then merit, and the shuffle
      // breaks what is still equal by chance. The officer at the front becomes the new ruler.
      ShuffleIds(officerCount, officers);
      StableSortIds(officers, officerCount, &CompareOfficerMeritAbove, false);
      StableSortIds(officers, officerCount, &OfficerPositionAfter, false);
      const int32_t leader = officers[0];
      const int32_t founded = FoundInfluenceIn(leader, refuge);
      // Entry 0 is the founder himself. When the founding failed, neither loop runs a step and the
      // others keep their influence.
      for (int32_t i = 1; i < officerCount && IsRealmInfluence(founded); ++i) {
        ChangeOfficerInfluence(officers[i], founded, -1);
      }
      for (int32_t i = 0; i < heldCount && IsRealmInfluence(founded); ++i) SetLandHolder(held[i], leader);
    }
  }
  // Listed anew, so lands that went to the influence founded above are no longer included.
  int32_t own[kRealmLandListRoom];
  const int32_t ownCount = ListLandsOfInfluence(fallen, own);
  for (int32_t i = 0; i < ownCount; ++i) {
    const int32_t holder = GetLandHolder(own[i]);
    // A holder of several lands founds once, at the first of them.
    if (holder == kOfficer55 || !IsOfficer(holder) || GetOfficerInfluence(holder) != fallen) continue;
    int32_t followers[kRealmOfficerListLimit];
    // Taken before the founding, while the links still point to this holder. One without followers
    // founds nothing and stays with the fallen influence.
    const int32_t followerCount = ListOfficersInPlayLinkedTo(followers, holder);
    if (followerCount == 0) continue;
    const int32_t founded = FoundInfluenceIn(holder, own[i]);
    for (int32_t f = 0; f < followerCount && IsRealmInfluence(founded); ++f) {
      ChangeOfficerInfluence(followers[f], founded, -1);
    }
    SetLandHolder(own[i], holder);
  }
  DestroyInfluence(fallen);
  RemoveFromPlayWhenAllowed(kOfficer55);
  // Comes after the splitting, so that no founder ends up with land 20, whoever held it.
  SetLandHolder(kLand20, kOfficer2);
  const int32_t position = GetOfficerPosition(kOfficer47);
  // Officer 47 takes land 20 only from these two positions; as a ruler, a lord or a free officer
  // he keeps his place.
  if (position == kOfficerPositionFallenHolder || position == kOfficerPositionOrdinary) {
    MakeOfficerLeader(kOfficer47, kLand20, true);
  }
  AddParameterToInfluenceOf(kOfficer2, 106);
  return 3194;
}

int32_t EventBattleOfficer785(bool won, int32_t* lands, int32_t* count) {
  const int32_t fallen = GetOfficerInfluence(kOfficer785);
  if (!won) return LoseEventBattle(kOfficer785, 82, 3263, lands, count);
  // The campaigns first: once the influence is gone no land's holder
  // belongs to it any more.
  ClearCampaignsAgainst(fallen);
  static int32_t stationed[kOfficerCount];
  int32_t stationedCount = 0;
  // Both lists go into one buffer, back to back. An officer stands in one land, so none appears
  // twice and the sum fits the officer count.
  for (const int32_t land : {kLand11, kLand12}) {
    stationedCount += ListStationedOfficers(stationed + stationedCount, fallen, land, -1);
  }
  DestroyInfluence(fallen);
  for (const int32_t land : {kLand11, kLand12}) {
    if (GetLandHolder(land) == kOfficer785) SetLandHolder(land, kOfficer28);
  }
  for (int32_t i = 0; i < stationedCount; ++i) {
    if (IsRealmInfluence(GetOfficerInfluence(stationed[i]))) ReleaseOfficerFromInfluence(stationed[i]);
  }
  for (const int32_t officer : kBand) {
    if (GetRealmPersonOfficer(officer) != nullptr && GetOfficerPosition(officer) != kOfficerPositionFree) {
      ReleaseOfficerFromInfluence(officer);
    }
  }
  const int32_t band = CreateInfluenceForOfficer(kOfficer28);
  // The fresh record is overwritten with fixed values: no second, third or members, and 5000 in
  // each of the three resources.
  if (InfluenceRecord* record = GetRealmInfluence(band)) {
    record->leader = kOfficer28;
    record->second = -1;
    record->third = -1;
    for (int16_t& member : record->members) member = -1;
    record->nameId = -1;
    record->homeLand = 1;
    record->colour = 1;
    SetCounterBlock(&record->resources, kBandPurse, kBandPurse, kBandPurse);
  }
  const int32_t home = GetLandHolder(kLand12) == kOfficer28                 ? kLand12
                       : GetLandHolder(kLand11) == GetLandHolder(kLand12) ? kLand11
                                                                            : kLand12;
  const auto outsideCircle = [](int32_t officer) {
    return !IsPlayerPartnerOfficer(officer) && !IsSecondOfficer(officer);
  };
  for (const int32_t officer : kBand) {
    // An officer who meets either exclusion does not join the band. The loop below has to apply
    // the same test, or he would be linked to officer 28 without belonging to his influence.
    if (!IsOfficerInPlay(officer) || !outsideCircle(officer) || !IsRealmInfluence(band)) continue;
    SetOfficerInfluence(officer, band);
    SetOfficerLand(officer, home);
  }
  if (OfficerRecord* leader = GetRealmPersonOfficer(kOfficer28)) {
    leader->live.officerClass = kOfficerPositionRuler;
    leader->live.link = -1;
  }
  for (const int32_t officer : kBand) {
    if (officer == kOfficer28 || !IsOfficerInPlay(officer) || !outsideCircle(officer)) continue;
    SetOfficerPosition(officer, kOfficerPositionFallenHolder);
    SetOfficerLink(&GetRealmOfficer(officer)->live, kOfficer28);
  }
  RemoveFromPlayWhenAllowed(kOfficer510);
  int32_t held[kRealmLandListRoom];
  // `held` is filled while the arguments are evaluated, so SetResultLands reads finished entries.
  // The lands reported are all those officer 28 now holds, not just 11 and 12.
  SetResultLands(lands, count, held, ListLandsHeldBy(kOfficer28, held));
  return 3262;
}

int32_t ApplyEventBattleOutcome(int32_t id, bool won, int32_t* lands, int32_t* count) {
  switch (id) {
    case 10: return EventBattleOfficer37(won, lands, count);
    case 12: return EventBattleOfficer35(won, lands, count);
    case 14: return EventBattleLand1(won, lands, count);
    case 16: return EventBattleLand11Defence(won, lands, count);
    case 17: return EventBattleLand11Attack(won, lands, count);
    case 30: return EventBattleOfficer55(won, lands, count);
    case 120: return EventBattleOfficer785(won, lands, count);
    // An unknown id still leaves the outputs defined: every place -1 and the count 0.
    default: SetResultLands(lands, count, nullptr, 0); return kEventBattleNoRow;
  }
}
