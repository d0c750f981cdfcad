#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

// "WatermarkForm": shows its picture at the top-left corner.
class TWatermarkForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TWatermarkForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
