#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

// "Result Image": shows its picture centred.
class TEmbbedForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TEmbbedForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
