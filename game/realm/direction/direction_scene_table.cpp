/*
 * Decodes the packed scene lines into the flags and values of one step, and looks up placeholder
 * codes. The presentation byte of a line indexes a constant table that gives its text form and its
 * panel, while the other values are copied as they are. Nothing is kept between calls, so the
 * caller tracks the scene and line it is on.
 */
#include "game/realm/direction/direction_scene_table.h"

namespace {

// The flags each presentation kind sets: the text form (narration,
// question, speech A, speech B, or none) and at most one panel.
enum TextForm : uint8_t { kNoText, kNarration, kQuestion, kSpeechA, kSpeechB };

struct PresentationKind {
  TextForm text;
  int8_t panel;  // -1 none
};

// Indexed by the presentation byte, so the order is part of the data format: 4 is a narration with
// the land map. The size is fixed, and a row left out would be zero-filled, giving panel 0 (the
// land map) and not -1.
constexpr PresentationKind kPresentations[kDirectionLastPresentation + 1] = {
    {kNarration, -1},
    {kQuestion, -1},
    {kSpeechA, -1},
    {kSpeechB, -1},
    {kNarration, kPanelLandMap},
    {kQuestion, kPanelLandMap},
    {kSpeechA, kPanelLandMap},
    {kSpeechB, kPanelLandMap},
    {kNarration, kPanelWeapon},
    {kNarration, kPanelEquipItem},
    {kNarration, kPanelStratagem},
    {kNarration, kPanelStill},
    {kQuestion, kPanelBattleSummary},
    {kNoText, kPanelFriendshipList},
    {kNarration, kPanelIncome},
    {kNarration, kPanelLandMapSecond},
    {kNoText, kPanelOfficerCheck},
    {kNoText, kPanelMeritList},
};

bool IsLine(const DirectionSceneLine& line) { return line.kind <= kDirectionLastLineKind; }

}  // namespace

bool IsDirectionScene(int32_t scene) { return scene >= 0 && scene < kDirectionTableScenes && scene != kDirectionNoScene; }

bool ReadDirectionLine(const DirectionSceneTable* table, int32_t scene, int32_t line, DirectionLine* out) {
  if (out == nullptr) return false;
  *out = DirectionLine{};
  if (table == nullptr || !IsDirectionScene(scene) || line < 0 || line >= kDirectionSceneLines) return false;
  const DirectionSceneLine* lines = table->lines[scene];
  const DirectionSceneLine& entry = lines[line];
  if (!IsLine(entry)) return false;
  out->landKey = entry.landKey;
  out->music = entry.music;
  out->sound = entry.sound;
  out->message = entry.message;
  out->speaker = entry.speaker;
  out->kind = entry.kind;
  // A higher presentation leaves all flags at 0, yet the line still counts as read with its values
  // copied.
  if (entry.presentation <= kDirectionLastPresentation) {
    const PresentationKind& kind = kPresentations[entry.presentation];
    out->narration = kind.text == kNarration ? 1 : 0;
    out->noticeNarration = kind.text == kQuestion ? 1 : 0;
    out->speechA = kind.text == kSpeechA ? 1 : 0;
    out->speechB = kind.text == kSpeechB ? 1 : 0;
    if (kind.panel >= 0) out->panels[kind.panel] = 1;
  }
  const int32_t following = line + (entry.kind == kDirectionQuestionKind ? 2 : 1);
  out->nextLine = following < kDirectionSceneLines && IsLine(lines[following]) ? 1 : 0;
  return true;
}

int32_t GetDirectionPlaceholder(const DirectionTables& tables, int32_t set, int32_t slot) {
  // Only the upper end is clamped; a count of zero or less makes the check below refuse every set.
  const int32_t count = tables.placeholderCount > kDirectionPlaceholderSets ? kDirectionPlaceholderSets
                                                                            : tables.placeholderCount;
  if (tables.placeholders == nullptr || set < 0 || set >= count || slot < 0 || slot >= kDirectionPlaceholderSlots) {
    return -1;
  }
  const int32_t value = tables.placeholders[set].slots[slot];
  return value == kDirectionNoPlaceholders ? -1 : value;
}
