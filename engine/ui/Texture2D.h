// Texture2D: decoded pixels, 8-bit blue-green-red-alpha rows without padding.
//
// Textures are immutable once made and shared by std::shared_ptr (an image brush keeps its
// texture alive). Loading from content: loadTexture("/Game/Folder/Name.Name") resolves the asset
// path to a file under the project's Content/ folder ("Content/Folder/Name" with the extension
// .png, .jpg, .jpeg, .bmp or .ico, first found) and decodes it with the installed ImageDecoder.
// Loading runs on the calling thread (main thread in practice); nothing is cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::ui {

class Texture2D {
 public:
  // Pixels must hold width * height * 4 bytes; otherwise an empty texture is made.
  Texture2D(int width, int height, std::vector<uint8_t> bgra, std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& bgra() const { return bgra_; }
  const std::string& name() const { return name_; }
  bool isEmpty() const { return width_ == 0 || height_ == 0; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bgra_;
  std::string name_;
};

// The file of a "/Game/..." asset path without its extension, or empty when the path is not a
// content path. "/Game/A/B.B" -> projectContentDir() + "A/B"; an object name after the dot that
// differs from the file name is ignored ("Texture2D'/Game/A/B.B'" wrappers are accepted).
std::string resolveContentPath(std::string_view assetPath);

// Loads and decodes the texture of a content asset, read through the mounted view
// (engine/core/MountedFiles.h); nullptr (logged) when it cannot.
std::shared_ptr<Texture2D> loadTexture(std::string_view assetPath);

}  // namespace eng::ui
