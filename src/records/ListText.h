// A record list as a text file: every line followed by '\n', in list order.
#pragma once

#include <string>

#include "records/RecordList.h"

namespace tessaly {

// Writes list to fileName through SaveFileSafely: the file is replaced whole
// or stays as it was. Throws EPlatformError ("Cannot create file %s").
void SaveListText(const TRecordList& list, const std::string& fileName);

}  // namespace tessaly
