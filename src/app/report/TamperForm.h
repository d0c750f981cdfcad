// "Tamper Map": the marked picture against the source, from "Check Marked Picture".
#pragma once

#include "app/pictures/ImageForm.h"

namespace tessaly {

// What the map's colours mean, for its tooltip and the Report panel.
extern const char* const kTamperLegend;

// The source's grey levels halved, changed pixels red, changed carriers orange.
class TTamperForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TTamperForm(QWidget* parent = nullptr);
};

}  // namespace tessaly
