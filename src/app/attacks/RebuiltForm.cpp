/*
 * Differs from a plain TImageForm only in the constant kind handed to its constructor.
 */
#include "app/attacks/RebuiltForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kRebuiltFormKind{"Rebuilt Watermark", "ImageRebuilt", Qt::AlignCenter, "rebuilt.png"};

}  // namespace

TRebuiltForm::TRebuiltForm(QWidget* parent) : TImageForm(kRebuiltFormKind, parent) {}

}  // namespace tessaly
