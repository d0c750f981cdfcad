// The "Attacks" window: which attack families to run on the marked picture,
// and which mark (the hidden bits, or the robust mark of a payload and a
// key), the run in the background with its progress, then a table of what
// survived (sortable, with each rebuilt watermark beside its row; the last
// run of each mark side by side for the same source) and a chart of the bit
// error rate against strength; exported as CSV, PNG or SVG. A double click
// on a row opens the attacked picture and its rebuilt watermark.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/attacks/AttackRun.h"

class QAction;
class QCheckBox;
class QChartView;
class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tessaly {

class TJobRunner;

class IDialogs;

class TAttackForm : public QWidget {
  Q_OBJECT
 public:
  // pictures: what a run is made on now, or nothing (the window then says
  // why); open: shows an attack's picture and its rebuilt watermark.
  using TPicturesNow = std::function<std::optional<TBenchPictures>()>;
  using TOpenAttacked = std::function<void(const QString& name, std::shared_ptr<const TBitmap> attacked,
                                           std::shared_ptr<const TBitmap> watermark)>;
  TAttackForm(IDialogs& dialogs, TJobRunner& jobs, TPicturesNow pictures, TOpenAttacked open, QWidget* parent);
  ~TAttackForm() override;

  // The attacks of the families checked, in the bench's order.
  std::vector<TAttackSpec> Chosen() const;
  // The mark the next run measures.
  void SetScheme(TMarkScheme scheme);
  bool Running() const { return run_ != nullptr; }
  const std::vector<TAttackOutcome>& Outcomes() const { return outcomes_; }
  void Run();
  void Cancel();
  // The attack of the table's row (as sorted now) through OpenAttacked.
  void OpenRow(int row);
  void ExportCsv();
  void ExportChart(bool svg);

 signals:
  void runEnded();

 private:
  QWidget* MakeFamilies();
  QWidget* MakeButtons();
  QWidget* MakeScheme();
  TMarkScheme SchemeChosen() const;
  void Done(std::size_t index, const TAttackOutcome& outcome);
  void Ended(std::shared_ptr<const IAttackScheme> bench, const QString& error);
  void FillTable();
  void UpdateButtons();

  IDialogs& dialogs_;
  TJobRunner& jobs_;
  TPicturesNow pictures_;
  TOpenAttacked open_;
  std::vector<QCheckBox*> families_;
  QPushButton* runButton_;
  QPushButton* cancel_;
  QPushButton* export_;
  QProgressBar* progress_;
  QLabel* state_;
  QComboBox* scheme_;
  QLineEdit* payload_;
  QLineEdit* key_;
  QTableWidget* table_;
  QChartView* chart_;
  QPointer<TAttackRun> run_;  // deletes itself once it has ended
  // Each mark's last bench (by TMarkScheme), and the source they marked.
  std::shared_ptr<const IAttackScheme> benches_[2];
  std::shared_ptr<const TBitmap> source_;
  std::vector<TAttackSpec> attacks_;
  TMarkScheme running_ = TMarkScheme::Hidden;
  std::vector<std::optional<TAttackOutcome>> done_;  // by index, as they come in
  std::vector<TAttackOutcome> outcomes_;             // the last run of each mark
  std::uint64_t seed_ = 1;
};

}  // namespace tessaly
