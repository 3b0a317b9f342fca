// The WAV stream reader on outside bytes: the RIFF walk, the format and
// sampler loop checks, then the stream read from memory and through the
// ring with its decode thread.
//
// Input: a RIFF "WAVE" file.

#include "fuzz/support/stream_reader_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  fuzzstream::PlayBothModes<hxsl::CHxslWavStrReader>(data, size);
  return 0;
}
