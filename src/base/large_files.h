#pragma once
// Audio books and long recordings exceed 2 and 4 GiB: every file position is 64 bits wide. The
// build defines _FILE_OFFSET_BITS=64, so that off_t and the system's file calls are 64-bit on
// 32-bit systems too; a build without it stops here.

#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide (_FILE_OFFSET_BITS=64)");
