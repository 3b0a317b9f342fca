#pragma once
// StageDynamicBuffers: the vertex buffers a stage object rewrites every
// frame, kept in pages so that the page being drawn is never the one being
// written. BeginWrite locks the write page's buffers and hands out their
// bytes; EndWrite unlocks them, makes that page the one to draw and moves
// writing on to the next page (back to 0 after the last).
//
// The owner allocates (lastPage + 1) * entriesPerPage entries, page-major
// (page p's entries start at p * entriesPerPage), and sets the fields
// below; a page index outside 0..lastPage is refused, never followed.

#include <cstdint>

namespace hxgl {
class CDX9VertexStream;
}  // namespace hxgl

struct StageDynamicBufferEntry {
  hxgl::CDX9VertexStream* stream;  // null: the entry has no buffer
  void* data;                      // the locked bytes while writing
};

class StageDynamicBuffers {
 public:
  // False, with nothing locked, unless the set is enabled, its lock word
  // is clear, it is not writing already and its write page is valid. An
  // entry without a buffer (or a buffer that cannot be locked) gets a null
  // data pointer.
  bool BeginWrite();
  // False, with nothing changed, unless the set is enabled and writing.
  bool EndWrite();

  StageDynamicBufferEntry* Entry(int32_t page, int32_t i) const;

  int32_t enabled = 0;
  int32_t lockWord = 0;  // non-zero: the drawing side holds the pages
  uint8_t writing = 0;
  int32_t entriesPerPage = 0;
  int32_t writePage = 0;
  int32_t drawPage = 0;
  int32_t lastPage = 0;
  StageDynamicBufferEntry* entries = nullptr;

 private:
  bool ValidPage(int32_t page) const;
};
