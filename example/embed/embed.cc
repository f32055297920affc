// Brings the database TARGET into line with REFERENCE through the installed
// dbupdate library, printing each progress line: embed REFERENCE TARGET.
#include <dbupdate/dbupdate.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " REFERENCE TARGET\n";
    return 2;
  }
  dbupdate::HeadlessHost host;  // answers as the dbupdate command does without a terminal
  host.SetProgressListener([](std::string_view line) {
    std::cout << line << '\n';
    return true;  // false would cancel the run, leaving TARGET as it was
  });
  dbupdate::DBUpdate control(host);
  control.SetDBRef(argv[1]);
  control.SetDBToUpdate(argv[2]);
  try {
    control.Update();
  } catch (const dbupdate::Error& error) {
    std::cerr << "error " << error.number() << ": " << error.description() << '\n';
    return 1;
  }
  std::cout << "AddedTables " << control.CounterValue(dbupdate::Counter::AddedTables) << '\n'
            << "DeletedTables " << control.CounterValue(dbupdate::Counter::DeletedTables) << '\n';
  return control.LastRunOutcome() == dbupdate::RunOutcome::kUpdated ? 0 : 3;
}
