/*
 * Decodes the realm-event data files from byte images into arrays of records. A table is opened as
 * an archive, a small function for each row type pulls the fields in file order, and ReadRow
 * decides whether the row is kept. Reading stops at the first row that is cut short, and rows not
 * reached keep their contents, so the arrays should hold their empty values beforehand. The table
 * file is also loaded from the archive here, and its value rows are memory the table must give
 * back; the other readers work on images or containers supplied by the caller.
 */
#include "game/event/realm/realm_event_files.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/container_table.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"

namespace {

// Reads a row into `row` by the serialiser `read`; the row is stored only
// when the archive did not run out.
template <typename Row, typename Read>
bool ReadRow(CArchive* archive, Row* row, Read read) {
  // Starting from the present row lets fields that the serialiser does not touch, such as a
  // choice's spare byte and text pointers, survive the store. A row cut short changes nothing,
  // because only the copy was written.
  Row copy = *row;
  read(archive, &copy);
  if (archive->HasFailed()) return false;
  *row = copy;
  return true;
}

// Reads up to `count` rows of sub-file `index`; the number stored.
template <typename Row, typename Read>
int32_t ReadRows(const LinkDataContainer& container, uint32_t index, Row* rows, int32_t count, Read read) {
  CArchive archive;
  // A table that cannot be opened gives 0, just like one without rows; callers detect either by
  // comparing the result with the number they wanted.
  if (!OpenContainerTable(container, index, &archive)) return 0;
  int32_t done = 0;
  while (done < count && ReadRow(&archive, &rows[done], read)) ++done;
  return done;
}

bool AttachFile(const uint8_t* file, uint32_t size, LinkDataContainer* container) {
  // The record only reads the buffer it describes; it does not own it.
  return file != nullptr && container->Attach(0, const_cast<uint8_t*>(file), size);
}

// The row count of sub-file `index` when it is a sound XL table; -1 when not.
int32_t TableRowCount(const LinkDataContainer& container, uint32_t index) {
  uint32_t offset = 0;
  uint32_t length = 0;
  if (!container.GetSubFileRange(index, &offset, &length)) return -1;
  CXLSBinary table;
  const bool sound = table.Attach(static_cast<const uint8_t*>(container.GetBuffer()) + offset, length);
  // The -1 keeps an unsound table apart from a sound one with 0 rows: ReadRealmEventTableImage
  // accepts the second as complete and reports the first as a failure.
  const int32_t rows = sound ? static_cast<int32_t>(table.GetRowCount()) : -1;
  table.Detach();
  return rows;
}

// Returns the word as signed, so file bytes of 0xFFFF become -1 when widened to an int32_t field
// and -1.0 when cast to float.
int16_t S16(CArchive* archive) {
  int16_t value = 0;
  archive->SerializeU16(&value);
  return value;
}

void ReadSceneEntry(CArchive* a, RealmEventSceneEntry* e) {
  e->leading = S16(a);
  e->slot = S16(a);
  e->castSet = S16(a);
  e->timeA = static_cast<float>(S16(a));
  e->timeB = static_cast<float>(S16(a));
  e->music = S16(a);
  e->trailing = S16(a);
}

void ReadValueRow(CArchive* a, RealmEventValueRow* row) {
  for (int32_t& value : row->values) value = S16(a);
}

void ReadCameraAnchor(CArchive* a, RealmEventCameraAnchor* anchor) {
  a->SerializeDwordArray(anchor->values, 12);
  a->SerializeU16Array(anchor->words, 4);
}

void ReadChoiceHead(CArchive* a, EventChoiceEntry* choice) {
  a->SerializeU16(&choice->first);
  a->SerializeByte(&choice->kind);
}

void ReadCastSet(CArchive* a, EventCastSetHeader* header) { a->SerializeU16Array(header->words, 16); }

// The flag is a single byte between words, so a file row has 2 + 2 + 1 + 8 = 13 bytes against 14
// in memory. The fields therefore have to be read one at a time.
void ReadTalk(CArchive* a, EventTalkEntry* talk) {
  a->SerializeU16(&talk->text);
  a->SerializeU16(&talk->speaker);
  uint8_t flag = 0;
  a->SerializeByte(&flag);
  talk->flag = flag != 0 ? 1 : 0;
  a->SerializeU16(&talk->next);
  a->SerializeU16(&talk->look);
  a->SerializeU16(&talk->listener);
  a->SerializeU16(&talk->delay);
}

void ReadMove(CArchive* a, EventMoveEntry* move) {
  a->SerializeDword(&move->x);
  a->SerializeDword(&move->z);
  // The pointer list sets the order in which words leave the archive. All are 16 bits wide, so a
  // swapped pair would still read without failure but land in the wrong fields.
  int16_t* words[] = {&move->reserved, &move->target, &move->snap, &move->motion,
                      &move->facing, &move->moveType, &move->look, &move->delay};
  for (int16_t* word : words) a->SerializeU16(word);
}

void ReadCamera(CArchive* a, EventCameraEntry* camera) {
  int16_t* words[] = {&camera->entry, &camera->point, &camera->startAnchor, &camera->endAnchor,
                      &camera->duration, &camera->kind, &camera->delay, &camera->group};
  for (int16_t* word : words) a->SerializeU16(word);
}

// One file row feeds two arrays. Joining the halves here makes ReadRow accept or reject them
// together, so a step never gets its entry without its link.
struct StepRow {
  EventStepEntry step;
  EventStepLink link;
};

void ReadStep(CArchive* a, StepRow* row) {
  a->SerializeU16(&row->step.key);
  a->SerializeU16(&row->step.talk);
  a->SerializeU16(&row->step.move);
  a->SerializeU16(&row->step.camera);
  // The link's words come in the order 0, 3, 4, 5, 1, 2.
  int16_t* words[] = {&row->link.reserved, &row->link.next, &row->link.answer1,
                      &row->link.answer2, &row->link.duration, &row->link.branch};
  for (int16_t* word : words) a->SerializeU16(word);
}

void ReadCastSource(CArchive* a, EventCastSource* source) {
  a->SerializeDword(&source->x);
  a->SerializeDword(&source->z);
  int16_t* words[] = {&source->castId, &source->officerRow, &source->substitute, &source->talk,
                      &source->facing, &source->motionSet, &source->motion, &source->reserved,
                      &source->order, &source->costume, &source->group};
  for (int16_t* word : words) a->SerializeU16(word);
  // Not part of the file row, which ends with group after 8 + 22 = 30 bytes; this word fills the
  // struct's remaining two.
  source->resolvedRow = source->officerRow;
}

// The file form of a prop, separate from EventPropEntry because the coordinates and the facing are
// converted only once the row is known to be whole.
struct PropRow {
  int32_t x;
  int32_t z;
  uint16_t words[5];
};

void ReadProp(CArchive* a, PropRow* row) {
  a->SerializeDword(&row->x);
  a->SerializeDword(&row->z);
  a->SerializeU16Array(row->words, 5);
}

}  // namespace

