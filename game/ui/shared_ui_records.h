#pragma once
// The shared UI records that every screen draws over itself: the screen
// fade, the guide bar, the screen guide and the system message window.
// Each is created by the start-up chain and released at shutdown; a getter
// returns null while its record does not exist, and every operation on an
// absent record does nothing.
//
// Sections: the screen fade, the guide bar, the screen guide, the system
// message window.
//
// Updated only by the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/ui_state.h"

// --------------------------------------------------------- the screen fade ---
// Two full-screen black sprites over everything the screen draws: the fade
// to black and back between screens, and the half-dark dim behind a modal
// display (a save in progress). The frame steps the record once a step and
// its draw step queues the sprites after the screen's windows.

inline constexpr int32_t kFadeIn = 0;   // from black
inline constexpr int32_t kFadeOut = 1;  // to black (any non-zero direction)
// The direction a record has before its first fade.
inline constexpr int32_t kFadeUnstarted = 2;

// The dim modes (busySignKind).
inline constexpr int32_t kDimNone = 0;
inline constexpr int32_t kDimIn = 1;
inline constexpr int32_t kDimOut = 2;
inline constexpr int32_t kDimmed = 3;
// The alpha of the full dim and of full black.
inline constexpr int32_t kDimAlpha = 128;
inline constexpr int32_t kFadeAlpha = 255;

struct ScreenFade {
  // Both sprites untextured over (0, 0)-(1280, 720), drawn whatever the
  // depth, transparent black until the first draw.
  ScreenFade();

  CPrimSprt fadeSprite;
  CPrimSprt dimSprite;
  int32_t direction = kFadeUnstarted;
  int32_t remaining = 0;  // ticks left
  int32_t total = 1;      // at least 1
  uint8_t active = 0;     // the fade draws (fading, or black after a fade-out)
  uint8_t fadeQueued = 0;
  uint8_t dimQueued = 0;
  // The dim: its mode (kDim...), the ticks it takes and the ticks it has run.
  // A silent save sets mode 3 (dimmed at once) with both counters 0.
  int32_t busySignKind = kDimNone;
  int32_t busyCounterA = 0;
  int32_t busyCounterB = 0;

  bool IsRunning() const { return active != 0 && remaining > 0; }
  // Fading, or black after a finished fade-out.
  bool Shows() const { return active != 0 && (remaining > 0 || direction != kFadeIn); }
  // Starts a fade of `ticks` ticks and ends the dim; with 0 ticks a fade-in
  // is over at once (nothing drawn) and a fade-out is black at once.
  void Start(int32_t direction, int32_t ticks);
};

// Makes the one fade (direction 2, nothing running, both sprites set up);
// nothing when it exists already.
bool CreateScreenFade();
// Frees the fade; GetScreenFade is null afterwards.
void DestroyScreenFade();
ScreenFade* GetScreenFade();

// Once a frame with the frame's `ticks`: the dim runs in or out, then the
// fade's ticks run down (stopping at 0); a fade-in that ends is no longer
// active. Nothing without the fade.
void StepScreenFade(int32_t ticks);

// A fade over seconds x 60 ticks (truncated): from black for direction
// kFadeIn, to black for any other direction. It ends the dim.
void StartScreenFade(int32_t direction, float seconds);
// A fade to black over seconds x 60 ticks; 0 seconds leaves the screen
// black at once.
void SetFadeOut(float seconds);
// A fade from black; 0 seconds ends every fade at once.
void SetFadeIn(float seconds);
// No fade ticks remain (also without the fade).
bool IsFadeDone();
// Sets both alphas of the fade and queues the dim, then the fade,
// each as its own entry on the layer override (else -1); a full list drops
// them. Nothing without the fade.
void DrawScreenFade();

// ------------------------------------------------------------ the guide bar ---
// The guide bar: one line of help text at the bottom right of the screen,
// on a stretched plate that slides in from the right while it opens and
// out while it closes. It names what the screen's message owner does: the
// frame's message functions give it the owner's text and open or close it,
// and the frame steps its counter.

