/*
 * Turns one weapon entry into 2D primitives for two panels, a detail panel and a skill panel drawn
 * over a dimmed screen. Small helpers read the entry's record and give back values the drawing can
 * use without further checks, such as a weapon id or a star row. Both panels lay out their member
 * primitives afresh on each draw and queue them on one shared layer, so a changed entry shows at
 * the next draw. The detail panel draws nothing without an entry, while the skill panel still
 * draws its frame with empty rows. Only the skill panel handles input here: cancel finishes it.
 */
#include "game/modes/gallery/screens/gallery_weapon_panels.h"

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kLastWeaponId = kGalleryWeaponRecords - 1;
constexpr int32_t kStarLitRecord = 10;
constexpr int32_t kStarPlainRecord = 8;
constexpr int32_t kMaxGrade = 7;
constexpr float kStarX = 839.0f;
constexpr float kStarY = 157.0f;
constexpr float kStarPitch = 12.0f;
constexpr float kStarHalfPitch = 6.0f;
constexpr int32_t kValueLabelRow = 161;
constexpr int32_t kSkillLabelRow = 257;
// Measured from the text's x of 712, this ends at 1152, the right end of the separators.
constexpr float kDescriptionWidth = 440.0f;

// The draw list takes a begin and end pair, so a single primitive is passed as a range of one.
template <class T>
void Queue(T* prim) {
  PushDrawEntry(prim, prim + 1, kLayer);
}

}  // namespace

// --------------------------------------------------------------- the entry ---

int32_t GetGalleryWeaponId(const GalleryWeaponEntry* entry) {
  if (entry == nullptr || entry->record == nullptr) return -1;
  const int32_t id = entry->record->index;
  return id >= 0 && id <= kLastWeaponId ? id : -1;
}

// Looks at slot 0 alone: a weapon with that slot empty gives -1 even when a later slot holds a
// skill.
int32_t GetGalleryWeaponFirstSkill(const GalleryWeaponEntry* entry) {
  if (entry == nullptr || entry->record == nullptr) return -1;
  return GetWeaponSkill(entry->record, 0);
}

GalleryStarRow GetGalleryWeaponStars(const GalleryWeaponEntry* entry) {
  GalleryStarRow row;
  if (entry == nullptr || entry->record == nullptr) return row;
  const int32_t grade = GetWeaponGrade(entry->record);
  // Chosen before the grade check, so a grade out of range still returns its star record, with no
  // stars shown.
  row.sheetRecord = entry->flag == 0 && TestWeaponRecordFlag(entry->record, kGalleryWeaponDisplayBit) ? kStarLitRecord
                                                                                              : kStarPlainRecord;
  if (grade < 0 || grade > kMaxGrade) return row;
  row.shown = grade + 1;
  // Each missing star moves the start right by half a pitch. Grade 3 gives 839 + 4 * 6 = 863, so
  // its four stars stand at 863, 875, 887 and 899, centred on 881 like the full eight from 839 to
  // 923.
  row.firstX = kStarX + static_cast<float>(kMaxGrade - grade) * kStarHalfPitch;
  return row;
}

// -------------------------------------------------------- the detail panel ---

Point2D GalleryDetailSkillPosition(int32_t row) {
  return Point2D{888.0f + static_cast<float>(row % 2) * 136.0f, 295.0f + static_cast<float>(row / 2) * 38.0f};
}

void CGalleryWeaponDetailWin::LinkChildren() {
  slideKind = kGallerySlidePlate;
  entry = nullptr;
}

void CGalleryWeaponDetailWin::DrawContents() {
  if (entry == nullptr || entry->record == nullptr) return;
  const WeaponRecord* record = entry->record;
  const int32_t weaponId = GetGalleryWeaponId(entry);

  SetupSheetSprite141(&panelFrame, {832.0f, 137.0f}, {364.0f, 288.0f});
  SetupSheetSprite142(&boxes[0], {848.0f, 153.0f}, {332.0f, 56.0f});
  SetupSheetSprite142(&boxes[1], {848.0f, 215.0f}, {332.0f, 38.0f});
  SetupSheetSprite142(&boxes[2], {848.0f, 259.0f}, {332.0f, 150.0f});
  Queue(&panelFrame);
  for (CPrimStretch9& box : boxes) Queue(&box);

  // The weapon picture drawer belongs to the 2D layer and is not there
  // yet; the picture's sprites stay hidden until it is.
  for (CPrimSprt& sprite : picture) sprite.SetHidden(true);

  const GalleryStarRow row = GetGalleryWeaponStars(entry);
  for (int32_t i = 0; i < kGalleryWeaponGradeStars; ++i) {
    // The whole array is queued below, so stars past the count must be hidden, or ones left from a
    // higher grade would remain.
    if (i >= row.shown) {
      stars[i].SetHidden(true);
      continue;
    }
    SetSheetSprite(&stars[i], WINDOW_SHEET_COMMON, row.sheetRecord,
                   {row.firstX + static_cast<float>(i) * kStarPitch, kStarY}, 1.0f);
  }
  PushDrawEntry(&stars[0], &stars[kGalleryWeaponGradeStars], kLayer);

  QueueFontText(&name, 923.0f, 178.0f, 24.0f, 1, TEXT_ALIGN_LEFT, GetWeaponName(weaponId), 0.0f);
  QueueFontText(&valueLabel, 859.0f, 223.0f, 22.0f, 2, TEXT_ALIGN_LEFT, GetSystemText(kValueLabelRow), 0.0f);
  // Room enough for any 32-bit value: at most 11 characters with the sign, plus the terminator.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(GetWeaponWordA(record)));
  QueueFontText(&value, 971.0f, 223.0f, 22.0f, 1, TEXT_ALIGN_RIGHT, text, 0.0f);
  QueueFontText(&skillLabel, 859.0f, 265.0f, 22.0f, 2, TEXT_ALIGN_LEFT, GetSystemText(kSkillLabelRow), 0.0f);

  for (int32_t j = 0; j < kGalleryWeaponSkillRows; ++j) {
    const int32_t skill = GetWeaponSkill(record, j);
    if (skill < 0) {
      HideGallerySkillPanel(&skills[j]);
      continue;
    }
    DrawGallerySkillPanel(WINDOW_SHEET_COMMON, &skills[j], skill, GetWeaponSkillLevel(record, j),
                          GalleryDetailSkillPosition(j), true);
    QueueGallerySkillPanel(&skills[j], kLayer);
  }
}

