// The Ogg Vorbis stream reader on outside bytes: the container header (or
// plain Ogg with its loop comment), the decoder's set-up, then the stream
// decoded from memory and through the ring with its decode thread.
//
// Input: a "QOVS" container or a plain Ogg Vorbis stream.

#include "fuzz/support/stream_reader_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fuzzstream::PlayBothModes<hxsl::CHxslVorbisStrReader>(data, size);
  return 0;
}
