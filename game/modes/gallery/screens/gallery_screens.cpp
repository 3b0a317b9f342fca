/*
 * Adds the gallery to the modes' services: its screen, its request block and the replay of event
 * and ending requests. InstallGalleryScreens copies the current set, remembers the earlier create
 * and destroy functions, and puts its own in front of them. The replay callbacks hand the shared
 * request block to PlayGalleryEvent or PlayGalleryEnding.
 */
#include "game/modes/gallery/screens/gallery_screens.h"

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/modes/gallery/screens/gallery_request.h"

namespace {

ModeServices g_services;
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

CFrame* CreateGalleryScreen(SCREEN_ID id) {
  if (id == SCREEN_GALLERY) return NewOnProgramHeap<CGalleryFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyGalleryScreen(CFrame* frame) {
  // The frame's real type decides who frees it, so each frame goes back to the side that made it.
  if (auto* gallery = dynamic_cast<CGalleryFrame*>(frame)) {
    DeleteOnProgramHeap(gallery);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

void PrepareGallery() { (void)CreateGalleryRequest(); }

// The mode's end: the casts made during the visit are forgotten with the
// request.
void ReleaseGallery() {
  ClearGalleryCastTablesBuilt();
  ReleaseGalleryRequest();
}

bool RunGalleryEventReplay() { return PlayGalleryEvent(GetGalleryRequest()); }

bool RunGalleryEventList() { return PlayGalleryEnding(GetGalleryRequest()); }

int32_t GalleryRequestKind() {
  const GalleryRequest* request = GetGalleryRequest();
  // Reads the kind without looking at the pending byte: a cleared block gives -1, no block gives
  // 0.
  return request != nullptr ? request->kind : 0;
}

}  // namespace

bool PlayGalleryEvent(const GalleryRequest* request, DemoFrameHost host) {
  if (request == nullptr) return false;
  int32_t cast[kGalleryRequestCastSize];
  CopyGalleryEventCast(request, cast);
  // The id goes over as it is: the run refuses one outside 0..39.
  return RunOneDemoEventFrame(static_cast<uint32_t>(request->sceneIds[0]), cast, request->sceneFlag != 0, host);
}

bool PlayGalleryEnding(const GalleryRequest* request, DemoFrameHost host) {
  if (request == nullptr) return false;
  // The run works from copies: the screens rebuilt after it may clear
  // the request.
  int32_t ids[kGalleryRequestScenes];
  int32_t casts[kGalleryRequestScenes][kGalleryRequestCastSize];
  for (int32_t i = 0; i < kGalleryRequestScenes; ++i) {
    ids[i] = request->sceneIds[i];
    // The casts go over unfiltered here, whereas PlayGalleryEvent turns ids outside 0..2102 into
    // 0.
    for (int32_t k = 0; k < kGalleryRequestCastSize; ++k) casts[i][k] = request->casts[i][k];
  }
  return RunDemoEventFrame(casts, ids, request->sceneFlag != 0, host);
}

void InstallGalleryScreens() {
  g_services = GetModeServices();
  // Saved before the members are overwritten. Were these to hold the gallery's own functions, any
  // other screen id would make CreateGalleryScreen call itself without end.
  g_createOther = g_services.createScreen;
  g_destroyOther = g_services.destroyScreen;
  g_services.createScreen = &CreateGalleryScreen;
  g_services.destroyScreen = &DestroyGalleryScreen;
  g_services.prepareGallery = &PrepareGallery;
  g_services.galleryRequestKind = &GalleryRequestKind;
  g_services.releaseGallery = &ReleaseGallery;
  g_services.runGalleryEventReplay = &RunGalleryEventReplay;
  g_services.runGalleryEventList = &RunGalleryEventList;
  // g_services has static storage, so the address passed here stays valid while the program runs.
  InstallModeServices(&g_services);
}
