// The loopback CDN of the download benchmark: serves a folder with ranges on 127.0.0.1.
//
//   zl_bench_cdn <folder>
//
// Prints "port <n>" once it accepts connections and serves until its stdin reaches end of file
// (the benchmark script holds the pipe open for the run), then shuts down. The request log of the
// fixture grows by one line per request, which is a few hundred lines per run.
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/CdnServer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zl_bench_cdn <folder>\n");
    return 2;
  }
  test::CdnServer server(argv[1]);
  std::printf("port %d\n", server.port());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
