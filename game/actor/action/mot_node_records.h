#pragma once
// The node graph a motion-node action reads: node tables, node records,
// node attribute records and transition records. They belong to the motion
// resources (the registry loads and frees them); the action only holds
// pointers. These are in-memory records with pointers; their file form is
// the motion resources' own.

#include <cstdint>
#include <cstring>

struct ActorMotionData;
namespace hxgl {
struct S_MATRIX44;
}

inline constexpr int32_t kMotNodeTableCount = 6;
// Condition codes 0..261 take part in a transition; others are skipped.
inline constexpr int32_t kMotNodeConditionCodeCount = 262;
inline constexpr int32_t kMotNodeTransitionConditions = 5;
// Buttons 0..25 are tested; others are skipped.
inline constexpr int32_t kMotNodeLastButton = 25;

// What the node allows and how the actor behaves in it.
struct MotNodeAttributes {
  uint32_t nodeFlagsLo = 0;
  uint32_t nodeFlagsHi = 0;
  int8_t framingKind = 0;    // 0..6; 6: slow-turning, leaning
  int8_t nodeClass = 0;      // 0..6 classes of body state
  uint8_t modelParam = 0;    // handed to the model on entry
  uint32_t nodeFlags2Lo = 0;
  uint32_t nodeFlags2Hi = 0;
  // The record's byte 15: 0, 1 and 2 mark nodes whose motion is offset
  // every frame and whose jump may be held up by its button.
  uint8_t byte15 = 0;
};

// Transition flags bits the node machine reads.
inline constexpr uint32_t kTransitionAutomatic = 1u << 25;
inline constexpr uint32_t kTransitionNeverPerFrame = 1u << 6;
inline constexpr uint32_t kTransitionChains = 1u << 4;
inline constexpr uint32_t kTransitionKeepsChain = 1u << 5;

struct MotNodeTransition {
  int16_t conditions[kMotNodeTransitionConditions] = {-1, -1, -1, -1, -1};
  int8_t windowKind = 0;
  uint8_t inputAButton = 255;
  uint8_t inputAMode = 0;
  uint8_t inputBButton = 255;
  uint8_t inputBMode = 0;
  uint8_t unread = 0;
  int16_t target = 0;        // id of the node entered
  uint8_t startOffset = 0;   // frames added to the node base time
  uint8_t blendFrames = 0;
  uint8_t blendKind = 0;     // 0..2 cross-fade, 3 restart, above: none
  uint8_t priority = 0;      // of a deferred transition
  int8_t speedPercent = -1;  // -1 keeps the speed
  int8_t risePercent = -1;   // -1 keeps the vertical speed
  uint32_t transitionFlags = 0;
  int16_t windowStart = 0;
  int16_t windowEnd = 0;
};

// The node's event list: rows of the node's shot table (160 bytes each),
// the node's entries `first` .. `first + count - 1` of `rows`, an array of
// `total` rows. A range that passes the end of the array is read only up
// to that end.
struct MotNodeEventList {
  const uint8_t* const* rows = nullptr;
  uint16_t first = 0;
  uint16_t count = 0;
  uint32_t total = 0;
};
// Byte offset of an event row's third flag word.
inline constexpr uint32_t kEventRowFlags2Offset = 80;
inline constexpr uint32_t kEventRowBytes = 160;

// An event row's third flag word (little-endian, at byte 80).
inline uint32_t EventRowFlags2(const uint8_t* row) {
  uint32_t word = 0;
  std::memcpy(&word, row + kEventRowFlags2Offset, sizeof(word));
  return word;
}

// The launch tracks of a node's events: where along the node's motion each
// event's attack travels. Event e owns keys eventRanges[2e] up to (not
// including) eventRanges[2e + 1]; a key's top 4 bits name its channel and
// its low 12 bits a node frame; transforms[i] belongs to keys[i]. A
// channel's keys stand in rising frame order.
struct MotNodeLaunchTrack {
  const uint16_t* eventRanges = nullptr;  // two entries per event
  uint32_t eventCount = 0;
  const uint16_t* keys = nullptr;
  const hxgl::S_MATRIX44* transforms = nullptr;
  uint32_t keyCount = 0;
};

// An effect record a node window or a node table names: the record set
// (sets below 100 carry effect notices), its number in two 16-bit halves
// (number = high x 10000 + low) and the display effect key it plays.
struct MotNodeEffectRecord {
  uint8_t set = 0;
  uint16_t numberLow = 0;
  uint16_t numberHigh = 0;
  int32_t effectKey = -1;
};
inline int32_t EffectRecordNumber(const MotNodeEffectRecord& r) {
  return int32_t{r.numberHigh} * 10000 + int32_t{r.numberLow};
}
// Whether two records name the same effect (set and number); null names none.
inline bool SameEffectRecord(const MotNodeEffectRecord* a, const MotNodeEffectRecord* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->set == b->set && EffectRecordNumber(*a) == EffectRecordNumber(*b);
}

