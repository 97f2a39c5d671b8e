#include "engine/ui/Texture2D.h"

#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/ui/ImageDecoder.h"
#include "engine/ui/WidgetClass.h"

namespace eng::ui {

Texture2D::Texture2D(int width, int height, std::vector<uint8_t> bgra, std::string name)
    : name_(std::move(name)) {
  // The signs are tested before the casts, since a negative int would become a huge size_t.
  // Multiplying as size_t keeps large sizes from overflowing int: 40000 x 40000 x 4 is 6.4
  // billion. On a mismatch the size stays 0 x 0 and the pixels are dropped, but the name is kept.
  if (width > 0 && height > 0 &&
      bgra.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
    width_ = width;
    height_ = height;
    bgra_ = std::move(bgra);
  }
}

std::string resolveContentPath(std::string_view assetPath) {
  std::string p = normalizeAssetPath(assetPath);
  constexpr std::string_view kRoot = "/Game/";
  if (!eng::istartsWith(p, kRoot)) return {};
  p = p.substr(kRoot.size());
  // The object name after the last dot of the file part is not part of the file.
  auto slash = p.rfind('/');
  auto dot = p.rfind('.');
  // Only a dot after the last slash is cut: "UI/Icon.Icon" becomes "UI/Icon", while "A.x/B" stays
  // whole because its dot belongs to a folder.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  // Content paths never climb out of the content folder.
  for (const std::string& seg : eng::split(p, "/", true)) {
    if (seg.empty() || seg == "." || seg == "..") return {};
  }
  return eng::paths::projectContentDir() + p;
}

std::shared_ptr<Texture2D> loadTexture(std::string_view assetPath) {
  const std::string base = resolveContentPath(assetPath);
  if (base.empty()) {
    ZL_LOG(LogEngine, Warning, "Not a content path: %s", std::string(assetPath));
    return nullptr;
  }
  struct Candidate {
    const char* ext;
    ImageFormat format;
  };
  static const Candidate kCandidates[] = {{".png", ImageFormat::Png},
                                          {".jpg", ImageFormat::Jpeg},
                                          {".jpeg", ImageFormat::Jpeg},
                                          {".bmp", ImageFormat::Bmp},
                                          {".ico", ImageFormat::Ico}};
  for (const Candidate& c : kCandidates) {
    const std::string file = base + c.ext;
    if (!eng::mounted::exists(file)) continue;
    std::string bytes;
    std::string error;
    if (!eng::mounted::readBytes(file, bytes)) {
      ZL_LOG(LogEngine, Warning, "Texture cannot be read: %s", file);
      return nullptr;
    }
    auto t = decodeImage(bytes, c.format, &error);
    if (!t) ZL_LOG(LogEngine, Warning, "Texture cannot be decoded: %s (%s)", file, error);
    return t;
  }
  ZL_LOG(LogEngine, Warning, "Texture not found: %s", std::string(assetPath));
  return nullptr;
}

}  // namespace eng::ui
