// The program's main block: the application, the main window, the TransValue
// window, then the message loop until the main window closes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#ifdef TESSALY_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "app/lists/ValueForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"
#include "app/shell/StartLoads.h"
#include "app/shell/WindowMenu.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Whether the Wayland compositor's socket takes a connection.
bool WaylandAnswers(const std::string& display) {
  std::string path = display;
  if (path.empty() || path[0] != '/') path = Env("XDG_RUNTIME_DIR") + "/" + display;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return answered;
}

bool X11Answers(const std::string& display) {
#ifdef TESSALY_HAVE_XCB
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool answered = connection && xcb_connection_has_error(connection) == 0;
  if (connection) xcb_disconnect(connection);
  return answered;
#else
  return !display.empty();
#endif
}

// Why the windows cannot be shown, or nothing. Qt would end the program with
// an abort where the display named does not answer; this says so instead.
std::optional<std::string> DisplayProblem() {
  const std::string platform = Env("QT_QPA_PLATFORM"), x11 = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return std::nullopt;
  if (x11.empty() && wayland.empty())
    return "no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).";
  const bool wantsWayland = platform.rfind("wayland", 0) == 0 || (platform.empty() && !wayland.empty());
  if (wantsWayland && WaylandAnswers(wayland.empty() ? "wayland-0" : wayland)) return std::nullopt;
  if (!x11.empty() && platform.rfind("wayland", 0) != 0 && X11Answers(x11)) return std::nullopt;
  return "the display " + (wantsWayland ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x11) + " does not answer.";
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
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const std::optional<QString> info = tessaly::InfoRequest(arguments)) {
    std::fputs(info->toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (const std::optional<std::string> problem = DisplayProblem()) {
    std::fprintf(stderr,
                 "tessaly: %s\n"
                 "Start it from a desktop session, or under a virtual display: xvfb-run -a build/src/app/tessaly\n"
                 "For work without windows, see tessaly-cli --help.\n",
                 problem->c_str());
    return 1;
  }
  try {
    QApplication application(argc, argv);
    const tessaly::TStartLoads start = tessaly::ParseCommandLine(QApplication::arguments().mid(1));
    if (start.error) {
      std::fprintf(stderr, "tessaly: %s\nUsage: tessaly [SOURCE [WATERMARK]] | tessaly [SOURCE] --marked MARKED\n",
                   qPrintable(*start.error));
      return 2;
    }
    QApplication::setApplicationName("Tessaly");
    QGuiApplication::setDesktopFileName("io.github.tessaly.Tessaly");
    QApplication::setWindowIcon(ProgramIcon());
    // The session outlives both windows, which follow it.
    tessaly::TSession session;
    tessaly::TFormCrypt FormCrypt(session);
    tessaly::TValueForm ValueForm(session, nullptr, &FormCrypt.Dialogs());
    // The TransValue window beside the main window where the screen has room
    // for both; elsewhere shown after it, so never hidden behind it.
    const bool sideBySide = tessaly::PlaceSideBySide(FormCrypt, ValueForm);
    if (sideBySide) ValueForm.show();
    FormCrypt.show();
    if (!sideBySide) ValueForm.show();
    // Pictures named on the command line load as their menu commands do, once
    // the windows are up.
    QTimer::singleShot(0, &FormCrypt, [&FormCrypt, &start] {
      for (const auto& [kind, file] : start.loads) FormCrypt.LoadPicture(kind, file);
    });
    return application.exec();
  } catch (const std::bad_alloc&) {
    std::fputs("tessaly: Out of memory.\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessaly: %s\n", e.what());
  }
  return 1;
}
