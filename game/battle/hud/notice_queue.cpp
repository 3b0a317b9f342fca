/*
 * Runs the banner's queue as a packed array in which slot 0 is the notice on show and framesLeft
 * its countdown. PushNotice fills the first free slot and starts the notice at once when that is
 * slot 0. From then on StepNoticeQueue lowers framesLeft, has PopHead shift the slots down when it
 * reaches 0, and calls ShowHead for the next one. ShowHead composes the text, lays it into the
 * window's primitives, and asks the installed services for the icon and the sound.
 */
#include "game/battle/hud/notice_queue.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "engine/core/services_slot.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_layout.h"
#include "sound/managers/se_manager.h"

// Sections: services, text composition, laying out, queue operations,
// per-view calls.

// ----------------------------------------------------------------- services ---

namespace {
ServicesSlot<NoticeServices> g_services;
}  // namespace

void PlayNoticeSe(int32_t id) { PlaySe(id, nullptr, 0, 1.0f, 0.0f, 0.0f); }

const NoticeServices& GetNoticeServices() { return g_services.Get(); }

void InstallNoticeServices(const NoticeServices* services) { g_services.Install(services); }

// -------------------------------------------------------- text composition ---

namespace {

constexpr int32_t kOfficerLast = 2102;
constexpr int32_t kWeaponLast = 4943;

// Whether `row` may be handed to the formatter with one text argument:
// every conversion is "%%" or the one "%s", with only flags, a width and a
// precision between.
bool TakesOneText(const char* row) {
  int32_t texts = 0;
  for (const char* p = row; *p != '\0'; ++p) {
    if (*p != '%') continue;
    const char* q = p + 1;
    if (*q == '%') {
      p = q;
      continue;
    }
    while (*q == '-' || *q == '+' || *q == '0' || *q == ' ' || *q == '#' || *q == '=') ++q;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q == '.') {
      ++q;
      while (*q >= '0' && *q <= '9') ++q;
    }
    // A '*' width, a length letter, %d and a lone '%' at the end of the row all stop on something
    // other than 's' and fail here. "%-8s 5%%" passes with texts at 1; "%s %s" fails when texts
    // reaches 2.
    if (*q != 's' || ++texts > 1) return false;
    p = q;
  }
  return true;
}

}  // namespace

void FormatRowWithText(const char* row, const char* text, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  if (row == nullptr) row = "";
  if (text == nullptr) text = "";
  // A row without any %s also passes, and the text is then ignored. A refused row such as "%d%%"
  // comes out with its percent signs unchanged.
  if (TakesOneText(row)) {
    FormatText(buffer, size, row, text);
  } else {
    FormatText(buffer, size, "%s", row);
  }
}

bool ComposeNoticeText(int32_t kind, int32_t value, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  switch (kind) {
    case NOTICE_KIND_WEAPON: {
      const char* label = GetSystemText(kNoticeWeaponLabelRow);
      const WeaponRecord* weapon =
          value >= 0 && value <= kWeaponLast ? GetWeaponRecord(GetWeaponTable(), value) : nullptr;
      if (IsWeaponValid(weapon)) {
        // The weapon's name on a line of its own, in colour 1.
        FormatText(buffer, size, "%s\n\033C1%s\033R", label, GetWeaponName(weapon->index));
      } else {
        FormatText(buffer, size, "%s", label);
      }
      return true;
    }
    // True with an empty text, so ShowHead still uncovers the plate. The sound-only kind falls to
    // the default instead, and its plate stays hidden.
    case NOTICE_KIND_EMPTY:
      return true;
    // A value outside 0..2102 puts the no-officer row in the name's place, so the sentence still
    // gets its argument.
    case NOTICE_KIND_OFFICER: {
      const char* name =
          value >= 0 && value <= kOfficerLast ? GetOfficerNameAlt(value) : GetSystemText(kNoticeNoOfficerRow);
      FormatRowWithText(GetSystemText(kNoticeOfficerNewsRow), name, buffer, size);
      return true;
    }
    case NOTICE_KIND_TECHNIQUE:
      FormatText(buffer, size, "%s", GetSystemText(kNoticeTechniqueRow));
      return true;
    case NOTICE_KIND_MESSAGE_A:
      FormatText(buffer, size, "%s", GetSystemText(kNoticeMessageARow));
      return true;
    case NOTICE_KIND_MESSAGE_B:
      FormatText(buffer, size, "%s", GetSystemText(kNoticeMessageBRow));
      return true;
    default:
      return false;
  }
}

// --------------------------------------------------------------- laying out ---

namespace {

constexpr TextPoint kNoticeGlyph{22.0f, 22.0f};
constexpr TextPoint kNoticeTextAt{115.0f, 144.0f};
constexpr float kNoticeLineSpacing = 3.0f;
constexpr int32_t kNoticeTextColour = 1;
constexpr int32_t kNoticeShadowColour = 14;
constexpr uint32_t kNoticeTextBytes = 512;
// The technique icon sits centred under a box at least this wide.
constexpr float kNoticeIconBoxMinWidth = 194.0f;
constexpr float kNoticeIconY = 172.0f;

// Example: a text 100 wide counts as 194, giving (194 + 92 - 174) / 2 + 69 = 125; a text 300 wide
// gives 178.
float TechniqueIconX(float textWidth) {
  const float width = std::max(textWidth, kNoticeIconBoxMinWidth);
  return ((width + 92.0f) - 174.0f) * 0.5f + 69.0f;
}

// The shared text style, or `local` while there is no font (nothing can
// show then, but the layout still runs).
TextLayoutContext* NoticeTextStyle(TextLayoutContext* local) {
  FontSystem* font = GetFontSystem();
  TextLayoutContext* context = font != nullptr ? &font->context : local;
  SetTextStyle(context, kNoticeTextAt, kNoticeGlyph, kNoticeTextColour, 0, kNoticeShadowColour);
  context->lineSpacing = kNoticeLineSpacing;
  return context;
}

// Every text line filled with the empty text, so no glyph of an earlier
// notice stays.
void ClearTextLines(CNoticeWin* window, TextLayoutContext* context) {
  for (CPrimSprt(&line)[kNoticeLineGlyphs] : window->lines) {
    SetStringToPrims(context, &line[0], "", kNoticeLineGlyphs, true, 0.0f);
  }
}

void HideIconPlate(CNoticeWin* window) { HideIconGroup(&window->iconPlate); }

// Nothing on show: the countdown 0, the plate hidden, the text lines empty.
void ClearBanner(CNoticeWin* window, TextLayoutContext* context) {
  window->framesLeft = 0;
  window->plate.SetHidden(true);
  ClearTextLines(window, context);
}

}  // namespace

