#pragma once

// 2^x through a 4096-entry table (relative error below 2^-12).
float Exp2Fast(float x);
// log2 x through a 4096-entry table of log2(1 + i/4096) and the exponent split (absolute error below 2^-12);
// −∞ for 0, NaN for negative x and NaN.
float Log2Fast(float x);
