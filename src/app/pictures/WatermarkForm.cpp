#include "app/pictures/WatermarkForm.h"

namespace tessaly {

TWatermarkForm::TWatermarkForm(QWidget* parent)
    : TImageForm("WatermarkForm", "ImageWatermark", Qt::AlignTop | Qt::AlignLeft, parent) {}

}  // namespace tessaly
