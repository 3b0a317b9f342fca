#pragma once
// The campaigns of the influences (the InfluenceState part of an
// influence record: turn, counter, leader, nine members, troops, source
// and target land) as the computer battles advance them: the refresh at
// the start of a sweep and the siege gain of one step with the troops it
// costs both sides.
//
// Parameters are entries of the game parameter file in thousandths; all
// intermediate factors are single precision, as the tuning assumes.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct InfluenceState;
struct WeaponIndexBlock;

inline constexpr uint32_t kCampaignTroopsMax = 100000;

// The two land bytes of a campaign.
inline constexpr int32_t kCampaignSourceLand = 0;
inline constexpr int32_t kCampaignTargetLand = 1;

// The specialty kind that shields a land against one completed siege.
inline constexpr int32_t kSiegeShieldSpecialty = 7;

// The campaign's target land of an influence whose ruler word is an
// officer 0..2102, as stored (-1 for the stored 255); -1 for any other
// influence.
int32_t GetInfluenceCampaignLand(int32_t influence);

// The land (0..23) has the shielding specialty in one of its two slots.
bool LandHasSpecialtyKind7(int32_t land);
// The first of the land's two slots that holds the shielding specialty
// becomes empty (0); true when one did. False for another land.
bool ClearLandFacilityKind7(int32_t land);

// For influence 0..39: a campaign whose leader is an officer not in play
// or not of the influence is cleared; otherwise members that are officers
// not in play or not of the influence leave it (-1), and the troops become
// min(leader's own troops (0 without a leader) + ten times the scaled
// battle stat of each member, the influence's troops), within 0..100,000.
// Nothing for another influence.
void RevalidateInfluenceCampaign(int32_t influence);
// RevalidateInfluenceCampaign for every influence.
void RevalidateCampaignArmies();

// The siege gain of one step of `campaign`, with the troops it costs the
// attacker (the leader's influence) and the defender (the influence of
// the target land's holder) when asked for. With P = troops / 4000 x
// (leader's base battle stat / 200 + 0.5), scaled by parameter 194 / 1000 x
// 0.01 on a shielded land; S the summed power (ten times the scaled battle
// stat) of the defender's eight strongest officers in play, at most its
// troops; B = max(S / 6000, 1): attacker loss trunc(K x B x parameter 20 /
// 1000 x 0.01) within 0..K (K the attacker's troops); gain trunc(P / (B x
// parameter X / 1000 / 100)) and defender loss trunc(P x J x parameter Y /
// 1000 x 0.01) within 0..J (J the defender's troops), with (X, Y) = (154,
// 22) against a capital whose holder is no lord, (155, 24) against the
// holder's own land, else (156, 23). The player's influence loses nothing
// as defender. A quotient that is not a number (no parameters) gains 0;
// one past the range (a zero divisor) gains the largest step, so a
// missing parameter never converts an infinity.
int32_t ComputeSiegeGain(const InfluenceState* campaign, int32_t* attackerLoss, int32_t* defenderLoss);

// The same estimate for the front of influence 0..39 (the campaign of its
// record): what its next siege step takes off the target land's
// development level, with both sides' losses when asked for. 0, and both
// losses 0, for an influence outside 0..39 or without a ruler.
int32_t EstimateCampaignDamage(int32_t influence, int32_t* attackerLoss, int32_t* defenderLoss);

// The development level the land would reach after the next siege step
// of the influence aiming at it (its level plus EstimateCampaignDamage of
// that front). -1 unless the player officer is in play in an influence
// that is no vagabond band and that holds the land, and -1 when nobody
// aims at it or for a land outside 0..23.
int32_t ProjectedLandLevel(int32_t land);

