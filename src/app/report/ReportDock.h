// The "Report" panel: a dock of the main window with the figures of the
// loaded pictures, of the last Encrypt and of the last Decrypt, the text
// wrapped to the panel, and the Detectability estimates as a table, each
// figure telling in its tooltip what it measures.
#pragma once

#include <QDockWidget>
#include <optional>

#include "analysis/Figures.h"
#include "analysis/FiguresText.h"
#include "app/session/LastEncrypt.h"
#include "app/shell/Workbench.h"

class QAction;
class QMainWindow;
class QMdiArea;
class QLabel;
class QTableWidget;
class QTextEdit;

namespace tessaly {

class TDetectability;

class TReportDock : public QDockWidget {
  Q_OBJECT
 public:
  // area: where the current picture is, for the Detectability part.
  explicit TReportDock(TLastEncrypt& last, QWidget* parent = nullptr, QMdiArea* area = nullptr);
  // The whole report as text, the Detectability table as lines.
  QString Text() const;
  void setVisible(bool visible) override;
  // A part of the report kept by another window or helper, after the
  // figures, under its heading; an empty text removes it.
  void SetPart(const QString& heading, const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The Encrypt's figures take a pass over both pictures: computed once,
  // after the pass, and only while the panel is shown.
  void ComputeWhenShown();
  void PassEnded(TCommand command);
  void Refresh();
  void FillDetectTable();
  // The size that shows the whole text (wrapped no wider than a good line)
  // and the whole table.
  QSize ContentSize() const;
  // Floating and shown: at least the content's size, as far as the screen allows.
  void GrowToContent();

  TLastEncrypt& last_;
  QTextEdit* text_;
  QLabel* detectHeading_;
  QTableWidget* detectTable_;
  std::optional<TEncryptFigures> encrypt_;
  std::optional<TFigureLine> readSize_;  // what the last Decrypt read
  TDetectability* detect_;
  bool placed_ = false;
  QList<std::pair<QString, QString>> parts_;
};

// The Report panel, floating beside the main window and hidden at first; its
// toggleViewAction() is the command that shows and hides it ("&Report").
TReportDock& AddReportDock(QMainWindow& main, TLastEncrypt& last, QMdiArea* area = nullptr);

// "&Report" in the View menu, showing or hiding the panel.
void AddReportCommand(const TWorkbench& bench);

}  // namespace tessaly
