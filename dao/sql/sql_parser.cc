// The grammar of CREATE TABLE and CREATE INDEX as SQLite accepts them, read
// with a TokenCursor; expressions are passed over with their parentheses
// balanced and kept as the verbatim text the schema holds.
#include <utility>

#include "dao/sql/sql_ast.h"
#include "dao/sql/sql_cursor.h"
#include "dao/sql/type_text.h"

namespace dbupdate::dao::sql {
namespace {

// The parser of one statement: owns its cursor, fails with Error 3000.
class CreateParser {
 public:
  explicit CreateParser(std::string_view sql) : sql_(sql), cursor_(sql) {}

  CreateTable Table();
  CreateIndex Index();

 private:
  // What one column definition is building while its constraints are read.
  struct ColumnState {
    ColumnDef column;
    // Kept across calls because CONSTRAINT name and the clause it names are read in separate calls
    // of ColumnConstraint.
    std::string pending_name;                // from CONSTRAINT name, for the next clause
    // Points into column.references or at the newest entry of the table's constraints. Adding an
    // entry there may move the older ones, so it has to be set again after each addition. Null
    // until the column has a REFERENCES clause.
    ForeignKey* last_foreign_key = nullptr;  // what a DEFERRABLE clause applies to
  };

  bool IfNotExists();
  void QualifiedName(std::string& schema, std::string& name, std::string_view what);
  bool AtTableConstraint() const;
  ColumnDef Column(CreateTable& table);
  void TypeName();
  void SignedNumber();
  void ColumnConstraint(ColumnState& state, CreateTable& table);
  void References(ColumnState& state, std::string name, CreateTable& table);
  std::string DefaultText();
  void Generated(ColumnDef& column);
  void TableConstraints(CreateTable& table);
  TableConstraint TableConstraintClause(std::string name);
  void TableOptions(CreateTable& table);
  std::vector<IndexedColumn> IndexedColumns(bool* autoincrement);
  IndexedColumn IndexedEntry(TokenRange range) const;
  const Token* SoleName(TokenRange range) const;
  std::vector<std::string> NameList();
  void ForeignKeyClauses(ForeignKey& key);
  std::string ReferentialAction();
  void Deferrable(ForeignKey* key, bool negated);
  void ConflictClause();

