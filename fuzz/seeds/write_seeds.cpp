// fuzz_seeds: writes the seed corpus of every harness, valid minimal files
// of each kind made by the project's own writers (and by zlib and libjpeg
// for their formats), into <folder>/<harness>/<seed>.
//
//   build/fuzz/fuzz/fuzz_seeds fuzz/corpus
//
// Sections: output, the archive and its containers, tables, game data,
// saves, additional content, pictures, the rest, main.

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/game_settings.h"
#include "game/app/auto_fetch.h"
#include "game/app/input_maps.h"
#include "game/app/save_file.h"
#include "game/app/ranking_manager.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/battle/mode/battle_save_entries.h"
#include "game/battle/mode/battle_snapshot_copies.h"
#include "game/battle/mode/fixed_containers.h"
#include "tests/support/battle_save_fill.h"
#include "game/battle/scene/battle_object_hookup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "tests/support/layout_entries_image.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_trigger_lists.h"
#include "game/data/picture/picture_import.h"
#include "game/data/save/save_payload.h"
#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/data/save/save_types.h"
#include "game/data/save/system_scramble.h"
#include "game/data/state/curve_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/legacy_edit_conversion.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/text_tables.h"
#include "game/data/tables/xls_binary.h"
#include "game/effect/effect_id_groups.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_shader_set.h"
#include "pf/pf.h"
#include "platform/store/local_files.h"
#include "platform/testkit/shader_blob_writer.h"
#include "platform/testkit/test_movie_writer.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/sample_bytes.h"
#include "tests/game/ui/ui_shader_file_fixture.h"
#include "tests/game/data/state/realm_reader_cases.h"
#include "tools/data_writers/battle_layout_writer.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/collision_file_writer.h"
#include "tools/data_writers/dlc_bundle_writer.h"
#include "tools/data_writers/chara_pose_input_writer.h"
#include "tools/data_writers/edit_files_writer.h"
#include "tools/data_writers/font_writer.h"
#include "tools/data_writers/effect_archive_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/height_map_writer.h"
#include "tools/data_writers/occluder_file_writer.h"
#include "tools/data_writers/gimmick_param_writer.h"
#include "tools/data_writers/gimmick_state_writer.h"
#include "tools/data_writers/stage_env_tables_writer.h"
#include "tools/data_writers/stage_layout_writer.h"
#include "tools/data_writers/stage_model_files_writer.h"
#include "tools/data_writers/stage_light_group_writer.h"
#include "tools/data_writers/stage_object_data_writer.h"
#include "tools/data_writers/terrain_file_writer.h"
#include "tools/data_writers/texture_pack_writer.h"
#include "tools/data_writers/xf1g_mesh_group_writer.h"
#include "tools/data_writers/xf1g_node_writer.h"
#include "tools/data_writers/xf1g_writer.h"
#include "tools/data_writers/input_map_writer.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/fb_ik_definition_writer.h"
#include "tools/data_writers/motion_effect_event_writer.h"
#include "tools/data_writers/attack_row_writer.h"
#include "tools/data_writers/me1g_writer.h"
#include "tools/data_writers/light_params_writer.h"
#include "tools/data_writers/light_preset_file_writer.h"
#include "tools/data_writers/model_preset_files_writer.h"
#include "tools/data_writers/ai_parameter_file_writer.h"
#include "tools/data_writers/stream_file_writer.h"
#include "tools/data_writers/se_bank_writer.h"
#include "tools/data_writers/music_file_writer.h"
#include "tools/data_writers/shader_pack_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/cloth_grid_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"
#include "tools/data_writers/actor_rsc_table_writer.h"
#include "tools/data_writers/face_writer.h"
#include "tools/data_writers/master_archive_writer.h"
#include "tools/data_writers/spq_writer.h"
#include "tools/data_writers/star_file_writer.h"
#include "tools/data_writers/xl_table_writer.h"
#include "tools/data_writers/demo_scene_file_writer.h"
#include "tools/data_writers/dictionary_data_writer.h"
#include "tools/data_writers/demo_tables_writer.h"
#include "tools/data_writers/realm_event_files_writer.h"

namespace {

using fuzz::Bytes;
using datawriters::AppendLe;
using datawriters::LinkDataArchiveWriter;
using datawriters::LinkDataContainerWriter;
using datawriters::XLTableWriter;

// ------------------------------------------------------------------ output ---

using Seeds = std::map<std::string, Bytes>;  // seed name -> bytes

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Prefixed(uint8_t first, const Bytes& rest) {
  Bytes bytes{first};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// The stored bytes of file `id` of an archive.
Bytes FileOf(const LinkDataArchiveWriter& archive, int32_t id) {
  const LinkDataArchiveWriter::IndexEntry entry = archive.Entry(id);
  const Bytes data = archive.BuildData();
  return Bytes(data.begin() + static_cast<std::ptrdiff_t>(entry.position),
               data.begin() + static_cast<std::ptrdiff_t>(entry.position + entry.storedSize));
}

// ------------------------------------------- the archive and its containers ---

Seeds ArchiveSeeds() {
  LinkDataArchiveWriter archive;
  using Option = datawriters::LinkDataBlockOption;
  archive.AddStored(0, MixedBytes(300, 1))
      .AddCompressed(1, MixedBytes(70000, 2), 0x8000)
      .AddCompressed(2, MixedBytes(5000, 3), 0x1000, {Option{Option::Mode::kStored}, Option{Option::Mode::kZlib}});
  const Bytes index = archive.BuildIndex();
  const Bytes entries(index.begin(), index.begin() + 3 * LinkDataArchiveWriter::kEntryBytes);
  Bytes reads;
  for (const uint32_t word : {0u, 10u, 20u, 1u, 40000u, 1000u, 2u, 4100u, 0u, 1u, 0u, 0u}) AppendLe(&reads, word, 4);
  return {{"whole-files", fuzz::JoinParts({entries, archive.BuildData()})},
          {"partial-reads", fuzz::JoinParts({entries, archive.BuildData(), reads})}};
}

Seeds CompressedEntrySeeds() {
  using Option = datawriters::LinkDataBlockOption;
  return {{"one-block", datawriters::BuildCompressedEntry(MixedBytes(3000, 4), 0x1000)},
          {"blocks-stored-and-packed",
           datawriters::BuildCompressedEntry(MixedBytes(9000, 5), 0x1000, {Option{Option::Mode::kStored}})},
          {"small-blocks", datawriters::BuildCompressedEntry(MixedBytes(700, 6), 0x100)}};
}

// Two parts: a picture container, then a single picture file. Pictures with
// and without the chunk extension, one 8 x 8 with a 4 x 4 level, a
// block-compressed one, and a container whose second sub-file's size runs
// past its end.
Seeds EditPictureLoadSeeds() {
  const auto Picture = datawriters::BuildFilledGt1gPicture;
  datawriters::Gt1gTexture dxt1;
  dxt1.formatCode = 6;
  dxt1.log2Width = dxt1.log2Height = 2;
  dxt1.data.assign(8, 0x5A);
  const Bytes compressed = datawriters::Gt1gWriter("0500").Add(dxt1).Build();
  const Bytes three = LinkDataContainerWriter(0)
                          .Add(Picture("0600", 2, 1, true, 0x11))
                          .Add(Picture("0500", 2, 1, false, 0x22))
                          .Add(Picture("1600", 3, 2, true, 0x33))
                          .Add(compressed)
                          .Build();
  const Bytes broken = LinkDataContainerWriter(0)
                           .Add(Picture("0400", 2, 1, false, 0x44))
                           .Add(Picture("0600", 2, 1, false, 0x55))
                           .Add(Picture("0600", 2, 1, true, 0x66))
                           .SetSize(1, 0x10000)
                           .Build();
  return {{"three-pictures", fuzz::JoinParts({three, Picture("0600", 2, 1, true, 0x77)})},
          {"plain-picture", fuzz::JoinParts({three, Picture("0400", 2, 1, false, 0x01)})},
          {"levels-and-compressed", fuzz::JoinParts({three, Picture("0600", 3, 2, false, 0x02)})},
          {"broken-container", fuzz::JoinParts({broken, compressed})}};
}

Seeds ContainerSeeds() {
  Seeds seeds;
  for (uint32_t kind = 0; kind < 6; ++kind) {
    LinkDataContainerWriter writer(kind);
    writer.Add({1, 2, 3, 4}).Add("eight by").Add(MixedBytes(40, kind));
    seeds["kind-" + std::to_string(kind)] = Prefixed(static_cast<uint8_t>(kind), writer.Build());
  }
  return seeds;
}

// ------------------------------------------------------------------ tables ---

Bytes EveryKindTable() {
  XLTableWriter writer({XL_KIND_TEXT, XL_KIND_INT32, XL_KIND_INT16, XL_KIND_INT8, XL_KIND_UINT32, XL_KIND_UINT16,
                        XL_KIND_UINT8, XL_KIND_FLOAT, 9});
  writer.AddRow({"first", -1, -2, -3, 4u, 5, 6, 0.5f, 0})
      .AddRow({"second", 70000, 300, 100, 0xFFFFFFFFu, 60000, 200, -2.0f, 0})
      .AddRow({"", 0, 0, 0, 0, 0, 0, 0.0f, 0});
  return writer.Build();
}

Seeds XLTableSeeds() { return {{"every-kind", EveryKindTable()}}; }

// The gallery's voice tables: `count` sub-files. Table 0 holds four cues
// for each of six lines per row, tables 1..5 and 6 one byte column with
// some negative rows, table 7 three columns per officer. `kind` is the
// cell kind of every column (a word kind makes every read fail).
Bytes GalleryVoiceTables(uint32_t count, uint8_t kind) {
  LinkDataContainerWriter file(0);
  for (uint32_t t = 0; t < count; ++t) {
    if (t == 0) {
      XLTableWriter cues(std::vector<uint8_t>(24, kind));
      for (int32_t r = 0; r < 2; ++r) {
        std::vector<datawriters::XLCell> cells;
        for (int32_t c = 0; c < 24; ++c) cells.emplace_back(c % 5 == 4 ? -1 : c);
        cues.AddRow(std::move(cells));
      }
      file.Add(cues.Build());
    } else if (t == 7) {
      XLTableWriter officers({kind, kind, kind});
      officers.AddRow({3, -1, 1}).AddRow({0, 2, -1});
      file.Add(officers.Build());
    } else {
      XLTableWriter lines({kind});
      const int32_t rows = t == 6 ? 79 : 3;
      for (int32_t r = 0; r < rows; ++r) lines.AddRow({r % 7 == 3 ? -1 : r});
      file.Add(lines.Build());
    }
  }
  return file.Build();
}

Seeds GalleryTablesSeeds() {
  return {{"eight-tables", GalleryVoiceTables(8, XL_KIND_INT8)},
          {"seven-tables", GalleryVoiceTables(7, XL_KIND_INT8)},
          {"word-columns", GalleryVoiceTables(8, XL_KIND_INT16)}};
}

Bytes NumberedTextTable(const std::string& prefix, int32_t rows) {
  XLTableWriter writer({XL_KIND_TEXT});
  for (int32_t r = 0; r < rows; ++r) writer.AddRow({prefix + std::to_string(r)});
  return writer.Build();
}

// A one-language container whose entry is `entry`, as files 4, 6 and the
// message tables are.
Bytes LanguageContainer(const Bytes& entry) {
  LinkDataContainerWriter writer(0);
  writer.SetAlignment(16).Add(entry);
  return writer.Build();
}

Bytes Packed(const Bytes& table) { return LanguageContainer(datawriters::BuildCompressedEntry(table, 0x4000)); }

Bytes MessageTable(const std::string& prefix, int32_t rows) {
  XLTableWriter writer({XL_KIND_INT32, XL_KIND_TEXT});
  for (int32_t r = 0; r < rows; ++r) writer.AddRow({500 + r, prefix + std::to_string(r)});
  return writer.Build();
}

Seeds TextTableSeeds() {
  LinkDataContainerWriter tables(0);
  for (uint32_t t = 0; t < kTextTableCount; ++t) tables.Add(NumberedTextTable("t" + std::to_string(t) + "-", 8));
  XLTableWriter attributes({XL_KIND_INT16, XL_KIND_INT8});
  for (int32_t r = 0; r < 40; ++r) attributes.AddRow({r, r % 7});
  XLTableWriter lines({XL_KIND_INT32});
  for (int32_t r = 0; r < 64; ++r) lines.AddRow({1000 + r});
  return {{"every-set", fuzz::JoinParts({LanguageContainer(tables.Build()), attributes.Build(),
                                         Packed(MessageTable("m", 40)), Packed(MessageTable("i", 62)),
                                         Packed(lines.Build())})}};
}

// --------------------------------------------------------------- game data ---

Seeds MasterDataSeeds() {
  const datawriters::MasterArchiveWriter master;
  const LinkDataArchiveWriter archive = master.Build();
  std::vector<Bytes> files = {master.BuildMasterFile()};
  for (const int32_t id : {kStratagemEffectFileId, kEditBodyFileId, kGalleryFileGroupsAB, kGalleryFileGroupC,
                           kGalleryFileGroupD, kGalleryFileClosing, kParameterFileAId, kParameterFileBId}) {
    files.push_back(FileOf(archive, id));
  }
  // Two rows a table: the loads read as far as the rows go.
  datawriters::MasterArchiveWriter small;
  for (const datawriters::MasterTableShape& shape : datawriters::MasterArchiveWriter::Shapes()) {
    small.SetRowCount(shape.subFile, shape.rows < 2 ? shape.rows : 2);
  }
  return {{"every-file", fuzz::JoinParts(files)}, {"short-tables", small.BuildMasterFile()}};
}

Seeds RealmMasterSeeds() {
  LinkDataContainerWriter file(0);
  for (uint32_t t = 0; t < 20; ++t) {
    for (const realmcases::ReaderCase& c : realmcases::kReaders) {
      if (c.table != static_cast<int32_t>(t)) continue;
      const uint32_t width = c.consumed / c.records;
      XLTableWriter writer(std::vector<uint8_t>(width, XL_KIND_UINT8));
      const Bytes data = MixedBytes(c.consumed, t);
      for (uint32_t r = 0; r < c.records; ++r) {
        std::vector<datawriters::XLCell> cells;
        for (uint32_t b = 0; b < width; ++b) cells.emplace_back(int{data[r * width + b]});
        writer.AddRow(std::move(cells));
      }
      file.Add(writer.Build());
    }
  }
  const Bytes master = file.Build();
  Seeds seeds = {{"twenty-tables", master}};
  // With an additional-content file of each column kind the reader tells
  // apart.
  const struct {
    const char* name;
    uint8_t kind;
    int value;
  } kAddOnFiles[] = {{"with-byte-kind", XL_KIND_UINT8, 200},
                     {"with-signed-byte-kind", XL_KIND_INT8, -5},
                     {"with-word-kind", XL_KIND_INT16, 7}};
  for (const auto& f : kAddOnFiles) {
    XLTableWriter writer(std::vector<uint8_t>{f.kind});
    writer.AddRow({f.value});
    seeds[f.name] = fuzz::JoinParts({master, writer.Build()});
  }
  return seeds;
}

// ------------------------------------------------------------------- saves ---

// What the save manager writes for each type, from the fresh game state.
Seeds SavePayloadSeeds() {
  Seeds seeds;
  if (!InitGameState()) return seeds;
  for (int32_t type = 0; type <= 9; ++type) {
    Bytes payload(GetSaveSize(type));
    CArchive archive;
    if (!archive.Open(payload.data(), static_cast<uint32_t>(payload.size()), ARCHIVE_MODE_WRITE) ||
        !SerializePayload(archive, type)) {
      continue;
    }
    if (type == 0) ScrambleSystemBytes(payload.data(), static_cast<uint32_t>(payload.size()));
    seeds["type-" + std::to_string(type)] = Prefixed(static_cast<uint8_t>(type), payload);
  }
  ReleaseGameState();
  return seeds;
}

// An officer file of a named officer, whole and as its payload, and the
// payload of a record that is no officer.
Seeds OfficerFileSeeds() {
  Seeds seeds;
  if (!InitGameState()) return seeds;
  if (CreateEditTable()) {
    EditOfficerRecord* record = GetEditTableOfficer(0);
    EditOfficer::InitWithParts(record);
    SetEditOfficerInUse(&record->data, true);
    SetEditOfficerName(&record->data, "Officer");
    Bytes payload(GetSaveSize(kOfficerFileSaveType));
    if (BuildOfficerFilePayload(0, payload.data(), static_cast<uint32_t>(payload.size())) == payload.size()) {
      Bytes image(payload.size() + kSaveFileHeaderBytes);
      BuildSaveImage(image.data(), static_cast<uint32_t>(image.size()), payload.data(),
                     static_cast<uint32_t>(payload.size()), "Officer", 0);
      seeds["file"] = Prefixed(0, image);
      seeds["payload"] = Prefixed(1, payload);
      payload[4] = 0;  // the low byte of the flags word: not in use
      seeds["unused"] = Prefixed(1, payload);
    }
    DestroyEditTable();
  }
  ReleaseGameState();
  return seeds;
}

// A received officer's record as the import leaves it: one that stands as
// an officer and one that is not in use.
Seeds ReceivedOfficerSeeds() {
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  SetEditOfficerInUse(&record.data, true);
  SetEditOfficerName(&record.data, "Officer");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  Seeds seeds;
  seeds["officer"] = Bytes(bytes, bytes + sizeof record);
  SetEditOfficerInUse(&record.data, false);
  seeds["unused"] = Bytes(bytes, bytes + sizeof record);
  return seeds;
}

// A received officer in its preset form, for slot 5 and for a slot past
// the last.
Seeds EditOfficerImportSeeds() {
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  SetEditOfficerInUse(&record.data, true);
  SetEditOfficerName(&record.data, "Officer");
  Bytes preset(kEditOfficerPresetBytes);
  CArchive archive;
  if (!archive.Open(preset.data(), static_cast<uint32_t>(preset.size()), ARCHIVE_MODE_WRITE) ||
      !SerializeEditOfficerPreset(archive, &record)) {
    return {};
  }
  return {{"slot-5", Prefixed(1, preset)}, {"past-last", Prefixed(250, preset)}};
}

// An earlier edition's payload: three officers in use, the rest empty.
Bytes LegacyPayload(bool editVariant) {
  auto record = std::make_unique<LegacyWorkRecord>();
  std::memset(record.get(), 0, sizeof(LegacyWorkRecord));
  record->stamp = kLegacyStamp;
  auto fill = [](LegacyEditOfficer* officer, uint8_t n) {
    const Bytes bytes = MixedBytes(kLegacyOfficerBytes, n);
    std::memcpy(officer->bytes, bytes.data(), bytes.size());
    officer->bytes[LEGACY_OFFICER_FLAGS] = 1;
    officer->bytes[LEGACY_OFFICER_CLASS_INDEX] = n % 6;
    officer->bytes[LEGACY_OFFICER_REFERENCE] = n;
    officer->bytes[LEGACY_OFFICER_REFERENCE + 1] = 0;
  };
  for (uint8_t n = 0; n < 3; ++n) fill(&record->officers[n], n);
  fill(&record->editOfficer, 7);
  Bytes payload(editVariant ? kLegacyEditPayloadBytes : kLegacySystemPayloadBytes);
  CArchive archive;
  archive.Open(payload.data(), static_cast<uint32_t>(payload.size()), ARCHIVE_MODE_WRITE);
  archive.SerializeDword(&record->stamp);
  if (editVariant) {
    SerializeLegacyOfficer(archive, &record->editOfficer);
  } else {
    SerializeLegacyEntries(archive, record.get());
    SerializeLegacyValues32(archive, record.get());
    SerializeLegacyValues16(archive, record.get());
    SerializeLegacyOfficers(archive, record.get());
    SerializeLegacyRecords(archive, record.get());
  }
  return payload;
}

// The 26 sub-files of a conversion container, a few entries each of the
// width their table reads.
Bytes ConversionContainer() {
  LinkDataContainerWriter writer(0);
  for (uint32_t subFile = 0; subFile < 26; ++subFile) {
    const uint32_t width = subFile == 14 ? 8 : (subFile == 23 || subFile == 24) ? 6 : (subFile == 21 || subFile == 22) ? 8 : 4;
    Bytes entries;
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t w = 0; w < width / 2; ++w) AppendLe(&entries, w == 0 ? k : k + subFile + w, 2);
    }
    writer.Add(entries);
  }
  return writer.Build();
}

Seeds LegacyEditSeeds() {
  const Bytes tables = ConversionContainer();
  return {{"system-data", fuzz::JoinParts({tables, Prefixed(0, LegacyPayload(false))})},
          {"edit-data-translated", fuzz::JoinParts({tables, Prefixed(3, LegacyPayload(true))})}};
}

// ------------------------------------------------------ additional content ---

// One item of every loader's range, each with texts and with data entries
// large enough for any of them: a row table, then raw records.
Seeds DlcSeeds() {
  using datawriters::DlcBundleWriter;
  const std::vector<Bytes> texts = {DlcBundleWriter::TextTable({"title", "comment", "third"})};
  const std::vector<Bytes> data = {DlcBundleWriter::RowTable(MixedBytes(96, 1)), MixedBytes(512, 2), MixedBytes(512, 3),
                                   MixedBytes(512, 4), MixedBytes(512, 5)};
  DlcBundleWriter bundle;
  for (const uint32_t id : {250u, 2661u, 1572u, 4701u, 6273u, 6473u, 6689u, 6739u, 6423u, 6609u, 6619u, 6649u,
                            6789u, 6817u, 6893u, 6925u, 6930u, 7195u, 7333u, 7465u, 7551u, 8000u}) {
    bundle.AddItem(id, {id, id + 1}, texts, data);
  }
  return {{"every-range", bundle.Build()}};
}

// ---------------------------------------------------------------- pictures ---

