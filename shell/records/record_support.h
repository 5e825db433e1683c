// Small helpers shared by the record readers and writers: taking one field of
// a reader into a struct member, and writing a list as one JSON array.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "storage/json/writer.h"

// Reads one field into `target` or returns the failure from the enclosing reader.
#define OV_RECORD_FIELD(target, expr)                                          \
  do {                                                                         \
    auto ov_record_field_ = (expr);                                            \
    if (!ov_record_field_) return std::unexpected(std::move(ov_record_field_).error()); \
    target = std::move(*ov_record_field_);                                     \
  } while (0)

namespace ov::records {

// The compact JSON array of `items`, each written by `item(writer, element)`.
template <class T, class F>
std::string write_array(const std::vector<T>& items, F item) {
  json::Writer w;
  w.begin_array();
  for (const T& x : items) item(w, x);
  w.end_array();
  return w.take();
}

}  // namespace ov::records
