/*
 * Runs the page on which one pad browses its owned animals, with a detail panel beside the list
 * and an ability window over it. The page holds the list window, which holds the panel and the
 * ability window, and the page's Update and Draw drive both windows. Closing travels upwards
 * through callbacks, from ability window to list window to page to the page's own callback, and
 * `closeAll` travels with it when the leave button was pressed. SetUp has to run before Open,
 * because it wires the list window's callback to the page.
 */
#include "game/modes/infomenu/own_animal_equip_win.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/growth_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/list_input_step.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

// Sections: the entries, the list and its lines, the detail panel, the
// ability window, the list window, the page.

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kLastMountOfficer = 99;
constexpr int32_t kPulsePeriod = 60;
constexpr int32_t kBlinkPeriod = 60;
constexpr uint32_t kAbilityButton = 0x100000;
constexpr uint32_t kNoticeButton = 0x800000;
constexpr int32_t kEquippedMarkEntry = 2;
constexpr int32_t kNewMarkEntry = 3;

constexpr int32_t kHelpAbilities = 58;
constexpr int32_t kHelpNoAbilities = 86;
constexpr int32_t kHelpAbilityWindow = 1;
constexpr int32_t kNoticeText = 1157;

constexpr float kListX = 110.0f;
constexpr float kListY = 157.0f;
constexpr float kDetailX = 459.0f;
constexpr float kDetailY = 137.0f;
constexpr int32_t kListMotion = 4;
constexpr int32_t kListCloseMotion = 5;

bool IsPad(int32_t pad) { return pad == 0 || pad == 1; }
bool IsAnimalIndex(int32_t animal) { return animal >= 0 && animal < kOwnedAnimalIndices; }

// The sort keys of an entry, -1 where the field names nothing.
int32_t TypeKey(const OwnedAnimalEntry& entry) { return entry.type < kAnimalRecordCount ? entry.type : -1; }
int32_t IndexKey(const OwnedAnimalEntry& entry) { return IsAnimalIndex(entry.animal) ? entry.animal : -1; }

// Two blinking row frames side by side from (x + 19, y + 3), 32 high and
// 2 apart.
void DrawSplitRowFrame(CPrimStretch9 cells[2][3], Point2D position, float first, float second, int32_t blink,
                       bool focused) {
  // With x = 100, first = 132 and second = 110, the left frame covers 119 to 251 and the right one
  // 253 to 363.
  const float y = position.y + 3.0f;
  DrawBlinkRowFrame(cells[0], blink, Point2D{position.x + 19.0f, y}, Point2D{first, 32.0f}, focused);
  DrawBlinkRowFrame(cells[1], blink, Point2D{position.x + 19.0f + first + 2.0f, y}, Point2D{second, 32.0f}, focused);
}

// An invalid pad reads as nothing pressed, so callers can test button masks without checking the
// pad first.
uint32_t Pressed(int32_t pad) { return IsPad(pad) ? GetPressed(GetPadStateBlock(), pad) : 0; }

void NoMessageCallback(void*) {}

}  // namespace

// ------------------------------------------------------------------ the entries ---

int32_t CountAnimalAbilities(const OwnedAnimalEntry& entry) {
  // A slot whose id is kAnimalAbilityIds or more counts as empty.
  return static_cast<int32_t>(std::count_if(std::begin(entry.abilities), std::end(entry.abilities),
                                            [](uint8_t ability) { return ability < kAnimalAbilityIds; }));
}

bool HasAnimalAbilities(const OwnedAnimalEntry& entry) {
  return IsAnimalIndex(entry.animal) && CountAnimalAbilities(entry) > 0;
}

