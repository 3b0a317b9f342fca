#include "game/realm/command_membership.h"

// Sections: the player's circle, posts and successions, moves, the effect.

#include <cmath>

#include "engine/core/format_text.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_notice.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/month_appointments.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionMember = 5;
constexpr int32_t kPositionOrdinary = 6;
constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kPositionBandMember = 8;
constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kInfluenceRoom = kRealmOfficerListLimit;
constexpr int32_t kCircleSize = 4;
constexpr int32_t kLordFollowerRoom = 9;
constexpr int32_t kParamDemotedPost = 148;
constexpr int32_t kParamDemotedLord = 152;
constexpr int32_t kCounterMax = 999999;
constexpr int32_t kRecruitFirst = 100;
constexpr int32_t kRecruitLast = 837;
constexpr int8_t kStateNotInPlay = 0;
constexpr int8_t kStateOutOfPlay = 2;
constexpr int32_t kNoticeBytes = 1024;

enum MEMBERSHIP_EFFECT_ID : int32_t {
  kLeaveAndFound = 0,
  kDefect = 1,
  kRelease = 2,
  kRecruit = 3,
  kAbdicate = 4,
  kExpel = 5,
  kDemote = 6,
  kFoundWithTarget = 7,
  kGrantLand = 8,
  kMoveInfluence = 9,
  kNothing = 10,
  kTakePartner = 11,
  kMovePlayer = 12,
  kRecruitFollower = 13,
};

bool IsStep(int32_t step) { return step >= 0 && step < kCommandSteps; }

OfficerRecord* Person(int32_t officer) { return GetRealmPersonOfficer(officer); }

// The circle members in play, in circle order.
int32_t ListCircleInPlay(int32_t out[kCircleSize]) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t members[kCircleSize] = {GetPartnerSlot(0), GetPartnerSlot(1), GetSecondOfficer(player),
                                        kRealmOfficer1700};
  int32_t count = 0;
  for (const int32_t member : members) {
    if (player != nullptr && IsOfficerInPlay(member)) out[count++] = member;
  }
  return count;
}

bool IsRulerLike(int32_t officer) {
  const int32_t position = GetOfficerPosition(officer);
  return position == 0 || position == kPositionRuler;
}

// Every officer with a person still in the influence released, then the
// influence removed; released first so the record still names their posts.
void DissolveInfluence(int32_t influence) {
  if (!IsRealmInfluence(influence)) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (Person(officer) != nullptr && GetOfficerInfluence(officer) == influence) ReleaseOfficerFromInfluence(officer);
  }
  DestroyInfluence(influence);
}

// What is left of a recruited officer's old influence: a band whose ruler
// left, or a band with fewer than two officers, is dissolved.
void DissolveLeftBand(int32_t oldInfluence, int32_t oldPosition) {
  if (!IsRealmInfluence(oldInfluence)) return;
  if (oldPosition == kPositionBandRuler ||
      (oldPosition == kPositionBandMember && CountInfluenceOfficersInPlay(oldInfluence) < 2)) {
    DissolveInfluence(oldInfluence);
  }
}

// ------------------------------------------------------------- orderings
int32_t OfficerGroupForSuccession(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  if (officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer) return 1;
  return 2;
}

int32_t CounterSum(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? static_cast<int32_t>(record->live.counterA + record->live.counterB) : 0;
}

bool SuccessionGroupAfter(const int32_t* left, const int32_t* right) {
  return OfficerGroupForSuccession(*left) > OfficerGroupForSuccession(*right);
}
bool CounterSumAfter(const int32_t* left, const int32_t* right) { return CounterSum(*left) > CounterSum(*right); }
bool PositionAfter(const int32_t* left, const int32_t* right) {
  return GetOfficerPosition(*left) > GetOfficerPosition(*right);
}
// The order officers of a full influence are let go in: the others first,
// the created officers next, officers 0..99 last.
bool KeptGroupAfter(const int32_t* left, const int32_t* right) {
  return 2 - OfficerGroupForSuccession(*left) > 2 - OfficerGroupForSuccession(*right);
}

}  // namespace

