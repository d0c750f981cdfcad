// A key field of the robust mark's dialogs: its text shown as dots until
// "Show key" is checked.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace tessaly {

class TRobustKeyField : public QWidget {
  Q_OBJECT
 public:
  explicit TRobustKeyField(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLineEdit* key_;
  QCheckBox* show_;
};

}  // namespace tessaly
