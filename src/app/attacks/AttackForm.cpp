/*
 * Runs a chosen set of attacks on a marked picture in the background and shows the measured
 * figures in a table and a chart. Run checks the input, then starts a TAttackRun; its reports are
 * collected in done_ by attack index and join outcomes_ only when the run ends. The table, the
 * chart and the CSV are filled from outcomes_, which can hold one run of each mark as long as both
 * used the same source. The finished bench is kept per mark too, because opening a row applies its
 * attack again to the marked picture.
 */
#include "app/attacks/AttackForm.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

#include "analysis/BenchReport.h"
#include "analysis/FiguresText.h"
#include "app/attacks/AttackChart.h"
#include "app/pictures/PictureImage.h"
#include "app/session/Session.h"
#include "app/shell/Dialogs.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

constexpr int kThumbnail = 32;
// The table's last column: which mark a row measured.
constexpr int kSchemeColumn = static_cast<int>(kBenchColumnCount);
// Indexed by TMarkScheme: the combo box is filled in this order and SchemeChosen casts its index
// back, so names and enumerators must stay in step.
const char* const kSchemeNames[] = {"Hidden bits", "Robust mark"};

QStringList Headers() {
  QStringList headers;
  for (const TBenchColumn& column : kBenchColumns) headers << column.key;
  return headers << "scheme";
}
constexpr int kFamilyColumns = 4;

// Why a column's figure does not exist, for the empty cell's tooltip.
const std::map<std::string_view, const char*> kMissing = {
    {"strength", "none: the attack takes no strength"},
    {"psnr", "identical: the attacked picture equals the marked picture"},
    {"ssim", "undefined: smaller than 11 \u00d7 11"},
    {"bitErrorRate", "undefined: empty watermark"},
    {"nc", "undefined: all zero"},
    {"ncc", "undefined: constant"}};

// Why a row has no figure in a column.
QString MissingReason(const TAttackOutcome& o, std::string_view key) {
  const bool measured = key == "psnr" || key == "ssim" || key == "bitErrorRate" || key == "nc" || key == "ncc";
  // The mark's own reasons come before the size test: a robust row's nc says it is not measured
  // even where the attack also changed the size.
  if (o.Scheme == TMarkScheme::Robust && (key == "nc" || key == "ncc")) return "not measured for the robust mark";
  if (o.Scheme == TMarkScheme::Robust && key == "bitErrorRate") return "undefined: too small to read";
  if (!o.SameSize && measured) return "undefined: the attack changed the picture's size";
  const auto why = kMissing.find(key);
  return why != kMissing.end() ? QString::fromUtf8(why->second) : QString();
}

QTableWidgetItem* NumberItem(std::optional<double> value, const QString& missing) {
  auto* item = new QTableWidgetItem;
  // Numbers sort as numbers (the column's delegate gives their text); a
  // figure that does not exist stays empty and says why.
  if (value)
    item->setData(Qt::DisplayRole, *value);
  else
    item->setToolTip(missing);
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
    // Text such as "12" converts to a number as well, so the type decides; whatever is not a
    // double keeps Qt's own display.
    if (!number || value.typeId() != QMetaType::Double) return QStyledItemDelegate::displayText(value, locale);
    return QString::fromStdString(FixedText(v, decimals_));
  }

 private:
  int decimals_;
};

QTableWidgetItem* AttackItem(const TAttackOutcome& outcome, const std::string& name, std::size_t index) {
  auto* item = new QTableWidgetItem(QString::fromStdString(name));
  // Sorting moves rows, so the item carries its index in outcomes_, which OpenRow reads back
  // instead of going by the row number.
  item->setData(Qt::UserRole, static_cast<qulonglong>(index));
  if (outcome.Rebuilt) {
    const QImage rebuilt = ToQImage(outcome.Rebuilt->ToBitmap());
    item->setIcon(QPixmap::fromImage(rebuilt.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio)));
  }
  return item;
}

std::shared_ptr<const TBitmap> Shared(TBitmap bitmap) { return std::make_shared<const TBitmap>(std::move(bitmap)); }

}  // namespace

