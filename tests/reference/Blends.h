// The blend functions B(Cb, Cs) of the reference, in double precision, each
// written from its published definition. Cb is the backdrop (destination)
// colour, Cs the source colour, both straight with 1.0 as white. The
// definitions are for 0..1; where float colour lies beyond it, each
// function says how its definition reads there.
#pragma once

namespace reference::blends {

// W3C Compositing and Blending Level 1, "Separable blend modes".
double Normal(double cb, double cs);
double Multiply(double cb, double cs);
double Screen(double cb, double cs);
double Overlay(double cb, double cs);
double Darken(double cb, double cs);
double Lighten(double cb, double cs);
double ColorDodge(double cb, double cs);
double ColorBurn(double cb, double cs);
double HardLight(double cb, double cs);
double SoftLight(double cb, double cs);
double Difference(double cb, double cs);
double Exclusion(double cb, double cs);

// The modes that document does not define (sources at each definition).
double LinearBurn(double cb, double cs);
double LinearLight(double cb, double cs);
double ClassicColorDodge(double cb, double cs);
double ClassicColorBurn(double cb, double cs);
double VividLight(double cb, double cs);
double PinLight(double cb, double cs);
double HardMix(double cb, double cs);

// W3C Compositing and Blending Level 1, "Non-separable blend modes".
struct Rgb {
  double r = 0, g = 0, b = 0;
};
double Lum(const Rgb& c);
Rgb Hue(const Rgb& cb, const Rgb& cs);
Rgb Saturation(const Rgb& cb, const Rgb& cs);
Rgb Color(const Rgb& cb, const Rgb& cs);
Rgb Luminosity(const Rgb& cb, const Rgb& cs);

}  // namespace reference::blends
