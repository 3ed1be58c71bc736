#pragma once

// The panel's entrance: a damped spring (stiffness 300, damping 1.4·√300, mass 1, initial velocity 0.5) that
// brings the content from 92 % of its size to full size about its centre. Pure values of time in seconds.
class EntranceSpring
{
public:
    // How far the spring still is from rest: 1 at the start, then a decaying oscillation around 0.
    static double Offset(double seconds);
    // The content's scale: 0.92 at the start, exactly 1 from Duration on.
    static double ScaleAt(double seconds);
    // The moment after which the offset never again reaches 1e−3 (its envelope is below that), about 0.596 s.
    static double Duration();
};
