#pragma once
// The battle script's presentation commands: message lines (with their
// sound and log entry), announcements of army levels and side points,
// officers' voice lines handed to the talk window, battle music, pings
// and markers on the two battle maps and the event camera. What they show
// and play goes to the scene through BattleEventServices; the decoder
// (event_commands.cpp) hands them their records.
//
// Sections: the message record and selectors, tests, supporting
// operations, the commands.
//
// Threads: the thread that steps the scene.

#include <cstdint>

struct BattleEventSystem;
struct BattleMessageLog;

// ------------------------------------------- the message record and selectors

inline constexpr int32_t kBattleMessageTextBytes = 120;
inline constexpr int32_t kMessageColourNeutral = 3;
inline constexpr int32_t kMessageSoundNone = -1;
inline constexpr int32_t kMessageTagNone = 10;
// The message tables: A the common battle texts, B the battle's own.
inline constexpr int32_t kMessageTableA = 0;
inline constexpr int32_t kMessageTableB = 1;
// The music track that names none.
inline constexpr int32_t kNoMusicTrack = 850;

// One message line handed to the message window. Colours: 0 and 1 the two
// sides', 3 neutral (word A is the speaker's).
struct BattleMessage {
  int32_t colours[3];
  int32_t soundSelector;  // -1 none
  int32_t windowSelector;
  int32_t spare;  // -1
  char text[kBattleMessageTextBytes];
};
static_assert(sizeof(BattleMessage) == 144);

// A row's window code and sound code read with the speaker's colour.
int32_t MessageWindowSelector(int32_t code, int32_t colour);
int32_t MessageSoundSelector(int32_t code, int32_t colour);

// ------------------------------------------------------------------- tests

// Presentation is off while the event block's flag 0x40 is set or a demo
// or event scene plays.
bool IsPresentationOff(const BattleEventSystem& system);
// Voice `voice` (0..255) may play: its voice switch is set, or else no
// player record has flag 0x100.
bool IsVoiceAllowed(int32_t voice);

// -------------------------------------------------- supporting operations

// Plays the sound effect of the message's sound selector (0..4) at full
// volume; nothing under game-mode flag 0x4 while the sound is muted.
void PlayMessageSound(const BattleMessage& message);
// Adds an entry at the log's next index (the oldest is overwritten) with
// the game-mode frame counter as its time.
void AddMessageLog(BattleMessageLog* log, int32_t table, int32_t row, const int32_t values[10], bool pinned);
// Fills the current talk entry with the voice line when it is free, no
// demo scene plays and the voice manager is idle; the entry's army word
// becomes `army` in every case. An officer whose character resources
// cannot be requested marks his army (looked up by officer row when
// `army` is 250) talking. Returns whether the line was queued.
bool QueueOfficerVoice(BattleEventSystem* system, int32_t army, int32_t officer, int32_t colour, int32_t picture,
                       int32_t voiceId, const char* text);
// Starts the battle's pending track (below 850) as the music commands
// would and clears it; nothing without a battle or a pending track.
void StartPendingBattleMusic();

// ------------------------------------------------------------ the commands

// Runs presentation command `kind` from `record` (its operands lie after
// the kind word; the decoder checked the record's size) for `playerSlot`.
// False for a kind that is not a presentation command.
bool RunPresentationCommand(BattleEventSystem* system, int32_t playerSlot, int32_t kind, const uint8_t* record);
