/*
 * Builds the fixed-size main window and runs the load, encrypt, decrypt and save commands on an
 * engine it owns. The engine exists only after AttachValueForm, which must therefore come before
 * any of these commands. A pass runs on the GUI thread inside RunPass; the progress calls it makes
 * on this window let waiting events through about once a frame. Clicks and close requests can thus
 * arrive in the middle of a pass, and passRunning_ is what holds them off.
 */
#include "app/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/Embbed.h"
#include "app/Original.h"
#include "app/TransValue.h"
#include "app/Watermark.h"

namespace tessaly {

namespace {

constexpr int kClientWidth = 731;
constexpr int kClientHeight = 439;
constexpr int kStatusBarHeight = 25;
constexpr int kProgressBarHeight = 22;

QAction* MenuAction(QObject* owner, const char* name, const QString& text) {
  auto* action = new QAction(text, owner);
  action->setObjectName(name);
  return action;
}

QAction* Separator(QMenu* menu, const char* name) {
  QAction* action = menu->addSeparator();
  action->setObjectName(name);
  return action;
}

std::string LocalPath(const QString& file) { return QFile::encodeName(file).toStdString(); }

}  // namespace

// Without dialogs from the caller the window uses the real Qt ones.
TFormCrypt::TFormCrypt(std::unique_ptr<IDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
  setObjectName("FormCrypt");
  setWindowTitle("Tessaly");
  // CustomizeWindowHint drops the default buttons, and the maximize button is left out of the list
  // because the window has a fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  // Menu bar: "&Load", "&Option", and "&Save" and "E&xit" acting as entries.
  File1 = menuBar()->addMenu("&Load");
  File1->setObjectName("File1");
  OpenSource = MenuAction(this, "OpenSource", "L&oad source Image");
  OpenWatermark = MenuAction(this, "OpenWatermark", "Load &watermarking Image");
  OpenEmbbed = MenuAction(this, "OpenEmbbed", "Load &embbed Image");
  ShowValue = MenuAction(this, "ShowValue", "ShowValue");
  ShowValue->setCheckable(true);
  File1->addAction(OpenSource);
  Save1 = Separator(File1, "Save1");
  File1->addAction(OpenWatermark);
  N2 = Separator(File1, "N2");
  File1->addAction(OpenEmbbed);
  N3 = Separator(File1, "N3");
  File1->addAction(ShowValue);

  Edit1 = menuBar()->addMenu("&Option");
  Edit1->setObjectName("Edit1");
  Encrypt = MenuAction(this, "Encrypt", "E&ncrypt");
  Decrypt = MenuAction(this, "Decrypt", "&Decrypt");
  Edit1->addAction(Encrypt);
  N1 = Separator(Edit1, "N1");
  Edit1->addAction(Decrypt);

  Save = MenuAction(this, "Save", "&Save");
  Exit1 = MenuAction(this, "Exit1", "E&xit");
  menuBar()->addAction(Save);
  menuBar()->addAction(Exit1);

  // Nothing is loaded yet. Loading a watermark enables Encrypt, loading an embedded picture
  // enables Decrypt, and a successful Encrypt enables Save.
  Encrypt->setEnabled(false);
  Decrypt->setEnabled(false);
  Save->setEnabled(false);

  connect(OpenSource, &QAction::triggered, this, &TFormCrypt::OpenSourceClick);
  connect(OpenWatermark, &QAction::triggered, this, &TFormCrypt::OpenWatermarkClick);
  connect(OpenEmbbed, &QAction::triggered, this, &TFormCrypt::OpenEmbbedClick);
  connect(ShowValue, &QAction::triggered, this, &TFormCrypt::ShowValueClick);
  connect(Encrypt, &QAction::triggered, this, &TFormCrypt::EncryptClick);
  connect(Decrypt, &QAction::triggered, this, &TFormCrypt::DecryptClick);
  connect(Save, &QAction::triggered, this, &TFormCrypt::SaveClick);
  connect(Exit1, &QAction::triggered, this, &TFormCrypt::Exit1Click);

  // The client area: image windows above the progress bar, status bar below.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  mdiArea_ = new QMdiArea(central);
  mdiArea_->setObjectName("MdiArea");
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PBar = new QProgressBar(central);
  PBar->setObjectName("PBar");
  PBar->setRange(0, progress_.Max);
  PBar->setValue(0);
  PBar->setFixedHeight(kProgressBarHeight);
  PBar->setTextVisible(false);
  PBar->hide();
  layout->addWidget(mdiArea_, 1);
  layout->addWidget(PBar);
  setCentralWidget(central);

  StBar = new QStatusBar(this);
  StBar->setObjectName("StBar");
  StBar->setSizeGripEnabled(false);
  StBar->setFixedHeight(kStatusBarHeight);
  statusText_ = new QLabel(StBar);
  statusText_->setObjectName("StBarText");
  StBar->addWidget(statusText_, 1);
  setStatusBar(StBar);

  // The menu bar's height is added on top, so the 439 pixels below it stay whole: 25 for the
  // status bar and 414 for the image area, which gives up 22 while the progress bar shows.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TFormCrypt::~TFormCrypt() { FormDestroy(); }

// Frees the engine's pictures. It does nothing before AttachValueForm and can be called twice,
// since resetting an empty pointer has no effect.
void TFormCrypt::FormDestroy() {
  if (!engine_) return;
  engine_->SourceBitmap.reset();
  engine_->WatermarkBitmap.reset();
  engine_->EmbeddedBitmap.reset();
  engine_->ExtractedBitmap.reset();
}

// The engine is built on the value form's three lists and reports its progress to this window.
// Calling this again replaces the engine, and the pictures loaded into the old one go with it.
void TFormCrypt::AttachValueForm(TValueForm* valueForm) {
  valueForm_ = valueForm;
  engine_ = std::make_unique<TCryptEngine>(valueForm->UnsortList(), valueForm->SortList(), valueForm->NewList(),
                                           static_cast<IBusyIndicator&>(*this));
}

QString TFormCrypt::StatusText() const { return statusText_->text(); }

void TFormCrypt::ShowError(const EPlatformError& error) {
  dialogs_->ShowError(this, QString::fromStdString(DisplayText(error.Message())));
}

std::optional<QString> TFormCrypt::AskOpenFile() {
  std::optional<QString> file = dialogs_->OpenPicture(this, openFileName_);
  // All three loads share this name, so each dialog proposes the file last chosen in any of them.
  // Cancelling keeps it.
  if (file) openFileName_ = *file;
  return file;
}

// Loads a chosen file into one of the engine's pictures and returns true only when that worked; an
// error has already been shown by then. The dialog comes first, so cancelling leaves the field's
// old picture in place.
bool TFormCrypt::LoadInto(std::unique_ptr<TBitmap>& field, bool to24Bits) {
  const std::optional<QString> file = AskOpenFile();
  if (!file) return false;
  field = std::make_unique<TBitmap>();
  try {
    field->LoadFromFile(LocalPath(*file));
    if (to24Bits) field->SetPixelFormat(TPixelFormat::pf24bit);
  } catch (const EPlatformError& e) {
    ShowError(e);
    return false;
  }
  return true;
}

void TFormCrypt::OpenSourceClick() {
  // Replacing a picture during a pass would take it away from under the engine.
  if (passRunning_) return;
  // The test is for an open window, not for a loaded picture: once the window is closed, another
  // source can be loaded.
  if (FormExists<TOriginalForm>()) {
    dialogs_->ShowMessage(this, "Source Image has existed, Can't not open it again.");
    return;
  }
  if (!LoadInto(engine_->SourceBitmap, true)) return;
  OpenImageForm<TOriginalForm>(mdiArea_, *engine_->SourceBitmap);
}

void TFormCrypt::OpenWatermarkClick() {
  if (passRunning_) return;
  if (FormExists<TWatermarkForm>()) {
    dialogs_->ShowMessage(this, "Watermarking Image has existed, Can't not open it again.");
    return;
  }
  if (FormExists<TEmbbedForm>()) {
    dialogs_->ShowMessage(this, "You had opened the embbed image, so can't not open the watermarking Image.");
    return;
  }
  if (!LoadInto(engine_->WatermarkBitmap, false)) return;
  OpenImageForm<TWatermarkForm>(mdiArea_, *engine_->WatermarkBitmap);
  // Watermark and embedded windows exclude each other, so these two loads switch the window
  // between encrypting and decrypting.
  Encrypt->setEnabled(true);
  Decrypt->setEnabled(false);
}

void TFormCrypt::OpenEmbbedClick() {
  if (passRunning_) return;
  if (FormExists<TWatermarkForm>()) {
    dialogs_->ShowMessage(this, "You had opened the watermarking image, so can't not open the embbed image.");
    return;
  }
  if (FormExists<TEmbbedForm>()) {
    dialogs_->ShowMessage(this, "Embbed Image has existed, Can't not open it again.");
    return;
  }
  if (!LoadInto(engine_->EmbeddedBitmap, false)) return;
  OpenImageForm<TEmbbedForm>(mdiArea_, *engine_->EmbeddedBitmap);
  Encrypt->setEnabled(false);
  Decrypt->setEnabled(true);
}

// Runs a pass with the commands disabled and afterwards gives each the state it had before,
// whether the pass ends or throws. A caller that wants to change one of them, as EncryptClick does
// with Save, must do so after RunPass returns, or its change is overwritten.
void TFormCrypt::RunPass(const std::function<void()>& pass) {
  QAction* held[] = {OpenSource, OpenWatermark, OpenEmbbed, Encrypt, Decrypt, Save};
  bool enabled[std::size(held)];
  for (std::size_t i = 0; i < std::size(held); ++i) {
    enabled[i] = held[i]->isEnabled();
    held[i]->setEnabled(false);
  }
  passRunning_ = true;
  // The windows get their first turn a frame after the pass begins: a pass
  // shorter than that runs without stopping.
  sinceFlush_.start();
  auto restore = [&] {
    passRunning_ = false;
    for (std::size_t i = 0; i < std::size(held); ++i) held[i]->setEnabled(enabled[i]);
    // Steps and list lines added since the last Flush have not been shown yet; these two lines
    // catch up.
    PBar->setValue(progress_.Position);
    if (valueForm_) valueForm_->SyncLists();
  };
  try {
    pass();
  } catch (...) {
    // The state is put back before the exception goes on, so the caller's handler can show a
    // dialog or close the window.
    restore();
    throw;
  }
  restore();
}

void TFormCrypt::EncryptClick() {
  if (passRunning_) return;
  if (const auto refusal = engine_->EncryptRefusal()) {
    dialogs_->ShowMessage(this, QString::fromStdString(*refusal));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PBar->show();
  try {
    RunPass([this] { engine_->Encrypt(); });
  } catch (const EPlatformError& e) {
    // Not left looking busy, and Save never writes the half-made picture.
    PBar->hide();
    // Every way out must undo the override cursor exactly once, since Qt keeps these cursors on a
    // stack.
    QApplication::restoreOverrideCursor();
    Save->setEnabled(false);
    ShowError(e);
    if (closeRequested_) close();
    return;
  }
  PBar->hide();
  QApplication::restoreOverrideCursor();
  Save->setEnabled(true);
  // closeEvent refused a close asked for during the pass. It goes through now because RunPass has
  // cleared passRunning_.
  if (closeRequested_) close();
}

void TFormCrypt::DecryptClick() {
  if (passRunning_) return;
  if (const auto refusal = engine_->DecryptRefusal()) {
    dialogs_->ShowMessage(this, QString::fromStdString(*refusal));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PBar->show();
  try {
    RunPass([this] { engine_->Decrypt(); });
  } catch (const EPlatformError& e) {
    PBar->hide();
    QApplication::restoreOverrideCursor();
    ShowError(e);
    if (closeRequested_) close();
    return;
  }
  PBar->hide();
  // Set after the pass, as RunPass would restore the old state. When Decrypt fails, Save keeps the
  // state it had before.
  Save->setEnabled(false);
  QApplication::restoreOverrideCursor();
  if (closeRequested_) close();
}

void TFormCrypt::SaveClick() {
  if (passRunning_ || !engine_->EmbeddedBitmap) return;
  const std::optional<QString> file = dialogs_->SavePicture(this, saveFileName_);
  if (!file) return;
  // Remembered before writing, so the next dialog proposes this name even if the save fails.
  saveFileName_ = *file;
  try {
    engine_->EmbeddedBitmap->SaveToFile(LocalPath(*file));
  } catch (const EPlatformError& e) {
    ShowError(e);
  }
}

void TFormCrypt::Exit1Click() { close(); }

void TFormCrypt::ShowValueClick() {
  // The check mark alone decides (the action flips it when chosen).
  if (!valueForm_) return;
  if (ShowValue->isChecked()) {
    valueForm_->show();
    valueForm_->raise();
    valueForm_->activateWindow();
  } else {
    valueForm_->hide();
  }
}

void TFormCrypt::closeEvent(QCloseEvent* event) {
  // A pass runs to its end first; the window closes when it is over.
  if (passRunning_) {
    // Only noted here; EncryptClick or DecryptClick calls close again once the pass is over.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  closeRequested_ = false;
  event->accept();
}

void TFormCrypt::SetStatus(const std::string& text) { statusText_->setText(QString::fromStdString(text)); }

void TFormCrypt::StepProgress() {
  progress_.Step();
  ProcessMessages();
}

void TFormCrypt::ProcessMessages() {
  // Called once per row or record: look at the clock only now and then, and
  // let the windows work about once a frame.
  if ((++calls_ & 63) != 0) return;
  if (!sinceFlush_.isValid() || sinceFlush_.elapsed() >= frameMs_) Flush();
}

void TFormCrypt::Flush() {
  PBar->setValue(progress_.Position);
  if (valueForm_) valueForm_->SyncLists();
  // Any slot of this window can run in here, in the middle of the engine's work. A new command
  // that touches the engine needs the same passRunning_ check as the others.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Restarted after the events, so the time they took does not count towards the next frame.
  sinceFlush_.start();
}

void TFormCrypt::HideProgress() { PBar->hide(); }

// The window keeps its own copy of the bitmap. While it is open it counts as an embedded image, so
// no watermark or embedded picture can be loaded.
void TFormCrypt::ShowResultImage(const TBitmap& bitmap) { OpenImageForm<TEmbbedForm>(mdiArea_, bitmap); }

}  // namespace tessaly