// --------------------------------------------------------- the skill panel ---

const char* GetGallerySkillDescription(int32_t skillId) {
  if (skillId < 0 || skillId >= kGalleryWeaponSkillIds) return "";
  const WeaponSkillRecord* record = GetWeaponSkillRecord(GetWeaponSkillTable(), skillId);
  const int32_t index = GetWeaponSkillIndex(record);
  // The description index comes from the skill's record and may differ from its id, so it gets its
  // own range check before the text lookup.
  if (index < 0 || index >= kGalleryWeaponSkillIds) return "";
  return GetWeaponSkillTextBOfRecord(index);
}

bool CGalleryWeaponSkillWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  return StepInput(GetPressed(pads, 0), GetButtonMaskB(pads));
}

bool CGalleryWeaponSkillWin::StepInput(uint32_t pressed, uint32_t cancelMask) {
  if (cancelMask == 0 || (pressed & cancelMask) == 0) return false;
  PlayUiSe5();
  Finish();
  return true;
}

void CGalleryWeaponSkillWin::LinkChildren() { messageOwner = kGallerySkillMessage; }

void CGalleryWeaponSkillWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, true);
}

void CGalleryWeaponSkillWin::Close(bool immediate) {
  ApplyGuides(false, true);
  CGallerySubMenuWin::Close(immediate);
}

void CGalleryWeaponSkillWin::DrawContents() {
  dim.SetRect(0.0f, 0.0f, 1280.0f, 720.0f);
  // An alpha of 127 out of 255 lets about half of the screen behind show through.
  dim.SetColour(ToLinearColor(0, 0, 0, 127));
  // No texture: the colour alone, or the quad samples whatever the draw
  // before it bound.
  dim.header = WithShaderMode(dim.header, kPrimShaderModeUntextured);
  dim.SetHidden(false);
  Queue(&dim);
  SetupSheetSprite141(&panelFrame, {544.0f, 205.0f}, {652.0f, 310.0f});
  SetupSheetSprite142(&box, {580.0f, 241.0f}, {588.0f, 238.0f});
  Queue(&panelFrame);
  Queue(&box);
  for (int32_t i = 0; i < kGallerySkillSeparators; ++i) {
    CPrimLine& line = separators[i];
    line.x0 = 588.0f;
    line.x1 = 1152.0f;
    // Equal ends make the line horizontal. The lines run from y 283 to 435, each 34 below the top
    // of its row; the sixth row has none.
    line.y0 = line.y1 = 283.0f + 38.0f * static_cast<float>(i);
    line.SetHidden(false);
    Queue(&line);
  }
  const WeaponRecord* record = entry != nullptr ? entry->record : nullptr;
  for (int32_t j = 0; j < kGalleryWeaponSkillRows; ++j) {
    const int32_t skill = record != nullptr ? GetWeaponSkill(record, j) : -1;
    // Written for every slot on each draw, so no value from an earlier entry survives.
    rowShown[j] = skill >= 0 ? 1 : 0;
    if (skill < 0) {
      HideGallerySkillPanel(&skills[j]);
      descriptions[j].SetHidden(true);
      continue;
    }
    // The offset follows the slot number, not the count of skills drawn, so an empty slot leaves a
    // gap. Slot 2 gives 76: its plate is at y 325 and its description at 330.
    const float y = 38.0f * static_cast<float>(j);
    DrawGallerySkillPanel(WINDOW_SHEET_COMMON, &skills[j], skill, GetWeaponSkillLevel(record, j), {588.0f, 249.0f + y},
                          true);
    QueueGallerySkillPanel(&skills[j], kLayer);
    QueueFontText(&descriptions[j], 712.0f, 254.0f + y, 22.0f, 1, TEXT_ALIGN_LEFT, GetGallerySkillDescription(skill),
                  kDescriptionWidth);
  }
}
