// The figures of a comparison, of a picture file and of a finished Encrypt,
// each as lines of text and as the members of one JSON object: what
// `compare`, `info` and `encrypt --report` print, batch lines carry and the
// Python module returns.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Figures.h"
#include "analysis/FiguresText.h"
#include "analysis/Json.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "robust/RobustMark.h"

namespace tessaly {

// The figures in order: each a line of text and one or more JSON members.
class TFigureReport {
 public:
  using TMember = std::pair<const char*, std::string>;  // key, JSON text
  void Add(TFigureLine line, std::vector<TMember> members);
  void Add(const char* label, std::string text, std::vector<TMember> members) {
    Add(TFigureLine{label, std::move(text)}, std::move(members));
  }
  // Members of the JSON object only, without a line of text.
  void AddJson(std::vector<TMember> members);

  TJsonMembers Json() const;
  // The lines of text, or the JSON object on one line.
  void Write(std::ostream& out, bool json) const;

 private:
  struct Line {
    bool shown;  // false for members without text
    TFigureLine text;
    std::vector<TMember> members;
  };
  std::vector<Line> lines_;
};

// How far picture B is from A, any pixel formats (sizes that differ are
// reported, and nothing else then).
TFigureReport ComparisonReport(const TBitmap& a, const TBitmap& b);
// The same from the two sizes and, when they match, the figures.
TFigureReport ComparisonReport(int widthA, int heightA, int widthB, int heightB,
                               const std::optional<TComparison>& figures);
// What a picture file is and what it can carry.
TFigureReport InfoReport(const TPictureInfo& info);
// The figures of a finished Encrypt: the source at 24 bits, the watermark,
// the marked picture.
TFigureReport EncryptReport(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked);

// What robust-read found in a picture: picture, found, text, id, confidence,
// scale, rotation, offset (nulls when nothing was found).
TJsonMembers RobustReadingJson(const std::string& picture, const TRobustReading& reading);

}  // namespace tessaly
