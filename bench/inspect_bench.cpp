// Times the work of inspecting a large picture in the desktop program, to
// show that the windows never wait longer than a frame:
//   tessaly-inspectbench SOURCE WATERMARK
// Runs Encrypt, then with the Source Image window maximised measures, in
// milliseconds: each slice of building the inverse ranking; at every zoom, a
// full repaint of the picture and a mouse move over the picture with the
// status bar repainted; and a click on a pixel with its three lines selected,
// the lists and the marker repainted. Prints the largest and the mean time
// of each. Use the offscreen platform.
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QStatusBar>
#include <cstdio>

#include "PassEnd.h"
#include "ScriptedDialogs.h"
#include "app/inspect/PixelInspector.h"
#include "app/lists/ValueForm.h"
#include "app/pictures/OriginalForm.h"
#include "app/pictures/PictureView.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

using namespace tessaly;

namespace {

struct Times {
  double max = 0, sum = 0;
  int n = 0;
  template <class F>
  void Add(F&& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    max = std::max(max, ms);
    sum += ms;
    ++n;
  }
  void Print(const char* what) const {
    std::printf("%-44s max %7.2f ms  mean %6.2f ms  (%d)\n", what, max, sum / n, n);
  }
};

void Send(QWidget* widget, QEvent::Type type, QPointF at) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
  QCoreApplication::sendEvent(widget, &event);
}

// At every zoom: the picture repainted whole, and mouse moves over it with
// the status bar repainted.
void TimeZooms(TPictureView* view, QStatusBar* bar, QRandomGenerator& random) {
  QWidget* port = view->viewport();
  for (int step = 0; step < static_cast<int>(std::size(TPictureView::kZooms)); ++step) {
    view->SetZoomStep(step);
    QCoreApplication::processEvents();
    Times paint, move;
    for (int i = 0; i < 20; ++i) paint.Add([&] { port->repaint(); });
    for (int i = 0; i < 400; ++i) {
      const QPointF at(random.bounded(port->width()), random.bounded(port->height()));
      move.Add([&] {
        Send(port, QEvent::MouseMove, at);
        bar->repaint();
      });
    }
    std::printf("zoom %-6g ", TPictureView::kZooms[step]);
    paint.Print("picture repainted");
    std::printf("zoom %-6g ", TPictureView::kZooms[step]);
    move.Print("mouse moved, status bar repainted");
  }
}

// Clicks through pixels at 12 times: three lines selected and scrolled to,
// the marked picture repainted, then the lists.
void TimeClicks(TPictureView* view, QWidget& values, QRandomGenerator& random) {
  QWidget* port = view->viewport();
  view->SetZoomStep(TPictureView::kNaturalStep + 6);
  Times click, lists;
  for (int i = 0; i < 300; ++i) {
    const QPointF at(random.bounded(port->width()), random.bounded(port->height()));
    click.Add([&] {
      Send(port, QEvent::MouseButtonPress, at);
      Send(port, QEvent::MouseButtonRelease, at);
      port->repaint();
    });
    lists.Add([&] { values.repaint(); });
  }
  click.Print("click on a pixel, picture repainted");
  lists.Print("then the TransValue window repainted whole");
}

// Lines chosen one after another in the Sort list, as the arrow keys do:
// the other two lines selected, the pixel marked, all repainted.
void TimeLines(TPictureView* view, QWidget& values, QRandomGenerator& random) {
  auto* sort = values.findChild<QAbstractItemView*>("LB_RGB_sort");
  const int rows = sort->model()->rowCount();
  Times line;
  for (int i = 0; i < 300; ++i) {
    const int row = i % 2 ? static_cast<int>(random.bounded(rows)) : sort->currentIndex().row() + 1;
    line.Add([&] {
      sort->setCurrentIndex(sort->model()->index(row, 0));
      view->viewport()->repaint();
      values.repaint();
    });
  }
  line.Print("line chosen in Sort, all repainted");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: tessaly-inspectbench SOURCE WATERMARK\n");
    return 2;
  }
  TSession session;
  TFormCrypt main(session, std::make_unique<test::ScriptedDialogs>());
  TValueForm values(session);
  values.show();
  main.show();
  if (session.Load(TPictureKind::Source, args[1]) || session.Load(TPictureKind::Watermark, args[2]) ||
      !session.Start(TCommand::Encrypt) || !test::RunUntilPassEnds(session)) {
    std::fprintf(stderr, "tessaly-inspectbench: the pictures could not be loaded or encrypted\n");
    return 1;
  }
  auto* form = main.findChild<TOriginalForm*>();
  form->SubWindow()->showMaximized();
  application.processEvents();
  TPictureView* view = form->View();
  QWidget* port = view->viewport();
  std::printf("picture %d x %d, view %d x %d\n", view->PictureSize().width(), view->PictureSize().height(),
              port->width(), port->height());

  // The inverse ranking, built in slices between events after the first ask.
  Times slices;
  session.Inspector().RankOf(1);
  bool ready = false;
  QObject::connect(&session.Inspector(), &TPixelInspector::rankingReady, [&] { ready = true; });
  Times first;
  first.Add([&] { application.processEvents(QEventLoop::AllEvents); });
  first.Print("inverse ranking, first slice (allocation)");
  while (!ready) slices.Add([&] { application.processEvents(QEventLoop::AllEvents); });
  slices.Print("inverse ranking, each further slice");

  QRandomGenerator random(7);
  TimeZooms(view, main.statusBar(), random);
  TimeClicks(view, values, random);
  TimeLines(view, values, random);
  return 0;
}
