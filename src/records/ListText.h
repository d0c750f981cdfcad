// A record list as a text file: every line followed by '\n', in list order,
// as the command-line tool writes its list files and the program saves them.
#pragma once

#include <cstdint>
#include <string>

#include "records/RecordList.h"

namespace tessaly {

// Writes the first `count` lines of the list (all of them when count is
// negative or larger) through SaveFileSafely: the file is replaced whole or
// stays as it was. Throws EPlatformError ("Cannot create file %s", or "Out
// of memory" when the lines cannot be formatted). Lines are
// formatted on a second thread while the first writes; the list must not
// change meanwhile.
void SaveListText(const TRecordList& list, const std::string& fileName, std::int64_t count = -1);

}  // namespace tessaly
