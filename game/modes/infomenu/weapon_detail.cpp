/*
 * Turns a weapon id, a weapon record or a weapon type into positioned 2D primitives and queues
 * them for the frame. Choosing and drawing are separate: SetWeapon and the window's open call
 * mostly store ids, and each draw looks the records up again from them. The weapon picture is
 * asked for through a numbered resource slot and arrives later, so the detail panel tests the slot
 * on each draw. The type explanation instead runs on its own open and dim timers, which Update
 * advances and Draw reads. Primitives are members that persist between frames, so content that no
 * longer applies is hidden, blanked or left out of the queue.
 */
#include "game/modes/infomenu/weapon_detail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/pad_event.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// Sections: shared helpers, the detail panel, the skill panel and its
// window, the type explanation.

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;

// The ids start at -1 for "no weapon", so this test also tells an empty panel from a filled one.
bool IsWeaponId(int32_t weapon) { return weapon >= 0 && weapon < kWeaponCount; }

// Adds an offset inside a panel to the panel's origin, so moving x and y carries the whole layout
// along.
Point2D At(float x, float y, float dx, float dy) { return Point2D{x + dx, y + dy}; }

// With right alignment the x given to LayoutPanelText is where the number ends, so "+5" and "+12"
// line up on their last digit.
PanelTextStyle Digits(int32_t colour) {
  PanelTextStyle style;
  style.glyph = 16.0f;
  style.glyphHeight = 22.0f;
  style.colour = colour;
  style.align = TEXT_ALIGN_RIGHT;
  return style;
}

// The plate of skill slot `slot` of `record` at `at`: the skill id (-1 for
// an empty slot), its level capped at 10 and the drawer's flag.
WeaponSkillPlateSlot PlateOf(const WeaponRecord* record, int32_t slot, Point2D at, bool flag) {
  WeaponSkillPlateSlot plate;
  plate.position = at;
  plate.skill = GetWeaponSkill(record, slot);
  // An empty slot keeps level 0 and flag 0 but already has its position, and DrawPlate is still
  // called with the -1 so that the plate's primitives get hidden.
  if (plate.skill < 0) return plate;
  // A stored level of 12 is shown as 10; the record itself is not changed.
  plate.level = std::min(GetWeaponSkillLevel(record, slot), kWeaponSkillLevelCap);
  plate.flag = flag ? 1 : 0;
  return plate;
}

void DrawPlate(const WeaponSkillPlateSlot& plate, GallerySkillPanel* prims) {
  DrawGallerySkillPanel(kSheet, prims, plate.skill, plate.level, plate.position, plate.flag != 0);
}

// Main text 13113 + the skill's text index; empty for a skill or index
// outside 0..49.
const char* SkillDescription(int32_t skill) {
  if (skill < 0 || skill >= kWeaponSkillIds) return "";
  // The id finds the record and the record's index finds the text. The two numbers need not agree,
  // so each has its own range check.
  const int32_t index = GetWeaponSkillIndex(GetWeaponSkillRecord(GetWeaponSkillTable(), skill));
  if (index < 0 || index >= kWeaponSkillIds) return "";
  return GetWeaponSkillTextBOfRecord(index);
}

}  // namespace

// ------------------------------------------------------------ shared helpers ---

void FormatWeaponProficiencyBonus(int32_t officer, int32_t type, char* text, uint32_t size) {
  if (text == nullptr || size == 0) return;
  // Emptied before the checks because DrawContents prints the buffer whatever happens here, and it
  // hands over the buffer that still holds the power digits.
  text[0] = '\0';
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr || type < 0 || type >= kWeaponTypeCount) return;
  const int32_t category = GetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), type));
  if (category < 0 || category >= kOfficerStyleCount) return;
  // The cast comes before the division, so the tenths are cut off, not rounded: 57 gives "+5" and
  // 9 gives "+0". The plus sign is printed for zero too.
  std::snprintf(text, size, "%+2d", static_cast<int32_t>(record->live.percentages[category]) / 10);
}

// Asking for a picture and testing the slot both go through this function, so the id DrawContents
// compares is worked out the same way as the id that was requested.
int32_t GetWeaponPictureResource(const WeaponRecord* record) {
  if (record == nullptr) return -1;
  const int32_t id = GetItemResourceId(GetDlcRegistry(), record->wordC);
  return id >= 0 && id < kResourceIdLimit ? id : -1;
}

// ---------------------------------------------------------- the detail panel ---

CWeaponDetail::CWeaponDetail() { Reset(); }

