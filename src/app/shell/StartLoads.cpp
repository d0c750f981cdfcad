/*
 * Turns the command line into either a text to print or a list of pictures to load. InfoRequest
 * looks only for the help and version options and reports no errors. ParseCommandLine calls those
 * two options unknown, so InfoRequest has to be asked first. It stops at the first error it meets,
 * with loads still empty.
 */
#include "app/shell/StartLoads.h"

#include "app/shell/About.h"

namespace tessaly {

namespace {

const char* const kHelp =
    "Usage: tessaly [SOURCE [WATERMARK]]\n"
    "       tessaly [SOURCE] --marked MARKED\n"
    "Hides a grey watermark in the low bits of a colour picture, and reads it back.\n"
    "The pictures named are loaded at start: the source, then the watermark or the\n"
    "marked picture.\n"
    "\n"
    "Options:\n"
    "  --marked MARKED  load MARKED as the marked picture\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and the libraries, and exit\n"
    "\n"
    "For work without windows, see tessaly-cli --help.\n";

QString VersionText() {
  QString text = QString("tessaly %1\n").arg(TESSALY_VERSION);
  for (const auto& [name, version] : LibraryVersions()) text += QString("%1 %2\n").arg(name, version);
  return text;
}

}  // namespace

// The leftmost request wins: "--version --help" gives the version.
std::optional<QString> InfoRequest(const QStringList& arguments) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--marked")
      ++i;  // its picture may be named anything
    else if (a == "--help" || a == "-h")
      return QString(kHelp);
    else if (a == "--version")
      return VersionText();
  }
  return std::nullopt;
}

TStartLoads ParseCommandLine(const QStringList& arguments) {
  TStartLoads result;
  QStringList pictures;
  std::optional<QString> marked;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--marked") {
      // A trailing --marked is caught here, before ++i below would step past the end.
      if (marked || i + 1 >= arguments.size()) {
        result.error = marked ? "--marked is given twice" : "--marked needs a picture file";
        return result;
      }
      // Taken whatever it looks like, so "--marked -x" names the picture "-x".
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
  // Three plain names are refused, and so are two together with --marked.
  if (pictures.size() > most) {
    result.error =
        marked ? "a marked picture goes with a source picture only" : "at most two pictures: a source and a watermark";
    return result;
  }
  // At most two loads result, since with a marked picture at most one plain name gets this far.
  if (!pictures.isEmpty()) result.loads.emplace_back(TPictureKind::Source, pictures[0]);
  if (pictures.size() > 1) result.loads.emplace_back(TPictureKind::Watermark, pictures[1]);
  if (marked) result.loads.emplace_back(TPictureKind::Embedded, *marked);
  return result;
}

}  // namespace tessaly
