/*
 * Plays streams on one worker thread per channel, while the player functions only edit a pending
 * command block under the player lock. The player's PostCommands hands that block to the channel's
 * single slot, where Run picks it up and ApplyCommands carries it out. The voice callback queues
 * notes that wake the same loop, and Poll moves the master and fade ramps on each pass. Channel
 * state lives in atomic bits, with the command lock guarding the slot and the levels. That lock is
 * released around slow stream and file calls, so state must be read again after them.
 */
#include "sound/hxsl/hxsl_stream_player.h"

#include <cmath>
#include <cstring>
#include <new>

#include "pf/com.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

constexpr uint32_t kChannelStack = 0x10000;
constexpr int kPriorityAboveNormal = 1;
constexpr uint32_t kPollMs = 30;
constexpr uint32_t kNoteSlots = 16;
constexpr float kFadeSilence = 0.00001f;
constexpr float kLowPassQ = 0.7071f;

// Curves outside 1 to 4, 0 included, become 1, so the fade record is never given another value.
uint32_t CurveOf(uint32_t curve) { return curve >= 1 && curve <= 4 ? curve : 1; }

// Group levels: group below 6, level 0..1, no group twice.
bool GroupLevelsValid(uint32_t count, const StreamGroupLevel* pairs) {
  // An empty list is valid even with a null pointer.
  if (count == 0) return true;
  if (pairs == nullptr || count > kStreamGroups) return false;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (pairs[i].group >= kStreamGroups || !InRange(pairs[i].level, 0.0f, 1.0f)) return false;
    // One bit per group catches repeats: a second entry for group 2 finds bit 0x4 already set and
    // the list is refused.
    if ((seen & (1u << pairs[i].group)) != 0) return false;
    seen |= 1u << pairs[i].group;
  }
  return true;
}

// Merges (group, level) into the play's list.
void MergeGroupLevel(StreamCommandBlock& block, uint32_t group, float level) {
  // A group already listed has its level overwritten, so the list holds each group once and cannot
  // outgrow its array.
  for (uint32_t i = 0; i < block.request.groupLevelCount; ++i) {
    if (block.playGroups[i].group == group) {
      block.playGroups[i].level = level;
      return;
    }
  }
  if (block.request.groupLevelCount < kStreamGroups) {
    block.playGroups[block.request.groupLevelCount++] = {group, level};
  }
  // Both pointers aim into this very block. A copied block still points at its source, so whoever
  // copies one must aim them again.
  block.playGroupLevels = block.playGroups;
  block.request.groupLevels = block.playGroups;
}

}  // namespace

StreamFilterRecord LowPass(uint32_t cutoff) {
  StreamFilterRecord record;
  // Cutoff 0 yields the default record; other cutoffs are clamped, so 5 becomes 20 Hz.
  if (cutoff == 0) return record;
  record.type = 1;
  record.frequency = std::fmin(std::fmax(static_cast<float>(cutoff), 20.0f), 20000.0f);
  record.q = kLowPassQ;
  record.gain = 1.0f;
  return record;
}

// --- Channel ---

CHxslStreamChannel::CHxslStreamChannel() = default;

// Close does nothing once the thread is gone, so destroying a channel that was already closed is
// harmless.
CHxslStreamChannel::~CHxslStreamChannel() { Close(); }

int32_t CHxslStreamChannel::Open(CHxslDeviceCore* core, int32_t index, const StreamSettings& settings) {
  if (core == nullptr) return kHxslBadArgument;
  if (settings.buffer != nullptr && settings.bufferSize == 0) return kHxslPlatformFailure;
  // An earlier thread must end before the fields it reads are replaced.
  Close();
  core_ = core;
  index_ = index;
  buffer_ = settings.buffer;
  bufferSize_ = settings.buffer != nullptr ? settings.bufferSize : 0;
  defaultRoute_ = settings.defaultRoute;
  // The holder gets the same ring memory as the channel, or null and size 0 when the settings
  // bring no buffer.
  holder_.ringMemory = buffer_;
  holder_.ringSize = bufferSize_;
  if (pf::Failed(stream_.Init(core))) return kHxslPlatformFailure;
  stream_.SetStateCallback(&CHxslStreamChannel::OnVoiceState, this);
  SeFadeRamp::SetNow(master_, 1.0f);
  SeFadeRamp::SetNow(pause_, 1.0f);
  SeFadeRamp::SetNow(volume_, 1.0f);
  SeFadeRamp::SetNow(pitch_, 0.0f);
  for (SeFadeRamp& g : groups_) SeFadeRamp::SetNow(g, 1.0f);
  fade_ = FadeRamp{};
  fade_.current = 1.0f;
  state_.store(0, std::memory_order_release);
  handedWaiting_ = false;
  quit_ = false;
  noteWrite_ = noteRead_ = noteCount_ = 0;
  // The events and the semaphore must exist before the thread does, since Run waits on them first
  // thing.
  commandEvent_.emplace(false, false);
  doneEvent_.emplace(false, false);
  noteSemaphore_.emplace(0, static_cast<int32_t>(kNoteSlots));
  thread_ = pf::os::CThread::Create(&CHxslStreamChannel::ThreadMain, this, kChannelStack, true);
  if (thread_ == nullptr) return kHxslPlatformFailure;
  thread_->SetPriority(kPriorityAboveNormal);
  thread_->Resume();
  return kHxslOk;
}

void CHxslStreamChannel::Close() {
  if (thread_ == nullptr) return;
  {
    pf::os::CScopedLock hold(commandLock_);
    // The quit command replaces any block still waiting; its file use goes.
    if (handedWaiting_) DropBlockFile(handed_);
    // The quit takes the slot without checking whether it is free, unlike PostCommands, so closing
    // cannot be refused by a block still waiting.
    handed_ = StreamCommandBlock{};
    handed_.commands = kStreamCmdQuit;
    handedWaiting_ = true;
  }
  commandEvent_->Set();
  // The wait is made with the command lock released, because Run needs that lock to pick up the
  // quit.
  thread_->Wait(pf::os::kInfinite);
  thread_->Release();
  thread_ = nullptr;
  // With the thread joined, no command can start the stream again behind this stop.
  stream_.Stop();
  holder_.CloseReader();
}

