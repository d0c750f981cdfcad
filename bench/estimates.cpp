// tessaly-estimates FILE...: the four estimates per channel of each picture,
// as text, to quote them before the command line has its own command.
#include <iostream>

#include "analysis/StegoReport.h"
#include "platform/Error.h"

using namespace tessaly;

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      TBitmap picture;
      picture.LoadFromFile(argv[i]);
      std::cout << argv[i] << " (" << SizeText(picture.Width(), picture.Height()) << ")\n";
      for (const TFigureLine& line : EstimateLines(EstimateChannels(picture))) std::cout << LineText(line) << "\n";
    } catch (const EPlatformError& e) {
      std::cerr << argv[i] << ": " << DisplayText(e.Message()) << "\n";
      status = 1;
    }
  }
  return status;
}
