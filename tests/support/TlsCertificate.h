// Self-signed certificates for https tests.
//
// makeSelfSignedCertificate() writes a fresh EC P-256 key and a certificate for the IP address
// 127.0.0.1 (one day valid, its own issuer) as PEM files. A CdnServer started with them serves
// https; a client trusts it by taking the certificate file as its CA bundle. The certificate
// names no host name, so "https://localhost" fails host verification on purpose.
#pragma once

#include <string>

namespace test {

// Writes the key to `keyPath` and the certificate to `certPath`; false on any failure.
bool makeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath);

}  // namespace test