// True when a's key is greater than b's. The type decides first and the animal index only breaks
// ties: type 5 against type 3 gives true whatever the indices are. Equal keys give false, and an
// entry with no valid type has key -1, below every real type.
bool CompareOwnedAnimals(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return false;
  const auto& first = *static_cast<const OwnedAnimalEntry*>(a);
  const auto& second = *static_cast<const OwnedAnimalEntry*>(b);
  if (TypeKey(second) != TypeKey(first)) return TypeKey(second) < TypeKey(first);
  return IndexKey(second) < IndexKey(first);
}

int32_t GetPadMountedAnimal(int32_t pad) {
  if (!IsPad(pad)) return -1;
  const int32_t officer = GetBattleOfficerId(pad);
  // Officers above kLastMountOfficer are treated as having no mount, without looking up a record.
  if (officer < 0 || officer > kLastMountOfficer) return -1;
  const GrowthRecord* record = GetGrowthRecord(static_cast<const GrowthTable*>(GetGrowthTable()), officer);
  if (record == nullptr) return -1;
  const int32_t mount = GetGrowthLiveField(GetGrowthLiveBlock(record), GROWTH_LIVE_WORD14);
  // Callers can rely on the result being either a valid animal index or -1, whatever the live
  // field holds.
  return IsAnimalIndex(mount) ? mount : -1;
}

// ------------------------------------------------------- the list and its lines ---

void COwnAnimalList::Reset() {
  CListCtrl::Reset();
  // Set after the base reset, so this comparison stands whatever the base writes.
  compare = CompareOwnedAnimals;
}

void COwnAnimalList::UpdateScrollGeometry() {
  CListCtrl::UpdateScrollGeometry();
  // One pulse is kept for the whole list and handed to each line, so all the "new" marks fade in
  // step.
  pulse = StepPhase(pulse, kPulsePeriod);
}

bool COwnAnimalList::AddEntry(OwnedAnimalEntry* entry) { return entry != nullptr && ListAddItem(this, 0, entry); }

void DrawOwnedAnimalLine(OwnedAnimalLinePrims* prims, Point2D position, const OwnedAnimalEntry* entry, bool focused,
                         int32_t mount, int32_t blink, int32_t pulse) {
  if (prims == nullptr) return;
  // The frame is drawn before the entry is tested, so a row without an entry still shows its two
  // empty cells.
  DrawSplitRowFrame(prims->cells, position, 132.0f, 110.0f, blink, focused);
  if (entry == nullptr) {
    prims->equipped.SetHidden(true);
    prims->newMark.SetHidden(true);
    prims->name.SetHidden(true);
    prims->count.SetHidden(true);
    return;
  }
  // The index is checked first so that an entry without a valid animal never counts as ridden,
  // whatever `mount` holds; `mount` is -1 when nothing is ridden.
  const bool ridden = IsAnimalIndex(entry->animal) && entry->animal == mount;
  // The ridden colour wins over the focus colour, so a ridden animal keeps colour 5 under the
  // cursor too.
  const int32_t colour = ridden ? 5 : (focused ? 14 : 1);
  if (ridden) {
    SetSheetSprite(&prims->equipped, kSheet, kEquippedMarkEntry, Point2D{position.x - 20.0f, position.y}, 1.0f);
  } else {
    prims->equipped.SetHidden(true);
  }
  if ((entry->flags & kOwnedAnimalNew) != 0) {
    SetSheetSprite(&prims->newMark, kSheet, kNewMarkEntry, Point2D{position.x - 35.0f, position.y}, 1.0f);
    // Written after the sprite is set up, so that the pulsing alpha is the one that gets drawn.
    prims->newMark.colour.a = static_cast<uint8_t>(PulseAlpha60(pulse, 64.0f, 191.0f));
  } else {
    prims->newMark.SetHidden(true);
  }
  // An entry with an unknown type still draws its line, with an empty name.
  const AnimalRecord* type =
      entry->type < kAnimalRecordCount ? GetAnimalRecord(static_cast<const AnimalTable*>(GetAnimalTable()), entry->type)
                                     : nullptr;
  const char* name = type != nullptr ? GetAnimalNameOf(GetAnimalField(type, ANIMAL_INDEX)) : "";
  LayoutPanelText(&prims->name, position.x + 29.0f, position.y + 8.0f, name, PanelText(22.0f, colour, 88.0f));
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", CountAnimalAbilities(*entry));
  PanelTextStyle count = PanelText(16.0f, colour, 0.0f);
  count.glyphHeight = 22.0f;
  LayoutPanelText(&prims->count, position.x + 163.0f, position.y + 8.0f, digits, count);
}

