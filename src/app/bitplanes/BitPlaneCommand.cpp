/*
 * Swaps the picture in the current window for one of its bit planes and back. The menu toggle and
 * the keys go through Show, which builds the plane, hands it to the form and stores the choice as
 * a property of that form; Step reads the property back to move on from it. No choice is held in
 * the command itself, so Update reads it again whenever a window is activated or a plane is
 * switched.
 */
#include "app/bitplanes/BitPlaneCommand.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <algorithm>

#include "app/pictures/ImageForm.h"
#include "app/shell/MenuCommands.h"

namespace tessaly {

namespace {

// The choice kept on the window itself, so it goes with it: channel * 8 + bit.
constexpr const char* kPlaneProperty = "bitPlane";
// Upper limit for Step, which relies on Grey having the highest value in TPlaneChannel.
constexpr int kLastChannel = static_cast<int>(TPlaneChannel::Grey);

QAction* KeyAction(QMainWindow* window, const char* name, QKeyCombination key) {
  auto* action = new QAction(window);
  action->setObjectName(name);
  action->setShortcut(QKeySequence(key));
  // The action sits in no menu, so its shortcut works only once a widget has it.
  window->addAction(action);
  return action;
}

}  // namespace

TBitPlaneCommand::TBitPlaneCommand(QMainWindow* window, QMenu* view, QMdiArea* area, QStatusBar* bar)
    : QObject(window), area_(area), planeText_(new QLabel(bar)) {
  toggle_ = AddMenuCommand(*view, "BitPlane", "Bit &Plane", {Qt::CTRL | Qt::SHIFT | Qt::Key_B});
  toggle_->setCheckable(true);
  toggle_->setStatusTip("Alt+Up, Alt+Down: the bit; Alt+Right, Alt+Left: the channel; Alt+0: the picture");
  // Bound to triggered, not toggled: setChecked in Update does not emit triggered, so refreshing
  // the check mark cannot call Show again.
  connect(toggle_, &QAction::triggered, this,
          [this](bool on) { Show(CurrentForm(*area_), on ? std::optional(TPlaneChoice{}) : std::nullopt); });
  const struct {
    const char* name;
    QKeyCombination key;
    int bits, channels;
  } steps[] = {{"PlaneBitUp", Qt::ALT | Qt::Key_Up, 1, 0},
               {"PlaneBitDown", Qt::ALT | Qt::Key_Down, -1, 0},
               {"PlaneChannelNext", Qt::ALT | Qt::Key_Right, 0, 1},
               {"PlaneChannelPrevious", Qt::ALT | Qt::Key_Left, 0, -1}};
  for (const auto& step : steps) {
    QAction* action = KeyAction(window, step.name, step.key);
    connect(action, &QAction::triggered, this, [this, step] { Step(step.bits, step.channels); });
    keys_.push_back(action);
  }
  QAction* off = KeyAction(window, "PlaneOff", Qt::ALT | Qt::Key_0);
  connect(off, &QAction::triggered, this, [this] { Show(CurrentForm(*area_), std::nullopt); });
  keys_.push_back(off);

  planeText_->setObjectName("PlaneText");
  bar->addPermanentWidget(planeText_);
  connect(area_, &QMdiArea::subWindowActivated, this, &TBitPlaneCommand::Update);
  Update();
}

std::optional<TPlaneChoice> TBitPlaneCommand::Shown(const TImageForm& form) {
  const QVariant code = form.property(kPlaneProperty);
  if (!code.isValid()) return std::nullopt;
  // Undoes the packing done in Show: 19 gives channel 2 and bit 3. This holds only while the bit
  // stays within 0 to 7.
  return TPlaneChoice{static_cast<TPlaneChannel>(code.toInt() / 8), code.toInt() % 8};
}

void TBitPlaneCommand::Show(TImageForm* form, std::optional<TPlaneChoice> choice) {
  if (!form) return Update();
  QImage plane;
  if (choice) {
    const TPictureImage rows(std::make_shared<const TBitmap>(BitPlane(form->Bitmap(), choice->Channel, choice->Bit)));
    // A deep copy: the plane's 24-bit bitmap goes with `rows`.
    plane = rows.BottomUp().convertToFormat(QImage::Format_Grayscale8);
  }
  // Without a choice, the form gets a null image and the property an invalid QVariant, which
  // removes it, so Shown then returns nothing.
  form->ShowInstead(plane);
  form->setProperty(kPlaneProperty,
                    choice ? QVariant(static_cast<int>(choice->Channel) * 8 + choice->Bit) : QVariant());
  Update();
}

void TBitPlaneCommand::Step(int bits, int channels) {
  TImageForm* form = CurrentForm(*area_);
  if (!form) return;
  // With no plane shown, stepping starts from Red, bit 0: the first Alt+Up shows bit 1, while
  // Alt+Down is clamped and shows bit 0.
  TPlaneChoice choice = Shown(*form).value_or(TPlaneChoice{});
  choice.Bit = std::clamp(choice.Bit + bits, 0, 7);
  choice.Channel = static_cast<TPlaneChannel>(std::clamp(static_cast<int>(choice.Channel) + channels, 0, kLastChannel));
  Show(form, choice);
}

void TBitPlaneCommand::Update() {
  const TImageForm* form = CurrentForm(*area_);
  const std::optional<TPlaneChoice> shown = form ? Shown(*form) : std::nullopt;
  toggle_->setEnabled(form);
  toggle_->setChecked(shown.has_value());
  for (QAction* key : keys_) key->setEnabled(form);
  planeText_->setText(shown ? QString::fromStdString(PlaneName(shown->Channel, shown->Bit)) : QString());
}

// The command passes the main window to QObject as its parent, which deletes it, so the pointer
// need not be kept.
void AddBitPlanes(const TWorkbench& bench) { new TBitPlaneCommand(&bench.Main, &bench.View, bench.Area, bench.Bar); }

}  // namespace tessaly
