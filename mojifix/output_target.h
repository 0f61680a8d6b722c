// Where the output goes: standard output, -o FILE, or each file rewritten in place. A file is
// written as a temporary file beside it (mkstemp), synced and renamed over it only after a
// complete run, so a failure at any point leaves the original as it was.
#pragma once

// Sends standard output into a temporary file beside `path` (the mode of `like`, when it names
// a file, else 0666 less the umask). Returns 0, or -1 after writing "mojifix: PATH: REASON".
int target_begin(const char* path, const char* like);

// Ends a target begun with target_begin: flushes and syncs the temporary file, keeps the file
// at `path` as path + suffix when suffix is not null, and renames the temporary file to path.
// Standard output is the process's own again. Returns 0, or -1 (after a message; the temporary
// file is then removed and path untouched).
int target_commit(const char* path, const char* suffix);

// Ends a target without a result: standard output is the process's own again and the
// temporary file is removed.
void target_abort();

// -o FILE when FILE is not a regular file (a terminal, /dev/null, a pipe): it is opened and
// written directly. Returns whether `path` should be written that way.
bool target_is_special(const char* path);
