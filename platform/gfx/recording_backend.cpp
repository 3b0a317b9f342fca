// The recording backend.
//
//   1. Backend hooks
//   2. Frames and the trace
//   3. Fault hooks and overrides
//   4. Queries
//   5. Trace lines

#include "platform/gfx/recording_backend.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace pf::gfx::internal {

// The function-local static is initialised once, even if several threads make the first call
// together.
CRecordingBackend& Recording() {
  // Never destroyed: devices released by exit-time destructors still report.
  static CRecordingBackend* backend = new CRecordingBackend;
  return *backend;
}

// --- 1. Backend hooks ---

void CRecordingBackend::Clear(const DeviceImpl&, uint32_t, const Rect*, uint32_t, uint32_t,
                              float, uint32_t) {
  // Counts calls, not rectangles, into the frame that is still open.
  std::lock_guard<std::mutex> lock(mutex_);
  ++open_.clears;
}

void CRecordingBackend::Draw(const DeviceImpl& device, const DrawCall& draw) {
  const DeviceState& s = device.state;
  const CVertexBuffer9* stream0 = s.streams[0].buffer;
  // A flush is an indexed draw whose stream 0 and index buffer are both dynamic; other streams are
  // not looked at. This is worked out before the lock, which guards the recorder's own data and
  // not the device's state.
  const bool flush = draw.indexed && stream0 && s.indices &&
                     (stream0->Usage() & kUsageDynamic) && (s.indices->Usage() & kUsageDynamic);
  std::lock_guard<std::mutex> lock(mutex_);
  ++open_.draws;
  if (flush) ++open_.flushes;
  // The counters run all the time, but the per-draw list grows only while tracing, so it can be
  // shorter than the draw count. An id of 0 means nothing was bound.
  if (Tracing()) {
    DrawRecord r;
    r.indexed = draw.indexed;
    r.type = draw.type;
    r.primitives = draw.primitives;
    r.vertexShader = s.vertexShader ? s.vertexShader->Id() : 0;
    r.pixelShader = s.pixelShader ? s.pixelShader->Id() : 0;
    r.texture0 = s.textures[0] ? s.textures[0]->Id() : 0;
    r.flush = flush;
    open_.drawList.push_back(r);
  }
}

bool CRecordingBackend::StretchRect(CSurface9*, const Rect&, CSurface9*, const Rect&, uint32_t) {
  // Records only: the core moves the bytes of an unscaled copy.
  return false;
}

void CRecordingBackend::ReadBack(CSurface9*) {
  // Nothing draws pixels here, so a target's memory is always current.
}

void CRecordingBackend::Present(const DeviceImpl&, CSurface9*, const Rect*, const Rect*) {
  // Only marks the open frame as shown; ClosePresent is what ends it.
  std::lock_guard<std::mutex> lock(mutex_);
  open_.shown = true;
}

// --- 2. Frames and the trace ---

void CRecordingBackend::SetTracing(bool on) { tracing_.store(on, std::memory_order_relaxed); }

void CRecordingBackend::Append(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_.push_back(std::move(line));
}

void CRecordingBackend::CountStateCall() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++open_.stateCalls;
}

void CRecordingBackend::CountCopy() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++open_.copies;
}

// Files the open frame under its result, failed presents included, and starts a new one. Both
// happen under one lock, so a count from another thread lands wholly in one frame or the other.
// The fresh record is needed because the old one has been moved from.
void CRecordingBackend::ClosePresent(HResult result) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.presented = true;
  open_.presentResult = result;
  frames_.push_back(std::move(open_));
  open_ = FrameRecord{};
}

// --- 3. Fault hooks and overrides ---

void CRecordingBackend::LoseAfterPresents(uint32_t presents) {
  // With 2, TakeLossAtPresent answers false twice and true on the third call; with 0 the very next
  // call reports the loss.
  std::lock_guard<std::mutex> lock(mutex_);
  loseArmed_ = true;
  presentsBeforeLoss_ = presents;
}

void CRecordingBackend::ForceCooperativeLevel(HResult answer, uint32_t calls) {
  // Replaces any answer still pending; a count of 0 cancels it.
  std::lock_guard<std::mutex> lock(mutex_);
  forcedAnswer_ = answer;
  forcedCalls_ = calls;
}

