/*
 * Builds one dialog for two uses: withBlock picks the title, the hint and whether a block size is
 * asked. The caller runs it and, once it is accepted, reads the values through Answer.
 */
#include "app/seal/SealDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/robust/RobustKeyField.h"
#include "app/shell/Dialogs.h"
#include "seal/Seal.h"

namespace tessaly {

TSealDialog::TSealDialog(bool withBlock, QWidget* parent) : QDialog(parent) {
  setObjectName("SealDialog");
  setWindowTitle(withBlock ? "Seal Picture" : "Check Seal");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  key_ = new TRobustKeyField(this);
  key_->setObjectName("SealKey");
  form->addRow("&Key:", key_);
  if (withBlock) {
    block_ = new QSpinBox(this);
    block_->setObjectName("SealBlock");
    // The range goes first: setValue clamps to the range in force, 0 to 99 on a new spin box.
    block_->setRange(kSealMinBlock, kSealMaxBlock);
    block_->setValue(kSealDefaultBlock);
    block_->setSuffix(" pixels");
    form->addRow("&Block size:", block_);
  }
  layout->addLayout(form);
  auto* hint = new QLabel(withBlock ? "An empty key is the public key, with which anyone can seal and check.\n"
                                      "Save the sealed picture losslessly (PNG, BMP, TIFF or WebP)."
                                    : "The key the picture was sealed with; empty: the public key.",
                          this);
  layout->addWidget(hint);
  layout->addWidget(OkCancelButtons(*this));
}

// With no block field, the default size fills the answer; TSealMenu::Check reads the key alone.
TSealAnswer TSealDialog::Answer() const { return {key_->Text(), block_ ? block_->value() : kSealDefaultBlock}; }

}  // namespace tessaly
