// --detect: the likely encodings of each named file, best first with their costs.
#pragma once

// Writes, for each path, "PATH:" and then up to five lines "  COST  ENCODING", best first.
// A file that cannot be read gets "Can't open: PATH" on standard error. Returns the exit
// status: 0, or 1 when a file could not be read or none was named.
int detect_files(int count, char** paths);
