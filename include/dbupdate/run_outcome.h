// How the last run of a control ended, as the command reports it: its
// outcome line, its exit status and the "outcome" of its JSON document.
#pragma once

namespace dbupdate {

enum class RunOutcome {
  kNone,       // no run has ended yet
  kUpdated,    // the structure was brought fully into line
  kKept,       // not fully in line; the changes stand
  kDiscarded,  // not fully in line; the file was put back as it was
  kError,      // the run ended with its pending error
};

}  // namespace dbupdate
