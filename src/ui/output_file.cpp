// Pictures and PDF documents written to files through checked temporary files.
#include "ui/output_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPdfWriter>
#include <QPrinter>

namespace zefkon {

namespace {

// Hands what Qt writes on to the sink. The PDF writer does not look at the results of its
// writes, so the first refused piece is remembered here.
class SinkDevice : public QIODevice {
 public:
  explicit SinkDevice(const ByteSink& put) : put_(put) { open(QIODevice::WriteOnly); }
  bool Failed() const { return failed_; }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    if (failed_ || !put_(std::string_view(data, static_cast<size_t>(length)))) {
      failed_ = true;
      return -1;
    }
    return length;
  }

 private:
  const ByteSink& put_;
  bool failed_ = false;
};

}  // namespace

WriteStatus WriteImageFile(const QImage& image, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(image)) {
    WriteStatus s;
    s.ok = false;
    s.message = "Das Bild \"" + path + "\" kann nicht erzeugt werden: " + writer.errorString().toStdString() + ".";
    return s;
  }
  return WriteFileSafely(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string WritePdfFile(const std::string& path, const QPrinter& like,
                         const std::function<std::string(QPagedPaintDevice&)>& paint) {
  std::string painted;
  const WriteStatus written = WriteFileSafely(path, [&](const ByteSink& put) {
    SinkDevice device(put);
    {
      QPdfWriter pdf(&device);
      pdf.setPageLayout(like.pageLayout());
      pdf.setResolution(like.resolution());
      pdf.setTitle(like.docName());
      pdf.setCreator(like.creator());
      painted = paint(pdf);
    }
    return painted.empty() && !device.Failed();
  });
  if (!painted.empty()) return painted;
  return written.ok ? std::string() : written.message;
}

}  // namespace zefkon
