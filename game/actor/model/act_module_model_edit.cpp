/*
 * Chooses the textures, colours and auxiliary bone matrices of the character designer's model.
 * InitDrawParameters fills designerTextures; ColourHookA and ColourHookB later read that list to
 * append blend and controller records to the frame's draw set and hand the resulting rows to the
 * part objects. The edit officer is the status's spawn parameter, and a missing status or record
 * falls back to neutral values. UpdateAuxiliaryNodes works on bone matrices that are already
 * posed, so it belongs at the end of the frame. The remaining overrides wrap the parts model's
 * reload, update and creation.
 */
#include "game/actor/model/act_module_model_edit.h"

#include "engine/scene/skeleton.h"
#include "engine/scene/skin_palette.h"

#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_params.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/model/actor_model_services.h"
#include "game/actor/model/model_look_queries.h"
#include "game/actor/model/model_texture_selection.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"

namespace {

// The designer textures each part's blend record names.
constexpr int32_t kBlendTextures[kDesignerParts][2] = {{3, 4}, {6, 7}, {3, 4}, {3, 4}};
// Byte 96 of the officer record: the last body step.
constexpr int32_t kBlendStep = 96 - 70;
// Byte 67: the officer's colour entry, the third of the second part bytes.
constexpr int32_t kColourEntryByte = 67 - 65;
// The accessory colour whose atlas entry decides the base channel.
constexpr int32_t kAccessoryPart = 10;

constexpr float kBaseTint = 2.0f;

// Game-mode flag of the designer screen: parts come from the record being
// edited.
constexpr uint32_t kGameModeEditingRecord = 0x8;
constexpr int32_t kNoDesignerOfficer = -1;

// Colour and texture index are stored even when the channel is disabled; only the enabled field, 1
// or 0, tells them apart.
void SetChannel(ActorColourChannel* channel, float r, float g, float b, int32_t texture, bool enabled) {
  channel->colour[0] = r;
  channel->colour[1] = g;
  channel->colour[2] = b;
  channel->textureIndex = texture;
  channel->enabled = enabled ? 1 : 0;
}

// Whether the officer's accessory colour has no bit in its atlas entry:
// the base channel then tints. False without the record or the entry.
bool TintsBase(const EditOfficerRecord* record) {
  if (record == nullptr) return false;
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block)) return false;
  EditPartCell cell{};
  const int32_t number = GetBodyPartModelId(record, kAccessoryPart);
  // A missing atlas entry answers false here, which keeps it distinct from an entry that was found
  // and whose word 2 is zero; only the latter tints.
  if (BuildAtlasOffsets(&cell, number, block.partCells, GetEditOfficerBodyRow(record), kAccessoryPart) == nullptr) {
    return false;
  }
  return cell.Word(2) == 0;
}

// The auxiliary nodes: copied as they are, and turned by the adjustment.
constexpr int32_t kCopiedNodes[][2] = {{15, 85}, {16, 90}, {17, 87}, {18, 92}, {3, 89}, {4, 94}};
// Nodes 17 and 18 feed both tables: 17 goes unchanged to 87 and turned to 86. No node is a source
// in one pair and a target in another, so the order of the pairs does not matter.
constexpr int32_t kAdjustedNodes[][2] = {{17, 86}, {18, 91}, {5, 88}, {6, 93}};

// The bone matrix of `node` in `object`'s bone array, or null when the
// skeleton does not map the node to a bone the array holds (the engine's
// node lookup would answer the root matrix then).
hxgl::S_MATRIX44* MappedNodeMatrix(CActModelObjectBase* object, int32_t node) {
  hxgl::S_MATRIX44* bones = object->GetBoneMatrices();
  const int32_t bone = hxgl::MapSkeletonNode(object->GetSkeleton(), static_cast<uint32_t>(node));
  // The index is checked before the pointer is formed: with 60 bones, 0 to 59 pass, while -1 and
  // 60 give null.
  if (bones == nullptr || bone < 0 || bone >= object->GetBoneCount()) return nullptr;
  return bones + bone;
}

