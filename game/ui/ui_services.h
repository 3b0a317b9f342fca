#pragma once
// UiServices: what the window bases and the shared UI records ask of the
// layers above them: the running screen's focus window and the system sound
// effects. The shell installs the set once at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the one the windows meet while
// no screen runs.

#include <cstdint>

struct FrameRect;

class CCharaBtn;
class CInputDispWindow;
class CKeyboardWin;
class CUIWindow;
class CWindow;
struct PrimColor;
namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// The back buffer's width and height of the configured resolution and the
// internal render height, in pixels; 0 while unknown.
struct UiScreenSize {
  int32_t width = 0;
  int32_t height = 0;
  int32_t renderHeight = 0;
};

// The running screen's message owner: its owned byte and owner id; both
// null while no screen runs.
struct UiMessageOwner {
  uint8_t* owned = nullptr;
  int32_t* ownerId = nullptr;
};

// What the designers' model viewer tells the wait cursor: whether a viewer
// context exists, whether its content has loaded (IsViewerContentLoaded)
// and its show byte.
struct UiModelViewerState {
  bool exists = false;
  bool loaded = false;
  bool show = false;
};

// The software keyboard's text editing, page bar, row moves, command
// function and input display step (keyboard_win.h). Production: the
// gallery's keyboard services (game/modes/gallery/keyboard_text.h,
// FillKeyboardServices). Without them the keyboard types nothing: no text
// is cleared or inserted, no row move is made and no command runs.
struct UiKeyboardServices {
  // Fills the text with full-width spaces up to the kind's length; cursor 0.
  void (*clearText)(CKeyboardWin* keyboard) = [](CKeyboardWin*) {};
  // Copies the typed text into `buffer` (at most `size` bytes, trailing
  // full-width spaces dropped); answers the bytes written.
  int32_t (*getText)(const CKeyboardWin* keyboard, int32_t size, char* buffer) =
      [](const CKeyboardWin*, int32_t, char*) { return 0; };
  // The inserts of the focused key `key`: the candidate character (modes 2
  // and 3) and the set's own character (modes 4 and 5); false when nothing
  // went in.
  bool (*insertCandidate)(CKeyboardWin* keyboard, int32_t key) = [](CKeyboardWin*, int32_t) { return false; };
  bool (*insertSetChar)(CKeyboardWin* keyboard, int32_t key) = [](CKeyboardWin*, int32_t) { return false; };
  // The command column's notification pair: `window` is the keyboard.
  void (*command)(void* window) = [](void*) {};
  // The next or previous visible key of the focused key's row, or null.
  CCharaBtn* (*nextKeyInRow)(CKeyboardWin* keyboard, uint32_t flags) =
      [](CKeyboardWin*, uint32_t) -> CCharaBtn* { return nullptr; };
  CCharaBtn* (*prevKeyInRow)(CKeyboardWin* keyboard, uint32_t flags) =
      [](CKeyboardWin*, uint32_t) -> CCharaBtn* { return nullptr; };
  // The page bar (and its counter) and the keyboard frame.
  void (*layoutPageBar)(CKeyboardWin* keyboard) = [](CKeyboardWin*) {};
  void (*layoutFrame)(CKeyboardWin* keyboard) = [](CKeyboardWin*) {};
  // The input display's focus onto cell `cell`, and its per-frame step.
  void (*focusInputCell)(CInputDispWindow* display, int32_t cell) = [](CInputDispWindow*, int32_t) {};
  void (*updateInputDisplay)(CInputDispWindow* display) = [](CInputDispWindow*) {};
  // Candidate `index` (0..7,525) of the candidate table as a Big5 code
  // (lead byte high), 0 for none. Production: not installed until the
  // candidate table is carried over: candidate pages then show no keys.
  uint16_t (*candidateCode)(int32_t index) = [](int32_t) -> uint16_t { return 0; };
};

