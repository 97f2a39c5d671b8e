/*
 * Turns encoded bytes into a Texture2D through a chain of checks that runs before the costly pixel
 * decode: signature, encoded size, installed decoder, then the size from the header. A last check
 * compares the decoded buffer with its reported size. The first failed step stores its reason and
 * ends the chain with nullptr. decodeImageAny() runs the whole chain once per format until one
 * succeeds.
 */
#include "engine/ui/ImageDecoder.h"

#include <atomic>

#include "engine/ui/Texture2D.h"

namespace eng::ui {

namespace {
// Atomic, so one thread may install a decoder while another reads the pointer; it does not keep
// the decoder alive.
std::atomic<ImageDecoder*> gDecoder{nullptr};

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

const char* toString(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Bmp:
      return "BMP";
    case ImageFormat::Ico:
      return "ICO";
  }
  return "?";
}

void setImageDecoder(ImageDecoder* decoder) {
  gDecoder.store(decoder);
}

ImageDecoder* imageDecoder() {
  return gDecoder.load();
}

bool hasImageSignature(std::string_view b, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      // substr() stops at the end of the data, so input shorter than the signature compares
      // unequal.
      return b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
    case ImageFormat::Jpeg:
      return b.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3);
    case ImageFormat::Bmp:
      return b.size() >= 26 && b.substr(0, 2) == "BM";
    case ImageFormat::Ico:
      // The explicit length is needed because the signature starts with zero bytes; without it the
      // view would be empty.
      return b.size() >= 22 && b.substr(0, 4) == std::string_view("\0\0\1\0", 4);
  }
  return false;
}

std::shared_ptr<Texture2D> decodeImage(std::string_view bytes, ImageFormat format,
                                       std::string* error) {
  if (!hasImageSignature(bytes, format)) {
    setError(error, std::string("not ") + toString(format) + " data");
    return nullptr;
  }
  if (static_cast<int64_t>(bytes.size()) > kMaxEncodedImageBytes) {
    setError(error, "encoded image too large");
    return nullptr;
  }
  // Loaded once, so readSize() and decode() go to the same decoder even if another is installed
  // meanwhile.
  ImageDecoder* d = gDecoder.load();
  if (!d) {
    setError(error, "no image decoder");
    return nullptr;
  }
  int w = 0;
  int h = 0;
  if (!d->readSize(bytes, format, w, h) || w <= 0 || h <= 0) {
    setError(error, "unreadable image header");
    return nullptr;
  }
  // Both limits are needed: 8192x8192 passes the side limit but takes 268435456 bytes, over the
  // 134217728 allowed. The product is computed in 64 bits so that it cannot overflow.
  if (w > kMaxImageDimension || h > kMaxImageDimension ||
      int64_t{w} * int64_t{h} * 4 > kMaxImagePixelBytes) {
    setError(error, "image too large: " + std::to_string(w) + "x" + std::to_string(h));
    return nullptr;
  }
  std::vector<uint8_t> bgra;
  // w and h go in by reference and may come back changed, so the size is checked again afterwards.
  if (!d->decode(bytes, format, w, h, bgra)) {
    setError(error, "decoding failed");
    return nullptr;
  }
  // The decoder may only give what its header promised.
  if (w > kMaxImageDimension || h > kMaxImageDimension ||
      bgra.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u) {
    setError(error, "decoder gave an inconsistent image");
    return nullptr;
  }
  return std::make_shared<Texture2D>(w, h, std::move(bgra));
}

std::shared_ptr<Texture2D> decodeImageAny(std::string_view bytes,
                                          std::initializer_list<ImageFormat> formats,
                                          std::string* error) {
  std::string last = "no format";
  for (ImageFormat f : formats) {
    // Each failure overwrites the text, so the reported reason is that of the last format tried.
    if (auto t = decodeImage(bytes, f, &last)) return t;
  }
  setError(error, last);
  return nullptr;
}

}  // namespace eng::ui
