#pragma once

#include <QtGlobal>

// The random generator of the script runtime that the deployed server pages encipher with: a 24-bit linear
// congruential state, reset by a negative argument and partly reseeded by Randomize. Reproduced bit for bit so
// that pages enciphered by those servers decipher here.
class ScriptRandom
{
public:
    // Rnd(): steps and returns the new value in [0, 1).
    float rnd();
    // Rnd(x): a negative x resets the state from x's single-precision bits, then steps; zero repeats the last
    // value; a positive x is the same as rnd().
    float rnd(float x);
    // Randomize n: mixes the high word of n's double-precision form into the middle two bytes of the state.
    void randomize(double n);
    // Int(Rnd() * 96), multiplied in single precision as the runtime does.
    int draw96();

    quint32 state() const { return m_state; }

private:
    float value() const;

    quint32 m_state = 0x50000;
};
