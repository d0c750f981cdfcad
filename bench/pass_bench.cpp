// One Encrypt or Decrypt as a whole process, the way the command-line tool
// runs it: load the two pictures, run the pass, save the result. Without
// "lists" the engine keeps no record lists and ranks only the carriers;
// with it, the lists are kept as the program keeps them.
//   tessaly-passbench encrypt SOURCE WATERMARK OUT [lists]
//   tessaly-passbench decrypt SOURCE MARKED OUT [lists]
#include <cstdio>
#include <string>

#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc < 5 || (command != "encrypt" && command != "decrypt")) {
    std::fprintf(stderr, "usage: %s encrypt|decrypt SOURCE WATERMARK|MARKED OUT [lists]\n", argv[0]);
    return 2;
  }
  const bool encrypt = command == "encrypt";
  try {
    if (argc <= 5 || std::string(argv[5]) != "lists") {
      const TMarking m = encrypt ? MarkPicture(LoadPictureFile(argv[2]), LoadPictureFile(argv[3]))
                                 : ExtractWatermark(LoadPictureFile(argv[2]), LoadPictureFile(argv[3]));
      (encrypt ? m.Embedded : m.Extracted)->SaveToFile(argv[4]);
      return 0;
    }
    TRecordList unsort, sort, newPicture;
    TSilentBusyIndicator busy;
    TCryptEngine engine(unsort, sort, newPicture, busy);
    engine.SetSource(LoadPictureFile(argv[2]));
    if (encrypt) engine.SetWatermark(LoadPictureFile(argv[3]));
    else engine.SetEmbedded(LoadPictureFile(argv[3]));
    encrypt ? engine.Encrypt() : engine.Decrypt();
    (encrypt ? engine.Embedded() : engine.Extracted())->SaveToFile(argv[4]);
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  } catch (const ERefused& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
