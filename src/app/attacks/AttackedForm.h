// "Attacked Picture": a picture as an attack of the Attacks window left it.
#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

class TAttackedForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TAttackedForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
