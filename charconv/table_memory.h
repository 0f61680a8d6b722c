// Memory for lookup tables built at start-up that live as long as the process.
#pragma once

#include <cstddef>

// size bytes of zero-filled memory, aligned to 64 bytes, never to be freed. Small tables are
// packed in blocks mapped on 2 MiB boundaries and advised for transparent huge pages, so building
// the tables of a hundred sets costs a page fault or two instead of one per 4 KiB. Null when the
// memory cannot be had. Safe to call from several threads.
void* charconv_table_memory(size_t size);