// ---------------------------------------------------------- the player's circle

bool HasPlayerCompanionInPlay() {
  int32_t circle[kCircleSize];
  return ListCircleInPlay(circle) > 0;
}

// ------------------------------------------------------ posts and successions

void HandOverPost(int32_t outgoing, int32_t incoming) {
  OfficerRecord* out = Person(outgoing);
  OfficerRecord* in = Person(incoming);
  if (out == nullptr || in == nullptr || outgoing == incoming) return;
  const int32_t influence = out->live.influence;
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  // The incoming officer's own post first, in the influence it holds it in.
  InfluenceRecord* own = GetRealmInfluence(in->live.influence);
  if (in->live.officerClass == kPositionPost2 && own != nullptr && own->second == incoming) own->second = -1;
  if (in->live.officerClass == kPositionPost3 && own != nullptr && own->third == incoming) own->third = -1;
  if (in->live.officerClass == kPositionLord) ReassignOfficerFollowers(incoming);
  // The post belongs to the outgoing officer's influence, so the incoming
  // one serves it from now on, in every word that names the post's holder.
  in->live.influence = static_cast<int8_t>(influence);
  in->live.officerClass = out->live.officerClass;
  in->live.extra = out->live.extra;
  in->live.link = -1;
  record->nameId = -1;
  if (record->second == outgoing) record->second = static_cast<int16_t>(incoming);
  if (record->third == outgoing) record->third = static_cast<int16_t>(incoming);
  for (int16_t& slot : record->members) {
    if (slot == outgoing) slot = static_cast<int16_t>(incoming);
  }
  for (int32_t entry = 0; entry < kLordTableEntries; ++entry) {
    LordTableEntry* lord = GetLordTableEntry(entry);
    if (lord != nullptr && lord->officer == outgoing) lord->officer = static_cast<int16_t>(incoming);
  }
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer != incoming && GetOfficerLinkedOfficer(officer) == outgoing) {
      GetRealmOfficer(officer)->live.link = static_cast<int16_t>(incoming);
    }
  }
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolder(land) == outgoing) SetLandHolder(land, incoming);
  }
  // The post is no longer the outgoing officer's to vacate: released as an
  // officer without one.
  out->live.officerClass = kPositionWithoutInfluence;
  ReleaseOfficerFromInfluence(outgoing);
  // Only a ruler's hand-over changes who rules.
  if (record->leader == outgoing) record->leader = static_cast<int16_t>(incoming);
}

void DemoteOrDismissOfficer(int32_t officer) {
  OfficerRecord* record = Person(officer);
  if (record == nullptr) return;
  const int32_t position = record->live.officerClass;
  InfluenceRecord* influence = GetRealmInfluence(record->live.influence);
  int32_t param = -1;
  if (position == kPositionPost2 || position == kPositionPost3) {
    if (influence != nullptr) (position == kPositionPost2 ? influence->second : influence->third) = -1;
    param = kParamDemotedPost;
  } else if (position == kPositionLord) {
    const int32_t rulerLand = GetOfficerLand(GetOfficerRulerOfInfluence(officer));
    if (IsRealmLand(rulerLand)) record->live.extra = static_cast<int8_t>(rulerLand);
    ReassignOfficerFollowers(officer);
    param = kParamDemotedLord;
  }
  if (param >= 0) {
    record->live.officerClass = kPositionMember;
    const float thousandths = static_cast<float>(GetParameterAThousandths(param));
    const int32_t whole = static_cast<int32_t>(std::trunc(thousandths / 1000.0f));
    const int32_t counter = static_cast<int32_t>(std::trunc(static_cast<float>(whole) * 0.5f));
    if (counter >= 0 && counter <= kCounterMax) {
      record->live.counterA = static_cast<uint32_t>(counter);
      record->live.counterB = static_cast<uint32_t>(counter);
    }
    return;
  }
  if (position == kPositionMember || position == kPositionOrdinary) ReleaseOfficerFromInfluence(officer);
}

