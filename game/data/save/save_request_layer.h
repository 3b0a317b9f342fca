#pragma once
// The platform save layer as the save manager sees it: the request record
// the manager hands over and the three operations the shell's layer gives
// (start, step until done, reset). The layer runs the file work on its own
// thread and belongs to the application shell, above this library; it is
// the SaveServices member `layer` (save_services.h).
//
// Without the shell's layer no file work can happen: the stand-in layer
// (NoSaveRequestLayer) ends every request that needs a platform step with
// kSaveResultNoPlatform, and the save manager ends a request without a step
// with result 1, as the layer itself would.

#include <cstdint>

inline constexpr int32_t kSaveTextBytes = 128;
inline constexpr int32_t kSaveCaptionBytes = 1024;

// Result codes 0..12 belong to the layer; the manager reacts to them only
// through its flag table (save_manager.h).
inline constexpr int32_t kSaveResultSuccess = 0;
inline constexpr int32_t kSaveResultNothingDone = 1;
inline constexpr int32_t kSaveResultLast = 12;
// What the game side reports for a request that could not be carried out:
// no layer installed, a payload that could not be built, a result code or
// kind the manager does not know. It clears file-present and nothing else,
// so neither a read nor a write can look successful.
inline constexpr int32_t kSaveResultNoPlatform = 12;

// The step the request is put into for the layer; any other value completes
// at once with result 1.
enum SAVE_STEP_ID : int32_t {
  SAVE_STEP_NONE = -1,
  SAVE_STEP_WRITE = 0,
  SAVE_STEP_READ = 2,
  SAVE_STEP_CONFIRM = 4,  // the layer asks the user first, then reads or writes
};

// The platform save request record. The first ten words are copied from
// the game side; the last four are the layer's. The buffer and the texts
// point into the save manager, which outlives the request.
struct PlatformSaveRequest {
  int32_t kind;
  int32_t type;
  uint8_t* buffer;
  uint32_t size;
  int32_t slotCount;       // 30 for the types kept in numbered slots, else 1
  const char* directory;   // below the save folder
  const char* title;       // kSaveTextBytes
  const char* typeText;    // kSaveTextBytes, the text of this save type
  const char* caption;     // kSaveCaptionBytes
  uint8_t editDataType;    // types 3, 4, 5, 8, 9
  uint8_t realmType;       // type 1
  int32_t step;            // SAVE_STEP_ID as handed over; the layer's state word afterwards
  int32_t direction;       // the layer's worker direction
  int32_t result;          // 0..12 once done
  int32_t slot;            // 0..29
};

// Clears the ten game-side words and sets the layer's words to -1.
void ResetPlatformSaveRequest(PlatformSaveRequest* request);

class ISaveRequestLayer {
 public:
  virtual ~ISaveRequestLayer() = default;
  // Prepares a request: sets its step, direction, result and slot words to
  // -1, starts the save worker and takes its file buffer. Called for every
  // request handed over, before the manager copies its words in.
  virtual void Start(PlatformSaveRequest* request) = 0;
  // Steps the request (starts the worker's read or write, runs the
  // confirmation, waits for the worker); true once it has ended, with the
  // result word set. Only requests handed over with a step come here. A
  // read leaves the payload in the request's buffer (a system payload
  // checked and unscrambled with VerifySystemPayload); the save manager
  // applies it to the game state itself, on the main thread, when it takes
  // the result.
  virtual bool IsDone(PlatformSaveRequest* request) = 0;
  // Stops the worker, frees its file buffer and sets the step, direction,
  // result and slot words to -1.
  virtual void Reset(PlatformSaveRequest* request) = 0;

 protected:
  ISaveRequestLayer() = default;
  ISaveRequestLayer(const ISaveRequestLayer&) = default;
  ISaveRequestLayer& operator=(const ISaveRequestLayer&) = default;
};

// The stand-in while the shell gives no layer: it starts and resets nothing
// and ends every request at once with kSaveResultNoPlatform.
ISaveRequestLayer* NoSaveRequestLayer();
