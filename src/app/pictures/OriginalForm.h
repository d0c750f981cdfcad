#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

// "Source Image": shows its picture centred.
class TOriginalForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TOriginalForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
