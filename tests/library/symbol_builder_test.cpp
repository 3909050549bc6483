// Accessory tables: reading them, the symbols they build and the bundled accessory library.
#include "files/symbol_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/library.h"
#include "library_test_support.h"
#include "model/drawing.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::WriteBytes;

// The heading row every table needs after any comment lines. The five columns are element, line
// colour, fill colour, width and coordinates, in that order.
const std::string kHeading = "Element\tLinienfarbe\tFüllfarbe\tBreite\tKoordinaten\n";

// A "#" line comes before the heading. Each "Symbol" row, with its stem and display name, opens a
// new plain set. The element rows after it become that set's items in order. A blank line between
// symbols is allowed.
TEST(SymbolTable, BuildsOnePlainSetPerSymbol) {
  std::vector<SymbolEntry> symbols;
  std::string error;
  ASSERT_TRUE(ParseSymbolTable("# Kopf\n" + kHeading +
                                   "Symbol\tBAUM\tLaubbaum\n"
                                   "Kreis\t#2E7D32\t-\t2\t0 0 30\n"
                                   "Vieleck\t#000000\t#FF0000\t1\t0 0 10 0 10 10\n"
                                   "\n"
                                   "Symbol\tWEG\tWeg\n"
                                   "Linie\t#000080\t-\t3\t0 0 100 0\n"
                                   "Rechteck\t#008000\t-\t1\t-5 -5 5 5\n"
                                   "Punkt\t#FFFFFF\t-\t-\t1.5 -2\n",
                               symbols, error))
      << error;
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].stem, "BAUM");
  EXPECT_EQ(symbols[0].set->Kind(), ObjKind::Set);
  ASSERT_EQ(symbols[0].set->Items.size(), 2u);
  const auto* circle = AsA<TZefCircle>(symbols[0].set->Items[0].get());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->Color, 0x327D2Eu);  // #2E7D32 with red in the low byte
  EXPECT_EQ(circle->Width, 2);
  EXPECT_EQ(circle->Radius, 30);
  const auto* poly = AsA<TZefFillPoly>(symbols[0].set->Items[1].get());
  ASSERT_NE(poly, nullptr);
  // In these rows, a filled Vieleck gets style 0 and an unfilled Rechteck ("-") gets style 1.
  EXPECT_EQ(poly->FillStyle, 0);
  // This is the same byte order as the circle: #FF0000 puts red 0xFF in the low byte, giving 255.
  EXPECT_EQ(poly->FillColor, 255u);
  // Six coordinates make three vertices.
  EXPECT_EQ(poly->Vertices.size(), 3u);
  const auto* line = AsA<TZefLine>(symbols[1].set->Items[0].get());
  ASSERT_NE(line, nullptr);
  // #000080 puts blue 0x80 in the high byte, giving 128 << 16.
  EXPECT_EQ(line->Color, 128u << 16);
  EXPECT_EQ(line->X2, 100);
  const auto* rect = AsA<TZefFillRect>(symbols[1].set->Items[1].get());
  ASSERT_NE(rect, nullptr);
  // #008000 puts green 0x80 in the middle byte, giving 0x8000 = 32768.
  EXPECT_EQ(rect->Color, 32768u);
  EXPECT_EQ(rect->FillStyle, 1);
  const auto* point = AsA<TZefPoint>(symbols[1].set->Items[2].get());
  ASSERT_NE(point, nullptr);
  // A Punkt takes "-" as its width and two coordinates.
  EXPECT_EQ(point->X, 1.5);
  // The size is WEG's bounding box. The line spans x from 0 to 100 and the rectangle spans −5..5
  // in x and y, so the box is 105 × 10.
  EXPECT_EQ(SymbolInfoLines(symbols[1]), (std::vector<std::string>{"Weg", "Zubehör", "Größe 105.00 × 10.00 mm"}));
}

