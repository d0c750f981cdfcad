/*
 * Builds the Report panel's text and its table of estimates from the session's pictures and the
 * results of the last passes. Session signals, a changed last Encrypt and new estimates lead to
 * Refresh, which rewrites the text, fills the table and lets a floating panel grow. Costly figures
 * wait until the panel is visible: ComputeWhenShown keeps the Encrypt's in encrypt_ until that
 * Encrypt changes, and Refresh asks TDetectability for the estimates. PassEnded adds the size a
 * Decrypt read, and SetPart holds text from other helpers. Refresh alone writes the text, so new
 * state has to be stored before it is called.
 */
#include "app/report/ReportDock.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/changes/ChangesCommand.h"
#include "app/report/Detectability.h"
#include "app/shell/WindowMenu.h"

namespace tessaly {

namespace {

void Append(QString& text, const TFigureLine& line) { text += QString::fromStdString(LineText(line)) + "\n"; }

// A null pointer and an empty bitmap both count as no picture, so callers may read the width and
// height once this is true.
bool Loaded(const TBitmap* bitmap) { return bitmap && !bitmap->Empty(); }

// The Detectability table's columns: what each estimate measures, and why
// it can be missing.
struct TEstimateColumn {
  const char* name;
  // A pointer to member lets FillDetectTable read the column's estimate from a row's
  // TStegoEstimates without a branch per estimate.
  std::optional<double> TStegoEstimates::*value;
  const char* measures;
  const char* missing;
};
// The order here is the order of the table's columns: the constructor takes the column count and
// headings from this array, and FillDetectTable indexes it by column.
const TEstimateColumn kEstimateColumns[] = {
    {"chi2P", &TStegoEstimates::Chi2P,
     "Chi-square attack: the probability that the pairs of values 2k and 2k + 1 were evened out, as replacing "
     "lowest bits does (near 1 after full replacement)",
     "undefined: fewer than two pairs of values occur"},
    {"rs", &TStegoEstimates::Rs,
     "RS: the share of pixels whose lowest bit was replaced, estimated from regular and singular groups",
     "undefined: no group of four pixels, or the groups give no real estimate"},
    {"spa", &TStegoEstimates::Spa,
     "SPA: the share of pixels whose lowest bit was replaced, estimated from pairs of neighbouring pixels",
     "undefined: no pair of neighbours, or the pairs give no real estimate"},
    {"ws", &TStegoEstimates::Ws,
     "WS: the share of pixels whose lowest bit was replaced, estimated from each pixel's distance to its "
     "neighbours' prediction",
     "undefined: no pixel off the border"},
};
constexpr int kEstimateDecimals = 6;
// A good line of the report, in characters: longer lines wrap.
constexpr int kLineCharacters = 88;

}  // namespace

TReportDock::TReportDock(TLastEncrypt& last, QWidget* parent, QMdiArea* area)
    : QDockWidget("Report", parent),
      last_(last),
      text_(new QTextEdit(this)),
      detectHeading_(new QLabel(this)),
      detectTable_(new QTableWidget(0, static_cast<int>(std::size(kEstimateColumns)), this)),
      detect_(new TDetectability(last, area, this)) {
  setObjectName("ReportDock");
  // Its figures explain themselves also while another window is active.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  text_->setObjectName("ReportText");
  text_->setReadOnly(true);
  text_->setAcceptRichText(false);
  text_->setLineWrapMode(QTextEdit::WidgetWidth);
  text_->setFont(fixed);
  detectHeading_->setObjectName("DetectHeading");
  detectTable_->setObjectName("DetectTable");
  detectTable_->setFont(fixed);
  detectTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // No scroll bars are needed, because FillDetectTable fixes the table's height to its rows and
  // the columns stretch to its width.
  detectTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detectTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detectTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  for (int c = 0; c < detectTable_->columnCount(); ++c) {
    auto* heading = new QTableWidgetItem(kEstimateColumns[c].name);
    heading->setToolTip(kEstimateColumns[c].measures);
    detectTable_->setHorizontalHeaderItem(c, heading);
  }
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(text_, 1);
  layout->addWidget(detectHeading_);
  layout->addWidget(detectTable_);
  setWidget(body);
  TSession& session = last_.Session();
  connect(&session, &TSession::pictureReplaced, this, &TReportDock::Refresh);
  connect(detect_, &TDetectability::changed, this, &TReportDock::Refresh);
  // A pass of either kind drops the size read by the previous Decrypt, so "Last Decrypt" is gone
  // from the report until a Decrypt ends with a new one.
  connect(&session, &TSession::passStarted, this, [this] {
    readSize_.reset();
    Refresh();
  });
  // A Decrypt that fails on a size too large for its source still read it.
  connect(&session, &TSession::passFinished, this, &TReportDock::PassEnded);
  connect(&session, &TSession::passFailed, this, [this](TCommand command) { PassEnded(command); });
  // The cached figures belong to the previous Encrypt. The Refresh here shows the placeholder
  // line, or no Encrypt part at all, until the queued ComputeWhenShown fills them in.
  connect(&last_, &TLastEncrypt::changed, this, [this] {
    encrypt_.reset();
    Refresh();
    // After the pass has handed the windows back.
    QTimer::singleShot(0, this, &TReportDock::ComputeWhenShown);
  });
  Refresh();
}

// The text box holds trimmed text, so its last newline is put back here. The estimates live in the
// table and not in the text box, so their lines are appended after a blank one.
QString TReportDock::Text() const {
  QString text = text_->toPlainText() + "\n";
  if (const std::vector<TFigureLine> lines = detect_->Lines(); !lines.empty()) {
    text += "\n";
    for (const TFigureLine& line : lines) Append(text, line);
  }
  return text;
}

// The old part is removed before the new one is appended, so a heading occurs at most once and an
// updated part moves to the end of the list.
void TReportDock::SetPart(const QString& heading, const QString& text) {
  parts_.removeIf([&](const auto& part) { return part.first == heading; });
  if (!text.isEmpty()) parts_.append({heading, text});
  Refresh();
}

// The size and place are set once, before the base class shows the panel. While the main window is
// hidden or the panel is docked, placed_ stays false and a later show tries again.
void TReportDock::setVisible(bool visible) {
  if (visible && !placed_ && isFloating() && parentWidget() && parentWidget()->isVisible()) {
    // First shown at its content's size, beside the main window (whose
    // size stays fixed) and clear of the program's other windows.
    placed_ = true;
    // The difference of the two sizes is the frame around the content. Before the first layout the
    // inner widget can be larger than the dock, and expandedTo keeps the difference from going
    // negative.
    resize(ContentSize() + (size() - widget()->size()).expandedTo(QSize(0, 0)));
    PlaceBeside(*parentWidget(), *this);
  }
  QDockWidget::setVisible(visible);
}

// While the panel was hidden, Refresh asked for no estimates and ComputeWhenShown returned early,
// so both are made up for here. The base class runs first.
void TReportDock::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  Refresh();
  ComputeWhenShown();
}

