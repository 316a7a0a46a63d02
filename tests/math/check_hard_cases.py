#!/usr/bin/env python3
"""Checks the sine and cosine values that the math library and its tests take as given against
400-bit values: the hard cases of tests/math/sincos_test.cpp (an angle's bits, then its correctly
rounded sine and cosine) and the exceptions of math/detail/sincos.h (a magnitude, then its
correctly rounded cosine and sine). Both tables come from the C library's long double sincosl;
this holds them independently of it.

Needs mpmath (Debian's python3-mpmath): python3 tests/math/check_hard_cases.py <source tree>
"""
import re
import struct
import sys

import mpmath as mp

mp.mp.prec = 400


def to_float(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def rounded_bits(value):
    """The bits of the float nearest to value (ties to even); value is far from 0 and from the
    float range's ends here."""
    sign = 0x80000000 if value < 0 else 0
    magnitude = abs(value)
    exponent = int(mp.floor(mp.log(magnitude, 2)))
    if magnitude >= mp.mpf(2) ** (exponent + 1):
        exponent += 1
    elif magnitude < mp.mpf(2) ** exponent:
        exponent -= 1
    unit = mp.mpf(2) ** (max(exponent, -126) - 23)
    units = magnitude / unit
    whole = mp.floor(units)
    rest = units - whole
    if rest > 0.5 or (rest == 0.5 and int(whole) % 2 == 1):
        whole += 1
    return sign | struct.unpack("<I", struct.pack("<f", float(whole * unit)))[0]


def rows(text, start):
    block = text[text.index(start):]
    block = block[: block.index("};")]
    return [tuple(int(x, 16) for x in row)
            for row in re.findall(r"\{(0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)\}", block)]


source = sys.argv[1]
test = open(f"{source}/tests/math/sincos_test.cpp").read()
library = open(f"{source}/math/detail/sincos.h").read()
checks = [(a, s, c) for a, s, c in rows(test, "const HardCase HardCases[]")]
checks += [(a, s, c) for a, c, s in rows(library, "RoundingExceptions[] = {")]
wrong = 0
for angle, sine, cosine in checks:
    x = mp.mpf(to_float(angle))
    exact = (rounded_bits(mp.sin(x)), rounded_bits(mp.cos(x)))
    if exact != (sine, cosine):
        wrong += 1
        print(f"angle 0x{angle:08x}: tabled sine 0x{sine:08x} and cosine 0x{cosine:08x}, "
              f"correctly rounded 0x{exact[0]:08x} and 0x{exact[1]:08x}")
print(f"{len(checks)} angles checked at 400 bits, {wrong} wrong")
sys.exit(1 if wrong or len(checks) < 10 else 0)
