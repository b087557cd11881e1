#pragma once
// A geometry made ready for many relation tests against it: its edges are
// indexed once, so each test of another geometry costs about that geometry
// alone, not a fresh build of both.

#include <memory>

namespace host {

class Geometry;

class PreparedGeometry {
 public:
  // The geometry is copied; an empty one intersects and contains nothing.
  explicit PreparedGeometry(const Geometry& geometry);
  ~PreparedGeometry();
  PreparedGeometry(const PreparedGeometry&) = delete;
  PreparedGeometry& operator=(const PreparedGeometry&) = delete;

  // The same answers as the geometry's own Intersects (not Disjoint) and
  // Contains.
  bool Intersects(const Geometry& other) const;
  bool Contains(const Geometry& other) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host
