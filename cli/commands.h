// The subcommands of dbupdate; each takes the arguments after its name and
// returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace dbupdate::cli {

using Arguments = std::vector<std::string>;

// dbupdate [OPTIONS] REFERENCE TARGET: brings TARGET into line with REFERENCE.
int RunUpdate(const Arguments& arguments);

// dbupdate password [--clear] DATABASE
int PasswordCommand(const Arguments& arguments);

// dbupdate inspect [--json | --sql] DATABASE
int InspectCommand(const Arguments& arguments);

}  // namespace dbupdate::cli