// `active` is left alone, and so are the plates, which the next draw fills again. The
// constructor's call always reaches this version, even in a derived class.
void CWeaponDetail::Reset() {
  officer = -1;
  weapon = -1;
  hold = 0;
  record = nullptr;
  label[0] = '\0';
  openFlag = 0;
  resourceSlot = kWeaponDetailDefaultSlot;
  ClearSkillMarkers();
}

// Zero is the state that raises a plate's flag, so clearing the markers turns the flag on for each
// filled slot.
void CWeaponDetail::ClearSkillMarkers() { std::memset(skillMarkers, 0, sizeof(skillMarkers)); }

void CWeaponDetail::SetWeapon(int32_t newOfficer, int32_t newWeapon, const char* newLabel, bool force) {
  // `force` skips both tests. It asks again for the weapon already shown, and it also lets an id
  // such as -1 through, after which ShownRecord gives null and only the frame and its labels are
  // queued.
  if (!force && (!IsWeaponId(newWeapon) || newWeapon == weapon)) return;
  // The old picture must not show under the new weapon's name.
  iconPrims.picture.SetHidden(true);
  const int32_t id = GetWeaponPictureResource(GetWeaponRecord(GetWeaponTable(), newWeapon));
  // Without a picture the slot keeps what it held; DrawContents then finds no id to match and
  // leaves the sprite hidden.
  if (id >= 0) SetResourceSlot(resourceSlot, id);
  officer = newOfficer;
  weapon = newWeapon;
  // strncpy writes no terminator when the label has 40 characters or more, so the line below puts
  // one in the extra 41st byte.
  std::strncpy(label, newLabel != nullptr ? newLabel : "", kWeaponDetailLabelChars);
  label[kWeaponDetailLabelChars] = '\0';
  // A record left here would win over the new id in ShownRecord. A caller that wants its own
  // record drawn has to set it after this call.
  record = nullptr;
}

// A call with `open` 0 asks for no picture but still clears the hold byte and stores the flag, of
// which only the low byte survives.
void CWeaponDetail::Open(int32_t open, int32_t, int32_t flag) {
  if (open != 0 && IsWeaponId(weapon)) {
    const int32_t id = GetWeaponPictureResource(GetWeaponRecord(GetWeaponTable(), weapon));
    if (id >= 0) SetResourceSlot(resourceSlot, id);
  }
  hold = 0;
  openFlag = static_cast<uint8_t>(flag);
}

// The pointer in `record` is borrowed: it has to stay valid until SetWeapon or Reset clears it.
// With it set, the panel draws in full even while `weapon` is -1.
const WeaponRecord* CWeaponDetail::ShownRecord() const {
  if (record != nullptr) return record;
  return IsWeaponId(weapon) ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
}

void CWeaponDetail::LayoutSkillPlates(const WeaponRecord* shown) {
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    // Three columns 120 apart and two rows 38 apart. Slot 4 is column 1, row 1, which puts it at x
    // + 321, y + 189.
    const Point2D at = At(x, y, 201.0f + 120.0f * static_cast<float>(i % 3), 151.0f + 38.0f * static_cast<float>(i / 3));
    plates[i] = PlateOf(shown, i, at, skillMarkers[i] == 0);
    DrawPlate(plates[i], &iconPrims.skillPlates[i]);
  }
}

