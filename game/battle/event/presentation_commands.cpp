/*
 * Carries out the script commands the player sees and hears: messages, voice lines, music, map
 * pings and markers and the event camera, along with army levels and side points, whose changes
 * can be announced. RunPresentationCommand first drops the kinds silenced while the presentation
 * is off, then decodes the operands and calls the helpers above it. Messages meet in
 * ShowMessageRow, which shows, sounds and logs a table row; voice lines pass through PlayVoiceText
 * into QueueOfficerVoice, which fills a talk entry. Music asked for during preparation waits in
 * the data block until StartPendingBattleMusic is called.
 */
#include "game/battle/event/presentation_commands.h"

#include <cstdint>
#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_map_marks.h"
#include "game/battle/event/event_conditions.h"
#include "game/battle/event/event_command_effects.h"
#include "game/battle/event/event_operands.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_text_holder.h"

namespace {

// Game-mode flags (first word).
constexpr uint32_t kModeCameraHeld = 0x1 | 0x800000;
// Not enough alone to silence a message: PlayMessageSound also asks the service whether message
// sounds are muted.
constexpr uint32_t kModeMessageSoundQuiet = 0x4;
constexpr uint32_t kModePreparing = 0x8000;
constexpr uint32_t kModeEventCamera = 0x400000;

// Set by QueueOfficerVoice on the army of an officer whose resource is missing.
constexpr uint32_t kArmyTalking = 0x400;
// One player with this flag is enough for IsVoiceAllowed to refuse a voice whose own switch is not
// set.
constexpr uint32_t kPlayerVoicesOff = 0x100;

// Fixed voices: text 20023 + voice for the 62 voices, their voices at
// most 30,561 (the playable ones); officers' own voice lines are texts at
// most 26,228.
constexpr int32_t kFixedVoiceFirstText = 20023;
// Exclusive bound: voices 0..61 use texts 20023..20084.
constexpr int32_t kFixedVoices = 62;
constexpr int32_t kFixedVoiceLastVoice = 30561;
constexpr int32_t kOfficerVoiceLastText = 26228;
// Passed for a limit of PlayVoiceText that should not apply; no 32-bit number is above it.
constexpr int32_t kNoBound = INT32_MAX;
// The values go unchanged to the officerVoiceText service as set numbers, so they cannot be
// renumbered here alone.
enum OfficerVoiceSet : int32_t {
  kVoiceSetOwn = 0,
  kVoiceSetSecond = 1,
  kVoiceSetThird = 2,
  kVoiceSetSituation = 3,
  kVoiceSetGroup = 4,
  kVoiceSetThirdGroup = 5,
  kVoiceSetFourth = 6,
};

constexpr int32_t kLevelRaisedRow = 21;
constexpr int32_t kLevelLoweredRow = 24;
constexpr int32_t kPointsUpRow = 25;
constexpr int32_t kPointsDownRow = 26;
constexpr int32_t kSidePointsMax = 999;
constexpr int32_t kTagPersonName = 0;
constexpr int32_t kTagSideLeaderName = 2;

constexpr float kMusicVolume = 0.5f;
constexpr uint32_t kMusicStopDefaultMs = 500;
constexpr int32_t kEventCameraWait = 1;

// The sound effects of sound selectors 0..4.
constexpr int32_t kMessageSe[] = {11, 10, 12, 13, 9};

// ------------------------------------------------------------------ armies

int32_t ResolveArmy(int32_t army, int32_t playerSlot) { return ResolveEventCommandArmy(army, playerSlot); }

// Null when there is no such army to act on; each caller tests for it.
BattleArmyRecord* FieldArmy(int32_t army) { return GetEventFieldArmy(army); }

bool IsActive(const BattleArmyRecord& army) { return (army.flags & kArmyOutOfPlay) == 0; }

// The players of the battle's player block. Player 1 plays only in a
// two-player battle; otherwise the player-army service answers army 1 for
// him, which is no player's army.
int32_t PlayersInBattle() { return EventBattleHasTwoPlayers() ? 2 : 1; }

// Kinds 990, 1000, 1010: the named army while it is on the field, active
// and led by officer row `officer`; else the army of the player whose army
// is led by that officer; else none.
int32_t ArmyOrPlayerArmyOfOfficer(int32_t army, int32_t officer) {
  // The named army has to pass three tests: on the field, active and led by the officer. The
  // search through the players' armies does not ask whether the army is active, so a player's held
  // army is still found by its leader.
  const BattleArmyRecord* record = FieldArmy(army);
  if (record != nullptr && IsActive(*record) && record->masterRow == officer) return army;
  for (int32_t player = 0; player < PlayersInBattle(); ++player) {
    const int32_t own = GetBattleEventServices().playerArmy(player);
    const BattleArmyRecord* playerArmy = FieldArmy(own);
    if (playerArmy != nullptr && playerArmy->masterRow == officer) return own;
  }
  return kBattleNoArmy;
}

// Compares leaders by officer row; a player whose army is not on the field matches no officer.
bool IsPlayersOfficer(int32_t officer) {
  for (int32_t player = 0; player < PlayersInBattle(); ++player) {
    const BattleArmyRecord* army = FieldArmy(GetBattleEventServices().playerArmy(player));
    if (army != nullptr && army->masterRow == officer) return true;
  }
  return false;
}

// Sides 0 and 1 serve directly as colour numbers; any other side value gets the neutral colour.
int32_t ColourOfSide(int32_t side) { return side == 0 || side == 1 ? side : kMessageColourNeutral; }

// -------------------------------------------------------------- message rows

const CXLSBinary& MessageTable(int32_t table) {
  // Any table number other than kMessageTableA reads table B.
  const BattleTextHolder& holder = GetBattleTextHolder();
  return table == kMessageTableA ? holder.tableA : holder.tableB;
}

// A row's code column of any integer kind; 0 when the cell is missing.
int32_t RowCode(const CXLSBinary& table, uint32_t column, uint32_t row) {
  // The column may be stored in any of six integer widths, so the getter is chosen by the column's
  // kind. A kind not listed reads as 0, which the log column takes as "do not log".
  switch (table.GetColumnKind(column)) {
    case XL_KIND_INT32: return table.GetInt32(column, row);
    case XL_KIND_INT16: return table.GetInt16(column, row);
    case XL_KIND_INT8: return table.GetInt8(column, row);
    case XL_KIND_UINT16: return table.GetUInt16(column, row);
    case XL_KIND_UINT8: return table.GetUInt8(column, row);
    case XL_KIND_UINT32: {
      // This kind is read from the raw cell as a little-endian word. GetCell takes the row first,
      // while the typed getters above take the column first.
      const void* cell = table.GetCell(row, column);
      return cell != nullptr ? static_cast<int32_t>(LoadLe32(static_cast<const uint8_t*>(cell))) : 0;
    }
    default: return 0;
  }
}

bool HasRow(const CXLSBinary& table, int32_t row) {
  // Two limits apply: the fixed number of message rows and the rows the loaded table really has.
  return row >= 0 && static_cast<uint32_t>(row) < kBattleMessageRows &&
         static_cast<uint32_t>(row) < table.GetRowCount();
}

// What a message names: three tags (kind 0..9, 10 none, with a value) and
// three speaker colours.
struct MessageParts {
  int32_t kinds[3] = {kMessageTagNone, kMessageTagNone, kMessageTagNone};
  int32_t values[3] = {0, 0, 0};
  int32_t colours[3] = {kMessageColourNeutral, kMessageColourNeutral, kMessageColourNeutral};

