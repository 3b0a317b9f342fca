#pragma once
// CDominySimpleFrameTmpl: the frame of the realm's plain screens (the way
// of life, the chronology, the game clear) around one control window. The
// life of every such screen is the same: a full-screen tiled background,
// a load job on background reader 0 and a wait for it, the music, a fade
// in, running until the control window reports it is finished and the
// shared speaker panel has closed, then an end with the music faded out.
//
// The screen class derives from its own instance and gives the template
// its kind (SimpleFrameKind: whether it shows the menu model scene, its
// load job and that job's loaded flag) and fills the five hooks.
//
// States: -1 constructed, 0 loading, 1 running, 2 finishing, 3 aborting.
// Result code: 0 while running, 1 finished normally, 2 a failed load or an
// abort.
//
// Threads: the screen is stepped on the main thread (CanStep stays true).
// The load job runs on reader 0's thread and only loads and sets its
// screen's loaded flag, which the screen reads here.
//
// Sections: constants, the kind, the base, the template.

#include <atomic>
#include <cstdint>

#include "game/app/frame.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window_open_record.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ---------------------------------------------------------------- constants ---

enum DOMINY_SIMPLE_FRAME_STATE_ID : int32_t {
  kSimpleFrameConstructed = -1,
  kSimpleFrameLoading = 0,
  kSimpleFrameRunning = 1,
  kSimpleFrameFinishing = 2,
  kSimpleFrameAborting = 3,
};

inline constexpr int32_t kSimpleFrameFinished = 1;
inline constexpr int32_t kSimpleFrameFailed = 2;
// Archive file of the background's 15 tile textures.
inline constexpr int32_t kSimpleFrameBackgroundFile = 26392;
inline constexpr int32_t kSimpleFrameLayer = 7;
inline constexpr int32_t kSimpleFrameMusic = 604;
inline constexpr float kSimpleFrameMusicVolume = 0.5f;
inline constexpr uint32_t kSimpleFrameMusicFadeMs = 500;
inline constexpr float kSimpleFrameFadeInSeconds = 0.25f;
inline constexpr int32_t kSimpleFrameReader = 0;
inline constexpr uint32_t kSimpleFrameReadPriority = 32;
// The tiles are drawn behind everything else of the layer and never hide
// the menu model scene: depth preset 3 at depth 1.0.
inline constexpr uint32_t kSimpleFrameTileDepthPreset = 3;
// Sound-effect bank row the model screens load for their scene.
inline constexpr int32_t kSimpleFrameBankRow = 4;
// Flag-word bits that mark the running screen (the way of life runs with
// bit 5, the game clear with bit 6, the chronology with neither).
inline constexpr uint32_t kWayoflifeFrameFlag = 0x20;
inline constexpr uint32_t kGameClearFrameFlag = 0x40;

// The menu model scene a model screen sets up: without a stage for the
// way of life, on the stage for any other screen.
int32_t GetSimpleFrameSceneKind(uint32_t frameFlags);

// ----------------------------------------------------------------- the kind ---

struct SimpleFrameKind {
  // The screen shows the menu model scene (and so sets up the battle
  // request, the game-mode state and the model display, and queues a
  // handed-over voice bank load every step).
  bool menuModel = false;
  // Run on reader 0; it sets *loaded once what the screen needs is in.
  BackReadJob loadJob = nullptr;
  std::atomic<uint8_t>* loaded = nullptr;
};

// ----------------------------------------------------------------- the base ---
// The template's working, shared by its instances.

class CDominySimpleFrameBase : public CFrame {
 public:
  explicit CDominySimpleFrameBase(const SimpleFrameKind& kind) : kind_(kind) {}
  ~CDominySimpleFrameBase() override;

  void Update() override;
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override;
  void OnEnter() override;  // set-up
  void OnLeave() override;  // tear-down

  // Hooks, empty here: during set-up before the background loads; during
  // tear-down after it is released; once at the end of the step that
  // finished loading; once when loading has finished, before the music;
  // first thing of tear-down.
  virtual void OnSetUp() {}
  virtual void OnTearDown() {}
  virtual void OnStart() {}
  virtual void OnLoaded() {}
  virtual void OnLeaving() {}

  // The finish callback a screen hands its control window with the frame:
  // the frame (a CDominySimpleFrameBase) goes to state 2.
  static void SetFrameFinishing(void* frame);

  const SimpleFrameKind& Kind() const { return kind_; }

  int32_t state = kSimpleFrameConstructed;
  // Archive file 26392's textures; null when it could not be read.
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
  // The screen's hold on the message owner while it loads.
  WindowOpenRecord messageRecord;

 private:
  // The load job is queued or running on reader 0; a finished one is taken
  // off the reader (a job that finished without setting the flag fails
  // the screen).
  bool IsLoadPending();
  // Clears the loaded flag unless reader 0 is still running this kind's
  // job from an earlier visit: that run may already have set the flag, and
  // the reader keeps it as this visit's request, so wiping the flag would
  // fail the visit once it is done.
  void ClearLoadedFlag();
  void ReleaseMessageRecord();

  SimpleFrameKind kind_;
};

// ------------------------------------------------------------- the template ---

template <class TScreen>
class CDominySimpleFrameTmpl : public CDominySimpleFrameBase {
 public:
  CDominySimpleFrameTmpl() : CDominySimpleFrameBase(TScreen::SimpleKind()) {}
};
