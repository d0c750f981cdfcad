/*
 * Pairs a line edit with a check box that switches it between dots and plain text, starting with
 * dots.
 */
#include "app/robust/RobustKeyField.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace tessaly {

TRobustKeyField::TRobustKeyField(QWidget* parent)
    : QWidget(parent), key_(new QLineEdit(this)), show_(new QCheckBox("Show key", this)) {
  key_->setObjectName("RobustKey");
  key_->setEchoMode(QLineEdit::Password);
  key_->setPlaceholderText("empty: the public key");
  show_->setObjectName("RobustShowKey");
  connect(show_, &QCheckBox::toggled, this,
          [this](bool shown) { key_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(key_, 1);
  layout->addWidget(show_);
  // Focus given to this widget lands in the line edit, so dialogs can call setFocus on the field,
  // or use it as a label's buddy, without knowing its parts.
  setFocusProxy(key_);
}

QString TRobustKeyField::Text() const { return key_->text(); }

}  // namespace tessaly