void COwnAnimalListLineEquip::SetData(void* record) {
  const bool focused = (flags & kListLineFocused) != 0;
  // The phase goes back to 0 when the line loses the focus, so the blink starts from the beginning
  // the next time.
  blink = focused ? StepPhase(blink, kBlinkPeriod) : 0;
  // Only the animal list holds these lines.
  const auto* list = static_cast<const COwnAnimalList*>(owner);
  DrawOwnedAnimalLine(&prims, Point2D{x, y}, static_cast<const OwnedAnimalEntry*>(record), focused,
                      list != nullptr ? list->mount : -1, blink, list != nullptr ? list->pulse : 0);
}

// One entry spans everything from the first cell to the end of `prims`. This depends on the
// struct's layout: `cells` has to stay first, and a member that is not a primitive would end up in
// the queued range.
void COwnAnimalListLineEquip::Draw() { PushDrawEntry(&prims.cells[0][0], &prims + 1, kDrawLayerAll); }

void COwnAnimalListIndexEquip::Place(CListBase* list) {
  if (list == nullptr) return;
  x = static_cast<float>(list->areaLeft) + 19.0f;
  y = static_cast<float>(list->areaTop) - 40.0f;
  // The two plates and the gap between them: 132 + 2 + 110. The offset of 19 above is the one the
  // row frames use, so the header lines up with the columns.
  width = 244.0f;
}

void COwnAnimalListIndexEquip::Update() {
  SetupSheetSprite152(&plates[0], Point2D{x, y}, Point2D{132.0f, 36.0f});
  SetupSheetSprite152(&plates[1], Point2D{x + 134.0f, y}, Point2D{110.0f, 36.0f});
  LayoutPanelText(&labels[0], x + 12.0f, y + 7.0f, GetSystemText(182), PanelText(22.0f, 1, 108.0f));
  LayoutPanelText(&labels[1], x + 146.0f, y + 7.0f, GetSystemText(287), PanelText(22.0f, 1, 86.0f));
}

// The range runs from the first plate to the last label, so the two arrays must stay next to each
// other, plates first.
void COwnAnimalListIndexEquip::Draw() { PushDrawEntry(&plates[0], &labels[1] + 1, kDrawLayerAll); }

// ------------------------------------------------------------ the detail panel ---

void COwnAnimalInfoDetail::Update() {
  const int32_t ticks = GetStepTicks();
  auto elapse = [&](int32_t length, int32_t next) {
    // Ticks beyond the length are dropped: the counter restarts at 0 in the next state instead of
    // carrying the rest over.
    counter += ticks;
    if (counter >= length) {
      state = next;
      counter = 0;
    }
  };
  switch (state) {
    case kAnimalDetailOpening:
      elapse(kUiOpenTicks, kAnimalDetailOpen);
      break;
    case kAnimalDetailClosing:
    // Closing and leaving take the same time and both end closed.
    case kAnimalDetailLeaving:
      elapse(kUiCloseTicks, kAnimalDetailClosed);
      break;
    case kAnimalDetailDimming:
      elapse(kUiOpenTicks, kAnimalDetailDimmed);
      break;
    case kAnimalDetailBrightening:
      elapse(kUiCloseTicks, kAnimalDetailOpen);
      break;
    // The resting states do not count, so the panel stays in them until another method sets
    // `state`.
    default:
      break;
  }
}

