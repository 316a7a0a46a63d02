#!/usr/bin/env python3
"""Prints the polynomial coefficients of the math library's sine and cosine kernel.

The kernel (SinCosKernel in math/detail/sincos.h) computes, for |r| <= 0.79 and z = r^2,
    sin r = r * (1 + z * S(z))    and    cos r = 1 + z * C(z)
with S and C of degree 5. This fits both as Chebyshev approximations on [0, 0.79^2] at 200 bits,
rounds them to doubles, and reports the largest relative error of the rounded polynomials on a
grid of r. The coefficients in math/detail/sincos.h are this script's output, lowest degree first
(a test of the math library compares the two; both of the library's kernels take them).

Needs mpmath (Debian's python3-mpmath): python3 tools/sincos_coefficients.py
"""
import mpmath as mp

mp.mp.prec = 200
RANGE = mp.mpf("0.79")


def sin_rest(z):  # S(z) = (sin(r) / r - 1) / z
    if z == 0:
        return mp.mpf(-1) / 6
    r = mp.sqrt(z)
    return (mp.sin(r) / r - 1) / z


def cos_rest(z):  # C(z) = (cos(r) - 1) / z
    if z == 0:
        return mp.mpf(-1) / 2
    r = mp.sqrt(z)
    return (mp.cos(r) - 1) / z


for name, rest, exact in (("sin", sin_rest, mp.sin), ("cos", cos_rest, mp.cos)):
    poly, _ = mp.chebyfit(rest, [0, RANGE**2], 6, error=True)
    coefficients = [float(c) for c in poly[::-1]]  # lowest degree first, rounded to doubles
    worst = mp.mpf(0)
    for i in range(2001):
        r = RANGE * i / 2000
        z = r * r
        p = sum(mp.mpf(c) * z**k for k, c in enumerate(coefficients))
        approx = r * (1 + z * p) if name == "sin" else 1 + z * p
        reference = exact(r)
        if reference != 0:
            worst = max(worst, abs((approx - reference) / reference))
    print(f"{name}: largest relative error 2^{float(mp.log(worst, 2)):.2f}")
    for c in coefficients:
        print(f"    {c.hex()}")
