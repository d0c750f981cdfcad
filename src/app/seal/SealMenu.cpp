/*
 * Seals or checks the picture of the current window. Seal and Check get the key through Ask, then
 * hand Run a piece of work and a follow-up: the work runs as a job and fills a TSealOutcome, the
 * follow-up opens windows and writes the report on the GUI thread. busy_ is set from Run until the
 * job's end and greys both commands meanwhile. After an Encrypt pass a separate job looks at the
 * source and leaves busy_ as it is.
 */
#include "app/seal/SealMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <cctype>

#include "analysis/FiguresText.h"
#include "app/report/ReportDock.h"
#include "app/robust/RobustMarkDialog.h"
#include "app/session/Session.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MenuCommands.h"

namespace tessaly {

namespace {

const TPictureWindowKind kSealedFormKind{"Sealed Image", "ImageSealed", Qt::AlignCenter, "sealed.png"};
const TPictureWindowKind kSealMapFormKind{"Seal Map", "ImageSealMap", Qt::AlignCenter, "seal-map.png", false};
const TPictureWindowKind kRestoredFormKind{"Restored Image", "ImageRestored", Qt::AlignCenter, "restored.png"};

QString LinesText(const std::vector<TFigureLine>& lines) {
  QString out;
  for (const TFigureLine& line : lines) out += QString::fromStdString(LineText(line)) + "\n";
  return out;
}

// A share of 0.873 reads as 87.3 % of the blocks. Zero reads as none; a share just above zero
// still gives a percentage, with one decimal.
std::string ShareText(double share) { return share > 0 ? FixedText(share * 100, 1) + " % of the blocks" : "none"; }

// A missing PSNR is shown as identical, a missing SSIM as none, so both optional figures are
// tested before they are read.
QString SealedText(const QString& picture, const TSealResult& s) {
  return LinesText({{"Picture", picture.toStdString()},
                    {"Sealed", "yes: save it losslessly (PNG, BMP, TIFF or WebP)"},
                    {"PSNR", s.Figures.Psnr ? FixedText(*s.Figures.Psnr, 2) + " dB" : "identical"},
                    {"SSIM", s.Figures.Ssim ? FixedText(*s.Figures.Ssim, 4) : "none"},
                    {"Block size", std::to_string(s.BlockSize)},
                    {"Restorable", ShareText(s.RestorableShare) + " (coarse)"},
                    {"Fully restorable", ShareText(s.FullQualityShare)}});
}

QString CheckText(const QString& picture, const TSealCheck& c) {
  std::vector<TFigureLine> lines = {{"Picture", picture.toStdString()}};
  if (!c.Sealed) {
    lines.push_back({"Sealed", "no seal with this key (none, another key, or not a seal)"});
    return LinesText(lines);
  }
  lines.push_back({"Whole", c.Whole ? "yes" : "no"});
  // With 3 changed of 400 kept blocks and a fraction of 0.0075 this reads 3 of 400 (0.75 %).
  lines.push_back({"Changed blocks", std::to_string(c.ChangedBlocks) + " of " + std::to_string(c.KeptBlocks) + " (" +
                                         FixedText(c.ChangedFraction * 100, 2) + " %)"});
  lines.push_back({"Block size", std::to_string(c.BlockSize)});
  lines.push_back({"Rebuilt blocks", std::to_string(c.RestoredBlocks)});
  lines.push_back({"Not rebuilt", std::to_string(c.UnrestoredBlocks)});
  if (c.Cropped)
    lines.push_back({"Cropped", "from " + SizeText(c.OriginalWidth, c.OriginalHeight) + " at x " +
                                    std::to_string(c.OffsetX) + ", y " + std::to_string(c.OffsetY)});
  return LinesText(lines);
}

// Blocks in exec until the dialog closes. No value means cancelled, which callers must tell from
// an accepted empty key, the public one.
std::optional<TSealAnswer> AskWithDialog(QWidget* parent, bool withBlock) {
  TSealDialog dialog(withBlock, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Answer();
}

}  // namespace

TSealedForm::TSealedForm(QWidget* parent) : TImageForm(kSealedFormKind, parent) {}
TSealMapForm::TSealMapForm(QWidget* parent) : TImageForm(kSealMapFormKind, parent) {}
TRestoredForm::TRestoredForm(QWidget* parent) : TImageForm(kRestoredFormKind, parent) {}

// main is the parent and deletes this object, so AddSealCommands keeps no pointer. The last call
// sets the first states, as the signals tell of later changes.
TSealMenu::TSealMenu(QMainWindow& main, QMenu& menu, QMdiArea* area, IDialogs& dialogs, TSession& session,
                     TReportDock& report)
    : QObject(&main), main_(main), area_(area), dialogs_(dialogs), session_(session), report_(report) {
  setObjectName("SealCommands");
  Ask = [this](bool withBlock) { return AskWithDialog(&main_, withBlock); };
  seal_ = AddMenuCommand(menu, "SealPicture", "&Seal Picture…");
  check_ = AddMenuCommand(menu, "CheckSeal", "&Check Seal");
  connect(seal_, &QAction::triggered, this, &TSealMenu::Seal);
  connect(check_, &QAction::triggered, this, &TSealMenu::Check);
  connect(&menu, &QMenu::aboutToShow, this, &TSealMenu::UpdateActions);
  connect(&session_, &TSession::commandStatesChanged, this, &TSealMenu::UpdateActions);
  connect(area_, &QMdiArea::subWindowActivated, this, &TSealMenu::UpdateActions);
  connect(&session_, &TSession::passFinished, this, &TSealMenu::EncryptEnded);
  UpdateActions();
}

// passFinished carries the command that ran; the rest concerns Encrypt alone. The job captures the
// shared source, so its pixels stay alive until the check is done, even if the session takes
// another source.
void TSealMenu::EncryptEnded(TCommand command) {
  if (command != TCommand::Encrypt) return;
  const std::shared_ptr<const TBitmap> source = session_.Picture(TPictureKind::Source);
  if (!source || source->Empty()) return;
  // Empty options keep the job off the status bar, and with no failure callback a check that fails
  // leaves no message.
  session_.Jobs().Run<std::string>(
      this, {}, [source](TJobControl&) { return SealedSourceWarning(*source); },
      [this](std::string& warning) {
        if (warning.empty()) return;
        // toupper is undefined for most negative values, which a plain char can hold, hence the
        // cast to unsigned char first.
        warning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(warning[0])));
        ShowReport(QString::fromStdString(warning + "."));
        session_.Note("Warning: the source was sealed; Encrypt broke its seal");
      },
      {});
}

