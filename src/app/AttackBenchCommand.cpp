/*
 * Ties a menu action to the attack window and opens the pictures that window hands back. The
 * action is enabled while no pass runs and both a source and a watermark are loaded, and session
 * and encrypt signals keep that up to date. Show creates the form on demand and gives it two
 * callbacks: one fetches the current pictures, the other opens an attacked picture and its rebuilt
 * watermark as image windows in the area.
 */
#include "app/AttackBenchCommand.h"

#include <QAction>
#include <QScreen>
#include <algorithm>

#include "app/Changes.h"

namespace tessaly {

namespace {

bool Loaded(const std::shared_ptr<const TBitmap>& bitmap) { return bitmap && !bitmap->Empty(); }

}  // namespace

TAttackedForm::TAttackedForm(QWidget* parent)
    : TImageForm("Attacked Picture", "ImageAttacked", Qt::AlignCenter, parent) {}

TRebuiltForm::TRebuiltForm(QWidget* parent)
    : TImageForm("Rebuilt Watermark", "ImageRebuilt", Qt::AlignCenter, parent) {}

// Tries the right of the main window, then its left, then the screen's right edge. On a screen
// 1920 wide, with the main window from 100 to 899 and an outer width of 1248, the right would end
// at 2160 and the left would start at -1160, so the window goes to 672.
void PlaceBeside(const QWidget& main, QWidget& window) {
  const QScreen* screen = main.screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QRect beside = main.frameGeometry();
  QSize frame = window.frameGeometry().size() - window.size();
  if (frame.isEmpty()) frame = QSize(8, 32);  // before the window system has framed it
  const QSize outer = window.size() + frame;
  constexpr int kGap = 12;
  // QRect::right() is the last column inside the rectangle, hence the + 1 here and below.
  int left = beside.right() + 1 + kGap;
  if (left + outer.width() > free.right() + 1) left = beside.left() - kGap - outer.width();
  if (left < free.left()) left = std::max(free.left(), free.right() + 1 - outer.width());
  // std::clamp needs its upper bound to be no less than the lower, which the inner max keeps true
  // for a window taller than the screen.
  const int top = std::clamp(beside.top(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height()));
  window.move(left, top);
}

// The action is the parent, so the command is deleted along with it.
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

std::optional<TBenchPictures> TAttackBenchCommand::Pictures() const {
  const TSession& session = last_.Session();
  TBenchPictures pictures{session.Picture(TPictureKind::Source), session.Picture(TPictureKind::Watermark), nullptr};
  // Both pictures are needed; without either the action is disabled and a run cannot start.
  if (!Loaded(pictures.Source) || !Loaded(pictures.Watermark)) return std::nullopt;
  // The last Encrypt's marked picture is made of these two; otherwise the
  // run makes its own.
  if (last_.Valid()) pictures.Marked = session.Picture(TPictureKind::Embedded);
  return pictures;
}

void TAttackBenchCommand::UpdateAction() { action_->setEnabled(!last_.Session().PassRunning() && Pictures()); }

TAttackForm* TAttackBenchCommand::Show() {
  if (!form_) {
    // The form asks for the pictures through the callback, so it gets those loaded at that moment
    // and not those from when it was opened.
    form_ = new TAttackForm(
        dialogs_, [this] { return Pictures(); },
        [this](const QString& name, std::shared_ptr<const TBitmap> attacked, std::shared_ptr<const TBitmap> watermark) {
          OpenAttacked(name, std::move(attacked), std::move(watermark));
        },
        main_);
    form_->setAttribute(Qt::WA_DeleteOnClose);
    // Done on creation alone, so showing an open window again leaves it where the user moved it.
    PlaceBeside(*main_, *form_);
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
  return form_;
}

void TAttackBenchCommand::OpenAttacked(const QString& name, std::shared_ptr<const TBitmap> attacked,
                                       std::shared_ptr<const TBitmap> watermark) {
  OpenImageForm<TAttackedForm>(area_, std::move(attacked))->SubWindow()->setWindowTitle("Attacked Picture: " + name);
  // A row without a rebuilt watermark passes null, and then just the attacked picture opens.
  if (Loaded(watermark))
    OpenImageForm<TRebuiltForm>(area_, std::move(watermark))->SubWindow()->setWindowTitle("Rebuilt Watermark: " + name);
}

}  // namespace tessaly
