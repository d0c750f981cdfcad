// The program's main block: the application, the main window, the TransValue
// window, then the message loop until the main window closes.
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "app/Main.h"
#include "app/Session.h"
#include "app/TransValue.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// The program's icon: a small tiled picture with one grey tile hidden in it.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int tile = size / 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool hidden = x == 2 && y == 1;
        const QColor colour = hidden ? QColor(128, 128, 128) : QColor::fromHsv((x * 40 + y * 70) % 360, 120, 220);
        painter.fillRect(x * tile, y * tile, tile, tile, colour);
      }
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "tessaly: no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "Start it from a desktop session, or under a virtual display: xvfb-run -a build/src/app/tessaly\n"
                 "For work without windows, see tessaly-cli --help.\n");
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Tessaly");
  QApplication::setWindowIcon(ProgramIcon());
  // The session outlives both windows, which follow it.
  tessaly::TSession session;
  tessaly::TFormCrypt FormCrypt(session);
  tessaly::TValueForm ValueForm(session);
  ValueForm.show();
  FormCrypt.show();
  return application.exec();
}