// ------------------------------------------------------------------ table file
RealmEventTable::RealmEventTable() { InitRealmEventTable(this); }

void InitRealmEventTable(RealmEventTable* table) {
  if (table == nullptr) return;
  table->allocator = nullptr;
  for (RealmEventSceneEntry& scene : table->scenes) scene = RealmEventSceneEntry{-1, -1, -1, 0.0f, 0.0f, -1, -1};
  table->valueRowCount = 0;
  table->valueRows = nullptr;
}

void ReleaseRealmEventValueRows(RealmEventTable* table) {
  if (table == nullptr) return;
  // The rows go back to whichever allocator the table names now, so that pointer must not be
  // exchanged while rows are held.
  if (table->valueRows != nullptr && table->allocator != nullptr) table->allocator->Free(table->valueRows);
  table->valueRows = nullptr;
  table->valueRowCount = 0;
}

bool ReadRealmEventTableImage(const uint8_t* file, uint32_t size, RealmEventTable* table) {
  if (table == nullptr) return false;
  // Done before anything can fail: after an early return the table has no value rows, rather than
  // those of an earlier file.
  ReleaseRealmEventValueRows(table);
  LinkDataContainer container;
  if (!AttachFile(file, size, &container)) return false;

  bool complete = true;
  // Only the first 256 rows have a place.
  const int32_t sceneRows = TableRowCount(container, 0);
  if (sceneRows >= 0) {
    // Completeness is measured against the table's own row count, capped at 256. A table of 300
    // rows is complete after 256; one of 100 is complete after 100 and leaves the other 156
    // entries alone.
    const int32_t wanted = sceneRows < kRealmEventSceneCount ? sceneRows : kRealmEventSceneCount;
    complete &= ReadRows(container, 0, table->scenes, wanted, ReadSceneEntry) == wanted;
  } else {
    complete = false;
  }

  const int32_t valueRows = TableRowCount(container, 1);
  // Scene entries stored above stay in place even when this returns false.
  if (valueRows < 0 || table->allocator == nullptr) return false;
  // A table without value rows asks for no block: the pointer stays null, the count 0, and the
  // result is not spoiled.
  if (valueRows > 0) {
    void* block = table->allocator->AllocAligned(static_cast<uint32_t>(valueRows) * sizeof(RealmEventValueRow), 16,
                                                 kGameWorkTag);
    if (block == nullptr) return false;
    table->valueRows = static_cast<RealmEventValueRow*>(block);
    // The block needs defined contents first, because ReadRow begins by copying the row it is
    // about to replace.
    for (int32_t r = 0; r < valueRows; ++r) table->valueRows[r] = RealmEventValueRow{};
    // The count covers rows actually stored, not the block's room: if 10 are announced and 7 are
    // whole, it is 7 and the function returns false.
    table->valueRowCount = ReadRows(container, 1, table->valueRows, valueRows, ReadValueRow);
    complete &= table->valueRowCount == valueRows;
  }
  return complete;
}

