#pragma once
// Movie playback shaped like the slice of DirectShow the program calls: one
// player (graph, media control, seeking, events and basic audio in one
// object), one video renderer base class and one audio track.
//
// Sections: 1. media types and samples  2. the renderer base  3. the player
//
// Sources are chosen by pf::Config::movie (PF_MOVIE): empty or "test" is the
// project's own uncompressed container (platform/movie/test_movie_file.h);
// "none", and any source this build lacks, makes OpenSource fail so the
// caller takes its failure path.
//
// Threads: the player owns one streaming thread, started by RenderOutput
// and joined when the player goes (or by ExitProcess). Every renderer call
// comes on that thread with the renderer lock held; player calls come from
// the thread that owns the player, except the position, state and event
// queries, which any thread may make. Stop and SetPositions pass through
// the renderer lock: call them holding no lock the renderer's operations
// take. The last Release must not come from a renderer operation (it joins
// the thread that makes them).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pf/com.h"
#include "pf/os/sync.h"
#include "pf/result.h"

namespace pf::movie {

// --- 1. Media types and samples ---

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

// The public identifiers of the one media type the layer produces.
// The video-info format block {05589F80-C356-11CE-BF01-00AA0055595A}.
inline constexpr Guid kFormatTypeVideoInfo = {
    0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
// Major type video, "vids" {73646976-0000-0010-8000-00AA00389B71}.
inline constexpr Guid kMediaTypeVideo = {
    0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Subtype RGB24 {E436EB7D-524F-11CE-9F53-0020AF0BA770}.
inline constexpr Guid kMediaSubtypeRgb24 = {
    0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// BITMAPINFOHEADER: a negative height means the top row comes first.
struct BitmapInfoHeader {
  uint32_t size;  // 40
  int32_t width;
  int32_t height;
  uint16_t planes;    // 1
  uint16_t bitCount;  // 24
  uint32_t compression;  // 0: uncompressed RGB
  uint32_t sizeImage;    // stride x rows
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct Rect32 {
  int32_t left, top, right, bottom;
};

// VIDEOINFOHEADER.
struct VideoInfoHeader {
  Rect32 source;
  Rect32 target;
  uint32_t bitRate;
  uint32_t bitErrorRate;
  int64_t averageTimePerFrame;  // 100 ns
  BitmapInfoHeader bitmap;
};
static_assert(sizeof(VideoInfoHeader) == 88);
static_assert(offsetof(VideoInfoHeader, averageTimePerFrame) == 40);
static_assert(offsetof(VideoInfoHeader, bitmap) == 48);

struct MediaType {
  Guid majorType;
  Guid subtype;
  bool fixedSizeSamples;
  bool temporalCompression;
  uint32_t sampleSize;
  Guid formatType;
  VideoInfoHeader videoInfo;  // the format block when formatType is video info
};

// Bytes per row of an RGB24 sample: three per pixel, rounded up to 4.
constexpr uint32_t Rgb24Stride(uint32_t width) { return (width * 3 + 3) & ~3u; }

// One frame handed to the renderer; valid only during the call.
class CMediaSample {
 public:
  HResult GetPointer(uint8_t** buffer) const;
  int32_t GetSize() const { return static_cast<int32_t>(size_); }
  int32_t GetActualDataLength() const { return static_cast<int32_t>(size_); }
  // Stream time of the frame and of the next one, in 100 ns.
  HResult GetTime(int64_t* start, int64_t* end) const;

 private:
  friend struct SampleAccess;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  int64_t start_ = 0, end_ = 0;
};

// --- 2. The renderer base ---

// A video renderer: the program derives its own and overrides the four
// operations below, in this order of declaration. The player calls them on
// its streaming thread, always between LockRenderer and UnlockRenderer: the
// media type checks when RenderOutput connects, then the samples. Whoever
// also guards the renderer's own data with a lock takes this lock first.
class CBaseVideoRenderer : public com::CUnknown {
 public:
  // Accept (S_OK) or refuse (a failure) the type the source offers.
  virtual HResult CheckMediaType(const MediaType* type) = 0;
  // The type is agreed; comes once, before the first sample.
  virtual HResult SetMediaType(const MediaType* type);
  // A frame of a running stream, due now.
  virtual HResult DoRenderSample(CMediaSample* sample) = 0;
  // The frame a paused stream shows (after Pause from stopped or a seek
  // while paused). Running on, the same frame comes again by DoRenderSample.
  virtual void OnReceiveFirstSample(CMediaSample* sample);

  // The renderer lock (recursive).
  void LockRenderer();
  void UnlockRenderer();
  // True when the calling thread holds the renderer lock.
  bool HoldsRendererLock() const;

 protected:
  CBaseVideoRenderer() = default;
  ~CBaseVideoRenderer() override = default;

 private:
  os::CCriticalSection lock_;
  std::atomic<uint32_t> owner_{0};
  uint32_t depth_ = 0;  // under lock_
};

// --- 3. The player ---

// Filter states (GetState).
enum class FilterState : int32_t { kStopped = 0, kPaused = 1, kRunning = 2 };

// Event codes (GetEvent).
inline constexpr int32_t kEcComplete = 1;
// Streaming failed (the file changed under the player); kEcComplete follows,
// so a caller that only waits for the end still sees it.
inline constexpr int32_t kEcErrorAbort = 3;

// Seeking capabilities (GetCapabilities).
inline constexpr uint32_t kSeekingCanSeekAbsolute = 0x1;
inline constexpr uint32_t kSeekingCanSeekForwards = 0x2;
inline constexpr uint32_t kSeekingCanSeekBackwards = 0x4;
inline constexpr uint32_t kSeekingCanGetCurrentPos = 0x8;
inline constexpr uint32_t kSeekingCanGetDuration = 0x20;

// SetPositions flags.
inline constexpr uint32_t kSeekingNoPositioning = 0;
inline constexpr uint32_t kSeekingAbsolutePositioning = 1;

// Basic-audio volume range, hundredths of a decibel.
inline constexpr int32_t kVolumeSilence = -10'000;
inline constexpr int32_t kVolumeFull = 0;

// The public codes of the failures only this group returns.
inline constexpr HResult E_ABORT = static_cast<HResult>(0x80004004u);  // no event
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult VFW_E_NOT_FOUND = static_cast<HResult>(0x80040216u);  // no such pin
inline constexpr HResult VFW_E_INVALID_FILE_FORMAT = static_cast<HResult>(0x8004022Fu);
inline constexpr HResult VFW_E_TYPE_NOT_ACCEPTED = static_cast<HResult>(0x8004022Au);
// HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
inline constexpr HResult kFileNotFound = static_cast<HResult>(0x80070002u);
inline constexpr HResult kPathNotFound = static_cast<HResult>(0x80070003u);

// The pins of the test source: a file without sound has one, "Output"; a
// file with a PCM track has "Video" and "Audio", so callers that look for
// "Output" first and otherwise render the whole file take both paths.
inline constexpr const char* kPinOutput = "Output";

class CPlayer : public com::CUnknown {
 public:
  // A player holding one reference; E_POINTER for a null out.
  static HResult Create(CPlayer** player);

  // The renderer (one per player; a second: E_UNEXPECTED). The player keeps
  // a reference until it goes.
  HResult AddVideoRenderer(CBaseVideoRenderer* renderer, const char* name);
  // The movie file, by engine path (CP950). kFileNotFound / kPathNotFound,
  // VFW_E_INVALID_FILE_FORMAT for a file the reader refuses, E_FAIL when
  // PF_MOVIE names no source this build has, E_UNEXPECTED for a second.
  HResult OpenSource(const char* pathCp950);
  // A second file whose PCM track becomes the movie's sound, replacing the
  // source's own. Before Run only; a file without sound is refused
  // (VFW_E_INVALID_FILE_FORMAT).
  HResult AddAudioSource(const char* pathCp950);
  // Connects the source to the renderer on the streaming thread: pin
  // `pinName` (VFW_E_NOT_FOUND when the source has no such pin), or the
  // whole file with its sound for null. A renderer that refuses the type
  // makes it fail with the renderer's code (VFW_E_TYPE_NOT_ACCEPTED when
  // that code is not a failure).
  HResult RenderOutput(const char* pinName);

  // Media control. Each returns at once; GetState says when the change has
  // settled. E_UNEXPECTED before RenderOutput has succeeded.
  HResult Run();
  HResult Pause();
  // Once Stop returns, no sample reaches the renderer until Run or Pause.
  HResult Stop();
  // S_OK once the last change has settled (a paused stream shows its frame,
  // a running one has delivered every frame due), else waits up to `ms` on
  // the pf clock and answers VFW_S_STATE_INTERMEDIATE. GetState(0) never
  // blocks. `state` (optional) gets the state asked for.
  HResult GetState(uint32_t ms, FilterState* state);

  // Seeking, in 100 ns units.
  HResult GetCapabilities(uint32_t* capabilities);
  HResult GetDuration(int64_t* duration);
  HResult GetCurrentPosition(int64_t* position);
  // The current position: absolute only (E_INVALIDARG for other flags or a
  // position outside 0..duration); the stop position only unchanged
  // (E_NOTIMPL otherwise). A seek restarts delivery at the frame holding
  // the position and lets the end be reported again.
  HResult SetPositions(int64_t* current, uint32_t currentFlags, int64_t* stop,
                       uint32_t stopFlags);

  // Events: E_ABORT when none comes within `ms` on the pf clock.
  HResult GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2, uint32_t ms);
  HResult FreeEventParams(int32_t code, intptr_t param1, intptr_t param2);

  // Basic audio: -10,000..0 (E_INVALIDARG otherwise). The sound track is
  // checked and kept, but nothing plays it until the audio layer gives it a
  // voice; the volume is kept and read back for it.
  HResult SetVolume(int32_t volume);
  HResult GetVolume(int32_t* volume);

 private:
  CPlayer();
  ~CPlayer() override;
  struct Impl;
  Impl* impl_;
  friend struct PlayerAccess;
};

// The factory the COM group names; the same as CPlayer::Create.
HResult CreatePlayer(CPlayer** player);

}  // namespace pf::movie
