#pragma once
// DictionaryDataWriter: builds the bytes of the dictionary data file (the
// encyclopaedia's texts and links) for test fixtures and fuzz seeds.
//
//   datawriters::DictionaryDataWriter writer;      // every entry, defaults
//   writer.Entry(1, 7).name = "\xa4\x40*";          // character 7's name
//   writer.Entry(1, 7).links = {{2, 3}};             // a link to war 3
//   std::vector<uint8_t> image = writer.Build();
//
// Layout written: five u32 section offsets, then each section 16-aligned:
// 16 header bytes, the fixed number of entries, the link blocks (each the
// section's block size, 4-aligned) and the texts, each NUL-terminated.
// An entry's offsets count from its section's start. A link list is closed
// by an end link (kind 5) unless `closeLinks` is cleared.
//
// Defaults: story page i falls in category i * 14 / 145 (runs of 10 or 11
// pages, 0..13 ascending), its character index 255 (none); texts are short
// ASCII names of the entry. Broken files are made by overriding a section
// offset, an entry's raw offsets, or by shortening the result.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct DictLinkSpec {
  uint16_t kind;
  uint16_t value;
};

struct DictEntrySpec {
  std::vector<DictLinkSpec> links;
  bool closeLinks = true;
  // Fields behind the links, by byte offset in the block.
  std::map<uint32_t, uint32_t> fields32;
  std::map<uint32_t, uint16_t> fields16;
  // Story pages: name is the title and second the page text; tables have
  // only a name.
  std::string name;
  std::string second;
  std::string description;
  int32_t value = 0;
  // Raw offsets written in place of the computed ones (block, then texts
  // in entry order).
  std::map<uint32_t, uint32_t> rawFields;
};

class DictionaryDataWriter {
 public:
  static constexpr uint32_t kSections = 5;

  DictionaryDataWriter();

  static uint32_t EntryCount(uint32_t section);
  static uint32_t EntrySize(uint32_t section);
  static uint32_t LinkAreaBytes(uint32_t section);
  static uint32_t BlockBytes(uint32_t section);

  DictEntrySpec& Entry(uint32_t section, uint32_t index) { return entries_[section].at(index); }
  DictionaryDataWriter& SetSectionOffset(uint32_t section, uint32_t offset) {
    sectionOverride_[section] = offset;
    return *this;
  }

  std::vector<uint8_t> Build() const;
  // Where Build puts a section (before any override).
  uint32_t SectionOffset(uint32_t section) const;

 private:
  std::vector<uint8_t> BuildSection(uint32_t section) const;

  std::vector<DictEntrySpec> entries_[kSections];
  std::optional<uint32_t> sectionOverride_[kSections];
};

}  // namespace datawriters
