#pragma once
// What the status library answers for the actor core: the drop record a
// dropped weapon's status holds, which the resource loader matches when a
// dropped weapon's model finishes loading.

#include <cstdint>

class CActDataBase;
struct ActorServices;

// The drop record 0..82 of a dropped weapon (kinds 123..126: its status's
// item id, the spawn's word 19); -1 for any other actor, for none, and for
// an id outside the 83 records.
int32_t DropRecordOfActor(CActDataBase* actor);

// Puts the status library's operations into the actor services; the shell
// installs them with the action and resource libraries'.
void InstallActorStatusServices(ActorServices* services);
