// src/platform/render/view_volume.h - what the camera sees of the world in a frame: whether a
// sphere changes any pixel, and the detail level a thing of some height is drawn at. Asked for
// every drawn thing, thousands a frame, so the planes are kept a component at a time.
#pragma once
#include <algorithm>
#include <limits>

#include "platform/core/math.h"
#include "platform/render/rig.h"

namespace platform::render {

class ViewVolume {
public:
    // From the frame's view-projection matrix and camera: `pixelsPerUnit` is the screen pixels a
    // unit spans at a view depth of one unit; `fogEnd` where the fog is whole, over drawn ground
    // when `groundDrawn`.
    void set(const Mat4& viewProj, Vec3 eye, Vec3 forward, float pixelsPerUnit, float fogEnd, bool groundDrawn) {
        // The six planes (left, right, bottom, top, near, far), inside where positive, padded to
        // eight with planes nothing is outside: a sphere is tested against all of them at once.
        for (int i = 0; i < 8; ++i) {
            Vec4 p(0, 0, 0, std::numeric_limits<float>::max());
            if (i < 6) {
                const Vec4 row{viewProj[0][i / 2], viewProj[1][i / 2], viewProj[2][i / 2], viewProj[3][i / 2]};
                const Vec4 w{viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]};
                p = i % 2 ? w - row : w + row;
                p /= std::max(glm::length(Vec3(p)), 1e-12f);   // distances in units
            }
            x_[i / 4][i % 4] = p.x, y_[i / 4][i % 4] = p.y, z_[i / 4][i % 4] = p.z, w_[i / 4][i % 4] = p.w;
        }
        eye_ = eye;
        forward_ = forward;
        pixelsPerUnit_ = pixelsPerUnit;
        fogEnd_ = fogEnd;
        groundDrawn_ = groundDrawn;
    }

    // A sphere that changes no pixel: outside the view, or so far that the fog covers it whole
    // while it stands below the eye in front of ground just as fogged (the far end of a long view);
    // `fogged`: what lies in it takes the fog.
    bool hidden(Vec3 centre, float radius, bool fogged) const {
        const Vec4 d = glm::min(x_[0] * centre.x + y_[0] * centre.y + z_[0] * centre.z + w_[0],
                                x_[1] * centre.x + y_[1] * centre.y + z_[1] * centre.z + w_[1]);
        if (std::min(std::min(d.x, d.y), std::min(d.z, d.w)) < -radius) return true;
        if (!fogged || !groundDrawn_ || centre.y + radius >= eye_.y) return false;
        const float reach = fogEnd_ + radius;   // farther than this from the eye: wholly in the fog
        return glm::dot(centre - eye_, centre - eye_) > reach * reach;
    }

    // The detail level to draw a thing of `height` units standing at `centre` with: the full shapes
    // while it is tall on screen, coarser ones for those far off, a few pixels tall, whose round
    // parts would cost more vertices than the pixels they cover.
    int detailFor(Vec3 centre, float height) const {
        const float depth = glm::dot(centre - eye_, forward_);
        if (depth <= 0.01f) return 0;
        // Its height in pixels is tall / depth: compared as tall against a threshold times the
        // depth, with no division for each of thousands.
        const float tall = height * pixelsPerUnit_;
        int detail = 0;
        while (detail < kRigDetailLevels - 1 && tall < kRigDetailPixels[detail] * depth) ++detail;
        return detail;
    }

private:
    Vec4 x_[2], y_[2], z_[2], w_[2];   // the planes' components: planes 0-3, then 4-7
    Vec3 eye_{0}, forward_{0, 0, 1};
    float pixelsPerUnit_ = 1, fogEnd_ = 160;
    bool groundDrawn_ = false;
};

}   // namespace platform::render
