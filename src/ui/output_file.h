// Pictures and PDF documents written to files so that a failure (a full disk) never replaces a good file.
#pragma once

#include <functional>
#include <string>

#include "files/safe_write.h"

class QImage;
class QPagedPaintDevice;
class QPrinter;

namespace zefkon {

// Writes the image as PNG to path (the file system's bytes) through a temporary file that is
// checked and flushed before it replaces the old one.
WriteStatus WriteImageFile(const QImage& image, const std::string& path);

// Paints a PDF document with the page layout, resolution and title of like, streamed into path
// (the file system's bytes) through a temporary file: every write is checked and the file flushed
// before it replaces the old one. paint returns a German message when it could not paint (the
// file is then not written); the result is that message, or the write's, or empty.
std::string WritePdfFile(const std::string& path, const QPrinter& like,
                         const std::function<std::string(QPagedPaintDevice&)>& paint);

}  // namespace zefkon