struct UiServices {
  // The focus-window field of the running screen, null while none runs.
  // Production: the shell's current frame.
  CUIWindow** (*currentFocusSlot)() = []() -> CUIWindow** { return nullptr; };
  // Plays sound effect `id` (1 cursor, 3 decide, 5 cancel, 7 refusal, or
  // a window's own id) at `volume`. Production: the SE manager's plain
  // PlaySe.
  void (*playSystemSe)(int32_t id, float volume) = [](int32_t, float) {};
  // The screen geometry the 2D layer scales its layout space to; all 0
  // (nothing is scaled) until installed. Production: the shell's
  // GetScreenWidth, GetScreenHeight and GetRenderHeight.
  UiScreenSize (*screenSize)() = []() { return UiScreenSize{}; };
  // Whether the running screen's 2D pictures pass through the render queue
  // (it steps on another thread); false while none runs. Production: the
  // current frame's IsStepAsync. The flushes do not ask it: the frame
  // runner gives the thread that draws a picture its source
  // (Set2DFlushSource), since the flag turns at a hand-back before the
  // worker's last step is done.
  bool (*picturesThroughRenderQueue)() = []() { return false; };
  // The 40 text colours (red, green, blue, alpha bytes each), null while
  // the UI colour block is not loaded; text then draws opaque black.
  // Production: the second table of the shell's text colour block.
  const uint32_t* (*textColours)() = []() -> const uint32_t* { return nullptr; };
  // The UI layout table (448 signed values, layout_table.h), null while it
  // is not loaded; frames and bars then get slices of no length.
  // Production: the shell's table of archive file 9 (GetUiColourTable).
  const int32_t* (*layoutTable)() = []() -> const int32_t* { return nullptr; };
  // A texture context made from the bytes of a "GT1G" container at the
  // texture filter setting (one reference, the caller's); null when it
  // cannot be made. Production: the shell's CreateFilteredTexContext.
  hxgl::CDX9TexContext* (*createTexContext)(const void* data, uint32_t size) =
      [](const void*, uint32_t) -> hxgl::CDX9TexContext* { return nullptr; };
  // The character-image renderer's texture context, which slots 4 and 5 of
  // the texture-slot table show while they hold a character; null while
  // there is no renderer. Production: not installed until the character
  // image renderer exists.
  hxgl::CDX9TexContext* (*characterImageContext)() = []() -> hxgl::CDX9TexContext* { return nullptr; };
  // The character-image hand-over of the resource-slot loader: tells the
  // character-image renderer which character to draw next and clears its
  // done byte; then reads that done byte. Production: not installed until
  // the character-image renderer exists (character slots then never become
  // ready, and the loader passes over them while characterImageContext
  // answers null).
  void (*drawCharacterImage)(int32_t character) = [](int32_t) {};
  bool (*characterImageDone)() = []() { return false; };
  // The character-resource loader: takes a request for a character's
  // default resources (false: not taken), and its pending-character word
  // (-1 none). Production: not installed until the loader answers the UI.
  bool (*requestCharaRscDefault)(int32_t character) = [](int32_t) { return false; };
  void (*setPendingCharacter)(int32_t character) = [](int32_t) {};
  // Whether the suppress byte of the input-binding block is 1 or more: the
  // default 2D layer is then not drawn. Production: not installed until the
  // input-binding block has the byte.
  bool (*default2DLayerSuppressed)() = []() { return false; };
  // The message owner that the windows which take the pad away hand over
  // (SaveMessageOwner). Production: the current frame's owned byte and
  // owner id.
  UiMessageOwner (*currentMessageOwner)() = []() { return UiMessageOwner{}; };
  // Gives the running screen its message owner back (CFrame::SetMessageOwner);
  // nothing while none runs. Production: SetCurFrameMessageOwner.
  void (*setCurrentMessageOwner)(int32_t id, bool immediate) = [](int32_t, bool) {};
  // Takes the running screen's message owner away again (closing its
  // message); nothing while none runs. Production: ReleaseCurFrameMessage.
  void (*releaseCurrentMessage)(bool immediate) = [](bool) {};
  // The running screen's 20 window slots: takes `window` out of its slot
  // (the later ones move down), and stores it in the first free one (false
  // when all are taken). Production: the current frame's DetachWindow and
  // AttachWindow; nothing while no screen runs.
  void (*detachFrameWindow)(CWindow* window) = [](CWindow*) {};
  bool (*attachFrameWindow)(CWindow* window) = [](CWindow*) { return false; };
  // The designers' model viewer, which holds back the wait cursor of kinds
  // 2..4 until its content has loaded. Production: not installed until the
  // designers' viewer exists (no viewer: the cursor follows the game mode).
  UiModelViewerState (*modelViewer)() = []() { return UiModelViewerState{}; };
  // The officer number (0..2,102; -1 none) in cast slot 0..8 of the event
  // scene that runs, which the subtitles' caption rows name by slot.
  // Production: the event scene's cast (GetDemoCastOfficer,
  // InstallDemoSystem); without a scene a caption row names nobody.
  int32_t (*sceneCastOfficer)(int32_t slot) = [](int32_t) { return -1; };
  // The position (0..9) of officer 0..2,102, -1 for none. Production: the
  // realm's GetOfficerPosition.
  int32_t (*officerPosition)(int32_t officer) = [](int32_t) { return -1; };
  // Whether any bit of `mask` is set in the running screen's flag word;
  // false while none runs. Production: the shell's IsCurrentFrameFlag.
  bool (*currentScreenFlag)(uint32_t mask) = [](uint32_t) { return false; };
  UiKeyboardServices keyboard;
  // The realm's command definitions for the strategy-type menu: the
  // strategy type (the row's first byte) of row 0..99, -1 for no row; and
  // whether the player may use the row's command (IsCommandAvailable).
  // Production: the realm's command definitions (GetCommandDefinition's
  // byte 0) and IsCommandAvailable, installed by the shell; without the
  // definitions the menu offers no type.
  int32_t (*commandStrategyType)(int32_t row) = [](int32_t) { return -1; };
  bool (*isCommandAvailable)(int32_t row) = [](int32_t) { return false; };
  // The state value of the demo request's record, -1 while there is none.
  // Production: the realm event player's current record (InstallDemoSystem).
  int32_t (*demoRequestState)() = []() { return -1; };
  // Starts the army editor's action of army menu item 2, 3 or 4 when its
  // precondition holds; false when nothing started. Production: the army
  // editor's design clearing (InstallEditScreens).
  bool (*startEditArmyAction)(int32_t item) = [](int32_t) { return false; };
  // The running screen's message window: a question with its choices
  // (kind, pad: OpenFrameMessage), a notice that waits for the pad
  // (OpenFrameMessageAndWait without a time limit), the (object, function)
  // pair run once the message closes, and the answer word (2 first choice,
  // 3 second, 4 cancelled). Both openings answer false, nothing shown,
  // while no screen runs: a caller that waits for the close must not wait
  // then. Production: the current frame's.
  bool (*openFrameQuestion)(const char* text, int32_t kind, int32_t pad) = [](const char*, int32_t, int32_t) {
    return false;
  };
  bool (*openFrameNotice)(const char* text, int32_t pad) = [](const char*, int32_t) { return false; };
  // The same notice with its box at `place` (FrameRect, game/ui/free_win.h;
  // null for the frame's own placing). Production: the current frame's
  // OpenFrameMessageAndWait. Default: nothing shown (false).
  bool (*openFrameNoticeAt)(const char* text, int32_t pad, const FrameRect* place) =
      [](const char*, int32_t, const FrameRect*) { return false; };
  void (*setFrameMessageCallback)(void* object, void (*function)(void* object)) = [](void*, void (*)(void*)) {};
  int32_t (*frameMessageAnswer)() = []() { return 0; };
  // Whether an event or demo scene runs (the event-scene byte), and whether
  // the battle request's byte 3 is set: the loading window then takes no
  // input. Production: the event-scene byte is not installed until the
  // event scenes keep it; the battle request's is its pending byte
  // (pendingFlag), installed by the shell.
  bool (*eventSceneRunning)() = []() { return false; };
  bool (*battleRequestHoldsLoading)() = []() { return false; };
  // The coming battle's default music (GetDefaultBattleBgm: the stage's,
  // the land's in the realm, 615 for special battles), -1 for none; and the
  // realm data's saved loading music (16-bit). Production: not installed
  // until the battle data and the realm data answer the UI (no default
  // music; the realm keeps nothing).
  int32_t (*defaultBattleBgm)() = []() { return -1; };
  void (*storeRealmLoadingBgm)(int32_t music) = [](int32_t) {};
  // Forgets the message-close pairs (setFrameMessageCallback) stored for
  // `object`: an owner that is torn down with its question still open calls
  // it, so the close never calls into freed memory. Production: the current
  // frame's.
  void (*dropFrameMessageCallbacks)(const void* object) = [](const void*) {};
  // Whether the demo request's record exists and holds no scene, or a
  // scene whose play has ended: nothing of an event scene is left for the
  // pad. False while there is no record. Production: the realm event
  // player's (InstallDemoSystem).
  bool (*demoRequestIdle)() = []() { return false; };
  // Asks the help window to show the pages of help entry `entry` over the
  // running screen; false when nothing opens. Production: not installed
  // until the help window exists (the pages of a screen's first visit are
  // then not shown).
  bool (*requestHelpEntry)(int32_t entry) = [](int32_t) { return false; };
  // Whether the window that draws the tutorial manager's pages (the
  // system message window's) and takes the player's confirmation of them
  // exists. Without it the manager takes no pages: a screen's queue
  // changes nothing and reports false, so a trigger's tutorial stays
  // unseen for its next occasion instead of holding the speaker panel and
  // the manager for good. Production: not installed until that window is
  // built.
  bool (*showsTutorialPages)() = []() { return false; };
};

// The set in place: the installed one, else the defaults.
const UiServices& GetUiServices();
// Installs `services` (null: back to the defaults). Not copied: it must stay
// alive until another is installed.
void InstallUiServices(const UiServices* services);
