// The player: graph building (source, renderer, sound), media control,
// seeking, events and the streaming thread.
//
// Sections: 1. state  2. the streaming thread  3. building  4. control,
// seeking, events, volume
//
// Locks, outermost first: the renderer lock, then the player's mutex. The
// streaming thread decides whether a frame may go out while it holds both,
// and calls the renderer with only the renderer lock; Stop and seeks change
// the state under the mutex and then pass through the renderer lock, so a
// frame decided on before them has reached the renderer when they return,
// and none is decided on after.

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pf/movie.h"
#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "pf/pf.h"
#include "platform/movie/player_access.h"
#include "platform/movie/source.h"
#include "platform/movie/test_movie_file.h"
#include "platform/os/exit_hooks.h"
#include "platform/os/wait_internal.h"

namespace pf::movie {

// ---------------------------------------------------------------------------
// 1. State

namespace {

using internal::FrameAt;
using internal::FrameTime;
using internal::ISource;

constexpr uint32_t kStreamStackBytes = 256 * 1024;

struct Event {
  int32_t code;
  intptr_t param1;
  intptr_t param2;
};

enum class Delivery : uint8_t { kNone, kCue, kRender };

}  // namespace

struct CPlayer::Impl {
  // Set on the owner's thread before the streaming thread may read them,
  // and fixed from then on.
  CBaseVideoRenderer* renderer = nullptr;
  std::string rendererName;
  std::unique_ptr<ISource> source;
  std::unique_ptr<ISource> audioSource;  // AddAudioSource's file
  internal::SourceInfo info;
  MediaType type{};
  int64_t duration = 0;  // 100 ns

  std::mutex mutex;  // guards everything below up to the events
  FilterState target = FilterState::kStopped;
  // Raised by every command; the streaming thread settles the generation
  // it has carried out, and drops a frame decided on under an older one.
  uint32_t generation = 0;
  bool quit = false;
  bool connectPending = false;
  HResult connectResult = S_OK;
  bool connected = false;
  internal::AudioTrack audio;  // the track in use once connected
  int64_t position = 0;    // 100 ns; the stream time while not running
  int64_t runBaseNs = 0;   // while running: the pf clock at stream time 0
  uint32_t next = 0;       // the next frame to render
  bool cueShown = false;   // paused: the frame at the position has been shown
  bool frameShown = false; // some frame went out since the last stop or seek
  bool completeSent = false;
  std::deque<Event> events;
  int32_t volume = kVolumeFull;

  os::CEvent wake{false, false};        // a command for the streaming thread
  os::CEvent settled{true, true};       // set while the generation is settled
  os::CEvent connectDone{false, false};
  os::CEvent eventReady{true, false};   // set while events are queued

  std::mutex threadMutex;  // the thread handle and its exit hook
  os::CThread* thread = nullptr;
  uint32_t threadId = 0;
  uint32_t exitHook = 0;

  // --- under `mutex` ---
  int64_t CurrentPosition() const {
    if (target != FilterState::kRunning) return position;
    const int64_t t = (os::internal::ClockNowNs() - runBaseNs) / 100;
    return t < 0 ? 0 : (t > duration ? duration : t);
  }
  void Bump() {
    ++generation;
    settled.Reset();
    wake.Set();
  }
  void Settle(uint32_t gen) {
    if (gen == generation) settled.Set();
  }
  void Post(int32_t code, intptr_t param1) {
    events.push_back(Event{code, param1, 0});
    eventReady.Set();
  }
  // Delivery goes on from the frame that holds `position`.
  void Restart() {
    next = FrameAt(info, position);
    cueShown = false;
    frameShown = false;
  }

  void Sync() {
    // A frame decided on before the caller's change has reached the renderer
    // once this returns.
    if (renderer != nullptr) {
      renderer->LockRenderer();
      renderer->UnlockRenderer();
    }
  }

