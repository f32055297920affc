/*
 * Maps declared type words to field types and back. Reading first brings the words to one
 * upper-case form and splits off a size, then tries the sized names or the spelling table, and
 * leaves what remains to the affinity rules. Writing handles text, binary and long types by
 * themselves and takes the others from the same table, so the order of its rows decides what is
 * written.
 */
#include "dao/convert/type_map.h"

#include <array>
#include <cctype>

#include "common/text.h"
#include "dao/error_source.h"
#include "dao/model/objects.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

struct Spelling {
  const char* name;
  int16_t type;
};

// First spelling of each type is the one the layer writes.
constexpr std::array<Spelling, 32> kSpellings{{
    {"BOOLEAN", dbBoolean},   {"BIT", dbBoolean},
    {"YESNO", dbBoolean},     {"BYTE", dbByte},
    {"TINYINT", dbByte},      {"SMALLINT", dbInteger},
    {"SHORT", dbInteger},     {"INTEGER", dbLong},
    {"INT", dbLong},          {"LONG", dbLong},
    {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},
    {"SINGLE", dbSingle},     {"FLOAT4", dbSingle},
    {"DOUBLE", dbDouble},     {"REAL", dbDouble},
    {"FLOAT", dbDouble},      {"DATETIME", dbDate},
    {"DATE", dbDate},         {"TIMESTAMP", dbDate},
    {"BLOB", dbLongBinary},   {"LONGBINARY", dbLongBinary},
    {"TEXT", dbMemo},         {"MEMO", dbMemo},
    {"LONGTEXT", dbMemo},     {"CLOB", dbMemo},
    {"GUID", dbGUID},         {"UUID", dbGUID},
    {"BIGINT", dbBigInt},     {"DECIMAL", dbDecimal},
    {"NUMERIC", dbDecimal},   {"DOUBLE PRECISION", dbDouble},
}};

std::string Normalised(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Leading blanks leave this false and trailing ones are never written, since a blank is
      // added only before a later character.
      blank = !out.empty();
      continue;
    }
    // No blank is kept beside brackets or commas, except after ')': "  varchar ( 20 ) " becomes
    // VARCHAR(20). blank is true only when out has a character, so out.back() can be read.
    if (blank && c != '(' && c != ')' && c != ',' && out.back() != '(' && out.back() != ',') {
      out += ' ';
    }
    blank = false;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// "NAME(12)" gives NAME and 12; "NAME(10,2)" NAME and 10; a plain NAME gives -1.
std::string SplitSize(const std::string& text, int64_t& size) {
  size = -1;
  auto open = text.find('(');
  if (open == std::string::npos || text.back() != ')') return text;
  const std::string head(Trimmed(std::string_view(text).substr(0, open)));
  int64_t n = 0;
  size_t i = open + 1;
  if (i >= text.size() - 1 || !std::isdigit(static_cast<unsigned char>(text[i]))) return text;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10 + (text[i] - '0');
    // Stops long digit runs before n can overflow and keeps the size within int32_t; the whole
    // text then counts as unsized.
    if (n > 1'000'000'000) return text;
  }
  if (text[i] != ')' && text[i] != ',') return text;
  size = n;
  return head;
}

FieldTypeInfo ByAffinity(const std::string& upper) {
  // Tested apart because StorageOf gives 'N' for both INT and the decimal fallback.
  if (upper.find("INT") != std::string::npos) return {dbLong, 4};
  switch (StorageOf(upper)) {
    case 'T':
      return {dbMemo, 0};
    case 'B':
      return {dbLongBinary, 0};
    case 'R':
      return {dbDouble, 8};
    default:
      return {dbDecimal, 17};
  }
}

}  // namespace

char StorageOf(std::string_view type_words) {
  const std::string upper = Normalised(type_words);
  // The tests run in SQLite's order and the first match decides: FLOATING POINT contains INT, so
  // it is 'N' and not 'R'.
  if (upper.find("INT") != std::string::npos) return 'N';
  if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
      upper.find("TEXT") != std::string::npos) {
    return 'T';
  }
  if (upper.empty() || upper.find("BLOB") != std::string::npos) return 'B';
  if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
      upper.find("DOUB") != std::string::npos) {
    return 'R';
  }
  return 'N';
}

bool IsDateOnly(std::string_view type_words) { return Normalised(type_words) == "DATE"; }

bool IsTextType(int16_t type) { return type == dbText || type == dbMemo; }

int32_t FixedSize(int16_t type) {
  switch (type) {
    case dbBoolean:
    case dbByte:
      return 1;
    case dbInteger:
      return 2;
    case dbLong:
    case dbSingle:
      return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
    case dbBigInt:
      return 8;
    case dbGUID:
      return 16;
    case dbDecimal:
      return 17;
    default:
      return 0;
  }
}

FieldTypeInfo TypeFromDeclared(std::string_view declared_type) {
  const std::string upper = Normalised(declared_type);
  int64_t size = -1;
  const std::string head = SplitSize(upper, size);
  if (size >= 0) {
    // A size outside 1 to 255 falls through to affinity, where CHAR or TEXT in the words makes it
    // a memo: VARCHAR(256) gives dbMemo, 0.
    if ((head == "VARCHAR" || head == "TEXT" || head == "CHAR") && size >= 1 && size <= 255) {
      return {dbText, static_cast<int32_t>(size)};
    }
    if (head == "BINARY" || head == "VARBINARY") return {dbBinary, static_cast<int32_t>(size)};
    if (head == "DECIMAL" || head == "NUMERIC") return {dbDecimal, 17};
    // The spelling table is not consulted for sized words, so BOOLEAN(1) matches no affinity word
    // and becomes dbDecimal, 17.
    return ByAffinity(upper);
  }
  for (const auto& spelling : kSpellings) {
    if (head == spelling.name) return {spelling.type, FixedSize(spelling.type)};
  }
  return ByAffinity(upper);
}

std::string DeclaredType(int16_t type, int32_t size, bool auto_increment) {
  switch (type) {
    case dbText:
      return "VARCHAR(" + std::to_string(size >= 1 && size <= 255 ? size : 255) + ")";
    case dbBinary:
      return "BINARY(" + std::to_string(size >= 1 ? size : 255) + ")";
    case dbLong:
      return auto_increment ? "INTEGER" : "INT";
    default:
      break;
  }
  // The first row of a type wins, so dbDate is written DATETIME though DATE and TIMESTAMP also
  // read as it.
  for (const auto& spelling : kSpellings) {
    if (spelling.type == type) return spelling.name;
  }
  throw Error(kErrInvalidFieldType, "Invalid field data type " + std::to_string(type) + ".",
              kErrorSource);
}

}  // namespace dbupdate::dao
