#include "cli/Cli.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>

#include "cli/FiguresCommands.h"
#include "engine/CryptEngine.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

const char* const kUsage =
    "Usage: tessaly-cli COMMAND [OPTIONS]\n"
    "\n"
    "Hides a small grey picture (the watermark) in the low bits of a colour BMP\n"
    "picture (the source), and gets it back.\n"
    "\n"
    "Commands:\n"
    "  convert IN -o OUT\n"
    "      Load any BMP picture, convert it to 24 bits per pixel and save it.\n"
    "      Example: tessaly-cli convert logo-4bit.bmp -o logo.bmp\n"
    "\n"
    "  encrypt SOURCE WATERMARK -o MARKED [--lists DIR] [--report [--json]]\n"
    "      Hide WATERMARK (at most 255 x 255 pixels, best an 8-bit grey picture)\n"
    "      in SOURCE and save the marked picture as MARKED.\n"
    "      Example: tessaly-cli encrypt photo.bmp mark.bmp -o photo-marked.bmp\n"
    "\n"
    "  decrypt SOURCE MARKED -o WATERMARK [--lists DIR]\n"
    "      Get the watermark back from MARKED, with the untouched SOURCE it was\n"
    "      hidden in, and save it as a grey 24-bit picture WATERMARK.\n"
    "      Example: tessaly-cli decrypt photo.bmp photo-marked.bmp -o mark-out.bmp\n"
    "\n"
    "  compare A B [--json]\n"
    "      Both sizes and, when they match, how far B is from A: pixels that\n"
    "      differ, largest change per channel, MSE, PSNR and SSIM; for grey\n"
    "      pictures also the bit error rate and the normalized correlation.\n"
    "      Example: tessaly-cli compare photo.bmp photo-marked.bmp\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  the picture to write (replaced if it exists; nothing is\n"
    "                     written when the command fails)\n"
    "  --lists DIR        also write the three record lists as DIR/Unsort.txt,\n"
    "                     DIR/Sort.txt and DIR/NewPicture.txt, one line each,\n"
    "                     in list order (also after a failed run)\n"
    "  --report           after encrypt, print the source's capacity and how much\n"
    "                     the marking changed it (the figures of compare)\n"
    "  --json             print compare's or --report's figures as one JSON object\n"
    "  -q, --quiet        no progress bar (there is none when standard error is\n"
    "                     not a terminal)\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status: 0 done (compare: compared, whatever the result), 1 the command\n"
    "failed (compare: a picture cannot be read), 2 the command line is wrong.\n";

struct Options {
  std::string command;
  std::vector<std::string> inputs;
  std::string output;
  std::string listsDir;
  bool quiet = false;
  bool help = false;
  bool report = false;
  bool json = false;
};

struct UsageError {
  std::string text;
};

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError{"option " + a + " needs a value"};
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-q" || a == "--quiet") {
      o.quiet = true;
    } else if (a == "-o" || a == "--output") {
      o.output = value();
    } else if (a == "--report" || a == "--json") {
      (a == "--report" ? o.report : o.json) = true;
    } else if (a == "--lists") {
      o.listsDir = value();
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.inputs.push_back(a);
    }
  }
  return o;
}

// A progress bar on a terminal, redrawn at most every 50 ms.
class TerminalProgress final : public IBusyIndicator {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }
  void SetStatus(const std::string& text) override {
    status_ = text;
    Draw(true);
  }
  void StepProgress() override {
    if (!enabled_) return;
    progress_.Step();
    ProcessMessages();
  }
  void ProcessMessages() override {
    if (enabled_ && ++calls_ % 4096 == 0) Draw(false);
  }
  void HideProgress() override {}
  void ShowResultImage(const TBitmap&) override {}
  void Finish() {
    if (enabled_ && drawn_) err_ << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  void Draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    constexpr int kCells = 20;
    const int filled = progress_.Position * kCells / progress_.Max;
    err_ << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kCells - filled), ' ') << "] " << status_ << std::flush;
    drawn_ = true;
  }

  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  std::string status_;
  TProgressPosition progress_;
  unsigned calls_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