bool ReadRealmEventTables(RealmEventTable* table) {
  if (table == nullptr || table->allocator == nullptr) return false;
  const uint32_t size = GetLinkDataFileSize(kRealmEventTableFile);
  if (size == 0) return false;
  // The value rows are taken from the same allocator while this block is still held, so there must
  // be room for both at once. The table keeps no pointer into the block, which is why it can be
  // freed right after reading, whether or not the load worked.
  void* block = table->allocator->AllocAligned(size, 16, kGameWorkTag);
  if (block == nullptr) return false;
  bool read = false;
  if (LoadLinkDataFile(kRealmEventTableFile, block, 0, 0) != nullptr) {
    read = ReadRealmEventTableImage(static_cast<const uint8_t*>(block), size, table);
  }
  table->allocator->Free(block);
  return read;
}

// --------------------------------------------------------- camera anchor file
void ClearRealmEventCameraAnchors(RealmEventCameraAnchor (&anchors)[kRealmEventCameraAnchorCount]) {
  for (RealmEventCameraAnchor& anchor : anchors) {
    for (int32_t& value : anchor.values) value = -1;
    // The unsigned form of -1 in 16 bits.
    for (uint16_t& word : anchor.words) word = 0xFFFF;
  }
}

bool ReadRealmEventCameraImage(const uint8_t* file, uint32_t size,
                           RealmEventCameraAnchor (&anchors)[kRealmEventCameraAnchorCount]) {
  CArchive archive;
  if (file == nullptr || !OpenTableRows(file, size, &archive)) return false;
  int32_t done = 0;
  while (done < kRealmEventCameraAnchorCount && ReadRow(&archive, &anchors[done], ReadCameraAnchor)) ++done;
  // Unlike the scene table, this one must supply every row: a file of 200 fills the first 200
  // anchors and returns false.
  return done == kRealmEventCameraAnchorCount;
}

// ---------------------------------------------------------------- choice file
void ClearEventChoices(EventChoiceEntry (&choices)[kEventChoiceCount]) {
  // Kind 255 is none of the window modes 0 to 2, so an unfilled entry can be told from one of mode
  // 0.
  for (EventChoiceEntry& choice : choices) choice = EventChoiceEntry{-1, 255, 0, {}};
}

bool ReadRealmEventChoiceImage(const uint8_t* file, uint32_t size, EventChoiceEntry (&choices)[kEventChoiceCount]) {
  LinkDataContainer container;
  if (!AttachFile(file, size, &container)) return false;
  // A short table here only marks the result; the texts are still read.
  bool complete = ReadRows(container, 0, choices, kEventChoiceCount, ReadChoiceHead) == kEventChoiceCount;

  uint32_t offset = 0;
  uint32_t length = 0;
  CXLSBinary texts;
  if (!container.GetSubFileRange(1, &offset, &length) || !texts.Attach(file + offset, length)) {
    texts.Detach();
    return false;
  }
  // Heads and texts are matched by row number alone: text row n belongs to choice n.
  for (int32_t n = 0; n < kEventChoiceCount; ++n) {
    for (uint32_t column = 0; column < 4; ++column) {
      choices[n].params[column] = texts.GetString(column, static_cast<uint32_t>(n));
    }
  }
  // The loop asks for all 128 rows whatever the table holds, so a short text table shows up only
  // in this check.
  complete &= texts.GetRowCount() >= kEventChoiceCount;
  // This lets go of the table record only; the text pointers lead into the file's buffer and stay
  // usable after it.
  texts.Detach();
  return complete;
}

