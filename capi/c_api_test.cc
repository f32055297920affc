// The C interface on real files: every member by name and by identifier,
// the errors read back, the callback table, the lock during a run and a run
// cancelled from a callback and from another thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/dispatch.h"
#include "dbupdate/dbupdate_c.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::FileBytes;
using testing::RunFixture;

// What the callbacks saw, and how they answer.
struct Recorder {
  std::vector<std::string> progress;
  std::vector<std::string> boxes;
  std::vector<std::string> questions;
  // Called with each progress line; returns the callback's answer.
  std::function<int(const std::string&)> on_progress;
  // The answer is read at each call, so a test can set it after the control has been created.
  int box_answer = 0;
  int keep_answer = DBUPDATE_KEEP;
};

// The table keeps the recorder's address in user, so the recorder must stay in place for as long
// as a control uses the table. The lambdas capture nothing, which lets them convert to the plain
// function pointers of a C interface; their state comes back through user.
dbupdate_callbacks CallbacksOf(Recorder& recorder) {
  dbupdate_callbacks callbacks{};
  callbacks.user = &recorder;
  callbacks.progress = [](void* user, const char* text) {
    auto& r = *static_cast<Recorder*>(user);
    // The text is copied into the vector, so the recorder does not depend on the pointer once the
    // callback has returned.
    r.progress.emplace_back(text);
    // An empty std::function would throw when called, so a test that sets no handler gets 0, which
    // lets the run go on. An answer of 1 stops it, as the cancelling test shows.
    return r.on_progress ? r.on_progress(text) : 0;
  };
  callbacks.message_box = [](void* user, const char* text, int) {
    auto& r = *static_cast<Recorder*>(user);
    r.boxes.emplace_back(text);
    return r.box_answer;
  };
  callbacks.keep_or_discard = [](void* user, const char* message, const char* keep,
                                 const char* discard) {
    auto& r = *static_cast<Recorder*>(user);
    // Message and both captions are joined with bars so that a single comparison checks all three,
    // for example "...changes?|&Keep|&Discard".
    r.questions.push_back(std::string(message) + "|" + keep + "|" + discard);
    return r.keep_answer;
  };
  return callbacks;
}

// A control of the C interface over the fixture's files.
class CApiTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so recorder_ already exists when its
  // address goes into callbacks_. Keep files_, recorder_ and callbacks_ ahead of control_.
  explicit CApiTest(const char* reference_sql = testing::kReferenceSql)
      : files_(reference_sql), callbacks_(CallbacksOf(recorder_)) {
    control_ = dbupdate_create(&callbacks_);
  }
  // The body runs before the members are destroyed, so the control is freed while the callback
  // table, the recorder and the files still exist.
  ~CApiTest() override { dbupdate_free(control_); }

  // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
  // with paths that may not be set.
  void PointAtFiles() {
    ASSERT_EQ(dbupdate_set_string(control_, "DBRef", files_.reference.c_str()), 0);
    ASSERT_EQ(dbupdate_set_string(control_, "DBToUpdate", files_.target.c_str()), 0);
  }
  // ASSERT cannot be used in a function that returns a value, hence EXPECT. The start value of -1
  // keeps a failed read from passing for a count of zero.
  int32_t Counter(const char* name) {
    int32_t value = -1;
    EXPECT_EQ(dbupdate_get_long(control_, name, &value), 0) << name;
    return value;
  }
  // Compares whole files byte by byte, which is stricter than comparing tables and rows: a rewrite
  // that kept the same content would also be noticed.
  bool TargetAsBefore() const { return FileBytes(files_.target) == files_.original; }

  RunFixture files_;
  Recorder recorder_;
  dbupdate_callbacks callbacks_;
  dbupdate_control* control_ = nullptr;
};

