/*
 * Runs the sounds of a battle around one listener: music, ground and point sounds, crowd noise,
 * unit voices and speech. UpdateBattleSound sets the listener and then runs the update, in that
 * order, because the update places sounds with the matrix the listener step builds. Play requests
 * are checked against mode flags, have their position mapped when two players share the listener,
 * and go on to the sound-effect and voice managers. Handles kept in slots let later passes move,
 * stop or restart the sounds. The free functions forward to a single manager and answer false or
 * -1 without one.
 */
#include "sound/managers/battle_sound_manager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/shared_random.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/xls_binary.h"
#include "sound/front_end/sound_device.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/sound_managers_services.h"
#include "sound/managers/voice_manager.h"

// Sections: ids and tables, the manager (listener, plays, speech, the
// update, suspend and halt), the process's manager, free functions.

namespace {

CBattleSoundManager* g_battle = nullptr;
// The allocator the manager was made on; it goes back there at release.
hxgl::IMemoryAllocator* g_battleAllocator = nullptr;

const BattleSoundQueries& Q() { return GetSoundManagersServices().battle; }
bool Flags(uint32_t a, uint32_t b = 0) { return GetSoundManagersServices().gameModeFlags(a, b); }
// At least one tick, so the countdowns keep running even when the frame timer gives zero.
int32_t Ticks() { return std::max(1, GetCurrentTicksPerFrame()); }

constexpr int32_t kOfficerActionFirst = 621;
constexpr int32_t kOfficerActionLast = 648;
constexpr int32_t kOfficerBankLimit = 238;
constexpr int32_t kNoSoundOrDemoB = 0x4 | 0x8;
constexpr float kCellSize = 500.0f;
constexpr float kPointRange = 3000.0f;
constexpr float kFeatureRange = 5000.0f;
// Far beyond the combat range, so a missing target does not bring on the combat music.
constexpr float kNoTargetDistance = 128000.0f;
constexpr float kCombatMusicRange = 2000.0f;
constexpr int32_t kCombatMusic = 33;
constexpr int32_t kFallbackMusic = 28;
constexpr float kBattleMusicVolume = 0.5f;
constexpr float kReducedMusicVolume = 0.355f;

bool IsAmbientSe(int32_t id) { return id >= kAmbientSeFirst && id < kAmbientSeFirst + kAmbientSeCount; }

float Distance(const hxsl::Vec4& a, const hxsl::Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Row vector times matrix.
hxsl::Vec4 Transform(const hxsl::Vec4& v, const BattleMatrix& m) {
  // The bottom row of the matrix holds the translation, so w = 1 gives a moved point and w = 0 a
  // pure direction.
  hxsl::Vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
  return r;
}

// For row vectors the product applies a first and then b, so the chains in the listener code read
// in the order they take effect.
BattleMatrix Multiply(const BattleMatrix& a, const BattleMatrix& b) {
  BattleMatrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

BattleMatrix Translation(float x, float y, float z) {
  BattleMatrix r;
  r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
  return r;
}

// Rotations for row vectors (v * R).
BattleMatrix RotationX(float a) {
  BattleMatrix r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
  return r;
}
BattleMatrix RotationY(float a) {
  BattleMatrix r;
  const float c = std::cos(a), s = std::sin(a);
  // A positive angle turns +z towards +x: a quarter turn takes (0, 0, 1) to (1, 0, 0).
  r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
  return r;
}
BattleMatrix RotationZ(float a) {
  BattleMatrix r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
  return r;
}

// One cut-off: a voice is held back once this motion, for this key, has reached the time in limit.
struct MotionLimit {
  int32_t key, motion, limit;
};
// Bands 1500..1540: keyed by the master row's motion key.
constexpr MotionLimit kShortMotionLimits[] = {
    {0, 1522, 27},   {6, 1501, 9},    {6, 1521, 127},  {17, 1501, 51},  {17, 1521, 97},  {107, 1504, 46},
    {107, 1506, 6},  {118, 1504, 1},  {118, 1506, 1},  {38, 1521, 109}, {38, 1522, 95},  {45, 1501, 5},
    {50, 1521, 55},  {52, 1502, 15},  {53, 1500, 169}, {53, 1501, 23},  {54, 1522, 65},  {56, 1522, 15},
    {58, 1502, 29},  {58, 1521, 115}, {62, 1521, 145}, {72, 1521, 107}, {77, 1521, 97},  {79, 1501, 19},
    {83, 1522, 53},  {40, 1521, 61},  {86, 1502, 43},  {86, 1521, 59},  {87, 1502, 25},  {91, 1502, 19},
    {91, 1522, 47},
};
// Bands 1541..1709: keyed by the band's motion field.
constexpr MotionLimit kBandMotionLimits[] = {
    {8, 1541, 107},  {116, 1574, 129}, {23, 1541, 98},  {124, 1574, 133}, {229, 1607, 209}, {344, 1640, 31},
    {160, 1574, 125}, {69, 1541, 209}, {178, 1574, 153}, {80, 1541, 229}, {365, 1640, 54},  {365, 1700, 45},
};

constexpr int32_t kMotionFirst = 1500;
constexpr int32_t kMotionShortLast = 1540;
constexpr int32_t kMotionLast = 1709;
constexpr int32_t kBandKeyLast = 467;

// The band of a motion 1541..1709 (0..3); the voice-row entry of a motion
// 1500..1709 (bands 0..3, and 4 for 1500..1540).
int32_t MotionBand(int32_t motion) {
  // The first three bands are 33 motions wide, and the last takes the remaining 70, from 1640 to
  // 1709.
  if (motion <= 1573) return 0;
  if (motion <= 1606) return 1;
  if (motion <= 1639) return 2;
  return 3;
}

}  // namespace

// ----------------------------------------------------------- ids and tables ---

int32_t ActionSeId(int32_t index) {
  // The ranges use different offsets: 620 gives 638, 649 gives 701, 776 gives 828, and 777 gives
  // 639, directly after the first range. Indices 621 to 648 are officer cues, which have no id
  // here and answer -1, as an index out of range does.
  if (index < 0 || index >= kActionSeCount) return -1;
  if (index <= 620) return index + 18;
  if (index <= kOfficerActionLast) return -1;
  if (index <= 776) return index + 52;
  return index - 138;
}

// Six ids have a second version one number higher, which PlayActionSe uses for units that are not
// a player's.
int32_t DistantActionSeId(int32_t id) {
  switch (id) {
    case 109: return 110;
    case 156: return 157;
    case 168: return 169;
    case 172: return 173;
    case 176: return 177;
    case 178: return 179;
    default: return id;
  }
}

bool IsVoiceCutByMotionTime(int32_t key, int32_t motion, float time) {
  // The motion picks the table, then key and motion must both match. Key 0 in motion 1522 is cut
  // from time 27 on, but not at 26. A key of -1 matches no row, which PlayUnitVoice relies on to
  // skip the cut.
  if (motion < kMotionFirst || motion > kMotionLast) return false;
  if (motion <= kMotionShortLast) {
    for (const MotionLimit& e : kShortMotionLimits) {
      if (e.key == key && e.motion == motion && time >= static_cast<float>(e.limit)) return true;
    }
    return false;
  }
  for (const MotionLimit& e : kBandMotionLimits) {
    if (e.key == key && e.motion == motion && time >= static_cast<float>(e.limit)) return true;
  }
  return false;
}

// ------------------------------------------------------------- the manager ---

bool CBattleSoundManager::Refused() const { return halted || Flags(kBattleModeNoSound); }

int32_t CBattleSoundManager::PlayerCount() const { return Flags(kBattleModeTwoPlayers) ? 2 : 1; }

// On false the callers leave that player out and go on with the other, so the point must not be
// used then.
bool CBattleSoundManager::PlayerPoint(int32_t player, bool cameraPoint, hxsl::Vec4* out) const {
  if (cameraPoint) {
    BattleCameraSlot slot;
    if (!Q().cameraSlot(player, &slot)) return false;
    *out = slot.firstPoint;
    return true;
  }
  return Q().playerPosition(player, out);
}

bool CBattleSoundManager::LoadAmbientTable() {
  WholeLinkDataFile file(kAmbientTableFile);
  CXLSBinary table;
  bool ok = false;
  // A file that has no data or cannot be attached leaves the current table as it was, and the
  // answer is false.
  if (file.data() != nullptr && table.Attach(file.data(), file.size())) {
    ok = true;
    // The new table replaces the old one whole: no flags or values of an
    // earlier stage survive.
    for (BattleAmbientEntry& entry : ambientTable) entry = BattleAmbientEntry{};
    const uint32_t rows = std::min<uint32_t>(table.GetRowCount(), kAmbientTableEntries);
    for (uint32_t row = 0; row < rows; ++row) {
      BattleAmbientEntry& entry = ambientTable[row];
      // A cell of any other kind is passed over, and the entry keeps its default.
      if (table.GetColumnKind(0) == XL_KIND_INT8) entry.value = static_cast<uint8_t>(table.GetInt8(0, row));
      for (uint32_t column = 1; column <= 5; ++column) {
        if (table.GetColumnKind(column) == XL_KIND_INT8 && table.GetInt8(column, row) != 0) {
          // Columns 1 to 5 become bits 0x1 to 0x10. Column 4, for example, sets 0x8, the bit
          // IsAmbientAllowed asks for in mode 3.
          entry.flags = static_cast<uint8_t>(entry.flags | (1u << (column - 1)));
        }
      }
    }
  }
  table.Detach();
  return ok;
}

// Ids outside the ambient range pass, negative ones included, so callers check the range
// themselves. An ambient id needs bit 0x2 in mode 1 or 0x8 in mode 3, and also 0x10 when the
// second value is 1 or 2.
bool CBattleSoundManager::IsAmbientAllowed(int32_t id) const {
  if (!IsAmbientSe(id)) return true;
  const uint8_t flags = ambientTable[id - kAmbientSeFirst].flags;
  const int32_t mode = Q().stageModeValue(0);
  if (mode == 1 && (flags & 0x2) == 0) return false;
  if (mode == 3 && (flags & 0x8) == 0) return false;
  const int32_t second = Q().stageModeValue(1);
  if ((second == 1 || second == 2) && (flags & 0x10) == 0) return false;
  return true;
}

// The one listener belongs to player 1, so a sound nearer to player 2 is moved to lie from player
// 1 as it really lies from player 2. The position needs w = 1, or the matrix turns it without
// shifting it.
hxsl::Vec4 CBattleSoundManager::ToListenerSpace(const hxsl::Vec4& position) const {
  if (!Flags(kBattleModeTwoPlayers)) return position;
  hxsl::Vec4 p1, p2;
  if (!Q().playerPosition(0, &p1) || !Q().playerPosition(1, &p2)) return position;
  // Ties keep player 1.
  if (Distance(position, p2) < Distance(position, p1)) return Transform(position, player2Matrix);
  return position;
}

void CBattleSoundManager::UpdateListener() {
  player2Matrix = BattleMatrix{};
  if (Flags(kBattleModeTwoPlayers)) {
    hxsl::Vec4 p1, p2;
    BattleCameraSlot c1, c2;
    if (Q().playerPosition(0, &p1) && Q().playerPosition(1, &p2) && Q().cameraSlot(0, &c1) &&
        Q().cameraSlot(1, &c2)) {
      // Takes a point into player 2's camera frame and back out through player 1's. With both yaws
      // 0, player 1 at x = 10 and player 2 at x = 100, a sound at 103 is heard at 13. If a query
      // fails, the matrix keeps its reset value.
      BattleMatrix m = Translation(-p2.x, -p2.y, -p2.z);
      m = Multiply(m, RotationY(c2.yaw));
      m = Multiply(m, RotationY(-c1.yaw));
      player2Matrix = Multiply(m, Translation(p1.x, p1.y, p1.z));
    }
  }
  UpdateListenerFromCamera();
}

void CBattleSoundManager::UpdateListenerFromCamera() {
  hxsl::Vec4 position;
  // Without a position for the first player the listener is left where it was.
  if (!Q().playerPosition(0, &position)) return;
  BattleCameraSlot camera;
  const bool hasCamera = Q().cameraSlot(0, &camera);
  hxsl::Vec4 view = position;
  if (Flags(kBattleModeCameraOnly) && hasCamera) view = camera.firstPoint;
  // This is zero except in camera-only mode, where it is the offset from the camera's first point
  // to the player.
  const hxsl::Vec4 velocity{position.x - view.x, position.y - view.y, position.z - view.z, 0.0f};
  bool pitch = true;
  if (hasCamera && Q().cameraKind3Mode2()) {
    // The listener sits four fifths of the way from the camera's first point to its second, and
    // the orientation then leaves pitch out.
    position.x = (80.0f * camera.secondPoint.x + 20.0f * camera.firstPoint.x) / 100.0f;
    position.y = (80.0f * camera.secondPoint.y + 20.0f * camera.firstPoint.y) / 100.0f;
    position.z = (80.0f * camera.secondPoint.z + 20.0f * camera.firstPoint.z) / 100.0f;
    pitch = false;
  }
  BattleMatrix orientation = RotationY(-camera.yaw);
  orientation = Multiply(orientation, RotationZ(camera.roll));
  if (pitch) orientation = Multiply(orientation, RotationX(camera.pitch));
  const hxsl::Vec4 front = Transform({0.0f, 0.0f, 1.0f, 0.0f}, orientation);
  const hxsl::Vec4 top = Transform({0.0f, 1.0f, 0.0f, 0.0f}, orientation);
  SetListener(GetSoundManager(), position, velocity, front, top);
}

// --- plays

void CBattleSoundManager::TrackPositionalSe(int32_t id, int32_t handle, const hxsl::Vec4& position) {
  // With one player the heard position is the real one and needs no follow-up. When every slot is
  // taken, the sound still plays but is not moved again by UpdateTracked.
  if (!Flags(kBattleModeTwoPlayers) || handle == 0) return;
  for (BattleTrackedSlot& slot : tracked) {
    if (slot.id == -1) {
      slot = {id, handle, position};
      return;
    }
  }
}

bool CBattleSoundManager::PlaySeAt(int32_t* outHandle, int32_t id, const hxsl::Vec4& position, float volume,
                                   float extra1) {
  // This exit leaves the caller's handle untouched, whereas the refusal below sets it to 0.
  if (Flags(kBattleModeNoPositional)) return false;
  if (Refused()) {
    if (outHandle != nullptr) *outHandle = 0;
    return false;
  }
  int32_t local = 0;
  int32_t* handle = outHandle != nullptr ? outHandle : &local;
  const bool ok = PlayPositionalSe(id, handle, ToListenerSpace(position), volume, extra1);
  // The real position is kept, not the mapped one, because UpdateTracked maps it afresh on each
  // pass.
  if (ok && IsProtectedSe(id)) TrackPositionalSe(id, *handle, position);
  return ok;
}

bool CBattleSoundManager::PlaySe(int32_t id, float volume, float extra1) {
  if (Refused() || IsProtectedSe(id)) return false;
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  return ::PlaySe(id, nullptr, 0, volume, 0.0f, extra1);
}

int32_t CBattleSoundManager::UnitVoiceBank(int32_t unit) const {
  // Units at or past the limit share bank 100, while -1 stands for a negative unit or one without
  // a row.
  if (unit >= kBattleUnitLimit) return 100;
  BattleUnitVoiceInfo info;
  if (unit < 0 || !Q().unitVoiceInfo(unit, &info) || !info.hasRow) return -1;
  int32_t bank = info.modelIndex;
  if (info.characterId >= 850 && info.characterId <= 2049) bank = Q().editOfficerVoiceType(info.characterId - 850);
  if (bank >= 120 && bank <= 124) {
    // Banks 120 to 124 are rotated by fourthWord, and the second modulo brings a negative sum back
    // into range. Bank 123 with a word of 4 gives 7 % 5 = 2, so 122; with -4 it gives -1, then 4,
    // so 124.
    const int32_t step = ((info.fourthWord + bank - 120) % 5 + 5) % 5;
    bank = 120 + step;
  }
  return bank;
}

bool CBattleSoundManager::IsNotPlayerUnit(int32_t unit) const {
  if (unit == -1) return true;
  // The demo's actor counts as a player's unit, so its sounds are played without a position.
  if (unit >= 300 && unit <= 449 && unit == Q().demoActorCode()) return false;
  const int32_t players = PlayerCount();
  const int32_t linked = Q().actorLinkedIndex(unit);
  for (int32_t i = 0; i < players; ++i) {
    const int32_t own = Q().playerUnit(i);
    // Without this skip, an absent player's negative unit could match a linked index that is
    // negative too.
    if (own < 0) continue;
    if (unit == own || linked == own) return false;
  }
  return true;
}

bool CBattleSoundManager::PlayActionSe(const hxsl::Vec4& position, int32_t index, int32_t unit,
                                       int32_t* outHandle, float volume) {
  if (Flags(kBattleModeNoPositional)) return false;
  if (Refused()) {
    if (outHandle != nullptr) *outHandle = 0;
    return false;
  }
  const int32_t id = ActionSeId(index);
  int32_t local = 0;
  const bool protect = IsProtectedSe(id);
  // A protected id needs a handle for tracking, so a local one serves when the caller passes none.
  int32_t* handle = outHandle != nullptr ? outHandle : (protect ? &local : nullptr);
  // Only a bank above the officer banks refuses every action sound; a bank
  // that cannot be resolved (-1, no master row) refuses only the officer
  // cues, which are the ones played from the unit's bank. The table's own
  // sounds need no bank.
  const int32_t bank = UnitVoiceBank(unit);
  const bool officer = index >= kOfficerActionFirst && index <= kOfficerActionLast;
  if (bank > kOfficerBankLimit || (officer && bank < 0)) {
    if (outHandle != nullptr) *outHandle = 0;
    return false;
  }
  const hxsl::Vec4 heard = ToListenerSpace(position);
  bool ok;
  // Other units are heard from their place, with the distant version of a sound where there is
  // one. A player's own unit is played without a position, and its table sounds are forced.
  if (IsNotPlayerUnit(unit)) {
    ok = officer ? PlayOfficerSePositional(bank, index - kOfficerActionFirst, heard, volume, 0.0f, handle)
                 : PlayPositionalSe(DistantActionSeId(id), handle, heard, volume, 0.0f);
  } else {
    ok = officer ? PlayOfficerSe(bank, index - kOfficerActionFirst, volume, 0.0f, 0.0f, handle)
                 : ::PlaySe(id, handle, kSeForced, volume, 0.0f, 0.0f);
  }
  if (ok && protect && handle != nullptr) TrackPositionalSe(id, *handle, position);
  return ok;
}

bool CBattleSoundManager::PlayUnitVoice(int32_t cue, int32_t unit, float volume) {
  if (unit < 0 || unit >= kBattleUnitLimit || Flags(kBattleModeNoPositional) || Refused()) return false;
  // A player's own shouts do not repeat within the cool-down.
  if (cue >= 4 && cue <= 6) {
    for (int32_t i = 0; i < 2; ++i) {
      if (Q().playerUnit(i) != unit) continue;
      // A shout inside the cool-down answers true although nothing plays. The timer is set before
      // the later checks, so a cue turned down further on uses up the cool-down as well.
      if (playerVoiceCooldown[i] > 0) return true;
      playerVoiceCooldown[i] = kPlayerVoiceCooldownTicks;
      break;
    }
  }
  const int32_t bank = UnitVoiceBank(unit);
  if (bank < 0 || bank > kOfficerBankLimit) return false;
  BattleUnitVoiceInfo info;
  Q().unitVoiceInfo(unit, &info);
  // A unit whose actor has no position is given the origin as its place.
  hxsl::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  if (Q().actorPosition(info.actor, &position)) position.w = 1.0f;
  float voiceValue = 0.0f;
  const int32_t c = info.characterId;
  const bool edit = c >= 850 && c <= 2049;
  if (edit) voiceValue = Q().editOfficerVoiceValue(c - 850);
  // For characters in these ranges the current motion may replace the cue or hold the voice back;
  // others play the cue they were given.
  const bool chooses = (c >= 100 && c <= 837) || edit || (c >= 2053 && c <= 2102);
  if (chooses) {
    if (Q().actorActionEvent(info.actor, 20) && !Q().actorActionEvent(info.actor, 58)) return false;
    const int32_t motion = Q().actorMotion(info.actor);
    if (motion >= kMotionFirst && motion <= kMotionLast) {
      int32_t key = info.motionKey;
      int32_t entry = 4;
      if (motion > kMotionShortLast) {
        // Motions above 1540 read one of four band keys, and a key above 467 becomes -1, so no
        // cut-off row matches. Motion 1600 falls in band 1 and reads bandKeys[1] and voice entry
        // 1.
        entry = MotionBand(motion);
        key = info.bandKeys[entry] > kBandKeyLast ? -1 : info.bandKeys[entry];
      }
      if (IsVoiceCutByMotionTime(key, motion, Q().actorMotionTime(info.actor))) return false;
      const int32_t chosen = Q().characterVoiceCue(info.modelIndex, entry);
      // Cues run from 0 to 27, as many as the 28 officer actions from 621 to 648. A value outside
      // that range keeps the caller's cue.
      if (chosen >= 0 && chosen <= 27) cue = chosen;
    }
  }
  if (IsNotPlayerUnit(unit)) {
    return PlayOfficerSePositional(bank, cue, ToListenerSpace(position), volume, voiceValue, nullptr);
  }
  return PlayOfficerSe(bank, cue, volume, 0.0f, voiceValue, nullptr);
}

// --- speech

bool CBattleSoundManager::IsChannelBusy(int32_t channel) const {
  // The starting mark covers the gap between the request and the moment the channel is first
  // reported as playing.
  return IsVoicePlaying(channel) || voiceSlots[channel].starting;
}

void CBattleSoundManager::StopVoiceSlot(int32_t channel, uint32_t fadeMs) {
  if (CVoiceManager* voice = GetVoiceManager()) voice->StopChannel(channel, fadeMs);
  voiceSlots[channel] = BattleVoiceSlot{};
}

bool CBattleSoundManager::IsSpeechBusy() const {
  return (activeVoiceChannel == 0 || activeVoiceChannel == 1) && IsChannelBusy(activeVoiceChannel);
}

bool CBattleSoundManager::PlayUnitVoiceOnChannel(int32_t voiceId, int32_t unit) {
  if (Refused()) return false;
  // Speech on the active channel has priority: nothing new is started, yet the answer is true.
  if (IsSpeechBusy()) return true;
  BattleVoiceSlot& slot = voiceSlots[1];
  slot = BattleVoiceSlot{};
  slot.voiceId = voiceId;
  slot.starting = true;
  // This mark makes UpdateSpeech move the voice along with its unit and stop it when the unit is
  // gone.
  slot.following = true;
  slot.unit = unit;
  if (unit >= 0 && unit < kBattleUnitLimit) {
    BattleUnitVoiceInfo info;
    if (Q().unitVoiceInfo(unit, &info) && Q().actorPosition(info.actor, &slot.position)) slot.position.w = 1.0f;
  }
  return PlayVoicePositional(voiceId, ToListenerSpace(slot.position), 1.0f, 0.0f);
}

bool CBattleSoundManager::PlayVoiceLineOnChannel(int32_t voiceId, int32_t variant, float extra) {
  // The line takes over from a voice on channel 1, which fades out over a second. Channel 0
  // becomes active even if the play fails; UpdateSpeech gives it up once nothing is pending or
  // playing.
  if (IsChannelBusy(1)) StopVoiceSlot(1, 1000);
  BattleVoiceSlot& slot = voiceSlots[0];
  slot = BattleVoiceSlot{};
  slot.voiceId = voiceId;
  slot.starting = true;
  bool ok = false;
  if (GetVoiceManager() != nullptr) ok = PlayVoice(0, voiceId, variant, 1.0f, 0.0f, extra, 1);
  activeVoiceChannel = 0;
  return ok;
}

void CBattleSoundManager::UpdateSpeech() {
  for (int32_t c = 0; c < 2; ++c) {
    BattleVoiceSlot& slot = voiceSlots[c];
    if (slot.voiceId < 0 || slot.voiceId > kVoiceIdLast) continue;
    const bool playing = IsVoicePlaying(c);
    if (slot.starting && playing) slot.starting = false;
    if (!slot.following) continue;
    if (playing) {
      BattleUnitVoiceInfo info;
      hxsl::Vec4 position;
      // A following voice is stopped without a fade when its unit no longer has information or a
      // position, and also when sounds are refused.
      const bool present = slot.unit >= 0 && slot.unit < kBattleUnitLimit && Q().unitVoiceInfo(slot.unit, &info) &&
                           Q().actorPosition(info.actor, &position);
      if (!present) slot.unit = kBattleUnitLimit;
      if (!present || Refused()) {
        StopVoiceSlot(c, 0);
        continue;
      }
      position.w = 1.0f;
      slot.position = position;
      SetVoiceChannelPosition(c, ToListenerSpace(position));
    } else if (!IsVoiceStartPending(c)) {
      // Stopped, or its start never came.
      slot = BattleVoiceSlot{};
    }
  }
  // A pending start counts as active; otherwise the channel would be given up before its voice had
  // begun.
  if ((activeVoiceChannel == 0 || activeVoiceChannel == 1) && !IsVoiceStartPending(activeVoiceChannel) &&
      !IsVoicePlaying(activeVoiceChannel)) {
    activeVoiceChannel = -1;
  }
}

void CBattleSoundManager::ResetVoiceSlots() {
  StopVoiceSlot(0, 0);
  StopVoiceSlot(1, 0);
}

// --- the update

void CBattleSoundManager::Reap() {
  auto reap = [](int32_t& handle) {
    // Ended sounds are cleared before the other updates run, so those can read 0 as free to start.
    if (handle != 0 && !IsSePlaying(handle)) handle = 0;
  };
  reap(crowdHandle);
  for (int32_t& handle : ambientHandles) reap(handle);
  // A point slot whose start gave no handle (refused, filtered out or its
  // bank not loaded) is free again too, so the point may be tried anew.
  for (BattlePointSlot& slot : pointSlots) {
    if (slot.key != 0xFFFF && !IsSePlaying(slot.handle)) slot = BattlePointSlot{};
  }
  for (auto& player : featureSlots) {
    for (BattleFeatureSlot& slot : player) reap(slot.handle);
  }
}

void CBattleSoundManager::UpdateTracked() {
  for (BattleTrackedSlot& slot : tracked) {
    if (slot.id == -1) continue;
    if (!IsSePlaying(slot.handle)) {
      slot = BattleTrackedSlot{};
      continue;
    }
    // The players move, so the same place can be nearer to the other one a frame later, and the
    // mapping has to be redone.
    SetSePosition(slot.handle, ToListenerSpace(slot.position));
  }
}

void CBattleSoundManager::Update() {
  // These three steps run in every mode, so slots are freed even when the rest of the pass is
  // skipped.
  UpdateSpeech();
  Reap();
  UpdateTracked();
  // A halted battle or the camera-point flag gets past this exit, which lets UpdateCrowd stop its
  // own sound.
  if (Flags(kNoSoundOrDemoB) && !halted && !Flags(kBattleModeCameraPoint)) return;
  UpdateMusic();
  UpdateEnvironment();
  UpdateAmbient();
  UpdateCrowd();
  for (int32_t& cooldown : playerVoiceCooldown) cooldown = std::max(0, cooldown - Ticks());
  UpdateSoundPoints();
  UpdateGroundFeatures();
}

void CBattleSoundManager::UpdateMusic() {
  if (Flags(kBattleModeCameraOnly) || !Q().inBattle()) return;
  const bool reduced = Flags(kBattleModeReducedMusic);
  if (Flags(kBattleModeNoSound) || Q().demoHoldsMusic() || reduced) {
    // While the music is held, the countdown stays at one frame's worth, so it runs out soon after
    // the hold and a track can be chosen then.
    bgmCountdown = Ticks();
    if (reduced && GetBgmTrackVolume() != kReducedMusicVolume) SetBgmTrackVolume(kReducedMusicVolume);
    return;
  }
  if (GetBgmTrackVolume() != kBattleMusicVolume) SetBgmTrackVolume(kBattleMusicVolume);
  // A request from 0 to 849 wins over the default; a number outside that range means no request.
  int32_t choice = bgmRequest >= 0 && bgmRequest <= 849 ? bgmRequest : bgmDefault;
  const int32_t stage = Q().stageNumber();
  const bool hasStage = stage >= 0 && stage <= 255;
  // An unplayable choice gives way to the stage's own music, and that in turn to track 28.
  if (!IsBgmTrackPlayable(choice)) {
    const int32_t stageMusic = hasStage ? Q().stageDefaultMusic(stage) : -1;
    choice = IsBgmTrackPlayable(stageMusic) ? stageMusic : kFallbackMusic;
  }
  // A track is chosen only at zero, and each start sets the hold time again, so the music does not
  // flip rapidly when a target hovers at the edge of the combat range.
  if (bgmCountdown == 0) {
    if (!hasStage) {
      if (choice <= 849 && choice != GetBgmNumberToPlay()) {
        PlayBgm(choice, 1, nullptr, kBattleMusicVolume);
        bgmCountdown = kBattleMusicHoldTicks;
      }
    } else {
      float distance = kNoTargetDistance;
      const bool hasTarget = Q().targetDistance(&distance);
      if (!hasTarget) distance = kNoTargetDistance;
      if (distance <= kCombatMusicRange) {
        // The mode flag keeps the combat track from being started again while the target stays
        // within 2000.
        if (!Flags(0, kBattleModeCombatMusicB)) {
          if (GetBgmManager() != nullptr) PlayBgm(kCombatMusic, 1, nullptr, kBattleMusicVolume);
          bgmCountdown = kBattleMusicHoldTicks;
          Q().setModeFlagB(0, kBattleModeCombatMusicB);
        }
      } else if (choice <= 849 && choice != GetBgmNumberToPlay()) {
        PlayBgm(choice, 1, nullptr, kBattleMusicVolume);
        bgmCountdown = kBattleMusicHoldTicks;
        if (hasTarget && Flags(0, kBattleModeCombatMusicB)) Q().setModeFlagB(1, kBattleModeCombatMusicB);
      }
    }
  }
  bgmCountdown = std::max(0, bgmCountdown - Ticks());
}

void CBattleSoundManager::UpdateEnvironment() {
  int32_t preset = -1;
  if (!Flags(kBattleModeCameraOnly)) {
    for (int32_t i = 0; i < PlayerCount(); ++i) {
      hxsl::Vec4 point;
      if (!PlayerPoint(i, false, &point)) continue;
      // Cells are 500 units wide, so x = 1250 falls in cell 2.
      const int32_t id = Q().stageSeForCell(static_cast<int32_t>(point.x / kCellSize),
                                            static_cast<int32_t>(point.z / kCellSize));
      const int32_t index = id - kAmbientSeFirst;
      if (index < 0 || index >= kAmbientTableEntries) continue;
      const int32_t value = ambientTable[index].value;
      // The lowest value from 0 to 4 among the players wins: 3 and 1 give 1. If no player stands
      // on a cell with such a value, the preset stays -1.
      if (value <= 4 && (preset < 0 || value < preset)) preset = value;
    }
  }
  if (preset != environment) {
    SetSeEnvironment(preset);
    environment = preset;
  }
}

void CBattleSoundManager::UpdateAmbient() {
  // The wishes of both players are gathered before anything is stopped or started, so a sound that
  // one of them needs is not ended on account of the other, and it plays once for both.
  bool wanted[kAmbientSeCount] = {};
  const bool cameraPoint = Flags(kBattleModeCameraOnly) || Flags(kBattleModeCameraPoint);
  for (int32_t i = 0; i < PlayerCount(); ++i) {
    hxsl::Vec4 point;
    if (!PlayerPoint(i, cameraPoint, &point)) continue;
    const int32_t x = static_cast<int32_t>(point.x / kCellSize), z = static_cast<int32_t>(point.z / kCellSize);
    const int32_t ground = Q().stageSeForCell(x, z);
    if (IsAmbientSe(ground) && IsAmbientAllowed(ground)) wanted[ground - kAmbientSeFirst] = true;
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t feature = Q().neighbourFeatureSe(x, z, n);
      if (feature < 0) continue;
      // The roll is taken whatever the feature's flags say, so the shared
      // sequence does not depend on them.
      const bool roll = RandomPercent(feature == 867 ? 3 : 100);
      if (IsAmbientSe(feature) && IsAmbientAllowed(feature) && roll) wanted[feature - kAmbientSeFirst] = true;
    }
  }
  for (int32_t index = 0; index < kAmbientSeCount; ++index) {
    int32_t& handle = ambientHandles[index];
    if (!wanted[index]) {
      if (handle != 0) StopSe(handle);
      handle = 0;
      continue;
    }
    if (handle != 0 && IsSePlaying(handle)) continue;
    // Forced past the per-id limit and cool-down; without a manager the
    // handle is left as it was.
    ::PlaySe(kAmbientSeFirst + index, &handle, kSeForced, 1.0f, 0.0f, 0.0f);
  }
}

void CBattleSoundManager::UpdateCrowd() {
  if (halted || Flags(kBattleModeCameraPoint, kBattleModeNoCrowdB) || Flags(kBattleModeCameraOnly)) {
    if (crowdHandle != 0) StopSe(crowdHandle);
    crowdHandle = 0;
    return;
  }
  // Units are counted on every tenth frame; in between, the sound keeps its volume.
  if (Q().modeFrameCounter() % 10 != 0) return;
  const int32_t players = Q().inBattle() ? PlayerCount() : 1;
  int32_t units = 0;
  for (int32_t i = 0; i < players; ++i) units += Q().unitsNearPlayer(i);
  // Units are averaged over the players: 30 and 50 give 80 / 2 / 100, a level of 0.4. An average
  // of 10 or fewer ends the sound.
  const float level = static_cast<float>(units) / static_cast<float>(players) / 100.0f;
  if (level > 0.1f) {
    if (crowdHandle != 0 && IsSePlaying(crowdHandle)) {
      SetSeVolume(crowdHandle, level);
    } else {
      ::PlaySe(kCrowdSe, &crowdHandle, kSeForced, level, 0.0f, 0.0f);
    }
    return;
  }
  if (crowdHandle != 0) StopSe(crowdHandle);
  crowdHandle = 0;
}

void CBattleSoundManager::UpdateSoundPoints() {
  if (halted || Flags(kBattleModeCameraPoint)) return;
  const bool cameraPoint = Flags(kBattleModeCameraOnly);
  struct Start {
    int32_t key, id;
    hxsl::Vec4 position;
  };
  Start starts[kBattlePointSlots];
  int32_t listed = 0;
  const int32_t count = Q().soundPointCount();
  // Points are listed first and played afterwards. The list is as long as the slot table, so the
  // scan ends when further starts could not fit.
  for (int32_t j = 0; j < count && listed < kBattlePointSlots; ++j) {
    hxsl::Vec4 position;
    const int32_t id = Q().soundPoint(j, &position);
    const bool allowed = IsAmbientAllowed(id);
    BattlePointSlot* held = nullptr;
    for (BattlePointSlot& slot : pointSlots) {
      if (slot.key == j) held = &slot;
    }
    if (held != nullptr) {
      if (!allowed) {
        if (held->handle != 0) StopSe(held->handle);
        *held = BattlePointSlot{};
      }
      // A held point is not measured again: it plays on however far the players move, until it
      // ends or its id is no longer allowed.
      continue;
    }
    if (id < 0 || id > kSeIdLast || !allowed) continue;
    // Stays at -1 when no player has a point, and the sound point is then passed over.
    float nearest = -1.0f;
    for (int32_t i = 0; i < PlayerCount(); ++i) {
      hxsl::Vec4 point;
      if (!PlayerPoint(i, cameraPoint, &point)) continue;
      const float d = Distance(point, position);
      if (nearest < 0.0f || d < nearest) nearest = d;
    }
    if (nearest < 0.0f || nearest >= kPointRange) continue;
    // The chance is rolled again on each pass, so a point within range starts at a random moment.
    if (RandomPercent(id == 862 ? 3 : id == 865 ? 20 : 10)) starts[listed++] = {j, id, position};
  }
  for (int32_t s = 0; s < listed; ++s) {
    BattlePointSlot* free = nullptr;
    for (BattlePointSlot& slot : pointSlots) {
      if (slot.key == 0xFFFF) {
        free = &slot;
        break;
      }
    }
    // With the slots used up, the remaining starts are dropped; their points can be rolled again
    // on a later pass.
    if (free == nullptr) return;
    free->key = starts[s].key;
    PlaySeAt(&free->handle, starts[s].id, starts[s].position, 1.0f, 0.0f);
  }
}

void CBattleSoundManager::UpdateGroundFeatures() {
  if (halted || Flags(kBattleModeCameraPoint)) return;
  const bool cameraPoint = Flags(kBattleModeCameraOnly);
  for (int32_t i = 0; i < PlayerCount(); ++i) {
    hxsl::Vec4 from;
    const bool present = PlayerPoint(i, cameraPoint, &from);
    for (int32_t r = 0; r < kBattleFeatureKinds; ++r) {
      BattleFeatureSlot& slot = featureSlots[i][r];
      float distance = 0.0f;
      hxsl::Vec4 point;
      const int32_t id = present ? Q().nearestGroundFeature(from, r, &distance, &point) : -1;
      // A kind with no allowed feature within range goes to the branch below, which ends the sound
      // its slot still holds.
      if (id >= 0 && id <= kSeIdLast && IsAmbientAllowed(id) && distance < kFeatureRange) {
        point.w = 1.0f;
        slot.position = point;
        if (slot.handle != 0 && IsSePlaying(slot.handle)) {
          // This call needs the mapped point, while PlaySeAt takes the real one and maps it
          // itself.
          SetSePosition(slot.handle, ToListenerSpace(point));
        } else {
          PlaySeAt(&slot.handle, id, point, 1.0f, 0.0f);
        }
      } else if (slot.handle != 0) {
        if (IsSePlaying(slot.handle)) {
          StopSeHandle(static_cast<uint32_t>(slot.handle));
          ReleaseSeHandle(static_cast<uint32_t>(slot.handle));
        }
        slot.handle = 0;
      }
    }
  }
}

// --- volumes, restart, suspend and halt

void CBattleSoundManager::ApplyBattleVolumes() {
  ApplyVolumeSettings();
  for (int32_t c = 0; c < 2; ++c) {
    if (IsVoicePositionalPlaying(c)) SetVoiceChannelVolume(c, 1.0f);
  }
}

void CBattleSoundManager::Restart() {
  // The entries are back at their defaults from here until LoadAmbientTable fills them again.
  for (BattleAmbientEntry& entry : ambientTable) entry = BattleAmbientEntry{};
  for (int32_t& handle : ambientHandles) handle = 0;
  ApplyBattleVolumes();
}

void CBattleSoundManager::Stop() {
  // Every sound but the system sounds fades out and ends (the sound-effect
  // manager's own update finishes the fades after the battle has gone).
  FadeOutSeAndResetEnvironment();
  // Matches the reset just made, so the next update sends a preset again if one applies.
  environment = -1;
  ResetVoiceSlots();
  ApplyVolumeSettings();
  UnloadOfficerBanks();
}

void CBattleSoundManager::Suspend() {
  if (suspended) return;
  MuteSe();
  CVoiceManager* voice = GetVoiceManager();
  // Channel 0 is only paused, so its line can go on after Resume; channel 1 is ended below and
  // does not come back.
  if (voice != nullptr && GetVoicePlayer() != nullptr && voiceSlots[0].voiceId >= 0 &&
      voiceSlots[0].voiceId <= kVoiceIdLast) {
    voice->PauseChannel0(true);
  }
  StopVoiceSlot(1, 0);
  suspended = true;
}

void CBattleSoundManager::Resume() {
  if (!suspended) return;
  // With either of these mode flags set, the effects stay muted after the resume.
  if (!Flags(kNoSoundOrDemoB)) RestoreSeVolumes();
  CVoiceManager* voice = GetVoiceManager();
  if (voice != nullptr && GetVoicePlayer() != nullptr && voiceSlots[0].voiceId >= 0 &&
      voiceSlots[0].voiceId <= kVoiceIdLast) {
    voice->PauseChannel0(false);
  }
  suspended = false;
}

void CBattleSoundManager::Halt() {
  if (halted) return;
  if (GetSeManager() != nullptr) FadeOutBattleSe();
  // Unlike Suspend, a halt drops the cool-downs and ends both speech channels, and the halted mark
  // then makes Refused turn down new plays.
  playerVoiceCooldown[0] = playerVoiceCooldown[1] = 0;
  ResetVoiceSlots();
  halted = true;
}

void CBattleSoundManager::Unhalt() {
  if (!halted) return;
  // Cleared first, because the Update call below would otherwise still have its plays refused.
  halted = false;
  if (Flags(kNoSoundOrDemoB)) {
    StopSecondBgm(0);
    return;
  }
  if (GetSeManager() != nullptr) RestoreBattleSeVolumes();
  Update();
  if (GetBgmManager() != nullptr) {
    const int32_t n = GetBgmNumber();
    if (IsBgmPlaying() && n >= 0 && n <= 849) {
      // A track at another volume is started again at the battle volume; one already at that
      // volume only has its master fader brought up from where it stands.
      if (GetBgmTrackVolume() != kBattleMusicVolume) {
        PlayBgm(n, 1, nullptr, kBattleMusicVolume);
      } else if (GetBgmMasterFader() != 1.0f) {
        SetBgmFader(0, 120, GetBgmMasterFader(), 1.0f);
      }
    }
    StopSecondBgm(0);
  }
}

// -------------------------------------------------- the process's manager ---

bool CreateBattleSoundManager() {
  // A second call keeps the existing manager and answers true. A failed call leaves both globals
  // unset.
  if (g_battle != nullptr) return true;
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  if (device == nullptr || device->GetAllocator() == nullptr) return false;
  void* block = device->GetAllocator()->AllocAligned(sizeof(CBattleSoundManager), alignof(CBattleSoundManager),
                                                     kGameWorkTag);
  if (block == nullptr) return false;
  g_battleAllocator = device->GetAllocator();
  g_battle = new (block) CBattleSoundManager();
  return true;
}

void ReleaseBattleSoundManager() {
  if (g_battle == nullptr) return;
  CBattleSoundManager* manager = g_battle;
  // The sounds are ended while the manager is still in place. It was built with placement new, so
  // its destructor is called by hand before the block is freed.
  manager->Stop();
  g_battle = nullptr;
  manager->~CBattleSoundManager();
  // Back to the allocator it was made on, whichever device is current now.
  g_battleAllocator->Free(manager);
  g_battleAllocator = nullptr;
}

CBattleSoundManager* GetBattleSoundManager() { return g_battle; }

// --------------------------------------------------------- free functions ---

void UpdateBattleListener() {
  if (g_battle != nullptr) g_battle->UpdateListener();
}

void UpdateBattleSound() {
  if (g_battle == nullptr) return;
  g_battle->UpdateListener();
  g_battle->Update();
}

void StopBattleSound() {
  if (g_battle != nullptr) g_battle->Stop();
}
void SuspendBattleSound() {
  if (g_battle != nullptr) g_battle->Suspend();
}
void ResumeBattleSound() {
  if (g_battle != nullptr) g_battle->Resume();
}
void HaltBattleSound() {
  if (g_battle != nullptr) g_battle->Halt();
}
void UnhaltBattleSound() {
  if (g_battle != nullptr) g_battle->Unhalt();
}
void RestartBattleSound() {
  if (g_battle != nullptr) g_battle->Restart();
}
bool LoadAmbientTable() { return g_battle != nullptr && g_battle->LoadAmbientTable(); }

void SetBattleBgmRequest(int32_t n) {
  if (g_battle == nullptr) return;
  g_battle->bgmRequest = n;
  // A zero countdown lets the next music update act on the new number without waiting out the
  // hold.
  g_battle->bgmCountdown = 0;
}
void SetBattleBgmDefault(int32_t n) {
  if (g_battle == nullptr) return;
  g_battle->bgmDefault = n;
  // The hold is dropped here too, though a valid request still wins over the new default.
  g_battle->bgmCountdown = 0;
}
int32_t GetBattleBgmRequest() { return g_battle != nullptr ? g_battle->bgmRequest : -1; }
int32_t GetBattleBgmDefault() { return g_battle != nullptr ? g_battle->bgmDefault : -1; }
bool IsBattleSoundHalted() { return g_battle != nullptr && g_battle->halted; }

bool PlayBattleSeAt(int32_t* outHandle, int32_t id, const hxsl::Vec4& position, float volume, float extra1) {
  // Without a manager the answer is false and the caller's handle is left as it was.
  return g_battle != nullptr && g_battle->PlaySeAt(outHandle, id, position, volume, extra1);
}
bool PlayBattleSe(int32_t id, float volume, float extra1) {
  return g_battle != nullptr && g_battle->PlaySe(id, volume, extra1);
}
bool PlayActionSe(const hxsl::Vec4& position, int32_t index, int32_t unit, int32_t* outHandle, float volume) {
  return g_battle != nullptr && g_battle->PlayActionSe(position, index, unit, outHandle, volume);
}
bool PlayUnitVoice(int32_t cue, int32_t unit, float volume) {
  return g_battle != nullptr && g_battle->PlayUnitVoice(cue, unit, volume);
}
bool PlayUnitVoiceOnChannel(int32_t voiceId, int32_t unit) {
  return g_battle != nullptr && g_battle->PlayUnitVoiceOnChannel(voiceId, unit);
}
bool PlayVoiceLineOnChannel(int32_t voiceId, int32_t variant, float extra) {
  return g_battle != nullptr && g_battle->PlayVoiceLineOnChannel(voiceId, variant, extra);
}
bool IsBattleSpeechBusy() { return g_battle != nullptr && g_battle->IsSpeechBusy(); }
