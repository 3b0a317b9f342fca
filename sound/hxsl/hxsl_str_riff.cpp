/*
 * Walks the chunks of a RIFF form held in a stream file. Open checks the header and records where
 * the form lies, so it must succeed first; each Next then reads one chunk header, reports its size
 * and body position, and steps past the body without reading it.
 */
#include "sound/hxsl/hxsl_str_riff.h"

namespace hxsl {

namespace {
constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
}  // namespace

pf::HResult RiffChunkWalk::Open(CHxslStrFile* file, uint64_t offset, const char (&form)[5]) {
  *this = RiffChunkWalk{};
  if (file == nullptr || !file->IsOpen()) return pf::E_FAIL;
  const uint64_t fileSize = file->GetSize();
  if (offset > fileSize || fileSize - offset < kRiffHeaderBytes) return pf::E_FAIL;
  uint8_t riff[kRiffHeaderBytes];
  if (file->Read(riff, kRiffHeaderBytes, offset, nullptr) != kStrFileOk) return pf::E_FAIL;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, form, 4) != 0) return pf::E_UNSUPPORTED_TYPE;
  const uint32_t riffSize = ReadRiffWord(riff + 4);
  if (riffSize <= 4) return pf::E_FAIL;
  file_ = file;
  offset_ = offset;
  fileSize_ = fileSize;
  at_ = kRiffHeaderBytes;
  // The stored size leaves out its own 8-byte tag and size: 36 puts the end at 44.
  end_ = uint64_t{riffSize} + 8;
  return pf::S_OK;
}

bool RiffChunkWalk::Next(RiffChunk* chunk) {
  if (file_ == nullptr || failed_ || at_ + kChunkHeaderBytes > end_) return false;
  uint8_t header[kChunkHeaderBytes];
  if (offset_ + at_ > fileSize_ || fileSize_ - offset_ - at_ < kChunkHeaderBytes ||
      file_->Read(header, kChunkHeaderBytes, offset_ + at_, nullptr) != kStrFileOk) {
    failed_ = true;
    return false;
  }
  std::memcpy(chunk->id, header, 4);
  chunk->bytes = ReadRiffWord(header + 4);
  const uint64_t body = at_ + kChunkHeaderBytes;
  chunk->body = offset_ + body;
  // The subtraction runs only once the body is known to start inside the file, so it cannot wrap.
  chunk->inside = chunk->body <= fileSize_ && chunk->bytes <= fileSize_ - chunk->body;
  // Chunks are padded to an even size.
  at_ = body + chunk->bytes + (chunk->bytes & 1u);
  return true;
}

}  // namespace hxsl