// The help text rows the bar can show.
inline constexpr int32_t kGuideBarTextRows = 512;

struct GuideBar {
  int32_t state = kUiHidden;
  int32_t ownerId = -1;  // the help text row shown
  int32_t counter = 0;
  // Queued as one range: the slide, the plate, the text, and the transform
  // that ends the slide.
  CPrimVSTrans2D transform;
  CPrimStretch3 plate;
  CPrimFont text;
  CPrimVSTrans2D closing;
};

// Makes the one guide bar, hidden; nothing when it exists already.
bool CreateGuideBar();
// Frees the bar; GetGuideBar is null afterwards.
void DestroyGuideBar();
GuideBar* GetGuideBar();

// Shows `id` in the panel: counter 0, shown at once when immediate, else
// opening unless shown already.
void ShowGuideBar(int32_t id, bool immediate);
// Starts closing unless hidden or closing (counter 0).
void CloseGuideBar();
// The glyph width and the measured width of a bar's text: glyph size 22,
// the width narrowed so that a text wider than 1024 units fits 1024.
struct GuideBarFit {
  float glyphWidth;
  float width;
};
GuideBarFit FitGuideBarText(const char* text);
// The slide for the bar's state, `text` laid out to end at x = 1180 and the
// plate under it (DrawGuideBar without the queuing).
void LayOutGuideBar(GuideBar* bar, const char* text);
// Each frame from the screen's draw step; nothing while hidden. Lays the
// owner's help text out at glyph size 22, narrowed to fit 1024 units when
// wider, ending at x = 1180 on a plate that runs from 100 units past its
// end (160 before its start) to the right edge, and queues the bar on the
// layer override, else -1.
void DrawGuideBar();

// --------------------------------------------------------- the screen guide ---
// The panel that pictures the running screen's controls: a plate, the
// entry's picture loaded into texture slot 0, a pulsing mark over it and
// a mark for the pad type in use.

inline constexpr int32_t kScreenGuideEntryCount = 587;
// The texture slot the guide's picture is loaded into.
inline constexpr int32_t kScreenGuideSlot = 0;

// The panel's sprites, queued as one range.
enum SCREEN_GUIDE_SPRITE : int32_t {
  SCREEN_GUIDE_PLATE = 0,
  SCREEN_GUIDE_UNUSED = 1,  // always hidden
  SCREEN_GUIDE_PICTURE = 2,
  SCREEN_GUIDE_MARK = 3,
  SCREEN_GUIDE_SPARE_FIRST = 4,  // seven, always hidden
  SCREEN_GUIDE_PAD_TYPE = 11,
  SCREEN_GUIDE_SPRITES = 12,
};
// The game-mode flags under which the pad-type mark shows: the first set,
// the second clear.
inline constexpr uint32_t kGuidePadMarkModeFlag = 0x1;
inline constexpr uint32_t kGuidePadMarkBlockFlag = 0x800000;

struct ScreenGuide {
  // The sprites built, the unused and spare ones hidden.
  ScreenGuide();

  int32_t state = kUiHidden;
  int32_t counter = 0;  // ticks in the opening or closing state
  int32_t entry = -1;   // 0..586, -1 none
  // The entry's picture is not in slot 0 yet: set again whenever the guide
  // asks for a picture and after every close.
  uint8_t waiting = 1;
  // The pad mode: 0 or 1 picks the pad-type mark, any other value hides it.
  int32_t storedValue = -1;
  int32_t spare = 0;
  // The pulsing mark and which of its two images.
  uint8_t markOn = 0;
  uint8_t markVariant = 0;
  float pulsePhase = 0.0f;  // ticks, kept within one 120-tick pulse
  uint8_t plateHidden = 0;
  uint8_t spareByte = 1;
  // Draws for which the mark shows its alternative image instead.
  int32_t countdown = 0;
  CPrimSprt sprites[SCREEN_GUIDE_SPRITES];
  // An entry's picture waits for background reader 0 to become free.
  uint8_t pending = 0;
  int32_t spareTail = -1;
};

