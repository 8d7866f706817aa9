#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bookmark collections of a chosen size, shaped like ones a user built up
// over years of adding: about fifty bookmarks a category, the category lines
// newest first, and the records in the order they were added, so records of
// categories that were in use at the same time stand mixed together. The
// text is already in the normal form that the first edit, visit or delete
// would leave, so a benchmark that rewrites the file does not measure a
// one-off clean-up.
namespace linkshelf::bench {

struct GeneratedRecord {
  std::string category;  // as typed when it was added: now and then in another letter case
  std::string caption;   // the category's name as its category line holds it
  std::string name;
  std::string address;
  std::string description;
  std::string lstVisit;
  std::string addDate;
};

struct Collection {
  std::string bytes;                     // the whole data file
  std::vector<std::string> categories;   // in file order, newest first
  std::vector<GeneratedRecord> records;  // in file order, oldest first
};

// The same size and seed always give the same bytes.
Collection GenerateCollection(std::size_t bookmarks, std::uint32_t seed = 19981224u);

// The record line of the data file for one record, without its line end.
std::string RecordLine(const GeneratedRecord& record);

}  // namespace linkshelf::bench
