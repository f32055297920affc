/*
 * Keeps settings as key and value pairs in memory and carries them to and from a text file of
 * key=value lines under a [DBUpdate] header. Load parses a file into a new bag, and Save writes
 * the entries in stored order. Saving escapes texts and loading undoes it, so the two must change
 * together. Types are not kept: a loaded value is text, whatever it was when saved.
 */
#include "dbupdate/ini_property_bag.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "common/text.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate {
namespace {

constexpr std::string_view kSection = "DBUpdate";

// Escapes what would end the text or its line early, so a"b becomes "a\"b". ParseValue refuses
// unknown escapes, so it must know each one written here.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

[[noreturn]] void BadFormat(const std::string& path, int line, std::string_view why) {
  throw Error(kErrInvalidFileFormat, "Invalid file format: " + path + " line " +
                                         std::to_string(line) + ": " + std::string(why));
}

// A value as written: a quoted text is unescaped, anything else is taken
// as it stands.
std::string ParseValue(std::string_view raw, const std::string& path, int line) {
  if (raw.empty() || raw.front() != '"') return std::string(raw);
  std::string out;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // An escaped quote never gets here, so this one must be the last character: "a" b is
      // refused, while "a\"b" gives a"b.
      if (i + 1 != raw.size()) BadFormat(path, line, "text after the closing quote");
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == raw.size()) break;
    switch (raw[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '"':
      case '\\':
        out += raw[i];
        break;
      default:
        BadFormat(path, line, "unknown escape");
    }
  }
  BadFormat(path, line, "unterminated quoted text");
}

[[noreturn]] void AccessError(const std::string& path, int error) {
  throw Error(kErrPathFileAccess, "Path/File access error: " + path + ": " + std::strerror(error));
}

}  // namespace

IniPropertyBag IniPropertyBag::Load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw Error(kErrFileNotFound, "File not found: " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) AccessError(path, errno);
  IniPropertyBag bag;
  // Keys ahead of the first header are accepted, so a file without sections still loads.
  bool in_section = true;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const std::string_view content = Trimmed(text, " \t\r");
    if (content.empty() || content.front() == ';' || content.front() == '#') continue;
    if (content.front() == '[') {
      if (content.back() != ']') BadFormat(path, line, "unclosed section name");
      in_section = EqualsIgnoringCase(Trimmed(content.substr(1, content.size() - 2)), kSection);
      continue;
    }
    const auto equals = content.find('=');
    if (equals == std::string_view::npos) BadFormat(path, line, "expected key=value");
    const std::string_view key = Trimmed(content.substr(0, equals));
    if (key.empty()) BadFormat(path, line, "empty key");
    // Parsed before the section is considered, so a malformed value is an error even in a section
    // that is skipped.
    const std::string value = ParseValue(Trimmed(content.substr(equals + 1)), path, line);
    if (in_section) bag.Write(key, value, {});
  }
  if (in.bad()) AccessError(path, errno);
  return bag;
}

void IniPropertyBag::Save(const std::string& path) const {
  std::string text = "; dbupdate control settings\n[" + std::string(kSection) + "]\n";
  for (const auto& [key, value] : entries_) {
    const bool is_text = std::holds_alternative<std::string>(value);
    text += key + "=" + (is_text ? Quoted(std::get<std::string>(value)) : ToText(value)) + "\n";
  }

  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // The temporary file sits in the target's folder because rename cannot move a file between file
  // systems. mkstemp fills in the X's in place, so temp then holds the real name.
  std::string temp = (folder / Concatenated({".", target.filename().string(), ".XXXXXX"})).string();
  // mkstemp creates the file owner-only.
  const int fd = mkstemp(temp.data());
  if (fd < 0) AccessError(path, errno);
  // The error comes in as an argument because close and unlink may overwrite errno.
  const auto fail = [&](int error) {
    close(fd);
    unlink(temp.c_str());
    AccessError(path, error);
  };
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    done += static_cast<std::size_t>(n);
  }
  // Forces the contents to disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (fsync(fd) != 0) fail(errno);
  // From here on fail is not used, as it would close the descriptor a second time.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    AccessError(path, error);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    AccessError(path, error);
  }
  // Syncs the folder so that the rename itself survives a crash. Errors are ignored, since the new
  // file is already in place.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

std::optional<Variant> IniPropertyBag::Read(std::string_view key) {
  for (const auto& [name, value] : entries_) {
    if (EqualsIgnoringCase(name, key)) return value;
  }
  return std::nullopt;
}

// The last argument is not used. A key already present in any case keeps its place and spelling
// and takes the new value, so the last of repeated lines in a file wins.
void IniPropertyBag::Write(std::string_view key, const Variant& value, const Variant&) {
  for (auto& [name, stored] : entries_) {
    if (EqualsIgnoringCase(name, key)) {
      stored = value;
      return;
    }
  }
  entries_.emplace_back(std::string(key), value);
}

}  // namespace dbupdate
