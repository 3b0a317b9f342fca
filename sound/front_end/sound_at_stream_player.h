#pragma once
// hxgl::CSoundATStreamPlayer: plays one music piece at a time from a stream
// set. It reads the section header at the start of the piece's stream and
// plays the piece raw (no header: one library stream borrowed from its
// engine plays the whole stream), as "ATSP" (it walks the block graph and
// feeds segments to its engine) or as "ATSL" (it feeds sections and picks
// the transition cues when the wanted section changes). The game thread
// only posts commands into the player's mailbox under the player lock; the
// player's thread ("ATStreamPlayer") applies them, ramps volumes and levels
// and keeps its engine supplied.
//
// Lock order: the player lock, then the engine lock, then the library's.
//
// Sections: ramps, the play command, creation, the player.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"
#include "sound/front_end/sound_at_stream_engine.h"
#include "sound/front_end/sound_music_sections.h"

namespace hxgl {

class CDX9SimpleThread;
class CSoundDevice;
class CSoundStreamPlayer;
class CSoundStreamset;
class IMemoryAllocator;

// ------------------------------------------------------------------ ramps ---
// A value moved over time. Curve 2 sin(x pi/2), 3 x squared, 4 the S curve,
// any other linear (x the linear fraction of the duration).
struct Ramp {
  int32_t curve = 0;
  uint32_t duration = 0;  // ms left to run; 0 = at rest
  uint32_t startTick = 0;
  float from = 0.0f;
  float to = 0.0f;
  float output = 0.0f;
  uint8_t pending = 0;  // the next step stamps the start tick instead of moving
};

float ApplyRampCurve(int32_t curve, float x);
void SetRampImmediate(Ramp& ramp, float value);
void StartRamp(uint32_t duration, int32_t curve, Ramp& ramp, float from, float to);
// True when the ramp had a duration (it moved or ended).
bool StepRamp(uint32_t now, Ramp& ramp);
void PauseRamp(Ramp& ramp, uint32_t now);

// ----------------------------------------------------------- the play command ---
inline constexpr uint32_t kPlayCmdStartPaused = 0x1;
inline constexpr uint32_t kPlayCmdVolume = 0x8;
inline constexpr uint32_t kPlayCmdPitch = 0x10;
inline constexpr uint32_t kPlayCmdParam3 = 0x20;
inline constexpr uint32_t kPlayCmdParam4 = 0x40;
inline constexpr uint32_t kPlayCmdUnitMask = 0xC000;  // 0 samples, 0x4000 ms, 0x8000 fraction
inline constexpr uint32_t kPlayCmdUnitMs = 0x4000;
inline constexpr uint32_t kPlayCmdUnitFraction = 0x8000;

struct ATPlayCommand {
  uint32_t flags = 0;
  uint32_t startByte = 0;  // low byte used
  uint32_t position = 0;   // a float's bits for the fraction unit
  uint32_t fadeIn = 0;
  uint32_t fadeCurve = 0;
  float volume = 1.0f;
  float pitch = 0.0f;
  float param3 = 0.0f;
  uint32_t param4 = 0;
  int32_t loop = 0;  // raw mode: -1 loops
  uint32_t levelCount = 0;
  ATStreamStart::Level levels[6] = {};
  uint32_t replaceFade = 0;  // fade-out when the next play replaces this one
};

// Play's refusal of bad channel levels (as a signed byte).
inline constexpr int32_t kPlayRefused = 251;

// --------------------------------------------------------------- creation ---
struct ATStreamPlayerSetup {
  CSoundDevice* device = nullptr;
  uint32_t headerBufferSize = 0x10000;
  uint32_t streamCount = 2;
  uint32_t firstBufferSize = 0x80000;
  uint32_t otherBufferSize = 0x80000;
  uint32_t spare0 = 0;
  uint32_t spare1 = 0;
  int32_t priority = 6;
  uint32_t spare2 = 0;
};

class CSoundATStreamPlayer;

// Null on any failure (nothing left allocated); else the player with one
// reference, state idle, its engine and thread running.
CSoundATStreamPlayer* CreateATStreamPlayer(const ATStreamPlayerSetup& setup);

// Player states.
inline constexpr int32_t kPlayerShutDown = 0;
inline constexpr int32_t kPlayerIdle = 1;
inline constexpr int32_t kPlayerOpening = 2;
inline constexpr int32_t kPlayerPlaying = 3;
inline constexpr int32_t kPlayerStopping = 4;

// ------------------------------------------------------------ "ATSL" cues ---
struct AtslCueChoice {
  uint32_t queueFlags = 0;  // the engine's queue flags
  int32_t entry = 0;        // ms into the next section
  uint32_t end = 0;         // ms the current section still plays
  AtslCue cue;              // the cue picked (a random pick may take a later one)
};

// The cue of `transition` (from `current` to `next`) that fires with the
// current section at `pos` ms and the engine's lead time `lead`; `seed`
// drives the random picks. False when none fires now. Every value may come
// from the file: the work is bounded by the cue count.
bool ChooseAtslCue(const SectionHeaderView& view, const AtslSection& current, const AtslSection& next,
                   const AtslTransition& transition, uint32_t pos, uint32_t lead, uint32_t* seed,
                   AtslCueChoice* out);

// ------------------------------------------------------------- the player ---
class CSoundATStreamPlayer : public CSafeResource {
 public:
  static constexpr uint32_t kMaxSlots = 4;

