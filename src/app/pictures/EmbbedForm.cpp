#include "app/pictures/EmbbedForm.h"

namespace tessaly {

TEmbbedForm::TEmbbedForm(QWidget* parent) : TImageForm("Result Image", "ImageResult", Qt::AlignCenter, parent) {}

}  // namespace tessaly