// --------------------------------------------------------- queue operations ---

bool PushNotice(CNoticeWin* window, const NoticeSlot& notice) {
  // Refusing -1 here matters: a stored free entry would be a gap in the packed queue.
  if (window == nullptr || notice.kind < 0 || notice.kind > kNoticeKindLast) return false;
  for (int32_t i = 0; i < kNoticeSlots; ++i) {
    // PopHead closes the gap at the front, so the first free slot is also the tail, which keeps
    // the order of arrival.
    if (window->slots[i].kind != NOTICE_KIND_FREE) continue;
    window->slots[i] = NoticeSlot{notice.kind, notice.value, 0, notice.sound};
    if (i == 0) ShowHead(window);
    return true;
  }
  return false;
}

bool AddNotice(CNoticeWin* window, int32_t value) {
  return PushNotice(window, NoticeSlot{NOTICE_KIND_TECHNIQUE, value, 0, -1});
}

// Starts the head from the beginning on each call, sound included, so it must run once per notice.
void ShowHead(CNoticeWin* window) {
  if (window == nullptr) return;
  TextLayoutContext local{};
  TextLayoutContext* context = NoticeTextStyle(&local);
  // Done before the free test, so a call on an empty queue blanks the banner.
  ClearBanner(window, context);
  HideIconPlate(window);
  const NoticeSlot& head = window->slots[0];
  if (head.kind == NOTICE_KIND_FREE) return;

  char text[kNoticeTextBytes];
  if (ComposeNoticeText(head.kind, head.value, text, sizeof(text))) {
    TextSize size{0.0f, 0.0f};
    MeasureText(text, kNoticeGlyph, kNoticeLineSpacing, kTextMeasureLimit, &size);
    // Sets the style again because the clearing calls received the same context through a writable
    // pointer.
    context = NoticeTextStyle(&local);
    SetStringToPrims(context, &window->lines[0][0], text, kNoticeLineGlyphs, true, 0.0f);
    window->plate.SetHidden(false);
    // An icon row outside 0..103 leaves the text alone on the plate, with the icon hidden by the
    // call above.
    if (head.kind == NOTICE_KIND_TECHNIQUE && head.value >= 0 && head.value < kNoticeIconRows) {
      GetNoticeServices().drawRowIconPlate(&window->iconPlate, TechniqueIconX(size.width), kNoticeIconY,
                                           head.value);
    }
  }
  if (head.sound >= 0 && head.sound < kNoticeSoundLimit) GetNoticeServices().playSe(head.sound);
  // Must follow ClearBanner, which zeroes it. A sound-only notice also takes its full 150 frames,
  // which holds back the ones behind it.
  window->framesLeft = kNoticeShowFrames;
}

void PopHead(CNoticeWin* window) {
  if (window == nullptr) return;
  std::copy(window->slots + 1, window->slots + kNoticeSlots, window->slots);
  window->slots[kNoticeSlots - 1] = NoticeSlot{};
  TextLayoutContext local{};
  ClearBanner(window, NoticeTextStyle(&local));
}

void StepNoticeQueue(CNoticeWin* window, int32_t ticks) {
  if (window == nullptr) return;
  if (window->framesLeft != 0) {
    const uint32_t step = ticks > 0 ? static_cast<uint32_t>(ticks) : 0u;
    // The comparison keeps the unsigned subtraction from wrapping: 2 frames left and 3 ticks give
    // 0, and the spare tick is not taken from the next notice.
    window->framesLeft = step >= window->framesLeft ? 0u : window->framesLeft - step;
    if (window->framesLeft != 0) return;
    PopHead(window);
  }
  // Reached after a pop and also when nothing was counting down, so a waiting head starts in this
  // same step with its full time.
  if (window->slots[0].kind != NOTICE_KIND_FREE) ShowHead(window);
}

// ------------------------------------------------------------ per-view calls ---

void ResetNoticeQueue(CNoticeWin* window) {
  if (window == nullptr) return;
  for (NoticeSlot& slot : window->slots) slot = NoticeSlot{};
  // The primitives keep their old contents: a free slot 0 stops the banner's Draw, and the next
  // ShowHead clears them.
  window->framesLeft = 0;
}

void ResetNoticeQueues(CNoticeWin* const (&windows)[kNoticeViews]) {
  for (CNoticeWin* window : windows) ResetNoticeQueue(window);
}

void UpdateNoticeWin(CNoticeWin* window) {
  if (window != nullptr) window->Update();
}

void DrawNoticeWin(CNoticeWin* window) {
  if (window != nullptr) window->Draw();
}

void DrawNoticeWinLate(CNoticeWin* window) {
  if (window != nullptr) window->DrawLate();
}