  static uint32_t StreamEntry(void* impl) { return static_cast<Impl*>(impl)->StreamMain(); }
  static void OnExit(void* impl) { static_cast<Impl*>(impl)->StopThread(); }
  uint32_t StreamMain();
  HResult Connect();
  void Pace(int64_t dueNs);
  HResult StartThread();
  void StopThread();
};

// ---------------------------------------------------------------------------
// 2. The streaming thread

namespace {

// Packed BGR rows (the file's) to sample rows padded to the RGB24 stride;
// the byte order is the same, blue first.
void ToSample(const internal::SourceInfo& info, const uint8_t* packed, uint8_t* sample) {
  const size_t row = size_t{info.width} * 3;
  const size_t stride = Rgb24Stride(info.width);
  for (uint32_t y = 0; y < info.height; ++y) {
    std::memcpy(sample + y * stride, packed + y * row, row);
  }
}

}  // namespace

void CPlayer::Impl::Pace(int64_t dueNs) {
  // The fast clock moves only when someone sleeps, so a frame that is not
  // due yet is reached by sleeping up to it; commands are looked at again
  // after every sleep.
  if (dueNs != os::internal::kNoTimeout &&
      os::internal::CurrentClockMode() == ClockMode::kFast) {
    const int64_t waitNs = dueNs - os::internal::ClockNowNs();
    if (waitNs <= 0) return;
    const int64_t us = (waitNs + 999) / 1000;
    os::SleepMicro(static_cast<uint32_t>(us > 1'000'000 ? 1'000'000 : us));
    return;
  }
  // The end is fixed on the clock: the state has settled already, so the
  // clock may move before this thread blocks.
  os::CWaitable* objects[] = {&wake};
  os::internal::WaitCoreUntil(objects, 1, false, dueNs);
}

uint32_t CPlayer::Impl::StreamMain() {
  // Sized when the thread starts; the source never changes after that.
  std::vector<uint8_t> packed(size_t{info.width} * info.height * 3);
  std::vector<uint8_t> buffer(size_t{Rgb24Stride(info.width)} * info.height);
  CMediaSample sample;

  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    if (quit) break;
    if (connectPending) {
      connectPending = false;
      lock.unlock();
      const HResult hr = Connect();
      lock.lock();
      connectResult = hr;
      connected = Succeeded(hr);
      connectDone.Set();
      continue;
    }

    const uint32_t gen = generation;
    Delivery delivery = Delivery::kNone;
    uint32_t frame = 0;
    int64_t dueNs = os::internal::kNoTimeout;  // when to look again, on the pf clock
    if (connected && target == FilterState::kPaused) {
      if (!cueShown && next < info.frameCount) {
        delivery = Delivery::kCue;
        frame = next;
      }
    } else if (connected && target == FilterState::kRunning) {
      const int64_t now = os::internal::ClockNowNs();
      if (next < info.frameCount) {
        const int64_t due = runBaseNs + FrameTime(info, next) * 100;
        if (due <= now) {
          delivery = Delivery::kRender;
          frame = next;
        } else {
          dueNs = due;
        }
      } else if (!completeSent) {
        const int64_t end = runBaseNs + duration * 100;
        if (end <= now) {
          completeSent = true;
          Post(kEcComplete, 0);
          continue;
        }
        dueNs = end;
      }
    }

    if (delivery == Delivery::kNone) {
      // Everything due has gone out: the change has settled.
      Settle(gen);
      lock.unlock();
      Pace(dueNs);
      lock.lock();
      continue;
    }

    lock.unlock();
    const bool read = source->ReadFrame(frame, packed.data());
    if (read) ToSample(info, packed.data(), buffer.data());

    renderer->LockRenderer();
    lock.lock();
    bool go = !quit && gen == generation;
    if (go && !read) {
      // The file lost the frame since it was opened: report, and end.
      next = info.frameCount;
      completeSent = true;
      Post(kEcErrorAbort, E_FAIL);
      Post(kEcComplete, 0);
      go = false;
    }
    if (go) {
      // The frame is committed before the call, so a pause or stop during
      // it keeps the progress.
      if (delivery == Delivery::kCue) {
        cueShown = true;
      } else {
        ++next;
      }
      frameShown = true;
    }
    lock.unlock();
    if (go) {
      SampleAccess::Set(sample, buffer.data(), static_cast<uint32_t>(buffer.size()),
                        FrameTime(info, frame), FrameTime(info, uint64_t{frame} + 1));
      if (delivery == Delivery::kCue) {
        renderer->OnReceiveFirstSample(&sample);
      } else {
        renderer->DoRenderSample(&sample);
      }
    }
    renderer->UnlockRenderer();
    lock.lock();
  }
  return 0;
}