TEST(SymbolTable, BadTablesNameTheLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string sym = kHeading + "Symbol\tBAUM\tBaum\n";  // lines 1 and 2
  // Both an empty symbol and a lowercase stem are refused. An empty symbol is reported on the line
  // of its Symbol row, and a repeated stem on the line that repeats it.
  const Case cases[] = {
      {sym + "Kreis\tgrün\t-\t2\t0 0 30", "Zeile 3: Die Linienfarbe wird als #RRGGBB geschrieben"},
      {sym + "Kreis\t#00FF00\t#00FF00\t2\t0 0 30", "Zeile 3: Nur Rechteck und Vieleck können gefüllt werden"},
      {sym + "Kreis\t#00FF00\t-\t2\t0 0", "Zeile 3: Kreis braucht drei Koordinaten"},
      {sym + "Kreis\t#00FF00\t-\t2\t0 0 -3", "Zeile 3: Der Radius eines Kreises muss größer als 0 sein."},
      {sym + "Kreis\t#00FF00\t-\t0\t0 0 3", "Zeile 3: Die Breite ist eine ganze Zahl von 1 bis 20"},
      {sym + "Vieleck\t#00FF00\t-\t1\t0 0 1 1", "Zeile 3: Ein Vieleck braucht 3 bis 63 Eckpunkte"},
      {sym + "Vieleck\t#00FF00\t-\t1\t0 0 1 1 2", "Zeile 3: Ein Vieleck braucht 3 bis 63 Eckpunkte"},
      {sym + "Linie\t#00FF00\t-\t1\t0 0 1,5 1", "Zeile 3: Die Koordinate \"1,5\" ist keine Zahl"},
      {sym + "Bogen\t#00FF00\t-\t1\t0 0 1 1", "Zeile 3: Unbekanntes Element \"Bogen\""},
      {sym + "Linie\t#00FF00\t-\t1", "Zeile 3: Eine Elementzeile hat fünf Spalten"},
      {sym + "\nSymbol\tWEG\tWeg\nLinie\t#000000\t-\t1\t0 0 1 1", "Zeile 2: Das Symbol \"BAUM\" hat kein Element."},
      {sym, "Zeile 2: Das Symbol \"BAUM\" hat kein Element."},
      {sym + "Linie\t#000000\t-\t1\t0 0 1 1\nSymbol\tBAUM\tnoch einer", "Zeile 4: Der Name \"BAUM\" steht doppelt."},
      {kHeading + "Symbol\tbaum\tBaum", "Zeile 2: Der Name \"baum\" muss 1 bis 8 Zeichen lang sein"},
      {kHeading + "Linie\t#000000\t-\t1\t0 0 1 1", "Zeile 2: Vor dem ersten Element muss eine Zeile \"Symbol\""},
      {"Symbol\tBAUM\tBaum\n", "Zeile 1: Zuerst kommt die Zeile mit den Spaltenköpfen"},
      {"", "Die Zeile mit den Spaltenköpfen"},
      {kHeading, "Die Tabelle enthält kein Symbol."},
  };
  for (const Case& c : cases) {
    std::vector<SymbolEntry> symbols;
    std::string error;
    // Every case must fail and leave the output list empty, so a bad table yields no partial
    // symbols.
    EXPECT_FALSE(ParseSymbolTable(c.text, symbols, error)) << c.message;
    EXPECT_TRUE(symbols.empty());
    // Only the start of the message is compared, so the full text may go on with more explanation.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << "got: " << error;
  }
}

TEST(SymbolFolder, BadTableWritesNothing) {
  ScratchFolder dir;
  WriteBytes(dir / "bad.tsv", kHeading + "Symbol\tBAUM\tBaum\nKreis\t#00FF00\t-\t2\t0 0\n");
  std::string error;
  EXPECT_FALSE(BuildSymbols(dir / "bad.tsv", dir / "SYM", error));
  // BuildSymbols puts the table's path in front of the parser's message. The full message carries
  // more text than the prefix checked above.
  EXPECT_EQ(error, dir / "bad.tsv" + ": Zeile 3: Kreis braucht drei Koordinaten: Mittelpunkt x y und Radius.");
  // On a failed table no SYM folder is created at all.
  EXPECT_FALSE(fs::exists(dir / "SYM"));
}

// The bundled accessories: each one loads as a plain set of drawing objects of H0 size.
TEST(BundledSymbols, EverySymbolLoads) {
  ScratchFolder dir;
  std::string error;
  ASSERT_TRUE(BuildSymbols(std::string(ZEFKON_DATA_DIR) + "/symbols.tsv", dir / "SYM", error)) << error;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir / "SYM")) {
    // Only files with the uppercase .SYM extension are symbol files. Anything else in the folder
    // is skipped.
    if (entry.path().extension() != ".SYM") continue;
    ++count;
    const std::string stem = entry.path().stem().string();
    SCOPED_TRACE(stem);
    // The folder is passed with a trailing slash, and the file is named by its stem.
    ObjPtr o = LoadSymbolPiece(dir / "SYM/", stem);
    ASSERT_NE(o, nullptr);
    const auto* set = AsA<TZefSet>(o.get());
    EXPECT_EQ(set->Kind(), ObjKind::Set);
    EXPECT_FALSE(set->Items.empty());
    double minX, minY, maxX, maxY;
    o->GetBounds(minX, minY, maxX, maxY);
    // The box must be wider than 2 and at most 600 across in both directions.
    EXPECT_GT(maxX - minX, 2);
    EXPECT_LT(maxX - minX, 600);
    EXPECT_LT(maxY - minY, 600);
    // Each symbol must come with an info file beside it.
    EXPECT_FALSE(FindInfoFile(entry.path().string()).empty());
    // Not a track piece: the track loader refuses it.
    EXPECT_FALSE(CheckPieceFile(entry.path().string(), true));
  }
  // At least 12 bundled symbols must be found.
  EXPECT_GE(count, 12);
}

}  // namespace
}  // namespace zefkon
