#pragma once
// The affine maths of skeletons: a bone's transform as the editor stores it (translation,
// rotation, skew, scale) and the 2x3 matrix it stands for. Skeleton space has y downwards.

#include <cmath>

namespace dragonbones {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;

// Rotation and skew in radians; the editor's skX is rotation + skew, skY the rotation.
struct Transform {
    float x = 0, y = 0;
    float rotation = 0, skew = 0;
    float scaleX = 1, scaleY = 1;
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix fromTransform(const Transform& t)
    {
        const float skewed = t.rotation + t.skew;
        return {std::cos(t.rotation) * t.scaleX, std::sin(t.rotation) * t.scaleX,
                -std::sin(skewed) * t.scaleY, std::cos(skewed) * t.scaleY, t.x, t.y};
    }
    void apply(float x, float y, float& outX, float& outY) const
    {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    // this * o: o first, then this.
    Matrix operator*(const Matrix& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Matrix inverse() const
    {
        const float det = a * d - b * c;
        if (det == 0)
            return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Rotation, skew and scale of the matrix (the inverse of fromTransform for positive scales).
    Transform decompose() const
    {
        Transform t;
        t.x = tx;
        t.y = ty;
        t.rotation = std::atan2(b, a);
        t.skew = std::atan2(-c, d) - t.rotation;
        t.scaleX = std::sqrt(a * a + b * b);
        t.scaleY = std::sqrt(c * c + d * d);
        return t;
    }
};

// The angle brought into (-pi, pi].
inline float normalizeRadians(float angle)
{
    angle = std::fmod(angle + kPi, 2 * kPi);
    if (angle <= 0)
        angle += 2 * kPi;
    return angle - kPi;
}

} // namespace dragonbones