void TSealMenu::UpdateActions() {
  const bool picture = CurrentForm(*area_) != nullptr;
  seal_->setEnabled(!busy_ && picture);
  check_->setEnabled(!busy_ && picture);
}

// Success and failure both go through ended, so busy_ is cleared either way. That happens before
// done runs, so busy_ no longer holds the commands back while done opens windows or shows an
// error.
void TSealMenu::Run(const QString& doing, std::function<TSealOutcome(TJobControl&)> work,
                    std::function<void(const TSealOutcome&)> done) {
  busy_ = true;
  UpdateActions();
  const auto ended = [this, done](const TSealOutcome& outcome) {
    busy_ = false;
    UpdateActions();
    done(outcome);
  };
  TJobOptions options;
  options.doing = doing;
  // The work holds what it reads (the shared picture): the window may close
  // meanwhile.
  session_.Jobs().Run<TSealOutcome>(
      this, std::move(options), std::move(work), [ended](TSealOutcome& outcome) { ended(outcome); },
      [ended](const QString& error) {
        // A thrown error arrives as an outcome with just error set; done must test that before it
        // reads sealed or check.
        TSealOutcome failed;
        failed.error = error;
        ended(failed);
      });
}

void TSealMenu::ShowReport(const QString& text) {
  report_.SetPart(kSealHeading, text);
  report_.show();
}

