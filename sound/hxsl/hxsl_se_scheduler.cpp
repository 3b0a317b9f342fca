/*
 * Holds the pools of sounds and layer voices that play cues, and drives them once a frame. A start
 * checks the cue's limits, chooses layers, takes voices (from older sounds if need be) and flags
 * the sound; the engine is first touched when SeSound::Update runs on it. Stops and volume or
 * position changes likewise just mark matching sounds. The frame step turns row volumes into sound
 * gains, updates the sounds inside one operation set, frees those with no busy layer and commits.
 * The active list runs oldest to newest, an order the limits and voice stealing depend on.
 */
#include "sound/hxsl/hxsl_se_scheduler.h"

#include <bit>
#include <new>

#include "pf/os/interlocked.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl::impl::se {

// ------------------------------------------------------------------ lists ---

void CSeScheduler::VoiceList::Append(CSeVoice* v) {
  // A voice coming back from a sound may still point at its former neighbour layer, so the link is
  // cut here; callers must read next before appending.
  v->next = nullptr;
  if (tail != nullptr) tail->next = v;
  else head = v;
  tail = v;
  ++count;
}

CSeVoice* CSeScheduler::VoiceList::Pop() {
  CSeVoice* v = head;
  if (v == nullptr) return nullptr;
  head = v->next;
  // Without this, the next Append would link behind the voice just handed out and the free list
  // would lose its head.
  if (head == nullptr) tail = nullptr;
  v->next = nullptr;
  --count;
  return v;
}

// ---------------------------------------------------------- set-up, banks ---

uint32_t CSeScheduler::WorkMemorySize(const SeSettings& s) {
  // Widened to 64 bits so the products are formed without wrapping before the final narrowing.
  const uint64_t v = s.voices;
  const uint64_t r = s.bankRows;
  const uint64_t bytes = RoundUp16(v * sizeof(SeSound)) + RoundUp16(v * sizeof(CSeVoice)) +
                         RoundUp16(r * sizeof(SeBankRow)) + RoundUp16(r * s.banksPerRow * sizeof(SeBankEntry));
  return static_cast<uint32_t>(RoundUp16(bytes));
}

void CSeScheduler::Init(CHxslDeviceCore* core, const SeSettings& s, void* workMemory) {
  core_ = core;
  voiceCount_ = s.voices;
  rowCount_ = s.bankRows;
  // The arrays lie in the same order and with the same rounding as in WorkMemorySize; a change to
  // one must be made in both.
  auto* at = static_cast<uint8_t*>(workMemory);
  sounds_ = reinterpret_cast<SeSound*>(at);
  at += RoundUp16(uint64_t{s.voices} * sizeof(SeSound));
  voices_ = reinterpret_cast<CSeVoice*>(at);
  at += RoundUp16(uint64_t{s.voices} * sizeof(CSeVoice));
  rows_ = reinterpret_cast<SeBankRow*>(at);
  at += RoundUp16(uint64_t{s.bankRows} * sizeof(SeBankRow));
  auto* entries = reinterpret_cast<SeBankEntry*>(at);
  for (uint32_t i = 0; i < s.voices; ++i) {
    new (&sounds_[i]) SeSound();
    new (&voices_[i]) CSeVoice();
    freeSounds_.Append(&sounds_[i]);
    freeVoices_.Append(&voices_[i]);
  }
  for (uint32_t r = 0; r < s.bankRows; ++r) {
    SeBankRow* row = new (&rows_[r]) SeBankRow();
    row->index = static_cast<uint8_t>(r);
    // Each row owns a slice of one shared entry array: with 4 banks per row, row 2 begins at entry
    // 8.
    row->entries = entries + uint64_t{r} * s.banksPerRow;
    row->bankCount = static_cast<uint8_t>(s.banksPerRow);
    for (uint32_t b = 0; b < s.banksPerRow; ++b) new (&row->entries[b]) SeBankEntry();
  }
  master_ = SeFadeRamp{};
}

void CSeScheduler::Clear() {
  for (uint32_t i = 0; i < voiceCount_; ++i) {
    voices_[i].Release();
    // Release keeps a layer's reserved engine voice for later sounds, so it must be destroyed
    // separately before the work memory goes back to its owner.
    voices_[i].output.ReleaseVoices();
    voices_[i].~CSeVoice();
    sounds_[i].~SeSound();
  }
  sounds_ = nullptr;
  voices_ = nullptr;
  rows_ = nullptr;
  voiceCount_ = 0;
  rowCount_ = 0;
  freeSounds_ = SoundList{};
  active_ = SoundList{};
  freeVoices_ = VoiceList{};
}

