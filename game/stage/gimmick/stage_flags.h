#pragma once
// The sides' banners on a battle stage: the gimmick set's flag table (20
// flags on poles, 40 in the field, the model display's single banner), the
// colours the flags take from the sides' banner designs, their placement on
// the ground once a frame, and the banner of one officer on the flag-bearing
// objects of residence and model-display stages.
//
// The flag gimmick itself (CGimmickBaseFlag, its designs and requests) is
// gimmick_base_flag.h; the banner designs, their colours and the model
// display are GimmickServices members.
//
// Sections: 1. colours; 2. setting flags; 3. the frame's placement;
// 4. an officer's banner on the stage objects; 5. rebuilding a flag's parts;
// 6. the flags' objects by key.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CGimmickBaseFlag;
struct StageFlagEntry;
struct StageFlagTable;
struct StageGimmickSet;
struct StageObjectGroup;
struct StageObjectSet;

// --- 1. Colours ---

// The flag's two banner colours into the two cloth colours of part 1 of its
// object (the cloth part); nothing for a flag without one.
void ApplyBaseFlagColours(CGimmickBaseFlag* flag);
// The first banner colour, then applied.
void SetBaseFlagColour(CGimmickBaseFlag* flag, const float colour[4]);
// The banner design the flag carries (-1 none), also written into its
// cloth part (which then shows no sub-design).
void SetBaseFlagDesignWord(CGimmickBaseFlag* flag, int32_t design);
// Every flag of the field and then of the pole entries gets the colour;
// while the screen previews models or shows the model display (game-mode
// flag 0x1000 with one of 0x60), only the single banner. The last flag
// coloured (null when none).
CGimmickBaseFlag* SetStageBaseFlagColours(StageFlagTable* table, const float colour[4]);
// The same on a stage set's flag table (the edit designers pass the one
// GetCurStageSetSlot7 answers); null for a null set.
CGimmickBaseFlag* GetStageBaseFlag(const float colour[4], StageGimmickSet* set);

// --- 2. Setting flags ---

// The table emptied: no entries, no banner (the group words stay). The
// stage loading does this before it adds the flag objects.
void ResetStageFlagTable(StageFlagTable* table);
// A flag object pair the stage loading made: the pole's (or spot's) object
// and its base flag enter the first free pole (field) entry under the key
// (free: no key, no object and no base made for it).
// False when the table is full, the key is -1 or a pointer is null.
bool AddStageFlagEntry(StageFlagTable* table, bool field, int32_t key, StageObjectGroup* object,
                       CGimmickBaseFlag* flag);

// The pole flag with the key: side slot a, type b, model index a * 8 + b *
// 4 and its group, waiting to be placed, showing side c. Its flag takes
// side c's banner colour and design 1 when c is 0 or 1 and the design is
// usable; otherwise white, no banner design and design 2 (c not 0) or 0.
// False when no entry has the key.
bool SetPoleFlag(StageFlagTable* table, int32_t key, int32_t a, int32_t b, int32_t c);
// The field flag with the key: side slot a, model index a * 4 + 24 and its
// group, the value, waiting, showing side b, the placement; its flag side
// b's colour when usable (else white), then design 1.
bool SetFieldFlag(StageFlagTable* table, int32_t key, int32_t a, int32_t value, int32_t b, int32_t placement);
// Recolour only: the entry shows `side`; its flag takes the banner of side
// 1 (side not 0) or 0 and design 1, or, without a usable design, white and
// design `side`.
bool SetPoleFlagSide(StageFlagTable* table, int32_t key, int32_t side);
bool SetFieldFlagSide(StageFlagTable* table, int32_t key, int32_t side);
// The pole flag with the key that shows another side than `oldSide` is set
// again with its own values (its banner may have changed).
bool SwapPoleFlagSide(StageFlagTable* table, int32_t oldSide, int32_t key);

// A request of the battle: kind 0 sets a pole flag (key, a, b, side), kind
// 1 a field flag (key, a, value, side, placement).
struct StageFlagRequest {
  int32_t kind = 0;
  int32_t key = -1;
  int32_t sideSlot = 0;
  int32_t typeOrValue = 0;
  int32_t side = 0;
  int32_t placement = 0;
};
inline constexpr int32_t kStageFlagRequestPole = 0;
inline constexpr int32_t kStageFlagRequestField = 1;
bool ApplyFlagRequest(StageFlagTable* table, const StageFlagRequest* request);
// The same on the active stage set's gimmick set.
bool ApplyFlagRequest(const StageFlagRequest* request);

// --- 3. The frame's placement ---

// Places the waiting flags whose object and flag are both flag-bearing on
// the ground under their pole (pole flags) or spot (field flags, recoloured
// and their design raised again); then the model display's banner. Nothing
// while the stage has no swappable model list.
void UpdateStageFlags(StageGimmickSet* set);

// --- 4. An officer's banner on the stage objects ---

// For an object whose gimmick is a kind-58 base flag: the banner of the
// default set's banner officer (0..2102; others change nothing) coloured
// onto it and design 1 raised; a flag showing design 3 keeps it; without a
// usable banner design the flag is taken down (request 0).
void ApplyObjectFlagDesign(StageObjectGroup* object);
void ApplyFlagDesigns(StageObjectSet* set);

// --- 5. Rebuilding a flag's parts ---

// The flag's parts take the record's part definitions (keeping the flag's
// placement), marked as flag parts, each in collision group 11 (kind 55) or
// 3 with its collision made again.
void RebuildFlagParts(CGimmickBaseFlag* flag, const StageObjectGroup* record);
// A kind-58 flag: every part shown with collision; others: the part of the
// current design.
void ShowBaseFlagParts(CGimmickBaseFlag* flag);
// The entry's flag rebuilt from the entry's object, the entry being placed
// and its frame values moved on (previous := current := next).
void PlaceFlagFromRecord(StageFlagEntry* entry);

// --- 6. The flags' objects by key ---

// `MoveBaseAndFlag`: the entry's object (the one its base drives) and its
// flag's object stand at the position, their parts' matrices, bounds and
// collision following. `RotateBaseAndFlag`: both objects and their parts
// take the quaternion of the Euler angles (radians); the matrices follow
// at the next move. Nothing for a null argument; an entry without flag
// moves its object alone.
void MoveBaseAndFlag(const hxgl::S_VECTOR4* position, StageFlagEntry* entry);
void RotateBaseAndFlag(StageFlagEntry* entry, const hxgl::S_VECTOR4* angles);
// The pole entries (the first group, 20) or the field entries (40); the
// first entry with the key has its object and its flag moved to the
// position and turned to the angles (radians), their parts' matrices,
// bounds and collision rebuilt. False when no entry has the key.
bool PlaceBaseByKey(StageFlagTable* table, bool field, int32_t key, const hxgl::S_VECTOR4* position,
                    const hxgl::S_VECTOR4* angles);
// The field entries by key: the object's gimmick goes to state 4 (a
// request); its durability and maximum (0 when no entry or gimmick has the
// key); all three durabilities set to the value.
bool RequestBaseByKey(StageFlagTable* table, int32_t key);
float GetBaseDurability(const StageFlagTable* table, int32_t key);
float GetBaseMaxDurability(const StageFlagTable* table, int32_t key);
bool SetBaseDurability(StageFlagTable* table, int32_t key, float value);
