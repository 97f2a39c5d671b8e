#include "launcher/update/SevenZipProgress.h"

#include <algorithm>

namespace {
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

FSevenZipProgress::FSevenZipProgress(int32_t archivesToUnpack)
    : ArchivesToUnpack(std::max<int32_t>(archivesToUnpack, 0)) {}

int32_t FSevenZipProgress::LastPercentToken(std::string_view text) {
  for (std::size_t pos = text.rfind('%'); pos != std::string_view::npos && pos > 0;
       pos = text.rfind('%', pos - 1)) {
    std::size_t begin = pos;
    while (begin > 0 && IsDigit(text[begin - 1])) --begin;
    if (begin == pos) continue;  // a "%" without digits in front
    int32_t value = 0;
    for (std::size_t i = begin; i < pos; ++i) {
      value = std::min<int32_t>(value * 10 + (text[i] - '0'), 1000);
    }
    return value;
  }
  return -1;
}

bool FSevenZipProgress::Feed(std::string_view chunk) {
  std::string text = Carry;
  text.append(chunk);
  Carry.clear();
  std::size_t tail = text.size();
  while (tail > 0 && IsDigit(text[tail - 1]) && text.size() - tail < 3) --tail;
  if (tail < text.size() && (tail == 0 || !IsDigit(text[tail - 1]))) Carry = text.substr(tail);
  const int32_t token = LastPercentToken(text);
  if (token < 0) return false;
  CurrentPercent = std::max(CurrentPercent, std::min<int32_t>(token, 100));
  return true;
}

void FSevenZipProgress::FinishArchive() {
  ArchivesDone = std::min(ArchivesDone + 1, ArchivesToUnpack);
  CurrentPercent = 0;
}

int32_t FSevenZipProgress::Percentage() const {
  if (ArchivesToUnpack == 0) return 100;
  const double done = ArchivesDone + CurrentPercent / 100.0;
  return std::clamp<int32_t>(int32_t(20.0 + 80.0 * done / ArchivesToUnpack), 20, 100);
}
