// "Add Robust Mark…": a text or a number, the key, the strength. A key is
// typed unseen unless the user shows it, and never kept after the dialog.
#pragma once

#include <QDialog>

#include "app/shell/Dialogs.h"
#include "robust/RobustMark.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tessaly {

class TRobustKeyField;

// The payload the request names; ERefused, with the library's text,
// when the mark cannot carry it.
TRobustPayload RobustPayloadOf(const TRobustMarkAnswer& request);
// A refusal of the robust mark's library as a sentence: "The text is empty: …".
QString RobustRefusalText(const std::string& refusal);
// The key the robust mark is made or read with: the one typed, or the public
// key for an empty field.
std::string RobustKeyText(const QString& typed);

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

}  // namespace tessaly
