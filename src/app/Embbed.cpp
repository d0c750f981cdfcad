/*
 * An image window for the result, with its picture centred.
 */
#include "app/Embbed.h"

namespace tessaly {

TEmbbedForm::TEmbbedForm(QWidget* parent) : TImageForm("Result Image", "ImageResult", Qt::AlignCenter, parent) {}

}  // namespace tessaly
