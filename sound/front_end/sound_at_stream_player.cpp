/*
 * Plays one music piece at a time from a stream set, on a thread of its own. The game thread's
 * calls only leave posts under the lock; the player thread takes a posted play, reads the section
 * header at the piece's offset and enters one of three loops: a borrowed stream for raw data, a
 * chain of blocks, or sections joined by transitions and cues. Each loop checks for a stop or a
 * newer play, applies the posts and steps the ramps, and the last two also queue ahead in the
 * engine. EndPiece then clears the piece and wakes the thread again if another play is waiting.
 * The ramps and the slot table are worked by the player thread, while posts, state and mode are
 * shared under the lock.
 */
#include "sound/front_end/sound_at_stream_player.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "pf/os/time.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_stream_player.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_stream_player.h"

// Sections: ramps, creation, the game thread's calls, the thread, raw mode,
// "ATSP" mode, "ATSL" mode, posts and ramps.

namespace hxgl {

namespace {

constexpr uint32_t kStackBytes = 0x10000;
// The longest fade that Stop accepts; a command's replaceFade is cut to it.
constexpr uint32_t kMaxFadeMs = 30000;
constexpr float kPi = 3.14159265358979f;

// Command fade curves 1..4 are ramp curves 1..4; anything else linear (0).
int32_t RampCurveOf(uint32_t curve) { return curve >= 1 && curve <= 4 ? static_cast<int32_t>(curve) : 0; }

// Accepts at most six levels, each for a different channel from 0 to 5. The thread later uses
// these channel numbers as indices into six-entry arrays without testing them again.
bool LevelsValid(const ATPlayCommand& command) {
  if (command.levelCount > 6) return false;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < command.levelCount; ++i) {
    const uint32_t channel = command.levels[i].channel;
    if (channel > 5 || (seen & (1u << channel)) != 0) return false;
    seen |= 1u << channel;
  }
  return true;
}

// Adds or replaces `channel`'s level among a command's levels; `keep` keeps
// a level the command already names.
void MergeLevel(ATPlayCommand& command, uint32_t channel, float level, bool keep) {
  for (uint32_t i = 0; i < command.levelCount; ++i) {
    if (command.levels[i].channel == channel) {
      if (!keep) command.levels[i].level = level;
      return;
    }
  }
  // A full list holds six distinct channels, so a channel from 0 to 5 was already found above and
  // nothing is lost here.
  if (command.levelCount < 6) command.levels[command.levelCount++] = {channel, level};
}

// Moves the low nibble to bits 8 and 9 and the next one to bits 12 and 13, dropping values outside
// 1 to 3. Bit 0x1000 wins over 0x2000. For example 0x1132 gives 0x200, 0x3000, 0x10 and 1,
// together 0x3211.
uint32_t MapCueFlags(uint32_t cue) {
  uint32_t flags = 0;
  const uint32_t in = cue & 0xF;
  if (in >= 1 && in <= 3) flags |= in << 8;
  const uint32_t out = (cue >> 4) & 0xF;
  if (out >= 1 && out <= 3) flags |= out << 12;
  if ((cue & 0x1000) != 0) {
    flags |= 0x10;
  } else if ((cue & 0x2000) != 0) {
    flags |= 0x20;
  }
  if ((cue & 0x300) != 0) flags |= 1;
  return flags;
}

// Returns 0 when there is no loop, which the callers test for. The sum is widened to 64 bits
// before it is multiplied: a start of 48000 and a length of 96000 at rate 48000 give 3000 ms.
uint32_t LoopEndMs(const AtslSection& s) {
  if (s.loopLength == 0 || s.rate == 0) return 0;
  return static_cast<uint32_t>((uint64_t{s.loopStart} + s.loopLength) * 1000 / s.rate);
}

// Rounds down, so a loop shorter than 1 ms also gives 0; a caller must test for that before
// dividing by it.
uint32_t LoopLengthMs(const AtslSection& s) {
  return s.rate != 0 ? static_cast<uint32_t>(uint64_t{s.loopLength} * 1000 / s.rate) : 0;
}

}  // namespace

// ---------------------------------------------------------------------- ramps ---

float ApplyRampCurve(int32_t curve, float x) {
  // Each curve takes 0 to 0 and 1 to 1, so a ramp meets its end values whatever the curve. At x =
  // 0.25 curve 2 gives about 0.38, curve 3 gives 0.0625, curve 4 about 0.15 and the linear one
  // 0.25.
  switch (curve) {
    case 2:
      return std::sin(x * kPi * 0.5f);
    case 3:
      return x * x;
    case 4:
      return (std::sin((x - 0.5f) * kPi) + 1.0f) * 0.5f;
    default:
      return x;
  }
}

// The output is right at once, but StepRamp will not report the ramp as moved. Whoever sets a ramp
// this way during a piece must hand the value to the engine itself, as ApplyPosts does.
void SetRampImmediate(Ramp& ramp, float value) {
  ramp.from = value;
  ramp.to = value;
  ramp.curve = 0;
  ramp.duration = 0;
  ramp.pending = 1;
  ramp.output = value;
}

// No start tick is taken here. The pending mark makes StepRamps stamp it on its next pass, so the
// time until then does not eat into the fade. A duration of 0 lands on the target at once.
void StartRamp(uint32_t duration, int32_t curve, Ramp& ramp, float from, float to) {
  ramp.curve = curve;
  ramp.duration = duration;
  ramp.from = from;
  ramp.to = to;
  ramp.pending = 1;
  ramp.output = duration == 0 ? to : from;
}

// Returns true when the output was recomputed, including the last step, after which the zero
// duration keeps it quiet. The unsigned difference survives a wrap of the tick counter: from
// 0xFFFFFFF0 to 0x10 is 32 ms. A linear ramp from 1 to 0 over 200 ms stands at 0.75 after 50 ms.
bool StepRamp(uint32_t now, Ramp& ramp) {
  if (ramp.pending != 0 || ramp.duration == 0) return false;
  const uint32_t elapsed = now - ramp.startTick;
  if (elapsed >= ramp.duration) {
    // The target is copied, not computed, so later comparisons of the output with 0.0f are exact.
    ramp.output = ramp.to;
    ramp.duration = 0;
  } else {
    const float x = static_cast<float>(elapsed) / static_cast<float>(ramp.duration);
    ramp.output = ramp.from + (ramp.to - ramp.from) * ApplyRampCurve(ramp.curve, x);
  }
  return true;
}

void PauseRamp(Ramp& ramp, uint32_t now) {
  // StepRamps calls this on every pass while paused; the pending mark left by the first call keeps
  // the elapsed time from being subtracted again.
  if (ramp.pending != 0) return;
  const uint32_t elapsed = now - ramp.startTick;
  if (ramp.duration != 0 && elapsed < ramp.duration) {
    // The start value must be moved before the duration is shortened, as the fraction needs the
    // old duration. A linear ramp from 0 to 1 over 1000 ms, held at 250 ms, goes on from 0.25 with
    // 750 ms left.
    ramp.from += (ramp.to - ramp.from) * static_cast<float>(elapsed) / static_cast<float>(ramp.duration);
    ramp.duration -= elapsed;
    ramp.output = ramp.from;
  } else {
    ramp.duration = 0;
    ramp.output = ramp.to;
  }
  ramp.pending = 1;
}

