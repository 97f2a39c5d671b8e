// QtImageDecoder: the image decoders of the Qt backend (QImageReader with an explicit format, so
// data of one format is never decoded as another). Works without a display or an application
// object. Reentrant: each call uses its own reader.
#pragma once

#include "engine/ui/ImageDecoder.h"

namespace eng::ui::qt {

class QtImageDecoder : public ImageDecoder {
 public:
  bool readSize(std::string_view bytes, ImageFormat format, int& width, int& height) override;
  bool decode(std::string_view bytes, ImageFormat format, int& width, int& height,
              std::vector<uint8_t>& bgra) override;
};

}  // namespace eng::ui::qt
