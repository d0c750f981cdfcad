/*
 * Asks for the key in a small modal form, leaving the hiding of the typed text to TRobustKeyField
 * and handing the text out through Key().
 */
#include "app/robust/RobustKeyDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/robust/RobustKeyField.h"
#include "app/shell/Dialogs.h"

namespace tessaly {

TRobustKeyDialog::TRobustKeyDialog(QWidget* parent) : QDialog(parent), key_(new TRobustKeyField(this)) {
  setObjectName("RobustKeyDialog");
  setWindowTitle("Read Robust Mark");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The key the mark was made with:", this));
  layout->addWidget(key_);
  layout->addWidget(OkCancelButtons(*this));
  setMinimumWidth(380);
  // The field passes the focus on to its line edit.
  key_->setFocus();
}

QString TRobustKeyDialog::Key() const { return key_->Text(); }

}  // namespace tessaly
