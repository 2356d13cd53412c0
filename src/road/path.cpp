// src/road/path.cpp - the road path model: construction, properties and queries.
#include "road/path.h"

#include <stdexcept>
#include <string>

namespace road {

namespace {

// Builds, copies and queries a road path held in three shared lists: segment ends, curve
// controllers and segment vectors. The constructor from lists keeps the caller's lists, so edits
// show on both sides, while copying a Path duplicates them. Element reads go through listAt(),
// which turns a bad index into std::out_of_range naming the valid range, such as 0..2 for three
// entries.
[[noreturn]] void throwOutOfRange(int i, std::size_t size, const char* what) {
    std::string range = size == 0 ? "the list is empty" : "valid: 0.." + std::to_string(size - 1);
    throw std::out_of_range(std::string(what) + " index " + std::to_string(i) + " does not exist (" + range + ")");
}

// Runs in the initialiser list, so a null list throws before the Path exists and the members can
// be dereferenced unchecked.
std::shared_ptr<VecList> requireList(std::shared_ptr<VecList> list, const char* what) {
    if (!list) throw std::invalid_argument(std::string("Path: the ") + what + " list is missing");
    return list;
}

}   // namespace

const Vec3& listAt(const VecList& list, int i, const char* what) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) throwOutOfRange(i, list.size(), what);
    return list[static_cast<std::size_t>(i)];
}

// Writing through this reference changes the point for every Path that shares the list.
Vec3& listAt(VecList& list, int i, const char* what) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) throwOutOfRange(i, list.size(), what);
    return list[static_cast<std::size_t>(i)];
}

Path::Path(Vec3 startPos)
    : segmentEnds(std::make_shared<VecList>(VecList{startPos})), curveControllers(std::make_shared<VecList>()),
      segmentVectors(std::make_shared<VecList>()) {}

// Only null is refused; list lengths are not compared. Reading n segments takes n + 1 ends and 2n
// controllers.
Path::Path(std::shared_ptr<VecList> pts, std::shared_ptr<VecList> ctrlrs, std::shared_ptr<VecList> segVecs,
           Vec3 preVertDir)
    : segmentEnds(requireList(std::move(pts), "point")),
      curveControllers(requireList(std::move(ctrlrs), "curve controller")),
      segmentVectors(requireList(std::move(segVecs), "segment vector")), recordedPreVerticalDir(preVertDir) {}

Path::Path(const Path& copy)
    : segmentEnds(std::make_shared<VecList>(*copy.segmentEnds)),
      curveControllers(std::make_shared<VecList>(*copy.curveControllers)),
      segmentVectors(std::make_shared<VecList>(*copy.segmentVectors)),
      recordedPreVerticalDir(copy.recordedPreVerticalDir) {}

Path& Path::operator=(const Path& copy) {
    // Self-assignment keeps the lists: fresh copies would cut this path off from others sharing
    // them.
    if (this != &copy) {
        // New lists: whoever shared the old ones keeps them untouched.
        segmentEnds = std::make_shared<VecList>(*copy.segmentEnds);
        curveControllers = std::make_shared<VecList>(*copy.curveControllers);
        segmentVectors = std::make_shared<VecList>(*copy.segmentVectors);
        recordedPreVerticalDir = copy.recordedPreVerticalDir;
    }
    return *this;
}

Vec3 Path::LastPoint() const { return listAt(*segmentEnds, LastPointIndex(), "point"); }

Vec3 Path::LastCrvController() const { return listAt(*curveControllers, LastCrvCtrlrIndex(), "curve controller"); }

Vec3 Path::LastCtrlrToLastPoint() const {
    // Without a segment there is no controller to measure from, so a short forward vector stands
    // in.
    if (NumberOfSegs() == 0) return platform::kForward * 0.01f;
    return LastPoint() - LastCrvController();
}

std::array<Vec3, 4> Path::GetSegmentBezierPoints(int i) const {
    if (i < 0 || i >= NumberOfSegs()) {
        throw std::out_of_range("segment index " + std::to_string(i) + " does not exist (" +
                                (NumberOfSegs() == 0 ? std::string("the path has no segment")
                                                     : "valid: 0.." + std::to_string(NumberOfSegs() - 1)) +
                                ")");
    }
    // Neighbouring segments share an end, and controllers come in pairs: segment 1 reads ends 1
    // and 2 and controllers 2 and 3.
    return {listAt(*segmentEnds, i, "point"), listAt(*curveControllers, 2 * i, "curve controller"),
            listAt(*curveControllers, 2 * i + 1, "curve controller"), listAt(*segmentEnds, i + 1, "point")};
}

}   // namespace road