// An object without a palette buffer is skipped, and a skinning mode other than 0 or 1 leaves the
// palette as it was. The scale flag matters only in mode 1.
void RebuildPalette(CActModelObjectBase* object) {
  if (object->GetPaletteBuffer().empty()) return;
  switch (object->GetSkinningMode()) {
    case 0:
      hxgl::BuildSkinPaletteMatrices(object);
      break;
    case 1:
      if (object->GetScaleFlag() == 0) {
        hxgl::BuildSkinPaletteDualQuat(object);
      } else {
        hxgl::BuildSkinPaletteDualQuatScaled(object);
      }
      break;
    default:
      break;
  }
}

}  // namespace

CActModuleModelEdit::~CActModuleModelEdit() = default;

void CActModuleModelEdit::InitDrawParameters() {
  // This path returns before the loop, so designerTextures keeps whatever it held.
  if (category == 3) {
    CActModuleModelParts::InitDrawParameters();
    return;
  }
  const int32_t officer = status != nullptr ? status->GetSpawnParam() : kNoDesignerOfficer;
  for (int32_t part = 0; part < kModelPartCount; ++part) {
    const int32_t texture = GetEditPartTextureFileId(this, part);
    // An id that is not a designer texture is passed as -1. For parts 0 to 3 the result replaces
    // the old entry, null included, and both colour hooks test for null before they add a row.
    hxgl::CDX9TexContext* list =
        GiveModelObjectTextures(partSlots[part], IsLaterVordaTextureId(texture) ? texture : -1, officer);
    if (part < kDesignerParts) designerTextures[part] = list;
  }
  FinishDrawParameters();
}

void CActModuleModelEdit::UpdateAuxiliaryNodes() {
  if (CActModelObjectBase* body = GetModelObject(); body != nullptr) {
    for (const auto& [from, to] : kCopiedNodes) {
      const hxgl::S_MATRIX44* source = MappedNodeMatrix(body, from);
      hxgl::S_MATRIX44* target = MappedNodeMatrix(body, to);
      if (source != nullptr && target != nullptr) *target = *source;
    }
    for (const auto& [from, to] : kAdjustedNodes) {
      const hxgl::S_MATRIX44* source = MappedNodeMatrix(body, from);
      hxgl::S_MATRIX44* target = MappedNodeMatrix(body, to);
      if (source == nullptr || target == nullptr) continue;
      hxgl::S_MATRIX44 turned;
      hxgl::MatrixMultiply3x3(&turned, source, &adjustMatrix);
      // Row 3, the translation, comes straight from the source, so the adjustment turns the node
      // in place instead of swinging its position about the origin.
      for (int32_t c = 0; c < 4; ++c) turned.m[3][c] = source->m[3][c];
      *target = turned;
    }
  }
  // The palettes come after the node matrices so that they are built from this frame's values. The
  // loop runs even without a body object, since the other parts may still have palettes.
  for (CActModelObjectBase* part : partSlots) {
    if (part != nullptr) RebuildPalette(part);
  }
}

void CActModuleModelEdit::ColourHookA() {
  ActorDrawSet* set = ModelFrameDrawSet();
  // Without a draw set there is nowhere to append, and the parts keep the slots they already have.
  if (set == nullptr) return;
  const EditOfficerRecord* record = status != nullptr ? GetEditRscRecord(status->GetSpawnParam(), false) : nullptr;
  float ratio1 = 0.0f;
  float ratio2 = 0.0f;
  // kBlendStep works out to 96 - 70 = 26, the index into bodySteps. Without a record the ratios
  // stay 0 and the loop adds no blend, but it still clears each object's slot.
  if (record != nullptr) EditShadeValues(record->data.bodySteps[kBlendStep], &ratio1, &ratio2);
  for (int32_t part = 0; part < kDesignerParts; ++part) {
    CActMainModelObject* object = PartObject(part);
    if (object == nullptr) continue;
    // A part that blends nothing this frame must not keep the row it took
    // three frames ago: another part fills that row now.
    uint8_t slot = kNoActorParamRow;
    if (record != nullptr && designerTextures[part] != nullptr) {
      ActorBlendRecord blend;
      blend.ratio1 = ratio1;
      blend.ratio2 = ratio2;
      blend.textures = designerTextures[part];
      blend.index1 = kBlendTextures[part][0];
      blend.index2 = kBlendTextures[part][1];
      slot = AddBlendRecord(set, blend);
    }
    object->SetBlendSlot(slot);
  }
}

