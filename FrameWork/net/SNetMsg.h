#pragma once
// One whole server message as bytes, its 2-byte length field included; also the local status messages.

#include <cstdint>
#include <memory>
#include <utility>

struct SNetMsg {
    // The protocol of the status messages the connection queues for itself.
    static constexpr uint16_t SPECIAL_PROTO_NO = 65535;
    // The status a status message carries as its one integer.
    enum Status : uint8_t { kConnected = 1, kConnectTimedOut = 2, kConnectFailed = 3, kDisconnected = 4 };

    SNetMsg() = default;
    SNetMsg(SNetMsg&& other) noexcept;
    SNetMsg& operator=(SNetMsg&& other) noexcept;
    // size zeroed bytes, filled by the caller.
    explicit SNetMsg(int32_t size);
    SNetMsg(const char* data, int32_t size);
    // 00 07 00 FF FF 1F nn: sequence 0, protocol 65535, one 1-byte integer.
    static SNetMsg makeStatus(Status status);

    // The message id at bytes 3 and 4 (0 for a message too short to have one).
    uint16_t protocol() const;

    // Makes the message size bytes long (their content undefined) and returns them; the buffer is
    // kept when it is large enough, so a reused message allocates only to grow.
    char* resize(int32_t size);
    // A copy of size bytes, in the kept buffer when it is large enough.
    void assign(const char* data, int32_t size);
    int32_t capacity() const { return _capacity; }
    // Exchanges the messages with their buffers: queues hand buffers back and forth this way.
    friend void swap(SNetMsg& a, SNetMsg& b) noexcept
    {
        std::swap(a.bytes, b.bytes);
        std::swap(a.length, b.length);
        std::swap(a._capacity, b._capacity);
    }

    std::unique_ptr<char[]> bytes;
    int32_t length = 0;

private:
    int32_t _capacity = 0;
};

