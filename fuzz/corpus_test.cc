// The seed corpus of the schema reader's fuzz target, each seed run through
// SQLite as the oracle: no seed may find a disagreement. Seeds under pending/
// record disagreements the reader does not mend yet; they are reported, not
// failed, and say when they agree at last.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/schema_oracle.h"

namespace dbupdate::fuzz {
namespace {

const std::filesystem::path kFolder = DBUPDATE_FUZZ_FOLDER;

std::vector<std::filesystem::path> Seeds(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> seeds;
  if (!std::filesystem::is_directory(folder)) return seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".sql") seeds.push_back(entry.path());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Report(const std::filesystem::path& seed) {
  std::string out;
  for (const auto& line : CheckSchemaScript(Read(seed))) out += "  " + line + "\n";
  return out;
}

TEST(SeedCorpus, TheReaderAgreesWithSqliteOnEverySeed) {
  const auto seeds = Seeds(kFolder / "corpus" / "schema_reader");
  ASSERT_GE(seeds.size(), 40u);
  for (const auto& seed : seeds) {
    EXPECT_EQ(Report(seed), "") << seed.filename();
  }
}

TEST(SeedCorpus, PendingDisagreements) {
  std::string still;
  std::string agree;
  for (const auto& seed : Seeds(kFolder / "pending" / "schema_reader")) {
    const std::string report = Report(seed);
    (report.empty() ? agree : still) += seed.filename().string() + "\n" + report;
  }
  if (still.empty() && agree.empty()) return;
  if (!agree.empty()) std::cout << "agree now, move to corpus/schema_reader:\n" << agree;
  GTEST_SKIP() << "the reader still disagrees with SQLite on:\n" << still;
}

}  // namespace
}  // namespace dbupdate::fuzz
