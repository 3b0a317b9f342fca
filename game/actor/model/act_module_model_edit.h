#pragma once
// CActModuleModelEdit: the character designer's parts model. Actor kinds
// hold it by value, so its size is part of their pool's block size.
//
// What it adds here: the designer texture lists of parts 0..3 and, each
// frame, the records its first four parts draw with: a normal-map blend
// record (the officer's blend value over the part's designer textures)
// and a colour-controller record (which designer textures the controller
// tints, and with which colour). The edit officer is the Status module's
// spawn parameter; its record is the edit work block's.

#include <cstdint>

#include "game/actor/model/act_module_model_parts.h"

namespace hxgl {
class CDX9TexContext;
}
struct ActorControllerRecord;

inline constexpr int32_t kDesignerParts = 4;

class CActModuleModelEdit : public CActModuleModelParts {
 public:
  CActModuleModelEdit() = default;
  ~CActModuleModelEdit() override;

  // The designer's bone scales in place of the shared scale cache's; the
  // common answer until the designer has given its array.
  const hxgl::S_VECTOR4* GetHierarchyScale(ActorScaleCache* cache) override {  // 147
    return boneScales != nullptr ? boneScales : CActModuleModelParts::GetHierarchyScale(cache);
  }

  // Each part takes the texture list of GetEditPartTextureFileId held for
  // the edit officer (the Status spawn parameter) as owner, only when the
  // id is a designer texture (IsLaterVordaTextureId), and parts 0..3
  // keep it as their designer textures; an object model (category 3)
  // chooses as every parts model. Then the material value.
  void InitDrawParameters() override;  // 129

  // In the edit screens' model display the cloth of every part starts the
  // frame without warm-up (the figure's posing belongs to the designer),
  // then the common frame step.
  void Update() override;  // 4
  // In the edit screens' model display new cloth warms up for 2.0 first,
  // then the parts' creation.
  void CreateModelObjects() override;  // 130

  // The cloth collision of the 14 parts only; the extra object's cloth
  // keeps to itself in the designer.
  void AttachTo(CActModuleModelBase* module, int32_t kind) override { AttachClothOfParts(module, kind, false); }  // 100
  // The common reload, with the reload word cleared while the model is
  // released and the character reloads, and set again afterwards.
  void ReloadNow() override;  // 101

  // UpdateAuxiliaryNodes at the end of the frame.
  void FinishFrame() override { UpdateAuxiliaryNodes(); }  // 12
  // The designer's auxiliary nodes of the body: nodes 85, 90, 87, 92, 89
  // and 94 take the matrices of nodes 15, 16, 17, 18, 3 and 4; nodes 86,
  // 91, 88 and 93 take those of 17, 18, 5 and 6 turned by the adjustment
  // matrix first (adjustment x source, the source's translation kept).
  // Then every part with a palette rebuilds it by its skinning mode. A node
  // the body's skeleton does not map is neither read nor written.
  void UpdateAuxiliaryNodes();

  // PublishPartBlendRecords: with the edit officer's blend byte b (byte 96)
  // the ratios min(b, 4) x 0.25 and (b - 5) / 5 from 5 on (else 0); each
  // of parts 0..3 with an object and designer textures appends {the two
  // ratios, its designer textures, indices 3 and 4 (6 and 7 for part 1)}
  // and takes the row. Without an officer record no part blends.
  void ColourHookA() override;  // 19
  // PublishColourControllers: the four records of BuildColourControllers,
  // each appended for a part 0..3 with an object and designer textures,
  // whose row the part takes.
  void ColourHookB() override;  // 20

  // The controller records of parts 0..3 for edit officer `officer`, each
  // over the part's designer textures. Channel 0 of every part tints
  // texture 5 (10 for part 1) with (2, 2, 2) when the officer's accessory
  // colour (appearance part 10) has no atlas bit; part 1 also tints texture
  // 9 white under colour channel 3 and texture 8 with the officer's colour
  // under channel 1, part 3 texture 6 white under channel 2.
  void BuildColourControllers(int32_t officer, ActorControllerRecord (&records)[kDesignerParts]) const;

  hxgl::CDX9TexContext* designerTextures[kDesignerParts] = {};  // the designer's, not referenced here
  const hxgl::S_VECTOR4* boneScales = nullptr;                    // the designer's, one per node
  hxgl::S_MATRIX44 adjustMatrix = kIdentity;                      // the designer's
  int32_t reloadWord = 0;
};

// The texture file id of the designer's part `part`: the Status module's
// part model id for it, looked up as a character row (LookupCharaRscTableB)
// with the edit officer when the Status kind is one of the created-officer
// kinds (IsKindInSubSet; the row's own costume pairs otherwise), the Status
// costume as colour variant, and the record being edited instead of the
// stored one while game-mode flag 0x8 is set. -1 without a module or
// Status, for a part id past the character rows (2,917) and for a row or
// pair that names no texture.
int32_t GetEditPartTextureFileId(CActModuleModelEdit* module, int32_t part);
