#include "dao/storage/sort_chunk.h"

#include <string>

namespace dbupdate::dao {
namespace {

int64_t Pragma(Connection& connection, const char* name) {
  auto stmt = connection.Prepare(std::string("PRAGMA ") + name);
  stmt.Step();
  return stmt.Int(0);
}

}  // namespace

SortChunk::SortChunk(Connection& connection) : connection_(connection) {
  const int64_t cache = Pragma(connection, "cache_size");
  const int64_t kib = cache < 0 ? -cache : cache * Pragma(connection, "page_size") / 1024;
  if (kib <= kSortChunkKib) return;
  connection.Exec("PRAGMA cache_size = -" + std::to_string(kSortChunkKib));
  restore_ = cache;
  shrunk_ = true;
}

// A failure to give the size back leaves the smaller cache: slower, never wrong.
SortChunk::~SortChunk() {
  if (!shrunk_) return;
  try {
    connection_.Exec("PRAGMA cache_size = " + std::to_string(restore_));
  } catch (const Error&) {
  }
}

}  // namespace dbupdate::dao
