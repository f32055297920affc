// A scope in which SQLite's sorter works in small chunks. The sorter sorts
// as much in memory at once as the page cache is large; past a few MiB the
// lists outgrow the processor's caches and a sort (an index build, a copy in
// key order) runs about twice as slow. The page cache is shrunk to the chunk
// for the scope and given back its size after; its dirty pages stay, only
// clean ones may go. Fails as the connection's PRAGMA does.
#pragma once

#include <cstdint>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

// The sorter's chunk, in KiB: about the best measured for index builds.
inline constexpr int64_t kSortChunkKib = 2048;

class SortChunk {
 public:
  explicit SortChunk(Connection& connection);
  ~SortChunk();
  SortChunk(const SortChunk&) = delete;
  SortChunk& operator=(const SortChunk&) = delete;

 private:
  Connection& connection_;
  // The cache_size to give back, as the pragma reads (negative: KiB); none
  // when the cache was no larger than the chunk.
  int64_t restore_ = 0;
  bool shrunk_ = false;
};

}  // namespace dbupdate::dao