namespace {

// Officers in play without influence, kept by `keep`, forward-shuffled;
// the first or -1.
template <typename Keep>
int32_t FirstFreeOfficer(Keep keep) {
  static int32_t list[kOfficerCount];
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (IsOfficerInPlay(officer) && GetOfficerPosition(officer) == kPositionWithoutInfluence && keep(officer)) {
      list[count++] = officer;
    }
  }
  ShuffleIndexList(list, list, count);
  return count > 0 ? list[0] : -1;
}

// An officer of state `state` (officers 100..837 only for state 0) put into
// play on `land`; -1 when none takes.
int32_t BringOfficerIntoPlay(int8_t state, int32_t land) {
  static int32_t list[kOfficerCount];
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (state == kStateNotInPlay && (officer < kRecruitFirst || officer > kRecruitLast)) continue;
    const OfficerRecord* record = GetRealmOfficer(officer);
    if (record != nullptr && record->live.state == state) list[count++] = officer;
  }
  ShuffleIndexList(list, list, count);
  for (int32_t i = 0; i < count; ++i) {
    MakeFreeOfficer(list[i], land);
    if (IsOfficerInPlay(list[i])) return list[i];
  }
  return -1;
}

int32_t FindRecruit(int32_t successor) {
  const int32_t land = GetOfficerLand(successor);
  int32_t recruit = FirstFreeOfficer([land](int32_t officer) { return GetOfficerLand(officer) == land; });
  if (recruit < 0) {
    recruit = FirstFreeOfficer([successor](int32_t officer) {
      const int32_t at = GetOfficerLand(officer);
      return IsRealmLand(at) && GetLandHolder(at) == successor;
    });
  }
  if (recruit < 0) recruit = FirstFreeOfficer([](int32_t) { return true; });
  if (recruit < 0) recruit = BringOfficerIntoPlay(kStateNotInPlay, land);
  if (recruit < 0) recruit = BringOfficerIntoPlay(kStateOutOfPlay, land);
  return recruit;
}

}  // namespace

void SucceedInfluenceRuler(int32_t outgoing) {
  if (!IsOfficer(outgoing)) return;
  const int32_t influence = GetOfficerInfluence(outgoing);
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  ShuffleIds(count, officers);
  StableSortIds(officers, count, &SuccessionGroupAfter, false);
  StableSortIds(officers, count, &CounterSumAfter, false);
  StableSortIds(officers, count, &PositionAfter, false);
  int32_t successor = -1;
  for (int32_t i = 0; i < count && successor < 0; ++i) {
    if (officers[i] != outgoing) successor = officers[i];
  }
  OfficerRecord* next = Person(successor);
  if (next == nullptr) return;
  const int32_t position = next->live.officerClass;
  if (position == kPositionPost2 && record->second == successor) record->second = -1;
  if (position == kPositionPost3 && record->third == successor) record->third = -1;
  if (FindMemberSlot(record, successor) >= 0) ReassignOfficerFollowers(successor);
  next->live.link = -1;
  next->live.officerClass = kPositionRuler;
  const int32_t land = GetOfficerLand(outgoing);
  if (IsRealmLand(land)) next->live.extra = static_cast<int8_t>(land);
  record->nameId = -1;
  record->leader = static_cast<int16_t>(successor);
  for (int32_t at = 0; at < kLandCount; ++at) {
    if (GetLandHolder(at) == outgoing) SetLandHolder(at, successor);
  }
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer != successor && GetOfficerLinkedOfficer(officer) == outgoing) {
      GetRealmOfficer(officer)->live.link = static_cast<int16_t>(successor);
    }
  }
  const int32_t others = CountInfluenceOfficersInPlay(influence) -
                         (IsOfficerInPlay(outgoing) && GetOfficerInfluence(outgoing) == influence ? 1 : 0);
  if (others >= 2) return;
  const int32_t recruit = FindRecruit(successor);
  if (recruit >= 0) ChangeOfficerInfluence(recruit, influence, -1);
}

// ------------------------------------------------------------------------ moves

