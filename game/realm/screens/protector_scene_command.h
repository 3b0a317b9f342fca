#pragma once
// The scene commands of the armour selection screen: its scene script
// calls ProtectorSceneCommand with a command number 1..14, and the
// screen's frame keeps the words the commands read and write in a
// ProtectorSceneFrame. The key the player pressed last ('0'..'9' or ':')
// picks the view target of commands 3, 13 and 14 and the branch of
// command 1; every call consumes it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

class CDominyWindowBase;
class CSelectProtectorEntrance;

inline constexpr int32_t kProtectorNoKey = -1;
// The view targets the commands choose (items of the entrance's table).
inline constexpr int32_t kProtectorViewList = 1;
inline constexpr int32_t kProtectorViewWhole = 8;
inline constexpr int32_t kProtectorNoView = -1;
// The work slots a finished selection moves between.
inline constexpr int32_t kProtectorSceneFirstSlot = 1158;
inline constexpr int32_t kProtectorSceneLastSlot = 1199;
inline constexpr int32_t kProtectorSceneFirstPerson = 850;
// The message owner of the armour list, and the scene mode it runs in.
inline constexpr int32_t kProtectorListMessageOwner = 249;
inline constexpr int32_t kProtectorListSceneMode = 4;
// The window states of the list's start: the entrance set aside, the
// list brought in.
inline constexpr int32_t kProtectorEntranceAside = 22;
inline constexpr int32_t kProtectorListActive = 9;

// What the commands take from the screen that owns the frame; the screen
// gives them when it makes the frame (the armour selection's are
// MakeProtectorSceneOps, select_protector_win.h). Each starts as the answer of a
// screen without them: nothing refreshed, no master row (-1) and so no
// edit slot (-1), no view to release.
struct ProtectorSceneOps {
  // The screen's slot record refreshed before commands 1 and 11.
  void (*refreshSlotRecord)() = [] {};
  // The player's master row, and the edit officer slot its data maps to.
  int32_t (*playerMasterRow)() = [] { return -1; };
  int32_t (*editSlotOfMasterRow)(int32_t row) = [](int32_t) { return -1; };
  // The officer's edit slot `source` refreshed against the slot `slot`
  // the preview shows: it becomes the viewer's and takes that slot's look
  // (the direction that lets the edit reach the stored record).
  void (*refreshEditSlot)(int32_t slot, int32_t source) = [](int32_t, int32_t) {};
  // Edit record `slot` copied from the working edit table into the stored
  // one.
  void (*storeEditRecord)(int32_t slot) = [](int32_t) {};
  // The current frame's scene mode.
  void (*setSceneMode)(int32_t mode) = [](int32_t) {};
  // The scene's view released.
  void (*releaseSceneView)() = [] {};
};

struct ProtectorSceneFrame {
  ProtectorSceneOps ops;
  // The entrance, whose item table the view targets come from, and the
  // armour list; either may be null.
  CSelectProtectorEntrance* entrance = nullptr;
  CDominyWindowBase* list = nullptr;
  // The gender whose table of the entrance the targets are read from.
  int32_t gender = 0;
  // The key pressed last ('0'..'9', ':'), -1 for none.
  int32_t pendingKey = kProtectorNoKey;
  // The work slot the selection shows.
  int32_t slot = kProtectorSceneFirstSlot;
  uint8_t started = 0;
  uint8_t released = 0;
  uint8_t toggle = 0;
  uint8_t done = 0;
  // What the finished selection leaves for the screen: the player's
  // master row and the officer of the slot the work moved to.
  int32_t masterRow = -1;
  int32_t officer = -1;
  // The view target chosen last, -1 before any.
  int32_t viewTarget = kProtectorNoView;
  // The screen's own callback of command 11; not called without an
  // object.
  void* userObject = nullptr;
  void (*userCallback)(void* object) = nullptr;
};

// The view item of a key: '0'/'1' item 10, '2'/'3' 11, '4'/'5' 12,
// '6'/'7' 13, '8'/'9' 14, ':' `colonItem`, any other key `otherItem`.
int32_t GetProtectorKeyItem(int32_t key, int32_t colonItem, int32_t otherItem);
// The slot a finished selection moves to: `slot` - 1 while that lies
// within 1158..1199, else 1199.
int32_t GetProtectorPreviousSlot(int32_t slot);
// Command `command` of the scene script (1..14; others do nothing but
// consume the key). Nothing for a null frame.
void ProtectorSceneCommand(ProtectorSceneFrame* frame, int32_t command);
