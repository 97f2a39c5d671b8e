// Extraction progress from the archiver's printed output.
//
// The archiver started with "-bsp2" prints its progress as "NN%" tokens (each followed by
// backspaces that erase it again) on the pipe the extraction thread reads. FSevenZipProgress
// takes each read as it comes, keeps the last "NN%" token of it (digits split across two reads
// are joined), and turns it into the shown percentage:
//
//   20 + 80 × (archives done + this archive's last reported fraction) / archives to unpack
//
// 0..20 belongs to the digest step before the unpacking. The value never goes down: a lower
// token than the last one of the same archive is ignored. Used by one thread (the extraction
// thread); not synchronised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class FSevenZipProgress {
 public:
  explicit FSevenZipProgress(int32_t archivesToUnpack);

  // Feeds one read of the output. True when it held a percentage token.
  bool Feed(std::string_view chunk);
  // The current archive ended; the next token belongs to the next archive.
  void FinishArchive();
  // The shown value, 20 to 100.
  int32_t Percentage() const;

  // The value of the last "NN%" token in `text` (digits right before a "%"), -1 when none.
  static int32_t LastPercentToken(std::string_view text);

 private:
  int32_t ArchivesToUnpack;
  int32_t ArchivesDone = 0;
  int32_t CurrentPercent = 0;  // last token of the current archive, 0..100
  std::string Carry;           // trailing digits of the previous read
};