float COwnAnimalInfoDetail::ColourScale() const {
  switch (state) {
    case kAnimalDetailDimming:
      // Falls from 1 to 0.5; halfway through the ticks it gives 0.75. The end value equals that of
      // the dimmed state, so there is no jump when the state changes. Brightening runs the same
      // way back up to 1.
      return 1.0f - 0.5f * static_cast<float>(std::clamp(counter, 0, kUiOpenTicks)) / kUiOpenTicks;
    case kAnimalDetailBrightening:
      return 0.5f + 0.5f * static_cast<float>(std::clamp(counter, 0, kUiCloseTicks)) / kUiCloseTicks;
    case kAnimalDetailDimmed:
      return 0.5f;
    default:
      return 1.0f;
  }
}

void COwnAnimalInfoDetail::Draw() { DrawOwnedAnimalDetail(this); }

void DrawOwnedAnimalDetail(COwnAnimalInfoDetail* detail) {
  // A closed panel queues nothing, not even its transform.
  if (detail == nullptr || detail->state == kAnimalDetailClosed) return;
  CPrimVSTrans2D& transform = detail->transform;
  transform.Reset();
  detail->pop.Reset();
  const float scale = detail->ColourScale();
  if (detail->state == kAnimalDetailOpening) {
    // The call takes the ticks still to go, not those elapsed: the value falls from kUiOpenTicks
    // to 0 while `counter` rises. The clamp keeps it inside that range.
    transform.EaseIn(64.0f, 0.0f, kUiOpenTicks - std::clamp(detail->counter, 0, kUiOpenTicks), kUiOpenTicks, 1.0f,
                     1.0f, 1.0f);
  } else if (detail->state == kAnimalDetailClosing || detail->state == kAnimalDetailLeaving) {
    transform.EaseOut(32.0f, 0.0f, kUiCloseTicks - std::clamp(detail->counter, 0, kUiCloseTicks), kUiCloseTicks,
                      1.0f, 1.0f, 1.0f);
  } else {
    transform.enable = 1;
    // Only the states without a slide use the colour scale; while the panel slides, ColourScale
    // gives 1 and its result is not used.
    transform.fade = scale;
  }
  transform.SetHidden(false);
  detail->pop.enable = 0;
  detail->pop.SetHidden(false);

  const float x = detail->x;
  const float y = detail->y;
  OwnedAnimalDetailPrims& p = detail->prims;
  SetupSheetSprite141(&p.frame, Point2D{x, y}, Point2D{440.0f, 436.0f});
  SetupSheetSprite142(&p.boxes[0], Point2D{x + 18.0f, y + 18.0f}, Point2D{182.0f, 48.0f});
  SetupSheetSprite142(&p.boxes[1], Point2D{x + 18.0f, y + 72.0f}, Point2D{182.0f, 130.0f});
  const int32_t labels[3] = {288, 156, 157};
  for (int32_t i = 0; i < 3; ++i) {
    // The labels stand at y + 29, 67 and 105, 38 apart. The separators at y + 62 and 100 keep the
    // same step, so each falls just above the next label.
    LayoutPanelText(&p.labels[i], x + 27.0f, y + 29.0f + 38.0f * static_cast<float>(i), GetSystemText(labels[i]),
                    PanelText(22.0f, 7, 88.0f));
  }
  PlacePanelSeparator(&p.separators[0], Point2D{x + 24.0f, y + 62.0f}, 170.0f);
  PlacePanelSeparator(&p.separators[1], Point2D{x + 24.0f, y + 100.0f}, 170.0f);
  SetupSheetSprite142(&p.boxes[2], Point2D{x + 36.0f, y + 214.0f}, Point2D{368.0f, 64.0f});
  SetupSheetSprite142(&p.boxes[3], Point2D{x + 36.0f, y + 290.0f}, Point2D{368.0f, 110.0f});
  LayoutPanelText(&p.labels[3], x + 45.0f, y + 222.0f, GetSystemText(158), PanelText(22.0f, 7, 44.0f));
  // The queue order matters: the transform goes in first, then the panel's primitives, then `pop`
  // with its enable at 0, so that the slide and fade are in force for the panel and not for what
  // is queued later.
  PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
  PushDrawEntry(&detail->pop, &detail->pop + 1, kDrawLayerAll);
}

