#include "app/pictures/OriginalForm.h"

namespace tessaly {

TOriginalForm::TOriginalForm(QWidget* parent) : TImageForm("Source Image", "ImageOriginal", Qt::AlignCenter, parent) {}

}  // namespace tessaly