// Lays everything out afresh from the current x, y and ids. The icon primitives may still hold the
// last weapon when there is no record, which does no harm because that range is then not queued.
void CWeaponDetail::DrawContents() {
  WeaponDetailFramePrims& f = framePrims;
  LayoutPanelText(&f.title, x + 17.0f, y + 17.0f, label, PanelText(22.0f, 7, 88.0f));
  SetupSheetSprite141(&f.frame, At(x, y, 0.0f, 0.0f), Point2D{580.0f, 244.0f});
  SetupSheetSprite142(&f.boxes[0], At(x, y, 17.0f, 42.0f), Point2D{336.0f, 70.0f});
  SetupSheetSprite142(&f.boxes[1], At(x, y, 353.0f, 42.0f), Point2D{212.0f, 70.0f});
  SetupSheetSprite142(&f.boxes[2], At(x, y, 193.0f, 114.0f), Point2D{372.0f, 114.0f});
  LayoutPanelText(&f.labels[0], x + 363.0f, y + 51.0f, GetSystemText(161), PanelText(22.0f, 2, 0.0f));
  LayoutPanelText(&f.labels[1], x + 363.0f, y + 81.0f, GetSystemText(248), PanelText(22.0f, 2, 0.0f));
  LayoutPanelText(&f.labels[2], x + 209.0f, y + 123.0f, GetSystemText(257), PanelText(22.0f, 7, 0.0f));
  PlacePanelSeparator(&f.separator, At(x, y, 363.0f, 76.0f), 192.0f);

  const WeaponRecord* shown = ShownRecord();
  LayoutSkillPlates(shown);
  if (shown != nullptr) {
    WeaponDetailIconPrims& p = iconPrims;
    DrawWeaponGradeStars(p.grade, TestWeaponRecordFlag(shown, 3), At(x, y, 7.0f, 52.0f), kSheet,
                         GetWeaponGrade(shown));
    DrawWeaponIconSet(p.icons, kSheet, shown, officer, At(x, y, 39.0f, 65.0f), 1.0f);
    // A valid id names the weapon even when `record` is set; the record's own index is used only
    // when the panel was given a record and no id.
    const int32_t nameId = IsWeaponId(weapon) ? weapon : GetWeaponIndex(shown);
    LayoutPanelText(&p.name, x + 91.0f, y + 73.0f, GetWeaponName(nameId), PanelText(24.0f, 1, 192.0f));
    char text[16];
    std::snprintf(text, sizeof(text), "%3d", static_cast<int32_t>(shown->wordA));
    LayoutPanelText(&p.power, x + 536.0f, y + 51.0f, text, Digits(1));
    FormatWeaponProficiencyBonus(officer, GetWeaponType(shown), text, sizeof(text));
    LayoutPanelText(&p.bonus, x + 536.0f, y + 81.0f, text, Digits(1));
    // The picture shows only once the slot holds this weapon's picture.
    p.picture.SetHidden(true);
    const int32_t id = GetWeaponPictureResource(shown);
    SpriteSheetRecord sheet;
    // Ready is not enough by itself, since the slot can be ready with the picture of the weapon
    // shown before. The id has to match as well.
    if (id >= 0 && IsResourceSlotReady(resourceSlot) && IsResourceSlotHolding(resourceSlot, id)) {
      const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, resourceSlot);
      if (context != nullptr) {
        p.picture.SetSprite(context, sheet, x + 19.0f, y + 115.0f);
        p.picture.SetHidden(false);
      }
    }
  }
  // The range runs from the first member to the end of the struct, so `title` must stay first and
  // the struct may hold nothing but primitives. Member order is queue order.
  PushDrawEntry(&f.title, &f + 1, kDrawLayerAll);
  if (shown != nullptr) PushDrawEntry(&iconPrims.grade[0], &iconPrims + 1, kDrawLayerAll);
}

// ------------------------------------------------ the skill panel and window ---

CWeaponSkillDetail::CWeaponSkillDetail() { Reset(); }

// Afterwards the panel has no weapon and lays out blank rows until an id is stored in `weapon`.
// The position is kept.
void CWeaponSkillDetail::Reset() {
  weapon = -1;
  hold = 0;
  resourceSlot = kWeaponDetailDefaultSlot;
}

void CWeaponSkillDetail::DrawContents() {
  LayoutContents();
  QueueContents();
}

void CWeaponSkillDetail::LayoutContents() {
  SetupSheetSprite141(&prims.frame, At(x, y, 1.0f, 1.0f), Point2D{612.0f, 266.0f});
  SetupSheetSprite142(&prims.box, At(x, y, 17.0f, 17.0f), Point2D{580.0f, 234.0f});
  // One line between each two skill rows.
  for (int32_t i = 0; i < 5; ++i) {
    PlacePanelSeparator(&prims.separators[i], At(x, y, 24.0f, 59.0f + 38.0f * static_cast<float>(i)), 564.0f);
  }
  const WeaponRecord* shown = IsWeaponId(weapon) ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
  for (int32_t j = 0; j < kWeaponSkillSlots; ++j) {
    // This panel has no marker bytes, so filled slots always get the flag.
    plates[j] = PlateOf(shown, j, At(x, y, 24.0f, 23.0f + 38.0f * static_cast<float>(j)), true);
    DrawPlate(plates[j], &prims.skillPlates[j]);
    // LayoutPanelText always shows its font, so an empty slot needs an empty string to replace the
    // former weapon's description.
    const char* text = plates[j].skill >= 0 ? SkillDescription(plates[j].skill) : "";
    LayoutPanelText(&prims.descriptions[j], x + 148.0f, y + 28.0f + 38.0f * static_cast<float>(j), text,
                    PanelText(22.0f, 1, 440.0f));
  }
}

void CWeaponSkillDetail::QueueContents() { PushDrawEntry(&prims.frame, &prims + 1, kDrawLayerAll); }