// ------------------------------------------------------------ the ability window ---

void DrawAnimalAbilityFrame(AnimalAbilityPrims* prims) {
  if (prims == nullptr) return;
  // Frame and panel share the centre (640, 360): the frame spans 364 to 916 across and 205 to 515
  // down, and the panel lies 36 inside it on each side.
  SetupSheetSprite141(&prims->frame, Point2D{364.0f, 205.0f}, Point2D{552.0f, 310.0f});
  SetupSheetSprite142(&prims->panel, Point2D{400.0f, 241.0f}, Point2D{480.0f, 238.0f});
  for (int32_t i = 0; i < 3; ++i) {
    // The lines fall at 297, 355 and 413, each 40 below the start of a row (257, 315, 373).
    PlacePanelSeparator(&prims->separators[i], Point2D{412.0f, 297.0f + 58.0f * static_cast<float>(i)}, 456.0f);
  }
  // The rows stay empty: nothing names an animal's abilities here yet.
  for (int32_t i = 0; i < kAnimalAbilitySlots; ++i) {
    LayoutPanelText(&prims->rows[i], 420.0f, 257.0f + 58.0f * static_cast<float>(i), "", PanelText(22.0f, 1, 286.0f));
    prims->rows[i].SetHidden(true);
  }
}

bool COwnAnimalAbilityInfoWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  // No press is taken while the window is still opening or closing, so it cannot be closed twice
  // by one quick double press.
  if (pads == nullptr || IsInTransition()) return false;
  const uint32_t pressed = Pressed(pad);
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kUiSeCancel);
    // `closeAll` is left as the opener set it, which is 0, so the callback closes just this window
    // and returns to the list.
    CallWindowCallback(this);
    return true;
  }
  if ((pressed & kInfoMenuLeaveButton) != 0 && closeGuard == 0) {
    // Has to be set before the callback runs, because OnAnimalAbilityClosed reads it to tell
    // leaving the menu from going back one step.
    closeAll = 1;
    PlayUiSe(kUiSeCancel);
    CallWindowCallback(this);
    return true;
  }
  return false;
}

void COwnAnimalAbilityInfoWin::OnMessageState(int32_t show, int32_t immediate) {
  if (show != 0) {
    SetCurFrameMessageOwner(kHelpAbilityWindow, immediate != 0);
  } else {
    ReleaseCurFrameMessage(immediate != 0);
  }
}

void COwnAnimalAbilityInfoWin::Prepare() { DrawAnimalAbilityFrame(&prims); }

void COwnAnimalAbilityInfoWin::QueueContents() { PushDrawEntry(&prims.frame, &prims + 1, kDrawLayerAll); }

// ---------------------------------------------------------------- the list window ---

void COwnAnimalListWin::OnOpen() {
  ListCtrlSetup(&list, kOwnedAnimalCapacity);
  list.compare = CompareOwnedAnimals;
  for (COwnAnimalListLineEquip& line : lines) ListAddElement(&list, &line);
  list.header = &header;
  list.SetPosition(kListX, kListY);
  // The assignment resets the whole panel, state and counter included, so the position has to be
  // set after it.
  detail = COwnAnimalInfoDetail{};
  detail.x = kDetailX;
  detail.y = kDetailY;
  currentAnimal = -1;
  abilityWin.RestartFromIdle();
  // The ability window reports back through this callback; without it a cancel there would not
  // give the focus back to the list.
  SetWindowCallback(&abilityWin, this, OnAnimalAbilityClosed);
}