  // Packs the parts in the order the log stores them: kinds in 0..2, values in 3..5, colours in
  // 6..8 and a zero in 9.
  void LogValues(int32_t out[kBattleMessageLogValues]) const {
    for (int32_t i = 0; i < 3; ++i) {
      out[i] = kinds[i];
      out[3 + i] = values[i];
      out[6 + i] = colours[i];
    }
    out[9] = 0;
  }
};

// Each of the three arguments is the operand where a run of three begins. Command 50000 passes 2,
// 5 and 8, so its kinds are operands 2..4, its values 5..7 and its colours 8..10. A kind out of
// range becomes "none"; values and colours are taken as they are.
MessageParts PartsFromOperands(const uint8_t* record, int32_t firstKind, int32_t firstValue, int32_t firstColour) {
  MessageParts parts;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t kind = Operand(record, firstKind + i);
    parts.kinds[i] = kind >= 0 && kind < kMessageTagNone ? kind : kMessageTagNone;
    parts.values[i] = Operand(record, firstValue + i);
    parts.colours[i] = Operand(record, firstColour + i);
  }
  return parts;
}

// Shows row `row` of `table` with its sound, and logs it when the row's
// log flag is set. Nothing for a row outside the table.
void ShowMessageRow(int32_t table, int32_t row, const MessageParts& parts) {
  const CXLSBinary& rows = MessageTable(table);
  if (!HasRow(rows, row)) return;
  const uint32_t at = static_cast<uint32_t>(row);
  const BattleEventServices& services = GetBattleEventServices();
  BattleMessage message{};
  for (int32_t i = 0; i < 3; ++i) message.colours[i] = parts.colours[i];
  // The window and the sound depend on the first colour alone, which belongs to the speaker; the
  // other two colours just travel with the message.
  message.windowSelector = MessageWindowSelector(RowCode(rows, kBattleMessageColumnWindow, at), parts.colours[0]);
  message.soundSelector = MessageSoundSelector(RowCode(rows, kBattleMessageColumnSound, at), parts.colours[0]);
  message.spare = -1;
  services.expandMessageTags(GetBattleMessageText(rows, at), parts.kinds, parts.values, message.text,
                             kBattleMessageTextBytes);
  // Guarantees an end to the text even if the expansion filled the whole buffer.
  message.text[kBattleMessageTextBytes - 1] = '\0';
  services.showBattleMessage(message);
  PlayMessageSound(message);
  BattleDataBlock* data = GetBattleDataBlock();
  // The message has been shown and sounded by now; a missing data block costs just the log entry.
  if (data != nullptr && RowCode(rows, kBattleMessageColumnLog, at) != 0) {
    int32_t values[kBattleMessageLogValues];
    parts.LogValues(values);
    AddMessageLog(&data->messageLog, table, row, values, false);
  }
}

