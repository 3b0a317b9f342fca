#pragma once
// What the status library answers for the actor core: the drop record a
// dropped weapon's status holds, which the resource loader matches when a
// dropped weapon's model finishes loading, and the weapon a drop record
// names, whose model the loader keeps ready.

#include <cstdint>

class CActDataBase;
struct ActorServices;

// The drop record 0..82 of a dropped weapon (kinds 123..126: its status's
// item id, the spawn's word 19); -1 for any other actor, for none, and for
// an id outside the 83 records.
int32_t DropRecordOfActor(CActDataBase* actor);

// The weapon record id 0..4943 that drop record `record` (an item of the
// item table, 0..82) names; -1 for an id outside the records, without the
// item table, or for an item that names no weapon.
int32_t DropRecordWeapon(int32_t record);

// Puts the status library's operations into the actor services; the shell
// installs them with the action and resource libraries'.
void InstallActorStatusServices(ActorServices* services);