void TSealMenu::Seal() {
  TImageForm* form = CurrentForm(*area_);
  if (busy_ || !form || !form->SharedBitmap()) return;
  const std::shared_ptr<const TBitmap> bitmap = form->SharedBitmap();
  const std::optional<TSealAnswer> answer = Ask(true);
  if (!answer) return;
  // An unsuitable size is refused before a job starts; an empty text means the size will do.
  if (const std::string why = SealSizeRefusal(bitmap->Width(), bitmap->Height(), answer->BlockSize); !why.empty())
    return session_.Note("The picture cannot be sealed: " + QString::fromStdString(why));
  const QString picture = form->windowTitle();
  Run(
      "Sealing the picture…",
      [bitmap, key = RobustKeyText(answer->Key), block = answer->BlockSize](TJobControl& control) {
        TSealResult result = RunSeal({*bitmap, key, block}, &control);
        TSealOutcome outcome;
        // The pixels move into the shared picture first; the rest of the result, its figures, then
        // goes along without a second picture.
        outcome.picture = std::make_shared<const TBitmap>(std::move(result.Sealed));
        result.Sealed = TBitmap();
        outcome.sealed = std::move(result);
        return outcome;
      },
      [this, picture](const TSealOutcome& outcome) {
        if (!outcome.error.isEmpty()) return dialogs_.ShowError(&main_, outcome.error);
        OpenImageForm<TSealedForm>(area_, outcome.picture);
        UpdateActions();
        ShowReport(SealedText(picture, *outcome.sealed));
        session_.Note("Seal added to " + picture);
      });
}

void TSealMenu::Check() {
  TImageForm* form = CurrentForm(*area_);
  if (busy_ || !form || !form->SharedBitmap()) return;
  const std::optional<TSealAnswer> answer = Ask(false);
  if (!answer) return;
  const QString picture = form->windowTitle();
  Run(
      "Checking the seal…",
      [bitmap = form->SharedBitmap(), key = RobustKeyText(answer->Key)](TJobControl& control) {
        TSealCheckResult result = RunSealCheck({*bitmap, key, false, true}, &control);
        TSealOutcome outcome;
        // A whole or unsealed picture gets no map and no restored picture: the null pointers tell
        // the follow-up to open neither window.
        if (result.Check.Sealed && !result.Check.Whole) {
          outcome.map = std::make_shared<const TBitmap>(SealMapOver(result.Check, *bitmap));
          outcome.picture = std::make_shared<const TBitmap>(std::move(result.Check.Restored));
        }
        result.Check.Restored = TBitmap();
        outcome.check = std::move(result.Check);
        return outcome;
      },
      [this, picture](const TSealOutcome& outcome) {
        if (!outcome.error.isEmpty()) return ShowReport("The seal could not be checked: " + outcome.error);
        const TSealCheck& c = *outcome.check;
        ShowReport(CheckText(picture, c));
        if (outcome.map) OpenImageForm<TSealMapForm>(area_, outcome.map);
        // With 5 changed blocks and none rebuilt, the map opens and the restored picture does not.
        if (outcome.picture && c.RestoredBlocks > 0) OpenImageForm<TRestoredForm>(area_, outcome.picture);
        UpdateActions();
        session_.Note(!c.Sealed ? "No seal with this key found in " + picture
                      : c.Whole ? picture + " is whole: its seal holds"
                                : picture + " was changed: " + QString::number(c.ChangedBlocks) + " blocks");
      });
}

void AddSealCommands(const TWorkbench& bench) {
  QMenuBar& bar = *bench.Main.menuBar();
  auto* menu = new QMenu("&Seal", &bar);
  menu->setObjectName("Seal1");
  // Right after the Robust menu.
  const QList<QAction*> menus = bar.actions();
  // indexOf gives -1 when the Robust menu is not on the bar. With it at index 3 of 6 menus, the
  // new one goes in before index 4; when it is last, adding at the end also puts the new one right
  // after it.
  const qsizetype robust = menus.indexOf(bench.Robust.menuAction());
  if (robust >= 0 && robust + 1 < menus.size())
    bar.insertMenu(menus[robust + 1], menu);
  else
    bar.addMenu(menu);
  new TSealMenu(bench.Main, *menu, bench.Area, bench.Dialogs, bench.Session, bench.Report);
}

}  // namespace tessaly
