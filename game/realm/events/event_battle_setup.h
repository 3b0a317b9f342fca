#pragma once
// The battles that strategy events end in: the set-up each such event
// writes into the realm's battle set-up (battle type, stage words, battle
// land, rule bytes, the two sides' mode bytes, labels and members), the
// member pickers that choose who fights on each side, and the scene rules
// that run the set-ups. GetSceneRuleRoutine (strategy_event_resolution.h)
// hands the scene rules out by the rule of the scene key.
//
// Sections: the member pickers, the set-ups, the scene rules.
//
// Terms: "the player" is the realm player record's officer (-1 without the
// record); infl(x) is the influence byte of officer x when x is 0..2102
// with a person, else -1; ruler(x) the ruler of infl(x) (-1 outside
// 0..39). "Linked to R" tests the officer's linked-officer word against R;
// nobody is linked to an R outside 0..2102, so a side without a ruler
// draws no followers.
//
// Member records: the officer, the score (troops), the second list (the
// controlling mark, -1 unset) and the flag byte of each of twenty slots.
// Flag 2 is the side's commander; flags 1 and 4 are the bits the battle
// preparation reads for the player's own members.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct BattleMemberRecord;
struct DirectionSceneRequest;
struct StrategyEventContext;

inline constexpr uint8_t kEventMemberFlag1 = 0x01;
inline constexpr uint8_t kEventMemberCommander = 0x02;
inline constexpr uint8_t kEventMemberFlag4 = 0x04;

// ---------------------------------------------------------- the member pickers
// The side (0 or 1) of the scripted battle of event 201, 203, 205, 207,
// 209 or 211 around `officer` (a for side 0, b for side 1).
//
// Side 0: slot 0 the player (second list 1), slot 1 empty; when ruler(a)
// is the player slot 0 carries the commander flag, otherwise slot 2 does
// and stays empty; then the event's skipped slots, its named officers
// ("held"), then the candidates up to slot 7. Side 1: slot 0 carries the
// commander flag and stays empty; the held officers and then the
// candidates fill from the event's start slot up to slot 9. A held officer
// is placed only when he passed the candidate test, and an absent one
// leaves no gap. Every written slot holding an officer gets second list 0
// (when unset) and his strength as score, then ComputeBattleMemberScores
// with factor 1; flags 1 and 4 go on every written slot, empty ones too.
// Officers `otherSide` (when given) holds are no candidates. False, with
// the record untouched, for another event or side or a null record.
bool PickScriptedEventMembers(BattleMemberRecord* record, int32_t event, int32_t side, int32_t officer,
                              const BattleMemberRecord* otherSide = nullptr);

// Event 213's sides. Side 0: the officers in play of the player's
// influence but the player, its posts 1..4, the officers of officer 785's
// influence and officers 5, 25, 70, 365 and 588 (these five are placed by
// name when in play and not of 785's influence); slot 0 the player, slot 1
// empty, slot 2 empty with the commander flag unless the player is officer
// 28; up to slot 6. Side 1: the officers in play of 785's influence, then
// of the influences that officers 271 and 168 rule, but the player,
// officers 28, 785, 23, 510, every officer 0..99 and the officers of
// officer 122's influence; slot 0 empty with the commander flag, slots 1..3
// officer 23, slot 4 officer 510 while he is in play in 785's influence
// (else the first candidate), then the candidates up to slot 13. Scores
// and flags as for the scripted sides. Side 0 leaves out officer 23, and
// side 1 every officer `side0` (when given) holds. False for another side
// or a null record.
bool PickEvent213Members(BattleMemberRecord* record, int32_t side, const BattleMemberRecord* side0 = nullptr);

// Whether the officers in play of infl(officer) outnumber the slots of the
// record (all twenty) holding an officer with a person of that influence.
// False for an officer without a realm influence or a null record.
bool InfluenceHasReserves(int32_t officer, const BattleMemberRecord* record);