void MoveInfluenceToLand(int32_t influence, int32_t land) {
  if (!IsRealmInfluence(influence) || !IsRealmLand(land)) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  SetLandHolder(land, ruler);
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (Person(officer) == nullptr || GetOfficerInfluence(officer) != influence) continue;
    const int32_t position = GetOfficerPosition(officer);
    const bool follows = (position == kPositionMember || position == kPositionOrdinary) &&
                         GetOfficerLinkedOfficer(officer) == ruler;
    if ((position >= 0 && position <= kPositionPost3) || follows) SetOfficerLand(officer, land);
  }
}

void MoveOfficerToLand(int32_t officer, int32_t land) {
  if (!IsOfficer(officer)) return;
  SetOfficerLand(officer, land);
  if (GetOfficerPosition(officer) != kPositionBandRuler) return;
  const int32_t influence = GetOfficerInfluence(officer);
  if (!IsRealmInfluence(influence)) return;
  for (int32_t member = 0; member <= kLastOfficer; ++member) {
    if (GetOfficerInfluence(member) == influence) SetOfficerLand(member, land);
  }
}

// ------------------------------------------------------------------ the effect

namespace {

struct MembershipContext {
  CDominyCmdBase* command;
  CommandDefinitionFields def;
  int32_t player;
};

const ElementResult* Step(const MembershipContext& c, int32_t step) {
  return IsStep(step) ? &c.command->elementResults[step] : nullptr;
}

// The player becomes the ruler of a band of its own.
void MakePlayerBandRuler(int32_t player, int32_t influence) {
  OfficerRecord* record = Person(player);
  if (record == nullptr) return;
  record->live.link = -1;
  record->live.officerClass = kPositionBandRuler;
  record->live.influence = static_cast<int8_t>(influence);
}

void LeaveAndFound(const MembershipContext& c) {
  if (IsOfficer(c.player)) ReleaseOfficerFromInfluence(c.player);
  int32_t circle[kCircleSize];
  const int32_t count = ListCircleInPlay(circle);
  if (count == 0) return;
  const int32_t influence = CreateInfluenceForOfficer(c.player);
  if (!IsRealmInfluence(influence)) return;
  MakePlayerBandRuler(c.player, influence);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsRulerLike(circle[i])) ChangeOfficerInfluence(circle[i], influence, -1);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!IsRulerLike(circle[i]) || GetOfficerInfluence(circle[i]) == influence) continue;
    SucceedInfluenceRuler(circle[i]);
    ChangeOfficerInfluence(circle[i], influence, -1);
  }
}

void Defect(const MembershipContext& c) {
  const ElementResult* step = Step(c, c.def.influenceStep);
  if (step == nullptr || !IsRealmInfluence(step->influence) || Person(c.player) == nullptr) return;
  const int32_t target = step->influence;
  const int32_t position = GetOfficerPosition(c.player);
  const int32_t previous = GetOfficerInfluence(c.player);
  if (previous == target) return;
  int32_t former[kRealmOfficerListLimit];
  const int32_t n = ListInfluenceOfficersInPlay(former, target);
  ChangeOfficerInfluence(c.player, target, -1);
  int32_t joined = 1;
  int32_t circle[kCircleSize];
  const int32_t circleCount = ListCircleInPlay(circle);
  for (int32_t i = 0; i < circleCount; ++i) {
    if (IsRulerLike(circle[i])) SucceedInfluenceRuler(circle[i]);
    ChangeOfficerInfluence(circle[i], target, -1);
    ++joined;
  }
  const bool bandRuler = position == kPositionBandRuler && IsRealmInfluence(previous);
  if (bandRuler) {
    static int32_t band[kOfficerCount];
    const int32_t bandCount = ListAllInfluenceOfficersInPlay(band, previous);
    for (int32_t i = 0; i < bandCount; ++i) {
      ChangeOfficerInfluence(band[i], target, -1);
      ++joined;
    }
  }
  const int32_t room = kInfluenceRoom - n;
  if (joined > room) {
    ShuffleIds(n, former);
    StableSortIds(former, n, &CounterSumAfter, true);
    StableSortIds(former, n, &KeptGroupAfter, false);
    int32_t released = 0;
    for (int32_t i = 0; i < n && released < joined - room; ++i) {
      const int32_t at = GetOfficerPosition(former[i]);
      if (at >= 0 && at <= kPositionLord) continue;
      ReleaseOfficerFromInfluence(former[i]);
      ++released;
    }
  }
  if (bandRuler) DissolveInfluence(previous);
}

