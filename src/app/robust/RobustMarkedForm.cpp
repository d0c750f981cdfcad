/*
 * Gives the window of a marked picture its title, name and file name, and leaves the rest to
 * TImageForm.
 */
#include "app/robust/RobustMarkedForm.h"

namespace tessaly {

namespace {

const TPictureWindowKind kRobustMarkedFormKind{"Robust Marked Image", "ImageRobustMarked", Qt::AlignCenter,
                                               "robust-marked.png"};

}  // namespace

TRobustMarkedForm::TRobustMarkedForm(QWidget* parent) : TImageForm(kRobustMarkedFormKind, parent) {}

}  // namespace tessaly
