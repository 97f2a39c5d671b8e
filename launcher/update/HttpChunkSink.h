// One chunk of a chunked download, written into its file as it arrives.
//
// A download slot makes one sink per ranged GET and hands it to the HTTP manager with the request.
// The sink accepts only the answer the slot asked for: 206 with exactly the requested
// Content-Range (or, for a file fetched in a single request, any success status). Another success
// answer (a server that ignores Range, another range, another total size) aborts the transfer
// before a byte is written; an error status is discarded, so the slot still sees its code. Bytes
// are gathered into a buffer of eng::http::sinkWriteBytes() (at most the chunk's length) and
// written with one pwrite at their offset whenever it fills, never truncating what follows. A chunk
// that does not arrive whole (dropped connection, short or long body, write failure, cancel) is cut
// off again when the transfer ends: the file gets back the length it had (at least the chunk's
// start), and a file this chunk created is removed. So the file only ever holds whole chunks, and
// a later request resumes after the last of them.
//
// Threads: Begin, Write and End run on the HTTP transport thread. GetOutcome() is read by the slot
// on the main thread once the request's completion was delivered (the manager runs End() before it
// queues the completion). Cancel() may be called from any thread at any time; the next write
// aborts the transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/http/Http.h"

class FHttpChunkSink : public eng::http::BodySink {
 public:
  enum class EOutcome {
    Pending,      // the transfer has not ended yet
    Written,      // the whole chunk is in the file
    NotWritten,   // ended without a usable body (error status, no answer, cancelled); nothing kept
    Rejected,     // the answer was not the requested range (status, Content-Range or length)
    WriteFailed,  // the file could not be created or written
  };

  // `Length` bytes at `Start` of `Path`; `bRanged`: the request carried a Range header, so the
  // answer must be 206 with "bytes Start-(Start+Length-1)/TotalSize".
  FHttpChunkSink(std::string Path, int64_t Start, int64_t Length, bool bRanged, int64_t TotalSize);
  ~FHttpChunkSink() override;

  Action begin(int Code, const eng::CiMap<std::string>& Headers) override;
  bool write(const char* Data, std::size_t Size) override;
  void end(bool bComplete) override;

  void Cancel() { bCancelled.store(true); }
  EOutcome GetOutcome() const { return Outcome.load(); }

 private:
  bool OpenFile();
  void CloseFile();
  // Writes `Size` bytes at the file offset after what is already on disk.
  bool WriteAt(const char* Data, std::size_t Size);
  // Writes the gathered bytes; false on a write failure.
  bool Flush();

  const std::string Path;
  const int64_t Start;
  const int64_t Length;
  const bool bRanged;
  const int64_t TotalSize;
  int Fd = -1;
  bool bFileExisted = false;
  int64_t SizeBefore = 0;
  bool bRejected = false;
  bool bWriteFailed = false;
  int64_t Received = 0;  // body bytes accepted, on disk or gathered
  int64_t Flushed = 0;   // of those, bytes written to the file
  std::unique_ptr<char[]> Buffer;
  std::size_t BufferSize = 0;
  std::size_t Gathered = 0;
  std::atomic<bool> bCancelled{false};
  std::atomic<EOutcome> Outcome{EOutcome::Pending};
};