// Kinds 0, 10, 20, 30: row `row` of the battle's own table naming the
// officers of `count` armies (each on the field), the first speaking.
void ShowArmyMessage(int32_t row, const int32_t* armies, int32_t count, int32_t playerSlot) {
  MessageParts parts;
  // One army that is not on the field drops the whole message, because the return comes before
  // anything is shown. `count` may be at most 3, the size of the part arrays; with 0 the pointer
  // is never read, so it may be null.
  for (int32_t i = 0; i < count; ++i) {
    const BattleArmyRecord* army = FieldArmy(ResolveArmy(armies[i], playerSlot));
    if (army == nullptr) return;
    parts.kinds[i] = kTagPersonName;
    parts.values[i] = army->masterRow;
    parts.colours[i] = ColourOfSide(army->side);
  }
  ShowMessageRow(kMessageTableB, row, parts);
}

// An announcement of the common texts naming one person or side leader.
void Announce(int32_t row, int32_t tagKind, int32_t value, int32_t side) {
  // Fills the first part and leaves the other two at their "none" defaults.
  MessageParts parts;
  parts.kinds[0] = tagKind;
  parts.values[0] = value;
  parts.colours[0] = ColourOfSide(side);
  ShowMessageRow(kMessageTableA, row, parts);
}

// The level is stored in every case. Setting the level the army already has is never announced,
// even when the script asks for it.
void SetArmyLevel(BattleArmyRecord* army, int32_t level, bool announce) {
  const int32_t before = army->level;
  army->level = level;
  if (!announce || level == before) return;
  Announce(level > before ? kLevelRaisedRow : kLevelLoweredRow, kTagPersonName, army->masterRow, army->side);
}

// ---------------------------------------------------------------- voices

// Resolves voice text `textId` to its text and the voice beside it, and
// queues that voice for the talk window (which plays and pictures it by
// the voice, not the text). Nothing when the text is past `lastText`, it
// has no voice or one past `lastVoice`, its text is missing or the
// voice's data cannot load.
void PlayVoiceText(BattleEventSystem* system, int32_t army, int32_t officer, int32_t colour, int32_t picture,
                   int32_t textId, int32_t lastText, int32_t lastVoice) {
  // The limits are inclusive, and a negative text number, meaning no line was found, ends here
  // too.
  if (textId < 0 || textId > lastText) return;
  const BattleEventServices& services = GetBattleEventServices();
  const int32_t voiceId = services.messageVoiceId(textId);
  if (voiceId < 0 || voiceId > lastVoice) return;
  const char* text = services.messageText(textId);
  // The voice data is loaded last, so that nothing is loaded for a line already refused by number
  // or lacking its text.
  if (text == nullptr || !services.loadVoiceData(voiceId)) return;
  QueueOfficerVoice(system, army, officer, colour, picture, voiceId, text);
}

// Kinds 40 and 1010: voice `voice` spoken by the army's officer.
void PlayArmyFixedVoice(BattleEventSystem* system, int32_t armyIndex, int32_t voice) {
  // The permission is looked up by voice number, before the number is turned into a text: voice 10
  // becomes text 20033.
  if (voice < 0 || voice >= kFixedVoices || !IsVoiceAllowed(voice)) return;
  const BattleArmyRecord* army = FieldArmy(armyIndex);
  if (army == nullptr) return;
  PlayVoiceText(system, armyIndex, army->masterRow, ColourOfSide(army->side),
                GetBattleEventServices().officerPicture(army->masterRow), kFixedVoiceFirstText + voice, kNoBound,
                kFixedVoiceLastVoice);
}

