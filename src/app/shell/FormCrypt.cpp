#include "app/shell/FormCrypt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/attacks/AttackBenchCommand.h"
#include "app/bitplanes/BitPlaneCommand.h"
#include "app/changes/ChangesCommand.h"
#include "app/histogram/HistogramCommand.h"
#include "app/inspect/PictureInspect.h"
#include "app/pictures/EmbbedForm.h"
#include "app/pictures/OriginalForm.h"
#include "app/pictures/WatermarkForm.h"
#include "app/report/MarkedCheck.h"
#include "app/report/ReportDock.h"
#include "app/robust/RobustMenu.h"
#include "app/seal/SealMenu.h"
#include "app/shell/About.h"
#include "app/shell/DropLoads.h"
#include "app/shell/ElidedLabel.h"
#include "app/shell/MenuCommands.h"
#include "app/shell/WindowMenu.h"
#include "app/shell/Workbench.h"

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

// A load is refused while an image window of its own kind is open; the
// watermark and the marked-picture loads also while one of the other's is.
struct LoadRule {
  TPictureKind kind;
  bool (TFormCrypt::*firstCheck)() const;
  const char* firstMessage;
  bool (TFormCrypt::*secondCheck)() const;
  const char* secondMessage;
};

constexpr LoadRule kLoadRules[] = {
    {TPictureKind::Source, &TFormCrypt::FormExists<TOriginalForm>, "Source Image has existed, Can't not open it again.",
     nullptr, nullptr},
    {TPictureKind::Watermark, &TFormCrypt::FormExists<TWatermarkForm>,
     "Watermarking Image has existed, Can't not open it again.", &TFormCrypt::FormExists<TEmbbedForm>,
     "You had opened the embbed image, so can't not open the watermarking Image."},
    {TPictureKind::Embedded, &TFormCrypt::FormExists<TWatermarkForm>,
     "You had opened the watermarking image, so can't not open the embbed image.", &TFormCrypt::FormExists<TEmbbedForm>,
     "Embbed Image has existed, Can't not open it again."},
};

}  // namespace

