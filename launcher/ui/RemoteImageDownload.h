// Downloading one image of an operations file into a texture.
//
// DownloadRemoteImage() sends a plain GET of the engine's HTTP layer (outside the launcher's
// download service) and decodes the answer with the engine's image decoders, trying the given
// formats in order (the first that accepts the data wins). Limits: only http and https
// addresses are fetched (anything else is logged and fails); a body larger than
// kMaxRemoteImageBytes stops the transfer as it arrives; an image whose width x height x 4
// exceeds the engine decoder's pixel cap is refused before its pixels are decoded. A status
// outside 200..299 fails.
//
// Callback order: the callback runs exactly once, always later on the main thread (never inside
// the call), with the texture or null. The caller ties it to its own fetch (for example with a
// fetch number) when a later fetch must not see it.
//
// Threads: call on the main thread; the transfer runs on the HTTP layer's transport thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/core/Strings.h"
#include "engine/ui/ImageDecoder.h"

namespace eng::ui {
class Texture2D;
}

namespace operations {

inline constexpr int64_t kMaxRemoteImageBytes = int64_t{32} << 20;

using FRemoteImageCallback = std::function<void(std::shared_ptr<eng::ui::Texture2D> Texture)>;

void DownloadRemoteImage(const FString& Url, std::initializer_list<eng::ui::ImageFormat> Formats,
                         FRemoteImageCallback Callback);

// The decoding step alone: null when Bytes is too large or no format accepts it.
std::shared_ptr<eng::ui::Texture2D> DecodeRemoteImage(
    const FString& Bytes, std::initializer_list<eng::ui::ImageFormat> Formats);

}  // namespace operations
