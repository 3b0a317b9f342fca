/*
 * Loads the base state shared by emitters and turns coded events into virtual calls. Both loaders
 * read the same layout, a 64-byte matrix and then a 16-byte tail, and keep the allocator for later
 * use. HandleEvent decodes its 64-bit argument according to the code and passes it to hooks that a
 * derived emitter may override.
 */
#include "engine/effect/effect.h"

#include <cstring>

#include "engine/core/files/input_stream.h"

namespace hxgl {

namespace {

// Time, the two words and the flags, as the emitter record stores them
// behind the matrix. The two words carry no behaviour.
struct EffectTail {
  float time;
  uint32_t words[2];
  uint32_t flags;
};
static_assert(sizeof(EffectTail) == 16);

}  // namespace

bool CEffect::InitFromStream(IInputStream* stream, IMemoryAllocator* allocator) {
  allocator_ = allocator;
  if (stream == nullptr) return false;
  EffectTail tail{};
  // The tail is read even after a short matrix read, and the fields are assigned either way, so a
  // false result can leave partly loaded state.
  const bool matrix = stream->Read(&local_, 0, sizeof(local_)) == sizeof(local_);
  const bool rest = stream->Read(&tail, 0, sizeof(tail)) == sizeof(tail);
  time_ = tail.time;
  words_[0] = tail.words[0];
  words_[1] = tail.words[1];
  flags_ = tail.flags;
  return matrix && rest;
}

const uint8_t* CEffect::InitFromMemory(const uint8_t* record, IMemoryAllocator* allocator) {
  allocator_ = allocator;
  EffectTail tail;
  std::memcpy(&local_, record, sizeof(local_));
  std::memcpy(&tail, record + sizeof(local_), sizeof(tail));
  time_ = tail.time;
  words_[0] = tail.words[0];
  words_[1] = tail.words[1];
  flags_ = tail.flags;
  return record + sizeof(local_) + sizeof(tail);
}

void CEffect::Reset() {
  time_ = 0.0f;
  flags_ &= ~kEffectResetBit;
}

void CEffect::HandleEvent(uint32_t code, uint64_t argument) {
  // Bits 8 to 14 are ignored: 0x8001 resets, while 0x0001 does nothing.
  if ((code & 0x8000u) == 0) return;
  switch (code & 0xFFu) {
    case 0:
      SetActive(argument != 0);
      break;
    case 1:
      Reset();
      break;
    case 4: {
      // The float travels as raw bits: 0x3F800000 arrives as 1.0.
      const uint32_t bits = static_cast<uint32_t>(argument);
      float dt;
      std::memcpy(&dt, &bits, sizeof(dt));
      EmitByRate(dt);
      break;
    }
    case 2:
      EventTwo(argument);
      break;
    case 3:
      EventThree(argument);
      break;
    case 5:
      EmitOnRequest(reinterpret_cast<const void*>(static_cast<uintptr_t>(argument)));
      break;
    case 6:
      EventSix(argument);
      break;
    default:
      break;
  }
}

}  // namespace hxgl