HResult CPlayer::Impl::Connect() {
  renderer->LockRenderer();
  HResult hr = renderer->CheckMediaType(&type);
  if (hr == S_OK) {
    hr = renderer->SetMediaType(&type);
  } else if (Succeeded(hr)) {
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  renderer->UnlockRenderer();
  return hr;
}

HResult CPlayer::Impl::StartThread() {
  std::lock_guard<std::mutex> guard(threadMutex);
  if (thread != nullptr) return S_OK;
  os::CThread* t = os::CThread::Create(&StreamEntry, this, kStreamStackBytes, true);
  if (t == nullptr) return E_OUTOFMEMORY;
  t->SetName("pf movie stream");
  thread = t;
  threadId = t->Id();
  // ExitProcess joins the thread before the program's statics go.
  exitHook = os::internal::RegisterExitHook(&OnExit, this);
  t->Resume();
  return S_OK;
}

void CPlayer::Impl::StopThread() {
  std::lock_guard<std::mutex> guard(threadMutex);
  if (thread == nullptr) return;
  {
    std::lock_guard<std::mutex> state(mutex);
    quit = true;
  }
  wake.Set();
  // From the streaming thread itself (a renderer call that exits the
  // process): the thread ends once the call returns.
  if (os::CurrentThreadId() == threadId) return;
  thread->Wait(os::kInfinite);
  thread->Release();
  thread = nullptr;
  os::internal::UnregisterExitHook(exitHook);
  exitHook = 0;
}

bool PlayerAccess::StreamWaiting(CPlayer* player) {
  return player->impl_->wake.Waiters() != 0;
}

internal::AudioTrack PlayerAccess::Audio(CPlayer* player) {
  std::lock_guard<std::mutex> lock(player->impl_->mutex);
  return player->impl_->audio;
}

bool PlayerAccess::StreamAlive(CPlayer* player) {
  std::lock_guard<std::mutex> guard(player->impl_->threadMutex);
  return player->impl_->thread != nullptr;
}

// ---------------------------------------------------------------------------
// 3. Building

CPlayer::CPlayer() : impl_(new Impl) {}

CPlayer::~CPlayer() {
  impl_->StopThread();
  if (impl_->renderer != nullptr) impl_->renderer->Release();
  delete impl_;
}

HResult CPlayer::Create(CPlayer** player) {
  if (player == nullptr) return E_POINTER;
  *player = new CPlayer();
  return S_OK;
}

HResult CreatePlayer(CPlayer** player) { return CPlayer::Create(player); }

HResult CPlayer::AddVideoRenderer(CBaseVideoRenderer* renderer, const char* name) {
  if (renderer == nullptr) return E_POINTER;
  if (impl_->renderer != nullptr) return E_UNEXPECTED;
  renderer->AddRef();
  impl_->renderer = renderer;
  impl_->rendererName = name != nullptr ? name : "";
  return S_OK;
}

namespace {

// Empty is the headless default. Sources this build lacks (ffmpeg) fail
// like "none".
bool TestSourceSelected() {
  const std::string& name = GetConfig().movie;
  return name.empty() || name == "test";
}

std::unique_ptr<ISource> OpenFile(const char* pathCp950, HResult* hr) {
  internal::TestMovieError error;
  uint32_t missing = 0;
  std::unique_ptr<ISource> source = internal::OpenTestMovie(pathCp950, &error, &missing);
  if (source) {
    *hr = S_OK;
  } else if (missing == 2) {
    *hr = kFileNotFound;
  } else if (missing == 3) {
    *hr = kPathNotFound;
  } else {
    *hr = VFW_E_INVALID_FILE_FORMAT;
  }
  return source;
}

MediaType Rgb24Type(const internal::SourceInfo& info) {
  MediaType t{};
  t.majorType = kMediaTypeVideo;
  t.subtype = kMediaSubtypeRgb24;
  t.fixedSizeSamples = true;
  t.temporalCompression = false;
  t.sampleSize = Rgb24Stride(info.width) * info.height;
  t.formatType = kFormatTypeVideoInfo;
  t.videoInfo.averageTimePerFrame = FrameTime(info, 1);
  BitmapInfoHeader& b = t.videoInfo.bitmap;
  b.size = sizeof(BitmapInfoHeader);
  b.width = static_cast<int32_t>(info.width);
  b.height = -static_cast<int32_t>(info.height);  // top row first
  b.planes = 1;
  b.bitCount = 24;
  b.compression = 0;
  b.sizeImage = t.sampleSize;
  return t;
}

}  // namespace

HResult CPlayer::OpenSource(const char* pathCp950) {
  if (pathCp950 == nullptr) return E_POINTER;
  if (impl_->source) return E_UNEXPECTED;
  if (!TestSourceSelected()) return E_FAIL;
  HResult hr;
  std::unique_ptr<ISource> source = OpenFile(pathCp950, &hr);
  if (!source) return hr;
  impl_->info = source->Info();
  impl_->duration = FrameTime(impl_->info, impl_->info.frameCount);
  impl_->type = Rgb24Type(impl_->info);
  impl_->source = std::move(source);
  return S_OK;
}

HResult CPlayer::AddAudioSource(const char* pathCp950) {
  if (pathCp950 == nullptr) return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->audioSource || impl_->target != FilterState::kStopped) return E_UNEXPECTED;
  }
  if (!TestSourceSelected()) return E_FAIL;
  HResult hr;
  std::unique_ptr<ISource> file = OpenFile(pathCp950, &hr);
  if (!file) return hr;
  if (file->Info().audio.sampleRate == 0) return VFW_E_INVALID_FILE_FORMAT;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->audio = file->Info().audio;
  impl_->audioSource = std::move(file);
  return S_OK;
}