void CHxslStreamChannel::SetNotification(StreamNotify notify, void* user, uint32_t mask) {
  // Run copies these three under the same lock, so it never pairs a new callback with an old user
  // pointer.
  pf::os::CScopedLock hold(commandLock_);
  notify_ = notify;
  notifyUser_ = user;
  notifyMask_ = mask;
}

// Gives back the block's file use and clears the pointer, so a second call on the same block does
// nothing.
void CHxslStreamChannel::DropBlockFile(StreamCommandBlock& block) {
  if (block.file != nullptr) StreamFileUnuse(block.file);
  block.file = nullptr;
}

// Returns 0 when the block was taken or holds no commands, and 1 when the channel is closed or its
// slot is still full. On 1 the caller keeps the block and its file use, and can post it again.
int32_t CHxslStreamChannel::PostCommands(const StreamCommandBlock& block) {
  if (block.commands == 0) return 0;
  if (thread_ == nullptr) return 1;
  {
    pf::os::CScopedLock hold(commandLock_);
    if (handedWaiting_) return 1;
    uint32_t state = state_.load(std::memory_order_acquire) & ~kChannelEnded;
    // The play is reported before the thread has seen it, so a caller polling StateBits does not
    // find the channel idle between posting and starting.
    if ((block.commands & kStreamCmdPlay) != 0) state |= kChannelPlaying | kChannelPending;
    state_.store(state, std::memory_order_release);
    handed_ = block;
    // The copied pointers still aim into the caller's block, which is reset after posting, so they
    // are moved to the copy's own array.
    if (handed_.playGroupLevels != nullptr) {
      handed_.playGroupLevels = handed_.playGroups;
      handed_.request.groupLevels = handed_.playGroups;
    }
    handedWaiting_ = true;
  }
  // Set after the lock is released, so the woken thread can take it straight away.
  commandEvent_->Set();
  return 0;
}

uint32_t CHxslStreamChannel::StateBits() { return state_.load(std::memory_order_acquire); }

// Takes only noteLock_, which Run holds just long enough to copy one note, so the callback does
// not wait behind a command being carried out.
void CHxslStreamChannel::OnVoiceState(uint32_t event, uint32_t state, void* user) {
  auto* channel = static_cast<CHxslStreamChannel*>(user);
  pf::os::CScopedLock hold(channel->noteLock_);
  channel->notes_[channel->noteWrite_] = {event, state};
  channel->noteWrite_ = (channel->noteWrite_ + 1) % kNoteSlots;
  // A full ring has equal read and write positions. If both are 3, the new note lands in slot 3
  // and both move to 4. Neither the count nor the semaphore is raised, since both already stand at
  // 16.
  if (channel->noteCount_ == kNoteSlots) {
    // Sixteen already wait: the oldest is overwritten.
    channel->noteRead_ = (channel->noteRead_ + 1) % kNoteSlots;
    return;
  }
  ++channel->noteCount_;
  channel->noteSemaphore_->Release(1);
}

uint32_t CHxslStreamChannel::ThreadMain(void* self) {
  pf::com::Initialize(true);
  static_cast<CHxslStreamChannel*>(self)->Run();
  pf::com::Uninitialize();
  return 0;
}

// The factors multiply, so any one at 0 silences the voice. Master 0.5, volume 0.8, fade 0.5 and
// pause 1 give 0.2, and a distance gain of 0.5 halves that to 0.1.
float CHxslStreamChannel::VoiceVolume() const {
  float v = master_.current * volume_.current * fade_.current * pause_.current;
  if (is3D_) v *= distanceGain_;
  return v;
}

void CHxslStreamChannel::ApplyVolume() { stream_.SetVolume(VoiceVolume()); }

// Pitch is in octaves, so -1 gives a ratio of 0.5 and 1 gives 2. Doppler is a plain ratio and is
// multiplied in, which is why 3D sounds set one combined ratio instead of calling SetPitch.
void CHxslStreamChannel::Apply3DPitch() { stream_.SetFrequencyRatio(std::exp2(pitch_.current) * dopplerRatio_); }

