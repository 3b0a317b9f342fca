/*
 * Turns a ring of vertex-buffer pages, with `writing` pairing a BeginWrite with one EndWrite and
 * Entry checking page and index before the array is touched.
 */
#include "game/stage/stage_dynamic_buffers.h"

#include "engine/gfx/dx9_vertex_stream.h"

bool StageDynamicBuffers::ValidPage(int32_t page) const {
  return entries != nullptr && entriesPerPage >= 0 && lastPage >= 0 && page >= 0 && page <= lastPage;
}

StageDynamicBufferEntry* StageDynamicBuffers::Entry(int32_t page, int32_t i) const {
  if (!ValidPage(page) || i < 0 || i >= entriesPerPage) return nullptr;
  return &entries[static_cast<int64_t>(page) * entriesPerPage + i];
}

bool StageDynamicBuffers::BeginWrite() {
  if (enabled == 0 || lockWord != 0 || writing != 0 || !ValidPage(writePage)) return false;
  writing = 1;
  for (int32_t i = 0; i < entriesPerPage; ++i) {
    StageDynamicBufferEntry* entry = Entry(writePage, i);
    // Nulled first, so a failed lock can't leave last round's address behind.
    entry->data = nullptr;
    if (entry->stream != nullptr) entry->stream->Lock(&entry->data);
  }
  return true;
}

bool StageDynamicBuffers::EndWrite() {
  if (enabled == 0 || writing == 0) return false;
  writing = 0;
  // A write page damaged while writing has no locked entries to give back;
  // drawing stays on the page it had.
  if (!ValidPage(writePage)) {
    writePage = 0;
    lockWord = 0;
    return true;
  }
  drawPage = writePage;
  // With lastPage 2, writing goes 0, 1, 2, 0.
  writePage = writePage >= lastPage ? 0 : writePage + 1;
  lockWord = 0;
  for (int32_t i = 0; i < entriesPerPage; ++i) {
    // Unlocks through drawPage, since writePage has already moved on from the page that was
    // locked.
    StageDynamicBufferEntry* entry = Entry(drawPage, i);
    entry->data = nullptr;
    if (entry->stream != nullptr) entry->stream->Unlock();
  }
  return true;
}
