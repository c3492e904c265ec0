#pragma once
// Column-major 4x4 matrix, laid out as OpenGL expects it.

#include "engine/base/Geometry.h"

namespace engine {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(float x, float y, float z = 0);
    static Mat4 scaling(float x, float y, float z = 1);
    static Mat4 rotationZ(float radians);
    static Mat4 orthographic(float left, float right, float bottom, float top, float zNear, float zFar);

    Mat4 operator*(const Mat4& o) const;
    bool operator==(const Mat4& o) const;
    // The inverse of an invertible matrix; identity when it is singular.
    Mat4 inverse() const;

    Vec2 transformPoint(Vec2 p) const;
    Vec3 transformPoint(Vec3 p) const;
};

} // namespace engine