// ------------------------------------------------------------------ the set-ups
// Fills the battle set-up for the battle of `event` between officers a
// and b: the header (battle type, stage, second stage word, battle land,
// rule bytes, both mode bytes), the members the pickers choose (written
// over both sides' twenty slots), and the side labels (name, colour,
// leader). An invalid officer gives an empty side; a label taken from an
// influence outside 0..39 is left as it was. False, with nothing written,
// without a set-up or for another event (event 105's battle takes a third
// officer: SetUpInvasionEventBattle).
//
// The scripted battles 201..213: type 11, rule bytes 2 and 0, mode bytes
// 10, the event's own stage words and land. The others take their battle
// land from an officer (the second stage word too when it is 0..179) and
// label each side from an influence:
// - 53, the land battle: type 5, stage 1, a's land, rule bytes 2 and 0,
//   modes 2 and 2; side 0 the player's opening (flag 4) with ruler(b) and
//   his followers by level, tier, position and battle stat, up to slot 7
//   less GetLandLevelBand of the land; side 1 ruler(a) (commander, flag 4)
//   and his followers by level, tier and battle stat; labels infl(b),
//   infl(a).
// - 87, the campaign battle: type 0, stage 0, the campaign target land of
//   infl(a), rule bytes 2 and 0, modes 2 and 2; side 0 the player's opening
//   (flags 1 and 4) with the campaign leader (the player when the leader is
//   not in play) and the campaign members in play; side 1 ruler(b) (flags
//   1, 2, 4) and his followers, five at most while the land's value is not
//   0; a side's mode byte becomes 1 when its influence has reserves;
//   labels infl(a), infl(b).
// - 114, the player's ruler's battle: type 0, stage 0, b's land, rule bytes
//   0 and 1, modes 2 and 2; side 0 the player's opening (flags 1 and 4)
//   with ruler(a), the influence's post 2 and post 3 officers, then
//   ruler(a)'s other followers; side 1 ruler(b) (commander) and his
//   followers; labels infl(a), infl(b).
// - 75, the stand-off: type 3, stage 1, b's land, rule bytes 2 and 0,
//   modes 2 and 0; side 1 first: b (commander, flag 4) and the officers
//   linked to b by standing, share (its officers) / infl(b)'s officers;
//   side 0 the player's opening (flag 4; the ruler with flags 2 and 4) and
//   the officers in play of infl(a) not on side 1 and other than the ruler,
//   by standing, share (infl(a)'s officers - side 1's slots 0..7 held) /
//   infl(a)'s officers; labels infl(a), and for side 1 no name, colour 1
//   (0 when side 0's is 1) and b as leader.
// - 106, the player against his own influence: type 6, stage 0, a's land,
//   rule bytes 2 and 0, modes 2 and 0, flags 1 and 4 cleared first; side 0
//   the player (flags 1, 2, 4), slot 1 empty, his circle in play (the
//   second officer, officer 1700, the partners while one is in play), then
//   the officers in play of infl(b) but its ruler with friendship at least parameter 59 (its low byte)
//   by troops, friendship, level and position, share x = written slots /
//   the player's influence's officers; side 1 ruler(b) (commander, flag 4)
//   and infl(b)'s officers in play below that friendship, share 1 - x;
//   labels side 0 no name with infl(a)'s colour and ruler, side 1 infl(b).
// - 76, the break-away: type 2, stage 1, a's land, rule bytes 2 and 0,
//   modes 10 and 10, flag 1 set in all slots first; side 0 slot 0 the
//   player (second list 1), slot 1 empty, slot 2 ruler(a) (commander; left
//   empty with the commander flag on slot 0 when that is the player), then
//   ruler(a)'s followers by standing; side 1 ruler(b) (commander) and his
//   followers by standing; labels infl(a), infl(b).
// A share over an influence of no officers is 1 (0 for side 0 of 75).
// In the player's opening slot 0 is the player (second list 1), slot 1
// empty and slot 2 the leader (flags 1, 2 and 4) unless the player leads,
// when slot 0 carries the commander flag; the player's circle gets flag 1.
// Last, the sides' looks (SetBattleSideLooks) from the sides' influences:
// in 201 and every non-scripted battle (53: infl(b), infl(a)), and in 213
// from the player's influence and officer 785's; 203 to 211 keep them.
bool SetUpEventBattle(int32_t event, int32_t a, int32_t b);

// Event 105's battle, the invasion the player leads (a, the player) with
// officer c's ruler's help against b: type 8, stage 1, a's land, rule bytes
// 2 and 0, modes 2 and 2. Side 0: the player (flags 1, 2, 4; second list
// 1), slot 1 empty, his second officer, officer 1700 and (while one is in
// play) the partners, then the officers linked to him by tier, up to slot
// 7; flag 4 on each whose influence is not the player's; share min(T, K +
// 1) / T of the player's influence's T officers, K his followers and his
// circle in play; slot 8 the first by level and tier of those and of the
// followers of ruler(c). Side 1: ruler(b) (flags 1, 2, 4) and the officers
// in play of infl(b) not on side 0 (its followers, circle and helper), share (T - min(T, K + 1)) / T over
// infl(b)'s officers; its mode byte 1 when infl(a) has reserves against
// it. Labels infl(a), infl(b), then the looks of both. False without a
// set-up.
bool SetUpInvasionEventBattle(int32_t a, int32_t b, int32_t c);

// ------------------------------------------------------------------ the scene rules
// Speakers (slot 0, slot 1), then the pending event's set-up with a = slot
// 0, b = slot 1 (events 207 to 213). No checks: answers true.
bool FillPairAndSetUpBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// The set-up of event `event` with a = slot 0, b = slot 1; the rule
// SpeakersSlot0Slot1WithBattle runs after its speakers (events 201 to
// 205). Answers what SetUpEventBattle answers.
bool SetUpEventBattleOfEvent(StrategyEventContext* context, DirectionSceneRequest* request, int32_t event);
// No speakers; event 114's set-up with a = the ruler of the player's
// influence, b = slot 3. Answers true.
bool SetUpPlayerRulerBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
// Slot 0 required; first speaker slot 0; event 53's set-up with a = slot
// 0, b = slot 1.
bool FillOfficerAndSetUpLandBattle(StrategyEventContext* context, DirectionSceneRequest* request,
                                   int32_t parameter);
// Slots 0 and 1 required; speakers (slot 0, slot 1); then by the pending
// event: 87 the set-up with a = slot 0, b = slot 1; 106 the player's
// virtue changes by command definition 46's virtue change and the set-up
// has a = the player, b = slot 1; 75 slot 0's virtue changes by command
// definition 53's and the set-up has a = slot 1, b = slot 0; 76 slot 0
// founds an influence of his own (CreateInfluenceForOfficer) as its ruler,
// the officers in play of his former influence (but its ruler) who stand
// in the land of slot 10 follow him, that land's holder becomes slot 0, slot 1's
// influence and the new one get amity parameter 122 both ways, slot 0's
// virtue changes by command definition 53's, and the set-up has a = slot
// 0, b = slot 1; 105 the player's virtue changes by command definition
// 45's virtue change and every officer in play of his influence changes
// friendship by its friendship change (kept within 1..10), and the
// invasion has a = the player, b = slot 1, c = slot 0. No change without
// the table; without a new influence nobody moves. Any other event is
// refused before any change.
bool SetUpCommandBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter);
