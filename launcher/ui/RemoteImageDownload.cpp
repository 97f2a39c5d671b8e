/*
 * Fetches one image over HTTP into a size-limited memory buffer and turns it into a texture. The
 * sink notes the status and gathers the body during the transfer; the completion then tries the
 * decoders in the caller's order and hands over the result. Refused addresses and requests that
 * could not be sent take a separate path, which posts a null result.
 */
#include "launcher/ui/RemoteImageDownload.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/app/MainThread.h"
#include "engine/core/Log.h"
#include "engine/http/Http.h"
#include "engine/ui/Texture2D.h"
#include "launcher/ui/OperationsDocument.h"

namespace operations {

namespace {

// Gathers a body up to the size limit; a larger one stops the transfer.
class FCappedBodySink : public eng::http::BodySink {
 public:
  Action begin(int Code, const eng::CiMap<std::string>&) override {
    Status = Code;
    return Code >= 200 && Code <= 299 ? Action::Write : Action::Discard;
  }
  bool write(const char* Data, std::size_t Size) override {
    // Checked before appending, so Body never passes the limit: with 33,554,000 bytes held, 432
    // more still fit (33,554,432 in all), while 433 stop the transfer.
    if (Body.size() + Size > static_cast<std::size_t>(kMaxRemoteImageBytes)) {
      bTooLarge = true;
      return false;
    }
    Body.append(Data, Size);
    return true;
  }
  void end(bool) override {}

  // Read from the completion on, when the transport thread is done with the sink.
  int Status = 0;
  bool bTooLarge = false;
  std::string Body;
};

}  // namespace

std::shared_ptr<eng::ui::Texture2D> DecodeRemoteImage(
    const FString& Bytes, std::initializer_list<eng::ui::ImageFormat> Formats) {
  if (Bytes.empty() || static_cast<int64_t>(Bytes.size()) > kMaxRemoteImageBytes) return nullptr;
  return eng::ui::decodeImageAny(Bytes, Formats);
}

void DownloadRemoteImage(const FString& Url, std::initializer_list<eng::ui::ImageFormat> Formats,
                         FRemoteImageCallback Callback) {
  if (!IsWebUrl(Url)) {
    ZL_LOG(LogTemp, Warning, "Ignored image address: not an http or https address: %s", Url);
    eng::postToMainThread([Callback = std::move(Callback)] { Callback(nullptr); });
    return;
  }
  // Shared between the request and its completion, so the status and body still exist when
  // onComplete reads them.
  auto Sink = std::make_shared<FCappedBodySink>();
  eng::http::Request Request;
  Request.verb = "GET";
  Request.url = Url;
  Request.sink = Sink;
  std::vector<eng::ui::ImageFormat> Order(Formats);
  Request.onComplete = [Sink, Order, Url, Callback](eng::http::Response* Response, bool bOk) {
    std::shared_ptr<eng::ui::Texture2D> Texture;
    if (Sink->bTooLarge) {
      ZL_LOG(LogTemp, Warning, "Image %s is larger than %lld bytes: not decoded", Url,
             static_cast<long long>(kMaxRemoteImageBytes));
    } else if (bOk && Response && Sink->Status >= 200 && Sink->Status <= 299) {
      for (const eng::ui::ImageFormat Format : Order) {
        Texture = eng::ui::decodeImage(Sink->Body, Format);
        if (Texture) break;
      }
    }
    Callback(std::move(Texture));
  };
  // An id of 0 is taken as "not started", so the null result is posted here. onComplete holds a
  // copy of Callback, which leaves this one usable after the request is moved away.
  if (eng::http::Manager::get().send(std::move(Request)) == 0) {
    eng::postToMainThread([Callback] { Callback(nullptr); });
  }
}

}  // namespace operations
