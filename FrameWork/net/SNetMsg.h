#pragma once
// One whole server message as bytes, its 2-byte length field included; also the local status messages.

#include <cstdint>
#include <memory>

struct SNetMsg {
    // The protocol of the status messages the connection queues for itself.
    static constexpr uint16_t SPECIAL_PROTO_NO = 65535;
    // The status a status message carries as its one integer.
    enum Status : uint8_t { kConnected = 1, kConnectTimedOut = 2, kConnectFailed = 3, kDisconnected = 4 };

    SNetMsg() = default;
    // size zeroed bytes, filled by the caller.
    explicit SNetMsg(int32_t size);
    SNetMsg(const char* data, int32_t size);
    // 00 07 00 FF FF 1F nn: sequence 0, protocol 65535, one 1-byte integer.
    static SNetMsg makeStatus(Status status);

    // The message id at bytes 3 and 4 (0 for a message too short to have one).
    uint16_t protocol() const;

    std::unique_ptr<char[]> bytes;
    int32_t length = 0;
};
