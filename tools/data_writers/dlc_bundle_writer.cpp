/*
 * Assembles a bundle by nesting containers. AddItem turns its arguments into a header and optional
 * text and data containers, wraps them as one block and queues it; AddRawItem queues bytes
 * untouched. Build then wraps the queued blocks in the order they were added. The static helpers
 * make the pieces that callers pass to AddItem.
 */
#include "tools/data_writers/dlc_bundle_writer.h"

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {

// Index 265 with files 4 and 5 gives the words 265, 2, 4, 0, 5, 0, which is 24 bytes.
std::vector<uint8_t> DlcBundleWriter::ItemHeader(uint32_t index, const std::vector<uint32_t>& files) {
  std::vector<uint8_t> header;
  AppendLe(&header, index, 4);
  AppendLe(&header, static_cast<uint32_t>(files.size()), 4);
  for (uint32_t file : files) {
    AppendLe(&header, file, 4);
    AppendLe(&header, 0, 4);
  }
  return header;
}

std::vector<uint8_t> DlcBundleWriter::Container(const std::vector<std::vector<uint8_t>>& entries) {
  LinkDataContainerWriter writer(0);
  for (const std::vector<uint8_t>& entry : entries) writer.Add(entry);
  return writer.Build();
}

std::vector<uint8_t> DlcBundleWriter::TextTable(const std::vector<std::string>& texts) {
  // One column per text, so the single row's width follows the number of texts.
  XLTableWriter table(std::vector<uint8_t>(texts.size(), 0));
  std::vector<XLCell> cells(texts.begin(), texts.end());
  table.AddRow(cells);
  return table.Build();
}

std::vector<uint8_t> DlcBundleWriter::RowTable(const std::vector<uint8_t>& row) {
  // Byte columns (kind 6) lay the row down as it is.
  XLTableWriter table(std::vector<uint8_t>(row.size(), 6));
  table.AddRow(std::vector<XLCell>(row.begin(), row.end()));
  return table.Build();
}

DlcBundleWriter& DlcBundleWriter::AddItem(uint32_t index, std::vector<uint32_t> files,
                                          std::vector<std::vector<uint8_t>> texts,
                                          std::vector<std::vector<uint8_t>> data) {
  std::vector<std::vector<uint8_t>> parts{ItemHeader(index, files)};
  // Data alone still gets an empty texts container before it, which keeps the data at entry 2.
  if (!texts.empty() || !data.empty()) parts.push_back(Container(texts));
  if (!data.empty()) parts.push_back(Container(data));
  items_.push_back(Container(parts));
  return *this;
}

DlcBundleWriter& DlcBundleWriter::AddRawItem(std::vector<uint8_t> block) {
  items_.push_back(std::move(block));
  return *this;
}

std::vector<uint8_t> DlcBundleWriter::Build() const { return Container(items_); }

}  // namespace datawriters
