/*
 * Keeps the one request block behind g_request, from CreateGalleryRequest to
 * ReleaseGalleryRequest. Sub-screens fill in its fields and then post it; the pending queries and
 * the cast copy read it back.
 */
#include "game/modes/gallery/screens/gallery_request.h"

#include "engine/core/memory/program_heap.h"

namespace {

GalleryRequest* g_request = nullptr;

}  // namespace

GalleryRequest* GetGalleryRequest() { return g_request; }

GalleryRequest* CreateGalleryRequest() {
  // A repeated call returns the existing block with its contents untouched.
  if (g_request != nullptr) return g_request;
  GalleryRequest* request = NewOnProgramHeap<GalleryRequest>();
  if (request == nullptr) return nullptr;
  ClearGalleryRequest(request);
  // ClearGalleryRequest leaves the casts alone, so a new block has to zero them here.
  for (auto& cast : request->casts) {
    for (int32_t& id : cast) id = 0;
  }
  g_request = request;
  return request;
}

void ReleaseGalleryRequest() {
  if (g_request == nullptr) return;
  DeleteOnProgramHeap(g_request);
  g_request = nullptr;
}

void ClearGalleryRequest(GalleryRequest* request) {
  if (request == nullptr) return;
  for (int32_t& id : request->sceneIds) id = -1;
  request->movieId = -1;
  request->kind = -1;
  request->pending = 0;
  request->spare = 0;
  request->sceneFlag = 0;
}

void PostGalleryRequest(GalleryRequest* request, int32_t kind) {
  if (request == nullptr) return;
  request->kind = kind;
  request->pending = 1;
}

bool IsGalleryRequestPending() { return g_request != nullptr && g_request->pending != 0; }

int32_t GetPendingGalleryRequestKind() {
  // A kind without its pending byte counts as no request.
  if (g_request == nullptr || g_request->pending == 0) return 0;
  return g_request->kind;
}

void CopyGalleryEventCast(const GalleryRequest* request, int32_t out[kGalleryRequestCastSize]) {
  for (int32_t i = 0; i < kGalleryRequestCastSize; ++i) {
    const int32_t id = request != nullptr ? request->casts[0][i] : 0;
    // Ids 0 and 2102 pass unchanged, while -1 and 2103 both become 0.
    out[i] = id >= 0 && id <= kGalleryCastIdLast ? id : 0;
  }
}