bool CInfoWeaponSkillWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t cancel = GetButtonMaskB(pads);
  if (cancel == 0 || (GetPressed(pads, pad) & cancel) == 0) return false;
  PlayUiSe(kUiSeCancel);
  // Input changes no window state itself; what happens to the view after a cancel is up to the
  // owner's callback.
  CallWindowCallback(this);
  return true;
}

// Only the panel's weapon is wiped here. The window's own `weapon` survives, so the id chosen
// before opening can still be handed on.
void CInfoWeaponSkillWin::OnOpen() {
  panel.Reset();
  panel.x = kWeaponSkillWinX;
  panel.y = kWeaponSkillWinY;
  closeAll = 0;
  flagWord = 0;
}

void CInfoWeaponSkillWin::OpenInfoWeaponSkillWin() {
  SetCurFrameMessageOwner(kWeaponSkillWinMessageOwner, false);
  OpenPartWindow(this, kWeaponSkillWinMotion, false);
  // This follows OpenPartWindow because the set-up in OnOpen resets the panel to -1 and would wipe
  // an id stored earlier. An invalid `weapon` leaves the panel's as it is.
  if (IsWeaponId(weapon) && weapon != panel.weapon) panel.weapon = weapon;
  panel.hold = 0;
  closeAll = 0;
  flagByte = 0;
}

// ------------------------------------------------------ the type explanation ---

CWeaponTypeExplain::CWeaponTypeExplain() { ResetWeaponTypeExplain(this); }

// Closes the panel at once, with no closing motion. The position stays, so the owner need not
// place it again.
void ResetWeaponTypeExplain(CWeaponTypeExplain* explain) {
  if (explain == nullptr) return;
  explain->type = -1;
  explain->state = kExplainClosed;
  explain->timer = 0;
  explain->dimState = kExplainDimNone;
  explain->dimTimer = 0;
}

// The dim and the open or close motion have separate timers and can both advance in one call.
// While closed neither moves, so an unfinished dim waits for the next opening.
void CWeaponTypeExplain::Update() {
  if (state == kExplainClosed) return;
  const int32_t ticks = GetStepTicks();
  if (dimState == kExplainDimming || dimState == kExplainUndimming) {
    dimTimer += ticks;
    // A step can be longer than one tick and jump past the limit, hence the test for at least; the
    // surplus is dropped.
    if (dimTimer >= kWindowDimTicks) {
      dimState = dimState == kExplainDimming ? kExplainDimmed : kExplainDimNone;
      dimTimer = 0;
    }
  }
  if (state == kExplainOpening) {
    timer += ticks;
    if (timer >= kWindowOpenTicks) {
      state = kExplainOpen;
      timer = 0;
    }
  } else if (state == kExplainClosing) {
    timer += ticks;
    if (timer >= kWindowCloseTicks) {
      state = kExplainClosed;
      timer = 0;
    }
  }
}

int32_t CWeaponTypeExplain::Brightness() const {
  constexpr int32_t kBright = 255;
  constexpr int32_t kDimmed = 127;
  // Keeps the curve input inside the dim length, so the result stays between the two end values
  // even if the timer was set from outside.
  const int32_t t = std::clamp(dimTimer, 0, kWindowDimTicks);
  // The same curves as the part windows' dim, so that the panel dims in
  // step with the page's windows.
  switch (dimState) {
    case kExplainDimming:
      return static_cast<int32_t>(EaseInSin(kBright, kDimmed, t, kWindowDimTicks));
    case kExplainUndimming:
      return static_cast<int32_t>(EaseOutSin(kDimmed, kBright, t, kWindowDimTicks));
    case kExplainDimmed:
      return kDimmed;
    default:
      return kBright;
  }
}

