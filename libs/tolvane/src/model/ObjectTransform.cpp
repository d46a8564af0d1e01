/*
 * Keeps an object's placement as angles in degrees, a translation and two scale factors, and
 * composes them into a single-precision matrix. The other methods only store or add up values; the
 * order of operations is fixed in GetMatrix.
 */
#include "tolvane/model/ObjectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

float ToRadiansF(double degrees)
{
    return static_cast<float>(degrees * 3.141592653589793 / 180.0);
}

glm::vec3 ToVec3(const Point& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

} // namespace

void ObjectTransform::SetRotation(double ax, double ay, double az)
{
    rotX = ax;
    rotY = ay;
    rotZ = az;
}

void ObjectTransform::AddRotation(double dx, double dy, double dz)
{
    rotX += dx;
    rotY += dy;
    rotZ += dz;
}

void ObjectTransform::AddTranslation(double dx, double dy, double dz)
{
    translation.x += dx;
    translation.y += dy;
    translation.z += dz;
}

glm::mat4 ObjectTransform::GetMatrix(tl::Bounds bounds) const
{
    const glm::vec3 c = ToVec3(bounds.GetCenter());
    const float s = static_cast<float>(scale);
    const float s2 = static_cast<float>(scale2);

    // Each glm call multiplies on the right, so a point meets these steps from last to first:
    // scale by s about the origin, then scale by s2 and turn about X, Y and Z around c, then
    // translate. Since c is subtracted after s has been applied, the bounds must be those of the
    // object already scaled by s for it to turn about its own centre.
    glm::mat4 m(1.0f);
    m = glm::translate(m, ToVec3(translation));
    m = glm::translate(m, c);
    m = glm::rotate(m, ToRadiansF(rotZ), glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::rotate(m, ToRadiansF(rotY), glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::rotate(m, ToRadiansF(rotX), glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::scale(m, glm::vec3(s2, s2, s2));
    m = glm::translate(m, -c);
    m = glm::scale(m, glm::vec3(s, s, s));
    return m;
}