void Recruit(const MembershipContext& c, int32_t target) {
  if (Person(target) == nullptr) return;
  const int32_t oldInfluence = GetOfficerInfluence(target);
  const int32_t oldPosition = GetOfficerPosition(target);
  int32_t influence = GetOfficerInfluence(c.player);
  if (!IsRealmInfluence(influence)) {
    influence = CreateInfluenceForOfficer(c.player);
    // Without a new influence the player stays as he is: a band ruler of
    // no influence would be no band at all.
    if (!IsRealmInfluence(influence)) return;
    MakePlayerBandRuler(c.player, influence);
  }
  ChangeOfficerInfluence(target, influence, -1);
  if (oldInfluence != influence) DissolveLeftBand(oldInfluence, oldPosition);
}

void Abdicate(const MembershipContext& c, int32_t target) {
  const int32_t position = GetOfficerPosition(c.player);
  if (!IsRealmInfluence(GetOfficerInfluence(c.player)) || !IsRealmLand(GetOfficerLand(c.player)) || position < 0 ||
      position > kPositionWithoutInfluence || Person(target) == nullptr) {
    return;
  }
  HandOverPost(c.player, target);
  // A partner who took the post stays with it: were he to follow the
  // player, the influence would be ruled by an officer of another one.
  int32_t listed[kCircleSize];
  const int32_t listedCount = ListCircleInPlay(listed);
  int32_t circle[kCircleSize];
  int32_t count = 0;
  for (int32_t i = 0; i < listedCount; ++i) {
    if (listed[i] != target) circle[count++] = listed[i];
  }
  int32_t notice = kAbdicationNoticeAlone;
  const int32_t influence = count > 0 ? CreateInfluenceForOfficer(c.player) : -1;
  if (IsRealmInfluence(influence)) {
    ChangeOfficerInfluence(c.player, influence, kPositionBandRuler);
    for (int32_t i = 0; i < count; ++i) ChangeOfficerInfluence(circle[i], influence, kPositionBandMember);
    notice = kAbdicationNoticeWithCircle;
  }
  const char* names[2] = {GetOfficerNameAlt(c.player), GetOfficerNameAlt(target)};
  char text[kNoticeBytes];
  FormatTextWithTexts(text, sizeof(text), GetSystemText(notice), names, 2);
  SetFollowUpNotice(c.command, text);
  c.command->ownNoticeSet = 1;
}

void Expel(const MembershipContext& c, int32_t target) {
  const ElementResult* step = Step(c, c.def.choiceStep);
  if (step == nullptr || !IsOfficer(target)) return;
  if (step->choice == 0) {
    ReleaseOfficerFromInfluence(target);
    ArmFollowUpEvent(c.command, kExpelledEvent, target, -1, -1, 1);
  } else if (step->choice == 1) {
    RemoveOfficerFromPlay(target);
    ArmFollowUpEvent(c.command, kRemovedEvent, target, -1, -1, 1);
  }
}

void Demote(const MembershipContext& c, int32_t target) {
  if (Person(target) == nullptr) return;
  const int32_t position = GetOfficerPosition(target);
  char text[kNoticeBytes] = {};
  if (position == kPositionPost2 || position == kPositionPost3 || position == kPositionLord) {
    const char* texts[2] = {GetOfficerNameAlt(target), GetPositionName(position)};
    FormatTextWithTexts(text, sizeof(text), GetSystemText(kDemotionNotice), texts, 2);
  } else if (position == kPositionMember || position == kPositionOrdinary) {
    const char* texts[2] = {GetOfficerNameAlt(GetOfficerRulerOfInfluence(target)), GetOfficerNameAlt(target)};
    FormatTextWithTexts(text, sizeof(text), GetSystemText(kDismissalNotice), texts, 2);
  }
  SetFollowUpNotice(c.command, text);
  c.command->ownNoticeSet = 1;
  DemoteOrDismissOfficer(target);
}

