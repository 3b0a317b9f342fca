#pragma once
// LinkDataContainerWriter: builds the exact bytes of a container file of
// any of the six kinds (test fixtures, tools).
//
//   datawriters::LinkDataContainerWriter writer(0);
//   writer.Add({1, 2, 3, 4}).Add("eight by").Add({9, 9});
//   std::vector<uint8_t> image = writer.Build();
//   // count 3, entries (28, 4), (32, 8), (40, 2), 42 bytes in all
//
// Layout written: the count word (kinds 0, 1, 3, 4), one entry per sub-file
// (offset and size in kinds 0, 2, 3, 5; offset only in kinds 1 and 4), then
// the sub-files in the order added, each starting at the next multiple of
// the alignment (1 unless set; padding bytes are 0). Kinds 3, 4 and 5 store
// every table word big-endian; sub-file bytes are copied as given.
//
// Broken images: the count and any entry word can be overridden after the
// layout is computed; a truncated image is made by shortening the result.
// BuildTable() gives the count word and table alone.
//
// Misuse (a kind above 5, alignment 0, an override of an entry that does
// not exist, a count override on a kind without a count word) throws
// std::invalid_argument: a wrong call is a bug in the fixture or tool that
// makes it, never a fault of outside data.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace datawriters {

class LinkDataContainerWriter {
 public:
  explicit LinkDataContainerWriter(uint32_t kind);

  LinkDataContainerWriter& Add(std::vector<uint8_t> bytes);
  LinkDataContainerWriter& Add(std::initializer_list<uint8_t> bytes);
  LinkDataContainerWriter& Add(std::string_view bytes);  // without a terminator
  LinkDataContainerWriter& SetAlignment(uint32_t alignment);

  // Overrides of the words the writer would compute.
  LinkDataContainerWriter& SetCount(uint32_t count);
  LinkDataContainerWriter& SetOffset(uint32_t index, uint32_t offset);
  LinkDataContainerWriter& SetSize(uint32_t index, uint32_t size);  // kinds 0, 2, 3, 5

  // What the writer computes.
  bool HasCountWord() const;
  uint32_t EntryWords() const;
  uint32_t TableSize() const;                 // count word and entries, in bytes
  uint32_t Offset(uint32_t index) const;      // where sub-file `index` lands
  uint32_t Size(uint32_t index) const;        // its byte count
  uint32_t SubFileCount() const { return static_cast<uint32_t>(subFiles_.size()); }

  std::vector<uint8_t> Build() const;
  std::vector<uint8_t> BuildTable() const;

 private:
  void CheckEntry(uint32_t index) const;
  std::vector<uint32_t> Layout() const;  // offset of every sub-file
  void PutWord(std::vector<uint8_t>* out, uint32_t at, uint32_t word) const;

  uint32_t kind_;
  uint32_t alignment_ = 1;
  std::vector<std::vector<uint8_t>> subFiles_;
  std::optional<uint32_t> count_;
  std::map<uint32_t, uint32_t> offsets_;
  std::map<uint32_t, uint32_t> sizes_;
};

}  // namespace datawriters