void CHxslStreamChannel::Run() {
  bool busy = false;
  while (!quit_) {
    pf::os::CWaitable* objects[2] = {&*commandEvent_, &*noteSemaphore_};
    // With no ramp running the thread sleeps until a command or a note arrives. While one runs it
    // wakes at least every 30 ms to step it.
    const uint32_t woke = pf::os::WaitMany(objects, 2, false, busy ? kPollMs : pf::os::kInfinite);
    if (woke == pf::os::kWaitFailed) break;
    uint32_t events = 0;
    StreamNotify notify = nullptr;
    void* user = nullptr;
    {
      pf::os::CScopedLock hold(commandLock_);
      // Events are gathered over one pass and reported together at its end.
      events_ = 0;
      const uint32_t now = pf::os::TimeGetTime();
      if (woke == pf::os::kWaitObject0) {
        // A loop, because carrying out a block can release the lock, and another block may have
        // been handed over by the time it returns.
        while (handedWaiting_) {
          // The block is copied out before the slot is marked free, since a poster may refill
          // handed_ while this one is still being carried out.
          StreamCommandBlock block = handed_;
          if (block.playGroupLevels != nullptr) {
            block.playGroupLevels = block.playGroups;
            block.request.groupLevels = block.playGroups;
          }
          handedWaiting_ = false;
          if ((block.commands & kStreamCmdQuit) != 0) {
            // Only a channel that was playing reports a stop, so closing an idle one raises no
            // event.
            if ((state_.load(std::memory_order_acquire) & kChannelPlaying) != 0) events_ |= kChannelEventStopped;
            StopNow();
            state_.store(0, std::memory_order_release);
            DropBlockFile(block);
            quit_ = true;
          } else {
            ApplyCommands(block, now);
          }
        }
        doneEvent_->Set();
      } else if (woke == pf::os::kWaitObject0 + 1) {
        Note note{};
        {
          pf::os::CScopedLock holdNotes(noteLock_);
          if (noteCount_ != 0) {
            // Only the event bits of the note are used below. The state is asked from the stream
            // instead, because a queued note may be older than what the voice is doing now.
            note = notes_[noteRead_];
            noteRead_ = (noteRead_ + 1) % kNoteSlots;
            --noteCount_;
          }
        }
        int32_t loopCounter = 0;
        const uint32_t voiceState = stream_.GetStatus(&loopCounter, nullptr, nullptr);
        uint32_t state = state_.load(std::memory_order_acquire);
        if (loopCounter != 0 && (state & kChannelPlaying) != 0) {
          state |= kChannelLooping;
        } else {
          state &= ~kChannelLooping;
        }
        if (voiceState == kStreamError) state |= kChannelEnded;
        state_.store(state, std::memory_order_release);
        if (voiceState == kStreamStopped || voiceState == kStreamError) {
          // The pending bit shields a play that has been handed over but not started: the old
          // voice's end must not be taken for the end of the new one.
          if ((state & kChannelPlaying) != 0 && (state & kChannelPending) == 0) {
            StopNow();
            // The ended bit is all that survives the stop, apart from the bits of a play posted
            // while StopNow had the lock released.
            state_.store(KeepHandedPlay(state_.load(std::memory_order_acquire) & kChannelEnded),
                         std::memory_order_release);
            events_ |= kChannelEventStopped;
          }
        } else if (voiceState == kStreamPlaying && (state & kChannelPlaying) == 0) {
          events_ |= kChannelEventStarted;
        }
        if ((note.event & 0x4) != 0) events_ |= kChannelEventLooped;
        if ((note.event & 0x10) != 0) events_ |= kChannelEventVoice4;
      }
      // The clock is read again because opening a file or stopping the stream may have taken a
      // while since the pass began.
      busy = Poll(pf::os::TimeGetTime());
      events = events_;
      notify = notify_;
      user = notifyUser_;
      if ((notifyMask_ & events) == 0) notify = nullptr;
    }
    // Called without the command lock, so the callback may use player functions that take it. It
    // must not close the channel, since Close waits for this very thread.
    if (notify != nullptr) notify(user, events & notifyMask_);
  }
}

// Carries out one block with commandLock_ held, play first and stop last. Play strips the pan and
// filter bits it has dealt with, so the tests after it read block.commands and not the copy taken
// at the start.
void CHxslStreamChannel::ApplyCommands(StreamCommandBlock& block, uint32_t now) {
  const uint32_t c = block.commands;
  if ((c & kStreamCmdPlay) != 0) Play(block, now);
  if ((block.commands & kStreamCmdPause) != 0) Pause(now);
  if ((block.commands & kStreamCmdResume) != 0) Resume(now);
  if ((block.commands & kStreamCmdMasterVolume) != 0) {
    SeFadeRamp::FadeTo(master_, block.masterVolume, block.masterFadeTime, now);
    ApplyVolume();
  }
  if ((block.commands & kStreamCmdVolume) != 0) {
    SeFadeRamp::SetNow(volume_, block.volume);
    ApplyVolume();
  }
  if ((block.commands & kStreamCmdPitch) != 0) {
    SeFadeRamp::SetNow(pitch_, block.pitch);
    if (!is3D_) stream_.SetPitch(pitch_.current);
  }
  // A positioned sound takes its pan from the emitter and ignores the block's pan. Volume and
  // ratio are sent again with each block, unless the branches above have just done it; pitch was
  // only stored there, so it is sent here when no pitch command came.
  if (is3D_) {
    if ((block.commands & kStreamCmdVolume) == 0) ApplyVolume();
    if ((block.commands & kStreamCmdPitch) == 0) Apply3DPitch();
    stream_.SetPan2D(panX_, panY_);
  } else if ((block.commands & kStreamCmdPan) != 0) {
    stream_.SetPan(block.pan);
  }
  if ((block.commands & kStreamCmdLoopCount) != 0) stream_.SetLoopCount(block.loopCount);
  if ((block.commands & kStreamCmdGroupLevels) != 0) {
    for (uint32_t g = 0; g < kStreamGroups; ++g) {
      // Levels of groups outside the mask may be left over from earlier calls and are skipped.
      if ((block.groupMask & (1u << g)) == 0) continue;
      SeFadeRamp::SetNow(groups_[g], block.groupLevels[g]);
      stream_.Output().SetGroupVolume(static_cast<int32_t>(g), block.groupLevels[g]);
    }
  }
  if ((block.commands & kStreamCmdSendLevel) != 0) {
    sendLevel_ = block.sendLevel;
    stream_.SetReverbLevel(sendLevel_);
  }
  if ((block.commands & kStreamCmdFilters) != 0) {
    for (uint32_t f = 0; f < 2; ++f) {
      if ((block.filterMask & (1u << f)) != 0) {
        filters_[f] = block.filters[f];
        ApplyFilter(f);
      }
    }
  }
  if ((block.commands & kStreamCmdStop) != 0) Stop(block.stopFadeTime, block.stopFadeCurve, now);
  // Play has already taken its file and cleared the pointer, so this only releases a file left in
  // a block without a play.
  DropBlockFile(block);
}