// Kinds 710, 1030, 1360: a line of the army officer's own voice sets.
void PlayArmyOfficerLine(BattleEventSystem* system, int32_t armyIndex, int32_t set, int32_t line) {
  // The army supplies the speaking officer, the colour and the picture; the set and the line
  // choose the text within that officer's own voices.
  const BattleArmyRecord* army = FieldArmy(armyIndex);
  if (army == nullptr) return;
  const BattleEventServices& services = GetBattleEventServices();
  PlayVoiceText(system, armyIndex, army->masterRow, ColourOfSide(army->side), services.officerPicture(army->masterRow),
                services.officerVoiceText(army->masterRow, set, 0, line), kOfficerVoiceLastText, kNoBound);
}

// Kinds 50002..50007: officer `officer`'s line of a set, in colour
// `colour`, with no army; `lines` bounds the line.
void PlayOfficerLine(BattleEventSystem* system, const uint8_t* r, int32_t set, int32_t lines) {
  int32_t line = Operand(r, 1);
  const int32_t colour = Operand(r, 2);
  const int32_t officer = Operand(r, 3);
  // Operand 4 is read for the two sets that have groups; the other sets use group 0.
  const int32_t group = set == kVoiceSetGroup || set == kVoiceSetThirdGroup ? Operand(r, 4) : 0;
  if (line < 0) return;
  if (line >= lines) {
    // Situation lines past the set read as its last line.
    if (set != kVoiceSetSituation) return;
    line = lines - 1;
  }
  const BattleEventServices& services = GetBattleEventServices();
  // An officer leading a player's army skips both tests below. Another officer stays silent while
  // hidden on the map and, for situation lines, when his event bit is set.
  if (!IsPlayersOfficer(officer)) {
    if (services.officerHiddenOnMap(officer)) return;
    if (set == kVoiceSetSituation && TestEventOfficerBit(3, officer)) return;
  }
  PlayVoiceText(system, kBattleNoArmy, officer, colour, services.officerPicture(officer),
                services.officerVoiceText(officer, set, group, line), kOfficerVoiceLastText, kNoBound);
}

// ---------------------------------------------------------------- music

bool MusicTrackNeedsCheck(int32_t track) {
  // The ranges are inclusive: track 399 is checked for availability, track 400 plays without a
  // check.
  return (track >= 150 && track <= 399) || (track >= 450 && track <= 599) || (track >= 700 && track <= 849);
}

// Plays `track` (or the battle sound manager's stored track) and records
// it; nothing when an additional track is not registered.
void PlayBattleMusic(int32_t track, int32_t a, int32_t b) {
  const BattleEventServices& services = GetBattleEventServices();
  const int32_t stored = services.storedMusicTrack();
  // A stored track replaces the requested one before the availability check, so the check and the
  // record below both apply to the track that is really played.
  if (stored >= 0 && stored < kNoMusicTrack) track = stored;
  if (MusicTrackNeedsCheck(track) && !services.musicTrackAvailable(track)) return;
  services.playMusic(track, 1, kMusicVolume, a, b);
  services.recordMusicTrack(track);
}

// Kind 180's levels in thousandths, 1000 or more full; a negative start
// level -1 (the fader's current level), a negative target full.
float FadeStartLevel(int32_t thousandths) {
  // For example, 250 gives 0.25, 1500 gives 1.0 and -5 gives -1.0.
  return thousandths < 0 ? -1.0f : (thousandths >= 1000 ? 1.0f : static_cast<float>(thousandths) / 1000.0f);
}
// Differs from the start level for negative input alone: -5 gives 1.0 here.
float FadeTargetLevel(int32_t thousandths) {
  return thousandths < 0 || thousandths >= 1000 ? 1.0f : static_cast<float>(thousandths) / 1000.0f;
}

// ---------------------------------------------------------------- map marks

bool CellCentre(int32_t x, int32_t z, float* outX, float* outZ) {
  // The field is 128 by 128 cells of 1000 units, and the centre lies 500 in: cell 3 gives 3500.
  // Outside the field the outputs are left unwritten, so callers must test the result.
  if (x < 0 || x >= 128 || z < 0 || z >= 128) return false;
  *outX = static_cast<float>(x * 1000 + 500);
  *outZ = static_cast<float>(z * 1000 + 500);
  return true;
}

// The place is kept once for the whole log, as a point with height 0 and fourth component 1; each
// new one replaces the last.
void NoteLastPosition(float x, float z) {
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return;
  float* at = data->messageLog.lastPosition;
  at[0] = x;
  at[1] = 0.0f;
  at[2] = z;
  at[3] = 1.0f;
}

// Every ping also becomes the log's last position, so the two stay in step.
void Ping(float x, float z) {
  GetBattleEventServices().pingMap(x, z);
  NoteLastPosition(x, z);
}

