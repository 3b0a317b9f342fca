#pragma once
// The recording backend, always underneath the device: per-frame records,
// the optional full trace (its text form is described in pf/gfx.h), the
// fault hooks, the caps and adapter-mode overrides and the kept gamma ramp.
// Process-wide, so the test kit reads it without a device pointer. Not part
// of the platform's interface: tests use pf::testkit::GfxCapture.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pf/gfx.h"
#include "platform/gfx/backend.h"

namespace pf::gfx::internal {

struct DrawRecord {
  bool indexed = false;
  uint32_t type = 0;
  uint32_t primitives = 0;
  uint32_t vertexShader = 0, pixelShader = 0, texture0 = 0;  // ids, 0: none
  bool flush = false;
};

// One frame: the calls from the previous Present up to and including the
// one that closes it.
struct FrameRecord {
  uint32_t draws = 0;
  // Draws of the dynamic batch's shape: indexed, with stream 0 and the
  // indices both in dynamic buffers.
  uint32_t flushes = 0;
  uint32_t clears = 0;
  uint32_t copies = 0;       // StretchRect, GetRenderTargetData, UpdateSurface
  uint32_t stateCalls = 0;   // every call of the device's State group
  bool presented = false;    // closed by a Present
  bool shown = false;        // that Present showed a picture
  HResult presentResult = S_OK;
  std::vector<DrawRecord> drawList;  // kept while the full trace is on
};

struct CapsOverrides {
  uint32_t maxAnisotropy = 0;  // 0: the device's own (16)
  bool pow2TexturesOnly = false;
  bool noHardwareVertexProcessing = false;
  uint32_t primitiveMiscCapsRemoved = 0;  // bits taken out of PrimitiveMiscCaps
  uint32_t maxVertexBlendMatrices = 0;    // 0: the device's own (4)
  uint32_t simultaneousRTs = 0;           // 0: the device's own (kMaxRenderTargets)
};

class CRecordingBackend final : public IBackend {
 public:
  // --- IBackend ---
  void Clear(const DeviceImpl& device, uint32_t count, const Rect* rects, uint32_t flags,
             uint32_t color, float z, uint32_t stencil) override;
  void Draw(const DeviceImpl& device, const DrawCall& draw) override;
  bool StretchRect(CSurface9* source, const Rect& sourceRect, CSurface9* dest,
                   const Rect& destRect, uint32_t filter) override;
  void ReadBack(CSurface9* surface) override;
  void Present(const DeviceImpl& device, CSurface9* backBuffer, const Rect* source,
               const Rect* dest) override;

  // --- What the core reports besides ---
  bool Tracing() const { return tracing_.load(std::memory_order_relaxed); }
  void SetTracing(bool on);
  void Append(std::string line);
  void CountStateCall();
  void CountCopy();
  // Closes the open frame with the Present's result.
  void ClosePresent(HResult result);
  uint32_t NewObjectId() { return nextId_.fetch_add(1, std::memory_order_relaxed); }

  // --- Fault hooks ---
  // After `presents` more successful presents the next one finds the
  // device lost.
  void LoseAfterPresents(uint32_t presents);
  // The device is lost now; the next `calls` TestCooperativeLevel calls
  // answer `answer` (DEVICELOST or DEVICENOTRESET), later ones
  // DEVICENOTRESET until a Reset succeeds.
  void ForceCooperativeLevel(HResult answer, uint32_t calls);
  // The next `count` Reset calls fail with D3DERR_OUTOFVIDEOMEMORY.
  void FailResets(uint32_t count);
  // The next `count` surface locks (texture levels and cube faces
  // included) fail with D3DERR_INVALIDCALL.
  void FailSurfaceLocks(uint32_t count);

  // What the device asks of the hooks.
  bool TakeLossAtPresent();
  bool TakeForcedAnswer(HResult* answer);
  // True while forced answers are left; `answer` receives the next one.
  bool ForcedAnswerPending(HResult* answer) const;
  void ClearForcedAnswers();
  bool TakeResetFailure();
  bool TakeSurfaceLockFailure();

  // --- Overrides ---
  void SetCapsOverrides(const CapsOverrides& overrides);
  CapsOverrides GetCapsOverrides() const;
  void SetAdapterModes(std::vector<DisplayMode> modes);
  // False while the adapter lists its own modes.
  bool AdapterModes(std::vector<DisplayMode>* modes) const;
  // Bytes added after every row of surfaces and volumes made from now on.
  void SetPitchPadding(uint32_t bytes);
  uint32_t PitchPadding() const;

  // --- The gamma ramp ---
  void KeepGammaRamp(const GammaRamp& ramp);
  bool KeptGammaRamp(GammaRamp* ramp) const;

  // --- Queries ---
  uint32_t Presents() const;
  // Frame `index`; index == Presents() is the open frame; later ones are empty.
  FrameRecord Frame(uint32_t index) const;
  // The trace lines whose leading words are `filter` (all for an empty one).
  std::vector<std::string> Calls(std::string_view filter) const;
  void ClearTrace();

  // Everything back to the start: no trace, no frames, no hooks, no
  // overrides, ids from 1.
  void ResetForTests();

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> tracing_{false};
  std::atomic<uint32_t> nextId_{1};
  std::vector<std::string> trace_;
  std::vector<FrameRecord> frames_;
  FrameRecord open_;
  bool loseArmed_ = false;
  uint32_t presentsBeforeLoss_ = 0;
  HResult forcedAnswer_ = S_OK;
  uint32_t forcedCalls_ = 0;
  uint32_t failResets_ = 0;
  std::atomic<uint32_t> failSurfaceLocks_{0};  // read on every lock: no mutex
  CapsOverrides caps_;
  bool ownModes_ = false;
  std::vector<DisplayMode> modes_;
  uint32_t pitchPadding_ = 0;
  bool hasGamma_ = false;
  GammaRamp gamma_{};
};

CRecordingBackend& Recording();

// One trace line, built while the full trace is on and appended when it
// goes out of scope. Calls of the State group count in the frame record
// whether or not the trace is on.
class TraceLine {
 public:
  enum class Kind : uint8_t { kOther, kState };
  explicit TraceLine(const char* name, Kind kind = Kind::kOther);
  ~TraceLine();
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  TraceLine& U(uint64_t value);
  TraceLine& I(int64_t value);
  TraceLine& F(float value);
  TraceLine& B(bool value) { return U(value ? 1 : 0); }
  TraceLine& Obj(const CDeviceChild9* object);
  TraceLine& R(const Rect* rect);
  TraceLine& Rects(uint32_t count, const Rect* rects);
  TraceLine& P(const Point* point);
  TraceLine& Word(std::string_view word);
  // Records a failure's code and returns the result unchanged.
  HResult Done(HResult result);
  // Records the object a creation made (or the failure) and returns the result.
  HResult Created(HResult result, const CDeviceChild9* object);

 private:
  bool on_;
  std::string text_;
};

}  // namespace pf::gfx::internal
