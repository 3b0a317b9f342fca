#pragma once
// The realm event's face holder: the talk faces of an event (up to 89 face
// expression sets, by face number, and one face-sequence set) and the face
// clock the actors' motion modules animate the faces by. The loader makes
// the holder once and resets it on every load; the first scene of an event
// loads the faces, and the event's light release drops them.
//
// Threads: the thread that steps the scene frame (the loader's set-up step
// for the creation); no lock.

#include <cstdint>

namespace hxgl {
class CFaceData;
class CFaceSequenceData;
class IMemoryAllocator;
}  // namespace hxgl

inline constexpr int32_t kRealmEventFaceCount = 89;
// The face clock runs down from this many 1/60-second ticks and starts
// again.
inline constexpr float kRealmEventFaceClock = 150.0f;
inline constexpr int32_t kRealmEventFaceFile = 30402;
inline constexpr int32_t kRealmEventFaceSequenceFile = 30403;

struct RealmEventFaceHolder {
  hxgl::IMemoryAllocator* allocator = nullptr;  // the faces are made with it
  int32_t id = -1;
  int32_t spareWord = 0;
  hxgl::CFaceData* faces[kRealmEventFaceCount] = {};
  hxgl::CFaceSequenceData* sequences = nullptr;
  uint8_t loaded = 0;
  float timer = kRealmEventFaceClock;
};

// The process's face holder; null while none exists.
extern RealmEventFaceHolder* gRealmEventFaceHolder;

// Makes the holder on the program heap when there is none (it stays null
// without room), then readies it for a new load: timer 150, faces made
// with `allocator`, nothing loaded (faces still held are dropped first).
RealmEventFaceHolder* PrepareRealmEventFaceHolder(hxgl::IMemoryAllocator* allocator);
// Drops the faces and returns the holder to the program heap.
void DropRealmEventFaceHolder();

// Reads file 30402 (a container of face expression sets) and builds one
// face per sub-file, up to 89 (a sub-file that is no face set leaves its
// number empty), then file 30403 into the face-sequence set; the read
// buffers are freed. Faces an earlier load left are dropped first. The
// number of faces built; 0 for a null holder or a missing or damaged file.
int32_t LoadRealmEventFaces(RealmEventFaceHolder* holder);
// The readers of the two files' bytes: one face per sub-file of the
// container image (kind 0), up to 89, into the numbers still empty (a
// sub-file that is no face set leaves its number empty), and the count
// built; the face-sequence set of the sequence file, false when the holder
// has one already or the bytes are none. Nothing for a null holder.
int32_t BuildRealmEventFaces(RealmEventFaceHolder* holder, const uint8_t* file, uint32_t size);
bool BuildRealmEventFaceSequences(RealmEventFaceHolder* holder, const uint8_t* file, uint32_t size);
// LoadRealmEventFaces and the loaded byte set (the first scene's start).
void LoadRealmEventFacesAndMark(RealmEventFaceHolder* holder);
// Runs the clock down by `ticks` (half the frame's tick count); 150 again
// once it runs out.
void UpdateRealmEventFaces(RealmEventFaceHolder* holder, float ticks);
// Every face and the sequence set the holder has released, the loaded
// byte cleared.
void DropRealmEventFaces(RealmEventFaceHolder* holder);
// The faces' animation time in seconds: (150 - timer) / 30; 0 without the
// holder.
float GetRealmEventFaceTime();