OwnedAnimalEntry* COwnAnimalListWin::CurrentEntry() const {
  // Callers have to test for null, as the list may have no current record.
  return static_cast<OwnedAnimalEntry*>(ListCurrentRecord(&list));
}

void COwnAnimalListWin::ClearCurrentNew() {
  if (OwnedAnimalEntry* entry = CurrentEntry()) entry->flags = static_cast<uint16_t>(entry->flags & ~kOwnedAnimalNew);
}

void COwnAnimalListWin::AfterUpdate() {
  // Lines compare their animal with `list.mount` when they take their data, so it is refreshed
  // before the list is updated.
  list.mount = GetPadMountedAnimal(pad);
  ListCtrlUpdate(&list);
  detail.Update();
  const OwnedAnimalEntry* entry = CurrentEntry();
  // Read after the list update, so that it follows the entry the cursor ends up on; -1 stands for
  // no entry or an invalid index.
  currentAnimal = entry != nullptr && IsAnimalIndex(entry->animal) ? entry->animal : -1;
}

void COwnAnimalListWin::Prepare() { detail.Draw(); }

void COwnAnimalListWin::QueueContents() { ListCtrlDraw(&list); }

void COwnAnimalListWin::OnMessageState(int32_t show, int32_t immediate) {
  if (show == 0) {
    ReleaseCurFrameMessage(immediate != 0);
    return;
  }
  const OwnedAnimalEntry* entry = CurrentEntry();
  const int32_t owner = entry != nullptr && HasAnimalAbilities(*entry) ? kHelpAbilities : kHelpNoAbilities;
  // Input calls this on each frame it handles. The comparison keeps a message that is already up
  // from being set again, and changes it only when the cursor goes between entries with and
  // without abilities.
  if (GetCurFrameMessageOwner() != owner) SetCurFrameMessageOwner(owner, immediate != 0);
}

bool COwnAnimalListWin::Input() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || !IsPad(pad) || IsInTransition()) return false;
  // Remembered before the cursor moves: an entry loses its "new" mark when the cursor leaves it,
  // not when it arrives, so the mark can still be seen while the entry is selected.
  OwnedAnimalEntry* before = CurrentEntry();
  HandleListCursorInput(&list, pad);
  if (before != nullptr && CurrentEntry() != before) {
    before->flags = static_cast<uint16_t>(before->flags & ~kOwnedAnimalNew);
  }
  // Comes after the cursor move, so the help text fits the entry now selected.
  OnMessageState(1, 1);
  const uint32_t pressed = Pressed(pad);
  if ((pressed & kInfoMenuLeaveButton) != 0) {
    // While closing is guarded, the press is swallowed: it counts as handled, but nothing closes
    // and no sound plays.
    if (closeGuard != 0) return true;
    PlayUiSe(kUiSeCancel);
    closeAll = 1;
    // Closing also counts as leaving the entry. The mark is cleared before the callback, which
    // hands control to the page.
    ClearCurrentNew();
    CallWindowCallback(this);
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kUiSeCancel);
    ClearCurrentNew();
    CallWindowCallback(this);
    return true;
  }
  OwnedAnimalEntry* entry = CurrentEntry();
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    // Riding another animal is not decided here: a decide on an entry
    // changes nothing.
    const int32_t officer = GetBattleOfficerId(pad);
    const bool hasRecord =
        officer >= 0 && GetGrowthRecord(static_cast<const GrowthTable*>(GetGrowthTable()), officer) != nullptr;
    // The refused sound means there is no entry or the officer has no growth record; otherwise the
    // press passes silently.
    if (entry == nullptr || !hasRecord) PlayUiSe(kUiSeRefused);
    return true;
  }
  if ((pressed & kAbilityButton) != 0) {
    if (entry == nullptr || !HasAnimalAbilities(*entry)) {
      PlayUiSe(kUiSeRefused);
      return true;
    }
    PlayUiSe(kUiSeDecide);
    // The list gives up the focus before the ability window takes it, so the two do not hold it
    // together.
    SetFocusWindow(false);
    // The panel dims behind the ability window, and OnAnimalAbilityClosed brightens it again. The
    // counter has to restart with the state, or the fade would begin partway.
    detail.state = kAnimalDetailDimming;
    detail.counter = 0;
    abilityWin.pad = pad;
    // Cleared on each opening: a 1 left from an earlier visit would make a plain cancel close the
    // whole page.
    abilityWin.closeAll = 0;
    abilityWin.SetFocusWindow(true);
    abilityWin.OnOpen();
    OpenPartWindow(&abilityWin, kListMotion, false);
    abilityWin.animal = IsAnimalIndex(entry->animal) ? entry->animal : -1;
    abilityWin.OnMessageState(1, 0);
    return true;
  }
  if ((pressed & kNoticeButton) != 0 && entry != nullptr) {
    PlayUiSe(kUiSeRefused);
    OpenFrameMessage(GetSystemText(kNoticeText), 0, 0, nullptr);
    // The notice reports to a callback that does nothing, so the list takes no action on it.
    SetCurFrameMessageCallback(this, NoMessageCallback);
    return true;
  }
  // Also true when no button was pressed, unlike the ability window's Input, which then returns
  // false.
  return true;
}

