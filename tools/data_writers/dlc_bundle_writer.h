#pragma once
// DlcBundleWriter: builds the bytes of an additional-content bundle (test
// fixtures, tools): a kind-0 container of item blocks, each itself a kind-0
// container of the item header, the item's texts (one XL table per
// language) and its data.
//
//   datawriters::DlcBundleWriter writer;
//   writer.AddItem(265, {4, 5});                       // header only
//   writer.AddItem(6689, {}, {textTable});             // texts for language 0
//   writer.AddItem(6273, {}, {DlcBundleWriter::TextTable({"title", "comment"})},
//                  {DlcBundleWriter::RowTable(rowBytes)});  // and data entry 0
//   std::vector<uint8_t> bundle = writer.Build();
//
// Broken bundles are built from the raw pieces: AddRawItem takes any bytes
// as an item block, and the result can be shortened.

#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

class DlcBundleWriter {
 public:
  // An item whose header names `files` (content numbers), with its texts
  // container (entry L = language L's table) when `texts` is not empty and
  // its data container when `data` is not empty.
  DlcBundleWriter& AddItem(uint32_t index, std::vector<uint32_t> files, std::vector<std::vector<uint8_t>> texts = {},
                           std::vector<std::vector<uint8_t>> data = {});
  DlcBundleWriter& AddRawItem(std::vector<uint8_t> block);
  std::vector<uint8_t> Build() const;

  // The header words of an item: index, count, then (file, 0) pairs.
  static std::vector<uint8_t> ItemHeader(uint32_t index, const std::vector<uint32_t>& files);
  // A kind-0 container of `entries`.
  static std::vector<uint8_t> Container(const std::vector<std::vector<uint8_t>>& entries);
  // An XL table of one row whose text cells, in column order, hold
  // `texts`: an item's texts for one language.
  static std::vector<uint8_t> TextTable(const std::vector<std::string>& texts);
  // An XL table whose data area is exactly `row` (one row of byte
  // columns): a record serialised into an item's data.
  static std::vector<uint8_t> RowTable(const std::vector<uint8_t>& row);

 private:
  std::vector<std::vector<uint8_t>> items_;
};

}  // namespace datawriters
