// The figures on the command line: `compare A B [--json]`, `info FILE [--json]` and the report that
// `encrypt ... --report [--json]` prints after its run.
#pragma once

#include <iosfwd>
#include <string>

namespace tessaly {

class TBitmap;

// The parts of --help that document the JSON keys: of the single commands,
// then of batch's lines.
extern const char* const kFiguresHelp;
extern const char* const kBatchJsonHelp;

// How far picture B is from A (sizes that differ are reported). Throws
// EPlatformError when a picture cannot be read, before writing anything.
void WriteComparison(const std::string& fileA, const std::string& fileB, bool json, std::ostream& out);
// The same for pictures in memory, of any pixel formats.
void WriteComparison(TBitmap a, TBitmap b, bool json, std::ostream& out);

// What a picture file is and what it can carry. Throws EPlatformError when
// the file cannot be read, before writing anything.
void WriteInfo(const std::string& file, bool json, std::ostream& out);

// The figures of a finished Encrypt, as text or as one JSON object.
void WriteEncryptReport(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked, bool json,
                        std::ostream& out);

}  // namespace tessaly
