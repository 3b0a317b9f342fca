// The table sets the text getters read, loaded from the archive as start-up
// and the screens load them: the nine text tables of file 4, the message
// attributes (file 5), the message table (file 6), the first indexed
// message table and the first officer line table; then every getter family
// over every id.
//
// Input parts: files 4, 5, 6, 24,693 and 25,813 (a missing part leaves its
// file out of the archive).

#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"

namespace {

constexpr int32_t kFiles[] = {kTextTableFileId, kMessageAttributeFileId, kMessageTextFileId,
                              kIndexedMessageFirstFileId, kOfficerLineFirstFileId};
// Past the highest message id any getter maps.
constexpr int32_t kMessageIdEnd = 30600;

uint32_t Length(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

void ReadEveryText() {
  volatile uint32_t sink = Length(GetSingleTextA()) + Length(GetSingleTextB());
  for (int32_t n = -1; n <= 512; ++n) {
    sink = sink + Length(GetShortTextA(n)) + Length(GetShortTextB(n)) + Length(GetShortTextC(n)) +
           Length(GetListText(n)) + Length(GetSettingsText(n));
  }
  for (int32_t n = -1; n <= kSystemTextRows; ++n) sink = sink + Length(GetSystemText(n));
  for (int32_t n = -1; n <= kMainTextRows; ++n) sink = sink + Length(GetMainText(n));
  SetCurrentLineTable(0);
  for (int32_t id = -1; id <= kMessageIdEnd; ++id) {
    sink = sink + Length(GetMessageText(id)) + static_cast<uint32_t>(GetMessageVoiceId(id)) +
           static_cast<uint32_t>(GetMessageKind(id)) + static_cast<uint32_t>(GetTextId(id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  fuzz::HeapCheck heap;
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  for (size_t i = 0; i < parts.size() && i < std::size(kFiles); ++i) {
    archive.AddStored(kFiles[i], parts[i].data, parts[i].size);
  }
  if (!fuzz::MountArchive(archive)) return 0;

  InitTextTables();
  LoadTextTables();
  MessageTextStore* texts = CreateMessageTextStore();
  MessageAttributeStore* attributes = CreateMessageAttributeStore();
  LoadMessageTexts(texts);
  LoadMessageAttributes(attributes);
  LoadIndexedMessageTable(texts, 0);
  LoadOfficerLineTable(texts, 0);
  ReadEveryText();

  ReleaseMessageTextStore();
  ReleaseMessageAttributeStore();
  UnloadTextTables();
  return 0;
}
