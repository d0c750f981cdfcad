// A record list written as a text file: each line followed by "\n", as the
// command-line tool writes its list files.
#pragma once

#include <cstdint>
#include <string>

#include "records/RecordList.h"

namespace tessaly {

// Writes the first `count` lines of the list (all when count is larger)
// with the safe save: on failure the file is left as it was and
// EPlatformError says "Cannot create file %s".
void SaveListText(const TRecordList& list, std::int64_t count, const std::string& fileName);

}  // namespace tessaly