// Does nothing when the figures are already there, no Encrypt holds or the panel is hidden, so it
// can be called after any event that might have changed one of these.
void TReportDock::ComputeWhenShown() {
  if (encrypt_ || !last_.Valid() || !isVisible()) return;
  const TSession& session = last_.Session();
  try {
    // Both pictures are dereferenced without a check of their own, so this relies on Valid() being
    // true only while both are present.
    encrypt_ = EncryptFigures(*session.Picture(TPictureKind::Source), *session.Picture(TPictureKind::Embedded),
                              last_.WatermarkWidth(), last_.WatermarkHeight());
  } catch (const std::exception&) {
    // encrypt_ stays empty, so the report keeps its placeholder line and the next show or the end
    // of the next pass tries again.
    return;  // pictures that do not match: no figures
  }
  Refresh();
}

// Reached both from passFinished and from passFailed. The call is queued so that the figures are
// computed after the signal's other receivers have run.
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

// Rebuilds the whole text from the current state, so the order of the blocks here is the order in
// the report. The text and the table are both set before GrowToContent measures them.
void TReportDock::Refresh() {
  const TSession& session = last_.Session();
  QString text;
  const TBitmap* source = session.Picture(TPictureKind::Source).get();
  const TCapacity capacity = Loaded(source) ? CapacityOf(source->Width(), source->Height()) : TCapacity{};
  if (Loaded(source)) {
    Append(text, SourceLine(source->Width(), source->Height()));
    Append(text, CapacityLine(capacity));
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
  for (const auto& [heading, part] : parts_) text += "\n" + heading + "\n" + part + "\n";
  // The later blocks begin with a newline to part them from the one before. With no source loaded
  // that newline would lead the text, and trimmed() takes it off along with the last one.
  text_->setPlainText(text.trimmed());
  // The estimates take passes over whole pictures: only while shown.
  if (isVisible()) detect_->Request();
  // The table takes the rows known now. When TDetectability reports a change, Refresh runs again
  // and with it Request, so Request has to stay quiet when nothing new is to be worked out.
  FillDetectTable();
  GrowToContent();
}

// The first of the lines becomes the heading above the table, and without lines the heading is
// hidden. The table is shown only once there are rows, so a heading can stand alone while the
// estimates are still missing.
void TReportDock::FillDetectTable() {
  const std::vector<TFigureLine> lines = detect_->Lines();
  const std::vector<TDetectability::TDetectRow> rows = detect_->Rows();
  detectHeading_->setVisible(!lines.empty());
  if (!lines.empty()) detectHeading_->setText(QString::fromStdString(lines.front().Label + ": " + lines.front().Text));
  detectTable_->setVisible(!rows.empty());
  detectTable_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // The table owns its items: setting a new one deletes the item it replaces, so refilling the
    // same cells leaks nothing.
    detectTable_->setVerticalHeaderItem(r, new QTableWidgetItem(rows[r].label));
    for (int c = 0; c < detectTable_->columnCount(); ++c) {
      const TEstimateColumn& column = kEstimateColumns[c];
      // An estimate without a value leaves its cell blank, and the tooltip then tells why it is
      // undefined instead of what it measures.
      const std::optional<double> value = rows[r].estimates.*column.value;
      auto* item = new QTableWidgetItem(value ? QString::fromStdString(FixedText(*value, kEstimateDecimals)) : "");
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      item->setToolTip(value ? column.measures : QString(column.missing));
      detectTable_->setItem(r, c, item);
    }
  }
  // Every row in view: the table is as high as its rows.
  detectTable_->resizeRowsToContents();
  // With a header of 24, a frame of 1 and three rows of 30, the height is 24 + 2 + 90 = 116
  // pixels.
  int height = detectTable_->horizontalHeader()->sizeHint().height() + 2 * detectTable_->frameWidth();
  for (int r = 0; r < detectTable_->rowCount(); ++r) height += detectTable_->rowHeight(r);
  detectTable_->setFixedHeight(height);
}