// Makes the one screen guide, hidden with no entry; nothing when it exists
// already.
bool CreateScreenGuide();
// Frees the guide; GetScreenGuide is null afterwards.
void DestroyScreenGuide();
ScreenGuide* GetScreenGuide();
// Every field back to its value after creation; the sprites stay.
void ResetScreenGuide();

// Shows guide entry `entry`: when it is 0..586 and differs from the shown
// one, or slot 0 of the texture-slot table is not ready, its picture is
// asked for in slot 0 (only noted as pending while background reader 0 is
// busy) and the guide waits for it; the entry becomes the shown one. Then
// the open state: an opening guide becomes shown with `hold`, a shown one
// opens again from counter 0 without it, any other opens (or, with
// `hold`, shows at once) from counter 0.
void UpdateScreenGuide(int32_t entry, uint8_t hold);
// The request half of UpdateScreenGuide, without the state change.
void ShowScreenGuideEntry(int32_t entry);
// Each frame: opening becomes shown after 12 ticks, closing becomes hidden
// after 8 (waiting for its picture again, plate shown); then a pending
// picture request goes to slot 0 once reader 0 is free.
void StepScreenGuide(int32_t ticks);
// A guide that is opening or shown starts closing, or is hidden at once
// (pad mode -1) when immediate; any other state is hidden. A hidden guide
// waits for its picture again. The pending byte and the counter are
// cleared.
void CloseScreenGuide(bool immediate);
void SetScreenGuideEntry(uint8_t flag, int32_t entry, int32_t value);
// Each frame from the screen's draw step; nothing while hidden. Lays out
// the plate (unless hidden), the entry's picture once slot 0 holds it, the
// pulsing mark (or for `countdown` draws its alternative image) and the
// pad-type mark, and queues the sprites as one range on the layer
// override, else -1.
void DrawScreenGuide();

// ------------------------------------------------ the system message window ---

// The window is also the tutorial manager: the pages it holds are the
// tutorial entries a screen queued (CFrame::QueueMessage), shown in order.
// Its request word (progressState) is running while a shown page waits for
// the player and done once he has confirmed it; the screen's step then
// takes the window down (CFrame::FinishSystemMessage).
inline constexpr int32_t kSystemMessageIdle = 0;
inline constexpr int32_t kSystemMessageRunning = 2;
inline constexpr int32_t kSystemMessageDone = 3;
// As many pages as the longest list a trigger builds (the residence's due
// list of 50).
inline constexpr int32_t kSystemMessagePages = 50;

struct SystemMessageWindow {
  using Callback = void (*)(void* object);

  int32_t transitionState = kUiHidden;
  int32_t counter = 0;
  int32_t progressState = kSystemMessageIdle;
  int32_t count = 0;
  int32_t value = 0;
  int32_t pendingValue = 0;
  int32_t entry = -1;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  void* callbackObject = nullptr;
  Callback callback = nullptr;
  // The queued entries (0..255): the first pageCount of them.
  int32_t pages[kSystemMessagePages] = {};
  int32_t pageCount = 0;

  // The entries of `entries` that are 0..255, in order, become the pages
  // (at most kSystemMessagePages); the rest is skipped. Returns how many
  // were taken; with none the pages are left as they were.
  int32_t SetPages(const int32_t* entries, int32_t count);
  // Loads entry 0..255 and opens the window; returns the entry loaded, -1
  // for an entry out of range.
  int32_t Load(int32_t id);
  // Opens and closes; the close calls the callback pair once.
  void Update(int32_t ticks);
  void StartClosing();
};

bool CreateSystemMessageWindow();
void ReleaseSystemMessageWindow();
SystemMessageWindow* GetSystemMessageWindow();

// Stores the pair the window calls when its message ends.
void SetSystemMessageCallback(void* object, SystemMessageWindow::Callback function);
// The window is opening, shown or closing.
bool IsSystemMessageActive();
// The tutorial manager is busy: a shown entry waits for the player or has
// been confirmed and not yet taken down. Nothing is queued meanwhile.
bool IsSystemMessageBusy();
// Either global message window is not hidden.
bool IsGlobalMessageActive();
