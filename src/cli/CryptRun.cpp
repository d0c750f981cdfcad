#include "cli/CryptRun.h"

#include <cstdlib>
#include <ostream>

#include "analysis/FigureReports.h"
#include "analysis/Wholeness.h"
#include "cli/CommandSupport.h"
#include "engine/CryptEngine.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"
#include "records/ListText.h"

namespace tessaly {

void LoadCrypt(TCryptEngine& engine, bool encrypt, TBitmap source, TBitmap second) {
  engine.SetSource(std::move(source));
  if (encrypt)
    engine.SetWatermark(std::move(second));
  else
    engine.SetEmbedded(std::move(second));
  if (auto refusal = encrypt ? engine.EncryptRefusal() : engine.DecryptRefusal()) throw ERefused(*refusal);
}

namespace {

// Refuses, before any work, to write over a file the command reads or writes.
int CheckWrites(bool encrypt, const TCliArgs& args, const TCliIo& io) {
  const std::string output = args.Value(kOutputOption);
  std::vector<TRoleFile> written = {{"output", output}};
  for (TRoleFile& list : ListFiles(args.Value(kListsOption))) written.push_back(std::move(list));
  const std::vector<TRoleFile> read = {{"source", args.arguments[0]},
                                       {encrypt ? "watermark" : "marked picture", args.arguments[1]}};
  return RefuseWrites(io, read, written);
}

}  // namespace

int RunCryptCommand(bool encrypt, const TCliArgs& args, const TCliIo& io) {
  if (const int refused = CheckWrites(encrypt, args, io)) return refused;
  const std::string listsDir = args.Value(kListsOption);
  const bool quiet = args.Has(kQuietOption);
  TRecordList unsort, sort, newPicture;
  TTerminalProgress progress(io.err, io.terminal && !quiet);
  TCryptEngine engine(unsort, sort, newPicture, progress);
  // Without --lists only the carriers are ranked. Benchmarks that compare
  // against the program, which always ranks every pixel, set
  // TESSALY_WHOLE_RANKING; the pictures written are the same either way.
  engine.KeepRecordLists(!listsDir.empty() || std::getenv("TESSALY_WHOLE_RANKING") != nullptr);
  auto writeLists = [&] {
    if (listsDir.empty()) return;
    SaveListText(unsort, listsDir + "/Unsort.txt");
    SaveListText(sort, listsDir + "/Sort.txt");
    SaveListText(newPicture, listsDir + "/NewPicture.txt");
  };
  try {
    if (!listsDir.empty()) PrepareFolderFor(listsDir + "/Unsort.txt");
    LoadCrypt(engine, encrypt, LoadPictureFile(args.arguments[0]), LoadPictureFile(args.arguments[1]));
    if (encrypt && !quiet && !engine.WatermarkIsGrey()) io.err << "tessaly-cli: note: " << kNotGreyNote << "\n";
    try {
      encrypt ? engine.Encrypt() : engine.Decrypt();
    } catch (const EPlatformError&) {
      progress.Finish();
      writeLists();
      throw;
    }
    progress.Finish();
    writeLists();
    // The check is advisory: it runs before the output is written, so that a
    // check that fails for want of memory leaves no written file behind, and
    // its failure is said without failing the command.
    std::string warning;
    if (!encrypt) warning = WholenessWarning(*engine.Source(), *engine.Embedded());
    (encrypt ? engine.Embedded() : engine.Extracted())->SaveToFile(args.Value(kOutputOption));
    if (const std::string note = MetadataLeftOutNote(*engine.Embedded(), args.Value(kOutputOption));
        encrypt && !quiet && !note.empty())
      io.err << "tessaly-cli: note: " << note << "\n";
    if (!warning.empty()) io.err << "tessaly-cli: warning: " << warning << "\n";
    if (args.Has(kReportOption))
      EncryptReport(*engine.Source(), *engine.Watermark(), *engine.Embedded()).Write(io.out, args.Has(kJsonOption));
  } catch (const EPlatformError& e) {
    progress.Finish();
    return io.Fail(e);
  } catch (const ERefused& e) {
    progress.Finish();
    return io.Fail(e.Message());
  }
  return 0;
}

}  // namespace tessaly
