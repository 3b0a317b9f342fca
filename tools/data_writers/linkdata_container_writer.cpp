// LinkDataContainerWriter.

#include "tools/data_writers/linkdata_container_writer.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace datawriters {

// The kind can't change later; HasCountWord, EntryWords and PutWord all derive the table's shape
// and byte order from it.
LinkDataContainerWriter::LinkDataContainerWriter(uint32_t kind) : kind_(kind) {
  if (kind > 5) throw std::invalid_argument("container kind must be 0..5");
}

LinkDataContainerWriter& LinkDataContainerWriter::Add(std::vector<uint8_t> bytes) {
  subFiles_.push_back(std::move(bytes));
  return *this;
}

LinkDataContainerWriter& LinkDataContainerWriter::Add(std::initializer_list<uint8_t> bytes) {
  return Add(std::vector<uint8_t>(bytes));
}

LinkDataContainerWriter& LinkDataContainerWriter::Add(std::string_view bytes) {
  return Add(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

LinkDataContainerWriter& LinkDataContainerWriter::SetAlignment(uint32_t alignment) {
  if (alignment == 0) throw std::invalid_argument("alignment must be at least 1");
  alignment_ = alignment;
  return *this;
}

// Only the written word changes: the table's size and the sub-file positions still follow the real
// number of sub-files.
LinkDataContainerWriter& LinkDataContainerWriter::SetCount(uint32_t count) {
  if (!HasCountWord()) throw std::invalid_argument("kinds 2 and 5 have no count word");
  count_ = count;
  return *this;
}

// The sub-file must have been added already. The override replaces the table word only; the bytes
// stay where Layout puts them.
LinkDataContainerWriter& LinkDataContainerWriter::SetOffset(uint32_t index, uint32_t offset) {
  CheckEntry(index);
  offsets_[index] = offset;
  return *this;
}

LinkDataContainerWriter& LinkDataContainerWriter::SetSize(uint32_t index, uint32_t size) {
  CheckEntry(index);
  if (EntryWords() != 2) throw std::invalid_argument("kinds 1 and 4 have no size words");
  sizes_[index] = size;
  return *this;
}

bool LinkDataContainerWriter::HasCountWord() const { return kind_ != 2 && kind_ != 5; }

uint32_t LinkDataContainerWriter::EntryWords() const {
  return (kind_ == 1 || kind_ == 4) ? 1 : 2;
}

// Three sub-files give 4 + 3 * 8 = 28 bytes in kind 0, 4 + 3 * 4 = 16 in kind 1 and 24 in kind 2.
uint32_t LinkDataContainerWriter::TableSize() const {
  return (HasCountWord() ? 4 : 0) + SubFileCount() * EntryWords() * 4;
}

// This is the computed offset, even where SetOffset has replaced the table word.
uint32_t LinkDataContainerWriter::Offset(uint32_t index) const {
  CheckEntry(index);
  return Layout()[index];
}

// Computed afresh on each call, because every added sub-file lengthens the table and may shift all
// the others. In kind 0 with alignment 16, sub-files of 4, 8 and 2 bytes follow a 28-byte table at
// 32, 48 and 64.
std::vector<uint32_t> LinkDataContainerWriter::Layout() const {
  std::vector<uint32_t> offsets;
  // Kept in 64 bits so that the check below sees a start beyond 4 GiB instead of a wrapped value.
  uint64_t at = TableSize();
  for (const std::vector<uint8_t>& subFile : subFiles_) {
    at = (at + alignment_ - 1) / alignment_ * alignment_;
    if (at > UINT32_MAX) throw std::invalid_argument("container larger than 4 GiB");
    offsets.push_back(static_cast<uint32_t>(at));
    at += subFile.size();
  }
  return offsets;
}

uint32_t LinkDataContainerWriter::Size(uint32_t index) const {
  CheckEntry(index);
  return static_cast<uint32_t>(subFiles_[index].size());
}

void LinkDataContainerWriter::CheckEntry(uint32_t index) const {
  if (index >= SubFileCount()) throw std::invalid_argument("no such sub-file");
}

// On a little-endian host the swap yields big-endian bytes: 28 becomes 00 00 00 1C in kinds 3 to
// 5. The memcpy puts no alignment demand on `at`.
void LinkDataContainerWriter::PutWord(std::vector<uint8_t>* out, uint32_t at,
                                      uint32_t word) const {
  if (kind_ >= 3) word = __builtin_bswap32(word);
  std::memcpy(out->data() + at, &word, sizeof(word));
}

// The one place where overrides are applied; a word without one takes its value from the sub-files
// and Layout.
std::vector<uint8_t> LinkDataContainerWriter::BuildTable() const {
  std::vector<uint8_t> out(TableSize(), 0);
  const std::vector<uint32_t> layout = Layout();
  uint32_t at = 0;
  if (HasCountWord()) {
    PutWord(&out, 0, count_.value_or(SubFileCount()));
    at = 4;
  }
  for (uint32_t i = 0; i < SubFileCount(); ++i) {
    const auto offset = offsets_.find(i);
    PutWord(&out, at, offset != offsets_.end() ? offset->second : layout[i]);
    at += 4;
    if (EntryWords() == 2) {
      const auto size = sizes_.find(i);
      PutWord(&out, at, size != sizes_.end() ? size->second : Size(i));
      at += 4;
    }
  }
  return out;
}

std::vector<uint8_t> LinkDataContainerWriter::Build() const {
  std::vector<uint8_t> out = BuildTable();
  const std::vector<uint32_t> layout = Layout();
  for (uint32_t i = 0; i < SubFileCount(); ++i) {
    // Fills the gap before the sub-file with zeros. Layout's offsets never fall below the bytes
    // written so far, so this can't cut anything off. Using overridden offsets here would break
    // that.
    out.resize(layout[i], 0);
    out.insert(out.end(), subFiles_[i].begin(), subFiles_[i].end());
  }
  return out;
}

}  // namespace datawriters
