/*
 * Steps a 24-bit linear congruential state and scales it to a float in [0, 1). rnd(x) can reload
 * the state from a negative float's bits, randomize rewrites only the state's middle two bytes,
 * and draw96 scales one step to 0..95.
 */
#include "app/ScriptRandom.h"

#include <cmath>
#include <cstring>

float ScriptRandom::value() const
{
    // Dividing by 2^24 maps states 0..16777215 into [0, 1).
    return static_cast<float>(m_state) / 16777216.0f;
}

float ScriptRandom::rnd()
{
    m_state = (m_state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return value();
}

float ScriptRandom::rnd(float x)
{
    if (x == 0.0f)
        return value();
    if (x < 0.0f) {
        quint32 bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        m_state = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
    return rnd();
}

void ScriptRandom::randomize(double n)
{
    quint64 bits = 0;
    std::memcpy(&bits, &n, sizeof bits);
    const quint32 high = static_cast<quint32>(bits >> 32);
    const quint32 middle = (((high & 0xFFFFu) ^ (high >> 16)) << 8) & 0x00FFFF00u;
    // The top and lowest bytes of the state are kept; only bits 8 to 23 change.
    m_state = (m_state & 0xFF0000FFu) | middle;
}

int ScriptRandom::draw96()
{
    // The product must stay in single precision: in double a few dozen states round to the next integer.
    const float product = rnd() * 96.0f;
    return static_cast<int>(std::floor(product));
}