// A BMP whose palette and pixels are a simple pattern.
Bytes Bmp(int32_t w, int32_t h, uint32_t bits, bool topDown) {
  Bytes b = MakeBmpFile(w, h, bits, topDown);
  for (uint32_t i = 54; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

Seeds BmpSeeds() {
  return {{"8-bit", Bmp(5, 3, 8, false)}, {"24-bit", Bmp(7, 4, 24, false)}, {"32-bit-top-down", Bmp(3, 3, 32, true)}};
}

// Import file names as the scan stores them: a short one, one longer than
// the file list shows, one with a double-byte character across the cut.
Seeds ImportLineNameSeeds() {
  Bytes names(3 * kImportNameBytes, 0);
  const std::string texts[3] = {"photo.jpg", std::string(60, 'a') + ".bmp",
                                std::string(39, 'b') + "\xA4\x41" + ".jpe"};
  for (size_t i = 0; i < 3; ++i) std::memcpy(names.data() + i * kImportNameBytes, texts[i].data(), texts[i].size());
  return {{"three-names", names}};
}

Bytes Jpeg(int32_t w, int32_t h, bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 80, TRUE);
  jpeg_start_compress(&info, TRUE);
  Bytes row(static_cast<size_t>(w) * static_cast<size_t>(info.input_components));
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 13 + info.next_scanline * 7);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

Seeds JpegSeeds() { return {{"colour", Jpeg(16, 9, false)}, {"grey", Jpeg(8, 8, true)}}; }

// ---------------------------------------------------------------- the rest ---

Seeds CurveTableSeeds() {
  Bytes bytes;
  const uint32_t rows = 2;
  AppendLe(&bytes, rows, 4);
  const uint32_t tableEnd = kCurveResourceRowsOffset + rows * sizeof(CurveResourceRowEntry);
  const uint32_t keyCounts[rows] = {3, 0};
  uint32_t offset = tableEnd;
  for (uint32_t r = 0; r < rows; ++r) {
    AppendLe(&bytes, offset, 4);
    AppendLe(&bytes, 0, 4);
    offset += sizeof(CurveRowHeader) + keyCounts[r] * sizeof(CurveKey);
  }
  auto put = [&](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendLe(&bytes, bits, 4);
  };
  for (uint32_t r = 0; r < rows; ++r) {
    for (const float value : {static_cast<float>(keyCounts[r]), 1.0f, 5.0f, -100.0f, 100.0f, 2.0f, 0.0f, 0.0f}) {
      put(value);
    }
    for (uint32_t k = 0; k < keyCounts[r]; ++k) {
      for (const float value : {static_cast<float>(k), static_cast<float>(k * k), 0.0f, 0.0f, 9.0f, 0.0f, 0.0f, 0.0f}) {
        put(value);
      }
    }
  }
  return {{"keyed-and-constant", bytes}};
}

Seeds ZlibBlockSeeds() {
  const Bytes data = MixedBytes(4000, 9);
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  packed.resize(packedSize);
  auto block = [&](uint32_t capacity, uint32_t work) {
    Bytes bytes;
    AppendLe(&bytes, capacity, 4);
    AppendLe(&bytes, work, 4);
    AppendLe(&bytes, packed.size(), 4);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    return bytes;
  };
  Bytes empty;
  for (const uint32_t word : {16u, 16u, 0u}) AppendLe(&empty, word, 4);
  return {{"block", block(4000, 20000)}, {"output-too-small", block(3999, 20000)}, {"empty", empty}};
}

// The settings file as the program writes it, and with damage around it.
Seeds RegistrySeeds() {
  RegisterBuiltinTextImages();
  if (!ValidateBuiltinTextTables()) return {};
  InitSettingsDefaults(GetGameSettings());
  SaveRegistrySettings();
  std::ifstream file(pf::ConfigFolder() + "/registry.ini", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return {{"as-written", Text(written)},
          {"damaged-lines", Text("garbage\n[unclosed\nWidth=dword:zz\n" + written + "Vsync=dword:00000001\n")}};
}

Seeds Cp950PathSeeds() {
  return {{"game-folder", Text("G:\\data\\file.bin")},
          {"relative-dots", Text("..\\a\\.\\b\\..\\c/d//e\\")},
          {"drive-relative", Text("U:name\\x")},
          // A double-byte character whose trail byte is '\\'.
          {"big5-trail-backslash", Text("U:\\\xa5\\\x5c\\\xa4\\\xa4.txt")},
          {"utf8-text", Text("G:\\\xe4\\\xb8\\\xad.bin")}};
}

// A notice row and its one text argument: a well-formed row, rows that ask
// for arguments never passed, and Big5 text around the conversion.
Seeds NoticeTextSeeds() {
  const auto pair = [](const std::string& row, const std::string& argument) {
    return fuzz::JoinParts({Text(row), Text(argument)});
  };
  return {{"one-text", pair("\xA4\x40%s\xA4\x41", "\xA4\x42\xA4\x43")},
          {"width-and-percent", pair("100%% [%-8.3s]", "name")},
          {"two-texts", pair("%s and %s", "x")},
          {"star-width", pair("%*s %d", "x")},
          {"colour-codes", pair("\x1b" "C1%s\x1bR\n%s", "\xA4\x40")}};
}

// A conquest message row with its texts: three names; a percent and a
// conversion that takes no text; a row with more conversions than texts;
// a double-byte row.
Seeds NpcBattleTextSeeds() {
  return {{"three-texts", fuzz::JoinParts({Text("%s took %s %s"), Text("A"), Text("B"), Text("C")})},
          {"percent-and-number", fuzz::JoinParts({Text("100%% %d %s"), Text("x")})},
          {"texts-run-out", fuzz::JoinParts({Text("%s %s %s %s"), Text("x")})},
          {"double-byte", fuzz::JoinParts({Text("\xA4\x40%s\xA4\x41"), Text("\xA4\x42")})}};
}

// A map image set: a container of the five tables (the presets with their
// reals and shared columns, the rows of tables 1, 2 and 4 and the list of
// table 3) with an image file of two textures; the same container with a
// wrong column type and an image of one texture; and a container alone.
Seeds BattleMapImageSetSeeds() {
  std::vector<uint8_t> presetKinds;
  std::vector<datawriters::XLCell> presetRow;
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 8; ++i) {
      presetKinds.push_back(5);
      presetRow.emplace_back(100 * p + i);
    }
    for (int i = 0; i < 2; ++i) {
      presetKinds.push_back(7);
      presetRow.emplace_back(p + 0.5);
    }
  }
  for (int i = 0; i < 3; ++i) {
    presetKinds.push_back(5);
    presetRow.emplace_back(7 + i);
  }
  const auto wide = [](int rows, uint8_t kind) {
    XLTableWriter table(std::vector<uint8_t>(10, kind));
    for (int r = 0; r < rows; ++r) {
      std::vector<datawriters::XLCell> row;
      for (int c = 0; c < 10; ++c) row.emplace_back(10 * r + c);
      table.AddRow(row);
    }
    return table.Build();
  };
  const auto container = [&](uint8_t wideKind) {
    return LinkDataContainerWriter(0)
        .Add(XLTableWriter(presetKinds).AddRow(presetRow).Build())
        .Add(wide(3, wideKind))
        .Add(XLTableWriter({2, 2, 5, 5}).AddRow({-5, 7, 40000, 3}).Build())
        .Add(XLTableWriter({2}).AddRow({-1}).AddRow({2}).Build())
        .Add(wide(4, wideKind))
        .Build();
  };
  datawriters::Gt1gTexture small;
  small.formatCode = 1;
  small.log2Width = 2;
  small.log2Height = 1;
  datawriters::Gt1gTexture wider = small;
  wider.log2Width = 3;
  const Bytes twoImages = datawriters::Gt1gWriter("0600").Add(small).Add(wider).Build();
  const Bytes oneImage = datawriters::Gt1gWriter("0500").Add(small).Build();
  return {{"two-images", fuzz::JoinParts({container(5), twoImages})},
          {"wrong-types-one-image", fuzz::JoinParts({container(2), oneImage})},
          {"container-only", fuzz::JoinParts({container(5)})}};
}

// The two header lengths: a short-header and a long-header version.
Seeds TexContainerSeeds() {
  using datawriters::Gt1gTexture;
  using datawriters::Gt1gWriter;
  Bytes shortHeader = Text("GT1G0400");
  shortHeader.resize(20, 0);
  Bytes longHeader = Text("GT1G0500");
  longHeader.resize(28, 0);
  // 4 x 2 A8R8G8B8 with two levels; a 4 x 4 DXT1.
  Gt1gTexture argb;
  argb.log2Width = 2;
  argb.log2Height = 1;
  argb.levels = 2;
  Gt1gTexture dxt1;
  dxt1.formatCode = 6;
  dxt1.log2Width = dxt1.log2Height = 2;
  Gt1gTexture cube;
  cube.kind = 1;
  cube.log2Width = cube.log2Height = 1;
  Gt1gTexture volume;
  volume.kind = 2;
  volume.log2Width = volume.log2Height = volume.log2Depth = 1;
  Gt1gTexture extended = argb;
  extended.extension = true;
  extended.attributeCount = 1;
  extended.lodBias = 0.5f;
  extended.maxMipLevel = 1;
  extended.srgb = 1;
  Gt1gTexture extendedCube = cube;
  extendedCube.extension = true;
  return {{"short-header", shortHeader},
          {"long-header", longHeader},
          {"v0400-2d", Gt1gWriter("0400").Add(argb).Add(dxt1).Build()},
          {"v0500-cube-volume", Gt1gWriter("0500")
                                    .Add(cube)
                                    .Add(volume)
                                    .SetExtraData(datawriters::Gt1gAttributeRecord(0, {1, 2}, 1))
                                    .Build()},
          {"v0600-extensions", Gt1gWriter("0600")
                                   .Add(extended)
                                   .Add(extendedCube)
                                   .Add(volume)
                                   .SetExtraData(datawriters::Gt1gAttributeRecord(0, {1, 2}))
                                   .SetExtraHeaderBytes(4)
                                   .Build()},
          {"v1600-extensions", Gt1gWriter("1600").Add(extended).Add(dxt1).Build()}};
}

// The local store's four kinds of file, each after its selector byte.
Seeds LocalStoreSeeds() {
  namespace local = pf::store::local;
  pf::store::LeaderboardRow first{76561198000000001ull, 9000, std::vector<int32_t>(local::kDetailsKept, 7), 0x1234};
  pf::store::LeaderboardRow second{76561198000000002ull, -5, std::vector<int32_t>(local::kDetailsKept, -1),
                                   pf::store::kInvalidUgcHandle};
  local::UgcFile shared{76561198000000001ull, "replay.sav", "shared bytes"};
  const std::string achievements = local::FormatAchievements({"FIRST_WIN", "ALL_REALMS"});
  const std::string board = local::FormatBoard({first, second});
  const std::string file = local::FormatUgcFile(shared);
  const std::string name = local::UgcFileName(0x0123456789abcdefull);
  return {{"achievements", Prefixed(0, Text(achievements))},
          {"leaderboard", Prefixed(1, Text(board))},
          {"shared-file", Prefixed(2, Text(file))},
          {"shared-file-name", Prefixed(3, Text(name))}};
}

// Blobs of both shader kinds: constants of every register set, a struct
// with members, an array, a default value, the project's two comments, and
// a blob without a table.
std::vector<pf::testkit::ShaderBlob> ShaderBlobs() {
  using pf::testkit::ShaderBlobSpec;
  using pf::testkit::ShaderConstantSpec;
  namespace gfx = pf::gfx;
  ShaderConstantSpec matrix{"worldViewProj", gfx::kRegisterSetFloat4, 0, 4, gfx::kClassMatrixColumns,
                            gfx::kTypeFloat, 4, 4, 1, {}, {}};
  ShaderConstantSpec lights{"lights", gfx::kRegisterSetFloat4, 4, 4, gfx::kClassVector, gfx::kTypeFloat, 1, 4, 4,
                            {}, {}};
  ShaderConstantSpec colour{"colour", gfx::kRegisterSetFloat4, 0, 1, gfx::kClassVector, gfx::kTypeFloat, 1, 4, 1,
                            {}, Bytes(16, 0x3F)};
  ShaderConstantSpec flag{"useFog", gfx::kRegisterSetBool, 0, 1, gfx::kClassScalar, gfx::kTypeBool, 1, 1, 1, {}, {}};
  ShaderConstantSpec count{"boneCount", gfx::kRegisterSetInt4, 0, 1, gfx::kClassScalar, gfx::kTypeInt, 1, 1, 1, {},
                           {}};
  ShaderConstantSpec sampler{"diffuse", gfx::kRegisterSetSampler, 0, 1, gfx::kClassObject, gfx::kTypeSampler2D, 1, 1,
                             1, {}, {}};
  ShaderConstantSpec fog{"fog", gfx::kRegisterSetFloat4, 8, 2, gfx::kClassStruct, 0, 1, 2, 1, {}, {}};
  fog.members = {{"start", gfx::kRegisterSetFloat4, 0, 1, gfx::kClassScalar, gfx::kTypeFloat, 1, 1, 1, {}, {}},
                 {"tint", gfx::kRegisterSetFloat4, 0, 1, gfx::kClassVector, gfx::kTypeFloat, 1, 4, 1, {}, {}}};

  ShaderBlobSpec vertex;
  vertex.constants = {matrix, lights, flag, count, fog};
  vertex.glsl = "void main() {}";
  vertex.instructions = {0x02000001, 0x800F0000, 0xA0E40000};
  ShaderBlobSpec pixel;
  pixel.version = gfx::PixelShaderVersion(2, 0);
  pixel.constants = {colour, sampler};
  pixel.referenceProgram = "textured";
  ShaderBlobSpec bare;
  bare.version = gfx::VertexShaderVersion(1, 1);
  bare.constantTable = false;
  return {WriteShaderBlob(vertex), WriteShaderBlob(pixel), WriteShaderBlob(bare)};
}

// A library with nothing but one pass, one with every table, one with its
// name in the header.
// Effect mesh files: two meshes (16- and 32-bit indices) with their draw
// parts, and an empty file.
Seeds EffectMeshSeeds() {
  datawriters::Me1gMesh quad;
  quad.elements = {{0, 0, 2, 0, 0}, {0, 12, 1, 5, 0}};
  quad.vertexCount = 4;
  quad.stride = 20;
  quad.indexCount = 6;
  datawriters::Me1gMesh wide = quad;
  wide.indexFormat = 2;
  Seeds seeds;
  seeds["two-meshes"] = datawriters::BuildMe1g({quad, wide}, {{0, 3, 0, 4, 0, 6}, {1, 4, 0, 4, 0, 4}});
  seeds["empty"] = datawriters::BuildMe1g({}, {});
  return seeds;
}

// The game effects' archive files, each behind its loader's byte: the two
// table files, a fixed range of 26 effect files, a resident table and packs
// with keys of all three ranges, a stage pack, an event set with its mesh,
// texture containers for the screen, main and residence textures, and the
// effect shader's library of kind 137 with its pixel shader.
Seeds EffectArchiveFilesSeeds() {
  datawriters::Xf1gFile effect;
  effect.groups.emplace_back();
  effect.groups.back().emitters.resize(1);
  const Bytes xf1g = datawriters::BuildXf1g(effect);
  const Bytes texture = datawriters::BuildFilledGt1gPicture("0500", 2, 1, false, 0x33);
  auto containerOf = [](const std::vector<Bytes>& files) {
    datawriters::LinkDataContainerWriter writer(0);
    writer.SetAlignment(16);
    for (const Bytes& f : files) writer.Add(f);
    return writer.Build();
  };
  auto key = [](int32_t id, Effect::EffectIdGroup group) {
    return static_cast<uint16_t>(Effect::EncodeEffectKey(id, group));
  };
  Bytes attributes(2681, 0);
  attributes[5] = 0x09;
  Seeds seeds;
  seeds["tables"] = Prefixed(0, fuzz::JoinParts({datawriters::BuildEffectTableFile(attributes, {3, 255, 0, 0, 0, 0, 0, 0}),
                                                  datawriters::BuildStageEffectTableFile(Bytes(512 * 8, 1), Bytes(512 * 4, 2))}));
  seeds["fixed-range"] = Prefixed(1, containerOf(std::vector<Bytes>(26, xf1g)));
  seeds["resident"] = Prefixed(2, datawriters::BuildKeyedEffectFile({{key(3, Effect::kSharedPackGroup), xf1g},
                                                                     {key(2050, Effect::kSharedPackGroup), xf1g},
                                                                     {key(2445, Effect::kSharedPackGroup), xf1g},
                                                                     {key(600, Effect::kSharedPackGroup), xf1g}}));
  seeds["stage-pack"] = Prefixed(3, datawriters::BuildStagePack({{1420, xf1g}, {1919, xf1g}}));
  seeds["event-set"] = Prefixed(4, datawriters::BuildEffectSet(texture, {xf1g, xf1g},
                                                               datawriters::BuildMe1g({datawriters::SampleQuadMe1gMesh()},
                                                                                      {{0, 4, 0, 4, 0, 6}})));
  seeds["actor-pack"] = Prefixed(5, datawriters::BuildKeyedEffectFile({{key(522, Effect::kActorPackGroup), xf1g},
                                                                       {key(2300, Effect::kActorPackGroup), xf1g},
                                                                       {key(2450, Effect::kActorPackGroup), xf1g}}));
  seeds["shared-pack"] = Prefixed(6, datawriters::BuildKeyedEffectFile({{key(10, Effect::kSharedPackGroup), xf1g},
                                                                        {key(700, Effect::kSharedPackGroup), xf1g}}));
  seeds["screen-textures"] = Prefixed(7, containerOf(std::vector<Bytes>(16, texture)));
  seeds["residence-textures"] = Prefixed(8, containerOf(std::vector<Bytes>(15, texture)));
  datawriters::LhsqLibrary library;
  library.name = "effect";
  library.kind = 137;
  for (uint32_t m = 0; m < 58; ++m) {
    library.groups[0].push_back(datawriters::LhsqWords({0, 2, 1, 0, 0, 0, 0, 1}, 48));
    library.passes.push_back({-1, -1, 0, {}});
  }
  pf::testkit::ShaderBlobSpec pixel;
  pixel.version = pf::gfx::PixelShaderVersion(3, 0);
  seeds["effect-shader"] = Prefixed(9, containerOf({datawriters::BuildLhsq(library), pf::testkit::WriteShaderBlob(pixel).bytes}));
  return seeds;
}

// The battle presentation's files behind their loader's byte: common
// camera motions (two keyed motions), a pack of one, a curve table of a
// constant and a keyed row, and sound tables with a whole material group.
Seeds BattleFxFilesSeeds() {
  const Bytes motion = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::CurveRowSpec ramp;
  ramp.keys = {{{0.0f, 10.0f}}, {{10.0f, 30.0f}}};
  ramp.end = 30.0f;
  datawriters::CurveRowSpec flat;
  flat.constant = 45.0f;
  datawriters::BattleFxSoundTableSpec sounds;
  for (int16_t r = 0; r < 16; ++r) sounds.materialRows.push_back({51, static_cast<int16_t>(500 + r), r});
  for (int16_t n = 0; n < 60; ++n) sounds.styleRows.push_back({n, static_cast<int16_t>(n % 9)});
  for (int16_t c = 0; c < 92; ++c) sounds.classSounds.push_back(static_cast<int16_t>(100 + c));
  for (int16_t m = 0; m < 239; ++m) sounds.modelRows.push_back({static_cast<int16_t>(300 + m), -1});
  sounds.fifthRows.push_back({1, 2});
  Seeds seeds;
  seeds["common-motions"] = Prefixed(0, datawriters::BuildBattleFxCameraMotionFile({{0, motion}, {4, motion}}));
  seeds["motion-pack"] = Prefixed(1, datawriters::BuildBattleFxCameraMotionFile({{12, motion}}));
  seeds["curve-table"] = Prefixed(2, datawriters::BuildCurveTableFile({flat, ramp, flat, ramp}));
  seeds["sound-tables"] = Prefixed(3, datawriters::BuildBattleFxSoundTableFile(sounds));
  return seeds;
}

// IK definition files: two tables of rows, and an empty file.
Seeds FbIkDefinitionSeeds() {
  const datawriters::FbIkDefinitionRow row{1, 2, 3, 40, 50, 60, 70, 80, -90, 100, 110, 120};
  Seeds seeds;
  seeds["two-tables"] = datawriters::BuildFbIkDefinitionFile({{row, row}, {row}});
  seeds["empty"] = datawriters::BuildFbIkDefinitionFile({});
  return seeds;
}

// Motion effect event lists: a 7-byte header (frame, step in quarters,
// action flag word) and 40-byte records: one-shots and a footstep, a slot
// effect with its end event and a signal event, the same on a restart
// frame, and a header alone.
// Attack rows emitted into an actor system: the header (lanes, the
// target's place, the launch choice, the transform's yaw, mark-holder
// shots, the third actor's side), then rows of each class, fans, area and
// mark-holder rows, weapon-bound and offset rows.
Seeds MotNodeEventSeeds() {
  auto header = [](uint8_t first, uint8_t count, uint8_t start, uint8_t step, uint8_t flags, uint8_t offset,
                   uint8_t yaw, uint8_t marks, uint32_t lo, uint32_t hi) {
    Bytes out{first, count, start, step, flags, offset, yaw, marks};
    for (uint32_t word : {lo, hi}) {
      for (int32_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return out;
  };
  auto append = [](Bytes* out, const std::vector<datawriters::AttackRowSpec>& rows) {
    const Bytes file = datawriters::BuildAttackRowFile(rows);
    out->insert(out->end(), file.begin(), file.end());
  };
  datawriters::AttackRowSpec once;
  once.startFrame = 3;
  once.endFrame = 0xFFFF;
  once.eventKind = -1;
  once.slotHook = -1;
  datawriters::AttackRowSpec repeat = once;
  repeat.endFrame = 9;
  repeat.interval = 2;
  repeat.shotCount = 3;
  repeat.fanDegrees = 15;
  repeat.offset[2] = 80;
  repeat.frameYawTurn = 20;
  repeat.framePitchTurn = -10;
  datawriters::AttackRowSpec marks = once;
  marks.word2 = 0x2000000 | 0x20000;
  marks.fanLength = 100;
  marks.fanRadius = 40;
  datawriters::AttackRowSpec alternative = once;
  alternative.startFrame = 0xFFFF;
  alternative.variantKey = 1;
  datawriters::AttackRowSpec grounded = once;
  grounded.word2 = 0x3;
  grounded.groundHeight = -20;
  grounded.loweringA = -1;
  grounded.loweringB = -1;
  Seeds seeds;
  Bytes one = header(0, 1, 0, 4, 0, 0, 120, 0, 0, 0);
  append(&one, {once});
  seeds["one_event"] = one;
  datawriters::AttackRowSpec aimed = once;
  aimed.word1 = 0x2;
  aimed.aimOffset[2] = 30;
  Bytes mixed = header(1, 5, 2, 8, 0x5, 0, 60, 2, 0x100, 0);
  append(&mixed, {once, repeat, marks, alternative, grounded, aimed});
  seeds["mixed_events"] = mixed;
  seeds["no_events"] = header(0, 0, 0, 4, 0x1, 0, 0, 0, 0, 0);
  return seeds;
}

Seeds AttackEmissionSeeds() {
  auto header = [](uint8_t attackerLane, uint8_t targetLane, int8_t x, int8_t z, uint8_t launch, uint8_t yaw,
                   uint8_t marks, uint8_t side) {
    return Bytes{attackerLane, targetLane, static_cast<uint8_t>(x), static_cast<uint8_t>(z), launch, yaw, marks,
                 side};
  };
  auto append = [](Bytes* out, const std::vector<datawriters::AttackRowSpec>& rows) {
    const Bytes file = datawriters::BuildAttackRowFile(rows);
    out->insert(out->end(), file.begin(), file.end());
  };
  datawriters::AttackRowSpec plain;
  datawriters::AttackRowSpec fan;
  fan.shotCount = 5;
  fan.fanDegrees = 10;
  fan.word2 = 0x1;
  datawriters::AttackRowSpec area;
  area.word0 = 0x60000;
  area.minRange = 1;
  area.maxRange = 10;
  area.halfAngle = 12;
  area.maxTargets = 4;
  datawriters::AttackRowSpec marks;
  marks.word2 = 0x2000000;
  marks.fanLength = 100;
  marks.fanRadius = 60;
  datawriters::AttackRowSpec weapon;
  weapon.weaponSlot = 2;
  weapon.hitShapeKind = 1;
  weapon.sizes[0] = 10;
  weapon.sizes[1] = 20;
  weapon.lifetime = 30;
  weapon.offset[2] = 100;
  weapon.turnYaw = 45;
  weapon.turnPitch = -30;
  datawriters::AttackRowSpec second;
  second.word0 = 0x80000000u;
  second.word1 = 0x1;
  second.word3 = 0x20;
  second.shotCount = 255;
  second.fanDegrees = 255;
  Seeds seeds;
  Bytes one = header(0, 1, 4, 6, 0, 0, 0, 1);
  append(&one, {plain});
  seeds["one_row"] = one;
  Bytes mixed = header(2, 3, -6, 8, 4, 60, 4, 2);
  append(&mixed, {plain, fan, area, marks, weapon, second});
  seeds["mixed_rows"] = mixed;
  Bytes vertical = header(4, 4, 0, 0, 1, 240, 16, 1);
  append(&vertical, {fan, marks, second, second});
  seeds["vertical_launch"] = vertical;
  seeds["no_rows"] = header(1, 0, 1, 1, 3, 0, 1, 0);
  return seeds;
}

// Shot rows settled on a victim that faces the master (facing step 120):
// a guarded hit of a player's shot, a felled rider hit by a row that marks
// its reacting victim, an armoured victim of shots without a master, and
// a mix of ally, slowing, reflectable and blow rows on an officer in the
// air.
Seeds DamageCollisionSeeds() {
  auto header = [](uint8_t victimFlags, uint8_t masterFlags, uint64_t states, uint8_t owner, int8_t sideCode,
                   uint8_t damageBytes) {
    Bytes out{victimFlags, masterFlags};
    for (int32_t i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(states >> (8 * i)));
    out.insert(out.end(), {0, 120, 0, owner, static_cast<uint8_t>(sideCode), damageBytes});
    out.resize(24, 0);
    return out;
  };
  auto append = [](Bytes* out, const std::vector<datawriters::AttackRowSpec>& rows) {
    const Bytes file = datawriters::BuildAttackRowFile(rows);
    out->insert(out->end(), file.begin(), file.end());
  };
  datawriters::AttackRowSpec plain;
  plain.hitLimit = 3;
  datawriters::AttackRowSpec guardBreak = plain;
  guardBreak.word0 = 0x8000;
  datawriters::AttackRowSpec marks = plain;
  marks.word1 = 0x80000000u;
  datawriters::AttackRowSpec ally = plain;
  ally.word1 = 0x1 | 0x800000;
  datawriters::AttackRowSpec slowing = plain;
  slowing.word3 = 0x1;
  datawriters::AttackRowSpec reflectable = plain;
  reflectable.word2 = 0x80000000u | 0x8000000;
  datawriters::AttackRowSpec blowAhead = plain;
  blowAhead.word0 = 0x40;
  blowAhead.hitLimit = -1;
  Seeds seeds;
  Bytes guarded = header(0, 0x1, uint64_t{1} << 4, 1, -1, 0);
  append(&guarded, {plain, guardBreak});
  seeds["guarded_hit"] = guarded;
  Bytes rider = header(0x4, 0x1, uint64_t{1} << 15, 1, -1, 0);
  append(&rider, {marks});
  seeds["felled_rider"] = rider;
  Bytes armoured = header(0, 0, 0, 0, 1, 0x1);
  append(&armoured, {plain, blowAhead});
  seeds["armoured_no_master"] = armoured;
  Bytes mixed = header(0x8 | 0x2, 0x8 | 0x1, (uint64_t{1} << 3) | (uint64_t{1} << 31), 1, -1, 0x20 | 0x40);
  append(&mixed, {ally, slowing, reflectable, blowAhead, marks, guardBreak});
  seeds["mixed_rows"] = mixed;
  return seeds;
}

// A damage box row of two corner pairs (corner sets 0 and 1), then a
// launch track of one event with two keys on channel 0.
Seeds DamageContactSeeds() {
  auto put16 = [](Bytes* out, int32_t v) {
    out->push_back(static_cast<uint8_t>(v & 0xFF));
    out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto putFloat = [](Bytes* out, float f) {
    uint8_t b[4];
    std::memcpy(b, &f, sizeof b);
    out->insert(out->end(), b, b + 4);
  };
  auto row = [&](uint8_t mode) {
    Bytes out;
    for (int32_t v : {10, 20, 30, 4, -5, -6, 1, 2, 3, -1, -2, -3}) put16(&out, v);
    out.resize(104, 0);
    out[24] = mode;
    out[27] = 0;
    out[30] = 1;
    return out;
  };
  Seeds seeds;
  Bytes rowOnly = row(0);
  rowOnly.insert(rowOnly.end(), {0, 0, 0, 0, 0, 0});
  putFloat(&rowOnly, 0.0f);
  seeds["row_only"] = rowOnly;
  Bytes track = row(2);
  track.insert(track.end(), {1, 1, 0, 1, 2, 0});
  putFloat(&track, 5.0f);
  put16(&track, 0);
  put16(&track, 2);
  put16(&track, 0);
  put16(&track, 10);
  for (float z : {0.0f, 100.0f}) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) putFloat(&track, r == 3 && c == 2 ? z : (r == c ? 1.0f : 0.0f));
    }
  }
  seeds["box_and_track"] = track;
  return seeds;
}