// Kinds 60, 990, 50008: a ping at an army on the field; with force 0 not
// for an army that is held, withdrawn or defeated.
void PingArmy(int32_t armyIndex, bool force) {
  const BattleArmyRecord* army = FieldArmy(armyIndex);
  if (army == nullptr || (!force && !IsActive(*army))) return;
  // Components 0 and 2 are the ground coordinates; the height is not passed on.
  Ping(army->position[0], army->position[2]);
}

// ---------------------------------------------------------------- camera

void StartCamera(BattleEventSystem* system, const uint8_t* r) {
  // While the camera is held the command is dropped, not delayed: neither the flag nor the
  // countdown below is set.
  if (TestGameModeFlags(kModeCameraHeld, 0)) return;
  float points[4][3];
  for (int32_t p = 0; p < 4; ++p) {
    // Operands 1..12 hold four points of three coordinates each; point 2, for example, takes
    // operands 7..9. Operand 13 is a separate setting.
    for (int32_t c = 0; c < 3; ++c) points[p][c] = static_cast<float>(Operand(r, 1 + 3 * p + c));
  }
  // A point counts as given when all three coordinates are nonzero, so (1200, 0, 800) is treated
  // as absent.
  const auto complete = [&](int32_t p) { return Operand(r, 1 + 3 * p) != 0 && Operand(r, 2 + 3 * p) != 0 && Operand(r, 3 + 3 * p) != 0; };
  const bool useA = complete(2);
  // The fourth point is used just together with the third; without the third it is ignored, even
  // if complete.
  const bool useB = useA && complete(3);
  GetBattleEventServices().startEventCamera(points[0], points[1], Operand(r, 13), useA ? points[2] : nullptr,
                                            useB ? points[3] : nullptr);
  SetGameFlags(kModeEventCamera, 0);
  system->busyCountdown = kEventCameraWait;
}

// Whether `kind` is a presentation command that does nothing while the
// presentation is off.
bool IsPresentationKind(int32_t kind) {
  // Being listed here drops the whole command, not just its display: 480, 490 and 630 then leave
  // the army level and the side points unchanged. Music, the camera and the removal of markers are
  // not listed and still run.
  switch (kind) {
    case 0: case 10: case 20: case 30: case 40: case 50: case 60: case 70: case 80: case 90: case 100:
    case 480: case 490: case 630: case 710: case 990: case 1000: case 1010: case 1030: case 1360:
    case 50000: case 50002: case 50003: case 50004: case 50007: case 50008: case 50009:
      return true;
    default: return false;
  }
}

}  // namespace

// ------------------------------------------- the message record and selectors

int32_t MessageWindowSelector(int32_t code, int32_t colour) {
  // Codes 0..4 are the window itself; codes 5 and 6 choose it by colour, with the two sides
  // mirrored: code 5 gives window 1 for colour 0 and 3 for colour 1, code 6 the reverse.
  if (code >= 0 && code <= 4) return code;
  // Keeps the table index within its four columns; a colour outside them gets window 0.
  if (colour < 0 || colour > 3) return 0;
  static constexpr int32_t kByCode[2][4] = {{1, 3, 3, 0}, {3, 1, 1, 0}};
  return code == 5 || code == 6 ? kByCode[code - 5][colour] : 0;
}

// Codes 0..4 are the selector itself, and 5..8 pick a table row by code and a column by colour:
// code 6 with colour 1 gives 2. Colour 3 gives -1, which PlayMessageSound ignores.
int32_t MessageSoundSelector(int32_t code, int32_t colour) {
  if (code >= 0 && code <= 4) return code;
  if (code < 5 || code > 8 || colour < 0 || colour > 3) return kMessageSoundNone;
  static constexpr int32_t kByCode[4][4] = {{4, 3, 3, -1}, {1, 2, 2, -1}, {2, 1, 1, -1}, {3, 4, 4, -1}};
  return kByCode[code - 5][colour];
}

// ------------------------------------------------------------------- tests

bool IsPresentationOff(const BattleEventSystem& system) {
  // Reads the script through the system without a null test, so a script must be loaded before any
  // command is run.
  return (system.script->flagWord & kEventNoPresentation) != 0 || GetBattleEventServices().demoScenePlaying();
}

// Voices 0..255 can be asked for. A voice whose switch is set is allowed at once, whatever the
// players' flags say; otherwise both player slots are asked.
bool IsVoiceAllowed(int32_t voice) {
  if (voice < 0 || voice >= 256) return false;
  const BattleEventServices& services = GetBattleEventServices();
  if (services.voiceSwitchSet(voice)) return true;
  for (int32_t player = 0; player < 2; ++player) {
    if ((services.playerFlagWord(player) & kPlayerVoicesOff) != 0) return false;
  }
  return true;
}

// -------------------------------------------------- supporting operations