void CHxslStreamChannel::ApplyFilter(uint32_t f) {
  const StreamFilterRecord& r = filters_[f];
  stream_.SetFilter(f, FilterDesignRequest{r.type, r.frequency, r.q, r.gain});
}

// Replaces whatever is sounding with the block's file. It must be entered with commandLock_ held,
// and releases it while opening and while starting, so a further block can arrive in between.
void CHxslStreamChannel::Play(StreamCommandBlock& block, uint32_t now) {
  const uint32_t voiceState = stream_.State();
  if (voiceState == kStreamPlaying || voiceState == kStreamPrepared) {
    // The cut-off sound is reported as stopped, so one notification can carry both this stop and
    // the new start.
    events_ |= kChannelEventStopped;
  }
  StopNow();
  float initialPan = 0.0f;
  // The pan is kept until the stream has started and its bit is cleared so ApplyCommands does not
  // repeat it. A play without a pan command is centred.
  if ((block.commands & kStreamCmdPan) != 0) {
    initialPan = block.pan;
    block.commands &= ~kStreamCmdPan;
  }
  const StreamPlayRequest& request = block.request;
  // Volume and pitch carry over from the previous sound unless the request brings its own.
  SeFadeRamp::Finish(volume_);
  if ((request.flags & kPlayVolumeGiven) != 0) SeFadeRamp::SetNow(volume_, request.volume);
  SeFadeRamp::Finish(pitch_);
  if ((request.flags & kPlayPitchGiven) != 0) SeFadeRamp::SetNow(pitch_, request.pitch);
  if ((request.flags & kPlaySendGiven) != 0) sendLevel_ = request.sendLevel;
  if ((block.commands & kStreamCmdFilters) != 0) {
    for (uint32_t f = 0; f < 2; ++f) {
      // Filters are only stored here; both are sent once the new stream exists.
      if ((block.filterMask & (1u << f)) != 0) filters_[f] = block.filters[f];
    }
    block.commands &= ~kStreamCmdFilters;
  }
  // The modulo keeps the index inside groups_ whatever the list holds.
  for (uint32_t i = 0; i < request.groupLevelCount && request.groupLevels != nullptr; ++i) {
    SeFadeRamp::SetNow(groups_[request.groupLevels[i].group % kStreamGroups], request.groupLevels[i].level);
  }
  uint32_t mode = (request.flags >> kPlayModeShift) & 0x3;
  uint32_t position = request.startPosition;
  // Mode 3 becomes mode 0 at position 0, so the requested start position is ignored.
  if (mode == 3) {
    mode = 0;
    position = 0;
  }
  CHxslStrFile* file = block.file;
  // The file use moves from the block to this function, which gives it back after the open whether
  // that worked or not. Clearing the pointer keeps DropBlockFile from releasing it twice.
  block.file = nullptr;
  // Opening and seeking can be slow, so the lock is released to let other threads post commands
  // and read the status.
  commandLock_.Leave();
  pf::HResult result = holder_.Open(file, block.playArgument, 0);
  StreamFileUnuse(file);
  if (pf::Succeeded(result)) result = holder_.Seek(mode, position);
  commandLock_.Enter();

  // The reported pending play (playing and pending bits) stays until the
  // play has started or failed, so nobody reads the channel idle meanwhile.
  uint32_t state = state_.load(std::memory_order_acquire) &
                   ~(kChannelPaused | kChannelLooping | kChannelFadingIn | kChannelFadingOut);
  bool started = false;
  if (pf::Succeeded(result)) {
    if (request.fadeInTime != 0) state |= kChannelFadingIn;
    fade_ = FadeRamp{};
    fade_.curve = CurveOf(request.fadeCurve);
    fade_.duration = static_cast<float>(request.fadeInTime);
    fade_.from = 0.0f;
    fade_.to = 1.0f;
    // A 500 ms fade-in starts at 0 and climbs to 1, while a fade time of 0 starts at full level.
    fade_.current = request.fadeInTime != 0 ? 0.0f : 1.0f;
    // The fade clock stays stopped until StartVoice, so time spent preparing the stream does not
    // eat into the fade-in.
    fade_.paused = 1;
    if (request.loopCount != 0) state |= kChannelLooping;
    const bool startPaused = (request.flags & kPlayStartPaused) != 0;
    SeFadeRamp::SetNow(pause_, startPaused ? 0.0f : 1.0f);
    if (startPaused) state |= kChannelPaused;
    state_.store(state, std::memory_order_release);
    // The stream is only prepared here. The voice starts separately, which leaves room to set
    // filters and levels before anything is heard.
    uint32_t options = kStreamStartPrepared;
    if ((request.flags & 0x2) != 0) options |= kStreamCentrePan;
    if ((request.flags & 0x4) != 0) options |= kStreamMeter;
    if (is3D_) options |= kStream2DPan;
    const uint32_t route = request.routeKind != 0 ? request.routeKind : defaultRoute_;
    // Computed while the lock is still held, since the levels may change once it is released.
    const float volume = VoiceVolume();
    commandLock_.Leave();
    result = stream_.Start(&holder_, volume, request.loopCount, options, route);
    if (pf::Failed(result)) stream_.Stop();
    commandLock_.Enter();
    if (pf::Succeeded(result)) {
      started = true;
      state_.fetch_or(kChannelPlaying, std::memory_order_acq_rel);
      stream_.Output().reverbLevel = sendLevel_;
      stream_.Output().ApplyReverbSend();
      ApplyFilter(0);
      ApplyFilter(1);
      stream_.Output().SetSpeakerMix(nullptr);
      // A paused start leaves the stream prepared and the ramps waiting; Resume later calls
      // StartVoice to set it going.
      if (startPaused) {
        events_ |= kChannelEventPaused;
      } else {
        StartVoice(now);
      }
      if (is3D_) {
        stream_.SetPan2D(panX_, panY_);
      } else {
        stream_.SetPan(initialPan);
      }
      events_ |= kChannelEventStarted;
    }
  }
  if (!started) {
    holder_.CloseReader();
    // A failed play leaves the ended bit alone, which tells pollers that nothing will come of it,
    // unless a newer play is already waiting.
    state_.store(KeepHandedPlay(kChannelEnded), std::memory_order_release);
  } else {
    state_.store(KeepHandedPlay(state_.load(std::memory_order_acquire) & ~kChannelPending),
                 std::memory_order_release);
  }
}

