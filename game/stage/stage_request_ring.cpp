/*
 * Holds one shared ring of request records, made on first demand and published through an atomic
 * pointer only after its records and templates are initialised. The atomic covers the pointer
 * alone: the index and the records are plain data, so concurrent takes need ordering by the
 * callers.
 */
#include "game/stage/stage_request_ring.h"

#include <atomic>

#include "engine/core/memory/program_heap.h"

namespace {

std::atomic<StageRequestRing*> g_ring{nullptr};

constexpr int32_t kSubFlagWordAtRest = 256;
constexpr int32_t kSubLinkAtRest = -1;

void SetRestVector(float v[4]) {
  v[0] = 0.0f;
  v[1] = 0.0f;
  v[2] = 0.0f;
  v[3] = 1.0f;
}

}  // namespace

void InitStageRequestRecord(StageRequestRecord* record) {
  if (record == nullptr) return;
  SetRestVector(record->vector);
  for (StageRequestSubRecord& sub : record->sub) {
    SetRestVector(sub.vector);
    for (float& value : sub.values) value = 0.0f;
    for (int32_t& word : sub.words) word = 0;
    sub.flagWord = kSubFlagWordAtRest;
    sub.linkIndex = kSubLinkAtRest;
  }
  record->trailing[0] = 0;
  record->trailing[1] = 0;
}

// Lighter than InitStageRequestRecord: the sub-records and the templates keep their contents.
void ResetStageRequestRing(StageRequestRing* ring) {
  if (ring == nullptr) return;
  for (StageRequestRecord& record : ring->records) {
    SetRestVector(record.vector);
    record.trailing[0] = 0;
    record.trailing[1] = 0;
  }
  ring->index = 0;
}

StageRequestRing* CreateStageRequestRing() {
  if (StageRequestRing* ring = g_ring.load(std::memory_order_acquire)) return ring;
  StageRequestRing* ring = NewOnProgramHeap<StageRequestRing>();
  if (ring == nullptr) return nullptr;
  for (StageRequestRecord& record : ring->records) InitStageRequestRecord(&record);
  for (StageRequestRecord& record : ring->templates) InitStageRequestRecord(&record);
  ResetStageRequestRing(ring);
  // Two threads making the ring at once keep the first one published.
  StageRequestRing* expected = nullptr;
  if (!g_ring.compare_exchange_strong(expected, ring, std::memory_order_acq_rel)) {
    DeleteOnProgramHeap(ring);
    // The failed exchange has stored the winning thread's ring in expected.
    return expected;
  }
  return ring;
}

StageRequestRing* GetStageRequestRing() { return g_ring.load(std::memory_order_acquire); }

// The exchange hands the pointer to one caller only, so two destroys cannot delete the same ring.
void DestroyStageRequestRing() { DeleteOnProgramHeap(g_ring.exchange(nullptr, std::memory_order_acq_rel)); }

// Advances before it takes: after a reset the first record given is 1, and record 0 follows the
// last one. The record is overwritten with template 0, so older contents are lost once the ring
// comes round.
StageRequestRecord* TakeStageRequestRecord(StageRequestRing* ring) {
  if (ring == nullptr || ring->index < 0 || ring->index >= kStageRequestRecords) return nullptr;
  ring->index = (ring->index + 1) % kStageRequestRecords;
  StageRequestRecord* record = &ring->records[ring->index];
  *record = ring->templates[0];
  return record;
}
