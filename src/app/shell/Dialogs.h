// The file dialogs and message boxes the main window uses, behind an
// interface so that tests can choose files and read the messages.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "robust/RobustMark.h"

class QDialog;
class QDialogButtonBox;
class QWidget;

namespace tessaly {

// What "Add Robust Mark…" asks for, as typed: the payload (a text, or a
// number when Number is set), the key (empty: the public key) and the strength.
struct TRobustMarkAnswer {
  bool Number = false;
  QString Payload;
  QString Key;
  double Strength = kRobustDefaultStrength;
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // The open picture dialog: proposes `proposed`; nothing when cancelled.
  virtual std::optional<QString> OpenPicture(QWidget* parent, const QString& proposed) = 0;
  // The save picture dialog. It does not ask before replacing a file: the
  // caller asks (AllowReplace), as only some of its saves do.
  virtual std::optional<QString> SavePicture(QWidget* parent, const QString& proposed) = 0;
  // A plain message box: no icon, one OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // The error display: stop icon, one OK button; text already as shown.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // The save dialog for a text file; like SavePicture, it does not ask.
  virtual std::optional<QString> SaveText(QWidget* parent, const QString& proposed) = 0;
  // The save dialog for a file of the filter's kind ("CSV files (*.csv)"),
  // given `suffix` when typed without one; like SavePicture, it does not ask.
  virtual std::optional<QString> SaveFile(QWidget* parent, const QString& proposed, const QString& filter,
                                          const QString& suffix) = 0;
  // Asks for a whole number from min to max; nothing when cancelled.
  virtual std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label, int value, int min,
                                       int max) = 0;
  // The program's About box: a title and rich text.
  virtual void ShowAbout(QWidget* parent, const QString& title, const QString& text) = 0;
  // A small menu of the items at a point of the screen: the index chosen, or
  // nothing when the menu is left without a choice.
  virtual std::optional<int> ChooseItem(QWidget* parent, const QPoint& at, const QStringList& items) = 0;
  // The robust mark's dialog; it gives only a payload the mark can carry.
  // Nothing when cancelled.
  virtual std::optional<TRobustMarkAnswer> AskRobustMark(QWidget* parent) = 0;
  // The key to read a robust mark with (empty: the public key), typed unseen
  // unless shown; nothing when cancelled.
  virtual std::optional<QString> AskRobustKey(QWidget* parent) = 0;
};

class QtDialogs : public IDialogs {
 public:
  std::optional<QString> OpenPicture(QWidget* parent, const QString& proposed) override;
  std::optional<QString> SavePicture(QWidget* parent, const QString& proposed) override;
  void ShowMessage(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  std::optional<QString> SaveText(QWidget* parent, const QString& proposed) override;
  std::optional<QString> SaveFile(QWidget* parent, const QString& proposed, const QString& filter,
                                  const QString& suffix) override;
  std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label, int value, int min,
                               int max) override;
  void ShowAbout(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<int> ChooseItem(QWidget* parent, const QPoint& at, const QStringList& items) override;
  // In RobustMarkDialog.cpp, with their dialogs.
  std::optional<TRobustMarkAnswer> AskRobustMark(QWidget* parent) override;
  std::optional<QString> AskRobustKey(QWidget* parent) override;
};

// The desktop's convention for our own save dialogs: true when the file does
// not exist yet or the user agrees to replace it.
bool AllowReplace(IDialogs& dialogs, QWidget* parent, const QString& file);

// A dialog's OK and Cancel buttons, wired to accept and reject it.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);

}  // namespace tessaly