Seeds MotionEffectEventSeeds() {
  // Frame, step in quarters, action flags, the list's first row, the count
  // beside the records, the harness's modes and the handle id bias.
  auto header = [](uint16_t frame, uint8_t quarters, uint32_t flags, uint8_t first = 0, int8_t countDelta = 0,
                   uint8_t modes = 0, uint16_t handleBias = 0) {
    Bytes out;
    datawriters::AppendLe(&out, frame, 2);
    out.push_back(quarters);
    datawriters::AppendLe(&out, flags, 4);
    out.push_back(first);
    out.push_back(static_cast<uint8_t>(countDelta));
    out.push_back(modes);
    datawriters::AppendLe(&out, handleBias, 2);
    return out;
  };
  auto append = [](Bytes* out, const datawriters::MotionEffectEventSpec& spec) {
    const Bytes record = datawriters::BuildMotionEffectEvent(spec);
    out->insert(out->end(), record.begin(), record.end());
  };
  datawriters::MotionEffectEventSpec oneShot;
  oneShot.effect = 101;
  oneShot.startFrame = 10;
  datawriters::MotionEffectEventSpec footstep = oneShot;
  footstep.effect = 1420;
  datawriters::MotionEffectEventSpec slot;
  slot.effect = 2001;
  slot.startFrame = 10;
  slot.endFrame = 30;
  slot.node = 4;
  slot.fade = -1;
  slot.pairKeyA = 1;
  slot.pairKeyB = 2;
  datawriters::MotionEffectEventSpec end = slot;
  end.type = 1;
  end.endKeyA = 1;
  end.endKeyB = 2;
  datawriters::MotionEffectEventSpec signal = oneShot;
  signal.kind = 3;
  Seeds seeds;
  Bytes oneShots = header(10, 4, 0);
  append(&oneShots, oneShot);
  append(&oneShots, footstep);
  seeds["one-shots"] = oneShots;
  Bytes slots = header(10, 8, 0);
  append(&slots, slot);
  append(&slots, end);
  append(&slots, signal);
  seeds["slot-end-signal"] = slots;
  Bytes restart = header(3, 4, 0x82000);
  append(&restart, slot);
  append(&restart, oneShot);
  seeds["restart"] = restart;
  seeds["header-only"] = header(0, 4, 0x4000);
  // The holder's list while held (a unit holder, then one that is not).
  Bytes held = header(10, 4, 0, 0, 0, 0x1 | 0x4);
  append(&held, slot);
  append(&held, oneShot);
  seeds["held"] = held;
  Bytes heldByOther = held;
  heldByOther[9] = 0x1 | 0x2;
  seeds["held-by-non-unit"] = heldByOther;
  // Attached at a node the model has and at one it lacks.
  datawriters::MotionEffectEventSpec farNode = slot;
  farNode.node = 90;
  Bytes attached = header(10, 4, 0, 0, 0, 0x4 | 0x8);
  append(&attached, slot);
  append(&attached, farNode);
  seeds["draw-object-nodes"] = attached;
  // First and count past the rows, and handles naming dead effects.
  Bytes shifted = header(10, 8, 0, 1, 3, 0x4, 0);
  append(&shifted, slot);
  append(&shifted, slot);
  seeds["first-count-disagree"] = shifted;
  Bytes dead = header(10, 8, 0, 0, 0, 0x4, 2000);
  append(&dead, slot);
  seeds["dead-handles"] = dead;
  // The modules' frame steps: shown (wading and moving by the flag word's
  // state bits 0 and 12) and hidden.
  Bytes modules = header(10, 4, 0x1001, 0, 0, 0x4 | 0x10);
  append(&modules, slot);
  append(&modules, oneShot);
  append(&modules, footstep);
  append(&modules, signal);
  seeds["module-steps"] = modules;
  Bytes hiddenModules = modules;
  hiddenModules[9] = 0x4 | 0x10 | 0x20;
  seeds["module-steps-hidden"] = hiddenModules;
  // A body trail record in the last 16 bytes (past the whole records): a
  // bone the model lacks, then an effect number past the last.
  auto trailRecord = [](uint8_t hundreds, uint8_t units, uint8_t bone) {
    Bytes record(16, 0);
    record[7] = hundreds;
    record[8] = units;
    record[9] = 0;  // the body's trail
    record[10] = bone;
    record[11] = 100;
    return record;
  };
  Bytes trailSteps = modules;
  const Bytes farBone = trailRecord(3, 5, 90);
  trailSteps.insert(trailSteps.end(), farBone.begin(), farBone.end());
  seeds["module-steps-trail"] = trailSteps;
  Bytes farTrail = modules;
  const Bytes farEffect = trailRecord(255, 255, 2);
  farTrail.insert(farTrail.end(), farEffect.begin(), farEffect.end());
  seeds["module-steps-trail-far-effect"] = farTrail;
  return seeds;
}

// Shader packs: a whole pack of empty libraries, one with a foreign file
// among them, one whose count disagrees with the table.
Seeds ActorShaderPackSeeds() {
  const Bytes library = datawriters::BuildLhsq({});
  Bytes foreign = library;
  foreign[0] ^= 0xFF;
  std::vector<Bytes> files(76, library);
  Seeds seeds;
  seeds["pack"] = datawriters::BuildShaderPack(files);
  files[3] = foreign;
  seeds["foreign-file"] = datawriters::BuildShaderPack(files);
  files.resize(5);
  seeds["short-count"] = datawriters::BuildShaderPack(files);
  return seeds;
}

// Deferred lighting shader files: the whole set of empty libraries, one
// with a foreign library among them (early, and past the light-pass slot),
// one whose table ends early.
// The render shader library: three shadow-map shader libraries in a
// container of (offset, size) pairs.
Seeds RenderShaderFileSeeds() {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({0, 0}, 8), datawriters::LhsqWords({1, 0}, 8)};
  lib.passes = {{-1, -1, 0, {}}, {-1, -1, 0, {}}};
  const Bytes library = datawriters::BuildLhsq(lib);
  Seeds seeds;
  datawriters::LinkDataContainerWriter full(0);
  full.Add(library).Add(library).Add(library);
  seeds["three"] = full.Build();
  datawriters::LinkDataContainerWriter mixed(0);
  mixed.Add(library).Add("no library").Add(library);
  seeds["second-broken"] = mixed.Build();
  datawriters::LinkDataContainerWriter two(0);
  two.Add(library).Add(library);
  seeds["two-sub-files"] = two.Build();
  return seeds;
}

Seeds DeferredShaderFileSeeds() {
  const Bytes library = datawriters::BuildLhsq({});
  std::vector<Bytes> files(kDeferredShaderCount, library);
  Seeds seeds;
  seeds["set"] = datawriters::BuildShaderPack(files);
  Bytes foreign = library;
  foreign[0] ^= 0xFF;
  // The set is made up to the write-depth shaders, then refused at one.
  files[104] = foreign;
  seeds["foreign-write-depth"] = datawriters::BuildShaderPack(files);
  files[104] = library;
  files[40] = foreign;
  seeds["foreign-library"] = datawriters::BuildShaderPack(files);
  files.resize(20);
  seeds["short-table"] = datawriters::BuildShaderPack(files);
  return seeds;
}

// The sound bank harness's input: the header file's length, the header
// file, the data file.
Bytes SeBankInput(const datawriters::SeBankImage& image) {
  const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
  const Bytes headerFile = datawriters::BuildSeBankFile("_HBW", blocks.header);
  const Bytes dataFile = datawriters::BuildSeBankFile("_DBW", blocks.data);
  Bytes out;
  AppendLe(&out, headerFile.size(), 4);
  out.insert(out.end(), headerFile.begin(), headerFile.end());
  out.insert(out.end(), dataFile.begin(), dataFile.end());
  return out;
}

// Music files: a plain WAV piece, an "ATSP" graph of two segments with a
// silent entry and an alternative, an "ATSL" list of two sections with
// transitions and cues of every kind, and one with 1 ms loops and the
// largest lead times.
Seeds MusicStreamSeeds() {
  Seeds seeds;
  datawriters::WavImage wav;
  wav.channels = 1;
  wav.rate = 8000;
  wav.samples.assign(64, 0);
  const Bytes piece = datawriters::BuildWavFile(wav);
  seeds["raw-wav"] = datawriters::BuildStreamsetFile({piece});
  datawriters::AtspImage atsp;
  atsp.leadTime = 200;
  atsp.blocks = {{0, 0xFFFF, 1, -1}, {0, 0, 2, 3}, {0, 1, 1, -1}, {1, 0xFFFF, 4, -1}, {1, 1, 1, -1}};
  atsp.segments = {{piece, 0, 8}, {piece, 2, 8}};
  seeds["atsp-graph"] = datawriters::BuildStreamsetFile({datawriters::BuildAtspStream(atsp)});
  datawriters::AtslImage atsl;
  atsl.extraLeadTime = 100;
  datawriters::AtslSectionImage first;
  first.id = 3;
  first.data = piece;
  first.rate = 8000;
  first.length = 32;
  first.loopLength = 32;
  first.transitions = {{1, {{0x1101, 0, 100, 0, 50, 20, 255}, {0x4222, 0, 100, 5, 50, 20, 100}}},
                       {-1, {{0x2033, 10, 300, 0, 40, 0, 255}}}};
  datawriters::AtslSectionImage second = first;
  second.id = 4;
  second.entryLeadIn = 20;
  second.transitions = {{0, {{0x1100, 0, 80, -5, 10, 30, 255}}}};
  atsl.sections = {first, second};
  seeds["atsl-list"] = datawriters::BuildStreamsetFile({datawriters::BuildAtslStream(atsl)});
  // 1 ms loops against the largest entry lead-in and extra lead time.
  atsl.extraLeadTime = 0xFFFFFFFF;
  atsl.leadTime = 0xFFFFFFFF;
  for (datawriters::AtslSectionImage& section : atsl.sections) {
    section.rate = 1000;
    section.loopStart = 0;
    section.loopLength = 1;
    section.entryLeadIn = 0xFFFFFFFF;
  }
  atsl.sections[0].transitions = {{1, {{0, 0, 5, 0, 0, 0, 255}, {0x200, 0, 0xFFFFFFFF, 0, 0, 0, 255}}}};
  seeds["atsl-long-leads"] = datawriters::BuildStreamsetFile({datawriters::BuildAtslStream(atsl)});
  return seeds;
}

Seeds SeBankSeeds() {
  datawriters::SeBankImage bank;
  bank.priority = 2;
  bank.kind = 1;
  datawriters::SeCueImage plain;
  plain.priority = 10;
  plain.maxInstances = 2;
  datawriters::SeWaveImage tone;
  std::vector<int16_t> samples;
  for (int i = 0; i < 96; ++i) samples.push_back(static_cast<int16_t>((i % 24) * 1000 - 12000));
  tone.data = datawriters::Pcm16Bytes(samples);
  plain.layers = {tone};
  datawriters::SeCueImage random = plain;
  random.options = 0x20;
  random.randomGroups = 2;
  datawriters::SeWaveImage looped = tone;
  looped.flags = 0x01;
  looped.loopStart = 24;
  looped.playEnd = 72;
  looped.randomGroup = 1;
  looped.speaker = 0x4;
  random.layers = {tone, looped};
  random.layerTable = std::array<uint16_t, 2>{48, 96};
  datawriters::SeCueImage adpcm;
  datawriters::SeWaveImage block;
  block.codec = 1;
  block.blockAlign = 9;
  block.samplesPerBlock = 6;
  block.data = {0, 16, 0, 100, 0, 0, 0, 0x10, 0xF0, 0, 16, 0, 100, 0, 0, 0, 0x77, 0x88};
  adpcm.layers = {block};
  bank.cues = {plain, std::nullopt, random, adpcm};
  Seeds seeds;
  seeds["three-cues"] = SeBankInput(bank);
  datawriters::SeBankImage overlong = bank;
  overlong.cues[0]->layerCount = 5;
  seeds["layers-past-the-block"] = SeBankInput(overlong);
  Bytes cut = seeds["three-cues"];
  cut.resize(cut.size() - 7);
  seeds["cut-data-file"] = cut;
  // The largest step and runs of the largest nibbles: the decoder's step
  // must stay bounded.
  datawriters::SeCueImage saturating;
  datawriters::SeWaveImage loud;
  loud.codec = 1;
  loud.blockAlign = 17;
  loud.samplesPerBlock = 22;
  loud.data = {0, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0x88, 0x88, 0x88, 0x88, 0x88, 0x77, 0x77, 0x77, 0x77, 0x77};
  saturating.layers = {loud};
  datawriters::SeBankImage saturated;
  saturated.cues = {saturating};
  seeds["saturating-adpcm"] = SeBankInput(saturated);
  return seeds;
}

// The battle AI parameter file: a full one, one with short and long
// tables, and one cut inside its third table.
Seeds AiParametersSeeds() {
  datawriters::AiParameterFileWriter file;
  for (int32_t c = 0; c < datawriters::AiParameterFileWriter::kCategories; ++c) {
    const auto w = static_cast<uint16_t>(100 * c);
    file.categories[c] = {w, static_cast<uint16_t>(w + 1), static_cast<uint16_t>(w + 2), static_cast<uint16_t>(w + 3)};
  }
  file.reactions[7] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Seeds seeds;
  seeds["full"] = file.Build();
  Bytes cut = seeds["full"];
  cut.resize(cut.size() - 500);
  seeds["cut"] = cut;
  datawriters::LinkDataContainerWriter uneven(0);
  uneven.Add({1, 2, 3}).Add(Bytes(4000, 0x7F)).Add(Bytes(10, 0x33));
  seeds["uneven-tables"] = uneven.Build();
  return seeds;
}

// The route layout's node and link tables: a chain of open nodes with
// every kind of link (closed, plain, open, into a state-3 node, into a
// node of type 3 by its state) and cell edits after it, every node open
// and linked to its eight next nodes, and a node table cut short.
Seeds RouteLayoutSeeds() {
  constexpr int32_t kNodes = 128;
  const auto graph = [](int32_t openNodes, int32_t linksPerNode) {
    Bytes bytes(kNodes * 5 + kNodes * 24, 0);
    for (int32_t n = 0; n < kNodes; ++n) {
      uint8_t* entry = &bytes[n * 5];
      entry[0] = n < openNodes ? static_cast<uint8_t>(n % 6) : 6;
      entry[1] = static_cast<uint8_t>(n % 16);
      entry[2] = static_cast<uint8_t>(n / 16);
      uint8_t* record = &bytes[kNodes * 5 + n * 24];
      for (int32_t slot = 0; slot < 8; ++slot) {
        uint8_t* triple = record + slot * 3;
        if (slot >= linksPerNode) {
          triple[0] = 0x80;
          continue;
        }
        triple[0] = static_cast<uint8_t>((n + 1 + slot) % kNodes);
        triple[1] = static_cast<uint8_t>((n + slot) % 3);
        triple[2] = static_cast<uint8_t>((n * 7 + slot) % 3);
      }
    }
    return bytes;
  };
  Seeds seeds;
  Bytes chain = graph(12, 2);
  const uint8_t edits[] = {3, 4, 2, 0, 3, 4, 2, 1, 200, 7, 9, 1, 0, 0, 0, 0};
  chain.insert(chain.end(), std::begin(edits), std::end(edits));
  seeds["chain-with-edits"] = chain;
  seeds["all-open"] = graph(kNodes, 8);
  Bytes cut = graph(4, 1);
  cut.resize(kNodes * 5 - 1);
  seeds["cut-short"] = cut;
  return seeds;
}

// The battle layout's records, each behind its kind byte (0 route node, 1
// base, 2 army, 3 group): valid ones, an army with a full group list and
// values out of range, a group with a full unit list, and a route node cut
// short.
Seeds BattleLayoutSeeds() {
  const auto withKind = [](uint8_t kind, Bytes record) {
    record.insert(record.begin(), kind);
    return record;
  };
  datawriters::LayoutRouteNodeSpec node;
  node.links = {1, 2, 3, 128, 128, 128, 128, 128};
  node.costs = {10, 20, 30, 0, 0, 0, 0, 0};
  datawriters::LayoutBaseSpec base;
  base.flagWord = 0x201;
  base.owner = 1;
  base.garrisonArmy = 121;
  base.kind = 4;
  base.state = 3;
  base.defenceLimit = 3;
  base.defenceCount = 5;
  datawriters::LayoutArmySpec army;
  army.groups = {1, 2, 3, 4, 5, 6};
  army.afterGroups = 7;
  army.index = 3;
  army.side = 0;
  army.listPosition = 2;
  datawriters::LayoutArmySpec damaged;
  damaged.groups = {4000, 1};
  damaged.index = 255;
  damaged.side = 9;
  damaged.listPosition = 200;
  Seeds seeds;
  seeds["route-node"] = withKind(0, datawriters::BuildLayoutRouteNode(node));
  seeds["base"] = withKind(1, datawriters::BuildLayoutBase(base));
  seeds["army"] = withKind(2, datawriters::BuildLayoutArmy(army));
  seeds["army-out-of-range"] = withKind(2, datawriters::BuildLayoutArmy(damaged));
  datawriters::LayoutGroupSpec group;
  for (uint16_t u = 0; u < 30; ++u) group.units.push_back(static_cast<uint16_t>(100 + u));
  group.afterUnits = 3;
  seeds["group-full"] = withKind(3, datawriters::BuildLayoutGroup(group));
  seeds["group-out-of-range"] = withKind(3, datawriters::BuildLayoutGroup({{5, 6, 4000, 7}, 150}));
  Bytes cut = withKind(0, datawriters::BuildLayoutRouteNode(node));
  cut.resize(cut.size() - 1);
  seeds["route-node-cut"] = cut;
  return seeds;
}

// The stage layout's bit-map image: a container whose three entries all
// name one 204,800-byte block (the smallest image the copy takes, the
// small map reading the block's start), the same one byte short, the table
// alone, and a table whose last map starts near 4 GiB.
Seeds LayoutBitMapsSeeds() {
  Bytes block(kStageBitMapFineBytes);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  datawriters::LinkDataContainerWriter shared(0);
  shared.Add(block).Add(Bytes{}).Add(Bytes{});
  const uint32_t start = shared.TableSize();
  shared.SetSize(0, kStageBitMap0Bytes);
  for (uint32_t map = 1; map < 3; ++map) shared.SetOffset(map, start).SetSize(map, kStageBitMapFineBytes);
  Seeds seeds;
  seeds["shared-maps"] = shared.Build();
  seeds["short-by-one"] = Bytes(seeds["shared-maps"].begin(), seeds["shared-maps"].end() - 1);
  seeds["table-only"] = shared.BuildTable();
  seeds["offset-near-4-gib"] = shared.SetOffset(2, 0xFFFFFFF0u).BuildTable();
  return seeds;
}

Seeds LightPresetFileSeeds() {
  std::vector<datawriters::LightPresetRecord> records(5);
  for (size_t n = 0; n < records.size(); ++n) {
    for (size_t i = 0; i < records[n].size(); ++i) records[n][i] = static_cast<uint8_t>(n * 31 + i);
  }
  Seeds seeds;
  seeds["five-records"] = datawriters::BuildLightPresetFile(records);
  seeds["padded-header"] = datawriters::BuildLightPresetFile(records, 64);
  seeds["cut-last-record"] = Bytes(seeds["five-records"].begin(), seeds["five-records"].end() - 1);
  seeds["header-only"] = datawriters::BuildLightPresetFile({});
  Bytes far = seeds["five-records"];
  datawriters::PutLe(&far, 12, 0xFFFFFFF0u, 4);
  seeds["offset-near-4-gib"] = far;
  return seeds;
}

Seeds LightParamsSeeds() {
  datawriters::LightParamsImage image;
  for (int i = 0; i < 17; ++i) {
    const float f = static_cast<float>(i);
    image.colours.push_back({f / 16.0f, 0.5f, 1.0f - f / 16.0f});
    image.attenuations.push_back({100.0f + 50.0f * f, 1.0f, f / 4.0f});
    image.classes.push_back({f, 17.0f - f, f / 2.0f, 0.25f, i % 3 == 0 ? 2.0f : 0.0f, i % 5 == 0 ? 1 : 0});
  }
  for (int i = 0; i < 33; ++i) image.extra.push_back({1.0f, 2.0f, static_cast<float>(i)});
  Seeds seeds;
  seeds["full"] = datawriters::BuildLightParams(image);
  Bytes cut = seeds["full"];
  cut.resize(cut.size() / 2);
  seeds["cut"] = cut;
  datawriters::LightParamsImage sparse;
  sparse.classes.push_back({0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1});
  seeds["brief-class"] = datawriters::BuildLightParams(sparse);
  // Class values no integer holds: a period beyond the integer range, a
  // negative one, phase spreads that are not a number or beyond one draw,
  // and infinities.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  datawriters::LightParamsImage wild;
  wild.classes = {{3.0e9f, 0.0f, 0.0f, 1.0f, 0.0f, 0},      {0.0f, 20.0f, nan, 1.0f, 0.0f, 0},
                  {-0.5f, -1.0f, 3.0e9f, 1.0f, 0.0f, 0},     {nan, nan, 1.0e10f, nan, nan, 1},
                  {inf, -inf, -5.0f, 1.0f, inf, 0},          {1.0f, 131072.0f, 70000.0f, 1.0f, 2.0f, 0}};
  seeds["wild-classes"] = datawriters::BuildLightParams(wild);
  return seeds;
}

