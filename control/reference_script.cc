/*
 * Turns a file of schema statements into a temporary database that serves as the reference. The
 * constructor reads the text, makes a folder, and loads the script into reference.db there; it
 * ends with path_ ready, or removes the folder and throws. Reading comes first, so an unreadable
 * file leaves no folder behind.
 */
#include "control/reference_script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "dao/storage/schema_script.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate {
namespace {

std::string ReadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on in, so it passes the check and yields an empty
  // string.
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    throw Error(kErrPathFileAccess,
                GetMessage(kMsgCannotRead) + path + ": " + std::strerror(errno));
  }
  return text.str();
}

std::string MakeFolder() {
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, which then holds the
  // folder's real name.
  std::string pattern = (temporary / "dbupdate-reference-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw Error(kErrPathFileAccess,
                GetMessage(kMsgCannotCreate) + temporary.string() + ": " + std::strerror(errno));
  }
  return pattern;
}

std::string FaultText(const dao::ScriptFault& fault) {
  switch (fault.kind) {
    case dao::ScriptFault::Kind::kRefused:
      return GetMessage(kMsgNotASchemaStatement) + fault.statement;
    case dao::ScriptFault::Kind::kOpenTransaction:
      return GetMessage(kMsgScriptLeavesTransaction);
    case dao::ScriptFault::Kind::kEmpty:
      return GetMessage(kMsgScriptIsEmpty);
    case dao::ScriptFault::Kind::kFailed:
      break;
  }
  return fault.reason + (fault.statement.empty() ? "" : " (" + fault.statement + ")");
}

[[noreturn]] void ThrowFault(const std::string& script, const dao::ScriptFault& fault) {
  std::string text = GetMessage(kMsgReferenceScript) + script;
  if (fault.line > 0) text += GetMessage(kMsgScriptLine) + std::to_string(fault.line);
  throw Error(kErrReferenceScript, text + ": " + FaultText(fault));
}

}  // namespace

bool IsSchemaScript(const std::string& path) {
  // A file named just ".sql" has no extension by the library's rules and is not taken for a
  // script; "Ref.SQL" is.
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".sql";
}

ScriptReference::ScriptReference(const std::string& script) {
  const std::string text = ReadScript(script);
  folder_ = MakeFolder();
  path_ = (std::filesystem::path(folder_) / "reference.db").string();
  std::optional<dao::ScriptFault> fault;
  // The destructor does not run when the constructor throws, so both failure paths must remove the
  // folder themselves.
  try {
    fault = dao::LoadSchemaScript(text, path_);
  } catch (...) {
    // With an error_code a failed removal does not throw, so the original error is the one passed
    // on.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
  if (fault) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    ThrowFault(script, *fault);
  }
}

ScriptReference::~ScriptReference() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace dbupdate