// The caller must hold commandLock_, since the waiting slot is read here.
uint32_t CHxslStreamChannel::KeepHandedPlay(uint32_t state) const {
  // A play handed over while the lock was released is pending, not ended:
  // its bits stay, so nobody frees its player meanwhile.
  if (handedWaiting_ && (handed_.commands & kStreamCmdPlay) != 0) {
    state = (state & ~kChannelEnded) | kChannelPlaying | kChannelPending;
  }
  return state;
}

// Sets waiting ramps and the voice going, both for a fresh play and after a pause. Levels are
// applied before the voice starts, so it is not first heard at old ones.
void CHxslStreamChannel::StartVoice(uint32_t now) {
  if (fade_.paused != 0) {
    fade_.paused = 0;
    // The start is moved back by the time already spent. A 1000 ms fade paused after 400 ms and
    // resumed at 5000 gets start 4600, leaving 600 ms to run.
    if (fade_.accumulate == 0 && fade_.duration > 0.0f) fade_.startTime = now - fade_.elapsed;
  }
  SeFadeRamp::StartPending(pause_, now);
  SeFadeRamp::StartPending(volume_, now);
  SeFadeRamp::StartPending(pitch_, now);
  for (uint32_t g = 0; g < kStreamGroups; ++g) {
    SeFadeRamp::StartPending(groups_[g], now);
    stream_.Output().SetGroupVolume(static_cast<int32_t>(g), groups_[g].current);
  }
  ApplyVolume();
  if (is3D_) {
    Apply3DPitch();
  } else {
    stream_.SetPitch(pitch_.current);
  }
  // A stream that is already playing is left alone.
  if (stream_.State() == kStreamPrepared) stream_.StartVoice();
  state_.fetch_and(~kChannelPaused, std::memory_order_acq_rel);
}

// Stops the voice and closes the reader at once. The caller must hold commandLock_ exactly once,
// because it is released here, and must read the state again afterwards.
void CHxslStreamChannel::StopNow() {
  commandLock_.Leave();
  stream_.Stop();
  holder_.CloseReader();
  commandLock_.Enter();
  SeFadeRamp::Finish(volume_);
  SeFadeRamp::Finish(pitch_);
  for (SeFadeRamp& g : groups_) SeFadeRamp::Finish(g);
  // A running fade jumps to its target, while a finished one keeps its level. Duration 0 then
  // tells Poll that no fade is left.
  fade_.current = fade_.duration > 0.0f ? fade_.to : fade_.current;
  fade_.duration = 0.0f;
  state_.fetch_and(~0xF00u, std::memory_order_acq_rel);
}

// A fade time of 0 stops at once. Otherwise this only arms the fade, and Poll makes the real stop
// when the level reaches silence.
void CHxslStreamChannel::Stop(uint32_t fadeTime, uint32_t curve, uint32_t now) {
  const uint32_t state = state_.load(std::memory_order_acquire);
  if (fadeTime > 0) {
    if ((state & kChannelPlaying) == 0) return;
    fade_.curve = CurveOf(curve);
    fade_.duration = static_cast<float>(std::min(fadeTime, kMaxFadeMs));
    fade_.elapsed = 0;
    // Starting from the current level avoids a jump: a stop arriving when a fade-in stands at 0.4
    // falls from 0.4 to 0.
    fade_.from = fade_.current;
    fade_.to = 0.0f;
    fade_.paused = 1;
    // On a paused channel the fade stays held, and its clock starts only when StartVoice runs.
    if ((state & kChannelPaused) == 0) {
      fade_.paused = 0;
      fade_.startTime = now;
      ApplyVolume();
    }
    state_.store((state | kChannelFadingOut) & ~kChannelFadingIn, std::memory_order_release);
    return;
  }
  StopNow();
}

void CHxslStreamChannel::Pause(uint32_t now) {
  const uint32_t state = state_.load(std::memory_order_acquire);
  // Ignored unless a started, unpaused sound is there, so a repeated pause cannot overwrite the
  // saved fade time.
  if ((state & kChannelPlaying) == 0 || (state & (kChannelPending | kChannelPaused)) != 0) return;
  SeFadeRamp::SetNow(pause_, 0.0f);
  // SetNow does not touch this flag, so it is raised by hand for StartVoice to clear on resume.
  pause_.startPending = 1;
  if (fade_.paused == 0 && fade_.duration > 0.0f) {
    // Remembers how much of the fade has run, from which StartVoice works out the new start time.
    fade_.elapsed = now - fade_.startTime;
  }
  fade_.paused = 1;
  // Holding keeps the rest of each ramp for later, so paused time does not count as ramp time.
  SeFadeRamp::Hold(volume_, now);
  SeFadeRamp::Hold(pitch_, now);
  for (SeFadeRamp& g : groups_) SeFadeRamp::Hold(g, now);
  commandLock_.Leave();
  stream_.PauseVoice();
  commandLock_.Enter();
  state_.fetch_or(kChannelPaused, std::memory_order_acq_rel);
  events_ |= kChannelEventPaused;
}

void CHxslStreamChannel::Resume(uint32_t now) {
  const uint32_t state = state_.load(std::memory_order_acquire);
  if ((state & kChannelPlaying) == 0 || (state & kChannelPending) != 0) return;
  SeFadeRamp::SetNow(pause_, 1.0f);
  // Without the paused bit the voice is already running, so no event is raised.
  if ((state & kChannelPaused) != 0) {
    StartVoice(now);
    events_ |= kChannelEventResumed;
  }
}

