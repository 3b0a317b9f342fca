#include "pf/movie.h"
#include "pf/os/thread.h"

namespace pf::movie {

HResult CMediaSample::GetPointer(uint8_t** buffer) const {
  if (buffer == nullptr) return E_POINTER;
  *buffer = data_;
  return S_OK;
}

HResult CMediaSample::GetTime(int64_t* start, int64_t* end) const {
  if (start == nullptr || end == nullptr) return E_POINTER;
  *start = start_;
  *end = end_;
  return S_OK;
}

HResult CBaseVideoRenderer::SetMediaType(const MediaType* type) {
  return type == nullptr ? E_POINTER : S_OK;
}

void CBaseVideoRenderer::OnReceiveFirstSample(CMediaSample*) {}

void CBaseVideoRenderer::LockRenderer() {
  lock_.Enter();
  if (depth_++ == 0) owner_.store(os::CurrentThreadId(), std::memory_order_relaxed);
}

void CBaseVideoRenderer::UnlockRenderer() {
  if (--depth_ == 0) owner_.store(0, std::memory_order_relaxed);
  lock_.Leave();
}

bool CBaseVideoRenderer::HoldsRendererLock() const {
  // Only the holder itself can read its own id here, so a relaxed load
  // answers exactly for the calling thread.
  return owner_.load(std::memory_order_relaxed) == os::CurrentThreadId();
}

}  // namespace pf::movie
