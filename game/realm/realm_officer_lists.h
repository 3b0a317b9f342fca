#pragma once
// The realm's officer lists built from the whole officer table (a walk of
// 0..2102 in index order): officer indices written to `out`, the count
// returned. A list of officers in play of an influence, or linked to a
// leader, stops after 60 entries; the other builders need room for 2,103.
//
// The game state reaches the two limited lists through its realm data
// services (ListInfluenceOfficers and ListOfficersLinkedTo of
// realm_data_hook.h); FillRealmDataServices puts the builders there.

#include <cstdint>

struct RealmDataServices;

inline constexpr int32_t kRealmOfficerListLimit = 60;

// Every officer whose state byte equals `state` (sign-extended; no person
// test).
int32_t ListOfficersByState(int32_t* out, int32_t state);
// Every officer whose state byte is not 0 (no person test).
int32_t ListOfficersWithState(int32_t* out);
// The first `count` officers of `list`, in their order, whose state byte
// differs from `state`; an entry outside 0..2102 is dropped. `out` may be
// `list`. 0 for a null list or out, or a count below 1.
int32_t FilterOfficersNotState(int32_t* out, const int32_t* list, int32_t count, int32_t state);
// Every officer in play.
int32_t ListActiveOfficers(int32_t* out);
// The playable officers (100..837) in play, in index order.
inline constexpr int32_t kRealmPlayableOfficerFirst = 100;
inline constexpr int32_t kRealmPlayableOfficerLast = 837;
int32_t ListPlayableOfficersInPlay(int32_t* out);
// Officers in play whose influence is `influence`, at most 60; 0 outside
// 0..39 or for a null `out`.
int32_t ListInfluenceOfficersInPlay(int32_t* out, int32_t influence);
// Officers in play whose leader is `officer`, at most 60; 0 outside
// 0..2102 or for a null `out`.
int32_t ListOfficersInPlayLinkedTo(int32_t* out, int32_t officer);
// Officers with a person whose leader is `officer` (no limit), and their
// count.
int32_t ListOfficersWithLinked(int32_t* out, int32_t officer);
int32_t CountOfficersWithLinked(int32_t officer);
// Every officer in play whose influence is `influence`, without the
// 60-officer stop (room for 2,103): the rules that rank or cut an
// influence's whole roll. 0 outside 0..39 or for a null `out`.
int32_t ListAllInfluenceOfficersInPlay(int32_t* out, int32_t influence);

// The game state's realm data members the realm answers so far: the two
// limited lists. The other members stay as they are.
void FillRealmDataServices(RealmDataServices* services);
