#pragma once
// The lookups on the actor resource set that turn a character's rows into
// resource ids: the part type of an appearance row, the managers that
// serve a model or texture id, and the model, texture and pair ids of a
// row's costume or of an edit officer's part.
//
// Edit index: an edit officer's index 0..1,199; any other value (-1
// included) means no edit officer, and the row's own pairs are used.

#include <cstdint>

struct ActorRscSet;
class CActModelRscMgrBase;
class CActTextureRscMgrBase;

// The part type 0..13 of an appearance row (the edit officers' part rows
// 1,049..2,699); -1 for any other row.
int32_t GetCategoryOfId(int32_t row);

// The manager category 0..7 (Vorda, Human, EditSoldier, Animal, Arms,
// Weapon, Item, Event) that serves a model id or a texture id; the
// EditSoldier ranges count only under game-mode flag 0x2.
int32_t GetModelRscCategory(int32_t modelId);
int32_t GetTextureRscCategory(int32_t textureId);
// The Vorda manager's later texture ranges (14,956..23,981,
// 27,334..42,487, 43,138..43,775): the character designer's texture lists,
// whose shared texture sits in slot 5 rather than 3.
bool IsLaterVordaTextureId(int32_t textureId);
// The set's manager for the id; null without a set.
CActModelRscMgrBase* MapIdToRscSlotB(ActorRscSet* set, int32_t modelId);
CActTextureRscMgrBase* MapIdToRscSlotA(ActorRscSet* set, int32_t textureId);

// The model id (LookupCharaRscTable) or texture id (LookupCharaRscTableB)
// of a row's costume, or of the edit officer's part of the row's type
// (`current`: the record being edited); -1 when there is no pair.
int32_t LookupCharaRscTable(int32_t row, int32_t editIndex, int32_t costume, bool current);
int32_t LookupCharaRscTableB(int32_t row, int32_t editIndex, int32_t costume, bool current);

// The pair id of a row's costume (no edit officer) or of the edit
// officer's part of the row's type. A valid pair writes its model and
// texture id to the outputs given; an empty or out-of-range row cell
// writes -1 to them and gives -1; an edit officer's pair outside the pair
// range is returned as it is, outputs untouched.
int32_t LookupCharaRscPairIds(int32_t row, int32_t editIndex, int32_t costume, int32_t* outModel,
                              int32_t* outTexture);

// The shared texture id of a row: entry 0 of the appearance row without an
// edit officer, else the edit officer's part of the row's type.
int32_t GetPartSharedTextureId(int32_t editIndex, int32_t row);
