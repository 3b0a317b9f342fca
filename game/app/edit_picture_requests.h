#pragma once
// The edit picture system: flag faces, flag cloth and soldier emblems that
// the user designs are composed on demand into 256 x 256 render targets.
// A requester (a flag object, a soldier's armour, a realm screen) names the
// flag or soldier, its model's texture context and the context entry that
// receives the picture; the source textures are loaded from the archive on
// background reader 0 ("BackRead"); the composition runs on the main thread
// while a render-queue block is drawn, and the finished target goes into the
// requester's context entry. A composed slot stays composed, so later
// requests for the same kind and slot are served at once.
//
// Sections: records, the object's life, requests, loading, the label,
// composition.
//
// Threads: requests are pushed and labels queued for the block being
// written (W mod 3) by the thread that steps the screen; the passes serve
// the block being drawn (R mod 3) on the main thread under the render lock;
// LoadPictureData alone runs on the reader and writes the load textures,
// the load block and the load state. The passes read the load textures only
// at load state 2 and no new load starts while the loader is queued, so a
// load never overlaps a composition. No new load is prepared either until
// the passes have composed the requests the last one serves (the load
// buffer word), so a load's textures are never taken from the requests
// that wait for them. The composed marks of the face slots are set by the
// passes and read by the stepping side (push, request step, label) through
// atomic access. The object's lock guards only the load-pending byte.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/data/archive/linkdata_container.h"
#include "game/ui/prim_sprt.h"

