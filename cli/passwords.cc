/*
 * Supplies the steps from which a caller gets a database's password; none of them checks it
 * against the database.
 */
#include "cli/passwords.h"

#include <cstdlib>
#include <fstream>

#include "cli/options.h"
#include "dao/storage/connection.h"
#include "dao/storage/password_lock.h"

namespace dbupdate::cli {

std::optional<std::string> PasswordFrom(const PasswordSource& source) {
  if (source.file) {
    std::ifstream in(*source.file, std::ios::binary);
    std::string line;
    // An empty file fails getline but sets eof, so it gives an empty password instead of an error.
    if (!in || (!std::getline(in, line) && !in.eof())) {
      throw UsageError(CliText::kUnreadablePasswordFile, *source.file);
    }
    // Binary mode leaves the carriage return of a CRLF ending in the line, so abc\r\n gives abc.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // A variable set to nothing gives an empty string, not nullopt.
  if (const char* value = std::getenv(source.environment)) return std::string(value);
  return std::nullopt;
}

bool HasPasswordLock(const std::string& path) {
  try {
    const auto connection = dao::Connection::Open(path, dao::OpenMode::kReadOnly);
    return dao::PasswordLock(*connection).IsSet();
  } catch (const Error&) {
    // A file that cannot be read is reported by the run itself.
    return false;
  }
}

std::optional<std::string> PromptPassword(const Terminal& terminal, Language language,
                                          const std::string& path) {
  terminal.Write(Text(CliText::kPasswordPrompt, language, path));
  return terminal.ReadLine(true);
}

}  // namespace dbupdate::cli