void PlayMessageSound(const BattleMessage& message) {
  const int32_t selector = message.soundSelector;
  // Selectors outside the sound table, the "no sound" value among them, end here without a sound.
  if (selector < 0 || selector > 4) return;
  const BattleEventServices& services = GetBattleEventServices();
  if (TestGameModeFlags(kModeMessageSoundQuiet, 0) && services.messageSoundMuted()) return;
  services.playSe(kMessageSe[selector], 1.0f);
}

// The log is a ring: `next` is the slot to write and `count` grows until the ring is full, after
// which the oldest entry is overwritten. The pinned mark is just stored and does not spare an
// entry from that.
void AddMessageLog(BattleMessageLog* log, int32_t table, int32_t row, const int32_t values[10], bool pinned) {
  if (log == nullptr) return;
  // A write position outside the ring starts again at 0, so a bad value cannot lead to a write
  // past the entries.
  const int32_t at = log->next >= 0 && log->next < kBattleMessageLogEntries ? log->next : 0;
  BattleMessageLogEntry& entry = log->entries[at];
  entry.row = row;
  entry.table = static_cast<uint8_t>(table);
  entry.pinned = pinned ? 1 : 0;
  // Null `values` clears all ten words, so nothing remains from the entry that used this slot
  // before.
  for (int32_t i = 0; i < kBattleMessageLogValues; ++i) entry.values[i] = values != nullptr ? values[i] : 0;
  // Relaxed order is enough because the counter is a mere time stamp; no other data is read on the
  // strength of it.
  entry.time = GetGameModeState()->frameCounter.load(std::memory_order_relaxed);
  log->next = (at + 1) % kBattleMessageLogEntries;
  if (log->count < kBattleMessageLogEntries) ++log->count;
}

// Fills the current talk entry if it is free and returns whether it did. A line that finds the
// entry taken, a demo scene playing or the voice manager busy is not kept for later.
bool QueueOfficerVoice(BattleEventSystem* system, int32_t army, int32_t officer, int32_t colour, int32_t picture,
                       int32_t voiceId, const char* text) {
  const BattleEventServices& services = GetBattleEventServices();
  if (services.officerResourceMissing(officer)) {
    int32_t talking = army;
    // Runs when the caller named no army, and stops at the first army on the field led by the
    // officer. If none is found, the record lookup below is tested before the flag is set.
    for (int32_t i = 0; talking == kBattleNoArmy && i < kBattleArmies; ++i) {
      const BattleArmyRecord* record = FieldArmy(i);
      if (record != nullptr && record->masterRow == officer) talking = i;
    }
    if (BattleArmyRecord* record = GetArmyRecord(talking)) record->flags |= kArmyTalking;
  }
  // Any index other than 1 selects entry 0, which keeps the access within the two entries used
  // here.
  BattleTalkEntry& entry = system->talk[system->talkIndex == 1 ? 1 : 0];
  bool queued = false;
  if (entry.busy == 0 && !services.demoScenePlaying() && !services.voiceManagerBusy()) {
    entry.officer = officer;
    entry.colour = colour;
    entry.picture = picture;
    entry.voiceId = voiceId;
    // strncpy adds no terminator when the text fills the room given to it, so one byte is held
    // back and the end is written by hand.
    std::strncpy(entry.text, text != nullptr ? text : "", kBattleTalkTextBytes - 1);
    entry.text[kBattleTalkTextBytes - 1] = '\0';
    // Marks the entry as taken, so a later line cannot overwrite this one while the mark stands.
    entry.busy = 1;
    queued = true;
  }
  entry.army = static_cast<int16_t>(army);
  return queued;
}

// The second half of command 160: plays the track kept during preparation. It should run once the
// battle's music may start; a call with nothing pending does nothing.
void StartPendingBattleMusic() {
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || data->pendingMusicTrack < 0 || data->pendingMusicTrack >= kNoMusicTrack) return;
  PlayBattleMusic(data->pendingMusicTrack, 0, 0);
  // Cleared even when the track turned out to be unavailable, so a pending request is tried once
  // and not again.
  data->pendingMusicTrack = kNoMusicTrack;
}

// ------------------------------------------------------------ the commands