  // A view of the caller's text, which must outlive the parser; needed beside the cursor for the
  // error that Table raises itself.
  std::string_view sql_;
  TokenCursor cursor_;
};

CreateTable CreateParser::Table() {
  CreateTable table;
  cursor_.ExpectKeyword("CREATE");
  table.temporary = cursor_.AcceptKeyword("TEMP") || cursor_.AcceptKeyword("TEMPORARY");
  cursor_.ExpectKeyword("TABLE");
  table.if_not_exists = IfNotExists();
  QualifiedName(table.schema, table.name, "a table name");
  if (cursor_.AtKeyword("AS")) {
    ThrowSyntaxError(
        sql_, cursor_.Peek().begin,
        "CREATE TABLE ... AS SELECT has no column definitions to read; expected \"(\"");
  }
  cursor_.ExpectOperator("(");
  // The first item has to be a column. Once a table constraint begins, TableConstraints reads on
  // to the closing parenthesis, so no column can follow one.
  table.columns.push_back(Column(table));
  while (cursor_.AcceptOperator(",")) {
    if (AtTableConstraint()) {
      TableConstraints(table);
      break;
    }
    table.columns.push_back(Column(table));
  }
  cursor_.ExpectOperator(")");
  TableOptions(table);
  cursor_.ExpectEndOfStatement();
  return table;
}

CreateIndex CreateParser::Index() {
  CreateIndex index;
  cursor_.ExpectKeyword("CREATE");
  index.unique = cursor_.AcceptKeyword("UNIQUE");
  cursor_.ExpectKeyword("INDEX");
  index.if_not_exists = IfNotExists();
  QualifiedName(index.schema, index.name, "an index name");
  cursor_.ExpectKeyword("ON");
  index.table = cursor_.ExpectName("a table name");
  index.columns = IndexedColumns(nullptr);
  if (cursor_.AcceptKeyword("WHERE")) {
    // The condition runs to the end of the statement. SkipExpression accepts an empty one, and
    // Verbatim needs at least one token, hence the test between them.
    TokenRange range{cursor_.index(), cursor_.index()};
    cursor_.SkipExpression(ExpressionEnd::kStatement);
    range.end = cursor_.index();
    if (range.empty()) cursor_.Fail("a WHERE condition");
    index.where = cursor_.Verbatim(range);
  }
  cursor_.ExpectEndOfStatement();
  return index;
}

// IF is also a name, so only IF NOT starts the clause.
bool CreateParser::IfNotExists() {
  if (!cursor_.AtKeyword("IF") || !cursor_.AtKeyword("NOT", 1)) return false;
  cursor_.Next();
  cursor_.Next();
  cursor_.ExpectKeyword("EXISTS");
  return true;
}

// The first name counts as the object's own until a dot follows: main.Parts moves "main" to schema
// and reads "Parts" as the name. Without a dot schema stays as it was.
void CreateParser::QualifiedName(std::string& schema, std::string& name, std::string_view what) {
  name = cursor_.ExpectName(what);
  if (cursor_.AcceptOperator(".")) {
    schema = std::move(name);
    name = cursor_.ExpectName(what);
  }
}

bool CreateParser::AtTableConstraint() const {
  return cursor_.AtKeyword("CONSTRAINT") || cursor_.AtKeyword("PRIMARY") ||
         cursor_.AtKeyword("UNIQUE") || cursor_.AtKeyword("CHECK") || cursor_.AtKeyword("FOREIGN");
}

// Reads the name, then the type words, then constraints up to the comma or parenthesis that ends
// the item, which is left for the caller. ColumnConstraint consumes something or throws on each
// turn, so text that breaks off ends in an error and not in an endless loop.
ColumnDef CreateParser::Column(CreateTable& table) {
  ColumnState state;
  state.column.name = cursor_.ExpectName("a column name");
  const std::size_t type_first = cursor_.index();
  TypeName();
  std::string span;
  // A column may have no type at all; Verbatim cannot take an empty range, so span then stays
  // empty.
  if (cursor_.index() != type_first) span = cursor_.Verbatim({type_first, cursor_.index()});
  ColumnDef& column = state.column;
  column.declared_type = SqliteTypeText(span);
  while (!cursor_.AtOperator(",") && !cursor_.AtOperator(")")) ColumnConstraint(state, table);
  // A generated column is written back with GENERATED ALWAYS after its
  // type: that type must be what SQLite kept of it, or it would take the
  // words off a second time.
  column.type_text = column.generated ? std::string(KeptTypeText(span)) : span;
  // column is a reference into state, so without the move the whole definition would be copied.
  return std::move(column);
}

// Type words end where a constraint begins; all those keywords are reserved.
// GENERATED and ALWAYS are type words too, as SQLite reads them, even
// before AS: SQLite takes them off the type's text afterwards.
void CreateParser::TypeName() {
  // The parentheses belong to the type only after at least one word. They take one or two numbers,
  // as in VARCHAR(10) or DECIMAL(10, 2).
  bool any = false;
  while (TokenCursor::IsName(cursor_.Peek())) {
    cursor_.Next();
    any = true;
  }
  if (!any || !cursor_.AcceptOperator("(")) return;
  SignedNumber();
  if (cursor_.AcceptOperator(",")) SignedNumber();
  cursor_.ExpectOperator(")");
}

void CreateParser::SignedNumber() {
  if (!cursor_.AcceptOperator("+")) cursor_.AcceptOperator("-");
  if (cursor_.Peek().kind != TokenKind::kNumber) cursor_.Fail("a number");
  cursor_.Next();
}

// Reads one clause per call. CONSTRAINT name only stores the name and returns; the next call takes
// it and clears it whatever its clause is, so a name never reaches a later one. Only PRIMARY KEY,
// UNIQUE, CHECK and REFERENCES keep it; for the others, such as NOT NULL, it is dropped.
void CreateParser::ColumnConstraint(ColumnState& state, CreateTable& table) {
  ColumnDef& column = state.column;
  if (cursor_.AcceptKeyword("CONSTRAINT")) {
    state.pending_name = cursor_.ExpectName("a constraint name");
    return;
  }
  std::string name = std::exchange(state.pending_name, {});
  if (cursor_.AcceptKeyword("PRIMARY")) {
    cursor_.ExpectKeyword("KEY");
    column.primary_key = true;
    column.primary_key_name = std::move(name);
    // The order is fixed: direction, then the conflict clause, then AUTOINCREMENT. ASC is the
    // default and is consumed without a record.
    column.primary_key_descending = cursor_.AcceptKeyword("DESC");
    if (!column.primary_key_descending) cursor_.AcceptKeyword("ASC");
    ConflictClause();
    column.autoincrement = cursor_.AcceptKeyword("AUTOINCREMENT");
  } else if (cursor_.AcceptKeyword("NOT")) {
    // NOT is already consumed and begins two clauses, NOT NULL and NOT DEFERRABLE, so the next
    // word decides.
    if (cursor_.AcceptKeyword("NULL")) {
      column.not_null = true;
      ConflictClause();
    } else if (cursor_.AcceptKeyword("DEFERRABLE")) {
      Deferrable(state.last_foreign_key, true);
    } else {
      cursor_.Fail("NULL or DEFERRABLE");
    }
  } else if (cursor_.AcceptKeyword("NULL")) {
    ConflictClause();
  } else if (cursor_.AcceptKeyword("UNIQUE")) {
    column.unique = true;
    column.unique_name = std::move(name);
    ConflictClause();
  } else if (cursor_.AtKeyword("CHECK")) {
    cursor_.Next();
    // The text kept lies inside the parentheses: CHECK (Qty > 0) gives "Qty > 0".
    column.checks.push_back(
        {std::move(name), cursor_.Verbatim(cursor_.Parenthesized("a CHECK expression"))});
  } else if (cursor_.AcceptKeyword("DEFAULT")) {
    column.default_text = DefaultText();
  } else if (cursor_.AcceptKeyword("COLLATE")) {
    column.collate = cursor_.ExpectName("a collation name");
  } else if (cursor_.AcceptKeyword("REFERENCES")) {
    References(state, std::move(name), table);
  } else if (cursor_.AcceptKeyword("DEFERRABLE")) {
    Deferrable(state.last_foreign_key, false);
  } else if (cursor_.AcceptKeyword("GENERATED")) {
    // Reached when another clause stands between the type and GENERATED, as in "a INT NOT NULL
    // GENERATED ALWAYS AS (b)". Directly after the name or type, TypeName has taken both words and
    // the AS branch below does the work.
    cursor_.ExpectKeyword("ALWAYS");
    cursor_.ExpectKeyword("AS");
    Generated(column);
  } else if (cursor_.AcceptKeyword("AS")) {
    Generated(column);
  } else {
    cursor_.Fail("a column constraint, \",\" or \")\"");
  }
}

// The first foreign key of a column stays with the column. A further one becomes a table
// constraint on that single column, and so stands ahead of the constraints written after the
// columns. Either way last_foreign_key ends on the new key, for a DEFERRABLE clause that may come
// in a later call.
void CreateParser::References(ColumnState& state, std::string name, CreateTable& table) {
  ForeignKey key;
  key.name = std::move(name);
  key.columns = {state.column.name};
  key.foreign_table = cursor_.ExpectName("the name of the referenced table");
  if (cursor_.AtOperator("(")) key.foreign_columns = NameList();
  ForeignKeyClauses(key);
  if (!state.column.references) {
    state.last_foreign_key = &state.column.references.emplace(std::move(key));
    return;
  }
  TableConstraint extra;
  extra.kind = TableConstraint::Kind::kForeignKey;
  // Copied before key is moved from on the next line.
  extra.name = key.name;
  extra.foreign_key = std::move(key);
  table.constraints.push_back(std::move(extra));
  // Taken after push_back, which may move the entries to new storage.
  state.last_foreign_key = &table.constraints.back().foreign_key;
}

// The text from the first token of the value to its last: a literal, a
// signed literal, a bare word such as CURRENT_TIMESTAMP, or "(" expr ")".
std::string CreateParser::DefaultText() {
  // The start is noted before any sign or parenthesis, so both are part of the result: "-5" and
  // "(1 + 2)" are kept whole, whereas CHECK drops its outer parentheses.
  std::size_t first = cursor_.index();
  if (cursor_.AtOperator("(")) {
    cursor_.Parenthesized("a DEFAULT expression");
    return cursor_.Verbatim({first, cursor_.index()});
  }
  bool is_signed = cursor_.AcceptOperator("+") || cursor_.AcceptOperator("-");
  const Token& value = cursor_.Peek();
  bool literal = value.kind == TokenKind::kNumber || value.kind == TokenKind::kString ||
                 value.kind == TokenKind::kBlob || IsKeyword(value, "NULL") ||
                 IsKeyword(value, "CURRENT_TIME") || IsKeyword(value, "CURRENT_DATE") ||
                 IsKeyword(value, "CURRENT_TIMESTAMP");
  // A sign may stand before a literal but not before a bare name: DEFAULT abc is accepted, DEFAULT
  // -abc fails.
  bool identifier = !is_signed && TokenCursor::IsName(value);
  if (!literal && !identifier) cursor_.Fail("a DEFAULT value");
  cursor_.Next();
  return cursor_.Verbatim({first, cursor_.index()});
}

void CreateParser::Generated(ColumnDef& column) {
  column.generated = cursor_.Verbatim(cursor_.Parenthesized("a generated column expression"));
  // VIRTUAL is the default, so it is consumed without a record.
  column.generated_stored = cursor_.AcceptKeyword("STORED");
  if (!column.generated_stored) cursor_.AcceptKeyword("VIRTUAL");
}

// Table constraints may follow one another with or without a comma between.
void CreateParser::TableConstraints(CreateTable& table) {
  // Holds the name from CONSTRAINT until the next clause takes it. A second CONSTRAINT replaces it
  // and a comma discards it, so it cannot pass to a constraint in the next item.
  std::string name;
  while (true) {
    if (cursor_.AcceptKeyword("CONSTRAINT")) {
      name = cursor_.ExpectName("a constraint name");
    } else if (AtTableConstraint()) {
      table.constraints.push_back(TableConstraintClause(std::exchange(name, {})));
    } else if (cursor_.AcceptOperator(",")) {
      name.clear();
      // A comma promises another constraint, so a trailing one before the closing parenthesis is
      // an error.
      if (!AtTableConstraint()) cursor_.Fail("a table constraint");
    } else if (cursor_.AtOperator(")")) {
      return;
    } else {
      cursor_.Fail("a table constraint, \",\" or \")\"");
    }
  }
}

// Called with the cursor on a word that AtTableConstraint accepts, so what is left after the first
// three cases has to be FOREIGN. The name of a check or foreign key is stored twice, in the
// constraint and in the part that describes it.
TableConstraint CreateParser::TableConstraintClause(std::string name) {
  TableConstraint constraint;
  constraint.name = std::move(name);
  if (cursor_.AcceptKeyword("PRIMARY")) {
    cursor_.ExpectKeyword("KEY");
    constraint.kind = TableConstraint::Kind::kPrimaryKey;
    constraint.columns = IndexedColumns(&constraint.autoincrement);
    ConflictClause();
  } else if (cursor_.AcceptKeyword("UNIQUE")) {
    constraint.kind = TableConstraint::Kind::kUnique;
    constraint.columns = IndexedColumns(nullptr);
    ConflictClause();
  } else if (cursor_.AcceptKeyword("CHECK")) {
    constraint.kind = TableConstraint::Kind::kCheck;
    constraint.check = {constraint.name,
                        cursor_.Verbatim(cursor_.Parenthesized("a CHECK expression"))};
    ConflictClause();
  } else {
    cursor_.ExpectKeyword("FOREIGN");
    cursor_.ExpectKeyword("KEY");
    constraint.kind = TableConstraint::Kind::kForeignKey;
    ForeignKey& key = constraint.foreign_key;
    key.name = constraint.name;
    key.columns = NameList();
    cursor_.ExpectKeyword("REFERENCES");
    key.foreign_table = cursor_.ExpectName("the name of the referenced table");
    if (cursor_.AtOperator("(")) key.foreign_columns = NameList();
    ForeignKeyClauses(key);
    // NOT is consumed only once DEFERRABLE is seen behind it; otherwise it is left for
    // TableConstraints, which rejects it.
    bool negated = cursor_.AtKeyword("NOT") && cursor_.AtKeyword("DEFERRABLE", 1);
    if (negated) cursor_.Next();
    if (cursor_.AcceptKeyword("DEFERRABLE")) Deferrable(&key, negated);
  }
  return constraint;
}

void CreateParser::TableOptions(CreateTable& table) {
  // Options are optional, but once one begins, each comma has to be followed by another. They may
  // come in either order.
  if (cursor_.AtEndOfStatement()) return;
  do {
    if (cursor_.AcceptKeyword("WITHOUT")) {
      cursor_.ExpectKeyword("ROWID");
      table.without_rowid = true;
    } else if (cursor_.AcceptKeyword("STRICT")) {
      table.strict = true;
    } else {
      cursor_.Fail("WITHOUT ROWID, STRICT or the end of the statement");
    }
  } while (cursor_.AcceptOperator(","));
}

// "(" entry, ... ")"; a primary key may end its list with AUTOINCREMENT.
std::vector<IndexedColumn> CreateParser::IndexedColumns(bool* autoincrement) {
  std::vector<IndexedColumn> columns;
  cursor_.ExpectOperator("(");
  do {
    // Each entry is first marked out as a token range and then taken apart, since its COLLATE and
    // direction are easiest to recognise from the end.
    TokenRange range{cursor_.index(), cursor_.index()};
    cursor_.SkipExpression(ExpressionEnd::kListItem);
    range.end = cursor_.index();
    // AUTOINCREMENT counts only at the end of the last entry and behind something else: (id
    // AUTOINCREMENT) shrinks from two tokens to the one for id, while a sole AUTOINCREMENT remains
    // the entry itself. A null pointer, as for UNIQUE and indexes, leaves the word in the entry.
    if (autoincrement && cursor_.AtOperator(")") && range.end - range.first > 1 &&
        IsKeyword(cursor_.At(range.end - 1), "AUTOINCREMENT")) {
      *autoincrement = true;
      --range.end;
    }
    columns.push_back(IndexedEntry(range));
  } while (cursor_.AcceptOperator(","));
  cursor_.ExpectOperator(")");
  return columns;
}

// An entry is [expression] [COLLATE name] [ASC|DESC]; the expression is a
// plain column when it is one name, in parentheses or not.
IndexedColumn CreateParser::IndexedEntry(TokenRange range) const {
  IndexedColumn column;
  if (range.empty()) cursor_.FailAt(range.first, "a column name or expression");
  const Token* last = &cursor_.At(range.end - 1);
  if (range.end - range.first > 1 && (IsKeyword(*last, "ASC") || IsKeyword(*last, "DESC"))) {
    column.descending = IsKeyword(*last, "DESC");
    // The range is shortened first, so last becomes the token before ASC or DESC, which the
    // COLLATE test relies on.
    last = &cursor_.At(--range.end - 1);
  }
  if (range.end - range.first > 2 && IsKeyword(cursor_.At(range.end - 2), "COLLATE")) {
    if (!TokenCursor::IsName(*last)) cursor_.FailAt(range.end - 1, "a collation name");
    column.collate = Unquote(*last);
    range.end -= 2;
  }
  if (const Token* name = SoleName(range)) {
    column.name = Unquote(*name);
  } else {
    column.expression = cursor_.Verbatim(range);
  }
  return column;
}

// The name when range is one name inside any number of parentheses, such
// as "a" or (("a")); null otherwise.
const Token* CreateParser::SoleName(TokenRange range) const {
  while (range.end - range.first >= 3 && TokenCursor::IsOperator(cursor_.At(range.first), "(") &&
         TokenCursor::IsOperator(cursor_.At(range.end - 1), ")")) {
    ++range.first;
    --range.end;
  }
  bool one_name = range.end - range.first == 1 && TokenCursor::IsName(cursor_.At(range.first));
  return one_name ? &cursor_.At(range.first) : nullptr;
}

// "(" name [COLLATE name] [ASC|DESC], ... ")": the columns of a foreign key.
std::vector<std::string> CreateParser::NameList() {
  std::vector<std::string> names;
  cursor_.ExpectOperator("(");
  do {
    names.push_back(cursor_.ExpectName("a column name"));
    // Collation and direction are accepted and dropped; only the names are returned.
    if (cursor_.AcceptKeyword("COLLATE")) cursor_.ExpectName("a collation name");
    if (!cursor_.AcceptKeyword("ASC")) cursor_.AcceptKeyword("DESC");
  } while (cursor_.AcceptOperator(","));
  cursor_.ExpectOperator(")");
  return names;
}

// ON DELETE / ON UPDATE / ON INSERT actions and MATCH, in any order.
void CreateParser::ForeignKeyClauses(ForeignKey& key) {
  while (true) {
    if (cursor_.AcceptKeyword("MATCH")) {
      cursor_.ExpectName("a MATCH type");
    } else if (cursor_.AcceptKeyword("ON")) {
      // Stays null for ON INSERT, whose action is read for its syntax and then dropped.
      std::string* action = nullptr;
      if (cursor_.AcceptKeyword("DELETE")) {
        action = &key.on_delete;
      } else if (cursor_.AcceptKeyword("UPDATE")) {
        action = &key.on_update;
      } else if (!cursor_.AcceptKeyword("INSERT")) {
        cursor_.Fail("DELETE, UPDATE or INSERT");
      }
      std::string value = ReferentialAction();
      if (action) *action = std::move(value);
    } else {
      return;
    }
  }
}

// Returns fixed upper-case text with single blanks, whatever the spacing of the source, so that
// callers can compare actions as plain strings.
std::string CreateParser::ReferentialAction() {
  if (cursor_.AcceptKeyword("CASCADE")) return "CASCADE";
  if (cursor_.AcceptKeyword("RESTRICT")) return "RESTRICT";
  if (cursor_.AcceptKeyword("SET")) {
    if (cursor_.AcceptKeyword("NULL")) return "SET NULL";
    cursor_.ExpectKeyword("DEFAULT");
    return "SET DEFAULT";
  }
  if (cursor_.AcceptKeyword("NO")) {
    cursor_.ExpectKeyword("ACTION");
    return "NO ACTION";
  }
  cursor_.Fail("CASCADE, RESTRICT, SET NULL, SET DEFAULT or NO ACTION");
}

// After [NOT] DEFERRABLE: [INITIALLY DEFERRED | INITIALLY IMMEDIATE]. key,
// when given, is the foreign key the clause belongs to.
void CreateParser::Deferrable(ForeignKey* key, bool negated) {
  bool deferred = false;
  if (cursor_.AcceptKeyword("INITIALLY")) {
    deferred = cursor_.AcceptKeyword("DEFERRED");
    if (!deferred && !cursor_.AcceptKeyword("IMMEDIATE")) cursor_.Fail("DEFERRED or IMMEDIATE");
  }
  // Only DEFERRABLE INITIALLY DEFERRED sets the flag: NOT DEFERRABLE INITIALLY DEFERRED and a bare
  // DEFERRABLE both clear it. Without a foreign key to apply to, the clause is read and has no
  // effect.
  if (key) key->deferred = deferred && !negated;
}

// Optional: without ON nothing is consumed. The resolution is checked but not stored, so the
// parsed form does not show it.
void CreateParser::ConflictClause() {
  if (!cursor_.AcceptKeyword("ON")) return;
  cursor_.ExpectKeyword("CONFLICT");
  for (std::string_view resolution : {"ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"}) {
    if (cursor_.AcceptKeyword(resolution)) return;
  }
  cursor_.Fail("ROLLBACK, ABORT, FAIL, IGNORE or REPLACE");
}

}  // namespace

// The parser lives until the end of this expression. The result holds strings of its own, so it
// does not depend on the text afterwards.
CreateTable ParseCreateTable(std::string_view sql) { return CreateParser(sql).Table(); }

CreateIndex ParseCreateIndex(std::string_view sql) { return CreateParser(sql).Index(); }

}  // namespace dbupdate::dao::sql
