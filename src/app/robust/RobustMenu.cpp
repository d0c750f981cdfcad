/*
 * Runs the Robust menu: adding a mark to the source, reading one from the current picture, and
 * taking the marked picture as the new source. AddMark and ReadMark ask for their input first and
 * then hand the work to Run, which starts a background job and allows one at a time through busy_.
 * The result comes back as a TRobustOutcome, with its error text set on failure, and opens a
 * window or goes to the Report panel. Read also lays a tile grid over the picture, kept in grids_
 * so that the menu can show, hide or replace it.
 */
#include "app/robust/RobustMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <cmath>

#include "analysis/FiguresText.h"
#include "app/pictures/OriginalForm.h"
#include "app/pictures/PictureView.h"
#include "app/report/ReportDock.h"
#include "app/robust/RobustMarkDialog.h"
#include "app/session/Session.h"
#include "app/shell/MenuCommands.h"
#include "operations/Operations.h"

namespace tessaly {

namespace {

bool Loaded(const TBitmap* bitmap) { return bitmap && !bitmap->Empty(); }

// FixedText without a sign on a value that rounds to zero.
std::string Fixed(double v, int decimals) {
  // With two decimals, -0.004 becomes -0.4, which rounds to -0.0. Adding 0.0 turns that into plain
  // 0.0, so "0.00" is printed and not "-0.00".
  const double unit = std::pow(10.0, decimals);
  return FixedText(std::round(v * unit) / unit + 0.0, decimals);
}

// The geometry lines are given only for a mark that was found. The id is listed even when the
// payload also reads as text.
QString ReadingText(const QString& picture, const TRobustReading& r) {
  std::vector<TFigureLine> lines = {{"Picture", picture.toStdString()}};
  if (!r.Found) {
    lines.push_back({"Found", "no: no mark, another key, or too damaged"});
  } else {
    lines.push_back({"Found", "yes"});
    if (const std::optional<std::string> text = r.Payload.Text()) lines.push_back({"Text", *text});
    lines.push_back({"Id", r.Payload.IdText()});
    lines.push_back({"Confidence", Fixed(r.Confidence, 2) + " (0 noise, 1 every bit clean)"});
    lines.push_back({"Scale", Fixed(r.Scale, 3)});
    lines.push_back({"Rotation", Fixed(r.Rotation, 2) + "\u00B0 counter-clockwise"});
    // The offset is known only within one tile, so the tile's size in this picture is given with
    // it: a period of 100 at scale 1.5 gives 150.0 pixels.
    lines.push_back({"Offset", "x " + Fixed(r.OffsetX, 1) + ", y " + Fixed(r.OffsetY, 1) + " (up to a tile of " +
                                   Fixed(r.Scale * r.TilePeriod, 1) + " pixels)"});
    lines.push_back({"Tile grid", "drawn over the picture (Robust > Show Tile Grid)"});
  }
  QString out;
  for (const TFigureLine& line : lines) out += QString::fromStdString(LineText(line)) + "\n";
  return out;
}

}  // namespace

TRobustMenu::TRobustMenu(QMainWindow& main, QMenu& menu, QMdiArea* area, IDialogs& dialogs, TSession& session,
                         TReportDock& report)
    : QObject(&main), main_(main), area_(area), dialogs_(dialogs), session_(session), report_(report) {
  setObjectName("RobustCommands");
  add_ = AddMenuCommand(menu, "AddRobustMark", "&Add Robust Mark…");
  read_ = AddMenuCommand(menu, "ReadRobustMark", "&Read Robust Mark");
  menu.addSeparator();
  use_ = AddMenuCommand(menu, "UseRobustAsSource", "&Use as Source");
  grid_ = AddMenuCommand(menu, "ShowTileGrid", "Show &Tile Grid");
  grid_->setCheckable(true);
  grid_->setChecked(true);
  connect(add_, &QAction::triggered, this, &TRobustMenu::AddMark);
  connect(read_, &QAction::triggered, this, &TRobustMenu::ReadMark);
  connect(use_, &QAction::triggered, this, &TRobustMenu::UseAsSource);
  connect(grid_, &QAction::toggled, this, [this](bool shown) {
    // An overlay can be deleted along with its picture's window, which leaves a null QPointer in
    // the list.
    for (const QPointer<TTileGridOverlay>& overlay : grids_)
      if (overlay) overlay->setVisible(shown);
  });

  connect(&menu, &QMenu::aboutToShow, this, &TRobustMenu::UpdateActions);
  connect(&session_, &TSession::commandStatesChanged, this, &TRobustMenu::UpdateActions);
  connect(&session_, &TSession::pictureReplaced, this, &TRobustMenu::UpdateActions);
  connect(area_, &QMdiArea::subWindowActivated, this, &TRobustMenu::UpdateActions);
  UpdateActions();
}

// The history order puts the window activated last at the end, so the search runs backwards and
// finds the marked picture used most recently. Hidden windows are passed over.
TRobustMarkedForm* TRobustMenu::MarkedForm() const {
  const QList<QMdiSubWindow*> subs = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub)
    if (auto* form = qobject_cast<TRobustMarkedForm*>((*sub)->widget()); form && !(*sub)->isHidden()) return form;
  return nullptr;
}

