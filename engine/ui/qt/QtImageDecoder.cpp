/*
 * Reports an image's size and decodes it into tightly packed BGRA rows. PNG, BMP and ICO sizes are
 * taken from the raw header bytes, while other sizes and all pixel decoding go through
 * QImageReader. Keeping the two steps apart lets a caller reject a size before paying for the
 * pixels. Input bytes are borrowed for the length of one call and nothing is kept between calls.
 */
#include "engine/ui/qt/QtImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <climits>
#include <cstdint>
#include <cstring>

namespace eng::ui::qt {

namespace {
const char* qtFormat(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Jpeg:
      return "jpeg";
    case ImageFormat::Bmp:
      return "bmp";
    case ImageFormat::Ico:
      return "ico";
  }
  return "";
}

// The largest image of an icon directory (entries of 16 bytes after a 6-byte header; a size
// byte of 0 means 256).
bool icoSize(std::string_view b, int& w, int& h) {
  if (b.size() < 6) return false;
  const unsigned count = static_cast<unsigned char>(b[4]) | (static_cast<unsigned char>(b[5]) << 8);
  // Two entries need 6 + 32 = 38 bytes. Refusing anything shorter keeps the loop below inside the
  // buffer.
  if (count == 0 || b.size() < 6 + 16u * count) return false;
  w = h = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* e = reinterpret_cast<const unsigned char*>(b.data()) + 6 + 16 * i;
    // Width and height are maximised separately, so entries of 48x16 and 16x48 report 48x48: an
    // upper bound on the listed sizes, not necessarily one entry's size.
    w = std::max(w, e[0] ? int(e[0]) : 256);
    h = std::max(h, e[1] ? int(e[1]) : 256);
  }
  return true;
}
// Bytes are widened to unsigned before shifting, because a promoted signed int could overflow at
// 24 bits. The bytes 00 00 01 00 give 256 here and 65536 in le32().
uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Sizes straight from the headers, so a forged header is judged before any decoder runs.
bool pngSize(std::string_view b, int& w, int& h) {
  // 24 bytes reach just past the height field, so both be32() reads below stay in bounds.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return false;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  uint32_t uw = be32(p + 16), uh = be32(p + 20);
  // Larger values would not fit the int results.
  if (uw > 0x7FFFFFFF || uh > 0x7FFFFFFF) return false;
  w = int(uw);
  h = int(uh);
  return true;
}

bool bmpSize(std::string_view b, int& w, int& h) {
  if (b.size() < 26) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  uint32_t header = le32(p + 14);
  // A header of 12 bytes stores 16-bit unsigned sizes; the longer ones store 32-bit signed sizes.
  // The 26-byte minimum covers the fields of both layouts.
  if (header == 12) {
    w = p[18] | (p[19] << 8);
    h = p[20] | (p[21] << 8);
    return true;
  }
  int32_t sw = int32_t(le32(p + 18)), sh = int32_t(le32(p + 22));
  // INT32_MIN has no positive counterpart, so it is refused before the negation below could
  // overflow. A height of -600 is reported as 600.
  if (sw <= 0 || sh == INT32_MIN) return false;
  w = sw;
  h = sh < 0 ? -sh : sh;  // negative: rows stored top-down
  return true;
}
}  // namespace

bool QtImageDecoder::readSize(std::string_view bytes, ImageFormat format, int& width, int& height) {
  if (format == ImageFormat::Ico) return icoSize(bytes, width, height);
  if (format == ImageFormat::Png) return pngSize(bytes, width, height);
  if (format == ImageFormat::Bmp) return bmpSize(bytes, width, height);
  // fromRawData() makes no copy, so the caller's bytes must stay valid until the reader is done,
  // which this call guarantees by keeping the reader local.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, qtFormat(format));
  reader.setAutoDetectImageFormat(false);
  QSize s = reader.size();
  if (!s.isValid()) return false;
  width = s.width();
  height = s.height();
  return true;
}

bool QtImageDecoder::decode(std::string_view bytes, ImageFormat format, int& width, int& height,
                            std::vector<uint8_t>& bgra) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, qtFormat(format));
  reader.setAutoDetectImageFormat(false);
  // A second guard next to the caller's header check: Qt refuses larger allocations itself.
  reader.setAllocationLimit(static_cast<int>(kMaxImagePixelBytes >> 20));
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  // Checks the decoded image itself, since its size need not match what readSize() reported. The
  // output arguments are still untouched here, so a failed decode leaves them as they were.
  if (image.width() > kMaxImageDimension || image.height() > kMaxImageDimension) return false;
  // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA8 copy assumes a little-endian machine");
  // Whatever the source's depth or palette, this yields four bytes per pixel with alpha not
  // multiplied into the colours.
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  width = argb.width();
  height = argb.height();
  // A 3x2 image has rows of 12 bytes and 24 bytes in all. Computing in size_t keeps large images
  // from overflowing int.
  const std::size_t row = static_cast<std::size_t>(width) * 4u;
  bgra.resize(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Copied by scan line, so the packed result does not depend on QImage's own row stride.
    std::memcpy(bgra.data() + row * static_cast<std::size_t>(y), argb.constScanLine(y), row);
  }
  return true;
}

}  // namespace eng::ui::qt