// Stream data: short streams so a replay stays quick, with the loops, the
// layouts and the cut-off files the readers must refuse or end cleanly.
Bytes StreamSampleBytes(const std::vector<int16_t>& samples) {
  Bytes out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

Seeds StreamWavReaderSeeds() {
  Seeds seeds;
  datawriters::WavImage stereo;
  stereo.rate = 8000;
  stereo.samples = StreamSampleBytes(datawriters::MakeTestTone(4000, 2, 8000));
  seeds["stereo"] = datawriters::BuildWavFile(stereo);
  datawriters::WavImage looped = stereo;
  looped.loop = true;
  looped.loopStart = 1000;
  looped.loopEnd = 3999;
  seeds["forward-loop"] = datawriters::BuildWavFile(looped);
  datawriters::WavImage floats;
  floats.tag = 3;
  floats.bits = 32;
  floats.extensible = true;
  floats.channels = 6;
  floats.channelMask = 0x60F;
  floats.rate = 11025;
  floats.samples.assign(2000 * 6 * 4, 0);
  floats.padChunkBeforeData = true;
  seeds["float-six-channels"] = datawriters::BuildWavFile(floats);
  datawriters::WavImage late = looped;
  late.samplerAfterData = true;
  seeds["sampler-after-data"] = datawriters::BuildWavFile(late);
  Bytes cut = datawriters::BuildWavFile(stereo);
  cut.resize(cut.size() / 2);
  seeds["truncated"] = cut;
  return seeds;
}

Seeds StreamWmaReaderSeeds() {
  Seeds seeds;
  datawriters::XwmaImage image;
  image.packetBytes = 64;
  for (uint32_t k = 0; k < 20; ++k) image.decodedBytes.push_back((k + 1) * 4096);
  image.packets.resize(20 * 64);
  for (size_t i = 0; i < image.packets.size(); ++i) image.packets[i] = static_cast<uint8_t>(i * 31);
  seeds["stereo"] = datawriters::BuildXwmaFile(image);
  datawriters::XwmaImage mono = image;
  mono.channels = 1;
  mono.tag = 0x162;
  seeds["mono-wma3"] = datawriters::BuildXwmaFile(mono);
  datawriters::XwmaImage late = image;
  late.tableAfterData = true;
  seeds["table-after-data"] = datawriters::BuildXwmaFile(late);
  return seeds;
}

Seeds StreamVorbisReaderSeeds() {
  Seeds seeds;
  const std::vector<int16_t> mono = datawriters::MakeTestTone(8000, 1, 8000);
  const Bytes plain = datawriters::EncodeOggVorbis(mono, 1, 8000);
  seeds["plain"] = plain;
  seeds["loop-comment"] = datawriters::EncodeOggVorbis(mono, 1, 8000, {"LOOP=2000"});
  seeds["container-loop"] = datawriters::BuildQovsFile(plain, {.loopStart = 3000});
  seeds["container-no-loop"] = datawriters::BuildQovsFile(plain, {.flags = 0x1});
  const std::vector<int16_t> quad = datawriters::MakeTestTone(2000, 4, 8000);
  seeds["container-groups"] =
      datawriters::BuildQovsFile(datawriters::EncodeOggVorbis(quad, 4, 8000), {.flags = 0x110, .groupCount = 2});
  Bytes cut = plain;
  cut.resize(cut.size() * 3 / 4);
  seeds["truncated"] = cut;
  // Noise fills several audio pages; the spoilt middle one is a hole the
  // decoder skips, so the data ends before the length its last page gives.
  std::vector<int16_t> noisy = datawriters::MakeTestTone(22050, 2, 22050);
  uint32_t state = 777;
  for (int16_t& v : noisy) {
    state = state * 1103515245u + 12345u;
    v = static_cast<int16_t>(v / 2 + static_cast<int32_t>((state >> 16) % 16001) - 8000);
  }
  seeds["middle-hole"] = datawriters::SpoilMiddleOggPage(datawriters::EncodeOggVorbis(noisy, 2, 22050));
  return seeds;
}

Seeds ShaderLibrarySeeds() {
  using datawriters::LhsqWords;
  datawriters::LhsqLibrary bare;
  datawriters::LhsqLibrary full;
  full.name = "standard";
  full.passesPerTechnique = 2;
  full.systemMask = 0x3f;
  full.groups[0] = {LhsqWords({0, 1}, 48), LhsqWords({1, 2, 1, 0, 0, 1, 1, 0, 4, 1, 5}, 48)};
  full.groups[1] = {LhsqWords({0x10}, 4)};
  full.groups[2] = {LhsqWords({0, 0, 0, 1}, 16), LhsqWords({1, 3, 4, 2}, 16)};
  full.groups[3] = {LhsqWords({1, 0x1111}, 8)};
  full.groups[4] = {LhsqWords({0x21, 2, 0, 0, 0x10000}, 40)};
  full.groups[5] = {LhsqWords({0x030201}, 4)};
  full.variantSize = 8;
  full.variants = {LhsqWords({1, 2}, 8), LhsqWords({3, 4}, 8)};
  pf::testkit::ShaderBlobSpec pixel;
  pixel.version = pf::gfx::PixelShaderVersion(3, 0);
  full.vertexShaders = {pf::testkit::WriteShaderBlob({}).bytes};
  full.pixelShaders = {pf::testkit::WriteShaderBlob(pixel).bytes};
  full.passes = {{0, 0, 1, {{0, 1, 0, 0, "sStage0"}, {2, 0, 1, 1, "sSpMap"}}}, {0, -1, 0, {}}};
  full.accessories = {{"FuzzMeasured", 2, {{"Mode", 3}}}, {"Rim", 0, {{"Target", 1}}}};
  // The engine's accessories with the options they read, on a library
  // without shader programs (so the shader is built without a device) whose
  // pass samples the kinds they bind.
  datawriters::LhsqLibrary accessories;
  accessories.passes = {{-1, -1, 0, {{6, 6, 2, 0, "sEnv"}, {7, 7, 3, 1, "sPtn"}, {128, 128, 4, 2, "sSh0"}}}};
  accessories.accessories = {
      {"EnvMap", 2, {{"MapType", 0}, {"Reflection", 1}, {"Transform", 1}, {"RGBS", 0}, {"OldFresnel", 1}}},
      {"PatternMap", 0, {{"MapType", 0}}},
      {"Billboard", 0, {{"Type", 1}, {"Switch", 4}, {"S3D", 0}}},
      {"TexAnimationColor1", 0, {}},
      {"TexAnimationShader0", 0, {}},
      {"EmiMap", 0, {}},
      {"GBuffer", 0, {{"ShaderType", 2}, {"DepthInMRT", 1}, {"MRTNum", 3}}},
      {"SnowCover", 0, {}},
      {"ToneMap", 0, {{"Type", 4}, {"Exposure", 3}}},
      {"AmbientOcc", 0, {{"Scaler", 1}, {"DiffuseOcclusionMain", 2}, {"Pack", 6}}}};
  full.extension = LhsqWords({1, 2, 3}, 12);
  datawriters::LhsqLibrary inlineName = bare;
  inlineName.inlineName = true;
  inlineName.name = "depth";
  return {{"bare", datawriters::BuildLhsq(bare)},
          {"full", datawriters::BuildLhsq(full)},
          {"accessories", datawriters::BuildLhsq(accessories)},
          {"inline-name", datawriters::BuildLhsq(inlineName)}};
}

// A file with no tables; one with every table (two techniques, one of them
// empty, parameters with and without values, samplers, programs of both
// kinds) in the current form and the same in the old one.
Seeds PostEffectShaderSeeds() {
  using datawriters::SpqFloats;
  datawriters::SpqFile full;
  full.params = {{"g_vColor", "", 0, 4, 1, 1, -1, SpqFloats({1, 1, 1, 1})},
                 {"g_vOffsets", "", 0, 4, 2, 1, 0, SpqFloats({-1, 0, 1, 0, 0, -1, 0, 1})},
                 {"g_fWeight", "HEX_DOF_PARAM_RENDER_WEIGHT", 0, 1, 1, 0, -1, SpqFloats({0})}};
  full.extraRecords = 1;
  full.textures = {{"texScene", "INPUT_SCENE", 5, 0xffff}, {"texWork", "", 0, 0}};
  full.textureDescs = {{21, 0, 0, 0.5f, 0.5f, 1, 0, 0}};
  full.samplers = {{"sScene", 0, 1, 1, 1, 1}, {"sWork", 1, 0, 0, 0, 0}};
  full.techniques = {{0, 2, {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}},
                     {2, 0, {}, {}}};
  full.passes = {{0, 0, 0}, {1, 0, 0xffff}};
  datawriters::SpqPassDesc desc;
  desc.functor = "PostEffectFunctorDefault";
  desc.outputId = 1;
  desc.clear = 1;
  desc.clearOnce = 1;
  desc.texelOffsetParam = 1;
  full.passDescs = {desc};
  full.renderStates = {{1, 0, 4, 0x00554400, 0}, {0, 1, 5, 0, 128}};
  const std::vector<pf::testkit::ShaderBlob> blobs = ShaderBlobs();
  full.pixelPrograms = {blobs[1].bytes};
  full.vertexPrograms = {{4, 3, blobs[0].bytes}, {0, 256, blobs[0].bytes}};
  datawriters::SpqFile old = full;
  old.oldVersion = true;
  // The sub-rectangle step: mode 1 with a quarter rectangle.
  datawriters::SpqFile setVP = full;
  datawriters::SpqPassDesc sub = desc;
  sub.functor = "PostEffectFunctorSetVP";
  const float subArgs[4] = {10.5f, 10.5f, 10.25f, 10.25f};
  std::copy(std::begin(subArgs), std::end(subArgs), std::begin(sub.args));
  setVP.passDescs = {sub};
  return {{"empty", datawriters::BuildSpq({})},
          {"full", datawriters::BuildSpq(full)},
          {"full-3100", datawriters::BuildSpq(old)},
          {"set-vp", datawriters::BuildSpq(setVP)}};
}

// Cloth grids: a mass-spring grid with strands and anchor planes, a
// Verlet grid with every relaxation rule, and both in one model.
Seeds ClothSetSeeds() {
  datawriters::ClothGridSpec cloth;
  cloth.shape = {4, 4, 10.0f, 1, {}};
  cloth.planes = true;
  cloth.warmUpTime = 0.05f;
  cloth.warmUpStep = 1.0f / 60;
  datawriters::VerletGridSpec verlet;
  verlet.shape = {3, 4, 10.0f, 1, {}};
  verlet.stiffnessD = 0.5f;
  verlet.keepDirection = true;
  verlet.angle1[1] = verlet.angle2[1] = 0.3f;
  verlet.angle1[2] = verlet.angle2[2] = 0.5f;
  verlet.iterations = 2;
  const datawriters::M1gSimRecord c = datawriters::ClothGridRecord(cloth);
  const datawriters::M1gSimRecord v = datawriters::VerletGridRecord(verlet);
  // A pinned ponytail with spheres and a skinned sheet with a blend chunk.
  datawriters::PonytailSpec ponytail;
  ponytail.joints = {{1, 10.0f, 1.0f, 1.0f}, {2, 10.0f, 0.5f, 1.0f}, {3, 8.0f, 1.0f, 1.0f}};
  ponytail.tipNode = 3;
  ponytail.sphereStiffness = 0.5f;
  ponytail.sphereBits = 0x9;
  ponytail.keepRelative = 1;
  ponytail.bendStiffnessY = ponytail.bendStiffnessZ = 0.1f;
  ponytail.warmUpTime = 0.05f;
  ponytail.warmUpStep = 1.0f / 60;
  datawriters::SkinnedClothSpec skinned;
  skinned.shape = {3, 3, 10.0f, 1, {}};
  skinned.drivenNodes = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  skinned.skins = {{0, {{1, 1.0f}}}, {1, {{2, 0.5f}, {0, -0.5f}}}, {2, {{3, 1.0f}}}};
  skinned.chunks = {datawriters::SkinnedBlendChunk(std::vector<float>(9, 0.8f))};
  skinned.ranges = {{3, 8}};
  skinned.twist[1] = skinned.swing[1] = 0.3f;
  skinned.twist[2] = skinned.swing[2] = 0.5f;
  skinned.bendToRest = true;
  skinned.iterations = 2;
  datawriters::M1gFile chains = datawriters::ClothGridModel({}, {});
  chains.blocks.push_back({"ONUN", "3300", {{2, {datawriters::PonytailRecord(ponytail)}}}});
  chains.blocks.push_back({"SNUN", "0100", {{1, {datawriters::SkinnedClothRecord(skinned)}}}});
  return {{"mass-spring", datawriters::BuildM1g(datawriters::ClothGridModel({c}, {}))},
          {"verlet", datawriters::BuildM1g(datawriters::ClothGridModel({}, {v}))},
          {"both", datawriters::BuildM1g(datawriters::ClothGridModel({c, c}, {v}))},
          {"ponytail-skinned", datawriters::BuildM1g(chains)}};
}

// The sample model in the current and the oldest geometry form, with the
// shortest count table, and the model with every chunk.
Seeds ModelDataSeeds() {
  datawriters::M1gFile old = datawriters::SampleM1g();
  old.geometry->version = "1300";
  old.countsVersion = "0200";
  datawriters::M1gFile oldCloth = datawriters::FullM1g();
  oldCloth.blocks[0].version = "3200";
  oldCloth.blocks[3].version = "0100";
  return {{"sample", datawriters::BuildM1g(datawriters::SampleM1g())},
          {"sample-1300", datawriters::BuildM1g(old)},
          {"full", datawriters::BuildM1g(datawriters::FullM1g())},
          {"full-old-blocks", datawriters::BuildM1g(oldCloth)}};
}

Seeds ShaderBlobSeeds() {
  const std::vector<pf::testkit::ShaderBlob> blobs = ShaderBlobs();
  return {{"vertex-3-0", blobs[0].bytes}, {"pixel-2-0", blobs[1].bytes}, {"no-table", blobs[2].bytes}};
}

// The 2D layer's shader file as the tests build it, one whose 2D vertex
// shader lacks "ScreenSize", and one cut inside its last shader.
Seeds UiShaderFileSeeds() {
  const Bytes standard = StandardUiShaderFile();
  auto shaders = UiShaderSet();
  shaders[0] = UiVertexShaderBlob(false, false);
  return {{"standard", standard},
          {"no-screen-size", datawriters::BuildUiShaderFile(shaders)},
          {"cut", Bytes(standard.begin(), standard.end() - 6)}};
}

// The tables of those blobs, each after its shader's version token.
Seeds ConstantTableSeeds() {
  Seeds seeds;
  for (const pf::testkit::ShaderBlob& blob : ShaderBlobs()) {
    if (blob.constantTableBytes == 0) continue;
    Bytes bytes(blob.bytes.begin(), blob.bytes.begin() + 4);
    const auto table = blob.bytes.begin() + static_cast<std::ptrdiff_t>(blob.constantTableOffset);
    bytes.insert(bytes.end(), table, table + static_cast<std::ptrdiff_t>(blob.constantTableBytes));
    seeds["table-" + std::to_string(seeds.size())] = bytes;
  }
  return seeds;
}

// Every edit file as the writer builds it, after its selector byte; the
// text file's seed is its package, the bytes the loader attaches.
Seeds EditFileSeeds() {
  using datawriters::EditFilesWriter;
  Seeds seeds;
  for (const auto& [id, bytes] : EditFilesWriter().BuildAll()) {
    const uint8_t selector = static_cast<uint8_t>(id - kEditHorseModelFileId);
    seeds["file-" + std::to_string(id)] =
        Prefixed(selector, id == kEditTextFileId ? EditFilesWriter::TextPackage(EditFilesWriter::kTextTableCount)
                                                 : bytes);
  }
  return seeds;
}

// Posing inputs: a neutral body with a woman at her sliders' ends, a
// fixed head, a soldier and a horse at the ends of their rows, and records
// whose bytes point past every table.
Seeds CharaPoseSeeds() {
  using datawriters::CharaPoseInputWriter;
  Seeds seeds;
  CharaPoseInputWriter woman;
  woman.NeutralBody().OfficerByte(0, 0x3).OfficerByte(15, 11).OfficerByte(97, 4).OfficerByte(98, 20);
  woman.OfficerByte(99, 0).OfficerByte(100, 4).OfficerByte(101, 4).OfficerByte(102, 4);
  for (uint32_t k = 0; k < 27; ++k) woman.OfficerByte(70 + k, static_cast<uint8_t>(k % 2 == 0 ? 0 : 18));
  woman.ShapeRow(11, 61, {1.5f, 1, 1, 0.2f, 0, 0, 0.1f, 0.2f, 0.3f}).Record(52, {2, 1, 1, 0.1f, 0, 0, 0, 0, 0.4f});
  seeds["woman"] = woman.Build();
  CharaPoseInputWriter fixed;
  fixed.NeutralBody().CellFlags(0x10).OfficerByte(15, 2).OfficerByte(70, 10).SoldierByte(9, 5).SoldierByte(2, 4);
  fixed.HorseByte(16, 4).HorseByte(17, 0).HorseByte(21, 4);
  seeds["fixed-head"] = fixed.Build();
  CharaPoseInputWriter wild;
  for (uint32_t offset : {15u, 97u, 98u, 99u, 100u, 101u, 102u}) wild.OfficerByte(offset, 0xFF);
  for (uint32_t offset = 2; offset < 10; ++offset) wild.SoldierByte(offset, 0xFF);
  for (uint32_t offset = 16; offset < 22; ++offset) wild.HorseByte(offset, 0xFF);
  wild.Record(0, {1, 1, 1, 0, 0, 0, 0, 0, 0});
  seeds["out-of-range"] = wild.Build();
  return seeds;
}

// The three maps as saved, with keys, pad buttons, an axis and a POV bound.
Seeds InputMapSeeds() {
  using datawriters::InputMapWriter;
  auto map = [](uint32_t entries) {
    InputMapWriter writer(entries);
    writer.SetPadDevices(0, 1);
    for (uint32_t e = 0; e < entries; ++e) {
      const int32_t key = static_cast<int32_t>(16 + e);
      if (e % 3 == 0) {
        writer.Add(e, {8, 0, 0, 0, key}, {0, 1, 0, 1, static_cast<int32_t>(e % 8)});
      } else if (e % 3 == 1) {
        writer.Add(e, {8, 0, 0, 0, key}, {0, 0, 1, 0, static_cast<int32_t>(e % 4)});
      } else {
        writer.Add(e, {8, 0, 0, 0, key}, {0, 0, 0, 0, static_cast<int32_t>(e % 12)});
      }
    }
    return writer.Build();
  };
  return {{"pad-1", Prefixed(0, map(kPadMapEntries))},
          {"pad-2", Prefixed(1, map(kPadMapEntries))},
          {"keyboard", Prefixed(kKeyboardMap, map(kKeyboardMapEntries))}};
}

// Save files as the save layer writes them: a realm save, an edit save
// with a caption of the full width, and an empty system save.
Seeds SaveFileSeeds() {
  const auto file = [](uint8_t kind, uint32_t size, const std::string& caption) {
    Bytes payload(size);
    for (uint32_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 13 + 1);
    Bytes image(size + kSaveFileHeaderBytes);
    BuildSaveImage(image.data(), static_cast<uint32_t>(image.size()), payload.data(), size, caption.c_str(),
                   0x01DC0000AB000000ull);
    Bytes bytes{kind, 0};
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
  };
  return {{"realm", file(1, 203, "Liu 1190/ 1(1) S523 B46 S14")},
          {"edit-wide", file(3, 64, std::string(1024, 'e'))},
          {"system-empty", file(0, 0, "")}};
}

// Shared items as an upload writes them: the kind byte, the entry's
// details, then the exchange file.
Seeds ExchangeItemSeeds() {
  const auto item = [](uint8_t kind, const int32_t* details, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> bytes{kind};
    const auto* d = reinterpret_cast<const uint8_t*>(details);
    bytes.insert(bytes.end(), d, d + kRankingDetails * 4);
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
  };
  EditOfficerRecord officer;
  EditOfficer::InitWithParts(&officer);
  std::memcpy(officer.data.name, "Seed", 5);
  std::vector<uint8_t> officerFile(kAutoFetchOfficerTransfer, 0);
  WriteOfficerExchangeFile(&officer, 1, 2, 3, officerFile.data(), static_cast<int32_t>(officerFile.size()));
  int32_t officerDetails[kRankingDetails] = {};
  BuildOfficerDetails(&officer.data, 1, 2, 3, officerDetails);

  static EditArmyPackage army;
  InitEditArmyPackage(&army);
  std::memcpy(army.army.name, "Seed", 5);
  std::vector<uint8_t> armyFile(kAutoFetchArmyTransfer, 0);
  WriteArmyExchangeFile(&army, 2, armyFile.data(), static_cast<int32_t>(armyFile.size()));
  int32_t armyDetails[kRankingDetails] = {};
  BuildArmyDetails(&army, 2, armyDetails);
  return {{"officer", item(0, officerDetails, officerFile)}, {"army", item(1, armyDetails, armyFile)}};
}

// A fetched officer and a fetched scenario as the edit files' download
// receives them: the kind byte, the entry's details, the file.
Seeds EditExchangeSeeds() {
  const auto item = [](uint8_t kind, const int32_t* details, const Bytes& file) {
    Bytes bytes{kind};
    const auto* d = reinterpret_cast<const uint8_t*>(details);
    bytes.insert(bytes.end(), d, d + kRankingDetails * 4);
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
  };
  Seeds seeds;
  EditOfficerRecord officer;
  EditOfficer::InitWithParts(&officer);
  SetEditOfficerInUse(&officer.data, true);
  SetEditOfficerName(&officer.data, "Seed");
  Bytes officerFile(kOfficerExchangeFileBytes, 0);
  WriteOfficerExchangeFile(&officer, 1, 2, 3, officerFile.data(), static_cast<int32_t>(officerFile.size()));
  int32_t officerDetails[kRankingDetails] = {};
  BuildOfficerDetails(&officer.data, 1, 2, 3, officerDetails);
  seeds["officer"] = item(0, officerDetails, officerFile);

  if (!InitGameState()) return seeds;
  EditScenarioHeader* header = GetEditScenarioHeader();
  Bytes scenarioFile(kScenarioExchangeBufferBytes, 0);
  if (header != nullptr) {
    std::memcpy(header->title, "Seed", 5);
    if (WriteScenarioExchangeFile(2, 1, scenarioFile.data(), static_cast<uint32_t>(scenarioFile.size()))) {
      scenarioFile.resize(kScenarioExchangeFileBytes);
      int32_t scenarioDetails[kRankingDetails] = {2, 1};
      std::memcpy(reinterpret_cast<uint8_t*>(scenarioDetails) + 8, header, 63);
      seeds["scenario"] = item(1, scenarioDetails, scenarioFile);
    }
  }
  ReleaseGameState();
  return seeds;
}

Seeds ArmyFileSeeds() {
  // An army of a leader and one member with a banner, a horse and a
  // soldier design, and the same army with no member at all.
  const auto item = [](EditArmyPackage* package) {
    int32_t details[kRankingDetails] = {};
    BuildArmyDetails(package, 2, details);
    Bytes file(kArmyExchangeFileBytes, 0);
    WriteArmyExchangeFile(package, 2, file.data(), static_cast<int32_t>(file.size()));
    const auto* d = reinterpret_cast<const uint8_t*>(details);
    Bytes bytes(d, d + kRankingDetails * 4);
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
  };
  Seeds seeds;
  EditArmyPackage package{};
  InitEditArmyPackage(&package);
  SetEditArmyInUse(&package.army, true);
  SetEditArmyName(&package.army, "Seed");
  seeds["empty"] = item(&package);
  SetEditArmyFlag(&package.army, 1);
  SetEditArmyHorse(&package.army, 2);
  SetEditArmySoldier(&package.army, 3);
  for (int32_t slot = 0; slot < 2; ++slot) {
    SetEditArmyOfficer(&package.army, slot, 10 + slot);
    EditOfficer::InitWithParts(&package.officers[slot]);
    SetEditOfficerInUse(&package.officers[slot].data, true);
    SetEditOfficerName(&package.officers[slot].data, slot == 0 ? "Lead" : "Second");
  }
  seeds["members"] = item(&package);
  return seeds;
}

Seeds TestMovieSeeds() {
  const auto write = [](const pf::testkit::TestMovieSpec& spec) {
    return Text(pf::testkit::WriteTestMovie(spec));
  };
  pf::testkit::TestMovieSpec silent;  // 8 x 4, three frames
  pf::testkit::TestMovieSpec sound;
  sound.sampleRate = 8000;
  sound.channels = 2;
  sound.bitsPerSample = 16;
  sound.audioBytes = 64;
  pf::testkit::TestMovieSpec narrow;  // rows of 21 bytes
  narrow.width = 7;
  narrow.height = 3;
  narrow.frameCount = 2;
  return {{"silent", write(silent)}, {"pcm", write(sound)}, {"seven-wide", write(narrow)}};
}

// -------------------------------------------------------------------- main ---

// A box hull with outward faces and a 2 x 2 grid mesh.
Seeds CollisionFileSeeds() {
  datawriters::CollisionFileWriter primitives;
  primitives.AddBox({1, 2, 3}, {0.5f, 1, 1.5f});
  primitives.AddSphere({0, 0, 0}, 1);
  primitives.AddCylinder({0, 0, 0}, {0, 1, 0}, 1, 0.5f);
  primitives.AddCapsule({0, 0, 0}, {0, 0, 1}, 1, 0.5f);
  primitives.AddKind(7);
  std::vector<datawriters::Float3> box;
  for (int k = 0; k < 8; ++k) box.push_back({k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f});
  const std::vector<datawriters::Index3> boxFaces = {
      {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}, {0, 5, 4}, {0, 1, 5},
      {2, 7, 3}, {2, 6, 7}, {0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}};
  std::vector<datawriters::Float3> grid;
  std::vector<datawriters::Index3> triangles;
  for (int j = 0; j <= 2; ++j) {
    for (int i = 0; i <= 2; ++i) grid.push_back({float(i), 0.0f, float(j)});
  }
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const auto at = [](int x, int z) { return static_cast<uint16_t>(x + 3 * z); };
      triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
      triangles.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  }
  return {
      {"primitives", primitives.Build(50, 2)},
      {"hull", datawriters::WrapCollisionBlock(datawriters::BuildHullBlock(box, boxFaces), 2)},
      {"mesh", datawriters::WrapCollisionBlock(
                   datawriters::BuildMeshBlock(grid, triangles, datawriters::MeshTreeLayout(8, 2, 2)),
                   1)},
  };
}

Seeds HeightMapSeeds() {
  return {
      {"slope", datawriters::BuildHeightMap(4, 3, 2.0f, [](int i, int j) { return 0.5f * i - j; },
                                            [](int i, int j) { return (i + j) % 2 == 0; })},
      {"flat-one-cell", datawriters::BuildHeightMap(1, 1, 1.0f, [](int, int) { return 3.0f; },
                                                    [](int, int) { return false; })},
  };
}

