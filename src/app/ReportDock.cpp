/*
 * Shows figures on the pictures and the last passes as one plain text, which Refresh() rebuilds as
 * a whole. Signals from the session, the last Encrypt and the estimates drop or fill cached
 * results (encrypt_, readSize_) and then call Refresh(), which formats what is there. Costly
 * figures wait until the panel is visible: ComputeWhenShown() fills encrypt_, and Refresh()
 * requests the estimates from detect_, whose changed signal brings it back to show them.
 */
#include "app/ReportDock.h"

#include <QAction>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "app/Detectability.h"

namespace tessaly {

namespace {

void Append(QString& text, const TFigureLine& line) { text += QString::fromStdString(LineText(line)) + "\n"; }

bool Loaded(const TBitmap* bitmap) { return bitmap && !bitmap->Empty(); }

}  // namespace

TReportDock::TReportDock(TLastEncrypt& last, QWidget* parent, QMdiArea* area)
    : QDockWidget("Report", parent),
      last_(last),
      text_(new QPlainTextEdit(this)),
      detect_(new TDetectability(last, area, this)) {
  setObjectName("ReportDock");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  text_->setObjectName("ReportText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setWidget(text_);
  TSession& session = last_.Session();
  connect(&session, &TSession::pictureReplaced, this, &TReportDock::Refresh);
  connect(detect_, &TDetectability::changed, this, &TReportDock::Refresh);
  connect(&session, &TSession::passStarted, this, [this] {
    // Dropped at the start of either command, so a pass that ends before reading a size does not
    // show the previous Decrypt's.
    readSize_.reset();
    Refresh();
  });
  // A Decrypt that fails on a size too large for its source still read it.
  connect(&session, &TSession::passFinished, this, &TReportDock::PassEnded);
  connect(&session, &TSession::passFailed, this, [this](TCommand command) { PassEnded(command); });
  connect(&last_, &TLastEncrypt::changed, this, [this] {
    encrypt_.reset();
    Refresh();
    // After the pass has handed the windows back.
    QTimer::singleShot(0, this, &TReportDock::ComputeWhenShown);
  });
  Refresh();
}

QString TReportDock::Text() const { return text_->toPlainText(); }

// Removes the part of this heading before appending the new text, so a replaced part moves to the
// end of the panel and a heading occurs once. An empty text just removes it.
void TReportDock::SetPart(const QString& heading, const QString& text) {
  parts_.removeIf([&](const auto& part) { return part.first == heading; });
  if (!text.isEmpty()) parts_.append({heading, text});
  Refresh();
}

void TReportDock::setVisible(bool visible) {
  // Placed once, so a position the user chose later is kept. The main window must be visible, as
  // the place is worked out from its frame on the screen.
  if (visible && !placed_ && isFloating() && parentWidget() && parentWidget()->isVisible()) {
    // First shown beside the main window, whose size stays fixed.
    placed_ = true;
    const QRect main = parentWidget()->frameGeometry();
    const QRect screen = parentWidget()->screen()->availableGeometry();
    // On a screen spanning 0 to 1919, a main window from 100 to 1099 puts the panel at 1107 to
    // 1626. One from 700 to 1699 would push it to 2226, so it moves left to 173 to 692. One from
    // 400 to 1599 has room on neither side, and the panel ends at 1919, over it.
    QRect wanted(main.right() + 8, main.top(), 520, main.height());
    if (wanted.right() > screen.right()) wanted.moveRight(main.left() - 8);  // else on its left
    if (wanted.left() < screen.left()) wanted.moveRight(screen.right());     // else over it
    setGeometry(wanted);
  }
  QDockWidget::setVisible(visible);
}

void TReportDock::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  Refresh();
  ComputeWhenShown();
}

// May be called at any time: it returns at once when the figures are there, the last Encrypt no
// longer holds or the panel is hidden. An exception leaves encrypt_ empty, so the next call tries
// again.
void TReportDock::ComputeWhenShown() {
  if (encrypt_ || !last_.Valid() || !isVisible()) return;
  const TSession& session = last_.Session();
  try {
    encrypt_ = EncryptFigures(*session.Picture(TPictureKind::Source), *session.Picture(TPictureKind::Embedded),
                              last_.WatermarkWidth(), last_.WatermarkHeight());
  } catch (const std::exception&) {
    return;  // pictures that do not match: no figures
  }
  Refresh();
}

void TReportDock::PassEnded(TCommand command) {
  // Shown during a Decrypt, the panel still owes the last Encrypt's figures.
  QTimer::singleShot(0, this, &TReportDock::ComputeWhenShown);
  if (command != TCommand::Decrypt) return;
  // The extracted picture's height and width, payload lines 0 and 1, against
  // the source of this Decrypt.
  TRecordList& payload = last_.Session().NewList();
  const TBitmap* source = last_.Session().Picture(TPictureKind::Source).get();
  if (payload.Items.Count() >= 2 && Loaded(source))
    readSize_ = ReadSizeLine(CapacityOf(source->Width(), source->Height()), payload.PayloadAt(1), payload.PayloadAt(0));
  Refresh();
}

void TReportDock::Refresh() {
  const TSession& session = last_.Session();
  QString text;
  const TBitmap* source = session.Picture(TPictureKind::Source).get();
  const TCapacity capacity = Loaded(source) ? CapacityOf(source->Width(), source->Height()) : TCapacity{};
  if (Loaded(source)) {
    Append(text, SourceLine(source->Width(), source->Height()));
    Append(text, CapacityLine(capacity));
    // Inside the source's block because the watermark is measured against the source's capacity.
    if (const TBitmap* watermark = session.Picture(TPictureKind::Watermark).get(); Loaded(watermark))
      Append(text, WatermarkLine(capacity, watermark->Width(), watermark->Height()));
  }
  if (last_.Valid()) {
    text += "\nLast Encrypt\n";
    if (!encrypt_) {
      text += "(figures computed when the Report is shown)\n";
    } else {
      Append(text, CarriersUsedLine(*encrypt_));
      Append(text, PixelsChangedLine(*encrypt_));
      for (const TFigureLine& line : DifferenceLines(encrypt_->Changes, "\u221E")) Append(text, line);
    }
    Append(text, {"Changes window", kChangesLegend});
  }
  if (readSize_) {
    text += "\nLast Decrypt\n";
    Append(text, *readSize_);
  }
  // The estimates take passes over whole pictures: only while shown.
  if (isVisible()) detect_->Request();
  if (const std::vector<TFigureLine> lines = detect_->Lines(); !lines.empty()) {
    text += "\n";
    for (const TFigureLine& line : lines) Append(text, line);
  }
  for (const auto& [heading, part] : parts_) text += "\n" + heading + "\n" + part + "\n";
  text_->setPlainText(text);
}

// The main window owns the dock as its parent; the caller gets a reference and must not delete it.
TReportDock& AddReportDock(QMainWindow& main, TLastEncrypt& last, QMdiArea* area) {
  auto* dock = new TReportDock(last, &main, area);
  main.addDockWidget(Qt::RightDockWidgetArea, dock);
  // Floating: docked, it would take room from the image windows' area.
  dock->setFloating(true);
  dock->hide();
  // Qt's own toggle action follows the dock's visibility, so its tick stays right when the panel
  // is closed by its title bar or shown by a check.
  QAction* showReport = dock->toggleViewAction();
  showReport->setText("&Report");
  showReport->setObjectName("ShowReport");
  return *dock;
}

}  // namespace tessaly
