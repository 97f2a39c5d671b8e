// ImageDecoder: the seam to the platform's image decoders.
//
// decodeImage() accepts data only when it carries the signature of the requested format, then
// hands it to the installed decoder (the Qt backend installs one built on QImageReader; the
// headless build has none, so decoding fails there). Size cap: images wider or taller than
// kMaxImageDimension, with more than kMaxImagePixelBytes of pixels, or encoded in more than
// kMaxEncodedImageBytes are refused before their pixels are decoded, so a hostile download
// cannot exhaust memory. The installed decoder is process-wide; install it before use and
// decode on any one thread at a time per decoder call (the Qt decoder itself is reentrant).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::ui {

class Texture2D;

enum class ImageFormat {
  Png,   // signature 89 50 4E 47 0D 0A 1A 0A
  Jpeg,  // signature FF D8 FF
  Bmp,   // signature "BM"
  Ico,   // signature 00 00 01 00
};

const char* toString(ImageFormat f);

inline constexpr int kMaxImageDimension = 8192;
inline constexpr int64_t kMaxImagePixelBytes = int64_t{128} << 20;  // 128 MiB of BGRA pixels
inline constexpr int64_t kMaxEncodedImageBytes = int64_t{32} << 20;

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // Reads the image's size without decoding its pixels; false when the data is unreadable.
  virtual bool readSize(std::string_view bytes, ImageFormat format, int& width, int& height) = 0;
  // Decodes into BGRA8 rows without padding.
  virtual bool decode(std::string_view bytes, ImageFormat format, int& width, int& height,
                      std::vector<uint8_t>& bgra) = 0;
};

// Installs the process-wide decoder (not owned; nullptr removes it).
void setImageDecoder(ImageDecoder* decoder);
ImageDecoder* imageDecoder();

// True when `bytes` begin with the signature of `format`.
bool hasImageSignature(std::string_view bytes, ImageFormat format);

// Decodes `bytes` as `format` into a texture; nullptr when the signature does not match, the
// image exceeds the caps, no decoder is installed or decoding fails. `error` (optional) says why.
std::shared_ptr<Texture2D> decodeImage(std::string_view bytes, ImageFormat format,
                                       std::string* error = nullptr);
// Tries the formats in this order; the first that decodes wins.
std::shared_ptr<Texture2D> decodeImageAny(std::string_view bytes,
                                          std::initializer_list<ImageFormat> formats,
                                          std::string* error = nullptr);

}  // namespace eng::ui
