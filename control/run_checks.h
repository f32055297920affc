// What a run checks before it changes anything: that it can write in the
// target's folder, read and write the target, give a new file the target's
// owner, and find room on the disk for the copies it makes. Each refusal
// is an Error with its number and a text of the catalogue naming the path.
#pragma once

#include "control/run_files.h"

namespace dbupdate {

// save_backup: the backup must be made, so room for it is needed too. A
// target that does not exist passes: opening it reports it.
void CheckRunCanUse(const RunFiles& files, bool save_backup);

}  // namespace dbupdate