TAttackForm::TAttackForm(IDialogs& dialogs, TJobRunner& jobs, TPicturesNow pictures, TOpenAttacked open,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      jobs_(jobs),
      pictures_(std::move(pictures)),
      open_(std::move(open)) {
  setObjectName("AttackForm");
  setWindowTitle("Attacks");
  table_ = new QTableWidget(0, kSchemeColumn + 1, this);
  table_->setObjectName("AttackTable");
  table_->setHorizontalHeaderLabels(Headers());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setIconSize(QSize(kThumbnail, kThumbnail));
  table_->verticalHeader()->setDefaultSectionSize(kThumbnail + 4);
  table_->verticalHeader()->hide();
  for (std::size_t column = 0; column < kBenchColumnCount; ++column)
    if (const int decimals = kBenchColumns[column].decimals; decimals >= 0)
      table_->setItemDelegateForColumn(static_cast<int>(column), new TBenchNumberDelegate(decimals, table_));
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
  layout->addWidget(MakeScheme());
  layout->addWidget(MakeButtons());
  layout->addWidget(splitter, 1);
  resize(1240, 660);
  // Comes last, because it reads or sets widgets that the three Make methods create.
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
    // Chosen cuts the family's name out of this object name, so the prefix must be the same in
    // both places.
    check->setObjectName(QString("Family_") + family.Name);
    // Checked before the connection below is made, since UpdateButtons uses the combo box and the
    // buttons, which do not exist yet.
    check->setChecked(family.Standard);  // the sharing families are asked for
    connect(check, &QCheckBox::toggled, this, &TAttackForm::UpdateButtons);
    const int at = static_cast<int>(families_.size());
    grid->addWidget(check, at / kFamilyColumns, at % kFamilyColumns);
    families_.push_back(check);
  }
  return box;
}

QWidget* TAttackForm::MakeScheme() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  scheme_ = new QComboBox(row);
  scheme_->setObjectName("AttackScheme");
  // Filled before the signal is connected: the first addItem moves the index from -1 to 0, and
  // UpdateButtons would then run before the buttons are made.
  for (const char* name : kSchemeNames) scheme_->addItem(name);
  payload_ = new QLineEdit("Tessaly", row);
  payload_->setObjectName("AttackPayload");
  payload_->setToolTip("The robust mark's payload: 1 to 8 bytes of text");
  key_ = new QLineEdit(row);
  key_->setObjectName("AttackKey");
  key_->setPlaceholderText("the public key");
  connect(scheme_, &QComboBox::currentIndexChanged, this, &TAttackForm::UpdateButtons);
  auto* schemeLabel = new QLabel("&Mark:", row);
  schemeLabel->setBuddy(scheme_);
  auto* payloadLabel = new QLabel("&Payload:", row);
  payloadLabel->setBuddy(payload_);
  auto* keyLabel = new QLabel("&Key:", row);
  keyLabel->setBuddy(key_);
  for (QWidget* w : std::initializer_list<QWidget*>{schemeLabel, scheme_, payloadLabel, payload_, keyLabel, key_})
    layout->addWidget(w);
  layout->addStretch(1);
  return row;
}

TMarkScheme TAttackForm::SchemeChosen() const { return static_cast<TMarkScheme>(scheme_->currentIndex()); }

void TAttackForm::SetScheme(TMarkScheme scheme) { scheme_->setCurrentIndex(static_cast<int>(scheme)); }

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

// The names go in the order of the boxes, joined by commas for ParseAttackList; with nothing
// checked the parser is not asked. sizeof counts the closing null, hence the minus one: seven
// characters are cut, so that Family_jpeg leaves jpeg.
std::vector<TAttackSpec> TAttackForm::Chosen() const {
  QStringList names;
  for (QCheckBox* check : families_)
    if (check->isChecked()) names << check->objectName().mid(int(sizeof("Family_")) - 1);
  return names.isEmpty() ? std::vector<TAttackSpec>{} : ParseAttackList(names.join(',').toStdString());
}

