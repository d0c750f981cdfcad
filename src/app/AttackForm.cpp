/*
 * Shows the attack window: a choice of attack families, a background run over them, and the
 * outcomes as a table and a chart. Run fetches the pictures, builds the attack list and starts a
 * TAttackRun, whose signals come back through Done for single outcomes and Ended for the finish.
 * Done stores outcomes by their place in the list, and Ended packs them into outcomes_, from which
 * the table, the chart and the exports are filled. UpdateButtons follows each change of state, so
 * the controls match whether a run is active.
 */
#include "app/AttackForm.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <sstream>
#include <string_view>

#include "analysis/BenchReport.h"
#include "analysis/FiguresText.h"
#include "app/AttackChart.h"
#include "app/BitmapImage.h"
#include "app/Dialogs.h"
#include "app/Session.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

// The position of a name is the column number FillTable uses, and the name itself is the key that
// finds a column's decimals and its tooltip. Reordering the list means changing FillTable too.
const QStringList kColumns = {"attack", "strength", "psnr", "ssim", "bitErrorRate", "nc", "ncc", "header", "exact"};
constexpr int kThumbnail = 32;
constexpr int kFamilyColumns = 4;

// Why a column's figure does not exist, for the empty cell's tooltip.
const std::map<std::string_view, const char*> kMissing = {
    {"strength", "none: the attack takes no strength"},
    {"psnr", "identical: the attacked picture equals the marked picture"},
    {"ssim", "undefined: smaller than 11 \u00d7 11"},
    {"bitErrorRate", "undefined: empty watermark"},
    {"nc", "undefined: all zero"},
    {"ncc", "undefined: constant"}};

// Null for a name the bench tables do not have, which callers must test for.
const TBenchColumn* BenchColumn(const QString& key) {
  for (const TBenchColumn& column : kBenchColumns)
    if (key == column.key) return &column;
  return nullptr;
}

QTableWidgetItem* NumberItem(std::optional<double> value, int column) {
  auto* item = new QTableWidgetItem;
  // Numbers sort as numbers (the column's delegate gives their text); a
  // figure that does not exist stays empty and says why.
  if (value) {
    // The value is stored as a double and not as text, so 9 sorts before 10.
    item->setData(Qt::DisplayRole, *value);
  } else if (const TBenchColumn* bench = BenchColumn(kColumns.value(column))) {
    if (const auto why = kMissing.find(bench->key); why != kMissing.end())
      item->setToolTip(QString::fromUtf8(why->second));
  }
  return item;
}

// A column's numbers with the decimals the bench's tables give it, the
// same for every row.
class TBenchNumberDelegate : public QStyledItemDelegate {
 public:
  TBenchNumberDelegate(int decimals, QObject* parent) : QStyledItemDelegate(parent), decimals_(decimals) {}
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    bool number = false;
    const double v = value.toDouble(&number);
    // Text cells and other types keep Qt's own rendering; even a string that reads as a number is
    // left alone.
    if (!number || value.typeId() != QMetaType::Double) return QStyledItemDelegate::displayText(value, locale);
    return QString::fromStdString(FixedText(v, decimals_));
  }

 private:
  int decimals_;
};

// The item carries the outcome's index, because the row number stops matching outcomes_ once the
// user sorts the table. OpenRow reads it back.
QTableWidgetItem* AttackItem(const TAttackOutcome& outcome, std::size_t index) {
  auto* item = new QTableWidgetItem(FamilyOf(outcome.Attack.Kind).Name);
  item->setData(Qt::UserRole, static_cast<qulonglong>(index));
  if (outcome.Rebuilt) {
    const QImage rebuilt = ToQImage(outcome.Rebuilt->ToBitmap());
    item->setIcon(QPixmap::fromImage(rebuilt.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio)));
  }
  return item;
}

std::shared_ptr<const TBitmap> Shared(TBitmap bitmap) { return std::make_shared<const TBitmap>(std::move(bitmap)); }

}  // namespace