namespace hxgl {
class CDX9CriticalSection;
class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9Texture;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// ---------------------------------------------------------------- records

inline constexpr uint32_t kPictureBuffers = 3;
inline constexpr uint32_t kPictureQueueCapacity = 10;
inline constexpr int32_t kPictureFaceSlots = 8;
inline constexpr int32_t kPictureClothSlots = 4;
inline constexpr int32_t kPictureKinds = 3;
inline constexpr uint32_t kPictureTargetSide = 256;
// Flag numbers 0..41 and soldier numbers 0..99.
inline constexpr int32_t kPictureLastFlag = 41;
inline constexpr int32_t kPictureLastSoldier = 99;
// Request kinds: 0 and 1 a flag, 2 a soldier emblem.
inline constexpr int32_t kPictureKindSoldier = 2;

struct PictureRequest {
  int32_t kind = -1;
  hxgl::CDX9TexContext* context = nullptr;
  // Written into the context entry while the picture is not ready.
  hxgl::S_DX9_GD_TEX_SLOT* interimSlot = nullptr;
  int32_t entry = -1;
  int32_t picture = -1;  // flag or soldier number
  uint8_t labelQueued = 0;
  int32_t slot = -1;  // face 0..7, cloth 0..3
};

// A ring of ten requests in a program-heap block.
struct PictureRequestQueue {
  PictureRequest* ring = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t head = 0;
  uint8_t owned = 0;
};

enum class PictureQueue : int32_t { kFace = 0, kCloth = 1 };

struct PictureRequests {
  // The picture pool's arena (1 MiB + 32 bytes of the program heap).
  void* poolBlock = nullptr;
  hxgl::CDX9Texture* faceTargets[kPictureFaceSlots] = {};
  hxgl::CDX9Texture* clothTargets[kPictureClothSlots] = {};
  CPrimSprt label;
  PictureRequestQueue faceQueues[kPictureBuffers];
  PictureRequestQueue clothQueues[kPictureBuffers];
  hxgl::CDX9CriticalSection* lock = nullptr;
  PictureRequest face[kPictureBuffers];
  PictureRequest cloth[kPictureBuffers];
  // -1 after a reset; the second is read by the stage's flag objects.
  int32_t words[2] = {-1, -1};
  uint8_t loadPending = 0;
  // The buffer whose requests the load last prepared serves, -1 once they
  // are composed: the one load block and its textures stay theirs until
  // then. Set by the request step, given back by the passes.
  std::atomic<int32_t> loadBuffer{-1};
  uint8_t faceDone[kPictureKinds][kPictureFaceSlots] = {};
  uint8_t clothDone[kPictureKinds][kPictureClothSlots] = {};
};

// The load state: nothing to load, requested, the loader runs, loaded.
inline constexpr int32_t kPictureLoadNone = -1;
inline constexpr int32_t kPictureLoadRequested = 0;
inline constexpr int32_t kPictureLoadRunning = 1;
inline constexpr int32_t kPictureLoadDone = 2;

// What the loader loads next (-1 = nothing).
struct PictureLoadBlock {
  int32_t mask = -1;
  int32_t design = -1;
  int32_t flagBase = -1;
  int32_t picture = -1;
  int32_t pictureKind = -1;
  int32_t slot = -1;
};

inline constexpr int32_t kPictureContainerFiles[4] = {66, 67, 68, 69};  // pictures, masks, designs, bases
// A picture of kind 1 in 80..119, or of kind 2, is an archive file of its own.
inline constexpr int32_t kPictureFileBase = 73210;
// Designs 11..21 are archive files of three textures each.
inline constexpr int32_t kDesignFileBase = 73359;
inline constexpr uint32_t kPicturePoolBytes = 1024u * 1024u + 32u;

// The state the loads share, outside the object.
struct PictureLoadState {
  std::atomic<int32_t> state{kPictureLoadNone};
  PictureLoadBlock block;
  LinkDataContainer containers[4];
  hxgl::CDX9Texture* picture = nullptr;  // format 8
  hxgl::CDX9Texture* import = nullptr;   // format 1
  hxgl::CDX9Texture* mask = nullptr;     // format 6
  hxgl::CDX9Texture* designs[kPictureClothSlots][3] = {};    // formats 8, 6, 6
  hxgl::CDX9Texture* flagBases[kPictureClothSlots][2] = {};  // formats 8, 6
  hxgl::CMemoryAllocator pool;
};
PictureLoadState* GetPictureLoadState();

// ------------------------------------------------------- the object's life

// Null before CreatePictureRequests and after DestroyPictureRequests.
PictureRequests* GetPictureRequests();
// Once: the object on the program heap (nothing when it has no room).
// True when the object exists afterwards.
bool CreatePictureRequests();
// Releases whatever an earlier reset made, then: the lock, load state -1
// and the load block -1, the six queues, the picture pool and the 12
// targets and the load textures. False when a part could not be made (the
// parts that were made stay, the rest stay null and serve nothing).
bool ResetPictureRequests(PictureRequests* object);
// The containers' offset tables and the load textures. First the loader
// leaves reader 0: a queued load is cancelled, a running one is stopped
// (StopBackReaders: every request of both readers is aborted, as at a
// screen's end) and waited for; the load is then marked to be asked again.
void ReleasePictureTextures();
// ReleasePictureTextures, the pool, the lock, the 12 targets, the queues'
// blocks and the done flags.
void ReleasePictureRequests(PictureRequests* object);
// The offset tables of archive files 66 to 69; true only when all four
// were read.
bool OpenPictureContainers();
// Releases what the object still holds, destroys it (its label sprite
// first) and frees its block.
void DestroyPictureRequests();

// ---------------------------------------------------------------- requests

// Clears every request: the done flags, every queue and the six requests
// being served. The 3D scenes run it when they are left.
void ClearPictureRequests(PictureRequests* object);
void ClearPictureRequest(PictureRequest* request);
// Drops every queued request and nothing else: each entry of the six
// queues' rings cleared (the old requests name contexts that may be gone)
// and each queue's count and head 0. The requests being served and the
// composed marks stay, so a request already loading still completes and a
// composed slot is still served at once. The banner selection runs it
// before it asks for the figure of a new choice, so that the requests of
// the previous choice are not served after it. Nothing for null.
void ResetFigureRequestPools(PictureRequests* object);
// Pushes a request for `block` (the render queue's write block; any value,
// taken mod 3). A face request whose (kind, slot) is done is installed at
// once; a full queue drops the request. True when it was queued or
// installed. Out-of-range kinds and slots are refused, and so are pictures
// no pass serves (a flag outside 0..41, a soldier outside 0..99).
bool PushPictureRequest(PictureRequests* object, PictureQueue queue, uint32_t block, int32_t kind,
                        int32_t slot, hxgl::CDX9TexContext* context, int32_t entry,
                        hxgl::S_DX9_GD_TEX_SLOT* interimSlot, int32_t picture);
// Takes the request at the head of a queue; false when it is empty.
bool PopPictureRequest(PictureRequestQueue* queue, PictureRequest* out);

// The request step for `block` (the write block): nothing while the loader
// is queued or running, a load is pending or the requests of the load it
// prepared last are not composed yet. Otherwise, when the block's
// face request is free, the next face request of its queue whose picture
// is not composed yet moves into it (composed ones are installed on the
// way), and when its cloth request is free, the next cloth request (after
// a face that needs a load, only a cloth of the same flag and slot); the
// load block is filled from each record moved, the cloth's last: a flag's
// mask (byte 8), design (7), flag base (11), emblem kind (9) and id (10,
// none for a text emblem); a soldier's emblem kind (14) and id (15), and
// no load for a soldier's text emblem (load state -1). A prepared load
// sets load state 0 and the load-pending byte. True when it prepared one.
bool StepPictureRequests(PictureRequests* object, uint32_t block);
// Queues LoadPictureData with PictureLoadDone on background reader 0
// unless it is queued already. True when it queued it now; false also for
// a full reader.
bool PostPictureLoadJob();
// Under the object's lock takes and clears the load-pending byte; when it
// was set, PostPictureLoadJob. A full reader leaves the byte set for a
// later step. True when it queued the loader.
bool TakePictureRequestFlag(PictureRequests* object);
// Once per step: the request step, then the load kick.
void ScheduleEmblemTextures(PictureRequests* object, uint32_t block);

// ----------------------------------------------------------------- loading

// The loader's body on background reader 0: load state 1, then the
// picture, the mask, the design row and the flag base row the load block
// names, the words taken -1 at the end (a design and flag base only for
// slots 0..3). A file that cannot be read leaves its texture as it was. A
// load stopped by a reader stop keeps the whole block and sets load state 0.
void LoadPictureData();
// The loader's notify: on completion, load state 2 and the loader's
// request taken out of the reader; on an abort (a reader stop), load
// state 0 and the load-pending byte set, so the load kick queues it again
// for the request still being served.
void PictureLoadDone(uint32_t state, uint32_t waited);

// --------------------------------------------------------------- the label

// For the face request of `block` (the write block): a text emblem's label
// sprite queued on the 2D draw list (layer 8) once its glyph can be shown.
void QueueEmblemLabel(PictureRequests* object, uint32_t block);

// ------------------------------------------------------------- composition

// The face pass and the cloth pass for the request of `block` (the read
// block), on the main thread under the render lock. A request whose
// sources are not loaded yet stays for a later draw.
void ComposeFacePictures(PictureRequests* object, uint32_t block);
void ComposeFlagCloth(PictureRequests* object, uint32_t block);