// Decides in one place what can be used, and is called when a run starts or ends and when a box or
// the mark changes. During a run the inputs are locked and, of the buttons, only Cancel is
// enabled; the payload and the key are open for the robust mark alone.
void TAttackForm::UpdateButtons() {
  const bool running = Running();
  runButton_->setEnabled(!running && !Chosen().empty());
  cancel_->setEnabled(running);
  export_->setEnabled(!running && !outcomes_.empty());
  for (QCheckBox* check : families_) check->setEnabled(!running);
  scheme_->setEnabled(!running);
  const bool robust = SchemeChosen() == TMarkScheme::Robust;
  payload_->setEnabled(!running && robust);
  key_->setEnabled(!running && robust);
}

// Each refusal comes before anything is cleared, so a missing picture, an empty choice or a bad
// payload leaves the earlier results on show. After that the earlier run of this mark is dropped,
// the table is refilled, and the new run goes on in the background until Ended.
void TAttackForm::Run() {
  if (Running()) return;
  const std::optional<TBenchPictures> pictures = pictures_();
  if (!pictures) {
    state_->setText("Load a source and a watermark, or Encrypt, first.");
    return;
  }
  attacks_ = Chosen();
  if (attacks_.empty()) return;
  // An empty key field means the public default key, as its placeholder says.
  TBenchMark mark{
      SchemeChosen(), {}, key_->text().isEmpty() ? std::string(kRobustDefaultKey) : key_->text().toStdString()};
  if (mark.Scheme == TMarkScheme::Robust) {
    // Read only for the robust mark, as text that does not make a payload is refused by an
    // exception; the reason goes to the state line.
    try {
      mark.Payload = TRobustPayload::FromText(payload_->text().toStdString());
    } catch (const ERefused& e) {
      state_->setText(QString::fromStdString(e.what()));
      return;
    }
  }
  // The last run of the other mark stays beside this one while the source does.
  running_ = mark.Scheme;
  // Compared by pointer, not by pixels: the same file loaded again as a new bitmap counts as
  // another source, and the results of both marks go. source_ shares ownership, so a new bitmap
  // cannot turn up at the old address and pass for the old one.
  if (pictures->Source != source_) {
    outcomes_.clear();
    for (auto& bench : benches_) bench.reset();
    source_ = pictures->Source;
  }
  // Only this mark's rows go. Its bench goes with them below, as OpenRow must not pair new rows
  // with an old marked picture.
  std::erase_if(outcomes_, [this](const TAttackOutcome& o) { return o.Scheme == running_; });
  benches_[static_cast<int>(running_)].reset();
  SetChartSource(*chart_->chart(), pictures->SourceName);
  // One slot per attack, filled by index, so the rows follow the attacks' order in whatever order
  // the results arrive.
  done_.assign(attacks_.size(), std::nullopt);
  FillTable();
  progress_->setRange(0, static_cast<int>(attacks_.size()));
  progress_->setValue(0);
  state_->setText("Running..");
  run_ = new TAttackRun(jobs_, *pictures, attacks_, seed_, std::move(mark));
  // Connected before Start, so that no early report is lost.
  connect(run_, &TAttackRun::attackDone, this, &TAttackForm::Done);
  connect(run_, &TAttackRun::finished, this, &TAttackForm::Ended);
  run_->Start();
  UpdateButtons();
}

// Only asks for the stop: run_ stays set until Ended, which also keeps the attacks already
// measured.
void TAttackForm::Cancel() {
  if (!run_) return;
  run_->Cancel();
  state_->setText("Cancelling..");
}

void TAttackForm::Done(std::size_t index, const TAttackOutcome& outcome) {
  // done_ is empty once a run has ended, so a late report falls out here.
  if (index >= done_.size()) return;
  done_[index] = outcome;
  progress_->setValue(progress_->value() + 1);
}

// Handles a full, a cancelled and a failed run alike. What was measured is kept in each case:
// slots without an outcome are skipped, and the state line shows the error or, for 3 of 10,
// "Cancelled: 3 of 10 attacks".
void TAttackForm::Ended(std::shared_ptr<const IAttackScheme> bench, const QString& error) {
  run_ = nullptr;  // the run deletes itself once this signal is over
  benches_[static_cast<int>(running_)] = std::move(bench);
  std::size_t ran = 0;
  for (std::optional<TAttackOutcome>& outcome : done_)
    if (outcome) outcomes_.push_back(std::move(*outcome)), ++ran;
  done_.clear();
  FillTable();
  state_->setText(!error.isEmpty()        ? error
                  : ran < attacks_.size() ? QString("Cancelled: %1 of %2 attacks").arg(ran).arg(attacks_.size())
                                          : QString("%1 attacks").arg(ran));
  UpdateButtons();
  if (!error.isEmpty()) dialogs_.ShowError(this, error);
  emit runEnded();
}

