// "Robust Marked Image": the source with the robust mark added.
#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

class TRobustMarkedForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TRobustMarkedForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
