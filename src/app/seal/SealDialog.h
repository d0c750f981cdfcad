// The seal's dialog: the key (typed unseen unless shown) and, to seal, the
// block size; to check, the key only.
#pragma once

#include <QDialog>
#include <QString>

class QSpinBox;

namespace tessaly {

class TRobustKeyField;

// What the dialog was given: the key as typed (empty: the public key) and
// the block size.
struct TSealAnswer {
  QString Key;
  int BlockSize = 8;
};

class TSealDialog : public QDialog {
  Q_OBJECT
 public:
  // withBlock: "Seal Picture…" (the block size asked too); else the key of
  // "Check Seal" alone.
  TSealDialog(bool withBlock, QWidget* parent = nullptr);
  TSealAnswer Answer() const;

 private:
  TRobustKeyField* key_;
  QSpinBox* block_ = nullptr;
};

}  // namespace tessaly
