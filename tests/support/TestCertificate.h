#pragma once
// Self-signed certificates for the loopback TLS server, made with OpenSSL while the test runs.

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace loopback {

struct SslContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslContext = std::unique_ptr<SSL_CTX, SslContextDeleter>;

struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

// subjectAltName in OpenSSL's notation, for example "IP:127.0.0.1" or "DNS:other.example".
TestCertificate makeSelfSignedCertificate(const std::string& subjectAltName);
SslContext makeServerContext(const TestCertificate& certificate);

} // namespace loopback
