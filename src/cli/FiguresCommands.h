// The figures on the command line: `compare A B [--json]`, `info FILE [--json]` and the report that
// `encrypt ... --report [--json]` prints after its run.
#pragma once

#include <iosfwd>
#include <string>

namespace tessaly {

class TBitmap;

// The part of --help that documents the JSON keys.
extern const char* const kFiguresHelp;

// Exit status: 0 compared (whatever the result; sizes that differ are
// reported), 1 a picture cannot be read (the message on err).
int RunCompare(const std::string& fileA, const std::string& fileB, bool json, std::ostream& out, std::ostream& err);

// What a picture file is and what it can carry. Exit status: 0 described,
// 1 the file cannot be read (the message on err).
int RunInfo(const std::string& file, bool json, std::ostream& out, std::ostream& err);

// The figures of a finished Encrypt, as text or as one JSON object.
void WriteEncryptReport(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked, bool json,
                        std::ostream& out);

}  // namespace tessaly