TAttackForm::TAttackForm(IDialogs& dialogs, TPicturesNow pictures, TOpenAttacked open, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), pictures_(std::move(pictures)), open_(std::move(open)) {
  setObjectName("AttackForm");
  setWindowTitle("Attacks");
  table_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  table_->setObjectName("AttackTable");
  table_->setHorizontalHeaderLabels(kColumns);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setIconSize(QSize(kThumbnail, kThumbnail));
  table_->verticalHeader()->setDefaultSectionSize(kThumbnail + 4);
  table_->verticalHeader()->hide();
  // A column unknown to the bench tables, or one with negative decimals, keeps the table's default
  // delegate.
  for (int column = 0; column < kColumns.size(); ++column)
    if (const TBenchColumn* bench = BenchColumn(kColumns[column]); bench && bench->decimals >= 0)
      table_->setItemDelegateForColumn(column, new TBenchNumberDelegate(bench->decimals, table_));
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row) { OpenRow(row); });
  chart_ = new QChartView(new QChart, this);
  chart_->setObjectName("AttackChart");
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->chart()->setTitle("Bit error rate against strength");
  chart_->setMinimumSize(360, 280);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(table_);
  splitter->addWidget(chart_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({640, 600});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeFamilies());
  layout->addWidget(MakeButtons());
  layout->addWidget(splitter, 1);
  resize(1240, 660);
  // Must come last, since it touches the check boxes and buttons that MakeFamilies and MakeButtons
  // create.
  UpdateButtons();
}

TAttackForm::~TAttackForm() {
  // The run ends in the background, its reports to this window dropped.
  if (run_) run_->Cancel();
}

QWidget* TAttackForm::MakeFamilies() {
  auto* box = new QGroupBox("Attacks", this);
  auto* grid = new QGridLayout(box);
  for (const TAttackFamily& family : AttackFamilies()) {
    QString text = family.Name;
    if (!family.Strengths.empty()) {
      QStringList strengths;
      for (double s : family.Strengths) strengths << QString::number(s);
      text += " (" + strengths.join(", ") + ")";
    }
    auto* check = new QCheckBox(text, box);
    // The object name also carries the family's name for Chosen, which cuts off the prefix; the
    // visible text cannot serve, as it may list strengths.
    check->setObjectName(QString("Family_") + family.Name);
    // Checked before the signal is connected, because UpdateButtons would otherwise run while the
    // buttons do not exist yet.
    check->setChecked(true);
    connect(check, &QCheckBox::toggled, this, &TAttackForm::UpdateButtons);
    // The count so far is the box's index: the sixth box, index 5, goes to row 1, column 1 of the
    // four-column grid.
    const int at = static_cast<int>(families_.size());
    grid->addWidget(check, at / kFamilyColumns, at % kFamilyColumns);
    families_.push_back(check);
  }
  return box;
}

QWidget* TAttackForm::MakeButtons() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  runButton_ = new QPushButton("&Run", row);
  runButton_->setObjectName("RunAttacks");
  cancel_ = new QPushButton("Cancel", row);
  cancel_->setObjectName("CancelAttacks");
  export_ = new QPushButton("&Export", row);
  export_->setObjectName("ExportAttacks");
  auto* menu = new QMenu(export_);
  connect(menu->addAction("Table as &CSV…"), &QAction::triggered, this, &TAttackForm::ExportCsv);
  connect(menu->addAction("Chart as &PNG…"), &QAction::triggered, this, [this] { ExportChart(false); });
  connect(menu->addAction("Chart as &SVG…"), &QAction::triggered, this, [this] { ExportChart(true); });
  export_->setMenu(menu);
  progress_ = new QProgressBar(row);
  progress_->setObjectName("AttackProgress");
  state_ = new QLabel(row);
  state_->setObjectName("AttackState");
  connect(runButton_, &QPushButton::clicked, this, &TAttackForm::Run);
  connect(cancel_, &QPushButton::clicked, this, &TAttackForm::Cancel);
  for (QWidget* w : std::initializer_list<QWidget*>{runButton_, cancel_, progress_, export_}) layout->addWidget(w);
  layout->addWidget(state_, 1);
  return row;
}

