#pragma once
// The per-kind words of the spawn requests: which words of a request go
// into which fields of the new actor's modules. They live with the kinds
// because only here is each kind's module class known; the core's spawn
// calls them through ActorServices after wiring and before the start.

class CActDataBase;
struct ObjectSpawnRequest;
struct SpawnRequest;

// Kinds 46-48 (vehicles): parameter 2 into the vehicle slot when 0..89,
// parameter 1 as the vehicle record number; kind 48 also hands parameter 0
// to its behaviour as the followed player. Kinds 67-86 (clones): parameters
// 3 and 5; kinds 87-89 (summons): parameters 4, 5 and 6. Other kinds:
// nothing.
void WriteKindSpawnWords(CActDataBase* actor, const SpawnRequest& request);

// Kinds 107-119 (objects): the shot action's follow-up depth (byte 0 of
// word 39), spawn tag (word 38's first short) and spawn value (word 35);
// the object status's owner (word 23) and carrier (word 27), each only
// while its handle is alive, the no-master damage kind (25), parameter D
// (24), costume (37), the point (28-31), the resource id (32) only when
// 0..3,599 and the weapon id (33) only when 0..4,943. Kinds 122-126 (item
// and dropped weapons): the item id (19) and third id (36), and word 34 as
// the position's move direction. Other kinds: nothing.
void WriteKindObjectSpawnWords(CActDataBase* actor, const ObjectSpawnRequest& request);
