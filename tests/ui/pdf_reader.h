// Reads back what Qt writes into a PDF: pages in order, their line segments in millimetres and their texts.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace zefkon::testing {

// One stroke of an "l" operator: from the current point before it to the point it names, both
// already through the current transformation matrix and in millimetres.
struct PdfSegment {
  double x1, y1, x2, y2;  // millimetres from the page's top left corner, y down
};

// Set at the first Tj of a text object; if the object has no Tj with a known font, it stays at (0,
// 0) with notdef false.
struct PdfTextPlace {
  double x = 0, y = 0;   // millimetres from the page's top left corner to the first glyph's baseline origin
  bool notdef = false;   // a glyph was shown as the font's missing-glyph box (code 0)
};

// Each ET appends to both texts and places, so entry i of each belongs to the same text object.
struct PdfPage {
  double widthMm = 0, heightMm = 0;  // the media box
  std::vector<PdfSegment> segments;
  std::vector<std::string> texts;  // one per text object, UTF-8
  std::vector<PdfTextPlace> places;  // where each of texts begins
};

// Enough of PDF for the files Qt writes: objects, Flate streams, content streams
// with cm, q, Q, m, l, re and text placed with Tm and Td and shown with Tj through a ToUnicode map.
class PdfReader {
 public:
  // Maps each "N 0 obj" header to the byte offset just after it. Latin-1 gives one character per
  // byte, so the match offsets are also offsets into data_. A later object with the same number
  // replaces the earlier one. If the file cannot be opened or has no objects, ok() is false and
  // Pages() returns nothing.
  explicit PdfReader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    data_ = f.readAll();
    static const QRegularExpression objStart("(\\d+) 0 obj");
    qsizetype pos = 0;
    for (auto it = objStart.globalMatch(QString::fromLatin1(data_)); it.hasNext();) {
      const auto m = it.next();
      objects_[m.captured(1).toInt()] = m.capturedEnd();
      pos = m.capturedEnd();
    }
    (void)pos;
    ok_ = !objects_.empty();
  }

  bool ok() const { return ok_; }

  // Follows the catalog to its /Pages object and reads each reference in that object's /Kids
  // array, in order, as a page. A missing catalog or /Kids gives an empty list, because every
  // lookup of -1 yields empty text.
  std::vector<PdfPage> Pages() const {
    std::vector<PdfPage> pages;
    const QByteArray catalog = Dict(FindObject("/Type /Catalog"));
    const int pagesRoot = RefAfter(catalog, "/Pages");
    const QByteArray root = Dict(pagesRoot);
    const int kids = root.indexOf("/Kids");
    if (kids < 0) return pages;
    const QByteArray list = root.mid(kids, root.indexOf(']', kids) - kids);
    static const QRegularExpression ref("(\\d+) 0 R");
    for (auto it = ref.globalMatch(QString::fromLatin1(list)); it.hasNext();)
      pages.push_back(ReadPage(it.next().captured(1).toInt()));
    return pages;
  }

 private:
  // Returns the lowest object number whose dictionary text contains the marker as plain bytes, so
  // "/Type /Catalog" must be spaced exactly so; -1 if no object has it.
  int FindObject(const char* marker) const {
    for (const auto& [id, at] : objects_)
      if (Dict(id).contains(marker)) return id;
    return -1;
  }

  // The object's text up to "stream" or "endobj".
  QByteArray Dict(int id) const {
    const auto it = objects_.find(id);
    if (it == objects_.end()) return {};
    const qsizetype end = data_.indexOf("endobj", it->second);
    QByteArray text = data_.mid(it->second, end - it->second);
    const qsizetype stream = text.indexOf("stream");
    return stream >= 0 ? text.left(stream) : text;
  }

  // Skips the "stream" keyword and one CR, LF or CR LF before the data. Unfiltered data is
  // returned raw.
  QByteArray Stream(int id) const {
    const auto it = objects_.find(id);
    if (it == objects_.end()) return {};
    qsizetype start = data_.indexOf("stream", it->second);
    if (start < 0) return {};
    start += 6;
    if (data_[start] == '\r') ++start;
    if (data_[start] == '\n') ++start;
    const qsizetype end = data_.indexOf("endstream", start);
    QByteArray raw = data_.mid(start, end - start);
    if (!Dict(id).contains("/FlateDecode")) return raw;
    // qUncompress wants the expected size in front; it grows the buffer when that is too small.
    QByteArray withSize(4, '\0');
    // For example, a 1000-byte stream gets the size 9024, written big-endian into the four leading
    // bytes.
    const quint32 guess = static_cast<quint32>(raw.size()) * 8 + 1024;
    withSize[0] = char(guess >> 24);
    withSize[1] = char(guess >> 16);
    withSize[2] = char(guess >> 8);
    withSize[3] = char(guess);
    return qUncompress(withSize + raw);
  }

  // Only an indirect reference directly after the first occurrence of the key counts: "/Pages 2 0
  // R" gives 2. An inline dictionary or array, or a missing key, gives -1.
  static int RefAfter(const QByteArray& dict, const char* key) {
    const qsizetype at = dict.indexOf(key);
    if (at < 0) return -1;
    static const QRegularExpression ref("^\\s*(\\d+) 0 R");
    const auto m = ref.match(QString::fromLatin1(dict.mid(at + qstrlen(key))));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  // Glyph code to UTF-8, from a ToUnicode CMap with bfrange and bfchar entries.
  std::map<int, std::string> UnicodeMap(int fontId) const {
    std::map<int, std::string> map;
    const QString cmap = QString::fromLatin1(Stream(RefAfter(Dict(fontId), "/ToUnicode")));
    auto utf8 = [](int code) { return QString(QChar(code)).toStdString(); };
    static const QRegularExpression range("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)");
    qsizetype from = cmap.indexOf("beginbfrange");
    while (from >= 0) {
      const qsizetype to = cmap.indexOf("endbfrange", from);
      for (auto it = range.globalMatch(cmap.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        const int lo = m.captured(1).toInt(nullptr, 16), hi = m.captured(2).toInt(nullptr, 16);
        const QString target = m.captured(3);
        if (target.startsWith('[')) {
          static const QRegularExpression hex("<([0-9A-Fa-f]+)>");
          int code = lo;
          // An array target gives codes lo, lo+1, … one entry each, until the array or the range
          // runs out.
          for (auto h = hex.globalMatch(target); h.hasNext() && code <= hi; ++code)
            map[code] = utf8(h.next().captured(1).toInt(nullptr, 16));
        } else {
          const int base = target.mid(1, target.size() - 2).toInt(nullptr, 16);
          // A single target counts up from its base: <0003> <0005> <0041> maps 3, 4 and 5 to A, B
          // and C.
          for (int code = lo; code <= hi; ++code) map[code] = utf8(base + code - lo);
        }
      }
      from = cmap.indexOf("beginbfrange", to);
    }
    // bfchar entries are read after the ranges, so they override any range that covers the same
    // code.
    static const QRegularExpression single("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>");
    from = cmap.indexOf("beginbfchar");
    while (from >= 0) {
      const qsizetype to = cmap.indexOf("endbfchar", from);
      for (auto it = single.globalMatch(cmap.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        map[m.captured(1).toInt(nullptr, 16)] = utf8(m.captured(2).toInt(nullptr, 16));
      }
      from = cmap.indexOf("beginbfchar", to);
    }
    return map;
  }

  PdfPage ReadPage(int id) const {
    PdfPage page;
    const QByteArray dict = Dict(id);
    static const QRegularExpression media("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)");
    const auto box = media.match(QString::fromLatin1(dict));
    // The fourth media-box number is used as the height, as for a box whose origin is 0 0. For
    // example, 595.276 pt becomes 210 mm.
    const double pageHeightPt = box.captured(4).toDouble();
    page.widthMm = box.captured(3).toDouble() * 25.4 / 72;
    page.heightMm = pageHeightPt * 25.4 / 72;

    // Fonts by resource name.
    std::map<QString, std::map<int, std::string>> fonts;
    // Fonts are found only when /Resources is an indirect reference. The font dictionary is cut at
    // the first ">>" after /Font.
    const QByteArray resources = Dict(RefAfter(dict, "/Resources"));
    const qsizetype fontAt = resources.indexOf("/Font");
    if (fontAt >= 0) {
      const QByteArray fontDict = resources.mid(fontAt, resources.indexOf(">>", fontAt) - fontAt);
      static const QRegularExpression entry("/(\\w+)\\s+(\\d+) 0 R");
      for (auto it = entry.globalMatch(QString::fromLatin1(fontDict)); it.hasNext();) {
        const auto m = it.next();
        fonts[m.captured(1)] = UnicodeMap(m.captured(2).toInt());
      }
    }

    using Matrix = std::array<double, 6>;
    Matrix ctm = {1, 0, 0, 1, 0, 0};
    std::vector<Matrix> saved;
    std::vector<QByteArray> operands;
    double cx = 0, cy = 0;
    const std::map<int, std::string>* font = nullptr;
    std::string text;
    Matrix textMatrix = {1, 0, 0, 1, 0, 0}, lineMatrix = textMatrix;
    PdfTextPlace place;
    bool placed = false;
    // Applies the CTM, then measures y down from the page top: a point at y = pageHeightPt lands
    // at 0 mm.
    auto toMm = [&](double x, double y, double& mx, double& my) {
      const double px = ctm[0] * x + ctm[2] * y + ctm[4], py = ctm[1] * x + ctm[3] * y + ctm[5];
      mx = px * 25.4 / 72;
      my = (pageHeightPt - py) * 25.4 / 72;
    };
    // Counts back from the last operand: for "a b c d e f cm", number(6) is a and number(1) is f.
    auto number = [&](size_t i) { return operands[operands.size() - i].toDouble(); };

    const QByteArray content = Stream(RefAfter(dict, "/Contents"));
    qsizetype i = 0;
    while (i < content.size()) {
      const char c = content[i];
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++i;
        continue;
      }
      // A hex string runs to its '>' and a bracket stands alone. Any other token runs to the next
      // whitespace, bracket or '<'.
      qsizetype j = i + 1;
      if (c == '<') {
        j = content.indexOf('>', i) + 1;
      } else if (c == '[' || c == ']') {
      } else {
        while (j < content.size() && !QByteArray(" \n\r\t[]<").contains(content[j])) ++j;
      }
      const QByteArray token = content.mid(i, j - i);
      i = j;
      // Names, hex strings, brackets and numbers wait for the next operator. Every operator clears
      // them, including the ones not handled here.
      const bool isOperand = token[0] == '/' || token[0] == '<' || token[0] == '[' || token[0] == ']' ||
                             token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9');
      if (isOperand) {
        operands.push_back(token);
        continue;
      }
      if (token == "q") {
        saved.push_back(ctm);
      } else if (token == "Q") {
        if (!saved.empty()) ctm = saved.back(), saved.pop_back();
      } else if (token == "cm" && operands.size() >= 6) {
        const Matrix m = {number(6), number(5), number(4), number(3), number(2), number(1)};
        // The new CTM is m times the old one in PDF's row-vector order, so the newest cm acts
        // first on a point.
        ctm = {m[0] * ctm[0] + m[1] * ctm[2],          m[0] * ctm[1] + m[1] * ctm[3],
               m[2] * ctm[0] + m[3] * ctm[2],          m[2] * ctm[1] + m[3] * ctm[3],
               m[4] * ctm[0] + m[5] * ctm[2] + ctm[4], m[4] * ctm[1] + m[5] * ctm[3] + ctm[5]};
      } else if (token == "m" && operands.size() >= 2) {
        cx = number(2);
        cy = number(1);
      } else if (token == "l" && operands.size() >= 2) {
        PdfSegment s;
        toMm(cx, cy, s.x1, s.y1);
        cx = number(2);
        cy = number(1);
        toMm(cx, cy, s.x2, s.y2);
        page.segments.push_back(s);
      } else if (token == "BT") {
        text.clear();
        textMatrix = lineMatrix = {1, 0, 0, 1, 0, 0};
        place = PdfTextPlace{};
        placed = false;
      } else if (token == "Tm" && operands.size() >= 6) {
        textMatrix = lineMatrix = {number(6), number(5), number(4), number(3), number(2), number(1)};
      } else if (token == "Td" && operands.size() >= 2) {
        // Moves the line start by (tx, ty) in its own axes: after "2 0 0 2 0 0 Tm", "1 0 Td" moves
        // 2 units.
        const double tx = number(2), ty = number(1);
        lineMatrix[4] += tx * lineMatrix[0] + ty * lineMatrix[2];
        lineMatrix[5] += tx * lineMatrix[1] + ty * lineMatrix[3];
        textMatrix = lineMatrix;
      } else if (token == "Tf" && operands.size() >= 2) {
        const auto it = fonts.find(QString::fromLatin1(operands[operands.size() - 2].mid(1)));
        font = it == fonts.end() ? nullptr : &it->second;
      } else if (token == "Tj" && !operands.empty() && font) {
        if (!placed) {
          // The place is taken only at the first shown string. The text matrix is never advanced
          // by glyph widths, and its scale does not enter the position.
          toMm(textMatrix[4], textMatrix[5], place.x, place.y);
          placed = true;
        }
        const QByteArray hex = operands.back().mid(1, operands.back().size() - 2);
        // Codes are read as four hex digits each, and trailing digits that do not fill four are
        // ignored. A code 0 sets notdef whether or not the map knows it.
        for (qsizetype k = 0; k + 4 <= hex.size(); k += 4)
          if (hex.mid(k, 4).toInt(nullptr, 16) == 0) place.notdef = true;
        for (qsizetype k = 0; k + 4 <= hex.size(); k += 4) {
          const auto g = font->find(hex.mid(k, 4).toInt(nullptr, 16));
          // Codes missing from the map are dropped; a mapped tab becomes a space.
          if (g != font->end()) text += g->second == "\t" ? " " : g->second;
        }
      } else if (token == "ET") {
        // Pushed even when empty, so the counts match the text objects.
        page.texts.push_back(text);
        page.places.push_back(place);
      }
      operands.clear();
    }
    return page;
  }

  // The whole file; objects_ and every Dict and Stream slice point into it.
  QByteArray data_;
  std::map<int, qsizetype> objects_;
  bool ok_ = false;
};

}  // namespace zefkon::testing
