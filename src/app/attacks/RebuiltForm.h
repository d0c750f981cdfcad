// "Rebuilt Watermark": the watermark read back from an attacked picture.
#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

class TRebuiltForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TRebuiltForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
