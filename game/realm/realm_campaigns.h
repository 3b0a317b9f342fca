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

// For every influence: a campaign whose leader is an officer not in play
// or not of the influence is cleared; otherwise members that are officers
// not in play or not of the influence leave it (-1), and the troops become
// min(leader's own troops (0 without a leader) + ten times the scaled
// battle stat of each member, the influence's troops), within 0..100,000.
void RefreshInfluenceCampaigns();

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
