// The xWMA stream reader on outside bytes: the RIFF walk, the format and
// the packet table's checks, then the packets read from memory and through
// the ring with its decode thread.
//
// Input: a RIFF "XWMA" file.

#include "fuzz/support/stream_reader_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  fuzzstream::PlayBothModes<hxsl::CHxslWmaStrReader>(data, size);
  return 0;
}