// A value each writable property takes, and what it reads back as.
dbupdate_variant SampleFor(std::string_view name, const dbupdate_variant& current) {
  // The numbers must be ones the property accepts: Language, for instance, refuses 2 with error
  // 8734 in the error test below.
  if (name == "Language") return {DBUPDATE_LONG, 0, nullptr};
  if (name == "RegisterDeletionForWrongValues") return {DBUPDATE_LONG, 3, nullptr};
  if (current.kind == DBUPDATE_BOOL) return {DBUPDATE_BOOL, 1, nullptr};
  // Whatever is not handled above is taken for a text. A new writable number needs its own line
  // before this one, or it would be handed "sample.db".
  return {DBUPDATE_STRING, 0, "sample.db"};
}

// The kind decides which field is meaningful, so it is compared first. Texts are compared by
// content through std::string, since comparing two char pointers would only compare addresses.
// Both texts must be non-null.
bool SameValue(const dbupdate_variant& a, const dbupdate_variant& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == DBUPDATE_STRING) return std::string(a.text) == b.text;
  return a.number == b.number;
}

TEST_F(CApiTest, EveryMemberAnswersByNameAndByIdentifierAlike) {
  // Has to be an ASSERT: the loop uses the same index on both lists, and a longer C list would
  // read past the end of DispatchMembers().
  ASSERT_EQ(dbupdate_member_count(), static_cast<int>(DispatchMembers().size()));
  for (int i = 0; i < dbupdate_member_count(); ++i) {
    const char* name = nullptr;
    int32_t dispid = 0;
    int kind = -1;
    ASSERT_EQ(dbupdate_member_at(i, &name, &dispid, &kind), 0);
    SCOPED_TRACE(name);
    EXPECT_EQ(std::string_view(name), DispatchMembers()[i].name);
    // Members that are neither read nor written, the methods, match neither branch: their names
    // are checked here but they are not run.
    if (kind == DBUPDATE_GET) {
      dbupdate_variant by_name{}, by_id{};
      ASSERT_EQ(dbupdate_get(control_, name, &by_name), 0);
      // The text is copied before the second read on the same control, so the comparison does not
      // depend on how long the first pointer stays good.
      const std::string name_text = by_name.kind == DBUPDATE_STRING ? by_name.text : "";
      ASSERT_EQ(dbupdate_get_id(control_, dispid, &by_id), 0);
      if (by_name.kind == DBUPDATE_STRING) by_name.text = name_text.c_str();
      EXPECT_TRUE(SameValue(by_name, by_id));
    } else if (kind == DBUPDATE_PUT) {
      dbupdate_variant current{};
      // Reading the property first yields the kind that SampleFor needs, so this test expects each
      // writable member to be readable under the same name.
      ASSERT_EQ(dbupdate_get(control_, name, &current), 0);
      const dbupdate_variant sample = SampleFor(name, current);
      ASSERT_EQ(dbupdate_set(control_, name, &sample), 0)
          << dbupdate_last_error_description(control_);
      dbupdate_variant read{};
      ASSERT_EQ(dbupdate_get_id(control_, dispid, &read), 0);
      EXPECT_TRUE(SameValue(read, sample));
      ASSERT_EQ(dbupdate_set_id(control_, dispid, &current), 0);
      ASSERT_EQ(dbupdate_get(control_, name, &read), 0);
      EXPECT_EQ(read.kind, current.kind);
    }
  }
  dbupdate_set_long(control_, "Language", dbuEnglish);
}

TEST_F(CApiTest, MethodsRunByNameAndByIdentifier) {
  // ShowSummary's box reaches the callback; About, without a display to
  // show its box on, does nothing and raises nothing.
  EXPECT_EQ(dbupdate_call(control_, "showsummary"), 0);
  // Together with the call by name this makes two boxes. The name above is found although it is
  // written in lower case.
  EXPECT_EQ(dbupdate_call_id(control_, 0x60030021), 0);
  ASSERT_EQ(recorder_.boxes.size(), 2u);
  // No update has run on this control yet, so the summary counts zero added tables.
  EXPECT_NE(recorder_.boxes[0].find("Added tables: 0"), std::string::npos) << recorder_.boxes[0];
  EXPECT_EQ(dbupdate_call_id(control_, -552), 0);
  EXPECT_EQ(dbupdate_call(control_, "About"), 0);
  EXPECT_EQ(recorder_.boxes.size(), 2u);
  PointAtFiles();
  // This identifier runs the update, which is why the files are set just before it; the counter
  // then goes to 1.
  EXPECT_EQ(dbupdate_call_id(control_, 0x60030020), 0) << dbupdate_last_error_description(control_);
  EXPECT_EQ(Counter("AddedTables"), 1);
}

