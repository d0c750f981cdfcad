/*
 * Collects the payload, key and strength of a robust mark and refuses to close on a payload that
 * cannot be carried. Request() bundles the inputs, and accept() tries them through
 * RobustPayloadOf, the same conversion the caller makes later. A refusal is shown inside the
 * dialog until the user edits the payload or changes its kind. The QtDialogs methods run this
 * dialog and the key dialog, and return nothing on a cancel.
 */
#include "app/robust/RobustMarkDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/robust/RobustKeyDialog.h"
#include "app/robust/RobustKeyField.h"
#include "app/session/Session.h"

namespace tessaly {

// Blanks around a number are dropped, so " 42 " is read as 42. In a text they are kept and count
// towards its length.
TRobustPayload RobustPayloadOf(const TRobustMarkAnswer& request) {
  if (request.Number) return TRobustPayload::FromId(request.Payload.trimmed().toStdString());
  return TRobustPayload::FromText(request.Payload.toStdString());
}

QString RobustRefusalText(const std::string& refusal) {
  QString text = ErrorText(refusal);
  // Indexing an empty string is not allowed, hence the check.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// Only a truly empty field means the public key: a single blank is a key of its own. Adding and
// reading both go through here, so an empty field matches in both.
std::string RobustKeyText(const QString& typed) {
  return typed.isEmpty() ? std::string(kRobustDefaultKey) : typed.toStdString();
}

TRobustMarkDialog::TRobustMarkDialog(QWidget* parent)
    : QDialog(parent),
      text_(new QRadioButton("&Text", this)),
      number_(new QRadioButton("&Number", this)),
      payload_(new QLineEdit(this)),
      key_(new TRobustKeyField(this)),
      strength_(new QDoubleSpinBox(this)),
      refusal_(new QLabel(this)) {
  setObjectName("RobustMarkDialog");
  setWindowTitle("Add Robust Mark");
  text_->setChecked(true);
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(text_);
  kinds->addButton(number_);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(text_);
  kindRow->addWidget(number_);
  kindRow->addStretch(1);
  payload_->setObjectName("RobustPayload");
  const auto hint = [this] {
    payload_->setPlaceholderText(number_->isChecked() ? "0 to 2^64 - 1, or 0x and hexadecimal digits"
                                                      : "1 to 8 bytes, e.g. Ann 2026");
    refusal_->clear();
  };
  // The two buttons exclude each other, so number_ toggles on a change in either direction and one
  // connection is enough.
  connect(number_, &QRadioButton::toggled, this, hint);
  connect(payload_, &QLineEdit::textEdited, refusal_, &QLabel::clear);
  // No toggle has happened yet, so the first placeholder is set by hand.
  hint();
  strength_->setObjectName("RobustStrength");
  strength_->setRange(kRobustMinStrength, kRobustMaxStrength);
  strength_->setSingleStep(0.25);
  strength_->setDecimals(2);
  strength_->setValue(kRobustDefaultStrength);
  strength_->setToolTip("The mark's amplitude: 1 keeps the picture within 40 dB PSNR; each doubling costs 6 dB");
  refusal_->setObjectName("RobustRefusal");
  refusal_->setStyleSheet("color: #b00000");
  refusal_->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow("Payload:", kindRow);
  form->addRow("", payload_);
  form->addRow("&Key:", key_);
  form->addRow("&Strength:", strength_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(refusal_);
  layout->addWidget(OkCancelButtons(*this));
  setMinimumWidth(420);
  payload_->setFocus();
}

TRobustMarkAnswer TRobustMarkDialog::Request() const {
  return {number_->isChecked(), payload_->text(), key_->Text(), strength_->value()};
}

// The payload made here is thrown away; only whether it can be made counts. On a refusal the base
// accept() is not reached, so exec() goes on and the input stays as typed.
void TRobustMarkDialog::accept() {
  try {
    RobustPayloadOf(Request());
  } catch (const ERefused& e) {
    refusal_->setText(RobustRefusalText(e.what()));
    payload_->setFocus();
    return;
  }
  QDialog::accept();
}

std::optional<TRobustMarkAnswer> QtDialogs::AskRobustMark(QWidget* parent) {
  TRobustMarkDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

std::optional<QString> QtDialogs::AskRobustKey(QWidget* parent) {
  TRobustKeyDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Key();
}

}  // namespace tessaly
