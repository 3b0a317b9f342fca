#pragma once
// Which texture list each model object of an actor is drawn with: the
// texture file id a model module's Status ids name (a character row's
// costume pair, an edit officer's part, or the object, item and extra
// index tables), and the hand-over of the serving texture manager's list
// to a model object at draw set-up.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
}
class CActModelObjectBase;
class CActModuleStatusBase;

// The texture file id of character row `row` (0..2,917) by the Status
// costume, taken from the edit officer's part instead when the Status kind
// is a created-officer kind (IsKindInSubSet), from the record being edited
// rather than the stored one with `editedRecord`. -1 without a Status, for
// a row outside the character rows and for a row or pair that names no
// texture.
int32_t CharacterRowTextureFileId(CActModuleStatusBase* status, int32_t row, bool editedRecord);

// The texture file id of the main object of a model of `category`:
// - 0..2 (character rows): CharacterRowTextureFileId of the body id
//   (GetModelId) from the stored record; a mount built from edit data is
//   no created-officer kind, so it keeps its row's own pair;
// - 3: the object index table's pair of the Status object id (object 3,593
//   adds the costume);
// - 4 and 5: the item and extra index tables' pairs of the Status item type
//   and object parameter.
// -1 without a Status, for another category and for an id or pair that
// names no texture.
int32_t ModelTextureFileId(CActModuleStatusBase* status, int32_t category);

// The texture file id of part `part` of a parts model of `category`: for
// 0..2 the part's character row (GetModelPartId, 0..2,917) as above; for
// 3 the object index table's pair of the part's object id
// (GetSubResourceId); -1 otherwise.
int32_t PartTextureFileId(CActModuleStatusBase* status, int32_t category, int32_t part);

// The owner that matches any holder of a texture list.
inline constexpr int32_t kAnyTextureOwner = -1;

// Gives `object` the running resource set's texture list of `textureId`
// held for owner `group` (-1: any owner) and answers it; an id no manager
// holds loaded leaves the object without a list (null), which draws with
// none. Nothing for a null object.
hxgl::CDX9TexContext* GiveModelObjectTextures(CActModelObjectBase* object, int32_t textureId, int32_t group);