void WriteList(const TRecordList& list, const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) throw EPlatformError(msg::CannotCreateFile(path));
  std::vector<char> buffer(1 << 16);
  std::setvbuf(f.get(), buffer.data(), _IOFBF, buffer.size());
  char line[kRecordLineLength + 1];
  const std::int64_t n = list.Items.Count();
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string_view text = list.LineView(i, line);
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size() || std::fputc('\n', f.get()) == EOF)
      throw EPlatformError(msg::CannotCreateFile(path));
  }
  if (std::fflush(f.get()) != 0) throw EPlatformError(msg::CannotCreateFile(path));
}

std::unique_ptr<TBitmap> Load(const std::string& path) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromFile(path);
  return b;
}

int RunEngineCommand(const Options& o, std::ostream& out, std::ostream& err, bool terminal) {
  TRecordList unsort, sort, newPicture;
  TerminalProgress progress(err, terminal && !o.quiet);
  TCryptEngine engine(unsort, sort, newPicture, progress);
  const bool encrypt = o.command == "encrypt";
  auto writeLists = [&] {
    if (o.listsDir.empty()) return;
    WriteList(unsort, o.listsDir + "/Unsort.txt");
    WriteList(sort, o.listsDir + "/Sort.txt");
    WriteList(newPicture, o.listsDir + "/NewPicture.txt");
  };
  try {
    // The source is held at 24 bits per pixel; the other picture as its file holds it.
    engine.SourceBitmap = Load(o.inputs[0]);
    engine.SourceBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    (encrypt ? engine.WatermarkBitmap : engine.EmbeddedBitmap) = Load(o.inputs[1]);
    try {
      encrypt ? engine.Encrypt() : engine.Decrypt();
    } catch (const EPlatformError&) {
      progress.Finish();
      writeLists();
      throw;
    }
    progress.Finish();
    writeLists();
    (encrypt ? engine.EmbeddedBitmap : engine.ExtractedBitmap)->SaveToFile(o.output);
    if (o.report)
      WriteEncryptReport(*engine.SourceBitmap, *engine.WatermarkBitmap, *engine.EmbeddedBitmap, o.json, out);
  } catch (const EPlatformError& e) {
    progress.Finish();
    err << "tessaly-cli: " << DisplayText(e.Message()) << "\n";
    return 1;
  } catch (const ERefused& e) {
    progress.Finish();
    err << "tessaly-cli: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool stderrIsTerminal) {
  Options o;
  try {
    o = Parse(args);
    if (o.help) {
      out << kUsage << kFiguresHelp;
      return 0;
    }
    if (o.command.empty()) throw UsageError{"no command given"};
    const bool isConvert = o.command == "convert";
    const bool isCompare = o.command == "compare";
    if (!isConvert && !isCompare && o.command != "encrypt" && o.command != "decrypt")
      throw UsageError{"unknown command " + o.command};
    const std::size_t wanted = isConvert ? 1 : 2;
    if (o.inputs.size() != wanted)
      throw UsageError{o.command + " takes " + (isConvert ? "one picture" : "two pictures") + ", got " +
                       std::to_string(o.inputs.size())};
    if (o.output.empty() != isCompare)
      throw UsageError{o.command + (isCompare ? " writes no picture" : " needs -o OUTPUT")};
    if (o.report && o.command != "encrypt") throw UsageError{"--report goes with encrypt"};
    if (o.json && !isCompare && !o.report) throw UsageError{"--json goes with compare and --report"};
    if ((isConvert || isCompare) && !o.listsDir.empty()) throw UsageError{"--lists goes with encrypt and decrypt"};
  } catch (const UsageError& e) {
    err << "tessaly-cli: " << e.text << "\nTry 'tessaly-cli --help'.\n";
    return 2;
  }

  if (o.command == "compare") return RunCompare(o.inputs[0], o.inputs[1], o.json, out, err);
  if (o.command != "convert") return RunEngineCommand(o, out, err, stderrIsTerminal);
  try {
    TBitmap picture;
    picture.LoadFromFile(o.inputs[0]);
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SaveToFile(o.output);
  } catch (const EPlatformError& e) {
    err << "tessaly-cli: " << DisplayText(e.Message()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tessaly