const SeBankEntry* CSeScheduler::Entry(uint32_t row, uint32_t column) const {
  if (row >= rowCount_ || column >= rows_[row].bankCount) return nullptr;
  return &rows_[row].entries[column];
}

int32_t CSeScheduler::RegisterBank(uint32_t row, uint32_t column, const SeBankPair& bank) {
  // Clearing first checks the range and ends the old bank's sounds, whose layers point into its
  // data, before the entry is overwritten.
  if (ClearBank(row, column) != kHxslOk) return kHxslBadArgument;
  if (!CheckSeBank(bank)) return kHxslBadBank;
  SeBankEntry& entry = rows_[row].entries[column];
  entry.bank = bank;
  entry.SetKind(ReadSeBankHeader(bank.header).kind);
  return kHxslOk;
}

int32_t CSeScheduler::ClearBank(uint32_t row, uint32_t column) {
  // Sounds are looked for again after each wait, and the pair is forgotten once a search finds
  // none left in the active list.
  if (row >= rowCount_ || column >= rows_[row].bankCount) return kHxslBadArgument;
  while (StopBankNow(row, column) != 0) WaitForPass();
  rows_[row].entries[column].bank = SeBankPair{};
  return kHxslOk;
}

uint32_t CSeScheduler::StopBankNow(uint32_t row, uint32_t column) {
  const uint32_t now = pf::os::TimeGetTime();
  uint32_t marked = 0;
  for (SeSound* s = active_.head; s != nullptr; s = s->next) {
    if (s->row != row || s->bank != column) continue;
    // A stop time of 0 that is marked as set overrides the cue's own fade-out.
    s->changeFlags |= kSeChangeStop;
    s->stopTime = 0;
    s->stopTimeSet = 1;
    SeSound::Update(core_, s, now, core_->panner, pf::audio::kCommitNow);
    ++marked;
  }
  // Recount frees the sounds that went quiet, but the count was taken before that. Even a round
  // that frees them all returns non-zero, so ClearBank waits once and looks again.
  Recount(now, pf::audio::kCommitNow);
  return marked;
}

bool CSeScheduler::WaitForPass() {
  CHxslDeviceCore::CEngineCallback& callback = core_->engineCallback;
  if (!callback.event.has_value()) return false;
  // Exchanging 0 for 0 leaves the counter as it is and serves as an atomic read.
  const int32_t before = pf::os::InterlockedCompareExchange(&callback.passCount, 0, 0);
  for (int i = 0; i < 5; ++i) {
    const uint32_t result = pf::os::WaitOne(&*callback.event, 20);
    if (result == pf::os::kWaitObject0) return true;
    if (result != pf::os::kWaitTimeout) return false;
    // A pass may have run without this wait seeing the event, so the counter is compared after
    // each 20 ms timeout; five of them make the 100 ms limit.
    if (pf::os::InterlockedCompareExchange(&callback.passCount, 0, 0) != before) return true;
  }
  return false;
}

// ----------------------------------------------------------------- starts ---

bool CSeScheduler::Matches(const SeSound& s, const SeRequestCopy& r) {
  // Sounds equal in all five fields are stopped and changed together.
  return s.slotIndex == r.slotIndex && s.row == r.row && s.bank == r.column && s.cue == r.cue && s.note == r.note;
}

