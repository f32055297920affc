// Where a database's password comes from: the file its option names (first
// line), else its environment variable, else, at a terminal, a prompt with
// echo off when the database carries a password lock. Never the command
// line; the command never prints one.
#pragma once

#include <optional>
#include <string>

#include "cli/terminal.h"
#include "cli/texts.h"

namespace dbupdate::cli {

struct PasswordSource {
  std::optional<std::string> file;
  const char* environment;
};

// From the file or the environment; nullopt when neither gives one.
// UsageError when the file cannot be read.
std::optional<std::string> PasswordFrom(const PasswordSource& source);

// True when the database at path opens only with a password.
bool HasPasswordLock(const std::string& path);

// Asks at the terminal; nullopt at the end of input.
std::optional<std::string> PromptPassword(const Terminal& terminal, Language language,
                                          const std::string& path);

}  // namespace dbupdate::cli
