// The program's command line: the pictures to load at start, as a desktop's
// file manager passes them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "engine/CryptEngine.h"

namespace tessaly {

struct TStartLoads {
  // The loads in the order they run: the source, then the watermark or the
  // marked picture.
  std::vector<std::pair<TPictureKind, QString>> loads;
  std::optional<QString> error;  // a command line the program does not take
};

// "[SOURCE [WATERMARK]]" or "[SOURCE] --marked MARKED"; arguments is the
// command line without the program's name and without Qt's own options.
TStartLoads ParseCommandLine(const QStringList& arguments);

// The text --help or --version asks for, to be printed before any window is
// made (so also where there is no display), or nothing when neither is given.
std::optional<QString> InfoRequest(const QStringList& arguments);

}  // namespace tessaly