HResult CPlayer::RenderOutput(const char* pinName) {
  Impl& p = *impl_;
  if (!p.source || p.renderer == nullptr) return E_UNEXPECTED;
  const bool withSound = p.info.audio.sampleRate != 0;
  if (pinName != nullptr) {
    const char* pin = withSound ? "Video" : kPinOutput;
    if (std::strcmp(pinName, pin) != 0) return VFW_E_NOT_FOUND;
  }
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.connected || p.connectPending) return E_UNEXPECTED;
    p.connectPending = true;
  }
  if (HResult hr = p.StartThread(); Failed(hr)) {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.connectPending = false;
    return hr;
  }
  p.wake.Set();
  os::WaitOne(&p.connectDone, os::kInfinite);
  std::lock_guard<std::mutex> lock(p.mutex);
  // The whole file brings its own sound, unless a separate track was added.
  if (p.connected && pinName == nullptr && !p.audioSource) p.audio = p.info.audio;
  return p.connectResult;
}

// ---------------------------------------------------------------------------
// 4. Control, seeking, events, volume

HResult CPlayer::Run() {
  Impl& p = *impl_;
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!p.connected) return E_UNEXPECTED;
  if (p.target == FilterState::kRunning) return S_OK;
  // A run from stopped is a new run: its end is reported again.
  if (p.target == FilterState::kStopped) p.completeSent = false;
  p.runBaseNs = os::internal::ClockNowNs() - p.position * 100;
  p.target = FilterState::kRunning;
  p.Bump();
  return S_OK;
}

