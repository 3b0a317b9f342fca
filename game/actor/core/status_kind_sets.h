#pragma once
// The two kind sets that decide how an actor's model is made: the main set
// (actors drawn from a model of their own, most of them built from parts)
// and within it the sub set (actors whose parts come from the character
// resources of their character).

#include <cstdint>

class CActModuleStatusBase;

bool IsKindInMainSet(int32_t kind);
bool IsKindInSubSet(int32_t kind);
// The tests by the kind code of a status record.
bool IsStatusKindInMainSet(const CActModuleStatusBase* status);
bool IsStatusKindInSubSet(const CActModuleStatusBase* status);
// Weapon statuses: kinds 94..106.
bool IsStatusKind94To106(const CActModuleStatusBase* status);
// The flag byte (byte 32) of the horse record the status names (its
// vehicle id, 0..279): bit 6 set; bit 5 set with bit 6 clear. A null
// status, an id outside the records or no record answers false.
bool IsCharaFlag6Set(CActModuleStatusBase* status);
bool IsCharaFlag5Only(CActModuleStatusBase* status);

// The small kind and link tests of a status record; a null status answers
// false to each.
// Battle units: kinds 0..42 and the event units 49..66 (the characters of
// IsCharacterActorKind in actor_queries.h are 0..46).
bool IsUnitKind(const CActModuleStatusBase* status);
// Mounts: kinds 46, 47, 48 and 90.
bool IsMountKind(const CActModuleStatusBase* status);
// The object link is in use (bit 0 of the object flag byte) and the linked
// actor is a player's.
bool HasOwnerLink(const CActModuleStatusBase* status);
// Someone rides the actor and the rider is a player's.
bool IsRiderPlayer(const CActModuleStatusBase* status);
// The first flag word is 0.
bool IsStatusFlagClear(const CActModuleStatusBase* status);
// The name the motion-node code calls the same test by.
inline bool IsStatusFlagClearB(const CActModuleStatusBase* status) { return IsStatusFlagClear(status); }
