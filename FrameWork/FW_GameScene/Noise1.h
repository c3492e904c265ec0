#pragma once
// Integer-hash noise: a float in (-1, 1] for every 32-bit input, the same on every platform.

float Noise1(unsigned x);