// Steps the master ramp and any fade, and returns true while one still has time left, which keeps
// Run on its short wait.
bool CHxslStreamChannel::Poll(uint32_t now) {
  // The master level belongs to the channel and not to one sound, so it is started here and moves
  // even when nothing plays.
  SeFadeRamp::StartPending(master_, now);
  bool changed = SeFadeRamp::Evaluate(master_, now);
  uint32_t state = state_.load(std::memory_order_acquire);
  if ((state & (kChannelFadingIn | kChannelFadingOut)) != 0) {
    changed = FadeRamp::Step(&fade_, now) || changed;
    if (fade_.duration <= 0.0f) {
      // A fade that has run out near 0 was a fade-out and ends the sound; one that ended higher
      // was a fade-in and only loses its bits. The small threshold allows for float rounding.
      if (fade_.current < kFadeSilence) {
        if ((state & kChannelPlaying) != 0) events_ |= kChannelEventStopped;
        StopNow();
        state_.store(KeepHandedPlay(state_.load(std::memory_order_acquire) & kChannelEnded),
                     std::memory_order_release);
      } else {
        state_.fetch_and(~(kChannelFadingIn | kChannelFadingOut), std::memory_order_acq_rel);
      }
      events_ |= kChannelEventFadeDone;
    }
  }
  if (changed) ApplyVolume();
  return master_.duration != 0 || fade_.duration > 0.0f;
}

// Stores the emitter's gain, Doppler ratio and pan, and marks the channel as positioned. The
// panner runs before the lock is taken, so its work does not hold up the worker.
void CHxslStreamChannel::Update3D(CHxslDeviceCore* core, PannerEmitter* emitter) {
  if (core == nullptr || emitter == nullptr) return;
  core->panner.ComputeEmitter(emitter);
  pf::os::CScopedLock hold(commandLock_);
  is3D_ = true;
  distanceGain_ = emitter->gain;
  dopplerRatio_ = emitter->dopplerRatio;
  panX_ = emitter->panX;
  panY_ = emitter->panY;
  // With nothing playing the values simply wait, and the next Play uses them.
  if ((state_.load(std::memory_order_acquire) & kChannelPlaying) == 0) return;
  ApplyVolume();
  Apply3DPitch();
  stream_.SetPan2D(panX_, panY_);
}

// Only the stored values change; nothing is sent to the stream here. The neutral gain counts from
// the next volume update on.
void CHxslStreamChannel::Make2D() {
  pf::os::CScopedLock hold(commandLock_);
  is3D_ = false;
  distanceGain_ = 1.0f;
  dopplerRatio_ = 1.0f;
  panX_ = panY_ = 0.0f;
}

void CHxslStreamChannel::GetStatus(StreamStatus* status) {
  pf::os::CScopedLock hold(commandLock_);
  *status = StreamStatus{};
  int32_t loopCounter = 0;
  uint32_t position = 0;
  uint64_t samples = 0;
  const uint32_t voiceState = stream_.GetStatus(&loopCounter, &position, &samples);
  // The voice state goes in the upper 16 bits: voice state 2 with channel bits 0x1 reads 0x20001.
  status->state = state_.load(std::memory_order_acquire) | (voiceState << 16);
  status->masterVolume = master_.current;
  status->volume = volume_.current;
  status->pitch = pitch_.current;
  status->loopCounter = loopCounter;
  status->voicePosition = position;
  status->samplesLow = static_cast<uint32_t>(samples);
  status->samplesHigh = static_cast<uint32_t>(samples >> 32);
  // The reader can be closed by another thread while the command lock is released, so its own lock
  // is held too. Without a reader these fields keep their defaults.
  pf::os::CScopedLock holdReader(holder_.lock);
  if (holder_.reader != nullptr) {
    status->fillRatio = holder_.reader->GetFillRatio();
    const uint32_t rate = holder_.reader->GetFormat()->samplesPerSecond;
    status->sampleRate = rate;
    // 96000 samples at 48000 per second give 2.0 seconds; a rate of 0 leaves the default.
    if (rate != 0) status->positionSeconds = static_cast<float>(samples) / static_cast<float>(rate);
    status->readerValue = static_cast<int32_t>(holder_.reader->GetPlayPosition());
  }
}

// --- Player ---

void CHxslStreamPlayer::PostCommands() {
  pf::os::CScopedLock hold(lock);
  if (pending.commands == 0) return;
  // A refused block stays pending, so later calls go on merging into it and the next post tries
  // again.
  if (channel.PostCommands(pending) != 0) return;
  pending.commands = 0;
  // The file use now belongs to the channel, so the pointer is cleared without giving the use
  // back.
  pending.file = nullptr;
  pending.groupMask = 0;
  pending.filterMask = 0;
  pending.request.groupLevelCount = 0;
  pending.playGroupLevels = nullptr;
  pending.request.groupLevels = nullptr;
}

namespace {

// The pending play's file use goes back.
void DropPendingFile(CHxslStreamPlayer* player) {
  if (player->pending.file != nullptr) StreamFileUnuse(player->pending.file);
  player->pending.file = nullptr;
}

}  // namespace

// Builds the player in the caller's memory, which must be at least as large as the type. On
// failure the object is destroyed again, `out` is left untouched and the memory stays with the
// caller.
int32_t StreamCreatePlayer(CHxslDeviceCore* core, void* memory, CHxslStreamPlayer** out,
                           const StreamSettings* settings, uint32_t size) {
  if (core == nullptr || memory == nullptr || out == nullptr || settings == nullptr ||
      size < sizeof(CHxslStreamPlayer)) {
    return kHxslBadArgument;
  }
  auto* player = new (memory) CHxslStreamPlayer;
  player->core = core;
  int32_t result = player->channel.Open(core, -1, *settings);
  if (result == kHxslOk) {
    const int32_t slot = core->RegisterStreamManager(player);
    // A negative slot is itself the error code to return.
    if (slot < 0) {
      result = slot;
    } else {
      player->registryIndex = slot;
    }
  }
  if (result != kHxslOk) {
    player->channel.Close();
    player->~CHxslStreamPlayer();
    return result;
  }
  *out = player;
  return kHxslOk;
}

