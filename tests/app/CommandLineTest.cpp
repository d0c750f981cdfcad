// The program's command line: which pictures load at start, and what is refused.
#include <QtTest>

#include "app/shell/StartLoads.h"

using namespace tessaly;

// Turns argument lists into start loads with ParseCommandLine and into printed text with
// InfoRequest, and compares both with plain strings. Qt Test runs parse once for each row of
// parse_data and info once for each row of info_data, so a new case is a new row. Each row is
// independent of the others, as no state is kept between them. No application object exists while
// they run, so both functions have to work without one.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("loads");  // S source, W watermark, M marked, each with its file
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << ""
                             << "";
    QTest::newRow("source") << QStringList{"a.bmp"} << "S:a.bmp"
                            << "";
    QTest::newRow("source and watermark") << QStringList{"a.bmp", "b.png"} << "S:a.bmp W:b.png"
                                          << "";
    // The option comes first in the arguments, yet the source is expected first: the order of the
    // loads does not follow the order typed.
    QTest::newRow("source and marked") << QStringList{"--marked", "m.bmp", "a.bmp"} << "S:a.bmp M:m.bmp"
                                       << "";
    QTest::newRow("marked alone") << QStringList{"--marked", "m.bmp"} << "M:m.bmp"
                                  << "";
    QTest::newRow("a file named -") << QStringList{"-"} << "S:-"
                                    << "";
    // From here on each row is refused, and its empty loads say that a refused command line loads
    // nothing, not even the pictures read before the mistake.
    QTest::newRow("three pictures") << QStringList{"a", "b", "c"} << ""
                                    << "at most two pictures: a source and a watermark";
    QTest::newRow("watermark with marked") << QStringList{"a", "b", "--marked", "m"} << ""
                                           << "a marked picture goes with a source picture only";
    QTest::newRow("marked without a file") << QStringList{"a", "--marked"} << ""
                                           << "--marked needs a picture file";
    QTest::newRow("marked twice") << QStringList{"--marked", "m", "--marked", "n"} << ""
                                  << "--marked is given twice";
    QTest::newRow("unknown option") << QStringList{"--frob"} << ""
                                    << "unknown option --frob";
  }

  void parse() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, loads);
    QFETCH(QString, error);
    const TStartLoads start = ParseCommandLine(arguments);
    // No error counts as an empty string, so the rows that are accepted also check that nothing
    // was reported.
    QCOMPARE(start.error.value_or(QString()), error);
    QStringList seen;
    for (const auto& [kind, file] : start.loads)
      seen << QString(kind == TPictureKind::Source ? "S" : kind == TPictureKind::Watermark ? "W" : "M") + ":" + file;
    QCOMPARE(seen.join(' '), loads);
  }

  // --help and --version are answered before anything else is looked at.
  void info_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("starts");  // how the text printed starts; empty: nothing asked
    QTest::newRow("help") << QStringList{"--help"} << "Usage: tessaly [SOURCE [WATERMARK]]\n";
    QTest::newRow("short help after a picture") << QStringList{"a.bmp", "-h"} << "Usage: tessaly";
    QTest::newRow("version") << QStringList{"--version"} << QString("tessaly %1\nQt ").arg(TESSALY_VERSION);
    QTest::newRow("with an unknown option") << QStringList{"--frob", "--version"} << "tessaly ";
    // Here --help is the file that --marked takes, not a question, so InfoRequest has to step over
    // an option's value.
    QTest::newRow("a marked picture named --help") << QStringList{"--marked", "--help"} << "";
    QTest::newRow("pictures only") << QStringList{"a.bmp", "b.bmp"} << "";
  }

  void info() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    const std::optional<QString> text = InfoRequest(arguments);
    // An empty starts means no text at all, not an empty one. It has to be told apart here, since
    // every text starts with the empty string.
    QCOMPARE(text.has_value(), !starts.isEmpty());
    if (text) QVERIFY2(text->startsWith(starts), qPrintable(*text));
  }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