TEST_F(CApiTest, TypedAccessorsConvertAsAutomationDoes) {
  struct Case {
    const char* name;
    const char* text;
    int32_t number;
  };
  for (const Case& c : {Case{"Language", "0", 0}, Case{"Language", "1", 1},
                        Case{"RegisterDeletionForWrongValues", "2", 2}}) {
    ASSERT_EQ(dbupdate_set_string(control_, c.name, c.text), 0) << c.name;
    int32_t number = -1;
    ASSERT_EQ(dbupdate_get_long(control_, c.name, &number), 0);
    EXPECT_EQ(number, c.number);
    const char* text = nullptr;
    ASSERT_EQ(dbupdate_get_string_id(control_, 0x68030007, &text), 0);
  }
  // A non-zero number counts as true and is normalised: -1 goes in, and the read below gives 1.
  ASSERT_EQ(dbupdate_set_long_id(control_, 0x68030001, -1), 0);  // SaveBackup from a number
  int saved = 0;
  ASSERT_EQ(dbupdate_get_bool_id(control_, 0x68030001, &saved), 0);
  EXPECT_EQ(saved, 1);
  ASSERT_EQ(dbupdate_set_bool_id(control_, 0x68030001, 0), 0);
  ASSERT_EQ(dbupdate_get_bool(control_, "SaveBackup", &saved), 0);
  EXPECT_EQ(saved, 0);
}

