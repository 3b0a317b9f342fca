/*
 * Turns voice ids into archive clips, reads them in the background and plays them on two streams
 * whose life is kept in state bits. LoadVoice resolves an id, finds its byte range in a loaded
 * offset table and fills the single pending-load record both channels share. A job on the reader
 * thread fills the channel's buffer and reports through the atomic clipRead, while the caller sets
 * volume, pan and mode. Update then settles the read, starts the stream and later retires it.
 * Previews bypass the pending load and the state bits: they read their clip at once and borrow a
 * channel's stream.
 */
#include "sound/managers/voice_manager.h"

#include <algorithm>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/le_bytes.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_in_memory_stream_player.h"
#include "sound/front_end/sound_streamset.h"
#include "sound/hxsl/hxsl_memory_stream_manager.h"
#include "sound/managers/dlc_item_query.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/sound_managers_services.h"

// Sections: voice ids, the manager (tables, loads, channels, the frame
// update), the process's manager, free functions.

namespace {

// The read job on the reader thread also reaches the manager through this pointer, so it is set
// only after Init has returned.
CVoiceManager* g_manager = nullptr;

// The consecutive ranges of the linear index r: {first r, count}. Ranges
// 0..17 are the base voice files, 18..24 the seven blocks of the packs.
struct VoiceRange {
  int32_t first;
  int32_t count;
};
// Each range begins where the one before ends (3003 + 1729 = 4732), so an index falls into one
// range at most. A base range's position in the array is also its file's distance from
// kVoiceFirstFile, so the order is part of the data.
constexpr VoiceRange kVoiceRanges[] = {
    {0, 3003},     {3003, 1729},  {4732, 637},   {5369, 819},   {6188, 455},   {6643, 7189},  {13832, 2275},
    {16107, 3960}, {20067, 2280}, {22347, 840},  {23187, 1080}, {24267, 600},  {24867, 9480}, {34347, 3000},
    {37347, 86},   {37433, 25},   {37458, 62},   {37520, 100},  {37620, 3960}, {41580, 2280}, {43860, 840},
    {44700, 1080}, {45780, 600},  {46380, 9480}, {55860, 3000}};

// The pack blocks: first id and cues per pack; the pack file's sections.
struct PackBlock {
  int32_t first;
  int32_t cues;
  int32_t sectionStart;
  int32_t sectionSize;
};
// A block spans its cues times 40 packs, so 23482 + 33 * 40 = 24802 begins the next one, and its
// section holds three variants per cue, 33 * 3 = 99. The rows must stay in ascending id order,
// because the lookup ends a block at the next row's first id.
constexpr PackBlock kPackBlocks[] = {{23482, 33, 0, 99},   {24802, 19, 99, 57},  {25562, 7, 156, 21},
                                     {25842, 9, 177, 27},  {26202, 5, 204, 15},  {26402, 79, 219, 237},
                                     {29562, 25, 456, 75}};
constexpr int32_t kPackIdFirst = 23482;
constexpr int32_t kPackIdLast = 30561;

// Channel masks of the stream player: channel 0 plays on player 0, 1 on 1.
uint32_t MaskOf(int32_t channel) { return 1u << channel; }

// The output kinds of the stream requests (the library's route kinds).
constexpr uint8_t kRoutePlainMode0 = 1;
constexpr uint8_t kRouteAlternate = 2;
constexpr uint8_t kRoutePositionalMode0 = 3;
// The stream kinds, the first word of a stream request: 4 metered, 6
// metered and centred (the library's play flags 0x4 and 0x2). A channel
// whose alternative-kind bit is set plays kind 6, previews kind 4.
constexpr uint32_t kVoiceKindMetered = 4;
constexpr uint32_t kVoiceKindCentred = 6;
// The voice levels of plain and positional channels.
constexpr float kPlainLevel = 0.596f;
constexpr float kPositionalLevel = 0.59f;

// Null while there is no voice player. It is asked for again at each use instead of being kept,
// and callers test the result before they touch a stream.
hxsl::CHxslMemoryStreamManager* PlayerManager() {
  hxgl::CSoundInMemoryStreamPlayer* player = GetVoicePlayer();
  return player != nullptr ? player->GetLibraryManager() : nullptr;
}

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < kVoiceChannels; }

// At least one tick per update, so a voice still moves toward its play limit when the frame timer
// reports 0.
int32_t Ticks() { return std::max(1, GetCurrentTicksPerFrame()); }

// A streamset over `size` bytes of `clip`, made from `header`; null when
// there is no sound device or it cannot be made.
hxgl::CSoundStreamset* MakeVoiceStreamset(const uint8_t* header, const void* clip, uint32_t size) {
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  if (device == nullptr) return nullptr;
  hxgl::CByteArrayInputStream input;
  if (!input.Open(header, kVoiceStreamsetHeaderBytes)) return nullptr;
  return hxgl::CSoundStreamset::CreateOverMemory(clip, &input, device, size);
}

// A stream still reads the streamset's clip.
bool StreamsetInUse(hxgl::CSoundStreamset* streamset) {
  return streamset != nullptr && streamset->GetFile()->IsInUse();
}

// The preview's streamset dropped and its clip given back: the slot is
// empty.
void EmptyPreview(VoicePreview& preview) {
  // The streamset was made over the clip's memory, so it has to go before the memory does. Callers
  // make sure first that no stream reads the clip.
  ReleaseAndClear(&preview.streamset);
  if (preview.buffer != nullptr) GetProgramHeap().heap.Free(preview.buffer);
  preview.buffer = nullptr;
  preview.size = 0;
  preview.releasing = false;
}

}  // namespace