// Takes the player out of the core before tearing it down, then runs the destructor only; the
// memory is not freed.
int32_t StreamDestroyPlayer(CHxslStreamPlayer* player) {
  if (player == nullptr) return kHxslBadArgument;
  if (player->core != nullptr && player->registryIndex >= 0) player->core->UnregisterStreamManager(player);
  player->registryIndex = -1;
  {
    pf::os::CScopedLock hold(player->lock);
    DropPendingFile(player);
    player->pending = StreamCommandBlock{};
  }
  // The player lock is released by now, so a notification still running on the worker can take it
  // and finish. Holding it here could make Close wait forever.
  player->channel.Close();
  player->~CHxslStreamPlayer();
  return kHxslOk;
}

int32_t StreamGetPlayerIndex(CHxslStreamPlayer* player) { return player != nullptr ? player->registryIndex : -1; }

int32_t StreamPlay(CHxslStreamPlayer* player, CHxslStrFile* file, uint32_t playArgument,
                   const StreamPlayRequest* request) {
  if (player == nullptr || file == nullptr || request == nullptr) return kHxslBadArgument;
  const uint32_t f = request->flags;
  // Values marked as optional are checked only when their flag is set; the fade time and the group
  // list are always checked.
  if (((f & kPlayVolumeGiven) != 0 && !InRange(request->volume, 0.0f, 1.0f)) ||
      ((f & kPlayPitchGiven) != 0 && !InRange(request->pitch, -2.0f, 1.0f)) ||
      ((f & kPlaySendGiven) != 0 && !InRange(request->sendLevel, 0.0f, 1.0f)) ||
      ((f & kPlayCutoffGiven) != 0 && request->cutoff > kMaxCutoffHz) || request->fadeInTime > kMaxFadeMs ||
      !GroupLevelsValid(request->groupLevelCount, request->groupLevels)) {
    return kHxslBadArgument;
  }
  pf::os::CScopedLock hold(player->lock);
  // The new use is taken before the old one is dropped, so playing the file that is already
  // pending does not let its use count fall to zero.
  StreamFileUse(file);
  DropPendingFile(player);
  StreamCommandBlock& b = player->pending;
  b.file = file;
  b.playArgument = playArgument;
  const uint32_t pendingCommands = b.commands;
  b.request = *request;
  // The plain copy above brought the caller's list pointer along. It is cleared and the list
  // rebuilt inside the block, which outlives this call.
  b.request.groupLevelCount = 0;
  b.request.groupLevels = nullptr;
  b.playGroupLevels = nullptr;
  for (uint32_t i = 0; i < request->groupLevelCount; ++i) {
    MergeGroupLevel(b, request->groupLevels[i].group, request->groupLevels[i].level);
  }
  b.commands |= kStreamCmdPlay;
  // A new play overrides a stop, pause or resume that has not been posted yet.
  b.commands &= ~(kStreamCmdStop | kStreamCmdPause | kStreamCmdResume);
  // Commands already pending are folded into the play.
  if ((pendingCommands & kStreamCmdVolume) != 0 && (f & kPlayVolumeGiven) == 0) {
    b.request.volume = b.volume;
    b.request.flags |= kPlayVolumeGiven;
  }
  if ((pendingCommands & kStreamCmdPitch) != 0 && (f & kPlayPitchGiven) == 0) {
    b.request.pitch = b.pitch;
    b.request.flags |= kPlayPitchGiven;
  }
  if ((pendingCommands & kStreamCmdSendLevel) != 0 && (f & kPlaySendGiven) == 0) {
    b.request.sendLevel = b.sendLevel;
    b.request.flags |= kPlaySendGiven;
  }
  if ((pendingCommands & kStreamCmdGroupLevels) != 0) {
    for (uint32_t g = 0; g < kStreamGroups; ++g) {
      // A pending group level replaces the request's level for the same group.
      if ((b.groupMask & (1u << g)) != 0) MergeGroupLevel(b, g, b.groupLevels[g]);
    }
  }
  if ((f & kPlayCutoffGiven) != 0) {
    // The cutoff travels as filter 0 of the block, which Play stores before it starts the stream.
    b.filters[0] = LowPass(request->cutoff);
    b.filterMask |= 1;
    b.commands |= kStreamCmdFilters;
  }
  return kHxslOk;
}

int32_t StreamStop(CHxslStreamPlayer* player, uint32_t fadeTime, uint32_t curve) {
  if (player == nullptr || fadeTime > kMaxFadeMs) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  // A play that was never posted is dropped and its file released. The stop still goes out,
  // because an earlier sound may be playing, and it is immediate whatever fade was asked for.
  if ((b.commands & kStreamCmdPlay) != 0) {
    b.commands &= ~kStreamCmdPlay;
    DropPendingFile(player);
    b.commands |= kStreamCmdStop;
    b.stopFadeTime = 0;
    return kHxslOk;
  }
  // A pending immediate stop is not replaced by a fading one.
  if ((b.commands & kStreamCmdStop) != 0 && b.stopFadeTime == 0) return kHxslOk;
  b.commands |= kStreamCmdStop;
  b.stopFadeTime = fadeTime;
  b.stopFadeCurve = curve;
  return kHxslOk;
}

