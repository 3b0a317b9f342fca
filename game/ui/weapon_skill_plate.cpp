/*
 * Lays out, queues and hides the weapon skill plate that a caller owns. DrawGallerySkillPanel
 * reads the skill's kind from the weapon skill table, then writes the name and the level into two
 * separate runs of cells. QueueGallerySkillPanel hands the primitives to the draw list afterwards,
 * so a plate must be laid out or hidden before it is queued.
 */
#include "game/ui/weapon_skill_plate.h"

#include <cstdio>

#include "game/data/state/weapon_skill_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_text.h"

namespace {

constexpr int32_t kKindByte = 9;
constexpr float kNameCellsWidth = 44.0f;
constexpr float kLevelCellsWidth = 30.0f;

// The id must already be in range: the drawing function tests it first and never gets here with a
// bad one.
int32_t SkillKind(int32_t skillId) {
  const WeaponSkillRecord* record = GetWeaponSkillRecord(GetWeaponSkillTable(), skillId);
  return GetWeaponSkillByte(record, kKindByte);
}

}  // namespace

void HideGallerySkillPanel(GallerySkillPanel* panel) {
  if (panel == nullptr) return;
  panel->frame.SetHidden(true);
  for (CPrimSprt& cell : panel->nameCells) cell.SetHidden(true);
  for (CPrimSprt& cell : panel->levelCells) cell.SetHidden(true);
}

void DrawGallerySkillPanel(int32_t, GallerySkillPanel* panel, int32_t skillId, int32_t level, Point2D position,
                           bool style) {
  if (panel == nullptr) return;
  if (skillId < 0 || skillId >= kWeaponSkillCount) {
    HideGallerySkillPanel(panel);
    return;
  }
  const int32_t kind = SkillKind(skillId);
  const int32_t colour = style ? 1 : 5;
  panel->frame.SetHidden(true);

  TextLayoutContext name{};
  SetTextStyle(&name, TextPoint{position.x + (kind == 0 ? 58.0f : 30.0f), position.y + 5.0f}, TextPoint{22.0f, 22.0f},
               colour, 0, 0);
  name.alignment = TEXT_ALIGN_CENTRE;
  SetStringToPrims(&name, panel->nameCells, GetWeaponSkillTextAOfRecord(skillId), kGallerySkillCells, true,
                   kNameCellsWidth);

  char text[16] = "";
  // A level of 7 becomes " 7", so one and two digits take the same two characters. The 16 bytes
  // hold any 32-bit value.
  if (kind != 0) std::snprintf(text, sizeof(text), "%2d", level);
  TextLayoutContext levelText{};
  SetTextStyle(&levelText, TextPoint{position.x + 108.0f, position.y + 7.0f}, TextPoint{15.0f, 20.0f}, colour, 0, 0);
  levelText.alignment = TEXT_ALIGN_RIGHT;
  SetStringToPrims(&levelText, panel->levelCells, text, kGallerySkillCells, true, kLevelCellsWidth);

  // An earlier call with an id out of range leaves these cells hidden, so a reused plate has to
  // show them again.
  for (CPrimSprt& cell : panel->nameCells) cell.SetHidden(false);
  for (CPrimSprt& cell : panel->levelCells) cell.SetHidden(false);
}

void QueueGallerySkillPanel(GallerySkillPanel* panel, int32_t layer) {
  if (panel == nullptr) return;
  // Each range ends one past its last primitive, so the end pointers are only compared against,
  // not drawn.
  PushDrawEntry(&panel->frame, &panel->frame + 1, layer);
  PushDrawEntry(&panel->nameCells[0], &panel->nameCells[kGallerySkillCells], layer);
  PushDrawEntry(&panel->levelCells[0], &panel->levelCells[kGallerySkillCells], layer);
}
