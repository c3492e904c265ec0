/*
 * Keeps the bytes of one network message in a buffer that is replaced only when a message outgrows
 * it; length counts the bytes in use and _capacity those allocated.
 */
#include "FrameWork/net/SNetMsg.h"

#include "FrameWork/net/NetByteOrder.h"

#include <cstring>

SNetMsg::SNetMsg(int32_t size)
    : bytes(new char[size > 0 ? size : 0]()), length(size > 0 ? size : 0), _capacity(length)
{
}

SNetMsg::SNetMsg(SNetMsg&& other) noexcept
    : bytes(std::move(other.bytes)), length(std::exchange(other.length, 0)),
      _capacity(std::exchange(other._capacity, 0))
{
}

SNetMsg& SNetMsg::operator=(SNetMsg&& other) noexcept
{
    SNetMsg taken(std::move(other));
    swap(*this, taken);
    return *this;
}

SNetMsg::SNetMsg(const char* data, int32_t size) : SNetMsg(size)
{
    if (length > 0)
        std::memcpy(bytes.get(), data, static_cast<size_t>(length));
}

SNetMsg SNetMsg::makeStatus(Status status)
{
    const char message[] = {0x00, 0x07, 0x00, '\xFF', '\xFF', 0x1F, static_cast<char>(status)};
    return SNetMsg(message, sizeof message);
}

uint16_t SNetMsg::protocol() const
{
    // The id occupies bytes 3 and 4, so it takes 5 bytes to hold one.
    if (length < 5)
        return 0;
    return static_cast<uint16_t>(msgwire::loadBigEndian(reinterpret_cast<const unsigned char*>(bytes.get()) + 3, 2));
}

char* SNetMsg::resize(int32_t size)
{
    const int32_t wanted = size > 0 ? size : 0;
    // A fresh message has capacity 0 and no buffer: testing bytes as well makes resize(0) return a
    // real pointer. Old content is not carried into a new buffer.
    if (wanted > _capacity || !bytes) {
        bytes.reset(new char[wanted]);
        _capacity = wanted;
    }
    length = wanted;
    return bytes.get();
}

void SNetMsg::assign(const char* data, int32_t size)
{
    resize(size);
    if (length > 0)
        std::memcpy(bytes.get(), data, static_cast<size_t>(length));
}
