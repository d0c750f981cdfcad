// The robust mark's dialogs: "Add Robust Mark…" (a text or a number, the
// key, the strength) and the key asked for by "Read Robust Mark". A key is
// typed unseen unless the user shows it, and never kept after the dialog.
#pragma once

#include <QDialog>

#include "app/shell/Dialogs.h"
#include "robust/RobustMark.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tessaly {

// The payload the request names; ERefused, with the library's text,
// when the mark cannot carry it.
TRobustPayload RobustPayloadOf(const TRobustMarkAnswer& request);
// A refusal of the robust mark's library as a sentence: "The text is empty: …".
QString RobustRefusalText(const std::string& refusal);
// The key the robust mark is made or read with: the one typed, or the public
// key for an empty field.
std::string RobustKeyText(const QString& typed);

// A key field: its text shown as dots until "Show key" is checked.
class TRobustKeyField : public QWidget {
  Q_OBJECT
 public:
  explicit TRobustKeyField(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLineEdit* key_;
  QCheckBox* show_;
};

class TRobustMarkDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TRobustMarkDialog(QWidget* parent = nullptr);
  TRobustMarkAnswer Request() const;
  // Closes only on a payload the mark can carry; else says why in the dialog.
  void accept() override;

 private:
  QRadioButton* text_;
  QRadioButton* number_;
  QLineEdit* payload_;
  TRobustKeyField* key_;
  QDoubleSpinBox* strength_;
  QLabel* refusal_;
};

class TRobustKeyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TRobustKeyDialog(QWidget* parent = nullptr);
  QString Key() const { return key_->Text(); }

 private:
  TRobustKeyField* key_;
};

}  // namespace tessaly
