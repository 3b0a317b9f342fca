#pragma once
// The spawn entry points of the screens and the battle: each builds a
// request for one kind of actor and spawns it at once with the global
// manager. Results as SpawnActorFromRequest: zero when no actor was made.
// Grounded spawns put the request on the ground first (SnapSpawnToGround).

#include <cstdint>

#include "engine/core/math/vector4.h"

// The still actor of a character at `index` (kinds 127..130).
int32_t SpawnStillActor(int32_t index, int32_t character);
// SpawnStillActor after clearing the character's variant (costume) byte;
// the byte of an id outside the table is left alone.
int32_t SpawnStillActorClean(int32_t index, int32_t character);
// An event scene's actor (kinds 49..63).
int32_t SpawnEventActor(const hxgl::S_VECTOR4* position, int32_t index, float facing);
// A horse (kind 47) of vehicle id `id`.
int32_t SpawnHorseActorWithId(const hxgl::S_VECTOR4* position, int32_t index, int32_t id, float facing);
// A horse (kind 47) of horse record `horse`: the record's own appearance
// when its flags have 0x1, else horse 0's.
int32_t SpawnHorseActor(const hxgl::S_VECTOR4* position, int32_t index, int32_t horse, float facing);
// The mount (kind 48) of battle unit `unit`, grounded: the unit and its
// horse as parameters 0 and 1. Nothing (0) unless the unit's horse record
// has flag 0x10.
int32_t SpawnUnitMount(const hxgl::S_VECTOR4* position, int32_t index, int32_t unit, float facing);
// The horse of the preview screens: at index 0, at (100, 100, 100).
int32_t SpawnHorsePreview(int32_t id);
// The gallery's vehicle (kind 46) and figure (kind 42) at index 0.
int32_t SpawnGalleryVehicle(int32_t id);
int32_t SpawnGalleryFigure();
// The same with the gallery's own defaults as unit 0's character: the
// vehicle with character 2,134, the figure with character 2,065 (variant
// cleared).
int32_t SpawnGalleryVehicleDefault(int32_t id);
int32_t SpawnGalleryFigureDefault();
// The gallery's officer of unit 0's character (kinds 39..42) at index 0.
int32_t SpawnGalleryOfficer();
// The gallery officer of officer 0..2,102: its character takes `variant`
// (when below 64) and becomes unit 0's character. An officer without a
// character leaves both alone.
int32_t SpawnOfficerActor(int32_t officer, int32_t variant);
// The gallery officer after unit 0's record is reset to officer 0's
// character (the battle's two spawn words cleared with it).
int32_t ResetActorSpawnParams();
// The lead figure (kind 40) at index 0; when actor 0 already exists its
// resources are brought up to date instead.
int32_t SpawnLeadGalleryFigure();
// The lead figure of an officer: its character, variant cleared, becomes
// unit 0's character, then SpawnLeadGalleryFigure. An officer without a
// character leaves both alone.
int32_t SpawnLeadOfficerFigure(int32_t officer);
// A talk unit (kinds 32..38), grounded.
int32_t SpawnTalkUnitActor(const hxgl::S_VECTOR4* position, int32_t index, float facing);
// The talk unit at index 0 at the origin: character 2,065 in `variant`, or
// the given character, as unit 0's character.
int32_t SpawnTalkUnitWithCharacter(int32_t variant);
int32_t SpawnWithSpawnParam(int32_t character);
// A battle unit (ChooseUnitActorKind, then AdjustUnitActorKind when
// `adjust` is set), grounded; a mount index 150..299 is given to the new
// actor's Behavior module.
int32_t SpawnUnitActor(const hxgl::S_VECTOR4* position, int32_t index, float facing, int32_t mountIndex,
                       bool adjust);
// A battle unit with its character resources bound to the index first: a
// talk unit under actor flag 0x2, else a battle unit.
int32_t SpawnBattleUnitActor(int32_t index, const hxgl::S_VECTOR4* position, float facing, int32_t mountIndex);
// Builds battle unit `index` (0..149) anew where it stands: its position
// and facing are read, it is deleted at once and spawned again there with
// no mount and no kind adjustment. Nothing (0) with `skip`, or without an
// actor at the index.
int32_t RespawnUnitActor(int32_t index, bool skip);
