// "Changes": the carriers of the last Encrypt on the source dimmed to grey.
#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

// What the picture's colours mean, for its tooltip and the Report panel.
extern const char* const kChangesLegend;

class TChangesForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TChangesForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