// ------------------------------------------------------ the campaign phase
// The residence runs a campaign phase at the start of each month from the
// second on: ClearCampaigns and the revalidation of every influence's
// army, then StartDueCampaign once per frame until it answers false, then
// PlanCampaigns, and the campaign notice when that planned anything.
//
// A campaign (the InfluenceState part) is scheduled while its flag (count
// 1) is 0 and its month (count 0) still to come; it is active while the
// flag is not 0 and the month is 0 (or already reached). Only active
// campaigns count as war and as an influence's own attack.
//
// Tuning rows of the game parameter file, read as trunc(entry / 1000).
inline constexpr int32_t kParamCampaignChanceShort = 134;
inline constexpr int32_t kParamCampaignChanceMiddle = 135;
inline constexpr int32_t kParamCampaignChanceLong = 136;
inline constexpr int32_t kParamCampaignChanceCap = 137;
inline constexpr int32_t kParamCampaignTroopsPerLand = 215;
inline constexpr int32_t kParamCampaignTroopsFloor = 216;
// Row base + turn-length class: the pull towards a large player realm and
// the player's lands that may be aimed at at once.
inline constexpr int32_t kParamPlayerTargetPull = 234;
inline constexpr int32_t kParamPlayerTargetLimit = 240;
// An officer of a started campaign brings at most this much of its troops.
inline constexpr int32_t kCampaignOfficerTroopsMax = 10000;
inline constexpr int32_t kCampaignArmyMax = 8;

// What StartDueCampaign hands to the computer battles: the attacking
// influence and the land it aims at (-1 before a campaign started).
struct CampaignPhaseContext {
  int32_t influence = -1;
  int32_t targetLand = -1;
};

// Every used influence whose campaign flag is not 0: the flag rises by one
// (kept while at most 999), and a flag above 1 clears the whole campaign,
// so every active campaign ends at the next phase; scheduled campaigns
// stay.
void ClearCampaigns();

// Influence a has an active campaign whose target land b holds, or b one
// whose target land a holds; false for either outside 0..39.
bool AreInfluencesAtWar(int32_t a, int32_t b);

// Removes the player's influence from the `count` candidates (in place,
// order kept) once ListTargetedLandsOf it reaches row 240 + turn-length
// class; returns the new count.
int32_t FilterCampaignTargets(int32_t* candidates, int32_t count);

// How much attacker a wants to attack t: half the power difference, 10 per
// influence a is at war with, the player's affinity towards t and the
// second relation byte of a towards t taken off, 500 off unless a's
// relation value towards t is 0; towards the player's influence with h
// lands a pull trunc(h / h^1.1 x r - r) (r row 234 + turn-length class)
// that grows with the player's realm. Power and affinity come from the
// weapon index (1 and 0 without it).
int32_t ScoreCampaignTarget(int32_t a, int32_t t);

// Influence 0..39 plans an active campaign against a neighbour with the
// percent chance `chance`: troops, busy lands, target influence and land,
// commander and source land, army and strength as the campaign rules give
// them. True when the campaign was written.
bool PlanInfluenceCampaign(int32_t influence, int32_t chance);

// Influence 0..39 schedules a campaign against land `target` on another
// influence's request, for two or three months ahead: its start land is
// one of the target's neighbours that it holds (drawn when there are
// several), its army the ruler and the two post holders by their rolls and
// then its officers in play shuffled and by standing, up to eight; the
// strength is their own troops, each at most 10,000, at most 100,000 in
// all. Writes nothing, and answers -1, when the influence holds no
// neighbour of the target or fields no army; else the start land.
int32_t ScheduleRequestedCampaign(int32_t influence, int32_t target);

// The percent chance every influence plans with: with n land-holding
// influences row (134, 134, 135, 135, 136, 136)[turn-length class] x 24 / n;
// row 135 itself without any, or when the stored class is not 0..5 (or
// there is no calendar); at most row 137.
int32_t GetCampaignChance();

// The planning pass of the phase: the influences in a shuffled order, the
// affinity and power tables of the weapon index filled first, one chance
// for all from the land-holding influences and the turn-length class. True
// when any influence planned a campaign.
bool PlanCampaigns();

// The first influence (in index order) with a ruler whose scheduled
// campaign is due and whose source land it still holds, unless its target
// land is already the source or target of an active campaign: its army is
// drawn anew, the campaign becomes active and `context` (when not null)
// receives the influence and the target land; true then. False when no
// campaign started. A scheduled campaign without a target land 0..23
// stays scheduled.
bool StartDueCampaign(CampaignPhaseContext* context);
