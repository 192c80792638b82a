#pragma once

// The transcendental functions whose results shape the output (coefficients, mapped values, smoother constants,
// meter readings), computed by the project itself in plain IEEE double arithmetic in a fixed order, so that every
// platform and C library gives the same bits. Each is within 1 ulp of the exact result (about 0.5 ulp in
// practice); they do not allocate, lock or set errno.

namespace kt514::portable {

// e^x; +infinity above about 709.78, 0 below about -745.13, NaN for NaN.
double exp(double x) noexcept;

// x^y for x >= 0 and finite y, as e^(y ln x) with ln x carried to twice double precision: 0 for x = 0 and y > 0;
// NaN for a negative x or NaN.
double pow(double x, double y) noexcept;

// log10 x: -infinity for 0, +infinity for +infinity, NaN for a negative x or NaN.
double log10(double x) noexcept;

// sin x and cos x for |x| < 2^20 (about a million); NaN beyond, where the argument reduction would lose accuracy.
double sin(double x) noexcept;
double cos(double x) noexcept;

} // namespace kt514::portable