// Adding and reading wait for this menu's own job, while taking a new source waits for a session
// pass, since that would change the picture under it.
void TRobustMenu::UpdateActions() {
  add_->setEnabled(!busy_ && Loaded(session_.Picture(TPictureKind::Source).get()));
  read_->setEnabled(!busy_ && CurrentForm(*area_));
  use_->setEnabled(!session_.PassRunning() && MarkedForm());
}

// Starts `work` in the background and calls `done` with its outcome, on success and on failure
// alike. Callers check busy_ before they come here, as Run itself does not.
void TRobustMenu::Run(const QString& doing, std::function<TRobustOutcome(TJobControl&)> work,
                      std::function<void(const TRobustOutcome&)> done) {
  busy_ = true;
  UpdateActions();
  // The menu is released before `done` runs, because `done` may open a message box and stay there
  // for a while.
  const auto ended = [this, done](const TRobustOutcome& outcome) {
    busy_ = false;
    UpdateActions();
    done(outcome);
  };
  TJobOptions options;
  options.doing = doing;
  // The work holds what it reads (shared pictures, copies): the windows may
  // close meanwhile.
  session_.Jobs().Run<TRobustOutcome>(
      this, std::move(options), std::move(work), [ended](TRobustOutcome& outcome) { ended(outcome); },
      [ended](const QString& error) {
        // A failed job yields an outcome with nothing but the error text, so `done` has a single
        // place to look.
        ended(TRobustOutcome{nullptr, {}, error});
      });
}

void TRobustMenu::AddMark() {
  const std::shared_ptr<const TBitmap> source = session_.Picture(TPictureKind::Source);
  if (busy_ || !Loaded(source.get())) return;
  // The size is checked before the dialog opens, so the user does not fill it in for a picture
  // that cannot take a mark.
  if (const std::string refusal = RobustSizeRefusal(source->Width(), source->Height()); !refusal.empty())
    return session_.Note(RobustRefusalText(refusal));
  const std::optional<TRobustMarkAnswer> request = dialogs_.AskRobustMark(&main_);
  if (!request) return;
  TRobustPayload payload;
  // The dialog has tried the payload already, but dialogs_ is an interface and its answer may come
  // from elsewhere, so a refusal is handled here too.
  try {
    payload = RobustPayloadOf(*request);
  } catch (const ERefused& e) {
    return session_.Note(RobustRefusalText(e.what()));
  }
  const double strength = request->Strength;
  Run(
      "Adding the robust mark…",
      [source, payload, key = RobustKeyText(request->Key), strength](TJobControl& control) {
        TRobustMarkResult result = RunRobustMark({*source, payload, key, strength}, &control);
        return TRobustOutcome{std::make_shared<const TBitmap>(std::move(result.Marked)), {}, {}};
      },
      [this, payload](const TRobustOutcome& outcome) {
        if (!outcome.error.isEmpty()) return dialogs_.ShowError(&main_, outcome.error);
        OpenImageForm<TRobustMarkedForm>(area_, outcome.marked);
        UpdateActions();
        session_.Note("Robust mark added: " +
                      QString::fromStdString(payload.Text() ? *payload.Text() : payload.IdText()));
      });
}

