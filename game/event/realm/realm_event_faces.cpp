/*
 * Keeps the talk faces of a realm event in one process-wide holder and runs the clock they are
 * animated by. Preparing comes first, since it gives the holder the allocator that the faces are
 * created with. A load then drops what is held, reads two archive files and builds the faces and
 * the sequence set from their bytes. Both builders fill only empty places, so the drop before them
 * is what lets a new load replace the old one. The clock runs independently of loading and is read
 * back as seconds.
 */
#include "game/event/realm/realm_event_faces.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/face_data.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"

RealmEventFaceHolder* gRealmEventFaceHolder = nullptr;

namespace {

// Divides the elapsed clock units into seconds: a full run of 150 gives 150 / 30 = 5 seconds.
constexpr float kFaceClockRate = 30.0f;

}  // namespace

RealmEventFaceHolder* PrepareRealmEventFaceHolder(hxgl::IMemoryAllocator* allocator) {
  if (gRealmEventFaceHolder == nullptr) gRealmEventFaceHolder = NewOnProgramHeap<RealmEventFaceHolder>();
  RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  if (holder == nullptr) return nullptr;
  // Faces of the last load were made from the old request heap: they go
  // before the holder forgets it.
  DropRealmEventFaces(holder);
  holder->allocator = allocator;
  holder->timer = kRealmEventFaceClock;
  holder->loaded = 0;
  return holder;
}

void DropRealmEventFaceHolder() {
  if (gRealmEventFaceHolder == nullptr) return;
  // The faces have to go while the holder still points to them and before its memory is returned.
  DropRealmEventFaces(gRealmEventFaceHolder);
  gRealmEventFaceHolder->id = -1;
  gRealmEventFaceHolder->allocator = nullptr;
  DeleteOnProgramHeap(gRealmEventFaceHolder);
  gRealmEventFaceHolder = nullptr;
}

int32_t BuildRealmEventFaces(RealmEventFaceHolder* holder, const uint8_t* file, uint32_t size) {
  if (holder == nullptr || file == nullptr) return 0;
  // The container record only reads the bytes; it never writes them.
  LinkDataContainer container;
  if (!container.Attach(0, const_cast<uint8_t*>(file), size)) return 0;
  int32_t built = 0;
  const uint32_t count = std::min<uint32_t>(container.GetSubFileCount(), kRealmEventFaceCount);
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t offset = 0;
    uint32_t bytes = 0;
    // An occupied number or an empty sub-file is passed over uncounted. The sub-file number is
    // also the face number, so a gap shifts no later face.
    if (holder->faces[n] != nullptr || !container.GetSubFileRange(n, &offset, &bytes) || bytes == 0) continue;
    hxgl::CByteArrayInputStream stream;
    if (!stream.Open(file + offset, bytes)) continue;
    holder->faces[n] = hxgl::CFaceData::Create(&stream, holder->allocator);
    if (holder->faces[n] != nullptr) ++built;
  }
  return built;
}

bool BuildRealmEventFaceSequences(RealmEventFaceHolder* holder, const uint8_t* file, uint32_t size) {
  if (holder == nullptr || file == nullptr || holder->sequences != nullptr) return false;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(file, size)) return false;
  holder->sequences = hxgl::CFaceSequenceData::Create(&stream, holder->allocator);
  return holder->sequences != nullptr;
}

int32_t LoadRealmEventFaces(RealmEventFaceHolder* holder) {
  if (holder == nullptr) return 0;
  // A second load would lose the faces of the first: they are let go.
  DropRealmEventFaces(holder);
  int32_t built = 0;
  {
    // The inner block ends this file's lifetime before the sequence file is read, so the two are
    // not held at once.
    WholeLinkDataFile faces(kRealmEventFaceFile);
    built = BuildRealmEventFaces(holder, faces.data(), faces.size());
  }
  // A sequence set that cannot be built leaves the pointer null and does not alter the returned
  // face count.
  WholeLinkDataFile sequences(kRealmEventFaceSequenceFile);
  (void)BuildRealmEventFaceSequences(holder, sequences.data(), sequences.size());
  return built;
}

void LoadRealmEventFacesAndMark(RealmEventFaceHolder* holder) {
  if (holder == nullptr) return;
  LoadRealmEventFaces(holder);
  // Set even when no face was built: it records that a load was made, not that it succeeded.
  holder->loaded = 1;
}

void UpdateRealmEventFaces(RealmEventFaceHolder* holder, float ticks) {
  if (holder == nullptr) return;
  holder->timer -= ticks;
  // The overshoot is not carried over: timer 1 less 2 ticks gives -1 and restarts at 150, not 149.
  if (holder->timer <= 0.0f) holder->timer = kRealmEventFaceClock;
}

// Whatever the holder has is released, loaded byte or not: a face is never
// lost to a load that was not marked.
void DropRealmEventFaces(RealmEventFaceHolder* holder) {
  if (holder == nullptr) return;
  if (holder->sequences != nullptr) holder->sequences->Release();
  holder->sequences = nullptr;
  for (hxgl::CFaceData*& face : holder->faces) {
    if (face != nullptr) face->Release();
    face = nullptr;
  }
  holder->loaded = 0;
}

float GetRealmEventFaceTime() {
  const RealmEventFaceHolder* holder = gRealmEventFaceHolder;
  // The timer counts down while the animation time counts up: at timer 90 the result is (150 - 90)
  // / 30 = 2 seconds.
  return holder != nullptr ? (kRealmEventFaceClock - holder->timer) / kFaceClockRate : 0.0f;
}
