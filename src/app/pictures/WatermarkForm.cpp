/*
 * Hands TImageForm the fixed kind that makes a picture window the watermark one; the rest is
 * inherited.
 */
#include "app/pictures/WatermarkForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kWatermarkFormKind{"WatermarkForm", "ImageWatermark", Qt::AlignTop | Qt::AlignLeft,
                                            "watermark.bmp"};

}  // namespace

TWatermarkForm::TWatermarkForm(QWidget* parent) : TImageForm(kWatermarkFormKind, parent) {}

}  // namespace tessaly