int32_t CSeScheduler::StartSound(const SeRequestCopy& request, bool is3D) {
  if (request.row >= rowCount_) return kHxslBadArgument;
  SeBankRow& row = rows_[request.row];
  if (request.column >= row.bankCount) return kHxslBadArgument;
  const SeBankEntry& entry = row.entries[request.column];
  const uint8_t* cueRecord = FindSeCue(entry.bank, request.cue);
  if (cueRecord == nullptr) return kHxslBadArgument;
  const SeCueRecord cue = ReadSeCue(cueRecord);
  const bool yields = (cue.options & kSeCueYields) != 0;

  // The cue's and its group's limits: the n-th newest sound like it and
  // every older one stop, or a yielding cue gives up.
  auto limit = [&](uint32_t n, auto&& same) -> bool {
    // With n = 3 and A, B, C, D from oldest to newest, D and C are counted, B is the third, and B
    // and A are told to stop; the two left plus the new sound make three. Sounds already stopping
    // count until they are freed.
    uint32_t seen = 0;
    for (SeSound* s = active_.tail; s != nullptr; s = s->prev) {
      if (!same(*s)) continue;
      if (++seen < n) continue;
      if (yields) return false;
      for (SeSound* t = s; t != nullptr; t = t->prev) {
        if (same(*t)) t->changeFlags |= kSeChangeStop;
      }
      break;
    }
    return true;
  };
  if (cue.maxInstances > 0 &&
      !limit(cue.maxInstances, [&](const SeSound& s) {
        return s.row == request.row && s.bank == request.column && s.cue == request.cue;
      })) {
    // A cue that gives way is a normal outcome, so the caller gets success although nothing
    // starts.
    return kHxslOk;
  }
  if (cue.group != 0 && cue.groupMax > 0 &&
      !limit(cue.groupMax, [&](const SeSound& s) {
        return s.row == request.row && s.bank == request.column && s.cueGroup == cue.group;
      })) {
    return kHxslOk;
  }
  const uint8_t bankPriority = ReadSeBankHeader(entry.bank.header).priority;
  // Prepare stores the same sum in the sound, so StealVoices compares like with like.
  const auto priority = static_cast<uint16_t>(cue.priority + bankPriority + row.priority);
  if (cue.layerCount == 0) return kHxslBadArgument;
  uint32_t mask = 0;
  if ((cue.options & kSeCueRandomLayers) == 0) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case; 5 layers give 0x1F.
    mask = cue.layerCount >= 32 ? 0xFFFFFFFFu : (1u << cue.layerCount) - 1;
  } else if (cue.randomGroups > 0) {
    // Three groups draw 0, 1 or 2, and every layer carrying the drawn number plays; a number no
    // layer carries fails the start.
    const uint32_t v = SeRandomScaled(&generator_, cue.randomGroups - 1u);
    for (uint32_t i = 0; i < cue.layerCount; ++i) {
      if (ReadSeWave(SeCueLayer(cueRecord, i)).randomGroup == v) mask |= 1u << i;
    }
    if (mask == 0) return kHxslPlatformFailure;
  } else {
    mask = 1u << SeRandomScaled(&generator_, cue.layerCount - 1u);
  }
  const auto needed = static_cast<uint32_t>(std::popcount(mask));
  if (freeVoices_.count < needed && !StealVoices(needed, priority, yields)) return kHxslPlatformFailure;
  SeSound* sound = AllocSound(needed);
  if (sound == nullptr) return kHxslPlatformFailure;
  const uint8_t routeKind = request.routeKind != 0 ? request.routeKind : entry.routeKind;
  if (SeSound::Prepare(row, sound, &generator_, mask, request, is3D, routeKind) != pf::S_OK) {
    // AllocSound has already put the sound in the active list, so a failed set-up must unlink it
    // and return its voices.
    FreeSound(sound);
    return kHxslPlatformFailure;
  }
  if (row.instanceCount < 255) ++row.instanceCount;
  // Set after Prepare, which resets the whole emitter.
  if (is3D) {
    sound->emitter.position = request.position;
    sound->emitter.velocity = request.velocity;
  }
  // Added last because Prepare assigns changeFlags outright and would wipe an earlier start bit.
  sound->changeFlags |= kSeChangeStart;
  return kHxslOk;
}

bool CSeScheduler::StealVoices(uint32_t needed, uint16_t priority, bool yields) {
  SeSound* s = active_.head;
  while (freeVoices_.count < needed && s != nullptr) {
    // A yielding cue needs a strictly lower priority to take over: against a busy sound of 100, a
    // normal cue of 100 steals and a yielding one does not. Sounds without a busy layer go
    // whatever their priority.
    const uint32_t held = s->priority + (yields ? 1u : 0u);
    if (!s->AnyBusy() || held <= priority) {
      SeBankRow& row = rows_[s->row];
      if (row.instanceCount > 0) --row.instanceCount;
      s = FreeSound(s);
    } else {
      s = s->next;
    }
  }
  return freeVoices_.count >= needed;
}

SeSound* CSeScheduler::AllocSound(uint32_t n) {
  // Both pools are checked before anything is taken, so a refusal changes nothing.
  if (freeVoices_.count < n || freeSounds_.head == nullptr) return nullptr;
  SeSound* sound = freeSounds_.head;
  freeSounds_.Unlink(sound);
  sound->layers = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    CSeVoice* v = freeVoices_.Pop();
    v->next = sound->layers;
    sound->layers = v;
  }
  sound->changeFlags = 0;
  sound->stopTime = 0;
  sound->stopTimeSet = 0;
  active_.Append(sound);
  return sound;
}