void CRecordingBackend::FailResets(uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  failResets_ = count;
}

bool CRecordingBackend::TakeLossAtPresent() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loseArmed_) return false;
  if (presentsBeforeLoss_ == 0) {
    // Disarms itself, so one arming gives one loss.
    loseArmed_ = false;
    return true;
  }
  --presentsBeforeLoss_;
  return false;
}

// Uses up one of the forced calls. When none is left it returns false and leaves `answer`
// untouched.
bool CRecordingBackend::TakeForcedAnswer(HResult* answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (forcedCalls_ == 0) return false;
  --forcedCalls_;
  *answer = forcedAnswer_;
  return true;
}

// Peeks without using up a call, unlike TakeForcedAnswer; `answer` may be null.
bool CRecordingBackend::ForcedAnswerPending(HResult* answer) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (forcedCalls_ == 0) return false;
  if (answer) *answer = forcedAnswer_;
  return true;
}

void CRecordingBackend::ClearForcedAnswers() {
  std::lock_guard<std::mutex> lock(mutex_);
  forcedCalls_ = 0;
}

void CRecordingBackend::FailSurfaceLocks(uint32_t count) {
  failSurfaceLocks_.store(count, std::memory_order_relaxed);
}

bool CRecordingBackend::TakeSurfaceLockFailure() {
  uint32_t left = failSurfaceLocks_.load(std::memory_order_relaxed);
  // A failed exchange reloads `left`, and the loop tests it for zero again, so threads racing for
  // the last failure cannot take the counter below zero. After a successful exchange `left` still
  // holds the value before the decrement, which is why nonzero means a failure was taken.
  while (left != 0 && !failSurfaceLocks_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
  }
  return left != 0;
}

bool CRecordingBackend::TakeResetFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failResets_ == 0) return false;
  --failResets_;
  return true;
}

void CRecordingBackend::SetCapsOverrides(const CapsOverrides& overrides) {
  std::lock_guard<std::mutex> lock(mutex_);
  caps_ = overrides;
}

CapsOverrides CRecordingBackend::GetCapsOverrides() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return caps_;
}

void CRecordingBackend::SetAdapterModes(std::vector<DisplayMode> modes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag tells an empty list set on purpose from no list at all; AdapterModes returns true for
  // the former.
  ownModes_ = true;
  modes_ = std::move(modes);
}

bool CRecordingBackend::AdapterModes(std::vector<DisplayMode>* modes) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ownModes_) return false;
  *modes = modes_;
  return true;
}

void CRecordingBackend::SetPitchPadding(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  pitchPadding_ = bytes;
}

uint32_t CRecordingBackend::PitchPadding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pitchPadding_;
}

void CRecordingBackend::KeepGammaRamp(const GammaRamp& ramp) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeps a copy of the latest ramp; until the first one arrives KeptGammaRamp returns false.
  gamma_ = ramp;
  hasGamma_ = true;
}

bool CRecordingBackend::KeptGammaRamp(GammaRamp* ramp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasGamma_) return false;
  *ramp = gamma_;
  return true;
}

// --- 4. Queries ---

uint32_t CRecordingBackend::Presents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The open frame is not counted, which makes this number its index in Frame.
  return static_cast<uint32_t>(frames_.size());
}

// With three closed frames, 0 to 2 are those, 3 is the one still open, and anything higher gives
// an empty record. The result is a copy, so later recording does not change it.
FrameRecord CRecordingBackend::Frame(uint32_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < frames_.size()) return frames_[index];
  if (index == frames_.size()) return open_;
  return FrameRecord{};
}

std::vector<std::string> CRecordingBackend::Calls(std::string_view filter) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& line : trace_) {
    const std::string_view l(line);
    // The filter must match a line's whole first words: "Draw" finds "Draw 4" but not "DrawMore
    // 4". The size test comes before the index so that a line equal to the filter is not read past
    // its end.
    if (filter.empty() ||
        (l.substr(0, filter.size()) == filter && (l.size() == filter.size() || l[filter.size()] == ' '))) {
      out.push_back(line);
    }
  }
  return out;
}

// Drops the lines only; recorded frames and counters stay.
void CRecordingBackend::ClearTrace() {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_.clear();
}