// ----------------------------------------------------------------- event pack
RealmEventPackTables::RealmEventPackTables() {
  for (EventCastSetHeader& header : castSets) {
    for (uint16_t& word : header.words) word = 0xFFFF;
  }
  for (EventTalkEntry& talk : talks) talk = EventTalkEntry{-1, -1, 0, 0, -1, -1, -1, -1};
  // The third value, reserved, starts at 0, unlike the others.
  for (EventMoveEntry& move : moves) move = EventMoveEntry{-1, -1, 0, -1, -1, -1, -1, -1, -1, -1};
  for (EventCameraEntry& camera : cameras) camera = EventCameraEntry{-1, -1, -1, -1, -1, -1, -1, -1};
  for (EventStepEntry& step : steps) step = EventStepEntry{-1, -1, -1, -1};
  for (EventStepLink& link : stepLinks) link = EventStepLink{-1, -1, -1, -1, -1, -1};
}

bool ReadRealmEventPackTables(const LinkDataContainer& pack, RealmEventPackTables* tables) {
  if (tables == nullptr) return false;
  bool complete = ReadRows(pack, 0, tables->castSets, kEventCastSetCount, ReadCastSet) == kEventCastSetCount;
  // The reader call stands to the right of &=, which does not short-circuit, so each table is read
  // even after an earlier one came up short.
  complete &= ReadRows(pack, 1, tables->talks, kEventTalkCount, ReadTalk) == kEventTalkCount;
  complete &= ReadRows(pack, 2, tables->moves, kEventMoveCount, ReadMove) == kEventMoveCount;
  complete &= ReadRows(pack, 3, tables->cameras, kEventCameraCount, ReadCamera) == kEventCameraCount;
  // Steps are read by hand because ReadRows fills a single array, while each of these rows is
  // split over steps and stepLinks.
  CArchive steps;
  bool stepsComplete = OpenContainerTable(pack, 4, &steps);
  for (int32_t n = 0; stepsComplete && n < kEventStepCount; ++n) {
    StepRow row{tables->steps[n], tables->stepLinks[n]};
    stepsComplete = ReadRow(&steps, &row, ReadStep);
    if (stepsComplete) {
      tables->steps[n] = row.step;
      tables->stepLinks[n] = row.link;
    }
  }
  return complete && stepsComplete;
}

// Finds the largest cast count, so counts of 12, 40 and 7 give 40. Headers start out filled with
// 0xFFFF, and that value counts as 65535 here, so a single header that was never read makes the
// result -1.
int32_t GetEventCastCapacity(const RealmEventPackTables& tables) {
  uint32_t largest = 0;
  for (const EventCastSetHeader& header : tables.castSets) {
    if (header.words[EventCastSetHeader::kCastCount] > largest) largest = header.words[EventCastSetHeader::kCastCount];
  }
  return largest > 0x7FFF ? -1 : static_cast<int32_t>(largest);
}

int32_t ReadCastSourceRows(const uint8_t* image, uint32_t size, EventCastSource* rows, int32_t count) {
  CArchive archive;
  if (image == nullptr || rows == nullptr || !OpenTableRows(image, size, &archive)) return 0;
  // Rows past the returned number keep what the caller put there, so they should be preset if they
  // will be looked at.
  int32_t done = 0;
  while (done < count && ReadRow(&archive, &rows[done], ReadCastSource)) ++done;
  return done;
}

int32_t ReadEventProps(const LinkDataContainer& pack, EventPropEntry* props, int32_t count) {
  const uint32_t subFiles = pack.GetSubFileCount();
  // The zero check also protects the index below: 0 - 1 in unsigned arithmetic would wrap to
  // 4294967295.
  if (props == nullptr || count <= 0 || subFiles == 0) return 0;
  CArchive archive;
  // The prop table's index depends on the pack: with 9 sub-files it is number 8.
  if (!OpenContainerTable(pack, subFiles - 1, &archive)) return 0;
  int32_t done = 0;
  for (; done < count; ++done) {
    PropRow row{};
    if (!ReadRow(&archive, &row, ReadProp)) break;
    // The actorIndex field is not written, so an entry that is filled again keeps its earlier
    // binding.
    EventPropEntry& prop = props[done];
    for (int32_t i = 0; i < 5; ++i) prop.words[i] = row.words[i];
    // Word 2 is in degrees and the rotation in radians: 90 becomes about 1.571. The word itself
    // stays unconverted in the entry.
    const float facing = static_cast<float>(row.words[2]) * hxgl::kDegToRad;
    prop.position[0] = static_cast<float>(row.x);
    // The file gives no height, only x and z, so props start at 0.
    prop.position[1] = 0.0f;
    prop.position[2] = static_cast<float>(row.z);
    prop.position[3] = 1.0f;
    prop.rotation[0] = 0.0f;
    prop.rotation[1] = facing;
    prop.rotation[2] = 0.0f;
    prop.rotation[3] = 0.0f;
  }
  return done;
}