TEST_F(CApiTest, ErrorsAreReadBackAfterTheCallAndClearedByTheNext) {
  // Each case is one failing call with the number it must return. The same number must then come
  // back from dbupdate_last_error_number.
  struct Case {
    std::function<int(dbupdate_control*)> call;
    int32_t number;
    const char* description_part;
  };
  const Case cases[] = {
      {[](dbupdate_control* c) { return dbupdate_set_long(c, "Language", 2); }, 8734,
       "Wrong value"},
      {[](dbupdate_control* c) { return dbupdate_set_long(c, "AddedTables", 1); }, 383,
       "AddedTables"},
      {[](dbupdate_control* c) {
         int32_t v;
         return dbupdate_get_long(c, "NoSuchMember", &v);
       },
       438, "NoSuchMember"},
      {[](dbupdate_control* c) { return dbupdate_set_string(c, "Language", "many"); }, 13, ""},
      {[](dbupdate_control* c) {
         int32_t v;
         return dbupdate_get_long(c, "DBRef", &v);  // an empty text is no number
       },
       13, ""},
      {[](dbupdate_control* c) { return dbupdate_call(c, "Update"); }, 4567, "File DBRef not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.call(control_), c.number);
    EXPECT_EQ(dbupdate_last_error_number(control_), c.number);
    EXPECT_NE(std::string(dbupdate_last_error_description(control_)).find(c.description_part),
              std::string::npos)
        << dbupdate_last_error_description(control_);
    // A successful read between the cases serves two checks: it must clear the stored error, and
    // it shows that the refused values, 2 and "many", left Language as it was.
    int32_t language = -1;
    EXPECT_EQ(dbupdate_get_long(control_, "Language", &language), 0);
    EXPECT_EQ(language, dbuEnglish);
    EXPECT_EQ(dbupdate_last_error_number(control_), 0);
    EXPECT_STREQ(dbupdate_last_error_description(control_), "");
  }
}

TEST_F(CApiTest, ADatabaseErrorCarriesItsSource) {
  files_.control.SetDBToUpdate("");                  // the fixture's own control plays no part
  // The file still exists after the cut, so the call fails on what the file holds and not on a
  // missing path.
  std::filesystem::resize_file(files_.target, 100);  // no database any more
  PointAtFiles();
  EXPECT_NE(dbupdate_call(control_, "Update"), 0);
  EXPECT_STREQ(dbupdate_last_error_source(control_), "dbupdate.dao");
}

TEST_F(CApiTest, TheCallbackTableReceivesTheProgressTextsOfARun) {
  PointAtFiles();
  ASSERT_EQ(dbupdate_call(control_, "Update"), 0) << dbupdate_last_error_description(control_);
  ASSERT_FALSE(recorder_.progress.empty());
  EXPECT_EQ(recorder_.progress.front(), "Preparing...");
  EXPECT_EQ(recorder_.progress.back(), "Database structure updated.");
  // The first and last texts are fixed by position; for this one only its presence counts, so
  // other texts may come before or after it.
  EXPECT_NE(std::find(recorder_.progress.begin(), recorder_.progress.end(), "Verifying indexes..."),
            recorder_.progress.end());
  EXPECT_EQ(Counter("AddedTables"), 1);
  EXPECT_EQ(Counter("AddedFields"), 3);  // Email, and the two fields of Categories
  EXPECT_EQ(files_.TargetTables(), (std::vector<std::string>{"Categories", "Customers", "Lines"}));
}

TEST_F(CApiTest, LockedPropertiesRefuseWritesDuringARunWhileTheOthersTakeThem) {
  PointAtFiles();
  std::vector<int> results;
  recorder_.on_progress = [&](const std::string& text) {
    // Limiting the writes to one text places them inside the run and makes them happen once. A
    // second match would add four more results and fail the comparison below.
    if (text == "Reading information...") {
      results.push_back(dbupdate_set_string(control_, "DBRef", "elsewhere.db"));
      results.push_back(dbupdate_set_string_id(control_, 0x6803001C, "other.db"));
      results.push_back(dbupdate_set_long(control_, "RegisterDeletionForWrongValues", 3));
      results.push_back(dbupdate_set_bool(control_, "SaveBackup", 1));
    }
    return 0;
  };
  ASSERT_EQ(dbupdate_call(control_, "Update"), 0) << dbupdate_last_error_description(control_);
  // The refused writes return 0 as well, so a caller gets no error from them. Only reading the
  // values back, as done next, tells which writes took effect.
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0}));
  const char* text = nullptr;
  ASSERT_EQ(dbupdate_get_string(control_, "DBRef", &text), 0);
  EXPECT_EQ(std::string(text), files_.reference);
  ASSERT_EQ(dbupdate_get_string(control_, "DBToUpdate", &text), 0);
  EXPECT_EQ(std::string(text), files_.target);
  // The 3 written during the run was dropped, and the policy is still automatic deletion.
  EXPECT_EQ(Counter("RegisterDeletionForWrongValues"), dbuAutoDeletion);
  int save_backup = 0;
  ASSERT_EQ(dbupdate_get_bool(control_, "SaveBackup", &save_backup), 0);
  EXPECT_EQ(save_backup, 1);
  // SaveBackup is not locked, and the value written in the middle of the run still counts for that
  // same run: the backup file is there.
  EXPECT_TRUE(std::filesystem::exists(files_.backup));
}

TEST_F(CApiTest, ACallbacksAnswerCancelsTheRunWithTheTargetAsBefore) {
  PointAtFiles();
  // The comparison converts to 1 for this text and to 0 for the others, so the run is stopped at
  // exactly this step.
  recorder_.on_progress = [](const std::string& text) { return text == "Verifying indexes..."; };
  EXPECT_EQ(dbupdate_call(control_, "Update"), DBUPDATE_ERR_USER_INTERRUPT);
  EXPECT_STREQ(dbupdate_last_error_description(control_),
               "The update was interrupted: the program running it asked it to stop.");
  // No further progress text follows the one that was answered with a stop.
  EXPECT_EQ(recorder_.progress.back(), "Verifying indexes...");
  EXPECT_TRUE(TargetAsBefore());
  EXPECT_FALSE(std::filesystem::exists(files_.backup));
}