void OnAnimalAbilityClosed(void* object) {
  auto* self = static_cast<COwnAnimalListWin*>(object);
  if (self == nullptr) return;
  COwnAnimalAbilityInfoWin& ability = self->abilityWin;
  ability.SetFocusWindow(false);
  // When the whole menu is left, the ability window is not closed here. The flag is passed on to
  // the list window and its own callback runs, which leads on to OnAnimalListClosed.
  if (ability.closeAll != 0) {
    ability.OnMessageState(0, 0);
    self->closeAll = 1;
    CallWindowCallback(self);
    return;
  }
  ClosePartWindow(&ability, kListCloseMotion, false);
  // Going back one step undoes what opening did: the panel brightens, the list regains the focus
  // and its help text replaces that of the ability window.
  self->detail.state = kAnimalDetailBrightening;
  self->detail.counter = 0;
  self->SetFocusWindow(true);
  self->OnMessageState(1, 0);
}

void OnAnimalListClosed(void* object) {
  auto* page = static_cast<COwnAnimalEquipWin*>(object);
  if (page == nullptr) return;
  // Copied only when set, so the page's owner can tell leaving the menu from a plain cancel when
  // its callback runs.
  if (page->listWin.closeAll != 0) page->closeAll = 1;
  // Set before the page's callback. If that callback calls Open with 0, the page is already
  // closing and its timer is not started again, but the windows are still closed.
  page->menuState = kSubMenuClosing;
  page->timer = 0;
  CallWindowCallback(page);
}

// ------------------------------------------------------------------- the page ---

void COwnAnimalEquipWin::SetUp() {
  menuState = kSubMenuClosed;
  timer = 0;
  // The list is built once: the window stays idle until its first set-up.
  listWin.RestartFromIdle();
  // Open does not set this callback, so it stays in force each time the page is opened again.
  SetWindowCallback(&listWin, this, OnAnimalListClosed);
}

void COwnAnimalEquipWin::Update() {
  const int32_t ticks = GetStepTicks();
  auto elapse = [&](int32_t length, int32_t nextState) {
    // Works like the panel's timer: the state changes once the ticks reach the length, and any
    // ticks over are dropped.
    timer += ticks;
    if (timer >= length) {
      menuState = nextState;
      timer = 0;
    }
  };
  switch (menuState) {
    case kSubMenuOpening:
      elapse(kUiOpenTicks, kSubMenuOpen);
      break;
    case kSubMenuClosing:
      elapse(kUiCloseTicks, kSubMenuClosed);
      break;
    case kAnimalPageSuspending:
      elapse(kUiOpenTicks, kAnimalPageSuspended);
      break;
    case kAnimalPageResuming:
      elapse(kUiCloseTicks, kAnimalPageSuspended);
      break;
    default:
      break;
  }
  // The officer command steps and draws only the page: its windows are
  // the page's to run.
  listWin.Update();
  listWin.abilityWin.Update();
}