  // Shuts down, drops the device and frees the block.
  void Destroy() override;

  // Posts a play of stream 0 of `set` (its reference raised), starting in
  // `section`. 251 for a level channel above 5 or given twice (nothing
  // changes); else 1.
  int32_t Play(CSoundStreamset* set, const ATPlayCommand& command, int32_t section);
  // False above 30,000 ms; else cancels a play not yet taken and posts the
  // stop (linear).
  bool Stop(uint32_t fadeMs, uint32_t curve);
  bool SetVolume(uint32_t fadeMs, float volume);
  bool SetChannelLevel(uint32_t channel, float level);
  void SetSection(int32_t section);
  void Pause();
  void Resume();
  // Bit 1 playing, 2 starting, 8 paused; 0 while idle or shut down.
  uint32_t GetStatus();
  int32_t GetState();
  int32_t GetMode();
  // Ends the thread, then the engine.
  void Shutdown();
  CSoundATStreamEngine* GetEngine() const { return engine_; }

 private:
  friend CSoundATStreamPlayer* CreateATStreamPlayer(const ATStreamPlayerSetup&);

  struct Slot {
    uint32_t key = 0;
    int32_t kind = 0;  // 1 segment, 2 section
    int32_t before = -1;
    int32_t block = -1;
    uint32_t segment = 0;
    int32_t section = -1;
  };
  struct PostedPlay {
    CSoundStreamset* set = nullptr;
    uint32_t stream = 0;
    ATPlayCommand command;
    int32_t section = -1;
  };

  CSoundATStreamPlayer() = default;
  ~CSoundATStreamPlayer() override = default;

  bool SetUp(const ATStreamPlayerSetup& setup);
  static uint32_t ThreadMain(CDX9SimpleThread* thread, void* self);
  void Run();
  int32_t ReadSectionHeader();
  void FoldPostsIntoCommand();
  void PlayRaw();
  // The first step of an "ATSP" or "ATSL" piece: paused or running engine,
  // the fade-in on the master ramp, the parameters, the lead time.
  void SetEngineUpForPiece(uint32_t leadTime);
  void PlayAtsp();
  void PlayAtsl();
  // The head of an "ATSP" or "ATSL" pass, under the player lock: a stop under
  // way or a state change (the engine stopped) ends the piece, a newer play
  // is left to the mode to end it its own way.
  enum class PassHead { kGoOn, kEnd, kNewerPlay };
  PassHead CheckPassHead();
  // Silences the piece at once for a newer play (under the player lock).
  void StopForNewerPlay();
  // Lets the engine play out what it holds (a shutdown cuts the wait).
  void RunEngineDry();
  void PushParametersToEngine();
  bool ApplyPosts();      // under the lock; false when the piece must end now
  bool StepRamps(bool raw);  // without the lock; true when a ramp moves
  void ApplyEngineVolume(bool raw);
  void TidySlots();
  void EndPiece();
  int32_t FreeSlotIndex() const;
  void DropSlot(uint32_t orderAt);
  uint32_t CommandStreamFlags() const { return command_.flags & ~0xC079u; }
  bool NewerPlayPosted() const { return (posts_ & kPostPlay) != 0; }

  static constexpr uint32_t kPostPlay = 0x1;
  static constexpr uint32_t kPostStop = 0x2;
  static constexpr uint32_t kPostVolume = 0x4;
  static constexpr uint32_t kPostLevel0 = 0x80;
  static constexpr uint32_t kPostPause = 0x800;
  static constexpr uint32_t kPostResume = 0x1000;

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  CSoundATStreamEngine* engine_ = nullptr;
  pf::os::CCriticalSection lock_;
  CDX9SimpleThread* thread_ = nullptr;
  uint32_t seed_ = 0;
  int32_t mode_ = -1;
  uint8_t* header_ = nullptr;
  uint32_t headerSize_ = 0;
  uint32_t streamBase_ = 0;
  CSoundStreamPlayer* borrowed_ = nullptr;
  int32_t wanted_ = -1;
  uint32_t keptStatus_ = 0;
  int32_t state_ = kPlayerShutDown;
  uint32_t posts_ = 0;
  PostedPlay posted_;
  uint32_t stopFade_ = 0;
  uint32_t stopCurve_ = 0;
  float postedVolume_ = 1.0f;
  uint32_t postedVolumeFade_ = 0;
  float postedLevels_[6] = {};
  uint32_t postedLevelFades_[6] = {};
  uint32_t pauseFade_ = 0;
  uint32_t resumeFade_ = 0;
  Ramp master_;
  Ramp volume_;
  Ramp pitch_;
  float param3_ = 0.0f;
  uint32_t param4_ = 0;
  Ramp levels_[6];
  Ramp pause_;
  Slot* slots_ = nullptr;
  uint32_t slotCount_ = 0;
  // The piece that plays (player thread only).
  CSoundStreamset* set_ = nullptr;
  ATPlayCommand command_;
  SectionHeaderView view_;
  uint32_t order_[kMaxSlots] = {};
  uint32_t orderCount_ = 0;
  uint8_t masterWaitsForSound_ = 0;
};

}  // namespace hxgl