void TRobustMenu::ReadMark() {
  TImageForm* form = CurrentForm(*area_);
  if (busy_ || !form) return;
  const std::optional<QString> key = dialogs_.AskRobustKey(&main_);
  if (!key) return;
  // The title is copied now, because the report needs it even when the window is closed before the
  // reading ends.
  const QString picture = form->windowTitle();
  Run(
      "Reading the robust mark…",
      [bitmap = form->SharedBitmap(), key = RobustKeyText(*key)](TJobControl& control) {
        if (!bitmap) return TRobustOutcome{};
        return TRobustOutcome{nullptr, RunRobustRead({*bitmap, key}, &control), {}};
      },
      [this, target = QPointer<TImageForm>(form), picture](const TRobustOutcome& outcome) {
        Read(target, picture, outcome);
      });
}

// The report is written first, as it needs only the title. The grid comes last, and only if the
// window still exists.
void TRobustMenu::Read(QPointer<TImageForm> form, const QString& picture, const TRobustOutcome& outcome) {
  if (!outcome.error.isEmpty()) {
    report_.SetPart(kRobustHeading, "The mark could not be read: " + outcome.error);
    report_.show();
    return;
  }
  const TRobustReading& r = outcome.reading;
  report_.SetPart(kRobustHeading, ReadingText(picture, r));
  report_.show();
  if (r.Found)
    session_.Note("Robust mark read: " +
                  QString::fromStdString(r.Payload.Text() ? *r.Payload.Text() : r.Payload.IdText()));
  else
    session_.Note("No robust mark found with this key in " + picture);
  if (!form) return;  // closed meanwhile
  // One grid on a picture: the last reading's.
  std::erase_if(grids_, [&](const QPointer<TTileGridOverlay>& old) {
    // An overlay belongs to a picture by its parent, the view's viewport. Those on other pictures
    // stay, while null entries are dropped here as well, and deleting a null pointer does nothing.
    if (old && old->parent() != form->View()->viewport()) return false;
    delete old.data();
    return true;
  });
  // A reading without a mark has still removed the old grid, so no outdated one is left on the
  // picture.
  if (!r.Found) return;
  auto* overlay = new TTileGridOverlay(*form->View(), r);
  // The grid follows the menu's present state, so one made while the grids are switched off stays
  // hidden until they are switched on.
  overlay->setVisible(grid_->isChecked());
  grids_.emplace_back(overlay);
}

void TRobustMenu::UseAsSource() {
  TRobustMarkedForm* form = MarkedForm();
  if (!form || session_.PassRunning()) return;
  // Holding the shared pointer keeps the bitmap valid while windows are closed and the session
  // replaces its source.
  const std::shared_ptr<const TBitmap> picture = form->SharedBitmap();
  // The Source Image window shows the new source in place of the old one.
  for (QMdiSubWindow* sub : area_->subWindowList())
    if (qobject_cast<TOriginalForm*>(sub->widget())) sub->close();
  if (const std::optional<QString> error = session_.UseAsSource(*picture)) return dialogs_.ShowError(&main_, *error);
  session_.Note("The robust marked picture is the source now: Encrypt hides the watermark in it.");
}

void AddRobustCommands(const TWorkbench& bench) {
  // The object is a child of the main window, which deletes it, so no pointer to it is kept.
  new TRobustMenu(bench.Main, bench.Robust, bench.Area, bench.Dialogs, bench.Session, bench.Report);
}

}  // namespace tessaly