void CWeaponTypeExplain::Draw() {
  if (state == kExplainClosed) return;
  // Dimmed gives 127 / 255, about half; the other states end at or start from 1.
  const float fade = static_cast<float>(Brightness()) / 255.0f;
  transform.Reset();
  pop.Reset();
  // The frame counts run backwards: the panel comes in from 64 to the
  // right and leaves by 32.
  if (state == kExplainOpening) {
    // At timer 0 all 12 ticks are passed as remaining, at timer 9 only 3, so the offset shrinks to
    // zero as the panel arrives.
    transform.EaseIn(64.0f, 0.0f, kWindowOpenTicks - std::clamp(timer, 0, kWindowOpenTicks), kWindowOpenTicks, fade,
                     1.0f, fade);
  } else if (state == kExplainClosing) {
    transform.EaseOut(32.0f, 0.0f, kWindowCloseTicks - std::clamp(timer, 0, kWindowCloseTicks), kWindowCloseTicks,
                      fade, 1.0f, fade);
  } else {
    // At rest no ease call has filled the transform since its reset, so it is enabled by hand;
    // without this the dim would not show on an open panel.
    transform.enable = 1;
    transform.fade = fade;
  }
  transform.SetHidden(false);
  pop.enable = 0;
  pop.SetHidden(false);

  WeaponTypeExplainPrims& p = prims;
  SetupSheetSprite141(&p.frame, At(x, y, 0.0f, 0.0f), Point2D{406.0f, 336.0f});
  SetupSheetSprite142(&p.boxes[0], At(x, y, 18.0f, 18.0f), Point2D{208.0f, 40.0f});
  SetupSheetSprite142(&p.boxes[1], At(x, y, 18.0f, 60.0f), Point2D{372.0f, 92.0f});
  SetupSheetSprite142(&p.boxes[2], At(x, y, 18.0f, 158.0f), Point2D{208.0f, 40.0f});
  SetupSheetSprite142(&p.boxes[3], At(x, y, 18.0f, 200.0f), Point2D{372.0f, 118.0f});
  LayoutPanelText(&p.labels[0], x + 27.0f, y + 29.0f, GetSystemText(179), PanelText(22.0f, 2, 44.0f));
  LayoutPanelText(&p.labels[1], x + 27.0f, y + 167.0f, GetSystemText(180), PanelText(22.0f, 2, 44.0f));
  LayoutPanelText(&p.labels[2], x + 27.0f, y + 209.0f, GetSystemText(252), PanelText(22.0f, 1, 110.0f));

  const OfficerRecord* officer = GetBattleOfficerRecord(-1);
  if (type >= 0 && type < kWeaponTypeCount && OfficerHasPerson(officer)) {
    // The officer record's own index serves as its person value.
    const int32_t person = officer->index;
    DrawWeaponTypeIcon(At(x, y, 91.0f, 22.0f), p.typeIcon, kSheet, type, person, 1.0f, false);
    LayoutPanelText(&p.typeName, x + 126.0f, y + 29.0f, GetWeaponTypeNameOfRecord(type), PanelText(22.0f, 1, 88.0f));
    // Wrapped text takes no fit width, because LayoutPanelText ignores it once a wrap width is
    // set.
    PanelTextStyle description = PanelText(22.0f, 1, 0.0f);
    description.wrapWidth = 352.0f;
    description.lineSpacing = 4.0f;
    LayoutPanelText(&p.description, x + 27.0f, y + 69.0f, GetWeaponTypeNameBOfRecord(type), description);
    DrawProficiencyStars(type, person, kSheet, p.stars, At(x, y, 87.0f, 166.0f));
    // The explanation is about the type, not a weapon: no bonus applies.
    LayoutPanelText(&p.bonus, x + 192.0f, y + 209.0f, "+0", Digits(1));
    const int32_t category = GetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), type));
    // The range test comes first because the category is added to a text number below: category 1
    // reads system text 254.
    if (category >= 0 && category < kOfficerStyleCount && IsWeaponStyleMastered(type, person)) {
      LayoutPanelText(&p.masteryTitle, x + 27.0f, y + 235.0f, GetSystemText(253 + category), PanelText(22.0f, 1, 0.0f));
      char text[256];
      std::snprintf(text, sizeof(text), "%s", GetMainTextRow13167(category));
      PanelTextStyle mastery = PanelText(22.0f, 1, 0.0f);
      mastery.wrapWidth = 352.0f;
      LayoutPanelText(&p.masteryText, x + 27.0f, y + 261.0f, text, mastery);
    } else {
      // The whole struct is queued each time, so a type that is not mastered must overwrite the
      // texts of the one shown before.
      LayoutPanelText(&p.masteryTitle, x + 27.0f, y + 235.0f, "", PanelText(22.0f, 1, 0.0f));
      LayoutPanelText(&p.masteryText, x + 27.0f, y + 261.0f, "", PanelText(22.0f, 1, 0.0f));
    }
  } else {
    // Without a valid type or officer the frame, boxes and fixed labels still draw, and only the
    // parts that depend on them are hidden or emptied.
    HideSprites(p.typeIcon, 3);
    HideSprites(p.stars, 4);
    for (CPrimFont* text : {&p.typeName, &p.description, &p.bonus, &p.masteryTitle, &p.masteryText}) {
      LayoutPanelText(text, x, y, "", PanelText(22.0f, 1, 0.0f));
    }
  }
  // Order matters here: the transform acts on what is queued after it, and the disabled one at the
  // end stops later entries from sliding and fading with this panel.
  PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
  PushDrawEntry(&pop, &pop + 1, kDrawLayerAll);
}
