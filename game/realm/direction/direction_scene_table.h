#pragma once
// The direction scene table and its line reader. A direction scene is up to
// eight lines of 12 bytes; each line is one step of the scene on the
// strategy map (a speech, a narration, a question, a panel, a list). The
// reader decodes one line into the manager's current line, whose
// presentation flags say what the step shows.
//
// Sections: the records, the decoded line, the reader.

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------ the records

inline constexpr int32_t kDirectionTableScenes = 256;
inline constexpr int32_t kDirectionSceneLines = 8;
// A scene id that never plays (its table entry is not a scene).
inline constexpr int32_t kDirectionNoScene = 120;
inline constexpr int32_t kDirectionLastLineKind = 2;
// The line kind whose step is a question: the line after it is the yes
// branch, the one after that the no branch.
inline constexpr int32_t kDirectionQuestionKind = 1;
inline constexpr int32_t kDirectionLastPresentation = 17;
inline constexpr int32_t kDirectionPlaceholderSets = 100;
inline constexpr int32_t kDirectionPlaceholderSlots = 4;
// A speaker byte that lets the message name its own speaker.
inline constexpr int32_t kDirectionOwnSpeaker = 49;
inline constexpr int32_t kDirectionNoPlaceholders = 255;

struct DirectionSceneLine {
  uint8_t kind;          // 0..2 a line; above 2 the scene ends here
  uint8_t presentation;  // 0..17, above 17 shows nothing
  int16_t landKey;       // the land map's argument, or a picture key
  int16_t music;         // -1 none; 0..849 played
  int16_t sound;         // -1 none; 0..7559 played
  int16_t message;       // the line's text number
  // Speech lines: 0 the request's first officer, 49 the message's own
  // speaker, else the second officer. Other lines: the placeholder set
  // 0..99, 255 none.
  uint8_t speaker;
  uint8_t reserved;
};
static_assert(sizeof(DirectionSceneLine) == 12);
static_assert(offsetof(DirectionSceneLine, landKey) == 2);
static_assert(offsetof(DirectionSceneLine, music) == 4);
static_assert(offsetof(DirectionSceneLine, sound) == 6);
static_assert(offsetof(DirectionSceneLine, message) == 8);
static_assert(offsetof(DirectionSceneLine, speaker) == 10);

struct DirectionSceneTable {
  DirectionSceneLine lines[kDirectionTableScenes][kDirectionSceneLines];
};
static_assert(sizeof(DirectionSceneTable) == 256 * 8 * 12);

// Four slots, each a placeholder code; 255 and -1 mark an empty slot.
struct DirectionPlaceholderSet {
  int16_t slots[kDirectionPlaceholderSlots];
};
static_assert(sizeof(DirectionPlaceholderSet) == 8);

// Where the manager reads its scenes; either pointer may be null, and a
// count beyond 100 is read as 100.
struct DirectionTables {
  const DirectionSceneTable* scenes = nullptr;
  const DirectionPlaceholderSet* placeholders = nullptr;
  int32_t placeholderCount = 0;
};

// ------------------------------------------------------------ the decoded line

// The panels a line may open, in the order of DirectionLine::panels.
enum DirectionPanel : int32_t {
  kPanelLandMap = 0,
  kPanelWeapon,
  kPanelEquipItem,
  kPanelStratagem,
  kPanelStill,
  kPanelBattleSummary,
  kPanelFriendshipList,
  kPanelIncome,
  kPanelLandMapSecond,
  kPanelOfficerCheck,
  kPanelMeritList,
  kDirectionPanelCount,
};

struct DirectionLine {
  int32_t landKey = 0;
  int32_t music = -1;
  int32_t sound = -1;
  int32_t message = 0;
  int32_t speaker = 0;
  int32_t kind = 0;
  // Another line follows this one.
  uint8_t nextLine = 0;
  // The fifteen presentation flags: the four ways the line's text is
  // shown, then the panels.
  uint8_t narration = 0;        // a message that waits for the pad
  uint8_t noticeNarration = 0;  // a yes/no question
  uint8_t speechA = 0;
  uint8_t speechB = 0;
  uint8_t panels[kDirectionPanelCount] = {};
};

// ------------------------------------------------------------------ the reader

// Scene ids 0..255 except 120.
bool IsDirectionScene(int32_t scene);
// Line `line` of scene `scene` into `out` (reset first): the values copied,
// the flags set from the line's presentation kind, and the next-line flag
// when the following line (the one after that for a question) lies within
// the scene and is a line. False, with `out` reset, for no table, a scene
// that never plays, a line outside 0..7 or a line whose kind is above 2.
bool ReadDirectionLine(const DirectionSceneTable* table, int32_t scene, int32_t line, DirectionLine* out);
// Slot `slot` of placeholder set `set`; -1 for an empty slot, a set or slot
// out of range, or no table.
int32_t GetDirectionPlaceholder(const DirectionTables& tables, int32_t set, int32_t slot);
