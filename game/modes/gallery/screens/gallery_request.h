#pragma once
// GalleryRequest: how a gallery sub-screen asks the mode to play something
// that cannot run on the gallery screen (a movie, an event scene, an
// ending). The screen ends, the mode plays the request, and a new gallery
// screen reopens the sub-screen the request came from.
//
// One block per visit of the mode, on the program heap, named by one
// process-wide pointer while the mode runs. Threads: the thread that runs
// the modes.

#include <cstdint>

inline constexpr int32_t kGalleryRequestScenes = 5;
inline constexpr int32_t kGalleryRequestCastSize = 9;
inline constexpr int32_t kGalleryRequestMovie = 1;
inline constexpr int32_t kGalleryRequestEvent = 2;
inline constexpr int32_t kGalleryRequestEnding = 3;
// Officer ids an event's cast may name; any other is played as officer 0.
inline constexpr int32_t kGalleryCastIdLast = 2102;

struct GalleryRequest {
  // Kind 2: word 0 is the event; kind 3: up to five events in order.
  int32_t sceneIds[kGalleryRequestScenes];
  int32_t movieId;
  // 1 movie, 2 event scene, 3 ending; anything else: none.
  int32_t kind;
  // Non-zero: a request waits and the gallery screen ends to play it.
  uint8_t pending;
  uint8_t spare;
  // Handed unchanged to the event or ending player as its replay option.
  uint8_t sceneFlag;
  int32_t casts[kGalleryRequestScenes][kGalleryRequestCastSize];
};

// The block while the mode runs, else null.
GalleryRequest* GetGalleryRequest();
// Makes the block unless it exists (a full heap leaves it null); the
// block, or null.
GalleryRequest* CreateGalleryRequest();
// Frees the block and clears the pointer; nothing without one.
void ReleaseGalleryRequest();
// Words 0..6 to -1, the pending, spare and scene-flag bytes to 0; the casts
// stay. Nothing for null.
void ClearGalleryRequest(GalleryRequest* request);
// Sets the kind and the pending byte (the fields of the kind are filled
// first by the caller). Nothing for null.
void PostGalleryRequest(GalleryRequest* request, int32_t kind);
// Whether a request waits (the block exists and its pending byte is set).
bool IsGalleryRequestPending();
// The request's kind when one is pending, else 0.
int32_t GetPendingGalleryRequestKind();
// The first nine cast ids of `request` into `out`, any id outside
// 0..2102 as 0; all zero for a null request.
void CopyGalleryEventCast(const GalleryRequest* request, int32_t out[kGalleryRequestCastSize]);