bool RunPresentationCommand(BattleEventSystem* system, int32_t playerSlot, int32_t kind, const uint8_t* r) {
  // A silenced command still answers true, because false would tell the caller that the kind is
  // unknown.
  if (IsPresentationKind(kind) && IsPresentationOff(*system)) return true;
  const BattleEventServices& services = GetBattleEventServices();
  float x = 0.0f;
  float z = 0.0f;
  switch (kind) {
    case 0: ShowArmyMessage(Operand(r, 1), nullptr, 0, playerSlot); return true;
    case 10:
    case 20:
    case 30: {
      // The later operands are read just for the kinds that carry them; the zeros that stand in
      // are not used, as the count below leaves them out.
      const int32_t armies[3] = {Operand(r, 2), kind >= 20 ? Operand(r, 3) : 0, kind == 30 ? Operand(r, 4) : 0};
      // The kind divided by 10 is the number of armies: 10 gives 1, 20 gives 2 and 30 gives 3.
      ShowArmyMessage(Operand(r, 1), armies, kind / 10, playerSlot);
      return true;
    }
    case 50000: {
      const int32_t row = Operand(r, 1);
      if (row < 0 || row >= static_cast<int32_t>(kBattleMessageRows)) return true;
      ShowMessageRow(kMessageTableA, row, PartsFromOperands(r, 2, 5, 8));
      return true;
    }
    case 50009: {
      const int32_t row = Operand(r, 1);
      const CXLSBinary& rows = MessageTable(kMessageTableA);
      BattleDataBlock* data = GetBattleDataBlock();
      // This command logs a row without showing it, and refuses a row whose log flag is 0.
      if (data == nullptr || row < 0 || static_cast<uint32_t>(row) >= rows.GetRowCount() ||
          RowCode(rows, kBattleMessageColumnLog, static_cast<uint32_t>(row)) == 0) {
        return true;
      }
      // An invalid cell just leaves the last position as it was; the log entry is still added.
      if (CellCentre(Operand(r, 2), Operand(r, 3), &x, &z)) NoteLastPosition(x, z);
      int32_t values[kBattleMessageLogValues];
      PartsFromOperands(r, 4, 7, 10).LogValues(values);
      AddMessageLog(&data->messageLog, kMessageTableA, row, values, true);
      return true;
    }
    case 480: {
      BattleArmyRecord* army = FieldArmy(ResolveArmy(Operand(r, 1), playerSlot));
      if (army != nullptr) SetArmyLevel(army, Operand(r, 2), OnOperand(r, 3));
      return true;
    }
    case 490: {
      BattleArmyRecord* army = FieldArmy(ResolveArmy(Operand(r, 1), playerSlot));
      if (army == nullptr) return true;
      const int32_t delta = Operand(r, 3);
      // With operand 2 equal to 1 the level moves within 1..3, otherwise within 0..4.
      const int32_t low = Operand(r, 2) == 1 ? 1 : 0;
      const int32_t high = Operand(r, 2) == 1 ? 3 : 4;
      // Added in 64 bits, so a huge change from the script cannot overflow before it is clamped.
      const int64_t sum = int64_t{army->level} + delta;
      // With bounds 1..3, level 2 and a change of +5 give 3. An army already at level 4 with +1 is
      // clamped to 3 as well, a drop caused by a raise, so the test below leaves it at 4.
      const int32_t level = static_cast<int32_t>(sum < low ? low : (sum > high ? high : sum));
      // A clamp that moves the level against the change is refused.
      if ((delta > 0 && level < army->level) || (delta < 0 && level > army->level)) return true;
      SetArmyLevel(army, level, OnOperand(r, 4));
      return true;
    }
    case 630: {
      BattleSideRecord* side = Operand(r, 1) == 0 || Operand(r, 1) == 1 ? GetSideRecord(Operand(r, 1)) : nullptr;
      if (side == nullptr) return true;
      const int32_t before = side->rating;
      const int64_t sum = int64_t{before} + Operand(r, 2);
      // Points stay within 0..999: 990 plus 20 gives 999 and is announced as a rise. Adding more
      // at 999 changes nothing, so nothing is announced.
      side->rating = static_cast<int32_t>(sum < 0 ? 0 : (sum > kSidePointsMax ? kSidePointsMax : sum));
      if (OnOperand(r, 3) && side->rating != before) {
        Announce(side->rating > before ? kPointsUpRow : kPointsDownRow, kTagSideLeaderName, Operand(r, 1), Operand(r, 1));
      }
      return true;
    }
    case 40: PlayArmyFixedVoice(system, ResolveArmy(Operand(r, 1), playerSlot), Operand(r, 2)); return true;
    case 1010:
      // The army spoken for may be replaced by a player's army led by the officer in operand 2;
      // the voice number is operand 5.
      PlayArmyFixedVoice(system, ArmyOrPlayerArmyOfOfficer(ResolveArmy(Operand(r, 1), playerSlot), Operand(r, 2)), Operand(r, 5));
      return true;
    case 50: {
      const int32_t voice = Operand(r, 4);
      // The officer, picture and side come from the operands here, not from an army, so the voice
      // check that PlayArmyFixedVoice makes has to be repeated.
      if (voice < 0 || voice >= kFixedVoices || !IsVoiceAllowed(voice)) return true;
      PlayVoiceText(system, kBattleNoArmy, Operand(r, 1), ColourOfSide(Operand(r, 3)), Operand(r, 2), kFixedVoiceFirstText + voice,
                    kNoBound, kFixedVoiceLastVoice);
      return true;
    }
    case 710: PlayArmyOfficerLine(system, ResolveArmy(Operand(r, 2), playerSlot), kVoiceSetOwn, Operand(r, 1)); return true;
    case 1030:
      // The army in operand 3 is a condition and nothing more: the line is spoken by the army in
      // operand 2, and just while the other is on the field.
      if (FieldArmy(ResolveArmy(Operand(r, 3), playerSlot)) == nullptr) return true;
      PlayArmyOfficerLine(system, ResolveArmy(Operand(r, 2), playerSlot), kVoiceSetSecond, Operand(r, 1));
      return true;
    case 1360: PlayArmyOfficerLine(system, ResolveArmy(Operand(r, 2), playerSlot), kVoiceSetThird, Operand(r, 1)); return true;
    case 50002: PlayOfficerLine(system, r, kVoiceSetSituation, 33); return true;
    case 50003: PlayOfficerLine(system, r, kVoiceSetGroup, 19); return true;
    case 50004: PlayOfficerLine(system, r, kVoiceSetThirdGroup, 7); return true;
    case 50007: PlayOfficerLine(system, r, kVoiceSetFourth, 5); return true;
    case 160: {
      BattleDataBlock* data = GetBattleDataBlock();
      if (TestGameModeFlags(kModePreparing, 0)) {
        // One track is remembered: a second request during preparation replaces the first.
        if (data != nullptr) data->pendingMusicTrack = Operand(r, 1);
        return true;
      }
      PlayBattleMusic(Operand(r, 1), 0, 0);
      return true;
    }
    // Unlike 160 this plays at once, even during preparation, and it takes two further operands
    // for the player.
    case 170: PlayBattleMusic(Operand(r, 1), Operand(r, 3), Operand(r, 4)); return true;
    // A negative time means the default of 500 ms; 0 is passed on as 0.
    case 1040: services.stopMusic(Operand(r, 1) < 0 ? kMusicStopDefaultMs : static_cast<uint32_t>(Operand(r, 1))); return true;
    case 60: PingArmy(ResolveArmy(Operand(r, 1), playerSlot), Operand(r, 2) != 0); return true;
    case 990:
      PingArmy(ArmyOrPlayerArmyOfOfficer(ResolveArmy(Operand(r, 1), playerSlot), Operand(r, 2)), Operand(r, 3) != 0);
      return true;
    case 50008: PingArmy(Operand(r, 1), Operand(r, 2) != 0); return true;
    case 70:
      if (CellCentre(Operand(r, 1), Operand(r, 2), &x, &z)) Ping(x, z);
      return true;
    case 80:
      // The base number is checked before the record is fetched, and a missing record gives no
      // ping.
      if (const BattleBaseRecord* base = Operand(r, 1) >= 0 && Operand(r, 1) < kBattleBases ? GetBaseRecord(Operand(r, 1)) : nullptr) {
        Ping(base->position[0], base->position[2]);
      }
      return true;
    case 90:
    case 1000: {
      int32_t army = ResolveArmy(Operand(r, 1), playerSlot);
      // Command 1000 differs from 90 in this step alone: the marker may move to a player's army
      // led by the named officer.
      if (kind == 1000) army = ArmyOrPlayerArmyOfOfficer(army, Operand(r, 2));
      if (FieldArmy(army) != nullptr) services.addArmyMarker(army);
      return true;
    }
    case 100:
      if (CellCentre(Operand(r, 1), Operand(r, 2), &x, &z)) services.addPositionMarker(x, z);
      return true;
    case 110: services.removeMarkersOfKind(kMapMarkArmy); return true;
    case 130: services.removeMarkersOfKind(kMapMarkPosition); return true;
    case 120: {
      const int32_t army = ResolveArmy(Operand(r, 1), playerSlot);
      if (army != kBattleNoArmy) services.releaseMarkersOfId(army);
      return true;
    }
    case 140:
      // Uses the same cell centre as command 100, so a marker set on cell (3, 5) is looked for at
      // exactly the 3500, 5500 it was placed at.
      if (CellCentre(Operand(r, 1), Operand(r, 2), &x, &z)) services.removePositionMarkers(x, z);
      return true;
    case 150: StartCamera(system, r); return true;
    default: return false;
  }
}

void EventCmdFadeMusicTrack(BattleEventSystem*, int32_t, const uint8_t* r) {
  // The operands are not in the order of the call: operand 4 goes ahead of the start and target
  // levels in operands 2 and 3.
  GetBattleEventServices().fadeMusic(Operand(r, 1), Operand(r, 4), FadeStartLevel(Operand(r, 2)),
                                     FadeTargetLevel(Operand(r, 3)));
}