// ---------------------------------------------------------------- voice ids ---

void FillVoiceStreamsetHeader(uint8_t* header) {
  StoreLe32(header, hxgl::kStreamsetMagic);
  StoreLe32(header + 4, hxgl::kStreamsetVersion);
  StoreLe32(header + 8, kVoiceStreamsetHeaderBytes);
  StoreLe32(header + 12, kVoiceStreamsetHeaderBytes);
  // The fifth word (bytes 16..19) is nobody's: the streamset copies it as
  // it finds it.
  StoreLe32(header + 20, 1);
  StoreLe32(header + 24, 0);
}

hxsl::CHxslStrFile* GetVoiceStreamFile(hxgl::CSoundStreamset* streamset) {
  return streamset != nullptr ? streamset->GetFile() : nullptr;
}

// Maps the id to a linear index r, in which ids with three variants take three consecutive places,
// then finds the range that holds r. Pack ids are worked out from their block instead. `out` is
// written only on success.
bool ResolveVoiceClip(int32_t id, int32_t variant, VoiceClipRef* out) {
  if (id < 0 || id > kVoiceIdLast || variant < 0 || variant > 2) return false;
  int32_t r;
  // One variant per id up to here, so the id is the index and `variant` plays no part.
  if (id <= 16106) {
    r = id;
  } else if (id <= 23186) {
    // Three places per id. The constant makes the run join the one before: 3 * 16107 - 32214 =
    // 16107. Id 16108 with variant 2 gives 48324 - 32214 + 2 = 16112, which is entry 5 of range 7,
    // file 30591.
    r = 3 * id - 32214 + variant;
  } else if (id <= 23297) {
    // Back to one place per id: 23186 with variant 2 ended at 37346, and 23187 + 14160 = 37347
    // follows it.
    r = id + 14160;
  } else if (id <= 23319) {
    return false;
  } else if (id <= 23481) {
    // The 22 ids of the gap have no place in the index, so the offset drops by 22 and 23320 lands
    // on 37458, right after 23297's 37457.
    r = id + 14138;
  } else {
    r = 3 * id - 32826 + variant;
  }
  if (id >= kPackIdFirst && id <= kPackIdLast) {
    for (const PackBlock& block : kPackBlocks) {
      // The block ends where the next one begins; the last block has no successor and ends after
      // the last pack id. Since the rows ascend, the first block whose end lies above the id is
      // the one that holds it.
      const int32_t next = &block == &kPackBlocks[std::size(kPackBlocks) - 1] ? kPackIdLast + 1 : (&block)[1].first;
      if (id >= next) continue;
      // Ids run through all cues of one pack before the next pack begins. For id 24850, variant 1,
      // the block starts at 24802 with 19 cues: 48 / 19 is pack 2 and 48 % 19 is cue 10. The place
      // in the section is 1 + 3 * 10 = 31, so the clip is entry 99 + 31 = 130 of file 73632.
      const int32_t pack = (id - block.first) / block.cues;
      const int32_t cue = (id - block.first) % block.cues;
      const int32_t inSection = variant + 3 * cue;
      if (inSection >= block.sectionSize) return false;
      *out = VoiceClipRef{kVoicePackFirstFile + pack, block.sectionStart + inSection, true};
      return true;
    }
    return false;
  }
  // Only the base ranges are searched, one per base table; ids of the packs have returned above.
  for (int32_t i = 0; i < kVoiceTableCount; ++i) {
    if (r >= kVoiceRanges[i].first && r < kVoiceRanges[i].first + kVoiceRanges[i].count) {
      *out = VoiceClipRef{kVoiceFirstFile + i, r - kVoiceRanges[i].first, false};
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------- the manager ---

CVoiceManager::~CVoiceManager() { Shutdown(); }

// Leaves the loop at the first failure, so a failure on channel 0 leaves channel 1 without a
// buffer too. LoadVoice turns away a channel whose streamset is null, and Shutdown frees whatever
// part was obtained.
void CVoiceManager::Init() {
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  hxgl::IMemoryAllocator* allocator = device != nullptr ? device->GetAllocator() : nullptr;
  for (VoiceChannel& channel : channels) {
    if (allocator == nullptr) break;
    channel.header = static_cast<uint8_t*>(allocator->Alloc(kVoiceStreamsetHeaderBytes, kGameWorkTag));
    if (channel.header == nullptr) break;
    channel.buffer = static_cast<uint8_t*>(allocator->AllocAligned(kVoiceClipBytes, 16, kGameWorkTag));
    if (channel.buffer == nullptr) break;
    FillVoiceStreamsetHeader(channel.header);
    // Made once over the whole, still unfilled buffer and kept for the manager's life. Later loads
    // only replace the bytes underneath, which is why a read must not begin while a stream is
    // using this streamset.
    channel.streamset = MakeVoiceStreamset(channel.header, channel.buffer, kVoiceClipBytes);
    if (channel.streamset == nullptr) break;
  }
  pendingFile = kVoiceNoPendingFile;
}

void CVoiceManager::LoadVoiceTables() {
  hxgl::CMemoryAllocator* arena = GetSoundArenaAllocator();
  if (arena == nullptr || !arena->IsSetUp()) return;
  for (int32_t i = 0; i < kVoiceTableCount; ++i) {
    // Loaded tables are skipped, so a repeated call resumes at the first one that is absent.
    // Voices whose table is not loaded are refused by EntryRange.
    if (tables_[i].IsLoaded()) continue;
    if (!tables_[i].LoadOffsetTable(kVoiceFirstFile + i, arena)) return;
  }
}

void CVoiceManager::Shutdown() {
  // As the channels' buffers: the voice player is released before the
  // manager, so no stream reads the clips any more.
  for (VoicePreview& preview : previews) EmptyPreview(preview);
  previewPlaying = kVoiceNoPreview;
  for (int32_t& slot : previewOnChannel) slot = -1;
  // The flags fall before the tables are released, so GetPackTable stops handing out a table that
  // is about to go.
  for (std::atomic<bool>& ready : packReady_) ready.store(false, std::memory_order_release);
  for (LinkDataContainer& pack : packs_) pack.Release();
  for (LinkDataContainer& table : tables_) table.Release();
  hxgl::CSoundDevice* device = hxgl::GetCurrentSoundDevice();
  for (VoiceChannel& channel : channels) {
    if (hxsl::CHxslMemoryStreamManager* player = PlayerManager()) {
      // Stream first, then the streamset, then the memory under it: each step removes a user of
      // the next. The pointers are cleared at the end, so the destructor finds nothing left to
      // free after an explicit Shutdown.
      hxsl::MemStreamStop(player, MaskOf(static_cast<int32_t>(&channel - channels)), 0);
    }
    ReleaseAndClear(&channel.streamset);
    if (device != nullptr) {
      if (channel.buffer != nullptr) device->GetAllocator()->Free(channel.buffer);
      if (channel.header != nullptr) device->GetAllocator()->Free(channel.header);
    }
    channel.buffer = nullptr;
    channel.header = nullptr;
  }
}

bool CVoiceManager::LoadDlcVoicePacks() {
  for (int32_t k = 0; k < kVoicePackCount; ++k) {
    LinkDataContainer& pack = packs_[k];
    // A pack that is already loaded is left alone, so the call can be repeated when further items
    // are registered.
    if (!pack.IsLoaded() && IsDlcItemRegistered(kVoicePackFirstItem + static_cast<uint32_t>(k))) {
      if (!pack.LoadOffsetTable(kVoicePackFirstFile + k, nullptr)) return false;
      // The release store comes after the table is complete and pairs with the acquire load in
      // GetPackTable: a thread that sees the flag also sees the whole table.
      packReady_[k].store(true, std::memory_order_release);
    }
    // The packs are the registry's last step: they carry its progress from
    // 0.8 to 1.0, one step per pack whether it had anything to read.
    if (const auto progress = GetSoundManagersServices().setDlcProgress) {
      // With 40 packs each step adds 0.005: the first reports 0.805, the twentieth 0.9 and the
      // last 1.0. A failed table returns before its step is reported.
      progress(0.8f + static_cast<float>(k + 1) * 0.2f / static_cast<float>(kVoicePackCount));
    }
  }
  return true;
}

const LinkDataContainer* CVoiceManager::GetPackTable(int32_t k) const {
  return k >= 0 && k < kVoicePackCount && packReady_[k].load(std::memory_order_acquire) ? &packs_[k] : nullptr;
}

const LinkDataContainer* CVoiceManager::GetVoiceTable(int32_t i) const {
  return i >= 0 && i < kVoiceTableCount && tables_[i].IsLoaded() ? &tables_[i] : nullptr;
}

// Separates two kinds of absence. A table that is not loaded gives false, and the voice cannot be
// played; an entry past the table's count gives true with size 0, as an empty entry does, and
// callers then use the fallback clip.
bool CVoiceManager::EntryRange(const VoiceClipRef& clip, uint32_t* offset, uint32_t* size) const {
  const LinkDataContainer* table =
      clip.pack ? GetPackTable(clip.file - kVoicePackFirstFile) : GetVoiceTable(clip.file - kVoiceFirstFile);
  // A table that is not loaded says nothing about the clip.
  if (table == nullptr) return false;
  uint32_t at = 0;
  uint32_t bytes = 0;
  // The cast turns a negative entry into a very large number, so this one comparison covers both
  // ends.
  if (static_cast<uint32_t>(clip.entry) < table->GetSubFileCount()) {
    at = table->GetSubFileOffset(static_cast<uint32_t>(clip.entry));
    bytes = table->GetSubFileSize(static_cast<uint32_t>(clip.entry));
  }
  *offset = at;
  *size = bytes;
  return true;
}

bool CVoiceManager::HasVoiceData(int32_t voiceId, int32_t variant) const {
  VoiceClipRef clip;
  uint32_t offset = 0;
  uint32_t size = 0;
  return ResolveVoiceClip(voiceId, variant, &clip) && EntryRange(clip, &offset, &size) && size != 0;
}

// Everything that can be refused without side effects is checked before the old voice is stopped.
// If the reader then has no free slot, the call returns false although the channel has already
// been silenced.
bool CVoiceManager::LoadVoice(int32_t channelIndex, int32_t voiceId, int32_t variant) {
  // One load at a time for both channels: the pending fields and clipRead exist once, and a second
  // request would overwrite what the reader thread is using.
  if (!ValidChannel(channelIndex) || voiceId < 0 || voiceId > kVoicePlayIdLimit ||
      pendingFile < kVoiceNoPendingFile) {
    return false;
  }
  VoiceClipRef clip;
  if (!ResolveVoiceClip(voiceId, variant, &clip)) return false;
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!EntryRange(clip, &offset, &size)) return false;
  int32_t file = clip.file;
  if (size == 0) {
    file = kVoiceFallbackFile;
    offset = 0;
    // The whole fallback file is the clip. Should it be absent or empty, size stays 0 and the
    // check below refuses the voice.
    size = GetLinkDataFileSize(file);
  }
  VoiceChannel& channel = channels[channelIndex];
  // A clip must fit its buffer: the read would run past it otherwise.
  if (channel.streamset == nullptr || size == 0 || size > kVoiceClipBytes) return false;
  if (IsChannelPlaying(channelIndex)) {
    StopChannel(channelIndex, 0);
  } else if (StreamsetInUse(channel.streamset)) {
    // A clip past its play limit counts as ended but may still sound.
    if (hxsl::CHxslMemoryStreamManager* player = PlayerManager()) hxsl::MemStreamStop(player, MaskOf(channelIndex), 0);
  }
  // The pending fields are filled before the read is queued. The job reads them on another thread,
  // and the release store in QueueClipRead is what makes them visible to it.
  pendingFile = file;
  pendingChannel = channelIndex;
  pendingDest = channel.buffer;
  pendingOffset = offset;
  pendingSize = size;
  pendingCancel = false;
  // The stopped stream reads the buffer until its thread has taken the
  // stop; the update queues the read once it has let go.
  if (StreamsetInUse(channel.streamset)) {
    clipRead.store(kClipReadWaiting, std::memory_order_release);
  } else if (!QueueClipRead()) {
    // The pending record is undone here, since otherwise every later load would be refused as if
    // one were still running.
    pendingFile = kVoiceNoPendingFile;
    pendingChannel = -1;
    pendingDest = nullptr;
    clipRead.store(kClipReadIdle, std::memory_order_release);
    return false;
  }
  // The previous clip no longer plays here: the update must not retire
  // the new voice when the stopped stream ends.
  channel.state = (channel.state & ~kVoicePlaying) | kVoiceStartRequested;
  channel.voiceId = voiceId;
  channel.dataSize = static_cast<int32_t>(size);
  channel.playTicks = 0;
  return true;
}

namespace {

// The reader's report on the clip read: a request aborted before its job
// ran never reads the clip.
void OnClipReadReport(uint32_t state, uint32_t /*waited*/) {
  CVoiceManager* manager = g_manager;
  if (state != kBackReadAborted || manager == nullptr) return;
  // Only a read that is still queued may be marked failed. If the job has already claimed it, the
  // exchange fails and the job's own result stands.
  uint32_t queued = kClipReadQueued;
  manager->clipRead.compare_exchange_strong(queued, kClipReadFailed, std::memory_order_acq_rel);
}

}  // namespace

bool CVoiceManager::QueueClipRead() {
  // Set before the request is made, because the job may begin at once on the reader thread and
  // gives up unless it finds this value.
  clipRead.store(kClipReadQueued, std::memory_order_release);
  if (RequestBackRead(0, &LoadVoiceClipJob, &OnClipReadReport, 32)) return true;
  // Back to waiting, so that SettlePendingLoad tries again at a later update when it was the
  // caller.
  clipRead.store(kClipReadWaiting, std::memory_order_release);
  return false;
}

void LoadVoiceClipJob() {
  CVoiceManager* manager = g_manager;
  if (manager == nullptr) return;
  // A read the reader already gave up (aborted) or that nobody asked for
  // leaves the buffer alone.
  uint32_t queued = kClipReadQueued;
  // The step from queued to running is the claim on the buffer: of this job, the abort report and
  // SettlePendingLoad, just one can move the word away from queued.
  if (!manager->clipRead.compare_exchange_strong(queued, kClipReadRunning, std::memory_order_acq_rel)) return;
  const bool read = manager->pendingFile < kVoiceNoPendingFile &&
                    LoadLinkDataFile(manager->pendingFile, manager->pendingDest, manager->pendingOffset,
                                     manager->pendingSize) != nullptr;
  manager->clipRead.store(read ? kClipReadDone : kClipReadFailed, std::memory_order_release);
}

// Needs a voice id, so a channel stopped with a fade, whose id is already -1, is judged by its
// stream alone.
bool CVoiceManager::IsChannelPastLimit(const VoiceChannel& channel) {
  return channel.voiceId >= 0 && (channel.state & kVoicePlaying) != 0 && (channel.state & kVoicePaused) == 0 &&
         channel.playTicks >= kVoicePlayTickLimit;
}

bool CVoiceManager::IsChannelPlaying(int32_t channel) const {
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  if (!ValidChannel(channel) || player == nullptr) return false;
  hxsl::MemoryStreamInfo info;
  // The channel number doubles as the stream number of the voice player, so a preview on this
  // stream counts as playing too.
  if (hxsl::StreamGetInfo(player, static_cast<uint32_t>(channel), &info) != hxsl::kHxslOk) return false;
  return (info.state & 1) != 0 && !IsChannelPastLimit(channels[channel]);
}

bool CVoiceManager::LoadPendingFor(int32_t index) const {
  return pendingFile < kVoiceNoPendingFile && pendingChannel == index;
}

void CVoiceManager::StopChannel(int32_t index, uint32_t fadeMs) {
  if (!ValidChannel(index)) return;
  VoiceChannel& channel = channels[index];
  // Held goes as well. Otherwise Update would keep skipping the channel and never retire it.
  channel.state &= ~(kVoicePaused | kVoicePauseRequested | kVoiceResumeRequested | kVoiceHeld);
  if ((channel.state & kVoiceStartRequested) != 0) {
    // The clip is still coming: the update cancels the start.
    if (LoadPendingFor(index)) {
      // The reader may be writing the buffer at this moment, so the load cannot be dropped here.
      // Only the flag is set; SettlePendingLoad withdraws the start once the read is over.
      // LoadVoice has already stopped the stream that played before.
      pendingCancel = true;
      return;
    }
    // The clip is in but was never started (a held voice): dropping the
    // request keeps the update from starting it.
    channel.state &= ~kVoiceStartRequested;
  }
  if (hxsl::CHxslMemoryStreamManager* player = PlayerManager()) hxsl::MemStreamStop(player, MaskOf(index), fadeMs);
  // kVoicePlaying stays set, since a fading stream still sounds; Update clears it when the stream
  // has ended.
  channel.voiceId = -1;
}

// Touches only a start that has not happened yet: a voice that is already sounding is left to
// StopChannel.
void CVoiceManager::CancelStart(int32_t index) {
  if (!ValidChannel(index)) return;
  VoiceChannel& channel = channels[index];
  if ((channel.state & kVoiceStartRequested) == 0) return;
  if (LoadPendingFor(index)) {
    pendingCancel = true;
    return;
  }
  channel.state &= ~(kVoiceStartRequested | kVoiceHeld);
  channel.voiceId = -1;
}

void CVoiceManager::StopAll() {
  for (int32_t i = 0; i < kVoiceChannels; ++i) StopChannel(i, 0);
}

void CVoiceManager::SetChannelVolume(int32_t index, float level) {
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  if (!ValidChannel(index) || player == nullptr) return;
  const bool positional = IsChannelPlaying(index) && (channels[index].state & kVoicePositional) != 0;
  // Positional voices follow the sound effect volume and plain ones the voice volume. With voice
  // volume 0.5 and level 1.0 a plain channel gets 0.5 * 1.0 * 0.596 = 0.298. The level goes to the
  // stream alone; channel.volume keeps the level set at the start.
  const float value = positional ? GetSeVolume() * level * kPositionalLevel : volume * level * kPlainLevel;
  hxsl::MemStreamSetVolume(player, MaskOf(index), value);
}

void CVoiceManager::SetVolume(float value) {
  volume = value;
  for (int32_t i = 0; i < kVoiceChannels; ++i) {
    // Positional channels are passed over because the voice volume has no part in their level.
    if (IsChannelPlaying(i) && (channels[i].state & kVoicePositional) == 0) SetChannelVolume(i, channels[i].volume);
  }
}

void CVoiceManager::PauseChannel0(bool pause) {
  VoiceChannel& channel = channels[0];
  if (GetVoicePlayer() == nullptr || channel.voiceId < 0) return;
  // Only records the wish; Update applies it. Each request clears the opposite one, so the last
  // call before an update wins.
  channel.state = pause ? (channel.state | kVoicePauseRequested) & ~kVoiceResumeRequested
                        : (channel.state | kVoiceResumeRequested) & ~kVoicePauseRequested;
}

void CVoiceManager::StartChannel(int32_t index) {
  VoiceChannel& channel = channels[index];
  // The stream now belongs to a voice. Without this, releasing the preview that used it before
  // would find its slot here and stop the voice.
  previewOnChannel[index] = -1;
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  // The clip lies at the start of the channel's buffer.
  constexpr uint32_t kClipOffset = 0;
  const uint32_t kind = (channel.state & kVoiceAltKind) != 0 ? kVoiceKindCentred : kVoiceKindMetered;
  hxsl::CHxslStrFile* file = GetVoiceStreamFile(channel.streamset);
  if (player != nullptr && file != nullptr) {
    if ((channel.state & kVoicePositional) != 0) {
      hxsl::MemStreamPlayRequest3D request;
      request.flags = kind;
      // The same product as in SetChannelVolume, but held to 0..1 for the request.
      request.volume = std::clamp(GetSeVolume() * channel.volume * kPositionalLevel, 0.0f, 1.0f);
      request.pitch = channel.extra;
      request.sendLevel = 0.5f;
      request.routeKind = channel.mode == 0 ? kRoutePositionalMode0 : kRouteAlternate;
      request.position = channel.position;
      request.velocity = channel.velocity;
      request.minDistance = rangeNear;
      request.maxDistance = rangeFar;
      hxsl::MemStreamPlay3D(file, player, MaskOf(index), kClipOffset, &request, nullptr);
    } else {
      hxsl::MemStreamPlayRequest request;
      request.flags = kind;
      request.volume = std::clamp(volume * channel.volume * kPlainLevel, 0.0f, 1.0f);
      request.pitch = channel.extra;
      request.sendLevel = 0.5f;
      request.routeKind = channel.mode == 0 ? kRoutePlainMode0 : kRouteAlternate;
      // Plain channels have no place in space; SetUpPlain keeps their pan in position.x.
      request.pan = channel.position.x;
      hxsl::MemStreamPlay(file, player, MaskOf(index), kClipOffset, &request, nullptr);
    }
  }
  // Without a player nothing sounds; the channel retires at the next
  // update.
  channel.state = (channel.state & ~kVoiceStartRequested) | kVoicePlaying;
}

// Each pass moves the load as far as it can without blocking. It must not report the load as over
// while the reader could still write the buffer, because the channel would start, or the next load
// would reuse the record, under a running read.
bool CVoiceManager::SettlePendingLoad() {
  if (pendingFile >= kVoiceNoPendingFile) return true;
  uint32_t read = clipRead.load(std::memory_order_acquire);
  // The stopped stream has let go of the buffer, so the postponed read can be queued now. With no
  // free slot the word returns to waiting and the next update tries again.
  if (read == kClipReadWaiting && !pendingCancel && !StreamsetInUse(channels[pendingChannel].streamset)) {
    QueueClipRead();
    read = clipRead.load(std::memory_order_acquire);
  }
  // The reader's own view, under its lock: the job may have returned before
  // the reader marked it done, and a request it still holds as running
  // would swallow the next one.
  const uint32_t slot = read == kClipReadIdle ? kBackReadFree : GetBackReadResultLocked(0, &LoadVoiceClipJob);
  if (slot == kBackReadQueued || slot == kBackReadRunning) return false;
  if (slot == kBackReadDone) CancelBackRead(0, &LoadVoiceClipJob);
  // Queued but forgotten by the reader without a report (its shutdown): it
  // never runs, unless the job claimed it first (then `read` says so).
  if (read == kClipReadQueued &&
      clipRead.compare_exchange_strong(read, kClipReadFailed, std::memory_order_acq_rel)) {
    read = kClipReadFailed;
  }
  // A running read is waited for even when cancelled, because it is writing to the buffer. A
  // cancelled load that is still waiting was never given to the reader and can be closed right
  // away.
  if (read == kClipReadRunning || (read == kClipReadWaiting && !pendingCancel)) return false;
  if (pendingCancel || read != kClipReadDone) {
    VoiceChannel& channel = channels[pendingChannel];
    // The clip is unwanted or did not arrive, so the start is withdrawn; Update would otherwise
    // play whatever the buffer holds.
    if (channel.voiceId >= 0 && (channel.state & kVoiceStartRequested) != 0) {
      channel.state &= ~(kVoiceStartRequested | kVoiceHeld);
      channel.voiceId = -1;
    }
  }
  pendingFile = kVoiceNoPendingFile;
  pendingChannel = -1;
  pendingDest = nullptr;
  pendingOffset = 0;
  pendingSize = 0;
  pendingCancel = false;
  clipRead.store(kClipReadIdle, std::memory_order_release);
  return true;
}

void CVoiceManager::Update() {
  for (VoicePreview& preview : previews) SettlePreview(preview);
  // Settled before the channels are walked, so a clip that has just arrived can start in this same
  // update.
  const bool idle = SettlePendingLoad();
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  for (int32_t i = 0; i < kVoiceChannels; ++i) {
    VoiceChannel& channel = channels[i];
    // A held channel is left out entirely, but its clip keeps loading, since the settling above
    // does not look at the hold.
    if ((channel.state & kVoiceHeld) != 0) continue;
    // `idle` covers both channels: while a load is pending for either one, no start is made. The
    // stream must also have finished what it played before.
    if ((channel.state & kVoiceStartRequested) != 0 && !IsChannelPlaying(i) && idle) {
      StartChannel(i);
    }
    // Applies only to a playing channel that is not paused yet. A pause asked for before the start
    // stays recorded and takes effect in the update that starts the voice.
    if ((channel.state & (kVoicePauseRequested | kVoicePlaying | kVoicePaused)) ==
        (kVoicePauseRequested | kVoicePlaying)) {
      if (player != nullptr) hxsl::MemStreamPause(player, MaskOf(i), true);
      channel.state = (channel.state & ~kVoicePauseRequested) | kVoicePaused;
    }
    if ((channel.state & (kVoiceResumeRequested | kVoicePlaying | kVoicePaused)) ==
        (kVoiceResumeRequested | kVoicePlaying | kVoicePaused)) {
      if (player != nullptr) hxsl::MemStreamPause(player, MaskOf(i), false);
      channel.state &= ~(kVoicePaused | kVoiceResumeRequested);
    }
    if (channel.voiceId >= 0 && (channel.state & (kVoicePlaying | kVoicePaused)) == kVoicePlaying) {
      // Capped at the limit, so the count cannot run on. At 2 ticks per frame a voice reaches 1200
      // after 600 updates; paused time does not count.
      channel.playTicks = std::min(kVoicePlayTickLimit, channel.playTicks + static_cast<uint32_t>(Ticks()));
    }
    // Retires a voice whose stream has ended or that has passed its limit, and also one started
    // above without a player.
    if ((channel.state & kVoicePlaying) != 0 && !IsChannelPlaying(i)) {
      channel.state &= ~kVoicePlaying;
      channel.voiceId = -1;
    }
  }
}

// ----------------------------------------------------------------- previews ---

bool CVoiceManager::PreparePreview(int32_t slot, int32_t voiceId, int32_t variant) {
  // Variant 0 decides whether the voice exists at all; the requested variant may still be empty
  // and then gets the fallback clip.
  if (slot < 0 || slot >= kVoicePreviewSlots || voiceId < 0 || voiceId > kVoiceIdLast ||
      !HasVoiceData(voiceId, 0)) {
    return false;
  }
  ReleasePreview(slot);
  VoicePreview& preview = previews[slot];
  // The file object is the stream's until it lets go: it cannot take the
  // next clip before.
  if (!SettlePreview(preview)) return false;
  VoiceClipRef clip;
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!ResolveVoiceClip(voiceId, variant, &clip) || !EntryRange(clip, &offset, &size)) return false;
  int32_t file = clip.file;
  if (size == 0) {
    file = kVoiceFallbackFile;
    offset = 0;
    size = GetLinkDataFileSize(file);
    if (size == 0) return false;
  }
  // The archive reads a range that leaves the file short (or from byte 0),
  // while the stream is told the entry's size: the clip must lie inside.
  if (uint64_t{offset} + size > GetLinkDataFileSize(file)) return false;
  auto* buffer = static_cast<uint8_t*>(LoadLinkDataFile(file, nullptr, offset, size));
  if (buffer == nullptr) return false;
  // Zeroed first, because FillVoiceStreamsetHeader leaves bytes 16..19 as they are and the
  // streamset would copy stack contents.
  uint8_t header[kVoiceStreamsetHeaderBytes] = {};
  FillVoiceStreamsetHeader(header);
  preview.streamset = MakeVoiceStreamset(header, buffer, size);
  if (preview.streamset == nullptr) {
    // The slot takes over the buffer only when everything has worked; until then it has to be
    // freed here.
    GetProgramHeap().heap.Free(buffer);
    return false;
  }
  preview.buffer = buffer;
  preview.size = size;
  return true;
}

bool CVoiceManager::PlayPreview(int32_t slot, int32_t channel, float level, float extra) {
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  if (slot < 0 || slot >= kVoicePreviewSlots || !ValidChannel(channel) || player == nullptr) return false;
  VoicePreview& preview = previews[slot];
  // A clip marked as releasing is freed as soon as its old stream lets go, so it must not gain a
  // new reader.
  if (preview.streamset == nullptr || preview.releasing) return false;
  hxsl::MemStreamPlayRequest request;
  request.flags = kVoiceKindMetered;
  // Uses the voice volume without the 0.596 that plain channels apply, so the same level gives a
  // louder preview.
  request.volume = std::clamp(volume * level, 0.0f, 1.0f);
  request.pitch = extra;
  request.sendLevel = 0.0f;
  request.routeKind = kRoutePlainMode0;
  request.pan = 0.0f;
  if (hxsl::MemStreamPlay(preview.streamset->GetFile(), player, MaskOf(channel), 0, &request, nullptr) != hxsl::kHxslOk) {
    return false;
  }
  // Both records are needed: previewPlaying knows only the latest start, while an earlier preview
  // may still sound on the other channel.
  previewOnChannel[channel] = slot;
  previewPlaying = slot;
  return true;
}

// Stops voices on these streams as well as previews. Their channel states are not touched here;
// Update retires them when it finds the streams ended.
void CVoiceManager::StopPreview() {
  if (hxsl::CHxslMemoryStreamManager* player = PlayerManager()) {
    for (int32_t channel = 0; channel < kVoiceChannels; ++channel) hxsl::MemStreamStop(player, MaskOf(channel), 0);
  }
  for (int32_t& slot : previewOnChannel) slot = -1;
  previewPlaying = kVoiceNoPreview;
}

void CVoiceManager::ReleasePreview(int32_t slot) {
  if (slot < 0 || slot >= kVoicePreviewSlots) return;
  VoicePreview& preview = previews[slot];
  if (slot == previewPlaying) {
    StopPreview();
  } else {
    // Started before the preview playing now, on the other channel: that
    // stream may still read the clip.
    hxsl::CHxslMemoryStreamManager* player = PlayerManager();
    // If slot 0 was started on channel 0 and then slot 1 on channel 1, previewPlaying is 1 and the
    // record is {0, 1}. Releasing slot 0 then stops channel 0 alone and slot 1 plays on.
    for (int32_t channel = 0; channel < kVoiceChannels; ++channel) {
      if (previewOnChannel[channel] != slot) continue;
      if (player != nullptr) hxsl::MemStreamStop(player, MaskOf(channel), 0);
      previewOnChannel[channel] = -1;
    }
  }
  if (preview.buffer == nullptr) return;
  preview.releasing = true;
  // Frees the clip at once if no stream reads it; otherwise Update repeats the attempt each frame.
  SettlePreview(preview);
}

bool CVoiceManager::SettlePreview(VoicePreview& preview) {
  // Without a release request nothing is freed, and the answer only tells whether the slot is
  // already empty.
  if (!preview.releasing) return preview.buffer == nullptr;
  if (StreamsetInUse(preview.streamset)) return false;
  EmptyPreview(preview);
  return true;
}

// ---------------------------------------------------- the process's manager ---

bool CreateVoiceManager() {
  if (g_manager != nullptr) return true;
  CVoiceManager* manager = NewOnProgramHeap<CVoiceManager>();
  if (manager == nullptr) return false;
  manager->Init();
  g_manager = manager;
  return true;
}

void DestroyVoiceManager() {
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

CVoiceManager* GetVoiceManager() { return g_manager; }

bool LoadDlcSoundTables(CVoiceManager* manager) { return manager != nullptr && manager->LoadDlcVoicePacks(); }

// --------------------------------------------------------- free functions ---

namespace {

// Used after LoadVoice has accepted the voice. It keeps the start request and drops pause bits
// left from the previous voice, which would otherwise act on the new one.
void SetUpPlain(VoiceChannel& channel, float volume, float pan, float extra, uint8_t mode) {
  channel.volume = volume;
  channel.extra = extra;
  channel.position.x = pan;
  channel.mode = mode;
  channel.state = (channel.state & ~(kVoicePositional | kVoicePaused | kVoicePauseRequested | kVoiceResumeRequested)) |
                  kVoiceAltKind | kVoiceParametersSet;
}

}  // namespace

bool PlayVoice(int32_t channel, int32_t voiceId, int32_t variant, float volume, float pan, float extra,
               uint8_t mode) {
  if (g_manager == nullptr || !g_manager->LoadVoice(channel, voiceId, variant)) return false;
  SetUpPlain(g_manager->channels[channel], volume, pan, extra, mode);
  return true;
}

bool PlayVoicePositional(int32_t voiceId, const hxsl::Vec4& position, float volume, float extra) {
  // Channel and variant are fixed: positional voices use channel 1 with variant 0.
  if (g_manager == nullptr || !g_manager->LoadVoice(1, voiceId, 0)) return false;
  VoiceChannel& channel = g_manager->channels[1];
  channel.volume = volume;
  channel.extra = extra;
  channel.mode = 0;
  channel.position = position;
  channel.velocity = hxsl::Vec4{};
  channel.state = (channel.state & ~(kVoicePaused | kVoicePauseRequested | kVoiceResumeRequested)) |
                  kVoicePositional | kVoiceParametersSet;
  return true;
}

bool PlayVoiceHeld(int32_t voiceId, int32_t variant) {
  if (g_manager == nullptr || !g_manager->LoadVoice(0, voiceId, variant)) return false;
  // Set right after the load is accepted and before any update can run, so the voice cannot start
  // early.
  g_manager->channels[0].state |= kVoiceHeld;
  return true;
}

void StartHeldVoice(float volume, float pan, float extra) {
  if (g_manager == nullptr) return;
  VoiceChannel& channel = g_manager->channels[0];
  // The hold is already gone if the voice was stopped meanwhile, and the call then changes
  // nothing. If the clip is still loading, lifting the hold lets it start as soon as it is in.
  if ((channel.state & kVoiceHeld) == 0) return;
  channel.state &= ~kVoiceHeld;
  SetUpPlain(channel, volume, pan, extra, 0);
}

void StopVoice(int32_t channel, uint32_t fadeMs) {
  if (g_manager != nullptr) g_manager->StopChannel(channel, fadeMs);
}

void StopAllVoices() {
  if (g_manager != nullptr) g_manager->StopAll();
}

void PauseVoice(bool pause) {
  if (g_manager != nullptr) g_manager->PauseChannel0(pause);
}

void SetVoiceVolume(float volume) {
  if (g_manager != nullptr) g_manager->SetVolume(volume);
}

void SetVoiceChannelVolume(int32_t channel, float volume) {
  if (g_manager != nullptr) g_manager->SetChannelVolume(channel, volume);
}

bool IsVoicePlaying(int32_t channel) { return g_manager != nullptr && g_manager->IsChannelPlaying(channel); }

bool IsVoiceStartPending(int32_t channel) {
  return g_manager != nullptr && ValidChannel(channel) &&
         (g_manager->channels[channel].state & kVoiceStartRequested) != 0;
}

bool IsVoicePositionalPlaying(int32_t channel) {
  // A true answer from IsVoicePlaying already proves that there is a manager and that the channel
  // is valid, so the state can be read directly.
  return IsVoicePlaying(channel) && (g_manager->channels[channel].state & kVoicePositional) != 0;
}

void CancelVoiceStart(int32_t channel) {
  if (g_manager != nullptr) g_manager->CancelStart(channel);
}

void SetVoiceChannelPosition(int32_t channel, const hxsl::Vec4& position) {
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  if (!IsVoicePositionalPlaying(channel) || player == nullptr) return;
  // Moves the running stream only; the position stored in the channel stays the one it was started
  // with.
  hxsl::MemStreamSetPosition(player, MaskOf(channel), &position);
}

void PauseVoicePlayer(bool pause) {
  hxsl::CHxslMemoryStreamManager* player = PlayerManager();
  if (g_manager == nullptr || player == nullptr) return;
  // kVoicePaused stays clear, so Update goes on counting play ticks for voices halted this way.
  for (int32_t channel = 0; channel < kVoiceChannels; ++channel) hxsl::MemStreamPause(player, MaskOf(channel), pause);
}

bool HasVoice(int32_t voiceId) { return g_manager != nullptr && g_manager->HasVoiceData(voiceId, 0); }

float GetOfficerVoiceParam(int32_t officer, bool flag) {
  // Officers below 850 are the game's own: their lines play unchanged.
  constexpr int32_t kFirstEditOfficer = 850;
  if (g_manager == nullptr || officer < kFirstEditOfficer) return 0.0f;
  const auto value = GetSoundManagersServices().editOfficerVoiceValue;
  // The table is counted from the first edit officer, so officer 853 asks for index 3.
  return value != nullptr ? value(officer - kFirstEditOfficer, flag) : 0.0f;
}

uint32_t GetVoiceChannelState(int32_t channel) {
  return g_manager != nullptr && ValidChannel(channel) ? g_manager->channels[channel].state : 0;
}