HResult CPlayer::Pause() {
  Impl& p = *impl_;
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!p.connected) return E_UNEXPECTED;
  if (p.target == FilterState::kPaused) return S_OK;
  if (p.target == FilterState::kRunning) {
    p.position = p.CurrentPosition();
    // A running stream already shows a frame, unless none was due yet.
    p.cueShown = p.frameShown;
  } else {
    p.completeSent = false;
  }
  p.target = FilterState::kPaused;
  p.Bump();
  return S_OK;
}

HResult CPlayer::Stop() {
  Impl& p = *impl_;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.target != FilterState::kStopped) {
      p.position = p.CurrentPosition();
      p.target = FilterState::kStopped;
      p.Restart();
      p.Bump();
      p.Settle(p.generation);
    }
  }
  p.Sync();
  return S_OK;
}

HResult CPlayer::GetState(uint32_t ms, FilterState* state) {
  Impl& p = *impl_;
  if (state != nullptr) {
    std::lock_guard<std::mutex> lock(p.mutex);
    *state = p.target;
  }
  return os::WaitOne(&p.settled, ms) == os::kWaitObject0 ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

HResult CPlayer::GetCapabilities(uint32_t* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = kSeekingCanSeekAbsolute | kSeekingCanSeekForwards | kSeekingCanSeekBackwards |
                  kSeekingCanGetCurrentPos | kSeekingCanGetDuration;
  return S_OK;
}

HResult CPlayer::GetDuration(int64_t* duration) {
  if (duration == nullptr) return E_POINTER;
  if (!impl_->source) return E_UNEXPECTED;
  *duration = impl_->duration;
  return S_OK;
}

HResult CPlayer::GetCurrentPosition(int64_t* position) {
  if (position == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  *position = impl_->CurrentPosition();
  return S_OK;
}

HResult CPlayer::SetPositions(int64_t* current, uint32_t currentFlags, int64_t* stop,
                              uint32_t stopFlags) {
  Impl& p = *impl_;
  (void)stop;
  if (stopFlags != kSeekingNoPositioning) return E_NOTIMPL;
  if (currentFlags == kSeekingNoPositioning) return S_OK;
  if (currentFlags != kSeekingAbsolutePositioning) return E_INVALIDARG;
  if (current == nullptr) return E_POINTER;
  if (!p.source) return E_UNEXPECTED;
  if (*current < 0 || *current > p.duration) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.position = *current;
    p.Restart();
    p.completeSent = false;
    if (p.target == FilterState::kRunning) {
      p.runBaseNs = os::internal::ClockNowNs() - p.position * 100;
    }
    p.Bump();
    if (p.target == FilterState::kStopped) p.Settle(p.generation);
  }
  // Frames of the old position that were on their way are through.
  p.Sync();
  return S_OK;
}

HResult CPlayer::GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2, uint32_t ms) {
  if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
  Impl& p = *impl_;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (!p.events.empty()) {
        const Event e = p.events.front();
        p.events.pop_front();
        if (p.events.empty()) p.eventReady.Reset();
        *code = e.code;
        *param1 = e.param1;
        *param2 = e.param2;
        return S_OK;
      }
    }
    if (os::WaitOne(&p.eventReady, ms) != os::kWaitObject0) return E_ABORT;
  }
}

HResult CPlayer::FreeEventParams(int32_t, intptr_t, intptr_t) {
  // The parameters are plain numbers: nothing is held for them.
  return S_OK;
}

HResult CPlayer::SetVolume(int32_t volume) {
  if (volume < kVolumeSilence || volume > kVolumeFull) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->volume = volume;
  return S_OK;
}

HResult CPlayer::GetVolume(int32_t* volume) {
  if (volume == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  *volume = impl_->volume;
  return S_OK;
}

}  // namespace pf::movie