TFormCrypt::TFormCrypt(TSession& session, std::unique_ptr<IDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), session_(session), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
  setObjectName("FormCrypt");
  setWindowTitle("Tessaly");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  CreateMenus();
  CreateClientArea();
  ConnectSession();
  CreateHelpers();
  UpdateMenus();
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TFormCrypt::~TFormCrypt() {
  // Gone in the middle of a pass (the program ends): the cursor is the application's.
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void TFormCrypt::CreateMenus() {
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

  // Load, Option, Save and Exit keep their places; the menus added since
  // follow them.
  View1 = AddMenu(*menuBar(), "ViewMenu", "&View");
  Robust1 = AddMenu(*menuBar(), "RobustMenu", "&Robust");
  Window1 = AddMenu(*menuBar(), "WindowMenu", "&Window");
  Help1 = AddMenu(*menuBar(), "HelpMenu", "&Help");
  // The Help menu opens with its manual, ahead of the About boxes.
  AddManualCommand(*Help1, this);
  connect(AddMenuCommand(*Help1, "AboutTessaly", "&About Tessaly"), &QAction::triggered, this,
          [this] { dialogs_->ShowAbout(this, "About Tessaly", AboutText()); });
  connect(AddMenuCommand(*Help1, "AboutQt", "About &Qt"), &QAction::triggered, qApp, &QApplication::aboutQt);

  connect(OpenSource, &QAction::triggered, this, &TFormCrypt::OpenSourceClick);
  connect(OpenWatermark, &QAction::triggered, this, &TFormCrypt::OpenWatermarkClick);
  connect(OpenEmbbed, &QAction::triggered, this, &TFormCrypt::OpenEmbbedClick);
  connect(ShowValue, &QAction::triggered, this, &TFormCrypt::ShowValueClick);
  connect(Encrypt, &QAction::triggered, this, &TFormCrypt::EncryptClick);
  connect(Decrypt, &QAction::triggered, this, &TFormCrypt::DecryptClick);
  connect(Save, &QAction::triggered, this, &TFormCrypt::SaveClick);
  connect(Exit1, &QAction::triggered, this, &TFormCrypt::Exit1Click);
}

void TFormCrypt::CreateClientArea() {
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
  PBar->setRange(0, TSession::ProgressMax());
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
  statusText_ = new TElidedLabel(StBar);
  statusText_->setObjectName("StBarText");
  StBar->addWidget(statusText_, 1);
  setStatusBar(StBar);
}

void TFormCrypt::CreateHelpers() {
  new TWindowMenu(*this, Window1, *mdiArea_, *dialogs_, session_);
  new TDropLoads(*this, *dialogs_, session_,
                 [this](TPictureKind kind, const QString& file) { LoadPicture(kind, file); });
  auto* lastEncrypt = new TLastEncrypt(session_, this);
  TReportDock& report = AddReportDock(*this, *lastEncrypt, mdiArea_);
  const TWorkbench bench{*this, session_, *dialogs_, mdiArea_, StBar, *View1, *Robust1, *lastEncrypt, report};
  // A feature of the workbench is a folder of its own and one line here, in
  // the order of its commands in the View menu and its parts on the status bar.
  for (TAddFeature add : {AddPictureInspect, AddChangesWindow, AddReportCommand, AddMarkedCheck, AddAttackBench,
                          AddBitPlanes, AddHistogram, AddRobustCommands, AddSealCommands})
    add(bench);
  // Right of every feature's part: what runs in the background.
  session_.Jobs().ShowOn(StBar);
}

void TFormCrypt::ConnectSession() {
  connect(&session_, &TSession::commandStatesChanged, this, &TFormCrypt::UpdateMenus);
  connect(&session_, &TSession::statusChanged, this, &TFormCrypt::SetStatus);
  connect(&session_, &TSession::note, this, &TFormCrypt::SetStatus);
  connect(&session_, &TSession::progressChanged, PBar, &QProgressBar::setValue);
  connect(&session_, &TSession::passStarted, this, &TFormCrypt::PassStarted);
  connect(&session_, &TSession::resultReady, this, &TFormCrypt::ShowResult);
  connect(&session_, &TSession::passFinished, this, [this] { PassEnded(std::nullopt); });
  connect(&session_, &TSession::passFailed, this, [this](TCommand, const QString& message) { PassEnded(message); });
  connect(&session_, &TSession::pictureLoaded, this, [this](TPictureKind kind) {
    std::shared_ptr<const TBitmap> bitmap = session_.Picture(kind);
    if (kind == TPictureKind::Source)
      OpenImageForm<TOriginalForm>(mdiArea_, bitmap);
    else if (kind == TPictureKind::Watermark)
      OpenImageForm<TWatermarkForm>(mdiArea_, bitmap);
    else
      OpenImageForm<TEmbbedForm>(mdiArea_, bitmap);
  });
}

void TFormCrypt::UpdateMenus() {
  for (QAction* load : {OpenSource, OpenWatermark, OpenEmbbed}) load->setEnabled(session_.LoadsEnabled());
  Encrypt->setEnabled(session_.EncryptEnabled());
  Decrypt->setEnabled(session_.DecryptEnabled());
  Save->setEnabled(session_.SaveEnabled());
}

QString TFormCrypt::StatusText() const { return statusText_->text(); }

void TFormCrypt::SetStatus(const QString& text) {
  statusText_->SetText(text);
  // Painted at once: a stage's text is seen before its work begins.
  statusText_->repaint();
}

void TFormCrypt::LoadPicture(TPictureKind kind, const QString& fileName) {
  for (const LoadRule& rule : kLoadRules) {
    if (rule.kind != kind) continue;
    for (auto [check, message] :
         {std::pair{rule.firstCheck, rule.firstMessage}, {rule.secondCheck, rule.secondMessage}})
      if (check && (this->*check)()) {
        dialogs_->ShowMessage(this, message);
        return;
      }
  }
  const std::optional<QString> file =
      fileName.isEmpty() ? dialogs_->OpenPicture(this, openFileName_) : std::optional<QString>(fileName);
  if (!file) return;
  openFileName_ = *file;
  if (const std::optional<QString> error = session_.Load(kind, *file)) dialogs_->ShowError(this, *error);
}

void TFormCrypt::OpenSourceClick() { LoadPicture(TPictureKind::Source); }
void TFormCrypt::OpenWatermarkClick() { LoadPicture(TPictureKind::Watermark); }
void TFormCrypt::OpenEmbbedClick() { LoadPicture(TPictureKind::Embedded); }

void TFormCrypt::RunCommand(TCommand command) {
  if (const std::optional<QString> refusal = session_.Refusal(command)) {
    dialogs_->ShowMessage(this, *refusal);
    return;
  }
  session_.Start(command);
}

void TFormCrypt::EncryptClick() { RunCommand(TCommand::Encrypt); }
void TFormCrypt::DecryptClick() { RunCommand(TCommand::Decrypt); }

void TFormCrypt::PassStarted() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  busyCursor_ = true;
  PBar->show();
}

void TFormCrypt::ShowResult(TCommand command, std::shared_ptr<const TBitmap> bitmap) {
  OpenImageForm<TEmbbedForm>(mdiArea_, bitmap);
  // Decrypt hides the bar before its last status text.
  if (command == TCommand::Decrypt) PBar->hide();
}

void TFormCrypt::PassEnded(const std::optional<QString>& error) {
  // Never left looking busy, also after an error.
  PBar->hide();
  QApplication::restoreOverrideCursor();
  busyCursor_ = false;
  if (error) dialogs_->ShowError(this, *error);
  if (closeRequested_) close();
}

void TFormCrypt::SaveClick() {
  if (!session_.SaveEnabled()) return;
  // A failed load of a marked picture leaves an empty one in its place:
  // written, it would be a file that holds nothing, reported as saved.
  if (const std::shared_ptr<const TBitmap> marked = session_.Picture(TPictureKind::Embedded);
      !marked || marked->Empty()) {
    dialogs_->ShowMessage(this, "There is no marked picture to save.");
    return;
  }
  const std::optional<QString> file = dialogs_->SavePicture(this, saveFileName_);
  if (!file) return;
  saveFileName_ = *file;
  // The one case where Save asks: it would replace the source picture's file.
  if (session_.IsSourceFile(*file) &&
      !dialogs_->Confirm(this, "The file " + *file + " holds the source image. Replace it with the marked picture?"))
    return;
  if (const std::optional<QString> error = session_.SaveMarked(*file)) dialogs_->ShowError(this, *error);
}

void TFormCrypt::Exit1Click() { close(); }

void TFormCrypt::ShowValueClick() {
  // The check mark alone decides (the action flips it when chosen).
  session_.RequestValueWindow(ShowValue->isChecked());
}

void TFormCrypt::closeEvent(QCloseEvent* event) {
  // A pass runs to its end first, the windows working meanwhile; the window
  // closes when it is over (PassEnded).
  if (session_.PassRunning()) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  closeRequested_ = false;
  event->accept();
}

}  // namespace tessaly
