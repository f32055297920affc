#include "control/summary.h"

#include <cmath>
#include <cstdint>

#include "common/text.h"
#include "dbupdate/dbupdate.h"
#include "messages/catalogue.h"

namespace dbupdate {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

struct SummaryLine {
  int32_t message;
  Counter counter;
};

// Deleted indexes come before deleted fields, and updated fields stand
// between the null-key deletions and the relation lines.
constexpr SummaryLine kSummaryLines[] = {
    {44, Counter::DeletedRelations},
    {45, Counter::DeletedTables},
    {46, Counter::DeletedIndexes},
    {47, Counter::DeletedFields},
    {48, Counter::AddedFields},
    {49, Counter::AddedTables},
    {50, Counter::AddedPrimaryKeysFields},
    {51, Counter::AddedPrimaryKeys},
    {52, Counter::DeletedRegistersForNullValuesInNewprimaryKeys},
    {73, Counter::UpdatedFields},
    {53, Counter::AddedRelationsFields},
    {54, Counter::AddedRelations},
    {55, Counter::DeletedRegistersForNewReferentialIntegrityRules},
    {56, Counter::AddedIndexesFields},
    {57, Counter::AddedIndexes},
    {58, Counter::PassesOnPreviousTablesAndRelations},
    {59, Counter::PassesOnPreviousTablesFields},
    {75, Counter::PassesOnTables},
    {60, Counter::PassesOnRelationsAndIndexes},
};
constexpr int32_t kElapsedTimeMessage = 61;

}  // namespace

std::string ElapsedTimeText(double start, double end) {
  if (start == 0) return Concatenated({"0", GetMessage(63)});
  // The time of day the difference stands for, to the nearest second; a
  // negative date keeps its time of day in the magnitude of its fraction.
  const int64_t seconds_of_day =
      std::llround(std::fabs(end - start) * kSecondsPerDay) % kSecondsPerDay;
  const int64_t hours = seconds_of_day / 3600;
  const int64_t minutes = seconds_of_day / 60 % 60;
  const int64_t seconds = seconds_of_day % 60;
  if (hours != 0) {
    return std::to_string(hours) + GetMessage(43) + ", " + std::to_string(minutes) + GetMessage(42);
  }
  if (minutes != 0) {
    return std::to_string(minutes) + GetMessage(42) + ", " + std::to_string(seconds) +
           GetMessage(63);
  }
  return std::to_string(seconds) + GetMessage(63);
}

std::string SummaryText(const DBUpdate& control) {
  std::string text;
  for (const SummaryLine& line : kSummaryLines) {
    text += GetMessage(line.message) + std::to_string(control.CounterValue(line.counter)) + "\r\n";
  }
  text += GetMessage(kElapsedTimeMessage) + control.ElapsedTime() + "\r\n";
  return text;
}

}  // namespace dbupdate
