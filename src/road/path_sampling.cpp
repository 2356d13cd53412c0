// src/road/path_sampling.cpp - cutting a path into the spline points a runner follows.
//
// Both samplers walk each segment in parameter steps of about `spacing` along the curve, step
// back whenever a sample lands farther than `spacing` from the previous one, and always measure
// from the previous sample, even across a segment join. The walk is guarded so that it ends for
// every path the editing operations can make; where the plain walk ends, the result is the same.
#include <cmath>
#include <cstdio>
#include <string>

#include "road/path.h"

namespace road {

namespace {

// The plain sampler's step-back bound: 100 step-backs of a hundredth of a step return t to where
// the step began, so the sample reached is then taken as it is.
constexpr int kEvenMaxStepBacks = 100;

struct WalkRules {
    float spacing;
    int maxStepBacks;   // step-back tries per sample
    float stepBackFraction;   // one try, as a fraction of the segment's parameter step
    bool keepAll;   // otherwise keep a sample only where it turns more than minDeltaAngle
    float minDeltaAngle;
};

// The segment's length as the samplers estimate it: chord plus half the control polygon.
float estimatedLength(const std::array<Vec3, 4>& p) {
    return glm::distance(p[0], p[3]) +
           (glm::distance(p[0], p[1]) + glm::distance(p[1], p[2]) + glm::distance(p[2], p[3])) * 0.5f;
}

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double walkedLength(const Path& path) {
    double length = 0;
    for (int i = 0; i < path.NumberOfSegs(); ++i) length += estimatedLength(path.GetSegmentBezierPoints(i));
    return length;
}

// Refused past the limit before any work is done: a tiny spacing or a huge curve would otherwise
// keep the walk going for hours.
void checkSteps(const Path& path, float spacing) {
    const double steps = samplingSteps(path, spacing);
    if (!(steps <= kMaxSamplingSteps)) {
        const double length = walkedLength(path);
        throw SamplingLimit("a spacing of " + shown(spacing) + " over a path about " + shown(length) +
                            " long takes about " + shown(steps) + " sampling steps, more than the limit of " +
                            shown(kMaxSamplingSteps) + "; use a larger spacing or shorter curves");
    }
}

std::vector<SplinePoint> walk(const Path& path, const WalkRules& rules, float& meshLength) {
    std::vector<SplinePoint> points;
    SplinePoint prev = SplinePoint::GetSplinePointAt(path, 0, 0);   // out_of_range without a segment
    points.push_back(prev);
    meshLength = 0;
    const float spacing = rules.spacing;
    const int segments = path.NumberOfSegs();
    checkSteps(path, spacing);
    // Rounding can keep a walk from the end the step count promises (t stepping back farther
    // than it stepped); every evaluation counts against a second bound.
    long evaluations = 0;
    const auto evaluate = [&](int segment, float t) {
        if (++evaluations > kMaxSamplingEvaluations)
            throw SamplingLimit("sampling took more than " + std::to_string(kMaxSamplingEvaluations) +
                                " curve evaluations (the limit) at a spacing of " + shown(spacing) + " with " +
                                std::to_string(rules.maxStepBacks) +
                                " step-back tries; use a larger spacing or a lower precision");
        return SplinePoint::GetSplinePointAt(path, segment, t);
    };
    for (int i = 0; i < segments; ++i) {
        const float step = spacing / estimatedLength(path.GetSegmentBezierPoints(i));
        // A spacing <= 0 or a segment of length 0 gives a step that cannot advance t (negative,
        // infinite or NaN): such a segment gives no samples, and the walk goes on past it.
        if (std::isfinite(step) && step > 0) {
            const float stepBack = rules.stepBackFraction * step;
            // Whether prev is the sample this segment's walk took at the t the current step starts from.
            bool prevTakenAtStepStart = false;
            float t = 0;
            while (t < 1) {
                const float stepStart = t;
                if (!(t + step > t)) break;   // the step is below t's resolution: nothing more to find
                t += step;
                SplinePoint s = evaluate(i, t);
                if (glm::distance(prev.position, s.position) < spacing) {
                    prevTakenAtStepStart = false;
                    continue;
                }

                float tBeforeLastStepBack = t;
                SplinePoint sBeforeLastStepBack = s;
                int stepBacks = 0;
                while (stepBacks < rules.maxStepBacks && glm::distance(prev.position, s.position) > spacing) {
                    tBeforeLastStepBack = t;
                    sBeforeLastStepBack = s;
                    t -= stepBack;
                    s = evaluate(i, t);
                    ++stepBacks;
                }
                // Every try taken means t is back where the step began. When that is where the
                // previous sample was taken, s is that sample again and the next step would do
                // exactly the same, for ever. Only there, stop one step-back short.
                if (stepBacks == rules.maxStepBacks && stepBacks > 0 && prevTakenAtStepStart) {
                    t = tBeforeLastStepBack;
                    s = sBeforeLastStepBack;
                    if (!(t > stepStart)) break;   // a step-back too small to tell apart from 0
                }

                if (rules.keepAll || platform::rotationAngle(s.rotation, prev.rotation) > rules.minDeltaAngle)
                    points.push_back(s);
                meshLength += glm::distance(prev.position, s.position);
                prev = s;
                prevTakenAtStepStart = true;
            }
        }
    }
    SplinePoint end = SplinePoint::GetSplinePointAt(path, segments - 1, 1);
    points.push_back(end);
    meshLength += glm::distance(prev.position, end.position);
    return points;
}

}   // namespace

double samplingSteps(const Path& path, float spacing) {
    double steps = 0;
    for (int i = 0; i < path.NumberOfSegs(); ++i) {
        const float step = spacing / estimatedLength(path.GetSegmentBezierPoints(i));
        if (std::isfinite(step) && step > 0) steps += 1.0 / static_cast<double>(step);   // else walked past
    }
    return steps;
}

std::vector<SplinePoint> Path::PathToVertexSpline(float spacing, float& meshLength) const {
    WalkRules rules{spacing, kEvenMaxStepBacks, 0.01f, true, 0};
    return walk(*this, rules, meshLength);
}

std::vector<SplinePoint> Path::PathToVertexSplineOpti(float spacing, float minDeltaAngle, float& meshLength,
                                                      int precision) const {
    // In floating point, once per segment: (1 / precision) x step. precision <= 0 means no tries.
    int tries = precision > 0 ? precision : 0;
    WalkRules rules{spacing, tries, tries > 0 ? 1.0f / static_cast<float>(tries) : 0.0f, false, minDeltaAngle};
    return walk(*this, rules, meshLength);
}

}   // namespace road
