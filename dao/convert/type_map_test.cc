/*
 * Checks the mapping in both directions through tables of cases. Declared types are read and
 * compared by type and size, then field types are written and their text read back. The last test
 * expects an error for numbers the writer does not know.
 */
#include "dao/convert/type_map.h"

#include <gtest/gtest.h>

#include "dao/model/objects.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {
namespace {

struct ReadCase {
  const char* declared;
  int16_t type;
  int32_t size;
};

// INT(11) has a size but no sized name, so affinity finds INT and gives dbLong. CHAR(0) is below
// the range for dbText and becomes a memo by its CHAR. NVARCHAR is not in the spelling table and
// ends there the same way.
constexpr ReadCase kReadCases[] = {
    {"BOOLEAN", dbBoolean, 1},
    {"BIT", dbBoolean, 1},
    {"YESNO", dbBoolean, 1},
    {"BYTE", dbByte, 1},
    {"TINYINT", dbByte, 1},
    {"SMALLINT", dbInteger, 2},
    {"SHORT", dbInteger, 2},
    {"INTEGER", dbLong, 4},
    {"INT", dbLong, 4},
    {"LONG", dbLong, 4},
    {"CURRENCY", dbCurrency, 8},
    {"MONEY", dbCurrency, 8},
    {"SINGLE", dbSingle, 4},
    {"FLOAT4", dbSingle, 4},
    {"DOUBLE", dbDouble, 8},
    {"REAL", dbDouble, 8},
    {"FLOAT", dbDouble, 8},
    {"DOUBLE PRECISION", dbDouble, 8},
    {"DATETIME", dbDate, 8},
    {"DATE", dbDate, 8},
    {"TIMESTAMP", dbDate, 8},
    {"BLOB", dbLongBinary, 0},
    {"LONGBINARY", dbLongBinary, 0},
    {"TEXT", dbMemo, 0},
    {"MEMO", dbMemo, 0},
    {"LONGTEXT", dbMemo, 0},
    {"CLOB", dbMemo, 0},
    {"GUID", dbGUID, 16},
    {"UUID", dbGUID, 16},
    {"BIGINT", dbBigInt, 8},
    {"DECIMAL", dbDecimal, 17},
    {"NUMERIC", dbDecimal, 17},
    // Sized spellings.
    {"VARCHAR(10)", dbText, 10},
    {"TEXT(1)", dbText, 1},
    {"CHAR(255)", dbText, 255},
    {"VARCHAR(256)", dbMemo, 0},
    {"CHAR(0)", dbMemo, 0},
    {"BINARY(16)", dbBinary, 16},
    {"VARBINARY(300)", dbBinary, 300},
    {"DECIMAL(10,2)", dbDecimal, 17},
    {"NUMERIC(5)", dbDecimal, 17},
    {"INT(11)", dbLong, 4},
    // Any case, any blanks.
    {"  varchar ( 20 ) ", dbText, 20},
    {"double   precision", dbDouble, 8},
    {"Boolean", dbBoolean, 1},
    // Unknown spellings fall back to SQLite's affinity rules.
    {"MEDIUMINT", dbLong, 4},
    {"NVARCHAR", dbMemo, 0},
    {"NATIVE CHARACTER(70)", dbMemo, 0},
    {"", dbLongBinary, 0},
    {"FLOATING POINT", dbLong, 4},  // "INT" in POINT wins, as in SQLite
    {"FLOATING", dbDouble, 8},
    {"WHATEVER", dbDecimal, 17},
    {"BOOLEAN(1)", dbDecimal, 17},
};

TEST(TypeMapTest, ReadsEverySpellingItKnows) {
  for (const auto& c : kReadCases) {
    const FieldTypeInfo info = TypeFromDeclared(c.declared);
    // The brackets make blanks and the empty declaration visible in a failure message.
    EXPECT_EQ(info.type, c.type) << "[" << c.declared << "]";
    EXPECT_EQ(info.size, c.size) << "[" << c.declared << "]";
  }
}

struct WriteCase {
  int16_t type;
  // Passed to DeclaredType as asked; it changes the text only for dbText and dbBinary.
  int32_t size;
  // Has no effect on types other than dbLong.
  bool auto_increment;
  const char* declared;
};

TEST(TypeMapTest, WritesOneSpellingPerTypeThatReadsBack) {
  // With size 0, dbText and dbBinary take 255. A dbText size of 300 is also written as 255, while
  // dbBinary has no upper limit.
  const WriteCase cases[] = {
      {dbBoolean, 0, false, "BOOLEAN"},    {dbByte, 0, false, "BYTE"},
      {dbInteger, 0, false, "SMALLINT"},   {dbLong, 0, false, "INT"},
      {dbLong, 0, true, "INTEGER"},        {dbCurrency, 0, false, "CURRENCY"},
      {dbSingle, 0, false, "SINGLE"},      {dbDouble, 0, false, "DOUBLE"},
      {dbDate, 0, false, "DATETIME"},      {dbBinary, 16, false, "BINARY(16)"},
      {dbBinary, 0, false, "BINARY(255)"}, {dbText, 50, false, "VARCHAR(50)"},
      {dbText, 0, false, "VARCHAR(255)"},  {dbText, 300, false, "VARCHAR(255)"},
      {dbLongBinary, 0, false, "BLOB"},    {dbMemo, 0, false, "TEXT"},
      {dbGUID, 0, false, "GUID"},          {dbBigInt, 0, false, "BIGINT"},
      {dbDecimal, 0, false, "DECIMAL"},
  };
  for (const auto& c : cases) {
    // Only the type is compared after reading back, since the size may differ from the one asked:
    // dbBoolean asked with 0 reads back as 1.
    const std::string declared = DeclaredType(c.type, c.size, c.auto_increment);
    EXPECT_EQ(declared, c.declared) << "type " << c.type;
    // What the layer writes, it reads back as the same type.
    EXPECT_EQ(TypeFromDeclared(declared).type, c.type) << declared;
  }
}

TEST(TypeMapTest, AnUnknownTypeNumberIs3259) {
  for (const int16_t type : {int16_t{0}, int16_t{13}, int16_t{14}, int16_t{17}, int16_t{99}}) {
    try {
      // The result is dropped because only the exception matters; coming back from the call at all
      // is the failure.
      DeclaredType(type, 0, false);
      ADD_FAILURE() << "type " << type << " was written";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 3259) << "type " << type;
    }
  }
}

}  // namespace
}  // namespace dbupdate::dao