TEST_F(CApiTest, ACancelFromAnotherThreadEndsTheRunWithTheTargetAsBefore) {
  PointAtFiles();
  recorder_.on_progress = [&](const std::string& text) {
    if (text.starts_with("Verifying table 2")) {
      // The join makes sure the cancel has been requested before the callback returns. It also
      // means dbupdate_cancel must not wait for the run to end, since the run is itself waiting
      // here in the callback.
      std::thread([&] { dbupdate_cancel(control_); }).join();
    }
    // The callback itself answers 0, so only the cancel from the other thread can end the run.
    return 0;
  };
  EXPECT_EQ(dbupdate_call(control_, "Update"), DBUPDATE_ERR_USER_INTERRUPT);
  EXPECT_TRUE(TargetAsBefore());
  // The next run is not cancelled.
  recorder_.on_progress = nullptr;
  EXPECT_EQ(dbupdate_call(control_, "Update"), 0);
}

// The same fixture over a reference that cannot be applied completely, so that the runs have
// something to ask about.
class CApiIncompleteTest : public CApiTest {
 protected:
  CApiIncompleteTest() : CApiTest(testing::kIncompleteReferenceSql) {}
};

TEST_F(CApiIncompleteTest, TheKeepOrDiscardCallbackDecides) {
  PointAtFiles();
  ASSERT_EQ(dbupdate_set_long(control_, "RegisterDeletionForWrongValues", dbuNoCreate), 0);
  recorder_.keep_answer = DBUPDATE_DISCARD;
  // Discarding at the user's wish is not an error: the call returns 0 although the target ends up
  // unchanged.
  ASSERT_EQ(dbupdate_call(control_, "Update"), 0);
  EXPECT_EQ(recorder_.questions,
            std::vector<std::string>{"The database structure is not totally updated. Do you want "
                                     "to keep or discard the changes?|&Keep|&Discard"});
  EXPECT_TRUE(TargetAsBefore());
}

// An answer of 0 does not interrupt the run: the call succeeds, and Lines holds three rows
// afterwards.
TEST_F(CApiIncompleteTest, ABoxAnsweredZeroGetsTheAnswerWithoutAUser) {
  PointAtFiles();
  ASSERT_EQ(dbupdate_set_long(control_, "RegisterDeletionForWrongValues", dbuPromptToUser), 0);
  recorder_.box_answer = 0;  // Cancel for the policy's Yes/No/Cancel question
  ASSERT_EQ(dbupdate_call(control_, "Update"), 0) << dbupdate_last_error_description(control_);
  ASSERT_FALSE(recorder_.boxes.empty());
  EXPECT_NE(recorder_.boxes.front().find("null values"), std::string::npos);
  EXPECT_EQ(files_.QueryTarget("SELECT count(*) FROM \"Lines\""), std::vector<std::string>{"3"});
}

// The control is made by hand because the fixture always passes a callback table. With the same
// policy as in the discard test but nobody to ask, the incomplete result is kept.
TEST(CApiWithoutCallbacksTest, ARunWithoutCallbacksGetsTheHeadlessAnswers) {
  RunFixture files(testing::kIncompleteReferenceSql);
  dbupdate_control* control = dbupdate_create(nullptr);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(dbupdate_set_string(control, "DBRef", files.reference.c_str()), 0);
  ASSERT_EQ(dbupdate_set_string(control, "DBToUpdate", files.target.c_str()), 0);
  ASSERT_EQ(dbupdate_set_long(control, "RegisterDeletionForWrongValues", dbuNoCreate), 0);
  EXPECT_EQ(dbupdate_call(control, "Update"), 0);
  EXPECT_FALSE(FileBytes(files.target) == files.original);  // incomplete, kept
  dbupdate_free(control);
  dbupdate_free(nullptr);
  // A null control gives error 91 as the return value, and freeing null is allowed.
  EXPECT_EQ(dbupdate_call(nullptr, "Update"), 91);
}

}  // namespace
}  // namespace dbupdate
