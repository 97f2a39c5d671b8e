// A stand-in for the game in the main window tests: writes its arguments, one per line, to
// "Args.txt" beside its executable and stays up until a file "Quit" appears there (or 60 s pass).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path Folder = Self.parent_path();
  {
    std::ofstream Out(Folder / "Args.txt.part", std::ios::trunc);
    for (int i = 1; i < argc; ++i) Out << argv[i] << '\n';
  }
  std::filesystem::rename(Folder / "Args.txt.part", Folder / "Args.txt");
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(Folder / "Quit") && std::chrono::steady_clock::now() < End) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}
