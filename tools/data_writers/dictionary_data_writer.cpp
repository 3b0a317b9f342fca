/*
 * Serialises five sections of entries into one image, working out the offsets as the bytes are
 * laid down. The constructor fills a fixed number of default entries per section, callers edit
 * them, and Build appends what BuildSection returns for each section at a 16-byte boundary,
 * recording its position in the file header. SectionOffset repeats that layout arithmetic without
 * the overrides. Text and block offsets count from the section's own start, so a section's bytes
 * do not depend on where it lands.
 */
#include "tools/data_writers/dictionary_data_writer.h"

#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

constexpr uint32_t kEntryCounts[DictionaryDataWriter::kSections] = {145, 815, 55, 55, 228};
constexpr uint32_t kEntrySizes[DictionaryDataWriter::kSections] = {16, 20, 20, 20, 12};
constexpr uint32_t kLinkAreas[DictionaryDataWriter::kSections] = {80, 80, 80, 80, 40};
constexpr uint32_t kBlockSizes[DictionaryDataWriter::kSections] = {100, 100, 92, 84, 44};
constexpr uint32_t kFileHeaderBytes = 20;
constexpr uint32_t kSectionHeaderBytes = 16;
constexpr uint32_t kStoryCategories = 14;
constexpr uint32_t kStoryCategoryField = 80;
constexpr uint32_t kStoryCharaField = 88;

void PadTo(std::vector<uint8_t>* out, uint32_t alignment) {
  while (out->size() % alignment != 0) out->push_back(0);
}

}  // namespace

DictionaryDataWriter::DictionaryDataWriter() {
  for (uint32_t section = 0; section < kSections; ++section) {
    entries_[section].resize(kEntryCounts[section]);
    for (uint32_t i = 0; i < kEntryCounts[section]; ++i) {
      DictEntrySpec& entry = entries_[section][i];
      entry.name = "s" + std::to_string(section) + "e" + std::to_string(i);
      entry.second = "second";
      // Entries of sections 0 and 4 are too small to hold an offset for this text, so it stays
      // empty there.
      if (section != 0 && section != 4) entry.description = "text";
      if (section == 0) {
        // Integer division makes the runs: page 10 gives 140 / 145 = 0, page 11 gives 154 / 145 =
        // 1, and page 144 gives 2016 / 145 = 13.
        entry.fields32[kStoryCategoryField] = i * kStoryCategories / kEntryCounts[0];
        entry.fields32[kStoryCharaField] = 255;
      }
    }
  }
}

uint32_t DictionaryDataWriter::EntryCount(uint32_t section) { return kEntryCounts[section]; }
uint32_t DictionaryDataWriter::EntrySize(uint32_t section) { return kEntrySizes[section]; }
uint32_t DictionaryDataWriter::LinkAreaBytes(uint32_t section) { return kLinkAreas[section]; }
uint32_t DictionaryDataWriter::BlockBytes(uint32_t section) { return kBlockSizes[section]; }

std::vector<uint8_t> DictionaryDataWriter::BuildSection(uint32_t section) const {
  const std::vector<DictEntrySpec>& entries = entries_[section];
  const uint32_t entryBytes = kEntrySizes[section];
  // The last word of an entry is its value, the others are offsets: 20 bytes give 4 (block and
  // three texts), 16 give 3, 12 give 2 (block and name).
  const uint32_t pointerFields = entryBytes / 4 - 1;
  std::vector<uint8_t> out(kSectionHeaderBytes + entries.size() * entryBytes, 0);
  PadTo(&out, 4);
  // Link blocks first, then the texts, each entry's offsets patched in.
  std::vector<uint32_t> blockAt(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictEntrySpec& entry = entries[i];
    // The end link takes a slot too: an 80-byte area has 20, so 19 links fit when the list is
    // closed.
    if (entry.links.size() + (entry.closeLinks ? 1 : 0) > kLinkAreas[section] / 4) {
      throw std::invalid_argument("too many links for the section's link area");
    }
    blockAt[i] = static_cast<uint32_t>(out.size());
    std::vector<uint8_t> block(kBlockSizes[section], 0);
    size_t at = 0;
    for (const DictLinkSpec& link : entry.links) {
      PutLe(&block, at, link.kind, 2);
      PutLe(&block, at + 2, link.value, 2);
      at += 4;
    }
    if (entry.closeLinks) {
      PutLe(&block, at, 5, 2);
    } else {
      // Fill the rest of the link area with non-end links.
      for (; at < kLinkAreas[section]; at += 4) PutLe(&block, at, 1, 2);
    }
    // Written after the links, so a field whose offset lies in the link area replaces link bytes;
    // the 16-bit fields follow and win over the 32-bit ones where they overlap.
    for (const auto& [offset, value] : entry.fields32) {
      if (offset + 4 > block.size()) throw std::invalid_argument("field outside the link block");
      PutLe(&block, offset, value, 4);
    }
    for (const auto& [offset, value] : entry.fields16) {
      if (offset + 2 > block.size()) throw std::invalid_argument("field outside the link block");
      PutLe(&block, offset, value, 2);
    }
    out.insert(out.end(), block.begin(), block.end());
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictEntrySpec& entry = entries[i];
    const size_t base = kSectionHeaderBytes + i * entryBytes;
    const std::string* texts[3] = {&entry.name, &entry.second, &entry.description};
    PutLe(&out, base, blockAt[i], 4);
    for (uint32_t field = 1; field < pointerFields; ++field) {
      // The size before the append is where this text will start, so the offset must be stored
      // before the insert.
      PutLe(&out, base + field * 4, out.size(), 4);
      const std::string& text = *texts[field - 1];
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    }
    PutLe(&out, base + pointerFields * 4, static_cast<uint32_t>(entry.value), 4);
    // Applied last so that they replace the computed offsets; key 0 is the block and 1 upwards the
    // texts. The blocks and texts themselves stay in place.
    for (const auto& [field, value] : entry.rawFields) {
      if (field >= pointerFields) throw std::invalid_argument("raw field is not an offset field");
      PutLe(&out, base + field * 4, value, 4);
    }
  }
  return out;
}

// Rebuilds each earlier section to learn its size, so the rounding here has to match the padding
// in Build.
uint32_t DictionaryDataWriter::SectionOffset(uint32_t section) const {
  uint32_t at = 32;  // the header, padded to 16
  for (uint32_t s = 0; s < section; ++s) {
    at += static_cast<uint32_t>(BuildSection(s).size());
    at = (at + 15) & ~15u;
  }
  return at;
}

std::vector<uint8_t> DictionaryDataWriter::Build() const {
  std::vector<uint8_t> out(kFileHeaderBytes, 0);
  for (uint32_t section = 0; section < kSections; ++section) {
    PadTo(&out, 16);
    const uint32_t at = static_cast<uint32_t>(out.size());
    // An override changes only the stored offset; the section's bytes still go to the computed
    // position.
    PutLe(&out, section * 4, sectionOverride_[section].value_or(at), 4);
    const std::vector<uint8_t> bytes = BuildSection(section);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace datawriters