// Builds the attack list from the checked boxes by joining their family names with commas and
// parsing the result, so a family's strengths are expanded by ParseAttackList and not here.
std::vector<TAttackSpec> TAttackForm::Chosen() const {
  QStringList names;
  for (QCheckBox* check : families_)
    if (check->isChecked()) names << check->objectName().mid(int(sizeof("Family_")) - 1);
  // With nothing checked the parser is not called, and the empty list keeps Run disabled.
  return names.isEmpty() ? std::vector<TAttackSpec>{} : ParseAttackList(names.join(',').toStdString());
}

// Choosing families and exporting are blocked during a run, since Ended compares its outcomes with
// the attack list fixed at the start.
void TAttackForm::UpdateButtons() {
  const bool running = Running();
  runButton_->setEnabled(!running && !Chosen().empty());
  cancel_->setEnabled(running);
  export_->setEnabled(!running && !outcomes_.empty());
  for (QCheckBox* check : families_) check->setEnabled(!running);
}

void TAttackForm::Run() {
  if (Running()) return;
  // Fetched anew for each run, so a picture loaded since the last one is used.
  const std::optional<TBenchPictures> pictures = pictures_();
  if (!pictures) {
    state_->setText("Load a source and a watermark, or Encrypt, first.");
    return;
  }
  attacks_ = Chosen();
  if (attacks_.empty()) return;
  SetChartSource(*chart_->chart(), pictures->SourceName);
  // One empty slot per attack; a slot still empty at the end marks an attack that did not finish.
  done_.assign(attacks_.size(), std::nullopt);
  outcomes_.clear();
  bench_.reset();
  // With outcomes_ just cleared, this empties the table and the chart, so old rows do not stand
  // beside the new run's progress.
  FillTable();
  progress_->setRange(0, static_cast<int>(attacks_.size()));
  progress_->setValue(0);
  state_->setText("Running..");
  run_ = new TAttackRun(*pictures, attacks_, seed_);
  // Connected before Start, so that no report can be emitted before there is a receiver.
  connect(run_, &TAttackRun::attackDone, this, &TAttackForm::Done);
  connect(run_, &TAttackRun::finished, this, &TAttackForm::Ended);
  run_->Start();
  UpdateButtons();
}

// Asks the run to stop and returns at once. run_ stays set until Ended arrives, which keeps a
// second run from starting in the meantime.
void TAttackForm::Cancel() {
  if (!run_) return;
  run_->Cancel();
  state_->setText("Cancelling..");
}

// The index places the outcome, so the result does not depend on the order in which attacks
// finish. The progress bar counts arrivals, not positions.
void TAttackForm::Done(std::size_t index, const TAttackOutcome& outcome) {
  if (index >= done_.size()) return;
  done_[index] = outcome;
  progress_->setValue(progress_->value() + 1);
}

void TAttackForm::Ended(std::shared_ptr<const TAttackBench> bench, const QString& error) {
  run_ = nullptr;  // the run deletes itself once this signal is over
  bench_ = std::move(bench);
  // Closes the gaps a cancelled run leaves while keeping the order of the attacks. If slots 0, 1
  // and 3 of 10 are filled, outcomes_ gets three entries and the label reads "Cancelled: 3 of 10
  // attacks".
  for (std::optional<TAttackOutcome>& outcome : done_)
    if (outcome) outcomes_.push_back(std::move(*outcome));
  done_.clear();
  FillTable();
  // An error takes precedence over the counts, as a failed run may also have fewer outcomes than
  // attacks.
  state_->setText(!error.isEmpty() ? error
                  : outcomes_.size() < attacks_.size()
                      ? QString("Cancelled: %1 of %2 attacks").arg(outcomes_.size()).arg(attacks_.size())
                      : QString("%1 attacks").arg(outcomes_.size()));
  UpdateButtons();
  // Shown once the table and the buttons are up to date, so the window behind the message already
  // has its final state.
  if (!error.isEmpty()) dialogs_.ShowError(this, error);
  emit runEnded();
}