// A node frame window that selects an effect record; windows whose flags
// have any of 0xf take no part in the selection.
struct MotNodeEffectWindow {
  int16_t start = 0;
  int16_t end = 0;
  const MotNodeEffectRecord* record = nullptr;
  uint8_t flags = 0;
};

// A node frame at which the display actions start their rate controller:
// for `rate` frames (the node's units) at percent / 100; skipped windows
// (skip != 0) never start it.
struct MotNodeRateWindow {
  int16_t start = 0;
  int16_t rate = 0;
  uint8_t percent = 100;
  uint8_t skip = 0;
};

struct MotNodeTable;

struct MotNodeRecord {
  int32_t nodeId = 0;
  const ActorMotionData* motion = nullptr;
  const void* layers = nullptr;                    // present when set and its second word is not 0
  const MotNodeAttributes* attributes = nullptr;  // never null for a node that can be entered
  void* extra = nullptr;                           // node 1500: the actor's shared extra data
  // The node's transitions are entries firstTransition ..
  // firstTransition + transitionCount - 1 of its table's array; a range
  // that passes the end of the array is read only up to that end.
  const MotNodeTransition* const* transitions = nullptr;  // shared by the table
  uint16_t firstTransition = 0;
  uint16_t transitionCount = 0;
  const MotNodeEventList* events = nullptr;        // null: the node fires no events
  const MotNodeTable* table = nullptr;             // the table holding the node
  // The motion effect events the effect modules play while the node runs:
  // rows of 40-byte effect event records, in the same list form.
  const MotNodeEventList* effectEvents = nullptr;  // null: the node plays no effects
  const MotNodeLaunchTrack* launchTrack = nullptr;  // null: the events launch from the actor
  int8_t linkGroup = -1;  // the attack-object group the node carries along; -1 none
  // The display actions' effect windows and rate windows, in list order.
  const MotNodeEffectWindow* effectWindows = nullptr;
  uint16_t effectWindowCount = 0;
  const MotNodeRateWindow* rateWindows = nullptr;
  uint16_t rateWindowCount = 0;
};

struct MotNodeTable {
  const void* motionPack = nullptr;
  const MotNodeRecord* const* nodes = nullptr;
  int32_t nodeCount = 0;
  uint32_t transitionTotal = 0;  // entries of the transition array the nodes share
  // The effect record a display action falls back to in the table's nodes.
  const MotNodeEffectRecord* defaultEffect = nullptr;
};

// The node's i-th transition; null past its range, past the end of its
// table's array or for an empty entry.
inline const MotNodeTransition* NodeTransitionAt(const MotNodeRecord* node, uint32_t i) {
  if (node == nullptr || node->transitions == nullptr || node->table == nullptr) return nullptr;
  if (i >= node->transitionCount) return nullptr;
  const uint32_t at = uint32_t{node->firstTransition} + i;
  return at < node->table->transitionTotal ? node->transitions[at] : nullptr;
}

// Whether the node has a layered motion: its layer record is set and the
// record's second word is not 0.
inline bool NodeHasLayers(const MotNodeRecord* node) {
  if (node == nullptr || node->layers == nullptr) return false;
  uint32_t words[2];
  std::memcpy(words, node->layers, sizeof words);
  return words[1] != 0;
}

// The model's adjust weight for a node: a node with layers weighs in with
// the blend ratio (fully once settled), one without fades out over the blend.
inline float NodeAdjustWeight(const MotNodeRecord* node, bool blending, float ratio) {
  if (NodeHasLayers(node)) return blending ? ratio : 1.0f;
  return blending ? 1.0f - ratio : 0.0f;
}

// The list's i-th event row; null past its range, past the end of the row
// array or for an empty entry.
inline const uint8_t* NodeEventRowAt(const MotNodeEventList* events, uint32_t i) {
  if (events == nullptr || events->rows == nullptr || i >= events->count) return nullptr;
  const uint32_t at = uint32_t{events->first} + i;
  return at < events->total ? events->rows[at] : nullptr;
}

// Whether any event row of the node has one of the bits in its third flag
// word.
inline bool AnyEventRowHas(const MotNodeRecord* node, uint32_t bits) {
  const MotNodeEventList* events = node != nullptr ? node->events : nullptr;
  if (events == nullptr) return false;
  for (uint32_t i = 0; i < events->count; ++i) {
    const uint8_t* row = NodeEventRowAt(events, i);
    if (row != nullptr && (EventRowFlags2(row) & bits) != 0) return true;
  }
  return false;
}