// Works out the size from the font metrics and a copy of the text, not from the widgets' present
// size, so it also serves before the panel is first shown.
QSize TReportDock::ContentSize() const {
  const QFontMetrics metrics(text_->font());
  const int margins = 2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin()) + 12;
  int widest = 0;
  // The widest line is measured unwrapped. It is capped further down at kLineCharacters, beyond
  // which the text wraps.
  for (const QString& line : text_->toPlainText().split('\n'))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  // The table's rows, or those it will have once the estimates are worked out.
  const std::size_t rows = detect_->Lines().empty()   ? 0
                           : !detect_->Rows().empty() ? detect_->Rows().size()
                           : last_.Valid()            ? 6
                                                      : 3;
  int tableWidth = 0;
  if (rows > 0) {
    const QFontMetrics cells(detectTable_->font());
    // The sample texts stand for the widest row label and the widest cell. The number has as many
    // decimals as kEstimateDecimals, so the two have to change together.
    tableWidth = cells.horizontalAdvance("Green marked") + 16 + 2 * detectTable_->frameWidth() +
                 detectTable_->columnCount() * (cells.horizontalAdvance("-0.000000") + 16);
  }
  // With characters 8 pixels wide and margins of 30, a line of 900 is cut to 88 * 8 = 704, which
  // gives 734. A line of 200 gives 230, and the least width of 360 applies unless the table needs
  // more.
  const int width =
      std::max({std::min(widest, metrics.horizontalAdvance('x') * kLineCharacters) + margins, tableWidth + 8, 360});
  // The text's height once wrapped at that width.
  std::unique_ptr<QTextDocument> document(text_->document()->clone());
  document->setDefaultFont(text_->font());
  document->setTextWidth(width - margins + 12);
  int height = static_cast<int>(document->size().height()) + 2 * text_->frameWidth() + 8;
  if (rows > 0)
    height += detectHeading_->sizeHint().height() + detectTable_->horizontalHeader()->sizeHint().height() +
              static_cast<int>(rows) * detectTable_->verticalHeader()->defaultSectionSize() +
              2 * detectTable_->frameWidth() + 12;
  return {width, height};
}

// Only ever enlarges the panel, so a size the user has dragged wider or higher is kept. A docked
// panel is left to the main window's layout.
void TReportDock::GrowToContent() {
  if (!isFloating() || !isVisible() || !widget()) return;
  const QSize frame = size() - widget()->size();
  QSize wanted = (ContentSize() + frame).expandedTo(size());
  if (const QScreen* shown = screen()) {
    const QRect free = shown->availableGeometry();
    // QRect's right() and bottom() are the last pixels inside, hence the + 1: on a screen ending
    // at pixel 1919, a panel at x 1500 may be 420 wide. The last expandedTo keeps a panel that
    // already reaches past the edge from shrinking.
    wanted = wanted.boundedTo(QSize(free.right() + 1 - x(), free.bottom() + 1 - y())).expandedTo(size());
  }
  // Not over the program's other windows.
  if (wanted != size() && CoversNone(*this, QRect(frameGeometry().topLeft(), wanted + frameGeometry().size() - size())))
    resize(wanted);
}

// The main window is the dock's parent and deletes it, so the returned reference holds as long as
// that window does.
TReportDock& AddReportDock(QMainWindow& main, TLastEncrypt& last, QMdiArea* area) {
  auto* dock = new TReportDock(last, &main, area);
  main.addDockWidget(Qt::RightDockWidgetArea, dock);
  // Floating: docked, it would take room from the image windows' area.
  dock->setFloating(true);
  // Hidden here, the panel gets its size and place at its first show, in setVisible.
  dock->hide();
  QAction* showReport = dock->toggleViewAction();
  showReport->setText("&Report");
  showReport->setObjectName("ShowReport");
  return *dock;
}

// The menu gets the dock's own toggle action, so its check mark follows the panel also when that
// is closed by its title bar.
void AddReportCommand(const TWorkbench& bench) { bench.View.addAction(bench.Report.toggleViewAction()); }

}  // namespace tessaly