// No groups; two groups (a delayed one, an endless one) of emitters with a
// linear and a proportional fade; an emitter of an unknown kind.
datawriters::Xf1gFile BehaviourEffectFile() {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.resize(1);
  datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
  auto add = [&](const datawriters::Xf1gNode& node) {
    set.nodes.push_back(node);
    return static_cast<uint32_t>(set.nodes.size() - 1);
  };
  const uint32_t uniform = add(datawriters::ForceFieldNode(1, {0, 0, 0, 0, 1, 0, 0, 0}));
  std::vector<float> turbulence(22, 1.0f);
  datawriters::Xf1gNode turb = datawriters::ForceFieldNode(17, turbulence);
  datawriters::PutNodeWord(&turb, 104, 2);
  datawriters::PutNodeWord(&turb, 108, 0xF);
  const uint32_t weight = add(datawriters::SphereField({0, 0, 0, 0}, 0, datawriters::FalloffNode(1, 1, 2)));
  datawriters::SetFieldWeight(&turb, weight);
  const uint32_t turbulenceAt = add(turb);
  // The compound follows a frame, so that parameter events reach it.
  const uint32_t frame = add(datawriters::FollowingTransformNode(datawriters::kXf1gIdentity));
  datawriters::Xf1gNode framed = datawriters::CompoundFieldNode(0, {uniform, turbulenceAt});
  datawriters::SetFieldTransform(&framed, frame);
  const uint32_t compound = add(framed);
  set.lists[3] = {compound};
  const uint32_t ramp = add(datawriters::WrapperOperator(
      7, 51, datawriters::CurveOperator(1, 120, 108, 104, -1, 0, datawriters::ParamCurveNode(0, {0, 1, 1, -1}))));
  const uint32_t pulses = add(datawriters::ImpulseOperator(15, 124, 108, -1, 1.0f, {{0.1f, 1}, {0.6f, 2}}));
  const uint32_t table = add(datawriters::LinkTable({ramp, pulses}));
  const uint32_t uv = add(datawriters::UvFrameTableNode(2, 3.0f, {{0, 0, 1, 1}, {1, 1, 2, 2}}));
  const uint32_t gravity = add(datawriters::FloatsNode(0, {0, -1, 0, 0}, 32));
  const uint32_t wind = add(datawriters::WithEmbedded(datawriters::NodeWithHeader(16, 11), 16,
                                                      datawriters::FieldSource(0, compound)));
  const uint32_t spin = add(datawriters::WithEmbedded(datawriters::FloatsNode(14, {-1.0f}, 32), 32,
                                                      datawriters::ExternalSource(13, 0)));
  const uint32_t motion = add(datawriters::RotatingMotion(spin, datawriters::ForceMotion({gravity, wind})));
  datawriters::Xf1gParticleGroup group;
  group.capacityPerBlock = 4;
  group.flags = 0x20;
  group.stride = 256;
  group.templateBytes = 256;
  group.killFlags = 3;
  const std::pair<uint32_t, int32_t> slots[] = {{3, 108}, {28, 128}, {29, 132}, {9, 144}, {10, 160}, {7, 176}};
  for (const auto& [slot, at] : slots) group.slots[slot] = at;
  group.operatorCount = 2;
  group.operators = static_cast<int32_t>(table);
  group.appearance = static_cast<int32_t>(uv);
  group.motion = static_cast<int32_t>(motion);
  datawriters::AddParticleGroup(&set, group);
  return file;
}

