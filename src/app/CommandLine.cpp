#include "app/CommandLine.h"

namespace tessaly {

TStartLoads ParseCommandLine(const QStringList& arguments) {
  TStartLoads result;
  QStringList pictures;
  std::optional<QString> marked;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--marked") {
      if (marked || i + 1 >= arguments.size()) {
        result.error = marked ? "--marked is given twice" : "--marked needs a picture file";
        return result;
      }
      marked = arguments[++i];
    } else if (a.startsWith('-') && a != "-") {
      result.error = "unknown option " + a;
      return result;
    } else {
      pictures << a;
    }
  }
  // The first picture is the source; the second the watermark, which cannot
  // go with a marked picture (a load refuses one while the other is open).
  const qsizetype most = marked ? 1 : 2;
  if (pictures.size() > most) {
    result.error = marked ? "a marked picture goes with a source picture only"
                          : "at most two pictures: a source and a watermark";
    return result;
  }
  if (!pictures.isEmpty()) result.loads.emplace_back(TPictureKind::Source, pictures[0]);
  if (pictures.size() > 1) result.loads.emplace_back(TPictureKind::Watermark, pictures[1]);
  if (marked) result.loads.emplace_back(TPictureKind::Embedded, *marked);
  return result;
}

}  // namespace tessaly
