#include "cli/CryptRun.h"

#include <cstdlib>
#include <ostream>

#include "analysis/FigureReports.h"
#include "cli/CommandSupport.h"
#include "engine/CryptEngine.h"
#include "operations/Operations.h"
#include "operations/SealOperations.h"
#include "operations/StreamedOperations.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureRows.h"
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

// Without lists or a report, a pair of files that streams is never loaded
// whole; the notes and the warning are the in-memory path's.
bool RunCryptStreamed(bool encrypt, const TCliArgs& args, const TCliIo& io) {
  const std::string& source = args.arguments[0];
  const std::string& second = args.arguments[1];
  const std::string output = args.Value(kOutputOption);
  const bool quiet = args.Has(kQuietOption);
  if (encrypt) {
    // The source is looked at first, so that a damaged source is reported
    // before the watermark, as the in-memory path does.
    if (!OpenRowReader(source)) return false;
    const std::optional<TStreamedEncryptResult> r = RunEncryptStreamed(source, LoadPictureFile(second), output);
    if (r && !quiet && !r->WatermarkGrey) io.err << "tessaly-cli: note: " << kNotGreyNote << "\n";
    return r.has_value();
  }
  const std::optional<TStreamedDecryptResult> r = RunDecryptStreamed(source, second, true);
  if (!r) return false;
  r->Watermark.SaveToFile(output);
  if (!r->Warning.empty()) io.err << "tessaly-cli: warning: " << r->Warning << "\n";
  return true;
}

}  // namespace

int RunCryptCommand(bool encrypt, const TCliArgs& args, const TCliIo& io) {
  const std::string output = args.Value(kOutputOption), listsDir = args.Value(kListsOption);
  {
    std::vector<TRoleFile> written = {{"output", output}};
    for (TRoleFile& list : ListFiles(listsDir)) written.push_back(std::move(list));
    RefuseWrites({{"source", args.arguments[0]}, {encrypt ? "watermark" : "marked picture", args.arguments[1]}},
                 written);
  }
  const bool quiet = args.Has(kQuietOption);
  // Without --lists only the carriers are ranked. Benchmarks that compare
  // against the program, which always ranks every pixel, set
  // TESSALY_WHOLE_RANKING; the pictures written are the same either way.
  TPassLists lists;
  TPassLists* const keep = !listsDir.empty() || std::getenv("TESSALY_WHOLE_RANKING") ? &lists : nullptr;
  const auto writeLists = [&] {
    if (listsDir.empty()) return;
    SaveListText(lists.Unsort, listsDir + "/Unsort.txt");
    SaveListText(lists.Sort, listsDir + "/Sort.txt");
    SaveListText(lists.NewPicture, listsDir + "/NewPicture.txt");
  };
  if (!listsDir.empty()) PrepareFolderFor(listsDir + "/Unsort.txt");
  if (!keep && !args.Has(kReportOption) && RunCryptStreamed(encrypt, args, io)) return 0;
  TBitmap source = LoadPictureFile(args.arguments[0]), second = LoadPictureFile(args.arguments[1]);
  TTerminalProgress progress(io.err, io.terminal && !quiet);
  std::shared_ptr<const TBitmap> written;
  TEncryptResult marked;
  TDecryptResult got;
  try {
    if (encrypt) {
      marked = RunEncrypt({std::move(source), std::move(second), keep}, &progress);
      written = marked.Marked;
    } else {
      got = RunDecrypt({std::move(source), std::move(second), keep, true}, &progress);
      written = got.Watermark;
    }
  } catch (const EPlatformError&) {
    progress.Finish();
    writeLists();
    throw;
  }
  progress.Finish();
  writeLists();
  if (encrypt && !quiet && !marked.WatermarkGrey) io.err << "tessaly-cli: note: " << kNotGreyNote << "\n";
  if (encrypt)
    if (const std::string sealed = SealedSourceWarning(*marked.Source); !sealed.empty())
      io.err << "tessaly-cli: warning: " << sealed << "\n";
  // The check ran before the output is written, so that a check that fails
  // for want of memory leaves no written file behind; its failure is said
  // without failing the command.
  written->SaveToFile(output);
  if (encrypt && !quiet)
    if (const std::string note = MetadataLeftOutNote(*marked.Marked, output); !note.empty())
      io.err << "tessaly-cli: note: " << note << "\n";
  if (!got.Warning.empty()) io.err << "tessaly-cli: warning: " << got.Warning << "\n";
  if (encrypt && args.Has(kReportOption))
    EncryptReport(*marked.Source, *marked.Watermark, *marked.Marked).Write(io.out, args.Has(kJsonOption));
  return 0;
}

}  // namespace tessaly
