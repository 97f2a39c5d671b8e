// A loopback file server that plays a CDN in tests: the demo CDN's server (tools/cdn-server,
// LoopbackCdn.h) under the names the tests use.
//
// CdnServer serves the files below a folder on http://127.0.0.1:<free port>, the way a plain CDN
// does: GET and HEAD, single byte ranges answered with 206 and "Content-Range", 404 for a missing
// file, 416 for a range past the end, kept-alive connections. Every request is logged (method,
// path, Range header, client port, headers) as it arrives; faults are set per path (or "*") while
// the server runs. See LoopbackCdn.h for the details and the thread rules.
//
//   test::TempDir root;
//   std::string bytes = root.writeRandom("Global/Game.7z", 20 << 20);
//   test::CdnServer cdn(root.path());
//   cdn.setFault("/Global/Game.7z", test::Fault::dropAfterBytes(1000));
//   ... download cdn.url("/Global/Game.7z") ...
//   EXPECT_EQ(cdn.requests()[0].range, "bytes=0-8388607");
//
// An idle kept-alive connection is closed by the server after 5 s; destruction waits for those
// still open, so declare the client (which closes them when it goes) after the server.
#pragma once

#include "tools/cdn-server/LoopbackCdn.h"

namespace test {

using Millis = cdn::Millis;
using Fault = cdn::Fault;
using LoggedRequest = cdn::LoggedRequest;
using CdnServerOptions = cdn::ServerOptions;

class CdnServer : public cdn::Server {
 public:
  using cdn::Server::Server;
};

}  // namespace test