// Stops the layers without a fade and returns the following active sound, so callers can free
// while walking the list.
SeSound* CSeScheduler::FreeSound(SeSound* sound) {
  SeSound::ReleaseLayers(sound);
  CSeVoice* v = sound->layers;
  while (v != nullptr) {
    CSeVoice* next = v->next;
    freeVoices_.Append(v);
    v = next;
  }
  sound->layers = nullptr;
  SeSound* next = sound->next;
  active_.Unlink(sound);
  freeSounds_.Append(sound);
  return next;
}

// ---------------------------------------------------------------- changes ---

void CSeScheduler::UpdateMatching(const SeRequestCopy& request, uint32_t bits) {
  for (SeSound* s = active_.head; s != nullptr; s = s->next) {
    if (!Matches(*s, request)) continue;
    if ((bits & 0x1) != 0 && s->volume != request.volume) {
      s->volume = request.volume;
      s->changeFlags |= kSeChangeVolume;
    }
    // No change flag is needed: SeSound::Update recomputes a 3D sound's emitter on each call.
    if ((bits & 0x8) != 0) s->emitter.position = request.position;
  }
}

void CSeScheduler::StopMatching(const SeRequestCopy& request, uint32_t stopMode, uint32_t stopTime) {
  if ((stopMode & kSeStopAtOnce) != 0) {
    stopTime = 0;
    stopMode |= kSeStopWithTime;
  }
  for (SeSound* s = active_.head; s != nullptr; s = s->next) {
    if (!Matches(*s, request)) continue;
    s->changeFlags |= kSeChangeStop;
    // With neither mode bit set, the sound keeps the fade-out drawn from its cue.
    if ((stopMode & kSeStopWithTime) != 0) {
      s->stopTime = stopTime;
      s->stopTimeSet = 1;
    }
  }
}

void CSeScheduler::SetMasterVolume(float volume) {
  master_.from = master_.current;
  master_.to = volume;
  master_.current = volume;
  // With no duration Evaluate reports no change, so the rows are told directly below.
  master_.duration = 0;
  master_.startPending = 1;
  ApplyMasterVolume();
}

void CSeScheduler::ApplyMasterVolume() {
  for (uint32_t r = 0; r < rowCount_; ++r) {
    if (rows_[r].masterVolume != master_.current) {
      rows_[r].masterVolume = master_.current;
      rows_[r].changed = 1;
    }
  }
}

// ------------------------------------------------------------- the frame ---

void CSeScheduler::Update() {
  const uint32_t now = pf::os::TimeGetTime();
  if (master_.startPending != 0) {
    master_.start = now;
    master_.startPending = 0;
  }
  if (SeFadeRamp::Evaluate(master_, now)) ApplyMasterVolume();
  for (uint32_t r = 0; r < rowCount_; ++r) {
    SeBankRow& row = rows_[r];
    if (row.changed == 0) continue;
    const float gain = row.rowVolume * row.masterVolume;
    for (SeSound* s = active_.head; s != nullptr; s = s->next) {
      // Sounds whose gain already agrees, such as those Prepare has just filled from the same
      // product, are not flagged.
      if (s->row == r && s->rowVolume != gain) {
        s->rowVolume = gain;
        s->changeFlags |= kSeChangeVolume;
      }
    }
    row.changed = 0;
  }
  const uint32_t set = NextOperationSet(core_);
  for (SeSound* s = active_.head; s != nullptr; s = s->next) SeSound::Update(core_, s, now, core_->panner, set);
  Recount(now, set);
  if (core_->engine != nullptr) core_->engine->CommitChanges(set);
}

void CSeScheduler::Recount(uint32_t now, uint32_t operationSet) {
  for (uint32_t r = 0; r < rowCount_; ++r) rows_[r].instanceCount = 0;
  SeSound* s = active_.head;
  while (s != nullptr) {
    // In the frame step this is each sound's second update; the first consumed its change flags,
    // so this mostly advances fades and delays before the busy check.
    SeSound::Update(core_, s, now, core_->panner, operationSet);
    if (!s->AnyBusy()) {
      s = FreeSound(s);
      continue;
    }
    SeBankRow& row = rows_[s->row];
    if (row.instanceCount < 255) ++row.instanceCount;
    s = s->next;
  }
}

void CSeScheduler::FillBusyTable(uint32_t slotCount, uint8_t* table) const {
  for (uint32_t i = 0; i < slotCount; ++i) table[i] = 0;
  for (const SeSound* s = active_.head; s != nullptr; s = s->next) {
    // Several sounds may share a slot, and one busy sound is enough to mark it.
    if (s->slotIndex < slotCount && s->AnyBusy()) table[s->slotIndex] = 1;
  }
}

}  // namespace hxsl::impl::se
