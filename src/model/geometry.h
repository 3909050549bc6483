// Plane geometry shared by every plan object: distances, rotations, angles, intersections.
#pragma once

namespace zefkon {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
// Stands for "no distance" and "no bound" in every hit test and bounding box.
inline constexpr double BigDistance = 1e99;

double PointDistance(double X1, double Y1, double X2, double Y2);
// Turns (X, Y) counter-clockwise by A about (CX, CY).
void RotatePoint(double& X, double& Y, double CX, double CY, double A);
double MinOf(double A, double B);
double Tangent(double A);
// Direction from point 1 to point 2 in [0, 2pi).
double LineAngle(double X1, double Y1, double X2, double Y2);
// Brings A into [0, 2pi]; exactly 2pi stays 2pi.
void NormalizeAngle(double& A);
bool InBox(double AX, double AY, double BX, double BY, double PX, double PY);
// Intersection of two lines given by a point and a direction each; false when
// they are (nearly) parallel, leaving X and Y unchanged.
bool LineIntersection(double& X, double& Y, double X1, double Y1, double A1, double X2, double Y2, double A2);
double SignedLineDistance(double X1, double Y1, double X2, double Y2, double PX, double PY);
// Distance of P from the segment; signed when the foot lies inside (callers take fabs).
double SegmentDistance(double X1, double Y1, double X2, double Y2, double PX, double PY);
bool LineCircleIntersection(double& XA, double& YA, double& XB, double& YB, double R, double CX, double CY);

// Pascal's Int: the integral part, truncated towards zero.
double IntPart(double X);

}  // namespace zefkon