void TAttackForm::FillTable() {
  // With sorting on, setItem could move a row while it is being filled, and the remaining cells
  // would land in another row.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(outcomes_.size()));
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const TAttackOutcome& o = outcomes_[i];
    const int row = static_cast<int>(i);
    const std::array<TBenchCell, kBenchColumnCount> cells = BenchCells(o);
    for (std::size_t c = 0; c < kBenchColumnCount; ++c) {
      const TBenchCell& cell = cells[c];
      const int column = static_cast<int>(c);
      if (c == 0)
        table_->setItem(row, column, AttackItem(o, cell.word, i));
      else if (cell.flag)
        table_->setItem(row, column, new QTableWidgetItem(*cell.flag ? "true" : "false"));
      else
        table_->setItem(row, column, NumberItem(cell.number, MissingReason(o, kBenchColumns[c].key)));
    }
    table_->setItem(row, kSchemeColumn, new QTableWidgetItem(kSchemeNames[static_cast<int>(o.Scheme)]));
  }
  // A new run shows its rows in the order of the attacks; a click on a
  // heading sorts them.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Switching sorting on sorts at once by the indicator's column; with -1 set above, the rows keep
  // their order.
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
  PlotBitErrorRates(*chart_->chart(), outcomes_);
}

// The attacked picture is made anew here by applying the row's attack to the bench's marked
// picture with seed_, which Run also passes to the measurement, so that a random attack repeats
// what the row shows. The rebuilt watermark comes from the outcome, and null is passed on where
// there is none.
void TAttackForm::OpenRow(int row) {
  const QTableWidgetItem* item = table_->item(row, 0);
  if (!item) return;
  const std::size_t index = item->data(Qt::UserRole).toULongLong();
  if (index >= outcomes_.size()) return;
  const TAttackOutcome& outcome = outcomes_[index];
  const std::shared_ptr<const IAttackScheme>& bench = benches_[static_cast<int>(outcome.Scheme)];
  if (!bench) return;
  TAttackPicture attacked;
  try {
    ApplyAttack(outcome.Attack, bench->Marked(), seed_, attacked);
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
  if (!file || !AllowReplace(dialogs_, this, *file)) return;
  // The rows of the mark chosen, when it has run; else the other's.
  TMarkScheme scheme = SchemeChosen();
  if (std::none_of(outcomes_.begin(), outcomes_.end(), [&](const TAttackOutcome& o) { return o.Scheme == scheme; }))
    scheme = scheme == TMarkScheme::Hidden ? TMarkScheme::Robust : TMarkScheme::Hidden;
  // One file holds one mark's rows, since WriteBenchCsv takes a single scheme.
  std::vector<TAttackOutcome> rows;
  std::copy_if(outcomes_.begin(), outcomes_.end(), std::back_inserter(rows),
               [&](const TAttackOutcome& o) { return o.Scheme == scheme; });
  std::ostringstream text;
  // The text is complete in memory before the file is touched, so the sink gets it in a single
  // write.
  WriteBenchCsv(text, rows, scheme);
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
  const QString suffix = svg ? "svg" : "png";
  const std::optional<QString> file = dialogs_.SaveFile(this, QDir::current().filePath("attacks." + suffix),
                                                        svg ? "SVG files (*.svg)" : "PNG files (*.png)", suffix);
  if (!file || !AllowReplace(dialogs_, this, *file)) return;
  // The PNG way asks for a width first and returns true when that is cancelled, so giving up there
  // shows no error.
  if (!(svg ? SaveChartSvg(*chart_, *file) : SaveChartPng(dialogs_, *chart_, *file)))
    dialogs_.ShowError(this, "Cannot create file " + *file + ".");
}

}  // namespace tessaly