void COwnAnimalEquipWin::Draw() {
  listWin.Draw();
  // Drawn after the list window, so that it is queued on top of it.
  listWin.abilityWin.Draw();
}

void COwnAnimalEquipWin::Open(int32_t open, int32_t immediate, int32_t message) {
  if (open != 0) {
    // A page that is already opening or open keeps its state and timer, so a repeated call does
    // not restart the transition. The list window and panel below are set again in any case.
    if (menuState != kSubMenuOpening && menuState != kSubMenuOpen) {
      menuState = immediate != 0 ? kSubMenuOpen : kSubMenuOpening;
      timer = 0;
    }
    listWin.SetFocusWindow(true);
    OpenPartWindow(&listWin, kListMotion, immediate != 0);
    listWin.detail.state = immediate != 0 ? kAnimalDetailOpen : kAnimalDetailOpening;
    listWin.detail.counter = 0;
    // Cleared along with the page's own flag, so that a leave from the last visit is not taken for
    // one in this visit.
    listWin.closeAll = 0;
    // The page's pad is handed down here, and the list window passes it on to the ability window,
    // so a change of `pad` takes effect at the next opening.
    listWin.pad = pad;
    if (GetPadMountedAnimal(pad) >= 0) listWin.list.needsLayout = 1;
    closeAll = 0;
    SetScreenGuide(0, immediate, IsPad(pad) ? pad : -1);
  } else {
    // OnAnimalListClosed may already have set the closing state; its timer then runs on
    // undisturbed.
    if (menuState != kSubMenuClosed && menuState != kSubMenuClosing) {
      menuState = immediate != 0 ? kSubMenuClosed : kSubMenuClosing;
      timer = 0;
    }
    // The ability window goes with the page: leaving the whole menu from
    // it leaves it up, and the next opening would find it there.
    COwnAnimalAbilityInfoWin& ability = listWin.abilityWin;
    if (IsPartWindowShown(&ability)) {
      ability.SetFocusWindow(false);
      if (immediate != 0) {
        // An immediate close hides the window at once, without the closing motion.
        SetPartWindowShown(&ability, false);
      } else {
        ClosePartWindow(&ability, kListCloseMotion, false);
      }
    }
    // The panel follows the list window: its state changes only if that window is still shown, so
    // closing twice does not make a closed panel play its closing again.
    if (IsPartWindowShown(&listWin)) {
      listWin.SetFocusWindow(false);
      if (immediate != 0) {
        SetPartWindowShown(&listWin, false);
      } else {
        ClosePartWindow(&listWin, kListCloseMotion, false);
      }
      listWin.detail.state = immediate != 0 ? kAnimalDetailClosed : kAnimalDetailClosing;
      listWin.detail.counter = 0;
    }
  }
  // With `message` 0 the help text is left as it is, for callers that look after it themselves.
  if (message != 0) OnMessageState(open, immediate);
}

// Non-zero `dim` suspends the page and zero resumes it. Each direction returns early if its state
// is already reached or under way, so a call repeated every frame does not keep setting the timer
// back to 0.
void COwnAnimalEquipWin::Reset(int32_t dim, int32_t immediate) {
  if (dim != 0) {
    if (menuState == kAnimalPageSuspending || menuState == kAnimalPageSuspended) return;
    menuState = immediate != 0 ? kAnimalPageSuspended : kAnimalPageSuspending;
  } else {
    if (menuState == kSubMenuOpen || menuState == kAnimalPageResuming) return;
    menuState = immediate != 0 ? kSubMenuOpen : kAnimalPageResuming;
  }
  timer = 0;
}
