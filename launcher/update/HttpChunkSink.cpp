/*
 * Puts the body of one HTTP answer at a fixed offset of a file and takes it off again when it does
 * not arrive whole. begin() checks the answer and opens the file, write() counts and gathers the
 * bytes, and end() settles the result and cleans up. The flags bRejected and bWriteFailed carry a
 * failure from the first two to end(), which alone publishes the outcome.
 */
#include "launcher/update/HttpChunkSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Strings.h"

namespace {

// Parses "bytes S-E/T" (T may be "*", given back as -1).
bool ParseContentRange(const std::string& Text, int64_t& Start, int64_t& End, int64_t& Total) {
  const std::string Value = eng::trim(Text);
  if (!eng::istartsWith(Value, "bytes ")) return false;
  const std::string Rest = eng::trim(std::string_view(Value).substr(6));
  const auto Dash = Rest.find('-');
  const auto Slash = Rest.find('/');
  if (Dash == std::string::npos || Slash == std::string::npos || Slash < Dash) return false;
  if (!eng::parseInt64(Rest.substr(0, Dash), Start)) return false;
  if (!eng::parseInt64(Rest.substr(Dash + 1, Slash - Dash - 1), End)) return false;
  const std::string TotalText = Rest.substr(Slash + 1);
  if (TotalText == "*") {
    Total = -1;
    return true;
  }
  return eng::parseInt64(TotalText, Total);
}

}  // namespace

FHttpChunkSink::FHttpChunkSink(std::string InPath, int64_t InStart, int64_t InLength,
                               bool bInRanged, int64_t InTotalSize)
    : Path(std::move(InPath)),
      Start(InStart),
      Length(InLength),
      bRanged(bInRanged),
      TotalSize(InTotalSize) {}

FHttpChunkSink::~FHttpChunkSink() {
  CloseFile();
}

eng::http::BodySink::Action FHttpChunkSink::begin(int Code,
                                                  const eng::CiMap<std::string>& Headers) {
  if (Code < 200 || Code > 206) return Action::Discard;  // the slot reports the status itself
  if (bRanged) {
    // Anything but exactly the asked-for range would put wrong bytes at this offset.
    const std::string* Range = Headers.find("Content-Range");
    int64_t RStart = 0, REnd = 0, RTotal = 0;
    // Start 100 and Length 50 need "bytes 100-149/T". T must equal TotalSize unless the server
    // sent "*", since another size means another file than the one probed.
    if (Code != 206 || !Range || !ParseContentRange(*Range, RStart, REnd, RTotal) ||
        RStart != Start || REnd != Start + Length - 1 || (RTotal >= 0 && RTotal != TotalSize)) {
      bRejected = true;
      return Action::Abort;
    }
  }
  if (bCancelled.load()) return Action::Abort;
  if (!OpenFile()) {
    bWriteFailed = true;
    return Action::Abort;
  }
  BufferSize = static_cast<std::size_t>(
      std::max<int64_t>(1, std::min<int64_t>(Length, eng::http::sinkWriteBytes())));
  Buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
  return Action::Write;
}

bool FHttpChunkSink::OpenFile() {
  std::error_code Ec;
  const std::filesystem::path Parent = std::filesystem::path(Path).parent_path();
  if (!Parent.empty()) std::filesystem::create_directories(Parent, Ec);
  struct stat St {};
  bFileExisted = ::stat(Path.c_str(), &St) == 0;
  SizeBefore = bFileExisted ? static_cast<int64_t>(St.st_size) : 0;
  // Opened without O_TRUNC, because the chunks already in the file must survive.
  Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return Fd >= 0;
}

bool FHttpChunkSink::write(const char* Data, std::size_t Size) {
  if (bCancelled.load()) return false;
  if (Received + static_cast<int64_t>(Size) > Length) {
    bRejected = true;  // more bytes than the range holds
    return false;
  }
  Received += static_cast<int64_t>(Size);
  while (Size > 0) {
    // Only with an empty buffer: gathered bytes belong earlier in the file and have to be written
    // first.
    if (Gathered == 0 && Size >= BufferSize) {
      // A piece at least as large as the buffer goes straight to the file.
      return WriteAt(Data, Size);
    }
    const std::size_t Take = std::min(Size, BufferSize - Gathered);
    std::memcpy(Buffer.get() + Gathered, Data, Take);
    Gathered += Take;
    Data += Take;
    Size -= Take;
    if (Gathered == BufferSize && !Flush()) return false;
  }
  return true;
}

bool FHttpChunkSink::WriteAt(const char* Data, std::size_t Size) {
  std::size_t Done = 0;
  while (Done < Size) {
    // Flushed grows with each short write and moves the offset along: at Start 100, 30 of 50 bytes
    // written make the next call put the other 20 at 130.
    const ssize_t N = ::pwrite(Fd, Data + Done, Size - Done, static_cast<off_t>(Start + Flushed));
    if (N < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, otherwise the loop could spin without progress.
    if (N <= 0) {
      bWriteFailed = true;
      return false;
    }
    Done += static_cast<std::size_t>(N);
    Flushed += N;
  }
  return true;
}

bool FHttpChunkSink::Flush() {
  if (Gathered == 0) return true;
  const bool bOk = WriteAt(Buffer.get(), Gathered);
  Gathered = 0;
  return bOk;
}

void FHttpChunkSink::end(bool bComplete) {
  EOutcome Result = EOutcome::NotWritten;
  // An error status leaves both flags unset and Fd at -1, so the result stays NotWritten and the
  // slot reports the HTTP code.
  if (bWriteFailed) {
    Result = EOutcome::WriteFailed;
  } else if (bRejected) {
    Result = EOutcome::Rejected;
  } else if (Fd >= 0) {
    if (bComplete && !bCancelled.load() && Received == Length) {
      Result = Flush() ? EOutcome::Written : EOutcome::WriteFailed;
    } else if (bComplete && !bCancelled.load()) {
      Result = EOutcome::Rejected;  // a whole answer with another length than the range
    }
  }
  const bool bOpened = Fd >= 0;
  if (bOpened && Result == EOutcome::Written) {
    // close() can still report a delayed write error, so the chunk counts as written only after it
    // succeeds.
    if (::close(Fd) != 0) Result = EOutcome::WriteFailed;
    Fd = -1;
  }
  CloseFile();
  if (bOpened && Result != EOutcome::Written) {
    // Cut the unfinished chunk off again: the file gets its former length back (its bytes from
    // the chunk's start on are the remote's own or were there before); a file that only this
    // chunk created goes away.
    if (bFileExisted) {
      // With Start 100 and SizeBefore 130, a transfer that broke off at 160 is cut back to 130;
      // one that broke off at 120 leaves the size at 130 and nothing is cut.
      const int64_t Keep = std::max(Start, SizeBefore);
      struct stat St {};
      if (::stat(Path.c_str(), &St) == 0 && St.st_size > Keep) {
        (void)::truncate(Path.c_str(), static_cast<off_t>(Keep));
      }
    } else {
      ::unlink(Path.c_str());
    }
  }
  // Stored last: FHttpDownloadSlot::IsDraining() takes any value but Pending as the sign that the
  // file has its final length.
  Outcome.store(Result);
}

void FHttpChunkSink::CloseFile() {
  if (Fd >= 0) {
    ::close(Fd);
    Fd = -1;
  }
  Buffer.reset();
  Gathered = 0;
}
