#pragma once
// The notice queue of the banners (CNoticeWin): adding a notice, showing
// the head (its text, icon and sound), dropping it when its time is over,
// the battle's reset, and the per-view calls the HUD table's owner makes
// each frame.
//
// Sections: services, queue operations, per-view calls, text composition.
//
// Notices show strictly in the order they were added; no kind goes first.

#include <cstdint>

#include "game/battle/hud/notice_win.h"

// ----------------------------------------------------------------- services ---

// Plays sound effect `id` once at volume 1.0 through the sound effect
// manager (nothing while there is none).
void PlayNoticeSe(int32_t id);

// What the banners ask of other parts of the game. The shell installs the
// set once at start-up and removes it at shutdown; tests install fakes
// through ScopedServices (tests/support/scoped_services.h).
struct NoticeServices {
  // Lays the framed icon of row `row` (0..103) of the icon-plate table into
  // `plate` at (x, y) and shows it. Production: the in-battle info menu's
  // DrawRowIconPlate; until it is installed the icon stays hidden.
  void (*drawRowIconPlate)(NoticeIconPlate* plate, float x, float y, int32_t row) =
      [](NoticeIconPlate*, float, float, int32_t) {};
  // Plays sound effect `id` once at full volume. Production: PlayNoticeSe,
  // which is already the default.
  void (*playSe)(int32_t id) = PlayNoticeSe;
};

const NoticeServices& GetNoticeServices();
// Null puts the defaults back.
void InstallNoticeServices(const NoticeServices* services);

// --------------------------------------------------------- queue operations ---

// Rows of the system text table the notices read.
inline constexpr int32_t kNoticeWeaponLabelRow = 1072;
inline constexpr int32_t kNoticeOfficerNewsRow = 1039;
inline constexpr int32_t kNoticeNoOfficerRow = 335;
inline constexpr int32_t kNoticeTechniqueRow = 1013;
inline constexpr int32_t kNoticeMessageARow = 1119;
inline constexpr int32_t kNoticeMessageBRow = 1120;
// Icon rows of the icon-plate table.
inline constexpr int32_t kNoticeIconRows = 104;
// Sound-effect ids below this are played.
inline constexpr int32_t kNoticeSoundLimit = 7560;

// Writes `notice` into the first free slot; when that is slot 0 (the queue
// was empty) it is shown at once. False, nothing changed, when all 20 slots
// are taken, for a null window or a kind outside 0..6. The entry's extra
// word is always stored as 0.
bool PushNotice(CNoticeWin* window, const NoticeSlot& notice);
// A technique notice of icon row `value`: {4, value, 0, no sound}.
bool AddNotice(CNoticeWin* window, int32_t value);
// Composes and starts the head notice: clears the banner, and when slot 0
// holds a notice lays out its text and icon, plays its sound and starts
// its 150 frames.
void ShowHead(CNoticeWin* window);
// Slots 1..19 move down one, slot 19 becomes free, nothing on show, the
// plate hidden and the text lines empty.
void PopHead(CNoticeWin* window);
// The once-a-frame step: the notice on show falls by `ticks` (not below 0);
// when it ends the head is dropped; then a waiting head is shown.
void StepNoticeQueue(CNoticeWin* window, int32_t ticks);

// ------------------------------------------------------------ per-view calls ---
// Each does nothing for a null window (a view without a banner).

inline constexpr int32_t kNoticeViews = 2;

// Every slot free and nothing on show.
void ResetNoticeQueue(CNoticeWin* window);
// The battle's reset of both views' banners.
void ResetNoticeQueues(CNoticeWin* const (&windows)[kNoticeViews]);
void UpdateNoticeWin(CNoticeWin* window);
void DrawNoticeWin(CNoticeWin* window);
void DrawNoticeWinLate(CNoticeWin* window);

// -------------------------------------------------------- text composition ---

// The text a notice of `kind` with subject `value` shows, into `buffer`
// (always terminated); false for the kinds that show none (1, and kinds
// outside 0..6).
bool ComposeNoticeText(int32_t kind, int32_t value, char* buffer, uint32_t size);
// Formats a text row that takes one text argument. The row is used as a
// format only when its conversions are "%%" and at most one "%s" (with
// flags, width or precision); any other row is copied as it stands, so a
// row never reads an argument that was not passed.
void FormatRowWithText(const char* row, const char* text, char* buffer, uint32_t size);
