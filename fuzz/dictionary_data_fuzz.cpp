// The dictionary data file as the dictionary screens meet it: checked and
// resolved, then every entry's texts walked to their ends, every link list
// counted and its links read, every field behind the links read, the
// story category counts summed and the plain copies made.
//
// Input: the file.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/modes/dictionary/dictionary_data.h"

namespace {

uint32_t Walk(const DictEntry& entry) {
  uint32_t sum = static_cast<uint32_t>(std::strlen(entry.name) + std::strlen(entry.second) +
                                       std::strlen(entry.description));
  const int32_t links = CountDictLinks(entry.linkBlock);
  for (int32_t i = 0; i < links; ++i) {
    uint16_t kind;
    uint16_t value;
    std::memcpy(&kind, entry.linkBlock + i * 4, 2);
    std::memcpy(&value, entry.linkBlock + i * 4 + 2, 2);
    sum += kind + value;
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  std::vector<uint8_t> image(data, data + size);
  auto dictionary = std::make_unique<DictionaryData>();
  volatile uint32_t sink = 0;
  if (ParseDictionaryImage(dictionary.get(), image.data(), static_cast<uint32_t>(image.size()))) {
    const DictEntry* sections[DICT_SECTION_COUNT] = {dictionary->stories, dictionary->charas, dictionary->wars,
                                                     dictionary->words, dictionary->tables};
    for (int32_t section = 0; section < DICT_SECTION_COUNT; ++section) {
      for (int32_t i = 0; i < DictSectionEntryCount(section); ++i) {
        const DictEntry& entry = sections[section][i];
        sink = sink + Walk(entry);
        for (uint32_t at = DictLinkAreaBytes(section); at + 4 <= DictLinkBlockBytes(section); at += 4) {
          sink = sink + static_cast<uint32_t>(GetDictLinkField(entry.linkBlock, at));
        }
        char plain[1024];
        CopyDictTextPlain(entry.description, plain, sizeof(plain));
        CopyDictTextPlain(entry.name, plain, 32);
        sink = sink + static_cast<uint32_t>(std::strlen(plain));
      }
    }
    int32_t pages = 0;
    for (int32_t count : dictionary->categoryCounts) pages += count;
    if (pages != kDictStoryEntryCount) __builtin_trap();
    for (int32_t i = 0; i < kDictCharaEntryCount; ++i) {
      sink = sink + static_cast<uint32_t>(GetDictionaryListContext().entries[i].linkBlock->personId);
    }
  }
  GetDictionaryListContext() = DictionaryListContext{};
  (void)sink;
  return 0;
}