// Any new recorder member needs its default restored here, or it carries over into the next test.
// The atomics can be used without the mutex, so other threads may see them change before the rest
// is reset.
void CRecordingBackend::ResetForTests() {
  std::lock_guard<std::mutex> lock(mutex_);
  tracing_.store(false, std::memory_order_relaxed);
  nextId_.store(1, std::memory_order_relaxed);
  trace_.clear();
  frames_.clear();
  open_ = FrameRecord{};
  loseArmed_ = false;
  presentsBeforeLoss_ = 0;
  forcedAnswer_ = S_OK;
  forcedCalls_ = 0;
  failResets_ = 0;
  failSurfaceLocks_.store(0, std::memory_order_relaxed);
  caps_ = CapsOverrides{};
  ownModes_ = false;
  modes_.clear();
  pitchPadding_ = 0;
  hasGamma_ = false;
  gamma_ = GammaRamp{};
}

// --- 5. Trace lines ---

TraceLine::TraceLine(const char* name, Kind kind) : on_(Recording().Tracing()) {
  // State calls are counted even with tracing off. Tracing is sampled once per line, so switching
  // it in the middle of a call cannot leave half a line.
  if (kind == Kind::kState) Recording().CountStateCall();
  if (on_) text_ = name;
}

// The line is stored when the object is destroyed, so a traced call made inside another one
// appears before it.
TraceLine::~TraceLine() {
  if (on_) Recording().Append(std::move(text_));
}

TraceLine& TraceLine::U(uint64_t value) {
  if (on_) {
    text_ += ' ';
    text_ += std::to_string(value);
  }
  return *this;
}

TraceLine& TraceLine::I(int64_t value) {
  if (on_) {
    text_ += ' ';
    text_ += std::to_string(value);
  }
  return *this;
}

TraceLine& TraceLine::F(float value) {
  if (on_) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // whatever the locale. It adds no terminator, hence the append by range.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_ += ' ';
    text_.append(buffer, result.ptr);
  }
  return *this;
}

TraceLine& TraceLine::Obj(const CDeviceChild9* object) {
  if (on_) {
    if (object) {
      text_ += " #";
      text_ += std::to_string(object->Id());
    } else {
      // A null object still takes up a word, so later arguments keep their position in the line.
      text_ += " -";
    }
  }
  return *this;
}

namespace {

void AppendRect(std::string* text, const Rect& r) {
  *text += std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.right) +
           ',' + std::to_string(r.bottom);
}

}  // namespace

TraceLine& TraceLine::R(const Rect* rect) {
  if (on_) {
    text_ += ' ';
    if (rect) {
      AppendRect(&text_, *rect);
    } else {
      text_ += '-';
    }
  }
  return *this;
}

// The whole list stays one word: two rectangles read "0,0,8,8;8,0,16,8", and a null or empty list
// is a single dash.
TraceLine& TraceLine::Rects(uint32_t count, const Rect* rects) {
  if (on_) {
    text_ += ' ';
    if (!rects || count == 0) {
      text_ += '-';
      return *this;
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (i) text_ += ';';
      AppendRect(&text_, rects[i]);
    }
  }
  return *this;
}

TraceLine& TraceLine::P(const Point* point) {
  if (on_) {
    text_ += ' ';
    if (point) {
      text_ += std::to_string(point->x) + ',' + std::to_string(point->y);
    } else {
      text_ += '-';
    }
  }
  return *this;
}

TraceLine& TraceLine::Word(std::string_view word) {
  if (on_) {
    text_ += ' ';
    text_ += word;
  }
  return *this;
}

// Hands the result back unchanged, so it can wrap a return value. Only failures add text; "0x" and
// eight digits with the terminator take 11 of the 16 bytes.
HResult TraceLine::Done(HResult result) {
  if (on_ && Failed(result)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<uint32_t>(result));
    text_ += " -> ";
    text_ += buffer;
  }
  return result;
}

// Notes the new object's id on success. A failure, or a success without an object, goes to Done,
// so a line gets at most one arrow from this call.
HResult TraceLine::Created(HResult result, const CDeviceChild9* object) {
  if (on_ && Succeeded(result) && object) {
    text_ += " -> #";
    text_ += std::to_string(object->Id());
    return result;
  }
  return Done(result);
}

}  // namespace pf::gfx::internal