void FoundWithTarget(const MembershipContext& c, int32_t target) {
  if (Person(target) == nullptr) return;
  const int32_t influence = CreateInfluenceForOfficer(c.player);
  if (!IsRealmInfluence(influence)) return;
  const int32_t oldInfluence = GetOfficerInfluence(target);
  const int32_t oldPosition = GetOfficerPosition(target);
  if (OfficerRecord* player = Person(c.player)) {
    player->live.influence = static_cast<int8_t>(influence);
    player->live.officerClass = kPositionBandRuler;
  }
  ChangeOfficerInfluence(target, influence, -1);
  if (!IsRealmInfluence(oldInfluence) || oldInfluence == influence) return;
  if (oldPosition == kPositionBandRuler) {
    static int32_t band[kOfficerCount];
    const int32_t count = ListAllInfluenceOfficersInPlay(band, oldInfluence);
    for (int32_t i = 0; i < count; ++i) ChangeOfficerInfluence(band[i], influence, -1);
    DissolveInfluence(oldInfluence);
  } else if (oldPosition == kPositionBandMember && CountInfluenceOfficersInPlay(oldInfluence) < 2) {
    DissolveInfluence(oldInfluence);
  }
}

void TakePartner(int32_t target) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || !IsOfficer(target)) return;
  // The first free slot, not the count of occupied ones: with only slot 1
  // held that count would name slot 1 and drop its partner.
  const int32_t slot = FindFreePairEntry(player);
  if (slot >= kRealmPartnerSlots) return;
  SetOfficerPairEntry(target, slot, player);
  RemoveFromCompanionList(target);
}

void RecruitFollower(const MembershipContext& c, int32_t target) {
  const int32_t influence = GetOfficerInfluence(c.player);
  if (!IsRealmInfluence(influence) || Person(target) == nullptr) return;
  const int32_t oldInfluence = GetOfficerInfluence(target);
  const int32_t oldPosition = GetOfficerPosition(target);
  if (GetOfficerPosition(c.player) == kPositionLord) {
    const int32_t followers = CountOfficersWithLinked(c.player);
    if (CountInfluenceOfficersInPlay(influence) < kInfluenceRoom) {
      ChangeOfficerInfluence(target, influence, -1);
      if (followers < kLordFollowerRoom) {
        GetRealmOfficer(target)->live.link = static_cast<int16_t>(c.player);
        SetOfficerLand(target, GetOfficerLand(c.player));
      }
    }
  }
  if (oldInfluence != influence) DissolveLeftBand(oldInfluence, oldPosition);
}

}  // namespace

void ApplyCommandMembershipEffect(CDominyCmdBase* command) {
  if (command == nullptr) return;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return;
  const MembershipContext c{command, ReadCommandDefinition(row), GetPlayerOfficerIndex()};
  const ElementResult* targetStep = Step(c, c.def.targetStep);
  const int32_t target = targetStep != nullptr ? targetStep->officer : -1;
  const ElementResult* landStep = Step(c, c.def.landStep);
  const int32_t land = landStep != nullptr ? landStep->land : -1;
  switch (c.def.membershipEffect) {
    case kLeaveAndFound: LeaveAndFound(c); break;
    case kDefect: Defect(c); break;
    case kRelease:
      if (target >= 0) ReleaseOfficerFromInfluence(target);
      break;
    case kRecruit: Recruit(c, target); break;
    case kAbdicate: Abdicate(c, target); break;
    case kExpel: Expel(c, target); break;
    case kDemote: Demote(c, target); break;
    case kFoundWithTarget: FoundWithTarget(c, target); break;
    case kGrantLand:
      if (landStep != nullptr) GrantLandToOfficer(c.player, land);
      break;
    case kMoveInfluence:
      if (landStep != nullptr) MoveInfluenceToLand(GetOfficerInfluence(c.player), land);
      break;
    case kTakePartner: TakePartner(target); break;
    case kMovePlayer:
      if (landStep != nullptr) MoveOfficerToLand(c.player, land);
      break;
    case kRecruitFollower: RecruitFollower(c, target); break;
    case kNothing:
    default: break;
  }
}