void TAttackForm::FillTable() {
  // With sorting on, setting an item can move its row at once, and the remaining cells would land
  // in other rows.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(outcomes_.size()));
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const TAttackOutcome& o = outcomes_[i];
    const int row = static_cast<int>(i);
    table_->setItem(row, 0, AttackItem(o, i));
    table_->setItem(row, 1, NumberItem(o.Attack.Strength, 1));
    int column = 2;
    // These five fill columns 2 to 6 and must stay in the order of kColumns.
    for (std::optional<double> figure : {o.Psnr, o.Ssim, o.BitErrorRate, o.Nc, o.Ncc}) {
      table_->setItem(row, column, NumberItem(figure, column));
      ++column;
    }
    table_->setItem(row, 7, new QTableWidgetItem(o.Header ? "true" : "false"));
    table_->setItem(row, 8, new QTableWidgetItem(o.Exact ? "true" : "false"));
  }
  // A new run shows its rows in the order of the attacks; a click on a
  // heading sorts them.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
  PlotBitErrorRates(*chart_->chart(), outcomes_);
}

// Repeats the row's attack on the bench's marked picture to obtain the attacked picture, since an
// outcome is not asked for one here. It does nothing until a run has delivered its bench.
void TAttackForm::OpenRow(int row) {
  const QTableWidgetItem* item = table_->item(row, 0);
  if (!item || !bench_) return;
  // Taken from the item and not from the row number, which changes with sorting.
  const std::size_t index = item->data(Qt::UserRole).toULongLong();
  if (index >= outcomes_.size()) return;
  const TAttackOutcome& outcome = outcomes_[index];
  TAttackPicture attacked;
  try {
    ApplyAttack(outcome.Attack, bench_->Marked(), seed_, attacked);
    // "jpeg 50", as the row reads.
    open_(QString::fromStdString(outcome.Attack.Name()).replace(':', ' '), Shared(attacked.ToBitmap()),
          outcome.Rebuilt ? Shared(outcome.Rebuilt->ToBitmap()) : nullptr);
  } catch (const std::exception& e) {
    dialogs_.ShowError(this, ErrorText(e.what()));
  }
}

void TAttackForm::ExportCsv() {
  const std::optional<QString> file =
      dialogs_.SaveFile(this, QDir::current().filePath("attacks.csv"), "CSV files (*.csv)", "csv");
  // No file name means the dialog was cancelled; a refusal to replace an existing file ends the
  // export as well.
  if (!file || !AllowReplace(dialogs_, this, *file)) return;
  std::ostringstream text;
  // The whole table is written to memory first, so the sink gets it in a single write.
  WriteBenchCsv(text, outcomes_);
  try {
    SaveFileSafely(QFile::encodeName(*file).toStdString(), [&](IFileSink& sink) {
      const std::string bytes = text.str();
      sink.Write(bytes.data(), bytes.size());
    });
  } catch (const EPlatformError& e) {
    dialogs_.ShowError(this, ErrorText(e));
  }
}

void TAttackForm::ExportChart(bool svg) {
  // One suffix serves the proposed file name and the dialog's default extension, so both agree
  // with the chosen format.
  const QString suffix = svg ? "svg" : "png";
  const std::optional<QString> file = dialogs_.SaveFile(this, QDir::current().filePath("attacks." + suffix),
                                                        svg ? "SVG files (*.svg)" : "PNG files (*.png)", suffix);
  if (!file || !AllowReplace(dialogs_, this, *file)) return;
  if (!(svg ? SaveChartSvg(*chart_, *file) : SaveChartPng(dialogs_, *chart_, *file)))
    dialogs_.ShowError(this, "Cannot create file " + *file + ".");
}

}  // namespace tessaly
