// The program's main block: the application, the main window, the TransValue
// window, then the message loop until the main window closes.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/Main.h"
#include "app/TransValue.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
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
  tessaly::TFormCrypt FormCrypt;
  tessaly::TValueForm ValueForm;
  FormCrypt.AttachValueForm(&ValueForm);
  ValueForm.show();
  FormCrypt.show();
  return application.exec();
}