// Stored programs in an operator, a falloff, a force, a rotation and the
// motion; an emitter whose operator animates its intensity; a group laid
// out with layout 3 and its wrap table, inside a wrapping box region.
datawriters::Xf1gFile ProgramEffectFile() {
  using namespace datawriters;
  Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.resize(1);
  Xf1gSet& set = file.groups[0].emitters[0].set;
  auto add = [&](const Xf1gNode& node) {
    set.nodes.push_back(node);
    return static_cast<uint32_t>(set.nodes.size() - 1);
  };
  const ExprArg age = ExprOp(1, {ExprO(108)});
  const uint32_t cells = add(UvFrameTableNode(0, 0.0f, {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}}));
  const uint32_t level = add(ProgramNode(4, 120, ExprOp(10, {age, ExprOp(0, {ExprF(1.0f)})})));
  const uint32_t turn = add(ProgramNode(20, 176, ExprOp(1, {ExprMatrixLiteral({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})));
  const uint32_t table = add(LinkTable({level, turn}));
  const uint32_t weight = add(ValueField(0.0f, ProgramNode(5, 0, ExprOp(18, {ExprOp(1, {ExprO(0)})}))));
  Xf1gNode uniform = ForceFieldNode(1, {0, 0, 0, 0, 1, 0, 0, 0});
  SetFieldWeight(&uniform, weight);
  set.lists[3] = {add(uniform)};
  const uint32_t push = add(ProgramNode(15, 0, ExprOp(2, {ExprO(144)})));
  const uint32_t spin = add(ProgramNode(4, 0, ExprOp(1, {ExprVectorLiteral({0, 1, 0, 0})})));
  const uint32_t motion = add(RotatingMotion(spin, ForceMotion({push})));
  Xf1gParticleGroup group;
  group.capacityPerBlock = 4;
  group.flags = 0x20;
  group.stride = 256;
  group.templateBytes = 256;
  const std::pair<uint32_t, int32_t> slots[] = {{3, 108}, {28, 128}, {9, 144}, {10, 160}, {7, 176}};
  for (const auto& [slot, at] : slots) group.slots[slot] = at;
  group.operatorCount = 2;
  group.operators = static_cast<int32_t>(table);
  group.appearance = static_cast<int32_t>(cells);
  group.motion = static_cast<int32_t>(motion);
  group.program = {{0, 3}};
  group.kindBytes.assign(24, 0);
  group.kindLinks = {{576, cells, 0}};
  Xf1gRegionTest region;
  region.kind = 4;
  region.testMask = 1;
  region.shape.kind = 1;
  region.shape.params = {2, 2, 2};
  region.shape.paramCount = 3;
  group.region = static_cast<int32_t>(AddRegionTest(&set, region));
  group.slots[57] = 248;
  const uint32_t groupNode = AddParticleGroup(&set, group);
  Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(groupNode);
  spawner.frameRange = 3;
  const uint32_t spawnerNode = AddSpawner(&set, spawner);
  Xf1gParticleEmitter emitter;
  emitter.flags = 0x10;
  emitter.children = {spawnerNode};
  emitter.operators = {add(ImpulseOperator(5, 108, 8, -1, 0.0f, {{0.0f, 3.0f}, {0.5f, 1.0f}}))};
  AddParticleEmitter(&set, emitter);
  return file;
}

// Attached points as places only: a spawner's velocity, axis and
// direction shapes and the group's kill region.
datawriters::Xf1gFile AttachedPlacesEffectFile() {
  using namespace datawriters;
  Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.resize(1);
  Xf1gSet& set = file.groups[0].emitters[0].set;
  Xf1gEmitterShape point;
  point.kind = 11;
  point.placement[13] = 1.0f;
  Xf1gRegionTest region;
  region.kind = 0;
  region.shape = point;
  Xf1gParticleGroup group;
  group.capacityPerBlock = 8;
  group.flags = 0x20;
  group.region = static_cast<int32_t>(AddRegionTest(&set, region));
  Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(AddParticleGroup(&set, group));
  spawner.expressions = {{36, ExprOp(0, {ExprF(2.0f)})}};
  spawner.shapes = {{44, point}, {48, point}, {56, point}};
  Xf1gParticleEmitter emitter;
  emitter.flags = 0x10;
  emitter.intensityDefault = 1.0f;
  emitter.children = {AddSpawner(&set, spawner)};
  AddParticleEmitter(&set, emitter);
  return file;
}

// Nested groups: an emitter's spawner makes kind-3 particles whose nested
// emitter spreads quads that hold them and kind-8 particles, which free
// themselves when idle and spawn quads of their own.
datawriters::Xf1gFile NestedEffectFile() {
  datawriters::Xf1gFile file;
  file.groups.resize(1);
  file.groups[0].emitters.resize(1);
  datawriters::Xf1gSet& set = file.groups[0].emitters[0].set;
  const datawriters::ExprArg one = datawriters::ExprOp(0, {datawriters::ExprF(1.0f)});
  auto ownedQuads = [&]() {
    datawriters::Xf1gParticleGroup quads;
    quads.capacityPerBlock = 8;
    quads.flags = 0x20 | 0x100;
    quads.stride = 120;
    quads.templateBytes = 120;
    quads.slots[27] = 112;
    quads.killFlags = 0x11;
    quads.program = {{4, 0}};
    return datawriters::AddParticleGroup(&set, quads);
  };
  auto spawnerOf = [&](uint32_t target, uint32_t flags) {
    datawriters::Xf1gSpawner spawner;
    spawner.targetGroup = static_cast<int32_t>(target);
    spawner.flags = flags;
    spawner.inheritFactor = 0.5f;
    spawner.lifeBase = 20;
    spawner.expressions = {{36, one}};
    return datawriters::AddSpawner(&set, spawner);
  };
  const uint32_t innerQuads = ownedQuads();
  const uint32_t innerSpawner = spawnerOf(innerQuads, 0);
  datawriters::Xf1gNested inner;
  datawriters::Xf1gNestedEmitter innerEmitter;
  innerEmitter.flags = 0x1 | 0x200;
  innerEmitter.spawners = {innerSpawner};
  inner.emitters = {innerEmitter};
  inner.spawners = {innerSpawner};
  inner.children = {innerQuads};
  datawriters::Xf1gParticleGroup quadNested = datawriters::NestedGroupOf(8, 4, {6.0f});
  quadNested.killFlags = 0x21;
  const uint32_t innerNested = datawriters::AddNestedGroup(&set, quadNested, inner);
  const uint32_t outerQuads = ownedQuads();
  const uint32_t toQuads = spawnerOf(outerQuads, 0x10 | 1);
  const uint32_t toNested = spawnerOf(innerNested, 2);
  datawriters::Xf1gNested outer;
  datawriters::Xf1gNestedEmitter outerEmitter;
  outerEmitter.flags = 0x1 | 0x40 | 0x80 | 0x100;
  outerEmitter.shape.kind = 1;  // a box
  outerEmitter.shape.params = {0.5f, 0.5f, 0.5f};
  outerEmitter.shape.paramCount = 3;
  outerEmitter.spawners = {toQuads, toNested};
  outer.emitters = {outerEmitter};
  outer.spawners = {toQuads, toNested};
  outer.children = {outerQuads, innerNested};
  datawriters::Xf1gParticleGroup nested = datawriters::NestedGroupOf(3, 4, {12.0f, 0.0f});
  nested.killFlags = 0x1;
  const uint32_t outerNested = datawriters::AddNestedGroup(&set, nested, outer);
  datawriters::Xf1gParticleEmitter emitter;
  emitter.flags = 0x10 | 0x1;
  emitter.intensityDefault = 4.0f;
  emitter.children = {spawnerOf(outerNested, 0x10)};
  datawriters::AddParticleEmitter(&set, emitter);
  return file;
}
Seeds EffectFileSeeds() {
  datawriters::Xf1gFile two;
  two.groups.resize(2);
  two.groups[0].startDelay = 0.5f;
  two.groups[0].lifetime = 2.0f;
  two.groups[0].emitters.resize(2);
  two.groups[0].emitters[0].set.fadeMode = 1;
  two.groups[0].emitters[0].set.fadeDuration = 1.0f;
  two.groups[0].emitters[1].set.fadeMode = 2;
  two.groups[0].emitters[1].set.fadeDuration = 0.5f;
  two.groups[0].emitters[1].set.subStepCount = 3;
  two.groups[0].emitters[1].set.subStepTime = 0.1f;
  two.groups[1].emitters.resize(1);
  two.groups[1].emitters[0].set.nodes.push_back({std::vector<uint8_t>(16, 0), {}});
  datawriters::Xf1gFile unknown = two;
  unknown.groups[1].emitters[0].kind = 2;
  // Particle groups: one from a stand-alone pool with a program of every
  // operation built, one growing from the effect heap.
  datawriters::Xf1gFile particles = two;
  datawriters::Xf1gParticleGroup pool;
  pool.capacityPerBlock = 4;
  pool.flags = 0x20 | 0x80;
  pool.stride = 288;
  pool.templateBytes = 288;
  pool.killFlags = 1;
  pool.slots[1] = 48;
  for (int32_t i = 0; i < 4; ++i) pool.slots[36 + i] = 112 + 4 * i;
  pool.slots[7] = 128;
  pool.slots[19] = 192;
  pool.slots[27] = 256;
  pool.slots[57] = 264;
  pool.slots[28] = 268;
  pool.slots[61] = 272;
  pool.slots[62] = 276;
  pool.program = {{4, 0}, {10, 0}, {10, 3}, {13, 7}, {12, 19}, {17, 0}, {18, 1}};
  pool.kindBytes.assign(16, 0);
  datawriters::Xf1gParticleGroup grow;
  grow.capacityPerBlock = 2;
  grow.flags = 0x20 | 0x40 | 0x100;
  grow.killFlags = 3;
  grow.slots[57] = 96;
  grow.slots[4] = 100;
  grow.gapStart = 60;
  grow.gapSize = 8;
  datawriters::AddParticleGroup(&particles.groups[0].emitters[0].set, pool);
  datawriters::AddParticleGroup(&particles.groups[0].emitters[0].set, grow);
  datawriters::AddParticleGroup(&particles.groups[1].emitters[0].set, grow);
  // An emitter on a box feeding a spawner with expressions, shapes and a
  // matrix program into a group placed by its spawner.
  datawriters::Xf1gFile emitters;
  emitters.groups.resize(1);
  emitters.groups[0].emitters.resize(1);
  datawriters::Xf1gSet& emitterSet = emitters.groups[0].emitters[0].set;
  datawriters::Xf1gParticleGroup placed;
  placed.capacityPerBlock = 8;
  placed.flags = 0x20;
  placed.stride = 224;
  placed.templateBytes = 224;
  placed.slots[5] = 112;
  placed.slots[6] = 176;
  placed.slots[10] = 192;
  placed.slots[28] = 208;
  placed.slots[33] = 212;
  placed.program = {{1, 0}, {1, 9}, {2, 0}, {5, 1}, {6, 1}, {0, 4}, {19, 0}};
  const uint32_t placedNode = datawriters::AddParticleGroup(&emitterSet, placed);
  datawriters::Xf1gSpawner spawner;
  spawner.targetGroup = static_cast<int32_t>(placedNode);
  spawner.flags = 0x11;
  spawner.lifeRange = 5;
  spawner.expressions = {
      {36, datawriters::ExprOp(2, {datawriters::ExprF(2.0f), datawriters::ExprF(1.0f)})},
      {52, datawriters::ExprOp(30, {datawriters::ExprOp(1, {datawriters::ExprO(8)}), datawriters::ExprN(2),
                                    datawriters::ExprF(0), datawriters::ExprF(0), datawriters::ExprF(1),
                                    datawriters::ExprF(1.5f)})},
      {40, datawriters::ExprOp(7, {datawriters::ExprOp(3, {}), datawriters::ExprOp(1, {datawriters::ExprVectorLiteral(
                                                                                      {0, 0.5f, 0, 0})})})}};
  datawriters::Xf1gEmitterShape sphere;
  sphere.kind = 0;
  sphere.params = {0.5f, 1.0f, 0.0f, 6.2831855f, 0.0f, 3.1415927f};
  sphere.paramCount = 11;
  spawner.shapes = {{44, sphere}, {48, sphere}};
  const uint32_t spawnerNode = datawriters::AddSpawner(&emitterSet, spawner);
  datawriters::Xf1gParticleEmitter emitter;
  emitter.flags = 0x10 | 0x40 | 0x80 | 1;
  emitter.intensityDefault = 20.0f;
  emitter.shape.kind = 1;
  emitter.shape.params = {1, 2, 3};
  emitter.shape.paramCount = 3;
  emitter.withTemplate = true;
  emitter.children = {spawnerNode};
  datawriters::AddParticleEmitter(&emitterSet, emitter);
  // An emitter on an attached point with its template, feeding a plain group.
  datawriters::Xf1gFile attached;
  attached.groups.resize(1);
  attached.groups[0].emitters.resize(1);
  datawriters::Xf1gSet& attachedSet = attached.groups[0].emitters[0].set;
  datawriters::Xf1gParticleGroup plain;
  plain.capacityPerBlock = 8;
  plain.flags = 0x20;
  datawriters::Xf1gSpawner feeder;
  feeder.targetGroup = static_cast<int32_t>(datawriters::AddParticleGroup(&attachedSet, plain));
  feeder.expressions = {{36, datawriters::ExprOp(0, {datawriters::ExprF(2.0f)})}};
  datawriters::Xf1gParticleEmitter pointEmitter;
  pointEmitter.flags = 0x10;
  pointEmitter.intensityDefault = 1.0f;
  pointEmitter.shape.kind = 11;
  pointEmitter.withTemplate = true;
  pointEmitter.children = {datawriters::AddSpawner(&attachedSet, feeder)};
  datawriters::AddParticleEmitter(&attachedSet, pointEmitter);
  // Behaviour nodes: operators, UV frames, force motion with rotation, and
  // a compound force field in list D that the forces sample.
  const datawriters::Xf1gFile behaviour = BehaviourEffectFile();
  // An oriented-quad group, whose fixed fields end at byte 160.
  datawriters::Xf1gFile oriented;
  oriented.groups.resize(1);
  oriented.groups[0].emitters.resize(1);
  datawriters::Xf1gParticleGroup flat;
  flat.kind = 2;
  flat.capacityPerBlock = 4;
  flat.flags = 0x20;
  flat.stride = 176;
  flat.templateBytes = 176;
  flat.slots[57] = 160;
  flat.defaults.assign(flat.templateBytes - 4, 0);
  flat.defaults[28] = 2;  // the oriented-quad command's code at byte 32
  datawriters::AddParticleGroup(&oriented.groups[0].emitters[0].set, flat);
  // A mesh group (kind 7) choosing among three levels by distance.
  datawriters::Xf1gFile meshes;
  meshes.groups.resize(1);
  meshes.groups[0].emitters.resize(1);
  datawriters::Xf1gParticleGroup meshGroup;
  meshGroup.capacityPerBlock = 4;
  meshGroup.flags = 0x20;
  meshGroup.stride = 184;
  meshGroup.templateBytes = 184;
  meshGroup.slots[57] = 176;
  meshGroup.defaults.assign(meshGroup.templateBytes - 4, 0);
  meshGroup.defaults[28] = 6;  // the mesh instance command's code at byte 32
  datawriters::Xf1gMeshGroup levels;
  levels.thresholds = {10, 20, 30};
  levels.indices = {0, 1, 2};
  datawriters::AddMeshParticleGroup(&meshes.groups[0].emitters[0].set, meshGroup, levels);
  // Trails of the three kinds (one smoothed, one with a head quad), a chain
  // and the two parameter kinds.
  datawriters::Xf1gFile trails;
  trails.groups.resize(1);
  trails.groups[0].emitters.resize(1);
  datawriters::Xf1gSet& trailSet = trails.groups[0].emitters[0].set;
  for (uint32_t kind : {4u, 5u, 6u}) {
    datawriters::Xf1gParticleGroup trail;
    trail.kind = kind;
    trail.capacityPerBlock = 4;
    trail.flags = 0x20;
    const uint32_t points = 6;
    trail.stride = kind == 6 ? 240 + 48 * points : 144 + 32 * points;
    trail.templateBytes = trail.stride;
    trail.defaults.assign(trail.stride - 4, 0);
    trail.defaults[28] = 5;  // the callback command's code at byte 32
    trail.slots[20] = kind == 6 ? 136 : 88;   // strength
    trail.slots[21] = kind == 6 ? 140 : 92;   // width
    trail.program = {{0, static_cast<int16_t>(kind == 6 ? 5 : 3)}, {16, static_cast<int16_t>(kind == 6 ? 1 : 0)}};
    datawriters::SetTrailFields(&trail, {static_cast<uint16_t>(kind == 4 ? 0x11 : kind == 6 ? 0x1 : 0x12),
                                         static_cast<uint16_t>(points), 0.05f, 0.5f, 0.25f, -1});
    datawriters::AddParticleGroup(&trailSet, trail);
  }
  datawriters::Xf1gParticleGroup chain;
  chain.kind = 9;
  chain.capacityPerBlock = 6;
  chain.flags = 0x20;
  chain.stride = 224;
  chain.templateBytes = 224;
  chain.defaults.assign(220, 0);
  chain.defaults[28] = 5;
  chain.defaults[42] = 4;  // subdivision limits at 46 and 47
  chain.defaults[43] = 4;
  chain.slots[20] = 72;  // width
  chain.program = {{0, 8}, {16, 2}};
  datawriters::AddChainGroup(&trailSet, chain, {});
  for (uint32_t kind : {10u, 11u}) {
    datawriters::Xf1gParticleGroup parameters;
    parameters.kind = kind;
    parameters.flags = 0x20;
    datawriters::AddParticleGroup(&trailSet, parameters);
  }
  return {{"empty", datawriters::BuildXf1g({})},
          {"two-groups", datawriters::BuildXf1g(two)},
          {"unknown-emitter", datawriters::BuildXf1g(unknown)},
          {"particle-groups", datawriters::BuildXf1g(particles)},
          {"emitters", datawriters::BuildXf1g(emitters)},
          {"behaviour-nodes", datawriters::BuildXf1g(behaviour)},
          {"program-nodes", datawriters::BuildXf1g(ProgramEffectFile())},
          {"oriented-quads", datawriters::BuildXf1g(oriented)},
          {"mesh-groups", datawriters::BuildXf1g(meshes)},
          {"trails-and-chains", datawriters::BuildXf1g(trails)},
          {"nested-groups", datawriters::BuildXf1g(NestedEffectFile())},
          {"attached-point", datawriters::BuildXf1g(attached)},
          {"attached-places", datawriters::BuildXf1g(AttachedPlacesEffectFile())}};
}

// The sample motion in the old and the newest header forms, mapped by
// node ids.
Seeds MotionDataSeeds() {
  datawriters::A2gFile old = datawriters::SampleA2g();
  old.version = "0100";
  datawriters::A2gFile mapped = datawriters::SampleA2g();
  mapped.version = "0400";
  mapped.mappingFlags = 1;
  mapped.flagByte = 1;
  return {{"sample", datawriters::BuildA2g(datawriters::SampleA2g())},
          {"sample-0100", datawriters::BuildA2g(old)},
          {"mapped-0400", datawriters::BuildA2g(mapped)}};
}

// Expressions of both kinds, one without entries.
Seeds FaceDataSeeds() {
  datawriters::Tod2File file;
  datawriters::Tod2Expression rigid;
  rigid.entries = {{0, {1, 1, 1}, {1, 0, 0}, {0, 0, 0, 1}}, {3, {1, 1, 1}, {0, 2, 0}, {0, 0.6f, 0, 0.8f}}};
  datawriters::Tod2Expression full = rigid;
  full.kind = 12;
  file.expressions = {rigid, full, {}};
  return {{"two-kinds", datawriters::BuildTod2(file)}, {"empty", datawriters::BuildTod2({})}};
}

// Three channels of keys at 30 and 60 frames per second, and one key.
Seeds FaceSequenceSeeds() {
  datawriters::Pac0File file;
  file.channels[0] = {{0, 127, 0}, {1, 64, 3}, {2, 127, 5}};
  file.channels[1] = {{3, 10, 0}};
  file.channels[2] = {{1, 127, 0}, {0, 0, 9}};
  file.baseExpressions = {0, 1, 2};
  datawriters::Pac0File fast = file;
  fast.frameRateCode = 60;
  datawriters::Pac0File one;
  one.channels[1] = {{2, 127, 4}};
  return {{"three-channels", datawriters::BuildPac0(file)},
          {"sixty", datawriters::BuildPac0(fast)},
          {"one-key", datawriters::BuildPac0(one)}};
}

// Quaternion and Euler tracks of every layout in two sets, one with scale.
Seeds CurveMotionSeeds() {
  datawriters::CurveMotionImage image;
  image.length = 2.0f;
  std::vector<datawriters::CurveMotionItem> all;
  const uint32_t components[9] = {0, 3, 4, 6, 7, 9, 10, 6, 7};
  for (uint32_t layout = 0; layout < 9; ++layout) {
    datawriters::CurveMotionTrack track;
    track.layout = layout;
    for (uint32_t c = 0; c < components[layout]; ++c) {
      track.components.push_back({{{0, 0, 1, 0}, 1.0f}, {{0.5f, 0, 0.25f, 1}, 2.0f}});
    }
    all.push_back({layout % 3, track});
  }
  image.sets = {all, {all[5], all[6]}};
  datawriters::CurveMotionImage quaternions = image;
  quaternions.flags = 0x30;
  return {{"every-layout", datawriters::BuildCurveMotion(image)},
          {"quaternions-scaled", datawriters::BuildCurveMotion(quaternions)}};
}

// One quad; a wall of three quads one behind the other, the first file
// taking the first (the harness splits its input by the leading byte).
Seeds OccluderFileSeeds() {
  const datawriters::OccluderQuad a = {{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
  const datawriters::OccluderQuad b = {{{-3, 0, -4}, {3, 0, -4}, {3, 5, -4}, {-3, 5, -4}}};
  auto split = [](uint8_t quads, std::vector<uint8_t> one, const std::vector<uint8_t>& two) {
    one.insert(one.end(), two.begin(), two.end());
    one.insert(one.begin(), quads);
    return one;
  };
  return {{"one-quad", split(1, datawriters::BuildOccluderFile({a}), {})},
          {"two-files", split(2, datawriters::BuildOccluderFile({a}), datawriters::BuildOccluderFile({b, a}))}};
}

// Stage layout files with shared bit maps (half the size of a full one): a
// small grid with walls of every kind, both lists with marked tails and an
// occluder quad; a single cell with nothing else; a file cut in its cells.
// Stage texture blocks: two textures (32-bit colour and block-compressed
// with its mips), one whose level data is cut short, and one whose entry
// asks for a reserved type.
Seeds StageTextureBlockSeeds() {
  datawriters::StageTextureBlock two;
  two.textures.push_back({datawriters::StageTexturePacked(1, 1, 2, 2), 0x11, 3, {}});
  two.textures.push_back({datawriters::StageTexturePacked(3, 6, 4, 4), 0x22, 4, {}});
  datawriters::StageTextureBlock cut = two;
  cut.dataSize = 8;
  datawriters::StageTextureBlock reserved;
  reserved.textures.push_back({datawriters::StageTexturePacked(1, 1, 2, 2) | 1u, 0, 0, {}});
  return {{"two-textures", datawriters::BuildStageTextureBlock(two)},
          {"short-levels", datawriters::BuildStageTextureBlock(cut)},
          {"reserved-type", datawriters::BuildStageTextureBlock(reserved)}};
}

// Containers of stage model lists: two lists of sample models, an empty
// container, and one whose second list claims a model it does not hold.
Seeds StageModelListsSeeds() {
  const Bytes model = datawriters::BuildM1g(datawriters::SampleM1g());
  const Bytes one = datawriters::BuildStageModelList({model});
  const Bytes two = datawriters::BuildStageModelList({model, model});
  const Bytes claims = datawriters::BuildStageModelList({model}, 2);
  return {{"two-lists", datawriters::BuildStageModelLists({one, two})},
          {"empty", datawriters::BuildStageModelLists({})},
          {"missing-model", datawriters::BuildStageModelLists({one, claims})}};
}

// The model set step's files: a texture list of two textures, one whose
// count word claims 1,024, and a model set file of one model list.
Seeds StageModelSetFileSeeds() {
  datawriters::Gt1gWriter writer("0600");
  datawriters::Gt1gTexture texture;
  texture.log2Width = texture.log2Height = 2;
  const Bytes list = writer.Add(texture).Add(texture).Build();
  Bytes claims = list;
  const uint32_t many = 1024;
  std::memcpy(claims.data() + 16, &many, sizeof(many));
  const Bytes model = datawriters::BuildM1g(datawriters::SampleM1g());
  const Bytes lists = datawriters::BuildStageModelLists({datawriters::BuildStageModelList({model})});
  return {{"texture-list", list},
          {"texture-list-1024", claims},
          {"model-set-file", datawriters::LinkDataContainerWriter(0).Add(lists).Add(Bytes{}).Build()}};
}

// Swappable models: an unpacked model of five sub-files, the same packed
// as an archive entry, and a model of four sub-files.
Seeds StageSwappableModelSeeds() {
  datawriters::LinkDataContainerWriter five(0);
  datawriters::LinkDataContainerWriter four(0);
  for (uint8_t i = 0; i < 5; ++i) {
    five.Add(Bytes(24, static_cast<uint8_t>(i + 1)));
    if (i < 4) four.Add(Bytes(24, static_cast<uint8_t>(i + 1)));
  }
  const Bytes unpacked = five.Build();
  return {{"unpacked-five", unpacked},
          {"packed-five", datawriters::BuildCompressedEntry(unpacked, 0x8000)},
          {"unpacked-four", four.Build()}};
}

Seeds StageLayoutFileSeeds() {
  datawriters::StageLayoutFile walled;
  walled.cellsX = 5;
  walled.cellsZ = 3;
  walled.cells = datawriters::OpenStageCells(15);
  for (uint32_t i = 0; i < 15; ++i) {
    walled.cells[i][5] = static_cast<uint8_t>((i % 6) | ((i % 4) << 4));  // lower and upper kinds
    walled.cells[i][14] = static_cast<uint8_t>(i % 3 == 0 ? i % 8 : 0xFF);  // wall shape
    walled.cells[i][2] = static_cast<uint8_t>(i % 6);                        // class split kind
  }
  walled.soundPoints = {{1, 1, 3, 0}, {2, 2, 0xFF, 0}, {4, 0, 0xFF, 0}};
  walled.soundLines = {{0, 0, 4, 2, 1, 0, 0, 0}, {1, 1, 1, 2, 0xFF, 0, 0, 0}};
  walled.occluders = datawriters::BuildOccluderFile({{{{0, 0, 600}, {900, 0, 600}, {900, 400, 600}, {0, 400, 600}}}});
  walled.sharedBitMaps = true;
  datawriters::StageLayoutFile single;
  single.sharedBitMaps = true;
  std::vector<uint8_t> cut = datawriters::BuildStageLayoutFile(walled);
  cut.resize(200);
  return {{"walled", datawriters::BuildStageLayoutFile(walled)},
          {"single-cell", datawriters::BuildStageLayoutFile(single)},
          {"cut-in-cells", cut}};
}

// Two groups with sub-entry runs (map bits at both ends of the map) and
// raw entry bytes; no objects; the groups cut in their block.
Seeds StageObjectDataSeeds() {
  datawriters::StageObjectDataFile groups;
  groups.entryBlock = std::vector<uint8_t>(96, 0x11);
  groups.block3 = std::vector<uint8_t>(32, 0x22);
  datawriters::StageObjectGroupRecord first;
  first.subEntries = {{{0, 0}, {1, 3}, {1, 65535}, {2, 5}, {4, 6}, {0, 0}, {0, 0}, {0, 0}}};
  groups.groups.push_back(first);
  datawriters::StageObjectGroupRecord second;
  second.subEntries[0] = {1, 0};
  groups.groups.push_back(second);
  std::vector<uint8_t> cut = datawriters::BuildStageObjectDataFile(groups);
  cut.resize(cut.size() - 300);
  return {{"groups", datawriters::BuildStageObjectDataFile(groups)},
          {"no-objects", datawriters::BuildStageObjectDataFile({})},
          {"cut-in-groups", cut}};
}

// The object file a set load reads: the two lists (an object list without
// groups, an empty placement list); one whose object list names groups;
// one with a third sub-file; one whose object list is cut.
Seeds StageObjectFileSeeds() {
  const Bytes empty = datawriters::BuildStageObjectDataFile({});
  datawriters::StageObjectDataFile named;
  named.groups.resize(2);
  Bytes cut = datawriters::BuildStageObjectDataFile(named);
  cut.resize(cut.size() / 2);
  auto file = [](const Bytes& objects, int32_t subFiles) {
    LinkDataContainerWriter container(0);
    for (int32_t i = 0; i < subFiles; ++i) container.Add(i == 0 ? objects : Bytes{});
    return container.Build();
  };
  return {{"two-lists", file(empty, 2)},
          {"named-groups", file(datawriters::BuildStageObjectDataFile(named), 2)},
          {"three-sub-files", file(empty, 3)},
          {"cut-object-list", file(cut, 2)}};
}

// A file with every category (words, two floats of one key, integers, the
// gust's vector, tracks A and B with hold keys); one with no entries; one
// cut in its data area.
Seeds GimmickParamFileSeeds() {
  datawriters::GimmickParamFile full;
  full.words = {0x00040005, 0x00000006};
  full.AddFloat(12, 250.0f).AddFloat(12, 99.0f).AddInts(12, {3, 4, 5, 6}).AddVector(43, {300.0f, 800.0f, 0, 0});
  full.AddTrack(2, 12, {{{0, 0, 0}, {0, 90, 0}, 0, 1}, {{0, 100, 0}, {0, 0, 0}, 60, 3}, {{0, 100, 50}, {}, 120, 1}});
  full.AddTrack(1, 7, {{{1, 2, 3}, {10, 20, 30}, 0, 3}, {{4, 5, 6}, {}, 30, 1}});
  datawriters::GimmickParamFile none;
  std::vector<uint8_t> cut = datawriters::BuildGimmickParamFile(full);
  cut.resize(cut.size() - 20);
  return {{"full", datawriters::BuildGimmickParamFile(full)},
          {"no-entries", datawriters::BuildGimmickParamFile(none)},
          {"cut", cut}};
}

// Blocks for the harness's set of 22 gimmicks: one with a record for each
// of its gimmicks (gates, falling and closet doors, the draw bridge, ladders
// with durabilities, break gates, levers, spike traps, hammers, fans,
// winches, rotors, the ships and a dynamic base); one saved from a set of
// another count; one cut short.
Seeds GimmickStateBlockSeeds() {
  datawriters::GimmickStateBlock whole;
  whole.count = 22;
  const float twenty = 20.0f;
  int32_t twentyBits;
  std::memcpy(&twentyBits, &twenty, sizeof(twentyBits));
  whole.records = {
      {0, 0, {2, 0}},  {0, 1, {0, 0}}, {0, 2, {2, 0}}, {0, 3, {0, 0}}, {0, 4, {0, 0}}, {1, 0, {2}},
      {4, 0, {0, 7, twentyBits, twentyBits}}, {4, 1, {2, -1, twentyBits, twentyBits}},
      {10, 0, {0, 3, twentyBits, twentyBits}}, {10, 1, {4, 3, twentyBits, twentyBits}},
      {19, 0, {2}}, {19, 1, {0}}, {20, 0, {0}}, {22, 0, {1}}, {23, 0, {2}}, {26, 0, {5}}, {27, 0, {1}},
      {15, 0, {2, 2, 0, 0, 0, 2, 0}}, {16, 0, {0, 0, 2, 2, 0, 2, 2, 1065353216, 1}}, {30, 0, {3, 1, 2, 3, 4, 5}},
      {9, 0, {1}},
  };
  datawriters::GimmickStateBlock other = whole;
  other.count = 21;
  std::vector<uint8_t> cut = datawriters::BuildGimmickStateBlock(whole);
  cut.resize(18000);
  return {{"whole", datawriters::BuildGimmickStateBlock(whole)},
          {"other-count", datawriters::BuildGimmickStateBlock(other)},
          {"cut", cut}};
}

// The settings' 29 light sets: plain sets with blend lengths, the same
// with extreme lengths and values, and one cut inside the last set.
Seeds StageLightSetsSeeds() {
  Bytes plain(kStageLightSetFileBytes);
  Bytes extreme(kStageLightSetFileBytes);
  for (int32_t i = 0; i < kStageFileLightSets; ++i) {
    LightParamSet set;
    LightParamSet::Init(&set);
    for (int32_t c = 0; c < 4; ++c) set.ambient[c] = 0.1f * static_cast<float>(i + c);
    set.light0.yaw = static_cast<float>(i * 25 - 180);
    set.extra = i % 4;
    std::memcpy(plain.data() + i * sizeof(LightParamSet), &set, sizeof(set));
    set.extra = static_cast<int32_t>(0xFFFFFFFFu - static_cast<uint32_t>(i));
    set.snowCover[7] = 1e30f;
    set.water.strengthClass = -i;
    std::memcpy(extreme.data() + i * sizeof(LightParamSet), &set, sizeof(set));
  }
  Bytes cut(plain.begin(), plain.end() - 100);
  return {{"plain", plain}, {"extreme", extreme}, {"cut-in-last-set", cut}};
}

// Stage light-group blocks: three groups (a full row of 32, an empty row,
// a plain one); forty groups under a count word of 1000; one cut in its
// last group record.
Seeds StageLightGroupsSeeds() {
  datawriters::StageLightGroupSpec full;
  full.colour = {1.0f, 0.6f, 0.2f, 3.0f};
  full.falloffScale = 0.25f;
  full.exponent = 0.0f;
  full.capacity = 32;
  datawriters::StageLightGroupSpec empty;
  empty.capacity = 0;
  const std::vector<datawriters::StageLightGroupSpec> three = {full, empty, {}};
  std::vector<datawriters::StageLightGroupSpec> forty(40);
  for (size_t i = 0; i < forty.size(); ++i) forty[i].capacity = static_cast<uint32_t>(i % 33);
  Bytes cut = datawriters::BuildStageLightGroupBlock(three);
  cut.resize(cut.size() - 5);
  return {{"three", datawriters::BuildStageLightGroupBlock(three)},
          {"forty-of-1000", datawriters::BuildStageLightGroupBlock(forty, "0600", 1000)},
          {"cut-in-last-group", cut}};
}

// Stage weight tables: three rows and an end mark; twelve rows (two past
// the record's ten); and one whose columns are all of another kind.
Seeds StageWeightTableSeeds() {
  const std::vector<uint8_t> kinds = {XL_KIND_INT32, XL_KIND_FLOAT, XL_KIND_FLOAT, XL_KIND_FLOAT, XL_KIND_FLOAT,
                                      XL_KIND_FLOAT, XL_KIND_INT32, XL_KIND_INT32, XL_KIND_INT32, XL_KIND_INT32};
  XLTableWriter marked(kinds);
  for (int32_t id : {0, 1, 2, -1}) marked.AddRow({id, 0.5f, 1.0f, 25.0f, 2.0f, 3.0f, 7, 1, 2, 3});
  XLTableWriter full(kinds);
  for (int32_t id = 0; id < 12; ++id) full.AddRow({id, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 300, id, id, id});
  XLTableWriter odd(std::vector<uint8_t>(10, XL_KIND_INT16));
  odd.AddRow({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  return {{"end-mark", marked.Build()}, {"twelve-rows", full.Build()}, {"other-kinds", odd.Build()}};
}

// The stage settings file: sub-file 0 and variant 2's sets with the other
// variants empty; only sub-file 0; and one whose variant 1 is cut short.
Seeds StageSettingsFileSeeds() {
  const Seeds sets = StageLightSetsSeeds();
  const Bytes& plain = sets.at("plain");
  const Bytes& extreme = sets.at("extreme");
  const Bytes& cut = sets.at("cut-in-last-set");
  Bytes variants =
      datawriters::LinkDataContainerWriter(0).Add(plain).Add(Bytes{}).Add(Bytes{}).Add(extreme).Add(Bytes{}).Build();
  Bytes single = datawriters::LinkDataContainerWriter(0).Add(plain).Build();
  Bytes shortVariant = datawriters::LinkDataContainerWriter(0).Add(plain).Add(cut).Build();
  return {{"variants", variants}, {"sub-file-0-only", single}, {"short-variant", shortVariant}};
}

// Two definitions and the three zone rows; definitions past ten rows with
// out-of-range weights; a zone table of two rows (refused).
Seeds StageEnvTablesSeeds() {
  datawriters::StageEnvTables good;
  good.definitions[0] = {{705, 2.0f, 1.0f, 3, 4, 100.0f, 600.0f, 1, 10},
                         {706, 5.0f, 0.0f, 17, 17, 0.0f, 50.0f, 0, 30}};
  good.definitions[1] = {{800, 1.0f, 0.5f, 0, 0, 10.0f, 20.0f, 0, 7}};
  good.zoneMark = 1.0f;
  datawriters::StageEnvTables crowded;
  for (int32_t i = 0; i < 12; ++i) {
    crowded.definitions[0].push_back({i, 1.0f, 3.0f, i, 16 - i, -50.0f, 50.0f, i & 1, i == 0 ? -3 : 70000});
  }
  datawriters::StageEnvTables twoZones = good;
  twoZones.zoneRows = 2;
  return {{"good", datawriters::BuildStageEnvTables(good)},
          {"crowded", datawriters::BuildStageEnvTables(crowded)},
          {"two-zone-rows", datawriters::BuildStageEnvTables(twoZones)}};
}

// A nine-part sky, two water images and a texture image; the same with an
// eight-part sky (refused while a sky is asked for); two sub-files only
// (refused); an environment parameter header of three records.
Seeds StageSharedSettingsSeeds() {
  auto sky = [](int parts) {
    datawriters::LinkDataContainerWriter writer(0);
    for (int i = 0; i < parts; ++i) writer.Add({1, 2, 3, 4});
    return writer.Build();
  };
  const Bytes water = datawriters::LinkDataContainerWriter(0).Add({5, 6}).Add({7, 8}).Build();
  const Bytes good = datawriters::LinkDataContainerWriter(0).Add(sky(9)).Add(water).Add({9, 9, 9, 9}).Build();
  const Bytes eight = datawriters::LinkDataContainerWriter(0).Add(sky(8)).Add(water).Add({9}).Build();
  const Bytes two = datawriters::LinkDataContainerWriter(0).Add(sky(9)).Add(water).Build();
  Bytes params(16 + 3 * 8, 0);
  params[8] = 3;
  return {{"good", good}, {"eight-part-sky", eight}, {"two-sub-files", two}, {"env-params", params}};
}

// A stage terrain container: two "GT1G" textures, the "QFTQ" terrain, an
// empty env map and pattern map, three "LHSQ" terrain shaders.
Seeds StageTerrainResourcesSeeds() {
  datawriters::Gt1gTexture texture;
  texture.log2Width = texture.log2Height = 1;
  const Bytes textures = datawriters::Gt1gWriter("0600").Add(texture).Build();
  const Bytes terrain = datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(1, 16.0f, true));
  const Bytes shader = datawriters::BuildLhsq({});
  auto container = [&](const Bytes& first, const Bytes& ground) {
    return LinkDataContainerWriter(0)
        .Add(first).Add(ground).Add(Bytes{}).Add(Bytes{}).Add(textures).Add(shader).Add(shader).Add(shader)
        .Build();
  };
  return {{"whole", container(textures, terrain)},
          {"no-terrain", container(textures, Text("QFTQ"))},
          {"no-texture", container(Bytes{}, terrain)}};
}

// The stage shader file: 45 "LHSQ" libraries; one short of 45 (refused);
// 45 sub-files of another kind (no shaders, accepted).
Seeds StageShaderFileSeeds() {
  auto file = [](const Bytes& library, int32_t count) {
    LinkDataContainerWriter writer(0);
    for (int32_t i = 0; i < count; ++i) writer.Add(library);
    return writer.Build();
  };
  const Bytes library = datawriters::BuildLhsq({});
  return {{"whole", file(library, kStageShaderSetEntries)},
          {"short", file(library, kStageShaderSetEntries - 1)},
          {"foreign", file(Text("NOPE"), kStageShaderSetEntries)}};
}

// The sky's star part: a container of star files.
Seeds StageSkyObjectsSeeds() {
  const Bytes stars = datawriters::BuildStarFile({{0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu},
                                                  {-50.5f, 20.0f, 30.0f, 1.5f, 0x80C0FF40u}});
  return {{"two-fields", LinkDataContainerWriter(0).Add(stars).Add(datawriters::BuildStarFile({})).Build()},
          {"one-field", LinkDataContainerWriter(0).Add(stars).Build()},
          {"no-field", LinkDataContainerWriter(0).Build()}};
}

// A single patch in the old form with every optional block; a depth-2
// quadtree; one with inner nodes that only hold children.
Seeds TerrainFileSeeds() {
  datawriters::TerrainFile old = datawriters::QuadtreeTerrain(0, 8.0f, true);
  old.version = "0420";
  datawriters::Gt1gTexture texture;
  texture.log2Width = texture.log2Height = 1;
  old.layerTextures = datawriters::Gt1gWriter("0600").Add(texture).Build();
  old.extraTexturesA = old.layerTextures;
  old.extraTexturesB = old.layerTextures;
  old.heightMap = datawriters::BuildHeightMap(2, 2, 1.0f, [](int i, int j) { return 0.25f * (i + j); },
                                              [](int, int) { return false; });
  return {{"old-with-blocks", datawriters::BuildTerrainFile(old)},
          {"quadtree", datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(2, 64.0f, true))},
          {"bare-inner-nodes", datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(1, 16.0f, false))}};
}

// Three stars; none.
Seeds StarFileSeeds() {
  return {{"three-stars", datawriters::BuildStarFile({{0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu},
                                                      {-50.5f, 20.0f, 30.0f, 1.5f, 0x80C0FF40u},
                                                      {1.0f, -2.0f, 3.0f, 0.25f, 0x01020304u}})},
          {"no-stars", datawriters::BuildStarFile({})}};
}

// The actor resource managers load texture sets and model files alike.
Seeds ActorRscLoadSeeds() {
  Seeds seeds;
  for (const auto& [name, bytes] : TexContainerSeeds()) seeds["texture-" + name] = bytes;
  for (const auto& [name, bytes] : ModelDataSeeds()) seeds["model-" + name] = bytes;
  // A texture for every position of the largest set: each layout loads whole.
  datawriters::Gt1gWriter full("0600");
  for (uint32_t i = 0; i < 12; ++i) {
    datawriters::Gt1gTexture texture;
    texture.log2Width = 2 + i % 4;
    texture.log2Height = 2;
    texture.formatCode = 6;
    full.Add(texture);
  }
  seeds["texture-twelve-sets"] = full.Build();
  return seeds;
}

// The character files: a pair file of the sample model and a texture set,
// a model set of two model containers and a pack of motions (with a fourth
// part: the galleries' whole pack).
Seeds CharaRscFilesSeeds() {
  const std::vector<uint8_t> model = datawriters::BuildM1g(datawriters::SampleM1g());
  const std::vector<uint8_t> pair = datawriters::BuildSamplePairFile();
  datawriters::LinkDataContainerWriter inner(0);
  inner.Add(model);
  datawriters::LinkDataContainerWriter modelSet(0);
  modelSet.Add(inner.Build()).Add(inner.Build());
  const std::vector<uint8_t> motion = datawriters::BuildA2g(datawriters::SampleA2g());
  auto packOf = [&](int32_t entries) {
    datawriters::LinkDataContainerWriter pack(0);
    for (int32_t i = 0; i < entries; ++i) pack.Add(i % 2 == 0 || i == 249 ? motion : std::vector<uint8_t>{});
    return pack.Build();
  };
  const std::vector<uint8_t> pack = packOf(250);
  return {{"pair-set-pack", fuzz::JoinParts({pair, modelSet.Build(), pack})},
          {"gallery-pack", fuzz::JoinParts({pair, modelSet.Build(), pack, {}})},
          {"pair-only", fuzz::JoinParts({pair})}};
}

// The two rig files: every model's block of the first file and the second
// file's one, the first file without sub-files, and one whose last blocks
// are cut off.
Seeds RigDataSeeds() {
  auto block = [](uint8_t tag, uint32_t bytes) {
    std::vector<uint8_t> b(bytes, tag);
    std::memcpy(b.data() + 8, &bytes, sizeof bytes);
    return b;
  };
  datawriters::LinkDataContainerWriter first(0);
  for (int32_t n = 0; n < 180; ++n) first.Add(block(static_cast<uint8_t>(n), 64 + 16 * static_cast<uint32_t>(n % 40)));
  const std::vector<uint8_t> whole = first.Build();
  const std::vector<uint8_t> second = datawriters::LinkDataContainerWriter(0).Add(block(0xA5, 5200)).Build();
  std::vector<uint8_t> cut = whole;
  cut.resize(whole.size() - 300);
  return {{"both-files", fuzz::JoinParts({whole, second})},
          {"no-sub-files", fuzz::JoinParts({datawriters::LinkDataContainerWriter(0).Build(), second})},
          {"blocks-cut", fuzz::JoinParts({cut, second})}};
}

// The sample cartridge, one with short link entries and an empty sub-file
// 10, and one whose second motion file is cut.
Seeds MotionCartridgeSeeds() {
  datawriters::MotionCartridgeFile shortLinks = datawriters::SampleMotionCartridge();
  shortLinks.shortLinks = true;
  shortLinks.subFiles[10] = std::vector<uint8_t>(1216, 0);
  datawriters::MotionCartridgeFile cut = datawriters::SampleMotionCartridge();
  cut.motionFiles[1].resize(40);
  return {{"sample", datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge())},
          {"short-links", datawriters::BuildMotionCartridge(shortLinks)},
          {"cut-motion", datawriters::BuildMotionCartridge(cut)}};
}

// The selector byte picks the file: 1 the appearance table (23060), 3 the
// weapon-part substitutions (23062, short), 12 the first motion-id part
// (23054), 17 the voice table (23058, short).
// Rope records over small weapon poses: a lag chain of four bones with a
// remembered pose, the same without a block, a hanging range with its
// anchor, a swinging rope, and a record naming bones past the skeleton;
// then a range hung from a holder's skeleton and lag chains in a block of
// which earlier chains took 14 nodes.
Seeds RopeRecordSeeds() {
  auto pose = [](Bytes record, uint8_t shape, int32_t bones, Bytes extra = {}) {
    Bytes out = record;
    out.push_back(shape);
    out.insert(out.end(), extra.begin(), extra.end());
    for (int32_t i = 0; i < bones; ++i) {
      out.push_back(static_cast<uint8_t>(i - 1));  // a straight chain from bone 0
      out.push_back(static_cast<uint8_t>(10 * i));
      out.push_back(0);
      out.push_back(0);
    }
    return out;
  };
  Bytes chains = pose({0, 0, 0, 0, 20, 45, 255, 0, 0, 2, 10, 30}, 3, 4);
  for (int32_t i = 0; i < 4; ++i) {
    chains.push_back(static_cast<uint8_t>(8 * i));
    chains.push_back(static_cast<uint8_t>(-4 * i));
    chains.push_back(0);
  }
  return {
      {"lag_chains", chains},
      {"lag_chains_no_block", pose({0, 0, 0, 0, 20, 45, 255, 0, 0, 255, 0, 0}, 0x83, 4)},
      {"hanging_range", pose({5, 4, 1, 0, 50, 0, 255, 0, 0, 255, 0, 0}, 5, 6)},
      {"swinging_rope", pose({5, 4, 2, 0, 50, 0, 255, 0, 0, 255, 0, 0}, 5, 6)},
      {"bones_past_the_skeleton", pose({100, 90, 1, 80, 0, 0, 120, 0, 0, 127, 0, 0}, 1, 2)},
      {"hanging_from_the_holder", pose({20, 4, 1, 0, 50, 0, 255, 0, 0, 255, 0, 0}, 0x45, 6, {24})},
      {"lag_chains_after_others", pose({0, 0, 0, 0, 20, 45, 255, 0, 0, 2, 10, 30}, 0x23, 4, {14})},
  };
}

Seeds ActorRscTableSeeds() {
  std::vector<datawriters::ActorRscTableCell> rows = datawriters::AppearanceRowCells(0, 6819, {120, 121});
  for (const auto& cell : datawriters::AppearanceRowCells(81, 7, {300})) rows.push_back(cell);
  const std::vector<datawriters::ActorRscTableCell> subst = {{0, 10}, {1, 5}, {2, 50}, {17, 7}, {18, 70}, {21, 0xFFFF}};
  return {{"appearance", Prefixed(1, datawriters::BuildActorRscTableFile(391012, rows))},
          {"substitutions", Prefixed(3, datawriters::BuildActorRscTableFile(84, subst))},
          {"motion-ids", Prefixed(12, datawriters::BuildActorRscTableFile(4080, {{1785 + 380, 901}}))},
          {"voices", Prefixed(17, datawriters::BuildActorRscTableFile(36, {{5, 3}, {14, 3}}))}};
}

// Menu background packs: two pictures of two small textures, one whose
// second sub-file is not an image, one cut inside its table.
Seeds TexContextPackSeeds() {
  datawriters::Gt1gTexture argb;
  argb.log2Width = 2;
  argb.log2Height = 2;
  argb.levels = 3;
  const Bytes picture = datawriters::Gt1gWriter("0600").Add(argb).Add(argb).Build();
  const Bytes good = datawriters::LinkDataContainerWriter(0).Add(picture).Add(picture).Build();
  Bytes cut = good;
  cut.resize(10);
  return {{"two-pictures", good},
          {"not-an-image", datawriters::LinkDataContainerWriter(0).Add(picture).Add({1, 2, 3, 4}).Build()},
          {"cut-table", cut}};
}

// Front-end texture packs: no pictures, two pictures, a picture the
// harness's context maker refuses (first byte 0) between two it makes, and
// a file cut inside its second picture.
Seeds TexturePackSeeds() {
  Bytes truncated = datawriters::WriteTexturePack({{1, 2}, {3}});
  truncated.resize(truncated.size() - 1);
  return {{"empty-pack", datawriters::WriteTexturePack({})},
          {"two-pictures", datawriters::WriteTexturePack({{0x0f, 1, 2, 3}, {3, 9}})},
          {"failing-picture", datawriters::WriteTexturePack({{4}, {0}, {5}})},
          {"truncated", truncated}};
}

// Subtitle tables: start, end, cast slot, kind and text columns with the
// main line, captions of both sizes at every position, a third caption of
// a size, cast slots outside the cast, a format with a name and a row
// without its kind; the system container with its one table at index 10.
// The UI layout table: 64 records of seven 32-bit values (type, three
// horizontal and three vertical lengths).
Seeds UiLayoutTableSeeds() {
  const auto table = [](auto type, int32_t scale) {
    Bytes bytes;
    for (int32_t r = 0; r < 64; ++r) {
      AppendLe(&bytes, static_cast<uint32_t>(type(r)), 4);
      for (int32_t i = 0; i < 6; ++i) AppendLe(&bytes, static_cast<uint32_t>(scale * (r + i + 1)), 4);
    }
    return bytes;
  };
  Bytes cut = table([](int32_t) { return 1; }, 4);
  cut.resize(100);
  return {{"horizontal-records", table([](int32_t) { return 1; }, 4)},
          {"mixed-types", table([](int32_t r) { return r % 4; }, 8)},
          {"extreme-lengths", table([](int32_t r) { return r % 3; }, INT32_MAX / 128)},
          {"short-file", cut}};
}

// The land map's sheet: 256 sixteen-byte records (texture index, spare,
// x, y, width, height, texture width, texture height) as the realm art
// lays them out, the same with a texture size of 0, and a sheet cut short.
Seeds LandMapSheetSeeds() {
  const auto sheet = [](uint32_t textureSize) {
    Bytes bytes;
    for (uint32_t e = 0; e < 256; ++e) {
      for (const uint32_t v : {0u, 0u, (e % 16) * 64, (e / 16) * 32, 60u, 30u, textureSize, textureSize}) {
        AppendLe(&bytes, v, 2);
      }
    }
    return bytes;
  };
  Bytes cut = sheet(1024);
  cut.resize(16 * 100 + 7);
  return {{"records", sheet(1024)}, {"no-texture-size", sheet(0)}, {"short-sheet", cut}};
}

Seeds SubtitleTableSeeds() {
  const auto table = [](int32_t first) {
    XLTableWriter writer({XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16,
                          XL_KIND_TEXT});
    for (int32_t kind = -1; kind <= 15; ++kind) {
      const int32_t start = first + kind * 2;
      writer.AddRow({kind, 0, start, start + 6, (kind + 9) % 11, kind, kind % 2 == 0 ? "\xA4\x40%s" : "ab\ncd"});
    }
    return writer.Build();
  };
  LinkDataContainerWriter scene(0);
  for (int32_t i = 0; i < 19; ++i) scene.Add(table(i * 3));
  LinkDataContainerWriter system(0);
  for (int32_t i = 0; i < 10; ++i) system.Add({1, 2, 3, 4});
  XLTableWriter noKind({XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16});
  noKind.AddRow({0, 0, 0, 10, 0});
  system.Add(noKind.Build());
  Bytes cut = table(0);
  cut.resize(cut.size() / 2);
  return {{"scene-and-system", fuzz::JoinParts({scene.Build(), system.Build()})},
          {"cut-table", fuzz::JoinParts({LinkDataContainerWriter(0).Add(cut).Build()})}};
}

// The font's code table with texts that use every control sequence, line
// breaking and the codes the font lacks.
Seeds GlyphTextSeeds() {
  datawriters::FontWriter font;
  font.AddCodes(0xA140, 0xA1FE).AddCodes(0xA440, 0xA4FE).AddCode(0xFA40);
  const Bytes table = font.BuildCodeTable();
  const Bytes style{24, 1, 0, 15};
  const Bytes wrapped{20, 0, 1, 10};
  const std::string mixed = "Score \x1b" "C7\xA4\x40\xA4\x41\x1bR 12.5\n\x1bP3 OK \x1bM4\xA1\x75\xA4\x42\xA1\x41\x80";
  std::string line;
  for (int i = 0; i < 30; ++i) line += "\xA4\x40";
  return {{"mixed-text", fuzz::JoinParts({table, style, Text(mixed)})},
          {"long-line-wrapped", fuzz::JoinParts({table, wrapped, Text(line + "\n" + line)})},
          {"empty-table", fuzz::JoinParts({datawriters::FontWriter().BuildCodeTable(), style, Text("\xA4\x40" "A")})}};
}

// Text table rows used as formats: the time format with its three texts,
// a side name format with a double-byte frame, and a row asking for more
// and other arguments than it is given.
Seeds TableFormatSeeds() {
  return {{"time-format", Text("%s:%s.%s")},
          {"name-format", Text("\xA1\x75%s\xA1\x76")},
          {"greedy-format", Text("%s%d%*s%.*s%x%c%w%s%s%%%-999999s")}};
}

// Battle message rows with parameters: a name that fits, a long name of
// double-byte characters cut behind an ASCII byte, and a greedy row over
// numbers and unused parameters.
Seeds MessageTagSeeds() {
  auto words = [](std::initializer_list<uint32_t> values) {
    Bytes bytes;
    for (uint32_t v : values) {
      for (int32_t b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    return bytes;
  };
  std::string longName = "a";
  for (int32_t i = 0; i < 15; ++i) longName += "\xA4\x40";
  return {{"short-name", fuzz::JoinParts({Text("%s meets %s"), Text("Li"), words({0, 4, 10, 1020, 1234, 0})})},
          {"long-name", fuzz::JoinParts({Text("[%s]"), Text(longName), words({0, 0, 0, 1020, 1020, 1020})})},
          {"greedy-row", fuzz::JoinParts({Text("%s%d%*s%w%s%s%%%-99s"), Text(""), words({4, 10, 4, 65535, 0, 7})})}};
}

// The battle snapshot copies' three inputs, each from its own writer: a
// work table with rows and empty entries, a queue record holding three
// slots, and the layout image with its entries right after the header and
// after a gap.
Seeds BattleSnapshotCopiesSeeds() {
  BattleWorkEntryTable table{};
  for (int32_t i = 0; i < kWorkEntries; ++i) {
    table.entries[i].mode = i % 3;
    table.entries[i].row = i % 5 == 4 ? kWorkEntryNoRow : i * 6;
    table.entries[i].key = 100 + i;
    table.entries[i].key2 = 200 + i;
  }
  table.words[2] = 3;
  Bytes entries(kEntryTableSnapshotBytes);
  SnapshotEntryTable(&table, entries.data(), kEntryTableSnapshotBytes);
  SlotQueueRecord8 queue{};
  int32_t ring[kQueueSlots8];
  InitPointerArray<int32_t>(ring, &queue.queue, kQueueSlots8);
  for (int32_t slot : {4, 0, 7}) RingPush(&queue.queue, slot);
  queue.slots[3][10] = 9;
  Bytes queued(kSlotQueue8SnapshotBytes);
  SnapshotSlotQueue8(&queue, queued.data(), kSlotQueue8SnapshotBytes);
  return {{"entry-table", entries},
          {"slot-queue", queued},
          {"layout-image", BuildLayoutEntriesImage(PatternedLayoutTable())},
          {"layout-image-gap", BuildLayoutEntriesImage(PatternedLayoutTable(), 40)}};
}

// Battle messages with side and colour escapes: sides 0 and 1 with S1 5
// and 9, a text naming both with "%s" arguments and colours, and one cut by
// the 159-byte limit in the middle of an escape after a lead byte.
Seeds BattleMessageSeeds() {
  const std::string sides("\x05\x00\x09\x01", 4);
  std::string cut(156, 'a');
  cut += "\xA4\x40\x1b" "A0";
  return {{"side-escapes", Text(sides + "%s\x1bI5 \xA4\x40 %s\x1b" "A0\x1bR\x1b" "A5\x1bI9")},
          {"cut-escape", Text(sides + cut)}};
}

// The save sections of a battle in progress: a filled battle's and a
// battle's just set up, both whole, and patches over the filled one (an
// army entry naming another army, a group naming a unit past the table, a
// queue's stored form cut short, its run-time record not its own size,
// an army AI record engaged with an army
// past the table, a running stratagem on a base past the table, the
// reinforcements' free ring handing out the entry in use, a battle object
// list naming a free object or holding more than fit).
Seeds BattleSaveSeeds() {
  auto patch = [](uint32_t offset, Bytes bytes) {
    Bytes out(5);
    std::memcpy(out.data(), &offset, 4);
    out[4] = static_cast<uint8_t>(bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  // The filled battle carries its battle objects, through their writer.
  BattleSceneServices objectSave = GetBattleSceneServices();
  FillBattleObjectSceneServices(&objectSave);
  InstallBattleSceneServices(&objectSave);
  Bytes filled = BuildSavedBattleImage(true);
  InstallBattleSceneServices(nullptr);
  constexpr uint32_t kObjectLists = kSectionBattleObjects + 4 + kBattleObjectCount * kBattleObjectEntryBytes;
  return {{"filled", filled},
          {"set-up", BuildSavedBattleImage(false)},
          {"object-list-free", patch(kObjectLists + 4, {9})},
          {"object-list-count", patch(kObjectLists, {21})},
          {"army-index", patch(kSectionArmies + 2 * kArmyEntryBytes, {7})},
          {"group-unit", patch(kSectionGroups + kGroupEntryBytes + 43, {200})},
          {"event-queue-cut", patch(kBattleDataSectionBytes + kSimulationSectionBytes + kCompanionEventState + 4096, {0xFF, 0xFF, 0, 0})},
          {"event-record-size", patch(kBattleDataSectionBytes + kSimulationSectionBytes + kCompanionEventState + 4112, {0x40})},
          {"army-ai-engaged", patch(kBattleDataSectionBytes + 4 * 128 + 24 * 4, {0xFB, 0, 0, 0})},
          {"board-record-base", patch(kSectionStratagemBoard + 2 + 3 * 56 + 27, {21})},
          {"reinforcement-ring-in-use", patch(kBattleDataSectionBytes + kSimulationSectionBytes + kCompanionReinforcements + 8 * 17 + 1, {0})}};
}

// The actor part of a battle snapshot: the empty part, one with every
// record in use (state bytes, objects of both sides, added states, area
// effects and emitters of each mode), and one whose records are out of
// range or not numbers.
Seeds ActorSnapshotSeeds() {
  auto bytesOf = [](const ActorSnapshotPart& part) {
    const auto* first = reinterpret_cast<const uint8_t*>(&part);
    return Bytes(first, first + sizeof part);
  };
  Bytes empty(kBattleSnapshotActorBytes);
  InitActorSnapshotPart(empty.data(), kBattleSnapshotActorBytes);
  ActorSnapshotPart part;
  std::memcpy(&part, empty.data(), sizeof part);
  Seeds seeds;
  seeds["empty"] = bytesOf(part);

  for (int32_t i = 0; i < 8; ++i) part.status[i] = ActorSnapshotStatusEntry{static_cast<uint8_t>(i), uint8_t(i & 1), {0, 0}};
  const uint32_t sides[3] = {0u, 0x80000000u, 0x40000000u};
  for (int32_t i = 0; i < 6; ++i) {
    part.stageObjects[i] = ActorSnapshotStageObject{static_cast<uint32_t>(i * 13) | sides[i % 3], 100.0f * i, 0.0f,
                                                    -50.0f * i, 0.5f};
  }
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t kind = 0; kind < 3; ++kind) part.addedStates[p][kind] = ActorSnapshotAddedState{{1.0f, 2.0f}, 30.0f};
  }
  for (int32_t i = 0; i < 4; ++i) {
    part.areas[i] = ActorSnapshotArea{{0.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 100.0f}, {1.0f, 0.0f, 0.0f},
                                      i * 3, 1 + i % 3, 120.0f, 300.0f, 2.0f, 5.0f};
    ActorSnapshotEmitter& e = part.emitters[i];
    e = ActorSnapshotEmitter{{0.0f, 0.0f, 1.0f}, 90.0f, i == 1 ? 5 : -1, 50.0f, -20.0f, i, i,
                             300.0f, 1.0f, 3.0f, 0.5f, 0.0f, i % 2, 4, 0, -1, 1 + i % 3, i % 2};
  }
  seeds["every-record"] = bytesOf(part);

  part.stageObjects[0].typeWord = 200;
  part.stageObjects[1].x = std::numeric_limits<float>::quiet_NaN();
  part.areas[0].type = 11;
  part.areas[1].remaining = std::numeric_limits<float>::infinity();
  part.emitters[0].mode = 4;
  part.emitters[1].linkedActor = 5000;
  part.emitters[2].rate = std::numeric_limits<float>::infinity();
  part.emitters[3].effectEntry = 1 << 30;
  seeds["out-of-range"] = bytesOf(part);
  return seeds;
}

// The battle files writer's sub-files behind the harness's selector byte
// (the order of fuzz/battle_tables_fuzz.cpp), a script of events in three
// groups, and the whole battle container (selector 17).
Seeds BattleTablesSeeds() {
  datawriters::BattleFilesWriter files;
  files.groupTypes[3].valueC = 500;
  files.modifiers[1][2] = 40;
  files.points[0][0] = {.x = 5, .z = 6, .id = 2, .group = 1, .flag = 0};
  files.deployment[0].words = {0, 2, 0, 0, 0, 10, 20, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  files.deployment[1].words[0] = 1;
  files.deployment[1].words[4] = 2;
  files.baseRows[0] = {.kind = 1, .flag = 1, .x = 10, .z = 20, .neighbours = {1, 20, 20, 20, 20, 20, 20, 20},
                       .value = 3, .direction = 2};
  files.basePaths[0].count = 2;
  files.baseRoutes[0].base = 0;
  files.baseRoutes[0].nodes[0] = 4;
  files.stageObjects.resize(150);
  files.stageObjects[0].object = 3;
  files.stageObjects[0].eventBit = 1;
  std::array<std::vector<datawriters::EventScriptEventSpec>, 6> groups;
  datawriters::EventScriptEventSpec event;
  event.eventId = 6500;
  event.list0 = {{0, 1}, {130}};
  event.list1 = {{50000, 1, 2, 3}};
  groups[0].push_back(event);
  event.eventId = 9100;
  groups[2].push_back(event);
  event.eventId = 100;
  event.list1.clear();
  groups[5].push_back(event);
  files.eventScript = datawriters::BuildEventScript(groups);
  const auto common = files.CommonTableSubFiles();
  const auto battle = files.BattleContainerSubFiles();
  const auto map = files.MapContainerSubFiles();
  const auto base = files.BaseTableSubFiles();
  const std::vector<std::pair<const char*, Bytes>> subFiles = {
      {"group-types", common[0]}, {"modifiers", common[3]},     {"palettes", common[4]},
      {"point-sets", common[5]},  {"music", common[6]},         {"side-rows", battle[0]},
      {"deployment", battle[1]},  {"slot-records", battle[2]},  {"pair-records", battle[3]},
      {"deployment-block", battle[4]}, {"extra-deployment", battle[7]}, {"grid", map[2]},
      {"base-routes", map[4]},    {"base-rows", base[0]},       {"base-paths", base[1]},
      {"stage-objects", files.StageObjectEntries()}, {"event-script", files.eventScript},
      {"battle-container", files.BattleContainer()}};
  Seeds seeds;
  for (size_t i = 0; i < subFiles.size(); ++i) {
    seeds[subFiles[i].first] = Prefixed(static_cast<uint8_t>(i), subFiles[i].second);
  }
  // Whole loads (selector 18) of battle 41 on map 3: an edit battle whose
  // index names its army, with the music of land 5, and a battle of kind 0
  // without a land.
  const auto wholeLoad = [&](uint32_t options) {
    Bytes optionWord(4);
    for (int32_t i = 0; i < 4; ++i) optionWord[size_t(i)] = static_cast<uint8_t>(options >> (8 * i));
    return Prefixed(static_cast<uint8_t>(subFiles.size()),
                    fuzz::JoinParts({optionWord, files.CommonTexts(), files.CommonTables(), files.Parameters(),
                                     files.BattleContainer(), files.MessageFile(), files.MapContainer(),
                                     files.BaseTable(), files.StageObjectTable(), files.EditArmyIndex(),
                                     files.EditArmies()}));
  };
  files.editArmyIndex[(41 - 40) * 33 + 3] = 1;
  files.editArmyTables = 2;
  seeds["whole-load-edit-battle"] = wholeLoad(1u | 5u << 8);
  seeds["whole-load"] = wholeLoad(255u << 8);
  // The parameter file (selector 19), whole and with table 2 one byte short.
  seeds["parameter-tables"] = Prefixed(static_cast<uint8_t>(subFiles.size() + 1), files.Parameters());
  files.resize[{datawriters::BattleFilesWriter::File::kParameters, 2}] = 1049;
  seeds["parameter-tables-short"] = Prefixed(static_cast<uint8_t>(subFiles.size() + 1), files.Parameters());
  return seeds;
}


// Pictures as the resource-slot loader stages them: a 4 x 4 A8R8G8B8
// picture with and without the extension, a 64 x 64 block-compressed one,
// a picture of another size first, one of no levels, and a truncated one.
Seeds UiResourceUploadSeeds() {
  using datawriters::Gt1gTexture;
  using datawriters::Gt1gWriter;
  Gt1gTexture picture;
  picture.log2Width = picture.log2Height = 2;
  picture.addressU = 1;
  picture.addressV = 2;
  Gt1gTexture extended = picture;
  extended.extension = true;
  extended.lodBias = 0.25f;
  extended.srgb = 1;
  Gt1gTexture compressed;
  compressed.formatCode = 6;
  compressed.log2Width = compressed.log2Height = 6;
  compressed.levels = 2;
  Gt1gTexture larger = picture;
  larger.log2Width = 3;
  Bytes truncated = Gt1gWriter("0500").Add(picture).Build();
  truncated.resize(truncated.size() - 20);
  Gt1gTexture noLevels = picture;
  noLevels.levels = 0;
  noLevels.data.clear();
  return {{"v0500-picture", Gt1gWriter("0500").Add(picture).Build()},
          {"no-levels", Gt1gWriter("0500").Add(noLevels).Build()},
          {"v0600-extension", Gt1gWriter("0600").Add(extended).Add(compressed).Build()},
          {"v0400-compressed", Gt1gWriter("0400").Add(compressed).Build()},
          {"other-size-first", Gt1gWriter("0500").Add(larger).Add(picture).Build()},
          {"truncated", truncated}};
}

// An event script of every queue: an opening event that asks for group
// 2, a begin event, events of queues B and C and a main event waiting on
// a timer and a flag, and group 2's event that re-runs itself.
Bytes BattleEventScriptSeed() {
  EventGroups groups;
  const auto event = &ScriptEventSpec;
  groups[0] = {event(10000, 0, {99999, 0, 2, 4, 50, 0, 40, 0}, {{220, 0, 3}, {280, 2}}),
               event(9000, 1, {40, 0}, {{190, 1}, {260, 2, 1}}),
               event(7100, 2, {20, 0, 0, 3, 2}, {{230, 0, 1}}),
               event(6100, 3, {99998, 1, 1, 4, 0, 0, 2, 1}, {{1290, 1}, {240, 4, 10}}),
               event(100, 4, {99998, 0, 2, 10, 10, 0, 0, 0, 0, 3, 0, 0, 1, 1}, {{290, 0}, {210, 0}})};
  groups[2] = {event(9200, 5, {0, 0, 5, 1}, {{270, 5}, {220, 1, 7}})};
  groups[2][0].phaseOwner = 2;
  return datawriters::BuildEventScript(groups);
}

// A saved event state over records of the harness's script (record 100
// with flag 0 in list 0, 6100 with flag 1 in list 6000): a run-time
// record in each list, the one of list 0 running at its second command,
// a counter and the deferred ring in use.
Bytes SavedBattleEventStateSeed() {
  BattleEventFixture fixture;
  EventGroups groups;
  groups[0] = {ScriptEventSpec(100, 0), ScriptEventSpec(6100, 1), ScriptEventSpec(10000, 2)};
  const Bytes image = datawriters::BuildEventScript(groups);
  BattleEventState* state = fixture.system();
  if (!LoadBattleEventScript(image.data(), uint32_t(image.size()), state)) return {};
  const Bytes a = RuntimeEventBytes(3000, {{230, 1, 1}, {290, 0}});
  const Bytes c = RuntimeEventBytes(6200, {{220, 4, 2}});
  PostBattleEvent(state, a.data(), uint32_t(a.size()));
  PostBattleEvent(state, c.data(), uint32_t(c.size()));
  state->clock.variables[3] = 5;
  DeferEventReference(&state->clock, 0);
  const ActiveEventLists& main = state->queues[kEventQueueMain].lists;
  StartEventRunner(state, &state->running, main.activeList[FirstEventNode(main)], 0, 1);
  state->running.node = FirstEventNode(main);
  state->running.index = 1;
  state->running.command += 12;
  Bytes out(MaxSavedBattleEventStateBytes());
  out.resize(SaveBattleEventState(*state, out.data(), uint32_t(out.size())));
  return out;
}

// The battle event system's inputs behind the harness's selector byte
// (fuzz/battle_events_fuzz.cpp): a stored active list of a script event, a
// run-time record and a missing event; a stored running event; an all-of
// condition and a run of records of many condition kinds; a run-time event
// with both condition lists; an event script whose events open, begin,
// switch groups and run in the frames; a command list of messages, a
// voice, a ping, announcements, music and the camera; a list of the flow
// commands (tally, setting word, map set, stage entries and objects,
// gimmicks and their slots, environment, event scene, tutorial, special
// entries); a list of the army commands (placements, requests, route
// word, switches, words, deployment point, side flags, strength, items,
// drops, guides, map record entries, area links); a list of the side,
// area, route zone and army table commands; a run of the condition kinds
// on side words, stage objects, music, set-up bytes and step timers.
Seeds BattleEventsSeeds() {
  const auto words = [](std::initializer_list<int32_t> values) {
    Bytes bytes;
    for (int32_t value : values) AppendLe(&bytes, static_cast<uint32_t>(value), 4);
    return bytes;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  const Bytes record = words({int32_t(0x80000038u), 0, 3000, 0, 1536, 0, 0, 0, 1, 48, 0, 0, 190, 2});
  const Bytes withConditions = words({int32_t(0x8000004Cu), 0, 3100, 0, 1536, 0, 60, 68, 1, 48, 0, 0, 220, 1,
                                      7, 40, 0, 90, 0});
  StoredEventRun run;
  std::memset(&run, 0, sizeof run);
  run.present = 1;
  run.count = 3;
  run.index = 1;
  run.commandOffset = 8;
  Bytes stored(sizeof run);
  std::memcpy(stored.data(), &run, sizeof run);
  return {{"stored-list", Prefixed(0, join({words({3, 1, -1, 56}), record, words({40})}))},
          {"stored-run", Prefixed(1, stored)},
          {"saved-state", Prefixed(6, SavedBattleEventStateSeed())},
          {"condition-all-of", Prefixed(2, words({99998, 0, 2, 8, 40, 0, 10, 0, 0, 0, 1, 3}))},
          // Records of the player, army, position and stratagem kinds one
          // after another, the last cut short.
          {"condition-kinds",
           Prefixed(2, words({110, 0, 130, 120, 0, 5, 2, 130, 0, 5, 3, 140, 0, 1, 2, 4, 10003, 0, 0, 100, 2,
                              220, 0, 120, 0, 2, 260, 0, 120, 4, 430, 0, 2, 450, 0, 4, 560, 0, 3,
                              150, 0, 0, 2, 170, 0, 120, 0, 190, 0, 2, 20, 230, 0, 1, 2, 0, 50,
                              240, 0, 1, 0, 0, 31, 31, 0, 250, 0, 1, 300, -4, 1, 0, 270, 0, 1, 1, 9, 0,
                              280, 0, 3, 3, 0, 290, 0, 4, 5, 9, 3, 4, 1, 310, 0, 0, 0, 0, 31, 31, 1,
                              320, 0, 1, 3, 4, 1, 1, 340, 0, 0, 0, 2, 3, 440, 0, 2, 0, 4, 9990, 0, 0,
                              10001, 0, 1, 2, 50, 0, 290, 0, 4, 5}))},
          {"runtime-event", Prefixed(3, withConditions)},
          {"script", Prefixed(4, BattleEventScriptSeed())},
          {"command-list", Prefixed(5, words({10, 1, 3, 40, 120, 7, 60, 4, 1, 480, 1, 2, 1, 630, 0, 5, 1, 160, 300,
                                              50000, 3, 0, 4, 10, 1, 2, 3, 0, 1, 3, 110, 150, 1, 2, 3, 4, 5, 6, 7,
                                              8, 9, 0, 0, 0, 1}))},
          {"flow-commands", Prefixed(5, words({250, 2, 260, 0, 1, 1090, 2, 1200, 7, 750, 1, 750, 250, 760, 1, 3,
                                               770, 1, 99, 970, 2, 0, 660, 5, 670, 70, 680, 0, 690, 19, 1440, 4,
                                               1, 2000, 3, 1, 4000, 3, 4010, 1, 1, 4020, 2, 1, 4050, 1, 3, 1,
                                               4060, 2, 5, 6, 1390, 1, 2, 3, 1400, 1}))},
          {"army-commands", Prefixed(5, words({390, 1, 400, 0, 3, 4, 410, 120, 127, 128, 500, 3, 5, 5, 1050, 4,
                                               1, 1120, 4, 64000, 64000, 1, 3, 1240, 0, 200, -1, 0, 9, 450, 1,
                                               3, 1, 4, 1, 300, 1, 9, 9, 1, 460, 3, 5, 1, 0, 0, 0, 0, 0, 0, 0,
                                               420, 3, 420, 0, 560, 0, 18, 1, 560, 1, 30, 1, 510, 1, 300, 540,
                                               0, 9, 1100, 1, 5, 4040, 0, 2, 810, 3, 12, 2000, 9, 890, 0, 2, 1,
                                               900, 1, 1, 1420, 0, 127, 1, 570, 0, 580, 0, 0, 1180, 2, -5,
                                               550, 0, 5, 50006, 3, 6, 1, 610, 12, 300, 3, 1070, 4, 120,
                                               530, 120, 100, 200, 1220, 1, 5, 5, 7, 9, 1370, 0, 1, 30, 320,
                                               1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 330, 1, 121, 216, 5, 6, 7, 8, 9,
                                               10, 11, 380, 1, 2, 1310, 1, 2, 3, 4, 1, 1, 720, 1, 1, 0, 200,
                                               2, 1, 3, 4, 820, 3, 12, 830, 3, 1, 830, 0, 0, 830, 120, 1,
                                               1430, 0, 5, 3, 3, 1380, 1, 40, 0, 0, 5, 6, 3}))},
          // The side, area, zone and army table commands, the leader's
          // level, a revive, a route group, the clearings, an entry's
          // officer, the boost switch and the voice words, operands past
          // their tables.
          {"side-commands", Prefixed(5, words({640, 1, 100, 640, 2, 3, 1160, 5, 1, 9, 1160, 24, 0, 2, 1460, 3, 0,
                                               1, 1460, 120, 1, 1, 1460, 249, 1, 1, 730, 2, 4, 1, 1, 730, 5, 1, 0,
                                               1, 590, 0, 7, 590, 120, 2, 50006, 3, 5, 1, 910, 2, 1, 910, 9, 2,
                                               430, 10, 20, 1, 440, 0, 0, 127, 127, 2, 800, 3, 301, 560, 3, 16,
                                               1, 1060, 3, 5, 6, 380, 3, 1}))},
          // The side word, stage object, music, set-up byte, step timer
          // and balance kinds.
          {"condition-side-kinds", Prefixed(2, words({330, 0, 0, 7, 2, 370, 0, 4, 1, 400, 0, 31, 470, 0, 3, 470, 0,
                                                      249, 500, 0, 1, 520, 1, 9, 530, 0, 5, 2, 330, 0, 2, 0,
                                                      3}))}};
}

// The dictionary data file: every entry with its defaults, one with links
// and marked texts and full link lists, and the story pages in the longest
// runs a category may have.
Seeds DictionaryDataSeeds() {
  using datawriters::DictionaryDataWriter;
  DictionaryDataWriter plain;
  DictionaryDataWriter linked;
  linked.Entry(1, 0).name = "*\xa4\x40*\xa4\x48";
  linked.Entry(1, 0).links = {{2, 54}, {3, 0}, {1, 814}};
  linked.Entry(2, 1).links.assign(19, datawriters::DictLinkSpec{1, 3});
  linked.Entry(4, 227).links.assign(9, datawriters::DictLinkSpec{3, 54});
  linked.Entry(4, 227).fields16 = {{40, 0xFF}, {42, 234}};
  DictionaryDataWriter longRuns;
  for (uint32_t i = 0; i < 145; ++i) longRuns.Entry(0, i).fields32[80] = i < 135 ? i / 15 : 9 + (i - 135) / 2;
  return {{"plain", plain.Build()}, {"linked", linked.Build()}, {"long-runs", longRuns.Build()}};
}

// Group containers of a demo resource pack: two motions, and the same with
// its second motion cut short.
Seeds DemoGroupMotionSeeds() {
  datawriters::A2gFile file;
  file.frameCount = 12;
  datawriters::A2gTrack bone;
  bone.node = 0;
  bone.curves.push_back({1, {0}, {datawriters::A2gConstantKey(1.0f, 2.0f, 3.0f)}});
  file.tracks.push_back(bone);
  const std::vector<uint8_t> motion = datawriters::BuildA2g(file);
  std::vector<uint8_t> cut = motion;
  cut.resize(cut.size() / 2);
  datawriters::LinkDataContainerWriter two(0);
  two.Add(motion).Add(motion);
  datawriters::LinkDataContainerWriter cutShort(0);
  cutShort.Add(motion).Add(cut);
  return {{"two-motions", two.Build()}, {"cut-motion", cutShort.Build()}};
}

// Demo scene files: an empty scene, and one with records of every kind
// whose key lists end in a partial key.
Seeds DemoSceneFileSeeds() {
  datawriters::DemoSceneSpec full;
  full.header.angle1 = 45.0f;
  full.header.length = 300.0f;
  full.viewLists = {{{0, 30, {1, 2, 3, 4, 5, 6}}}};
  full.cameraMotion = {{0.0f, 60.0f, 3, 0, 0}};
  datawriters::DemoActorSpec actor;
  actor.code = 63;
  actor.key = 2;
  actor.keys = {{0.0f, 30.0f, 4, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0}}};
  full.actors = {actor};
  full.actorResources = {{1, {{20.0f, 5.0f}, {10.0f, 5.0f}}}};
  datawriters::DemoObjectSpec object;
  object.modelOrCharacter = 3586;
  object.attachCode = 1;
  object.keys = {{0.0f, 10.0f, 2, {}}};
  full.objects = {object};
  object.modelOrCharacter = 5;
  full.secondObjects = {object};
  datawriters::DemoEffectSpec effect;
  effect.keys = {{3.5f, 10.0f}};
  full.effects = {effect};
  full.lighting.subTracks[0] = {{0, 10, {0, 1, 0, 2}}};
  full.lighting.subTracks[8] = {{0, 10, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}}};
  datawriters::DemoPointLightSpec point;
  point.keys = {{0, 5, {0, 1, 0, 1, 0, 1}}};
  full.lighting.points = {point};
  full.lighting.spots = {{}};
  datawriters::DemoCameraKeySpec camera;
  camera.length = 120.0f;
  camera.fadeFlag = 0;
  full.cameras = {{camera}};
  full.voices = {{0, 0, 0, {{5.0f, 1.0f}}}};
  full.bgms = {{1, 2, 0.0f, 30.0f, {{0.0f, 0.0f, 1, 1.0f, 2, 2.0f}}}};
  full.gimmicks = {{0, 1, {{0.0f, 10.0f, 0, {}, 1, {}}}}};
  full.distances = {{{0.0f, 10.0f, {0, 1, 0, 1, 0, 1}}}};
  full.curves = {0.5f, 2.0f};
  full.keyListTail = 3;
  return {{"empty-scene", datawriters::BuildDemoSceneFile({})}, {"every-record", datawriters::BuildDemoSceneFile(full)}};
}

// The demo event table: every value set, a short record table, and a file
// of two tables.
// A scenario container with every block and the text table, one without
// the text table, and an additional-content scenario table with in-range,
// out-of-range and name-referencing rows.
Seeds ScenarioContainerSeeds() {
  auto build = [](bool text) {
    datawriters::LinkDataContainerWriter writer(0);
    writer.Add(std::vector<uint8_t>{0x01, 0x00});
    writer.Add(std::vector<uint8_t>(40 * 64, 1));
    writer.Add(std::vector<uint8_t>(20 * 2, 2));
    writer.Add(std::vector<uint8_t>(24 * 4, 3));
    writer.Add(std::vector<uint8_t>(2 * 17000, 4));
    writer.Add(std::vector<uint8_t>(6520, 5));
    if (text) writer.Add(datawriters::XLTableWriter({0}).AddRow({"text"}).Build());
    return writer.Build();
  };
  return {{"whole", build(true)}, {"no-text", build(false)}};
}

Seeds DlcScenarioTableSeeds() {
  datawriters::XLTableWriter table({2, 2, 2, 2, 0});
  table.AddRow({3, 100, 5, 7, "Alpha"}).AddRow({19, -1, -1, 23, "Beta"}).AddRow({58, 2103, 24, 24, "Gamma"});
  table.AddRow({16, 2, 0, 0, "ThirteenChars"});
  return {{"rulers", table.Build()}};
}

Seeds DemoEventTableSeeds() {
  datawriters::DemoEventTableWriter full;
  for (uint32_t demo = 0; demo < 27; ++demo) {
    for (uint32_t k = 0; k < 4; ++k) full.Record(demo, k) = {1, static_cast<int16_t>(demo), -1, 2, 3, 4, 30, -60, 5};
  }
  for (uint32_t r = 0; r < 40; ++r) full.Row(r) = {0, 1, 2, static_cast<int16_t>(r % 2), 4};
  for (uint32_t m = 0; m < 239; ++m) full.Variant(m) = static_cast<int16_t>(m % 5);
  datawriters::DemoEventTableWriter shortTables = full;
  shortTables.recordRows = 30;
  shortTables.tables = 2;
  return {{"full", full.Build()}, {"short", shortTables.Build()}};
}

// The demo cue file: lists of every kind, link items with closed, open and
// unopened segments.
Seeds DemoCueTablesSeeds() {
  datawriters::DemoCueFileWriter cues;
  cues.heights[0] = {{10, 40, 0, 1}, {50, 90, 2, -1}};
  cues.links[0] = {{0, 1, 2, 3, 4, 0, 0, 0}, {5, 2, 3, 4, 5, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0},
                   {0, 9, 9, 9, 9, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0}};
  cues.links[26] = {{5, 1, 1, 1, 1, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}};
  cues.further[3] = {{1, 2, 3, 4, 5, 6, 7, 8}};
  cues.linkPairs[3] = {{0, 1, 2, 3, 4, 5, 6, 7}, {1, 0, 0, 0, 0, 0, 0, 0}};
  datawriters::DemoCueFileWriter few = cues;
  few.links.resize(3);
  return {{"lists", cues.Build()}, {"few-items", few.Build()}};
}

// The menu model scene's three preset files (the harness gives each input
// to all three parts): the camera records, the view presets, the light
// presets, and a light file one preset short that every part refuses.
Seeds ModelDispPresetsSeeds() {
  std::vector<datawriters::ModelCameraRecord> cameras(datawriters::kModelCameraFileRecords);
  for (size_t i = 0; i < cameras.size(); ++i) {
    cameras[i].yawDegrees = static_cast<float>(i % 360);
    cameras[i].pitchDegrees = -15.0f;
    cameras[i].modelHeight = 170.0f;
    cameras[i].ids[0] = static_cast<uint8_t>(i % datawriters::kModelLightPresetRecords);
  }
  const std::vector<datawriters::ModelCameraRecord> views(cameras.begin(),
                                                          cameras.begin() + datawriters::kModelViewPresetRecords);
  std::vector<datawriters::ModelLightRecord> lights(datawriters::kModelLightPresetRecords);
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i].ambient = {0.2f, 0.2f, 0.25f, 1.0f};
    lights[i].colours[0] = {1.0f, 0.9f, 0.8f, 1.0f};
    lights[i].angles[0] = {45.0f * static_cast<float>(i), -30.0f};
    // Preset 0 keeps level and gamma 0, which read as their defaults.
    lights[i].level = i == 0 ? 0.0f : 0.5f * static_cast<float>(i);
    lights[i].gamma = i == 0 ? 0.0f : 2.2f;
  }
  const std::vector<datawriters::ModelLightRecord> fewer(lights.begin(), lights.end() - 1);
  return {{"camera-records", datawriters::BuildModelCameraRecords(cameras)},
          {"view-presets", datawriters::BuildModelCameraRecords(views)},
          {"light-presets", datawriters::BuildModelLightPresets(lights)},
          {"light-presets-short", datawriters::BuildModelLightPresets(fewer)}};
}

// The realm-event files: a table file with value rows and one of another
// version, full and short camera files, choices with a number column, and
// packs with source tables and props.
Seeds RealmEventTablesSeeds() {
  std::vector<std::array<int16_t, 7>> scenes(4, {0, 1, 2, 30, 60, 3, 0});
  std::vector<std::array<int16_t, 16>> values(2);
  values[1][8] = -1;
  return {{"tables", datawriters::RealmEventTableFile(scenes, values)},
          {"old-version", datawriters::RealmEventTableFile(scenes, values, 18)}};
}

Seeds RealmEventCamerasSeeds() {
  std::vector<std::array<int32_t, 16>> anchors(256, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  std::vector<std::array<int32_t, 16>> few(3);
  return {{"anchors", datawriters::RealmEventCameraFile(anchors)}, {"few", datawriters::RealmEventCameraFile(few)}};
}

Seeds RealmEventChoicesSeeds() {
  std::vector<datawriters::RealmEventChoiceRow> rows(128, {0, 1, {"a", "\xa4\x40", "", "d"}});
  return {{"choices", datawriters::RealmEventChoiceFile(rows)},
          {"number-column", datawriters::RealmEventChoiceFile({{-1, 2, {"x", "y", "z", "w"}}}, 1)}};
}

Seeds RealmEventPackSeeds() {
  datawriters::RealmEventPackWriter pack;
  pack.castSets[0] = {0, 0, 0, 0, 0, 5, 6, 0, 2, 2, 0, 0, 0, 0, 0, 0};
  pack.castSets[63][9] = 2;
  pack.talks[0] = {1, 2, 1, 3, 4, 5, 6};
  pack.steps[0] = {0, 0, 0, 0, 0, 480, -1, 1, 2, 3};
  pack.sourceTables.push_back({{100, 200, 1, 5, 0, 0, 90, 0, 0, 0, 0, 0, 0}});
  pack.sourceTables.push_back({{0, 0, 2, 2308, 0, 0, 0, 0, 0, 0, 1, 0, 0}});
  pack.props = {{10, 20, 0, 7, 90, 2, 0}, {0, 0, 0, 1, 0, 0, 0}};
  datawriters::RealmEventPackWriter shortPack;
  shortPack.moves.resize(10);
  shortPack.castSets[63][9] = 40;
  // Cast set 1 names more members than a cast has room for.
  datawriters::RealmEventPackWriter crowded = pack;
  crowded.castSets[1] = {0, 0, 0, 0, 0, 7, 5, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  crowded.sourceTables.push_back({});
  for (int32_t i = 0; i < 12; ++i) crowded.sourceTables.back().push_back({i, i, i, 100 + i, 0, 0, 0, 0, 0, 0, -1, 0, i % 3});
  return {{"pack", pack.Build()}, {"short", shortPack.Build()}, {"crowded", crowded.Build()}};
}

// The talk faces: a container of two expression sets and one sub-file
// that is none, then a face-sequence file; and a container alone.
Seeds RealmEventFacesSeeds() {
  datawriters::Tod2File face;
  face.expressions = {{13, {{0, {1, 1, 1}, {1, 0, 0}, {0, 0, 0, 1}}}}};
  datawriters::LinkDataContainerWriter container(0);
  container.Add(datawriters::BuildTod2(face)).Add(std::string_view("none")).Add(datawriters::BuildTod2(face));
  const std::vector<uint8_t> faces = container.Build();
  datawriters::Pac0File sequences;
  sequences.channels[0] = {{0, 127, 0}, {1, 64, 3}};
  auto join = [&faces](const std::vector<uint8_t>& tail) {
    const uint32_t n = static_cast<uint32_t>(faces.size());
    std::vector<uint8_t> out = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 24)};
    out.insert(out.end(), faces.begin(), faces.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  return {{"faces", join(datawriters::BuildPac0(sequences))}, {"no-sequences", join({})}};
}

// Each harness's folder and the function that makes its seeds: plain
// pointers, so the table is constant data rather than a map of strings and
// function objects built on first use.
struct SeedWriter {
  const char* harness;
  Seeds (*write)();
};

constexpr SeedWriter kSeedWriters[] = {
    {"linkdata_archive", ArchiveSeeds},  {"compressed_entry", CompressedEntrySeeds},
    {"linkdata_container", ContainerSeeds}, {"xl_table", XLTableSeeds},
    {"text_tables", TextTableSeeds},     {"master_data", MasterDataSeeds},
    {"gallery_tables", GalleryTablesSeeds},
    {"realm_master", RealmMasterSeeds},  {"save_payload", SavePayloadSeeds},
    {"officer_file", OfficerFileSeeds},
    {"received_officer", ReceivedOfficerSeeds},
    {"edit_officer_import", EditOfficerImportSeeds},
    {"legacy_edit", LegacyEditSeeds},    {"dlc_bundle", DlcSeeds},
    {"bmp_decoder", BmpSeeds},           {"jpeg_decoder", JpegSeeds},
    {"import_line_name", ImportLineNameSeeds},
    {"curve_table", CurveTableSeeds},    {"zlib_block", ZlibBlockSeeds},
    {"registry_file", RegistrySeeds},    {"cp950_path", Cp950PathSeeds},
    {"notice_text", NoticeTextSeeds},        {"subtitle_table", SubtitleTableSeeds},
    {"npc_battle_text", NpcBattleTextSeeds},
    {"ui_layout_table", UiLayoutTableSeeds},
    {"land_map_sheet", LandMapSheetSeeds},
    {"battle_map_image_set", BattleMapImageSetSeeds},
    {"tex_container", TexContainerSeeds},    {"local_store", LocalStoreSeeds},
    {"ui_resource_upload", UiResourceUploadSeeds},
    {"battle_tables", BattleTablesSeeds},
    {"battle_events", BattleEventsSeeds},
    {"tex_context_pack", TexContextPackSeeds},
    {"texture_pack", TexturePackSeeds},
    {"shader_blob", ShaderBlobSeeds},        {"constant_table", ConstantTableSeeds},
    {"edit_files", EditFileSeeds},           {"input_map", InputMapSeeds},
    {"chara_pose", CharaPoseSeeds},
    {"edit_picture_loads", EditPictureLoadSeeds},
    {"test_movie", TestMovieSeeds},          {"shader_library", ShaderLibrarySeeds},
    {"save_file", SaveFileSeeds},            {"collision_file", CollisionFileSeeds},
    {"height_map", HeightMapSeeds},          {"exchange_item", ExchangeItemSeeds},
    {"edit_exchange", EditExchangeSeeds},
    {"army_file", ArmyFileSeeds},
    {"post_effect_shader", PostEffectShaderSeeds}, {"shader_creation", ShaderLibrarySeeds},
    {"ui_shader_file", UiShaderFileSeeds},
    {"model_data", ModelDataSeeds},
    {"cloth_set", ClothSetSeeds},
    {"xf1g_effect", EffectFileSeeds},
    {"motion_data", MotionDataSeeds},
    {"face_data", FaceDataSeeds},
    {"face_sequence", FaceSequenceSeeds},
    {"curve_motion", CurveMotionSeeds},
    {"occluder_file", OccluderFileSeeds},
    {"stage_layout_file", StageLayoutFileSeeds},
    {"stage_object_data", StageObjectDataSeeds},
    {"stage_object_file", StageObjectFileSeeds},
    {"stage_texture_block", StageTextureBlockSeeds},
    {"stage_model_lists", StageModelListsSeeds},
    {"stage_model_set_file", StageModelSetFileSeeds},
    {"stage_swappable_model", StageSwappableModelSeeds},
    {"gimmick_state_block", GimmickStateBlockSeeds},
    {"gimmick_param_file", GimmickParamFileSeeds},
    {"stage_light_sets", StageLightSetsSeeds},
    {"stage_light_groups", StageLightGroupsSeeds},
    {"stage_weight_table", StageWeightTableSeeds},
    {"stage_settings_file", StageSettingsFileSeeds},
    {"stage_env_tables", StageEnvTablesSeeds},
    {"stage_shared_settings", StageSharedSettingsSeeds},
    {"terrain_file", TerrainFileSeeds},
    {"stage_terrain_resources", StageTerrainResourcesSeeds},
    {"stage_sky_objects", StageSkyObjectsSeeds},
    {"stage_shader_file", StageShaderFileSeeds},
    {"star_file", StarFileSeeds},
    {"actor_rsc_load", ActorRscLoadSeeds},
    {"chara_rsc_files", CharaRscFilesSeeds},
    {"rig_data", RigDataSeeds},
    {"actor_shader_pack", ActorShaderPackSeeds},
    {"deferred_shader_file", DeferredShaderFileSeeds},
    {"render_shader_file", RenderShaderFileSeeds},
    {"light_params", LightParamsSeeds},
    {"light_preset_file", LightPresetFileSeeds},
    {"ai_parameters", AiParametersSeeds},
    {"battle_layout", BattleLayoutSeeds},
    {"route_layout", RouteLayoutSeeds},
    {"layout_bit_maps", LayoutBitMapsSeeds},
    {"stream_wav_reader", StreamWavReaderSeeds},
    {"stream_vorbis_reader", StreamVorbisReaderSeeds},
    {"stream_wma_reader", StreamWmaReaderSeeds},
    {"se_bank", SeBankSeeds},
    {"music_stream", MusicStreamSeeds},
    {"fb_ik_definitions", FbIkDefinitionSeeds},
    {"motion_effect_events", MotionEffectEventSeeds},
    {"attack_emission", AttackEmissionSeeds},
    {"mot_node_events", MotNodeEventSeeds},
    {"damage_contact", DamageContactSeeds},
    {"damage_collision", DamageCollisionSeeds},
    {"effect_mesh", EffectMeshSeeds},
    {"effect_archive_files", EffectArchiveFilesSeeds},
    {"battle_fx_files", BattleFxFilesSeeds},
    {"motion_cartridge", MotionCartridgeSeeds},
    {"actor_rsc_tables", ActorRscTableSeeds},
    {"rope_record", RopeRecordSeeds},
    {"glyph_text", GlyphTextSeeds},
    {"table_format", TableFormatSeeds},
    {"message_tags", MessageTagSeeds},
    {"battle_message", BattleMessageSeeds},
    {"battle_snapshot_copies", BattleSnapshotCopiesSeeds},
    {"actor_snapshot", ActorSnapshotSeeds},
    {"battle_save", BattleSaveSeeds},
    {"dictionary_data", DictionaryDataSeeds},
    {"demo_scene_file", DemoSceneFileSeeds},
    {"demo_event_table", DemoEventTableSeeds},
    {"demo_cue_tables", DemoCueTablesSeeds},
    {"realm_event_tables", RealmEventTablesSeeds},
    {"realm_event_cameras", RealmEventCamerasSeeds},
    {"realm_event_choices", RealmEventChoicesSeeds},
    {"realm_event_pack", RealmEventPackSeeds},
    {"realm_event_faces", RealmEventFacesSeeds},
    {"scenario_container", ScenarioContainerSeeds},
    {"dlc_scenario_table", DlcScenarioTableSeeds},
    {"demo_group_motions", DemoGroupMotionSeeds},
    {"model_disp_presets", ModelDispPresetsSeeds},
};

}  // namespace

int main(int argc, char** argv) {
  // An option given where the folder belongs would otherwise become a
  // folder of that name beside the sources, filled with every seed.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  fuzz::EnsureWorld();
  int failures = 0;
  for (const auto& [harness, writer] : kSeedWriters) {
    const Seeds seeds = writer();
    if (seeds.empty()) {
      std::fprintf(stderr, "%s: no seeds were made\n", harness);
      ++failures;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / harness;
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
      std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