int32_t StreamPause(CHxslStreamPlayer* player) {
  if (player == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  b.commands = (b.commands | kStreamCmdPause) & ~kStreamCmdResume;
  b.pauseFadeTime = 0;
  // Makes a play in the same block start paused. The pause command carried out after it then finds
  // the channel paused and does nothing.
  b.request.flags |= kPlayStartPaused;
  return kHxslOk;
}

int32_t StreamResume(CHxslStreamPlayer* player) {
  if (player == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  // Pause and resume cancel each other in the block, so the last call before posting wins.
  b.commands = (b.commands | kStreamCmdResume) & ~kStreamCmdPause;
  b.resumeFadeTime = 0;
  b.request.flags &= ~kPlayStartPaused;
  return kHxslOk;
}

// The master level is not part of a play request: it survives from one sound to the next, and is
// the only level here that can fade.
int32_t StreamSetMasterVolume(CHxslStreamPlayer* player, float volume, uint32_t fadeTime) {
  if (player == nullptr || !InRange(volume, 0.0f, 1.0f) || fadeTime > kMaxFadeMs) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  player->pending.commands |= kStreamCmdMasterVolume;
  player->pending.masterVolume = volume;
  player->pending.masterFadeTime = fadeTime;
  return kHxslOk;
}

int32_t StreamSetVolume(CHxslStreamPlayer* player, float volume) {
  if (player == nullptr || !InRange(volume, 0.0f, 1.0f)) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  b.commands |= kStreamCmdVolume;
  b.volume = volume;
  b.volumeFadeTime = 0;
  // Written twice: the command reaches a sound already playing, and the request a play still
  // waiting in this block.
  b.request.volume = volume;
  b.request.flags |= kPlayVolumeGiven;
  return kHxslOk;
}

int32_t StreamSetPitch(CHxslStreamPlayer* player, float octaves) {
  // The range of -2 to 1 octaves matches ratios from 0.25 to 2.
  if (player == nullptr || !InRange(octaves, -2.0f, 1.0f)) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  b.commands |= kStreamCmdPitch;
  b.pitch = octaves;
  b.pitchFadeTime = 0;
  b.request.pitch = octaves;
  b.request.flags |= kPlayPitchGiven;
  return kHxslOk;
}

int32_t StreamSetSendLevel(CHxslStreamPlayer* player, float level) {
  if (player == nullptr || !InRange(level, 0.0f, 1.0f)) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  b.commands |= kStreamCmdSendLevel;
  b.sendLevel = level;
  b.request.sendLevel = level;
  b.request.flags |= kPlaySendGiven;
  return kHxslOk;
}

int32_t StreamSetGroupLevels(CHxslStreamPlayer* player, uint32_t count, const StreamGroupLevel* pairs) {
  if (player == nullptr || !GroupLevelsValid(count, pairs)) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  for (uint32_t i = 0; i < count; ++i) {
    // The mask gathers groups over several calls, and a later level for the same group replaces
    // the earlier one.
    b.groupMask |= 1u << pairs[i].group;
    b.groupLevels[pairs[i].group] = pairs[i].level;
    b.groupFadeTimes[pairs[i].group] = 0;
    // A pending play has its own list, which must be updated too so the sound starts at the new
    // level.
    if ((b.commands & kStreamCmdPlay) != 0) MergeGroupLevel(b, pairs[i].group, pairs[i].level);
  }
  if (count != 0) b.commands |= kStreamCmdGroupLevels;
  return kHxslOk;
}

int32_t StreamSetLowPass(CHxslStreamPlayer* player, uint32_t cutoff) {
  if (player == nullptr || cutoff > kMaxCutoffHz) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  // Cutoff 0 still sends a command, carrying the default record that replaces the earlier filter.
  b.filters[0] = LowPass(cutoff);
  b.filterMask |= 1;
  b.commands |= kStreamCmdFilters;
  return kHxslOk;
}

int32_t StreamSetLoopCount(CHxslStreamPlayer* player, int32_t count) {
  if (player == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  StreamCommandBlock& b = player->pending;
  // A pending play carries the count in its request, since the stream is given it at start;
  // otherwise it goes to the sound already playing.
  if ((b.commands & kStreamCmdPlay) != 0) {
    b.request.loopCount = count;
  } else {
    b.commands |= kStreamCmdLoopCount;
    b.loopCount = count;
  }
  return kHxslOk;
}

int32_t StreamSetLooping(CHxslStreamPlayer* player, bool looping) {
  return StreamSetLoopCount(player, looping ? -1 : 0);
}

uint32_t StreamGetState(CHxslStreamPlayer* player) {
  if (player == nullptr) return 0;
  pf::os::CScopedLock hold(player->lock);
  uint32_t state = player->channel.StateBits();
  // A play not yet posted is unknown to the channel, so its bits are added here and a caller
  // asking right after StreamPlay does not see an idle player.
  if ((player->pending.commands & kStreamCmdPlay) != 0) {
    state |= (player->pending.request.flags & kPlayStartPaused) != 0 ? 11u : 3u;
  }
  return state;
}

int32_t StreamGetStatus(CHxslStreamPlayer* player, StreamStatus* status) {
  if (player == nullptr || status == nullptr) return kHxslBadArgument;
  pf::os::CScopedLock hold(player->lock);
  player->channel.GetStatus(status);
  if ((player->pending.commands & kStreamCmdPlay) != 0) {
    status->state |= (player->pending.request.flags & kPlayStartPaused) != 0 ? 11u : 3u;
  }
  // The reader position filled in by the channel is replaced, so players always report -1 here.
  status->readerValue = -1;
  return kHxslOk;
}

// The callback runs on the channel's worker thread, and only for events in `mask`.
int32_t StreamSetNotification(CHxslStreamPlayer* player, StreamNotify notify, void* user, uint32_t mask) {
  if (player == nullptr) return kHxslBadArgument;
  player->channel.SetNotification(notify, user, mask);
  return kHxslOk;
}

}  // namespace hxsl
