// libFuzzer target: the schema reader against SQLite as the oracle. Any
// input is a script; a crash, a sanitizer finding or an exception other than
// Error is a fault. With DBUPDATE_FUZZ_STRICT=1 a disagreement with SQLite
// stops the run as well, its lines on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/schema_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool strict = [] {
    const char* value = std::getenv("DBUPDATE_FUZZ_STRICT");
    return value && std::string_view(value) == "1";
  }();
  const auto found = dbupdate::fuzz::CheckSchemaScript({reinterpret_cast<const char*>(data), size});
  if (strict && !found.empty()) {
    for (const auto& line : found) std::fprintf(stderr, "%s\n", line.c_str());
    std::abort();
  }
  return 0;
}
