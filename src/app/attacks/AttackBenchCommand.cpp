/*
 * Opens the Attacks window from a menu action and supplies it with the session's current pictures.
 * The window asks for them through a callback when a run starts, so it follows the session without
 * a copy of its state. Pictures the user opens from a result come back through a second callback
 * and appear as image windows in the main window's area. The action is refreshed when the session
 * or the last Encrypt signals a change, and is enabled only while no pass runs and both pictures
 * are there.
 */
#include "app/attacks/AttackBenchCommand.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <algorithm>

#include "app/attacks/AttackedForm.h"
#include "app/attacks/RebuiltForm.h"
#include "app/session/LastEncrypt.h"
#include "app/shell/MenuCommands.h"
#include "app/shell/WindowMenu.h"

namespace tessaly {

namespace {

bool Loaded(const std::shared_ptr<const TBitmap>& bitmap) { return bitmap && !bitmap->Empty(); }

}  // namespace

// Being a child of the action, the command is deleted with it, so AddAttackBench keeps no pointer.
// The closing UpdateAction sets the first state, as the signals report only later changes.
TAttackBenchCommand::TAttackBenchCommand(TLastEncrypt& last, IDialogs& dialogs, QWidget* main, QMdiArea* area,
                                         QAction* action)
    : QObject(action), last_(last), dialogs_(dialogs), main_(main), area_(area), action_(action) {
  connect(action_, &QAction::triggered, this, &TAttackBenchCommand::Show);
  TSession& session = last_.Session();
  connect(&session, &TSession::commandStatesChanged, this, &TAttackBenchCommand::UpdateAction);
  connect(&session, &TSession::pictureReplaced, this, &TAttackBenchCommand::UpdateAction);
  connect(&last_, &TLastEncrypt::changed, this, &TAttackBenchCommand::UpdateAction);
  UpdateAction();
}

// Both pictures must be loaded and not empty; Marked may stay null.
std::optional<TBenchPictures> TAttackBenchCommand::Pictures() const {
  const TSession& session = last_.Session();
  TBenchPictures pictures{session.Picture(TPictureKind::Source), session.Picture(TPictureKind::Watermark), nullptr, {}};
  if (!Loaded(pictures.Source) || !Loaded(pictures.Watermark)) return std::nullopt;
  // The last Encrypt's marked picture is made of these two; otherwise the
  // run makes its own.
  if (last_.Valid()) pictures.Marked = session.Picture(TPictureKind::Embedded);
  pictures.SourceName = QFileInfo(session.SourceFile()).fileName();
  return pictures;
}

void TAttackBenchCommand::UpdateAction() { action_->setEnabled(!last_.Session().PassRunning() && Pictures()); }

TAttackForm* TAttackBenchCommand::Show() {
  // Closing the window deletes it (WA_DeleteOnClose) and the QPointer turns null, so the next call
  // builds a new one; an open window is only brought forward.
  if (!form_) {
    form_ = new TAttackForm(
        dialogs_, last_.Session().Jobs(), [this] { return Pictures(); },
        [this](const QString& name, std::shared_ptr<const TBitmap> attacked, std::shared_ptr<const TBitmap> watermark) {
          OpenAttacked(name, std::move(attacked), std::move(watermark));
        },
        main_);
    form_->setAttribute(Qt::WA_DeleteOnClose);
    PlaceBeside(*main_, *form_);
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
  return form_;
}

void TAttackBenchCommand::OpenAttacked(const QString& name, std::shared_ptr<const TBitmap> attacked,
                                       std::shared_ptr<const TBitmap> watermark) {
  // Named after the row, in front in the main window, which comes forward.
  const QString dash = QString(" \u2014 ");
  OpenImageForm<TAttackedForm>(area_, std::move(attacked))->setWindowTitle("Attacked Picture" + dash + name);
  // A null or empty watermark opens no second window, as for a row without a rebuilt one.
  if (Loaded(watermark))
    OpenImageForm<TRebuiltForm>(area_, std::move(watermark))->setWindowTitle("Rebuilt Watermark" + dash + name);
  main_->raise();
  main_->activateWindow();
}

void AddAttackBench(const TWorkbench& bench) {
  new TAttackBenchCommand(bench.Last, bench.Dialogs, &bench.Main, bench.Area,
                          AddMenuCommand(bench.View, "ShowAttacks", "&Attacks…", {Qt::CTRL | Qt::SHIFT | Qt::Key_A}));
}

}  // namespace tessaly