// Fills all four records whether or not the parts have objects or textures; ColourHookB decides
// which are appended. Each record is reset first, so channels not set below keep their defaults.
void CActModuleModelEdit::BuildColourControllers(int32_t officer,
                                                 ActorControllerRecord (&records)[kDesignerParts]) const {
  const EditOfficerRecord* record = GetEditRscRecord(officer, false);
  const bool base = TintsBase(record);
  const ActorServices& services = GetActorServices();
  for (int32_t part = 0; part < kDesignerParts; ++part) {
    records[part] = ActorControllerRecord{};
    records[part].textures = designerTextures[part];
    SetChannel(&records[part].channels[0], kBaseTint, kBaseTint, kBaseTint, part == 1 ? 10 : 5, base);
  }
  SetChannel(&records[1].channels[1], 1.0f, 1.0f, 1.0f, 9, services.isEditColourChannelOn(3, officer));
  // kColourEntryByte is 67 - 65 = 2, an index into partBytes2. Without a record the colour is
  // white, and only x, y and z reach the channel.
  const hxgl::S_VECTOR4 colour =
      record != nullptr ? GetLookColour(record->data.partBytes2[kColourEntryByte]) : hxgl::S_VECTOR4{1, 1, 1, 1};
  SetChannel(&records[1].channels[2], colour.x, colour.y, colour.z, 8, services.isEditColourChannelOn(1, officer));
  SetChannel(&records[3].channels[1], 1.0f, 1.0f, 1.0f, 6, services.isEditColourChannelOn(2, officer));
}

void CActModuleModelEdit::ColourHookB() {
  ActorDrawSet* set = ModelFrameDrawSet();
  if (set == nullptr) return;
  ActorControllerRecord records[kDesignerParts];
  // The records are built once for all parts, with officer -1 when there is no status.
  BuildColourControllers(status != nullptr ? status->GetSpawnParam() : -1, records);
  for (int32_t part = 0; part < kDesignerParts; ++part) {
    CActMainModelObject* object = PartObject(part);
    if (object == nullptr) continue;
    // A part without designer textures is given kNoActorParamRow, which replaces the row it took
    // in an earlier frame.
    const uint8_t slot =
        designerTextures[part] != nullptr ? AddColourControllerRecord(set, records[part]) : kNoActorParamRow;
    object->SetControllerSlot(slot);
  }
}

void CActModuleModelEdit::ReloadNow() {
  // A model that is not loaded returns here with reloadWord untouched. Otherwise the word is 0 for
  // the length of the base reload and 1 after it.
  if (!IsLoaded()) return;
  reloadWord = 0;
  CActModuleModelParts::ReloadNow();
  reloadWord = 1;
}

// Module and status are both checked before the status is used, so a caller may pass a null module
// and gets -1.
int32_t GetEditPartTextureFileId(CActModuleModelEdit* module, int32_t part) {
  CActModuleStatusBase* status = module != nullptr ? module->status : nullptr;
  if (status == nullptr) return -1;
  return CharacterRowTextureFileId(status, status->GetModelPartId(part), TestGameModeFlags(kGameModeEditingRecord, 0));
}

// ------------------------------------------------------------ frame step

namespace {

constexpr float kEditClothWarmUp = 2.0f;

}  // namespace

void CActModuleModelEdit::Update() {
  // This repeats each frame in the gallery mode, so the 2.0 set by CreateModelObjects gives way to
  // 0 at the next Update. The call precedes the base step so that the step runs with the new
  // value.
  if (TestActorFlags(kActorModeEditGallery)) SetClothWarmUp(0.0f);
  CActModuleModelParts::Update();
}

void CActModuleModelEdit::CreateModelObjects() {
  if (TestActorFlags(kActorModeEditGallery)) SetClothWarmUp(kEditClothWarmUp);
  CActModuleModelParts::CreateModelObjects();
}
