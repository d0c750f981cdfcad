// The key asked for by "Read Robust Mark", typed unseen unless the user
// shows it, and never kept after the dialog.
#pragma once

#include <QDialog>
#include <QString>

namespace tessaly {

class TRobustKeyField;

class TRobustKeyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TRobustKeyDialog(QWidget* parent = nullptr);
  QString Key() const;

 private:
  TRobustKeyField* key_;
};

}  // namespace tessaly