// ------------------------------------------------------------------- creation ---

CSoundATStreamPlayer* CreateATStreamPlayer(const ATStreamPlayerSetup& setup) {
  if (setup.device == nullptr || setup.streamCount < 2 || setup.streamCount > CSoundATStreamPlayer::kMaxSlots) {
    return nullptr;
  }
  IMemoryAllocator* allocator = GetSystemAllocator();
  if (allocator == nullptr || !allocator->IsThreadSafe()) return nullptr;
  using Player = CSoundATStreamPlayer;
  // One block holds the player, its slots and the header buffer, in that order, so a single Free
  // returns them all. The sizes are summed in 64 bits so that the limit below can catch a total
  // that does not fit the allocator's 32-bit size.
  const uint64_t playerBytes = RoundUp16(sizeof(Player));
  const uint64_t slotBytes = RoundUp16(sizeof(Player::Slot) * setup.streamCount);
  // Rounded up to whole units of 2048 bytes: 5000 becomes 6144.
  const uint64_t headerBytes = (uint64_t{setup.headerBufferSize} + 2047) / 2048 * 2048;
  // ReadSectionHeader fills the fixed part without looking at the buffer's size, so a smaller
  // buffer is refused here.
  if (headerBytes < kSectionFixedBytes || playerBytes + slotBytes + headerBytes > 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<uint8_t*>(allocator->AllocAligned(
      static_cast<uint32_t>(playerBytes + slotBytes + headerBytes), 16, kSoundFrontEndTag));
  if (block == nullptr) return nullptr;
  auto* player = new (block) Player();
  player->allocator_ = allocator;
  player->device_ = setup.device;
  player->slots_ = new (block + playerBytes) Player::Slot[setup.streamCount];
  player->header_ = block + playerBytes + slotBytes;
  player->headerSize_ = static_cast<uint32_t>(headerBytes);
  SetRampImmediate(player->volume_, 1.0f);
  SetRampImmediate(player->pitch_, 0.0f);
  SetRampImmediate(player->master_, 1.0f);
  for (Ramp& level : player->levels_) SetRampImmediate(level, 1.0f);
  SetRampImmediate(player->pause_, 1.0f);
  if (!player->SetUp(setup)) {
    // The device's reference is taken only after a successful set-up. With the pointer cleared,
    // Destroy does not release one that was never added.
    player->device_ = nullptr;
    player->Destroy();
    return nullptr;
  }
  setup.device->AddRef();
  player->SetRefCount(1);
  return player;
}

bool CSoundATStreamPlayer::SetUp(const ATStreamPlayerSetup& setup) {
  ATStreamEngineSetup engine;
  engine.device = setup.device;
  engine.streamCount = setup.streamCount;
  engine.leadTime = 1000;
  engine.firstBufferSize = setup.firstBufferSize;
  engine.otherBufferSize = setup.otherBufferSize;
  engine.priority = setup.priority;
  engine_ = CreateATStreamEngine(engine, allocator_);
  if (engine_ == nullptr) return false;
  // These fields come before the thread is created, because its first pass looks at the state
  // without waiting.
  slotCount_ = setup.streamCount;
  state_ = kPlayerIdle;
  // Starts the number sequence from which ChooseAtslCue draws its random cues.
  seed_ = pf::os::TickCount();
  thread_ = CDX9SimpleThread::Create(setup.priority, GetGlobalSystem(), &CSoundATStreamPlayer::ThreadMain, this,
                                     kStackBytes, "ATStreamPlayer");
  if (thread_ == nullptr) {
    state_ = kPlayerShutDown;
    return false;
  }
  return true;
}

void CSoundATStreamPlayer::Destroy() {
  Shutdown();
  // Both pointers are copied first, since the members are gone once the destructor has run. The
  // device is released last, after the block is freed.
  CSoundDevice* device = device_;
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundATStreamPlayer();
  if (allocator != nullptr) allocator->Free(this);
  if (device != nullptr) device->Release();
}

void CSoundATStreamPlayer::Shutdown() {
  lock_.Enter();
  // The state is set before the join, and the join runs without the lock: the thread must be able
  // to take the lock to see that it has to end.
  state_ = kPlayerShutDown;
  lock_.Leave();
  JoinAndRelease(&thread_);
  lock_.Enter();
  ReleaseAndClear(&posted_.set);
  posts_ = 0;
  lock_.Leave();
  // With the thread joined, its set and the engine can be let go without the lock.
  ReleaseAndClear(&set_);
  ReleaseAndClear(&engine_);
}

// ------------------------------------------------------- the game thread's calls ---

int32_t CSoundATStreamPlayer::Play(CSoundStreamset* set, const ATPlayCommand& command, int32_t section) {
  if (!LevelsValid(command)) return static_cast<int8_t>(kPlayRefused);
  pf::os::CScopedLock hold(lock_);
  // A play that the thread has not taken yet is replaced, so the reference it held on its set is
  // given back.
  if ((posts_ & kPostPlay) != 0) ReleaseAndClear(&posted_.set);
  posted_.command = command;
  // This reference passes to set_ when the thread takes the play. A null set is accepted too; the
  // thread then treats the piece as invalid and ends it.
  if (set != nullptr) set->AddRef();
  posted_.set = set;
  posted_.stream = 0;
  posted_.section = section;
  posts_ |= kPostPlay;
  // A stop, pause or resume posted earlier was meant for what came before, so the new play cancels
  // it.
  posts_ &= ~(kPostStop | kPostPause | kPostResume);
  // An unread immediate volume moves into the command unless the command brings its own. A volume
  // fade that was still waiting is dropped.
  if ((posts_ & kPostVolume) != 0) {
    if (postedVolumeFade_ == 0 && (posted_.command.flags & kPlayCmdVolume) == 0) {
      posted_.command.volume = postedVolume_;
      posted_.command.flags |= kPlayCmdVolume;
    }
    posts_ &= ~kPostVolume;
  }
  // Immediate levels that are still waiting move into the command in the same way; a level named
  // by the command wins.
  for (uint32_t c = 0; c < 4; ++c) {
    if ((posts_ & (kPostLevel0 << c)) != 0 && postedLevelFades_[c] == 0) {
      MergeLevel(posted_.command, c, postedLevels_[c], true);
      posts_ &= ~(kPostLevel0 << c);
    }
  }
  // Only an idle thread is woken here. A busy one finds the play through NewerPlayPosted, and
  // EndPiece sets the event for it.
  if (state_ == kPlayerIdle && thread_ != nullptr) thread_->GetStartEvent()->Set();
  return 1;
}

bool CSoundATStreamPlayer::Stop(uint32_t fadeMs, uint32_t curve) {
  (void)curve;  // the stop always fades linearly
  if (fadeMs > kMaxFadeMs) return false;
  pf::os::CScopedLock hold(lock_);
  // A play not yet taken will not start at all, while the stop still reaches the piece that is
  // sounding now.
  if ((posts_ & kPostPlay) != 0) {
    ReleaseAndClear(&posted_.set);
    posts_ &= ~kPostPlay;
  }
  posts_ |= kPostStop;
  stopFade_ = fadeMs;
  stopCurve_ = 0;
  return true;
}

bool CSoundATStreamPlayer::SetVolume(uint32_t fadeMs, float volume) {
  pf::os::CScopedLock hold(lock_);
  if (state_ == kPlayerShutDown) return false;
  posts_ |= kPostVolume;
  postedVolume_ = volume;
  postedVolumeFade_ = fadeMs;
  // The volume goes into the waiting play as well as into the post, because the piece now running
  // may consume the post before that play is taken.
  if (fadeMs == 0 && (posts_ & kPostPlay) != 0) {
    posted_.command.volume = volume;
    posted_.command.flags |= kPlayCmdVolume;
  }
  return true;
}

bool CSoundATStreamPlayer::SetChannelLevel(uint32_t channel, float level) {
  pf::os::CScopedLock hold(lock_);
  if (state_ == kPlayerShutDown || channel > 5) return false;
  if ((posts_ & kPostPlay) != 0) MergeLevel(posted_.command, channel, level, false);
  // Posts exist for channels 0 to 3. A level for channel 4 or 5 goes only into a play that is
  // still waiting.
  if (channel <= 3) {
    posts_ |= kPostLevel0 << channel;
    postedLevels_[channel] = level;
    postedLevelFades_[channel] = 0;
  }
  return true;
}

void CSoundATStreamPlayer::SetSection(int32_t section) {
  pf::os::CScopedLock hold(lock_);
  if (state_ < kPlayerIdle || state_ > kPlayerStopping) return;
  wanted_ = section;
  // Taking a play overwrites wanted_ with the posted section, so a choice made before that has to
  // be stored in both places.
  if ((posts_ & kPostPlay) != 0) posted_.section = section;
}

void CSoundATStreamPlayer::Pause() {
  pf::os::CScopedLock hold(lock_);
  // A waiting play must start paused itself; the post alone could be used up by the piece before
  // it.
  if ((posts_ & kPostPlay) != 0) posted_.command.flags |= kPlayCmdStartPaused;
  // Pause and resume cancel each other, so the thread sees only the later of the two.
  posts_ = (posts_ | kPostPause) & ~kPostResume;
  pauseFade_ = 0;
}

void CSoundATStreamPlayer::Resume() {
  pf::os::CScopedLock hold(lock_);
  if ((posts_ & kPostPlay) != 0) posted_.command.flags &= ~kPlayCmdStartPaused;
  posts_ = (posts_ | kPostResume) & ~kPostPause;
  resumeFade_ = 0;
}

uint32_t CSoundATStreamPlayer::GetStatus() {
  pf::os::CScopedLock hold(lock_);
  if (state_ == kPlayerShutDown) return 0;
  // A waiting play already counts as playing and starting (3, or 11 when it starts paused), so a
  // caller polling right after Play does not read 0 and take the piece for finished.
  if ((posts_ & kPostPlay) != 0) {
    uint32_t status = (posted_.command.flags & kPlayCmdStartPaused) != 0 ? 11u : 3u;
    if ((posts_ & kPostPause) != 0) status |= 8;
    return status;
  }
  uint32_t status = 0;
  if (state_ == kPlayerOpening) {
    status = keptStatus_ | 3;
  } else if (state_ == kPlayerPlaying || state_ == kPlayerStopping) {
    // Raw mode reports the borrowed stream's own state; the other modes have no single stream and
    // use the kept pause bit.
    if (mode_ == 0 && borrowed_ != nullptr) {
      status = hxsl::StreamGetState(borrowed_->GetStream()) & 0xFFFF;
    } else {
      status = keptStatus_ | 1;
    }
  } else {
    return 0;
  }
  // Posts not yet applied already show: a status of 9 with a resume waiting is returned as 1.
  if ((posts_ & kPostPause) != 0) status |= 8;
  if ((posts_ & kPostResume) != 0) status &= ~8u;
  return status;
}

int32_t CSoundATStreamPlayer::GetState() {
  pf::os::CScopedLock hold(lock_);
  return state_;
}

int32_t CSoundATStreamPlayer::GetMode() {
  pf::os::CScopedLock hold(lock_);
  return mode_;
}

// ------------------------------------------------------------------ the thread ---

uint32_t CSoundATStreamPlayer::ThreadMain(CDX9SimpleThread*, void* self) {
  static_cast<CSoundATStreamPlayer*>(self)->Run();
  return 0;
}

void CSoundATStreamPlayer::Run() {
  bool first = true;
  for (;;) {
    // The first pass does not wait, so the state becomes idle, or a play posted in the meantime is
    // taken, without any event.
    if (!first) pf::os::WaitOne(thread_->GetStartEvent(), pf::os::kInfinite);
    first = false;
    lock_.Enter();
    if (state_ == kPlayerShutDown) {
      lock_.Leave();
      break;
    }
    if ((posts_ & kPostPlay) == 0) {
      state_ = kPlayerIdle;
      lock_.Leave();
      continue;
    }
    // 3. Take the play.
    command_ = posted_.command;
    ReleaseAndClear(&set_);
    // The reference moves from the post to the thread, so it is neither added nor released here.
    set_ = posted_.set;
    posted_.set = nullptr;
    posts_ &= ~kPostPlay;
    streamBase_ = set_ != nullptr ? set_->GetStreamOffset(posted_.stream) : 0;
    state_ = kPlayerOpening;
    wanted_ = posted_.section;
    lock_.Leave();
    const int32_t kind = set_ != nullptr ? ReadSectionHeader() : kSectionInvalid;
    if (kind != kSectionInvalid) {
      lock_.Enter();
      // The header was read without the lock, so the state and the posts may have changed. Folding
      // then happens under the same hold as this test, which for raw mode lasts until the stream
      // has started.
      if (state_ == kPlayerShutDown || NewerPlayPosted()) {
        lock_.Leave();
      } else {
        FoldPostsIntoCommand();
        if (kind == kSectionRaw) {
          PlayRaw();  // releases the lock
        } else {
          lock_.Leave();
          if (kind == kSectionAtsp) {
            PlayAtsp();
          } else {
            PlayAtsl();
          }
        }
      }
    }
    // Every path comes through here, also an invalid header or a play that was overtaken, so the
    // set is released and the state leaves opening.
    EndPiece();
  }
}

int32_t CSoundATStreamPlayer::ReadSectionHeader() {
  CSoundStreamset::CMySoundStreamFile* file = set_->GetFile();
  const uint64_t size = file->GetSize();
  if (streamBase_ >= size) return kSectionInvalid;
  const uint64_t available = size - streamBase_;
  // The fixed part is cleared first, so a file shorter than that is judged on zeros and not on
  // bytes of the piece before. Such a short file can still be played as raw data.
  std::memset(header_, 0, kSectionFixedBytes);
  const uint32_t first = available < kSectionFixedBytes ? static_cast<uint32_t>(available) : kSectionFixedBytes;
  uint32_t error = 0;
  if (file->Read(header_, first, streamBase_, &error) != hxsl::kStrFileOk) return kSectionInvalid;
  uint32_t total = 0;
  const int32_t kind = CheckSectionHeader(header_, &total);
  if (kind == kSectionRaw || kind == kSectionInvalid) return kind;
  // Raw data needs no header, but the other kinds must have the whole fixed part.
  if (first < kSectionFixedBytes) return kSectionInvalid;
  if (total > kSectionFixedBytes) {
    if (total > headerSize_) return kSectionInvalid;
    lock_.Enter();
    // The rest of the header is a second file access, skipped when a shutdown or a newer play has
    // made it pointless. Returning invalid just ends this piece.
    const bool go = state_ != kPlayerShutDown && !NewerPlayPosted();
    lock_.Leave();
    if (!go) return kSectionInvalid;
    if (file->Read(header_ + kSectionFixedBytes, total - kSectionFixedBytes, streamBase_ + kSectionFixedBytes,
                   &error) != hxsl::kStrFileOk) {
      return kSectionInvalid;
    }
  }
  return view_.Attach(header_, total) ? kind : kSectionInvalid;
}

void CSoundATStreamPlayer::FoldPostsIntoCommand() {
  // The lock is held by the caller. Immediate changes go into the command so that the piece starts
  // with them; posts with a fade stay for ApplyPosts, which runs during the piece.
  if ((posts_ & kPostVolume) != 0 && postedVolumeFade_ == 0) {
    command_.volume = postedVolume_;
    command_.flags |= kPlayCmdVolume;
    posts_ &= ~kPostVolume;
  }
  for (uint32_t c = 0; c < 4; ++c) {
    if ((posts_ & (kPostLevel0 << c)) != 0 && postedLevelFades_[c] == 0) {
      MergeLevel(command_, c, postedLevels_[c], false);
      posts_ &= ~(kPostLevel0 << c);
    }
  }
  if ((posts_ & kPostPause) != 0 && pauseFade_ == 0) {
    command_.flags |= kPlayCmdStartPaused;
    posts_ &= ~kPostPause;
  }
  if ((posts_ & kPostResume) != 0 && resumeFade_ == 0) {
    command_.flags &= ~kPlayCmdStartPaused;
    posts_ &= ~kPostResume;
  }
  if ((command_.flags & kPlayCmdVolume) != 0) SetRampImmediate(volume_, command_.volume);
  if ((command_.flags & kPlayCmdPitch) != 0) SetRampImmediate(pitch_, command_.pitch);
  if ((command_.flags & kPlayCmdParam3) != 0) param3_ = command_.param3;
  if ((command_.flags & kPlayCmdParam4) != 0) param4_ = command_.param4;
  bool named[6] = {};
  for (uint32_t i = 0; i < command_.levelCount; ++i) {
    SetRampImmediate(levels_[command_.levels[i].channel], command_.levels[i].level);
    named[command_.levels[i].channel] = true;
  }
  for (uint32_t c = 0; c < 6; ++c) {
    // A channel the command does not name goes straight to the end of any ramp still under way:
    // one fading from 1.0 to 0.2 starts the new piece at 0.2.
    if (!named[c]) SetRampImmediate(levels_[c], levels_[c].to);
  }
  const bool paused = (command_.flags & kPlayCmdStartPaused) != 0;
  SetRampImmediate(pause_, paused ? 0.0f : 1.0f);
  keptStatus_ = paused ? 8 : 0;
}

void CSoundATStreamPlayer::EndPiece() {
  ReleaseAndClear(&set_);
  orderCount_ = 0;
  for (uint32_t i = 0; i < slotCount_; ++i) slots_[i] = Slot{};
  pf::os::CScopedLock hold(lock_);
  // A shutdown state must survive this, or the thread would go back to waiting instead of ending.
  if (state_ >= kPlayerOpening && state_ <= kPlayerStopping) state_ = kPlayerIdle;
  keptStatus_ = 0;
  mode_ = -1;
  // Play sets the event only when the player is idle, so a play posted during this piece would
  // otherwise lie unnoticed until the next one.
  if ((NewerPlayPosted() || state_ == kPlayerShutDown) && thread_ != nullptr) thread_->GetStartEvent()->Set();
}

// --------------------------------------------------------------------- raw mode ---

void CSoundATStreamPlayer::PlayRaw() {
  // a. Borrow a stream (the lock is held on entry).
  CSoundStreamPlayer* stream = nullptr;
  // Waits for a stream to come free. The lock is let go while sleeping so that the game's calls
  // get through, and each way out of this method leaves it released.
  for (;;) {
    stream = engine_->HoldSlot();
    if (stream != nullptr) break;
    if (state_ != kPlayerOpening || NewerPlayPosted() || (posts_ & kPostStop) != 0) {
      // The piece never started, so its stop is used up here and nothing is left to fade.
      posts_ &= ~kPostStop;
      lock_.Leave();
      return;
    }
    lock_.Leave();
    engine_->Kick();
    pf::os::Sleep(10);
    lock_.Enter();
  }
  // b. Start it.
  ATStreamStart start;
  // All four parameters are marked as given, because those the command leaves out are filled from
  // the player's current values below.
  start.flags = command_.flags | kPlayCmdVolume | kPlayCmdPitch | kPlayCmdParam3 | kPlayCmdParam4;
  start.startByte = static_cast<uint8_t>(command_.startByte);
  start.position = command_.position;
  start.fadeIn = command_.fadeIn;
  start.fadeCurve = command_.fadeCurve != 0 ? command_.fadeCurve : 1;
  start.volume = (command_.flags & kPlayCmdVolume) != 0 ? command_.volume : volume_.output;
  start.pitch = (command_.flags & kPlayCmdPitch) != 0 ? command_.pitch : pitch_.output;
  start.param3 = (command_.flags & kPlayCmdParam3) != 0 ? command_.param3 : param3_;
  start.param4 = (command_.flags & kPlayCmdParam4) != 0 ? command_.param4 : param4_;
  start.loop = command_.loop;
  start.levelCount = 6;
  for (uint32_t c = 0; c < 6; ++c) start.levels[c] = {c, levels_[c].output};
  for (uint32_t i = 0; i < command_.levelCount; ++i) {
    start.levels[command_.levels[i].channel].level = command_.levels[i].level;
  }
  const bool startPaused = (command_.flags & kPlayCmdStartPaused) != 0;
  if (!startPaused) {
    engine_->SetVolume(0.0f, volume_.output);
    engine_->ResumeAll();
  }
  // The piece holds a use of the set's file while it plays, so the
  // library's use is never the first or last one (those take the global
  // resource lock, which must not be taken under the library's locks).
  CSoundStreamFile* file = set_->GetFile();
  hxsl::StreamFileUse(file);
  // When the start fails, the slot goes back to the free list and the file's use is dropped only
  // after the lock is left.
  if (StartLibraryStream(stream, file, streamBase_, start) != hxsl::kHxslOk) {
    engine_->ReleaseHeldSlot(false, nullptr);
    lock_.Leave();
    hxsl::StreamFileUnuse(file);
    return;
  }
  if (startPaused) {
    engine_->PauseAll();
  } else {
    engine_->ResumeAll();
  }
  borrowed_ = stream;
  state_ = kPlayerPlaying;
  mode_ = 0;
  lock_.Leave();
  // c. Passes until the stream no longer plays or starts.
  hxsl::CHxslStreamPlayer* library = stream->GetStream();
  const int32_t index = hxsl::StreamGetPlayerIndex(library);
  // A player index below 0 gives an empty mask, and frame processing is skipped for it.
  const uint32_t voice = index >= 0 ? hxsl::kFrameStreamPlayer0 << index : 0;
  bool stopped = false;
  bool replaced = false;
  while ((hxsl::StreamGetState(library) & 3) != 0) {
    lock_.Enter();
    // Any state other than playing or stopping means a shutdown. The flag keeps the stop from
    // being repeated while the stream winds down.
    if (state_ != kPlayerPlaying && state_ != kPlayerStopping && !stopped) {
      hxsl::StreamStop(library, 0, 0);
      stopped = true;
    }
    if (NewerPlayPosted()) {
      // The old piece's own replaceFade decides: if set, the stream fades on by itself and the
      // loop is left at once, so the new piece can begin over it. While paused there is nothing to
      // hear, so it is stopped without a fade.
      if (pause_.output != 0.0f && command_.replaceFade != 0) {
        hxsl::StreamStop(library, command_.replaceFade > kMaxFadeMs ? kMaxFadeMs : command_.replaceFade, 0);
        replaced = true;
      } else if (!stopped) {
        hxsl::StreamStop(library, 0, 0);
        stopped = true;
      }
    }
    if (voice != 0) hxsl::ProcessFrame(device_->GetCore(), voice);
    if (replaced) {
      lock_.Leave();
      break;
    }
    ApplyPosts();
    lock_.Leave();
    const bool moving = StepRamps(true);
    // Passes come every 10 ms while a ramp moves, to keep its steps small, and every 50 ms
    // otherwise.
    pf::os::Sleep(moving ? 10 : 50);
  }
  // d. Give the stream back.
  lock_.Enter();
  // GetStatus reads this stream under the lock, so the pointer is cleared before the slot returns
  // to the engine.
  borrowed_ = nullptr;
  lock_.Leave();
  // A stream left fading takes a reference on the set, because this thread releases its own in
  // EndPiece while the stream still reads.
  engine_->ReleaseHeldSlot(replaced, replaced ? set_ : nullptr);
  hxsl::StreamFileUnuse(file);
}

// -------------------------------------------------------------------- "ATSP" mode ---

void CSoundATStreamPlayer::PushParametersToEngine() {
  // The piece's own fade scales only the active requests. Those already ending keep the plain
  // volume, so a fade-in does not pull them down.
  engine_->SetVolume(volume_.output * master_.output, volume_.output);
  engine_->SetPitch(pitch_.output);
  engine_->SetParam3(param3_);
  engine_->SetParam4(param4_);
  float levels[6];
  for (uint32_t c = 0; c < 6; ++c) levels[c] = levels_[c].output;
  engine_->SetChannelLevels(levels);
  engine_->SetStartByte(static_cast<uint8_t>(command_.startByte));
}

int32_t CSoundATStreamPlayer::FreeSlotIndex() const {
  for (uint32_t i = 0; i < slotCount_; ++i) {
    // Key 0 marks a free slot; the engine returns 0 only when nothing was queued, so it never
    // stands for a queued request.
    if (slots_[i].key == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Takes a place in the queue order, not a slot number, and closes the gap so that the order stays
// oldest first.
void CSoundATStreamPlayer::DropSlot(uint32_t orderAt) {
  slots_[order_[orderAt]] = Slot{};
  for (uint32_t k = orderAt; k + 1 < orderCount_; ++k) order_[k] = order_[k + 1];
  --orderCount_;
}

void CSoundATStreamPlayer::TidySlots() {
  for (uint32_t k = 0; k < orderCount_;) {
    if (!engine_->IsQueued(slots_[order_[k]].key)) {
      // The next entry moves into this place, so the index stays where it is.
      DropSlot(k);
    } else {
      ++k;
    }
  }
  for (uint32_t i = 0; i < slotCount_; ++i) {
    bool listed = false;
    for (uint32_t k = 0; k < orderCount_; ++k) listed |= order_[k] == i;
    if (!listed) slots_[i] = Slot{};
  }
}

void CSoundATStreamPlayer::SetEngineUpForPiece(uint32_t leadTime) {
  const bool startPaused = (command_.flags & kPlayCmdStartPaused) != 0;
  if (startPaused) {
    // The engine is paused before anything is queued, so a piece that starts paused makes no sound
    // first.
    engine_->PauseAll();
  } else {
    engine_->ResumeAll();
  }
  if (command_.fadeIn != 0) {
    // The ramp waits at 0; StepRamps starts its clock once the engine reports sound.
    StartRamp(command_.fadeIn, RampCurveOf(command_.fadeCurve), master_, 0.0f, 1.0f);
  } else {
    SetRampImmediate(master_, 1.0f);
  }
  PushParametersToEngine();
  engine_->SetLeadTime(leadTime);
}

void CSoundATStreamPlayer::PlayAtsp() {
  // a. Set the engine up for the piece.
  SetEngineUpForPiece(view_.LeadTime());
  CSoundStreamFile* file = set_->GetFile();
  // Holds the block queued last, from which the next is looked up, or -1 once the chain has ended.
  // Block 0 is the starting point, so the first one queued is its successor.
  int32_t current = 0;
  lock_.Enter();
  state_ = kPlayerPlaying;
  mode_ = 1;
  lock_.Leave();
  // The piece is over when no block is left to queue and the engine has also played out what it
  // holds.
  for (;;) {
    // b. The end of the piece, a stop or a newer play.
    if (current < 0 && engine_->IsIdle()) break;
    lock_.Enter();
    const PassHead head = CheckPassHead();
    if (head == PassHead::kNewerPlay) StopForNewerPlay();
    if (head != PassHead::kGoOn) {
      lock_.Leave();
      break;
    }
    const int32_t wanted = wanted_;
    lock_.Leave();
    // c. Tidy the slots.
    TidySlots();
    // d. A changed section re-routes the queued segments.
    for (uint32_t k = 0; k < orderCount_; ++k) {
      Slot& slot = slots_[order_[k]];
      AtspBlock queued;
      if (!view_.Block(slot.block, &queued) || static_cast<int32_t>(queued.section) == wanted) continue;
      // The route is walked again from the block before the queued one, now with the wanted
      // section. Blocks without sound are passed over.
      int32_t b = view_.NextBlock(slot.before, wanted);
      const int32_t firstMet = b;
      bool settled = false;
      for (uint32_t steps = 0; b >= 0 && steps <= view_.BlockCount(); ++steps) {
        // The new route leads to the same block, so what is queued stays.
        if (b == slot.block) {
          settled = true;
          break;
        }
        if (view_.BlockHasSound(b)) {
          AtspBlock nb;
          AtspSegment seg;
          view_.Block(b, &nb);
          view_.Segment(nb.segment, &seg);
          // Offsets in the header count from the start of the piece, hence the added base. The
          // last argument is the slot number plus one.
          if (engine_->ReplaceSegment(slot.key, file, uint64_t{streamBase_} + seg.offset, seg.size, seg.leadIn,
                                      seg.length, CommandStreamFlags(), order_[k] + 1)) {
            // When the engine refuses, for instance because the segment has started, the slot
            // keeps its old block and the walk is retried on the next pass.
            slot.block = b;
            slot.segment = nb.segment;
            current = b;
          }
          settled = true;
          break;
        }
        b = view_.NextBlock(b, wanted);
        // Stops at a ring of blocks that have no sound; the step count covers rings that do not
        // come back to the first block.
        if (b == firstMet) break;
      }
      // Only the first segment off the route is handled. Replacing it frees the requests after it,
      // and the next TidySlots drops their slots.
      if (settled) break;
    }
    // Queue the next segment.
    const int32_t freeSlot = FreeSlotIndex();
    if (current >= 0 && freeSlot >= 0 && engine_->HasFreeRequest()) {
      int32_t b = view_.NextBlock(current, wanted);
      const int32_t firstMet = b;
      const int32_t from = current;
      for (uint32_t steps = 0; steps <= view_.BlockCount(); ++steps) {
        // The chain ends here. Queueing stops, and the loop runs on until the engine is idle.
        if (b < 0) {
          current = -1;
          break;
        }
        if (view_.BlockHasSound(b)) {
          AtspBlock nb;
          AtspSegment seg;
          view_.Block(b, &nb);
          view_.Segment(nb.segment, &seg);
          const uint32_t key = engine_->QueueSegment(file, uint64_t{streamBase_} + seg.offset, seg.size, seg.leadIn,
                                                     seg.length, CommandStreamFlags(),
                                                     static_cast<uint32_t>(freeSlot) + 1);
          // On failure the current block stays as it is, so the same step is tried again on the
          // next pass.
          if (key != 0) {
            // The block walked from is kept with the slot, so that a change of section can repeat
            // the walk from there.
            slots_[freeSlot] = {key, 1, from, b, nb.segment, -1};
            order_[orderCount_++] = static_cast<uint32_t>(freeSlot);
            current = b;
          }
          break;
        }
        b = view_.NextBlock(b, wanted);
        if (b == firstMet) break;
      }
    }
    lock_.Enter();
    const bool go = ApplyPosts();
    lock_.Leave();
    // Called without the lock, because StepRamps takes it itself when a fade-out ends.
    const bool moving = StepRamps(false);
    if (!go) break;
    pf::os::Sleep(moving ? 10 : 50);
  }
  // e. Let the engine run dry.
  RunEngineDry();
}

CSoundATStreamPlayer::PassHead CSoundATStreamPlayer::CheckPassHead() {
  if (state_ == kPlayerStopping) return PassHead::kEnd;
  // Neither playing nor stopping here means a shutdown, so the engine is silenced at once. The
  // caller holds the lock.
  if (state_ != kPlayerPlaying) {
    engine_->StopAll();
    return PassHead::kEnd;
  }
  return NewerPlayPosted() ? PassHead::kNewerPlay : PassHead::kGoOn;
}

void CSoundATStreamPlayer::StopForNewerPlay() {
  SetRampImmediate(master_, 0.0f);
  engine_->StopAll();
  state_ = kPlayerStopping;
}

void CSoundATStreamPlayer::RunEngineDry() {
  // Paused segments would not reach their end, and the wait below would not finish.
  engine_->ResumeAll();
  while (!engine_->IsIdle()) {
    // Shutdown joins this thread, so the wait must give up even if something still sounds.
    if (GetState() == kPlayerShutDown) break;
    engine_->Kick();
    pf::os::Sleep(10);
  }
}

// -------------------------------------------------------------------- "ATSL" mode ---

namespace {

// The smallest multiple of `step` (> 0) that brings `value` to at least
// `floor`. One division: the step and both ends come from the music file, a
// step of 1 ms against a lead of four billion must not walk.
int64_t StepUpTo(int64_t value, int64_t floor, int64_t step) {
  if (value >= floor) return value;
  // Rounds the missing distance up to whole steps: from 1000 to at least 4500 in steps of 2000
  // takes two steps and gives 5000.
  return value + (floor - value + step - 1) / step * step;
}

}  // namespace

// Walks the cues in order and takes the first whose time fits, then may draw a later one in its
// place. False means that nothing fits now; PlayAtsl asks again on its next pass with a newer
// position.
bool ChooseAtslCue(const SectionHeaderView& view, const AtslSection& current, const AtslSection& next,
                   const AtslTransition& transition, uint32_t pos, uint32_t lead, uint32_t* seed,
                   AtslCueChoice* out) {
  const uint32_t extra = view.ExtraLeadTime();
  const int64_t leadIn = next.entryLeadIn;
  for (uint32_t i = 0; i < transition.cueCount; ++i) {
    AtslCue cue;
    if (!view.Cue(transition, i, &cue)) return false;
    const bool window = (cue.flags & 0x100) != 0;
    const bool delayed = !window && (cue.flags & 0x200) != 0;
    // How long the fade-out needs beyond the mark: with a fade-in of 200 and a fade-out of 500,
    // bit 0x1000 gives 300 and bit 0x2000 gives 500.
    const int64_t overlap =
        (cue.flags & 0x1000) != 0 ? (cue.fadeIn < cue.fadeOut ? int64_t{cue.fadeOut} - cue.fadeIn : 0)
        : (cue.flags & 0x2000) != 0 ? int64_t{cue.fadeOut}
                                    : 0;
    // Without an offset the entry is negative by the length of the lead-in.
    int64_t entryMs = cue.entryOffset != 0 ? cue.entryOffset : -leadIn;
    int64_t endMs = 0;
    if (window || delayed) {
      // The start belongs to the window and the end does not.
      if (pos < cue.windowStart || pos >= cue.windowEnd) continue;
      if (window) {
        endMs = overlap;
      } else {
        const int64_t d = int64_t{extra} + 500;
        // Keeps the next section in step with the current one: at position 12000 in a window from
        // 10000, with a delay of 1000 and no offset, it is entered at 3000.
        entryMs = d + pos + cue.entryOffset - cue.windowStart;
        const uint32_t loopEnd = LoopEndMs(next);
        const uint32_t loopLength = LoopLengthMs(next);
        // An entry of 9500 with a loop of 2000 ending at 6000 goes back two loops to 5500. The
        // length is tested too, as it is a divisor below.
        if (loopEnd != 0 && loopLength != 0 && loopEnd < entryMs) {
          // Back by whole loops until the entry lies within the loop's end.
          entryMs -= (entryMs - loopEnd + loopLength - 1) / loopLength * loopLength;
        }
        // An entry less than 10 ms before the loop's end is passed over.
        if (loopEnd != 0 && loopEnd < entryMs + 10) continue;
        endMs = d + overlap;
      }
    } else {
      if (int64_t{cue.windowStart} + overlap > cue.windowEnd) continue;
      int64_t t = int64_t{cue.windowEnd} - overlap;
      const uint32_t loop = LoopEndMs(current);
      // The mark comes round again when the current section loops, so its time is moved on by
      // whole loop ends. With a mark at 8000, an overlap of 500, a lead-in of 300 and a loop end
      // of 8000, it is 7200; at position 13900 with a lead of 1000 it becomes 15200.
      if (loop != 0) {
        if (cue.entryOffset == 0) {
          t = StepUpTo(t, leadIn, loop);
          t -= leadIn;
        }
        t = StepUpTo(t, int64_t{pos} + lead, loop);
      } else {
        // Without a loop the mark comes only once, so a cue whose lead-in does not fit, or whose
        // time is within the lead time, is passed over.
        if (cue.entryOffset == 0) {
          if (t < leadIn) continue;
          t -= leadIn;
        }
        if (t <= int64_t{pos} + lead) continue;
      }
      // Still too early. Waiting until the time is near leaves room for another section to be
      // wanted, and passes at most about 50 ms apart do not miss the last 300 ms.
      if (t - lead - pos > int64_t{extra} + 300) continue;
      endMs = cue.windowEnd;
    }
    AtslCue picked = cue;
    if ((cue.flags & 0x4000) != 0) {
      *seed = *seed * 214013u + 2531011u;
      const uint32_t r = (*seed >> 16) & 0xFF;
      // The thresholds work as a rising scale for a draw from 0 to 255: with 100, 180 and 255, a
      // draw of 150 takes the second cue. If no later cue reaches the draw, nothing is chosen on
      // this pass.
      if (r > cue.threshold) {
        bool found = false;
        for (uint32_t j = i + 1; j < transition.cueCount && !found; ++j) {
          AtslCue other;
          if (view.Cue(transition, j, &other) && other.threshold >= r) {
            picked = other;
            found = true;
          }
        }
        if (!found) return false;
      }
    }
    uint32_t flags = MapCueFlags(picked.flags);
    // A drawn cue may lack the window bits, but the times come from the cue tested first. For its
    // window and delayed kinds the end is a distance without the position in it, and bit 0 tells
    // the engine so.
    if (window || delayed) flags |= 1;
    out->queueFlags = flags;
    out->entry = static_cast<int32_t>(entryMs);
    out->end = endMs > 0 ? static_cast<uint32_t>(endMs) : 0;
    out->cue = picked;
    return true;
  }
  return false;
}

void CSoundATStreamPlayer::PlayAtsl() {
  SetEngineUpForPiece(view_.LeadTime() + view_.ExtraLeadTime());
  CSoundStreamFile* file = set_->GetFile();
  // Tells an empty queue before the first section from one that has played out.
  bool queuedBefore = false;
  // Cleared when the old sections fade under a newer play; waiting for the engine would hold that
  // play back until they are gone.
  bool waitForEngine = true;
  lock_.Enter();
  state_ = kPlayerPlaying;
  mode_ = 2;
  lock_.Leave();
  for (;;) {
    // b. A stop, a state change or a newer play.
    lock_.Enter();
    const PassHead head = CheckPassHead();
    if (head == PassHead::kNewerPlay) {
      if (pause_.output != 0.0f && command_.replaceFade != 0) {
        const uint32_t fade = command_.replaceFade > kMaxFadeMs ? kMaxFadeMs : command_.replaceFade;
        for (uint32_t k = 0; k < orderCount_; ++k) engine_->StopSegment(slots_[order_[k]].key, fade);
        // The engine finishes the fading sections alone, so the slots are forgotten here and
        // EndPiece can follow at once.
        orderCount_ = 0;
        for (uint32_t i = 0; i < slotCount_; ++i) slots_[i] = Slot{};
        waitForEngine = false;
        state_ = kPlayerStopping;
      } else {
        StopForNewerPlay();
      }
    }
    if (head != PassHead::kGoOn) {
      lock_.Leave();
      break;
    }
    const int32_t wanted = wanted_;
    // c. Tidy; the current section is the newest queued one.
    TidySlots();
    int32_t currentIndex = -1;
    uint32_t currentKey = 0;
    if (orderCount_ != 0) {
      // The order runs oldest first, so the last entry is the section the music is heading for.
      // Comparing with it keeps the same section from being queued twice.
      currentIndex = slots_[order_[orderCount_ - 1]].section;
      currentKey = slots_[order_[orderCount_ - 1]].key;
    }
    lock_.Leave();
    if (currentIndex < 0 && queuedBefore) break;
    // d. Queue the wanted section when it differs.
    const int32_t wantedIndex = wanted >= 0 ? view_.FindSection(static_cast<uint32_t>(wanted)) : -1;
    const int32_t freeSlot = FreeSlotIndex();
    AtslSection next;
    if (freeSlot >= 0 && wantedIndex >= 0 && wantedIndex != currentIndex &&
        view_.Section(static_cast<uint32_t>(wantedIndex), &next)) {
      bool fire = false;
      uint32_t flags = 0;
      int32_t entry = 0;
      uint32_t end = 0;
      AtslCue cue;
      // The first section has nothing to join, so it starts at the command's position without a
      // cue or fades.
      if (currentIndex < 0) {
        const uint32_t unit = command_.flags & kPlayCmdUnitMask;
        uint64_t ms = 0;
        if (unit == 0) {
          // A position in samples: 96000 at rate 48000 is 2000 ms. A rate of 0 gives the start of
          // the section.
          ms = next.rate != 0 ? uint64_t{command_.position} * 1000 / next.rate : 0;
        } else if (unit == kPlayCmdUnitMs) {
          ms = command_.position;
        } else {
          float fraction;
          // Otherwise the integer carries the bits of a float, a fraction of the section's length:
          // 0.25 of 480000 samples at rate 48000 is 2500 ms. NaN, infinity and negative values
          // fail the test and leave 0.
          std::memcpy(&fraction, &command_.position, sizeof fraction);
          if (std::isfinite(fraction) && fraction > 0.0f && next.rate != 0) {
            ms = static_cast<uint64_t>(static_cast<double>(fraction) * next.length * 1000.0 / next.rate);
          }
        }
        entry = ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(ms);
        fire = true;
      } else {
        AtslSection current;
        const int64_t position = engine_->GetPosition(currentKey);
        if (view_.Section(static_cast<uint32_t>(currentIndex), &current) && position >= 0) {
          AtslTransition chosen;
          bool have = false;
          AtslTransition t;
          for (uint32_t i = 0; i < current.transitionCount; ++i) {
            if (!view_.Transition(current, i, &t)) break;
            // A transition to the wanted section ends the search. A target of -1 fits any section
            // and is kept only until an exact one turns up.
            if (t.target == wantedIndex) {
              chosen = t;
              have = true;
              break;
            }
            if (t.target == -1) {
              chosen = t;
              have = true;
            }
          }
          // Without a fitting transition nothing is queued, and the current section plays on.
          if (have) {
            AtslCueChoice choice;
            fire = ChooseAtslCue(view_, current, next, chosen, static_cast<uint32_t>(position),
                                 engine_->GetLeadTime(), &seed_, &choice);
            if (fire) {
              flags = choice.queueFlags;
              entry = choice.entry;
              end = choice.end;
              cue = choice.cue;
            }
          }
        }
      }
      if (fire) {
        const uint32_t fadeIn = currentIndex < 0 ? 0 : cue.fadeIn;
        const uint32_t fadeOut = currentIndex < 0 ? 0 : cue.fadeOut;
        const uint32_t key = engine_->QueueSection(entry, flags, file, uint64_t{streamBase_} + next.offset, next.size,
                                                   next.rate, next.loopStart, next.loopLength, fadeIn, fadeOut, end,
                                                   CommandStreamFlags(), static_cast<uint32_t>(freeSlot) + 1);
        // Nothing is recorded on failure, so the section still counts as missing and is tried
        // again on the next pass.
        if (key != 0) {
          slots_[freeSlot] = {key, 2, -1, -1, 0, wantedIndex};
          order_[orderCount_++] = static_cast<uint32_t>(freeSlot);
          queuedBefore = true;
        }
      }
    }
    lock_.Enter();
    const bool go = ApplyPosts();
    lock_.Leave();
    const bool moving = StepRamps(false);
    if (!go) break;
    pf::os::Sleep(moving ? 10 : 50);
  }
  if (waitForEngine) RunEngineDry();
}

// -------------------------------------------------------------- posts and ramps ---

bool CSoundATStreamPlayer::ApplyPosts() {
  const bool raw = mode_ == 0;
  bool go = true;
  if ((posts_ & kPostStop) != 0) {
    posts_ &= ~kPostStop;
    // With no section queued there is nothing to fade, so the stop takes effect at once.
    const bool immediate = stopFade_ == 0 || (mode_ == 2 && orderCount_ == 0);
    // A shutdown that came first keeps its state: the thread must end.
    if (raw && borrowed_ != nullptr) {
      // The library fades the borrowed stream itself, and PlayRaw's loop sees it end.
      hxsl::StreamStop(borrowed_->GetStream(), stopFade_, stopCurve_);
      if (state_ != kPlayerShutDown) state_ = kPlayerStopping;
    } else if (immediate) {
      engine_->StopAll();
      if (state_ != kPlayerShutDown) state_ = kPlayerStopping;
      go = false;
    } else {
      // The state stays playing during this fade; StepRamps stops the engine when the ramp reaches
      // 0.
      StartRamp(stopFade_, RampCurveOf(stopCurve_), master_, master_.output, 0.0f);
    }
  }
  if ((posts_ & kPostVolume) != 0) {
    posts_ &= ~kPostVolume;
    if (postedVolumeFade_ != 0) {
      // Starts from the present output, so a fade begun in the middle of another one does not
      // jump.
      StartRamp(postedVolumeFade_, 0, volume_, volume_.output, postedVolume_);
    } else {
      SetRampImmediate(volume_, postedVolume_);
      // An immediate change does not count as a moved ramp, so it is handed over here.
      ApplyEngineVolume(raw);
    }
  }
  for (uint32_t c = 0; c < 4; ++c) {
    if ((posts_ & (kPostLevel0 << c)) == 0) continue;
    posts_ &= ~(kPostLevel0 << c);
    if (postedLevelFades_[c] != 0) {
      StartRamp(postedLevelFades_[c], 0, levels_[c], levels_[c].output, postedLevels_[c]);
    } else {
      SetRampImmediate(levels_[c], postedLevels_[c]);
      engine_->SetChannelLevel(c, postedLevels_[c]);
    }
  }
  if ((posts_ & kPostPause) != 0) {
    posts_ &= ~kPostPause;
    if (pauseFade_ != 0) {
      StartRamp(pauseFade_, 0, pause_, pause_.output, 0.0f);
    } else {
      SetRampImmediate(pause_, 0.0f);
      engine_->PauseAll();
    }
    keptStatus_ |= 8;
  }
  if ((posts_ & kPostResume) != 0) {
    posts_ &= ~kPostResume;
    // The engine resumes before any fade, or the rising volume would not be heard.
    engine_->ResumeAll();
    if (resumeFade_ != 0) {
      StartRamp(resumeFade_, 0, pause_, pause_.output, 1.0f);
    } else {
      SetRampImmediate(pause_, 1.0f);
      ApplyEngineVolume(raw);
    }
    keptStatus_ &= ~8u;
  }
  return go;
}

// The pause factor scales both volumes, but the piece's own fade scales only the active one. Raw
// mode leaves that fade out because the stream got its fade-in as a start parameter.
void CSoundATStreamPlayer::ApplyEngineVolume(bool raw) {
  const float pause = pause_.output;
  if (raw) {
    engine_->SetVolume(volume_.output * pause, volume_.output * pause);
  } else {
    engine_->SetVolume(volume_.output * master_.output * pause, volume_.output * pause);
  }
}

bool CSoundATStreamPlayer::StepRamps(bool raw) {
  const uint32_t now = pf::os::TickCount();
  bool stamped = false;
  auto step = [&](Ramp& ramp) {
    // A new ramp gets its start tick on the pass that first sees it and begins to move on the next
    // one.
    if (ramp.pending != 0) {
      ramp.startTick = now;
      ramp.pending = 0;
      stamped = true;
      return false;
    }
    return StepRamp(now, ramp);
  };
  const bool pauseMoved = step(pause_);
  // The engine is paused only when the fade to silence is complete.
  if (pauseMoved && pause_.duration == 0 && pause_.output == 0.0f) engine_->PauseAll();
  const bool frozen = pause_.duration == 0 && pause_.output == 0.0f;
  bool masterMoved = false;
  bool volumeMoved = false;
  bool levelMoved[6] = {};
  // Other ramps stand still during a pause, so a fade does not run out unheard and goes on from
  // the same point afterwards.
  if (frozen) {
    PauseRamp(master_, now);
    PauseRamp(volume_, now);
    for (Ramp& level : levels_) PauseRamp(level, now);
  } else {
    // Only a ramp towards a level above 0 waits for the engine to be playing and no longer
    // starting; a fade-out must run even if nothing sounds yet.
    if (master_.pending != 0 && master_.to != 0.0f && master_.duration != 0 && !raw) {
      // A fade-in starts with the sound.
      if ((engine_->GetSoundingStatus() & 3) == 1) {
        master_.startTick = now;
        master_.pending = 0;
      }
      stamped = true;
    } else {
      masterMoved = step(master_);
    }
    volumeMoved = step(volume_);
    for (uint32_t c = 0; c < 6; ++c) levelMoved[c] = step(levels_[c]);
  }
  if (master_.duration == 0 && master_.output == 0.0f && (masterMoved || frozen) && !raw) {
    lock_.Enter();
    // Tested under the lock so that a shutdown set meanwhile is not overwritten, and so that the
    // engine is stopped only once.
    if (state_ == kPlayerPlaying) {
      engine_->StopAll();
      state_ = kPlayerStopping;
    }
    lock_.Leave();
  }
  if (masterMoved || volumeMoved || pauseMoved) ApplyEngineVolume(raw);
  for (uint32_t c = 0; c < 6; ++c) {
    if (levelMoved[c]) engine_->SetChannelLevel(c, levels_[c].output);
  }
  // A ramp just stamped counts as moving, so its first step follows after 10 ms. Ramps held by a
  // pause do not count, which leaves the longer sleep.
  bool moving = stamped || pause_.duration != 0;
  if (!frozen) {
    moving |= master_.duration != 0 || volume_.duration != 0;
    for (const Ramp& level : levels_) moving |= level.duration != 0;
  }
  return moving;
}

}  // namespace hxgl
