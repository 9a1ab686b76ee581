/*
 * Evaluates the shapes' input records into plain coordinates and answers geometric questions about
 * points, segments, polygons and circles. The convert functions come first in the flow: they pick
 * a source for each coordinate and fill records whose numbers the other functions then work on.
 * Segment crossings are solved with cross products, while distances go through complex arithmetic,
 * on which the polygon distance and the circle test both build. No state is kept between calls,
 * apart from the counting of complex objects.
 */
#include "parameters/Geometry.h"

#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "parameters/ParameterABC.h"
#include "parameters/TiedParam.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) < GEOM_TOLERANCE; }

bool SamePoint(double ax, double ay, double bx, double by) { return Near(ax, bx) && Near(ay, by); }

// Both extents must be below the tolerance, so a segment that passes has a length of at least 1e-6
// and can be divided by.
bool IsDegenerate(const SEGMENT_2D_STRUCT* s) {
  return Near(s->x2 - s->x1, 0.0) && Near(s->y2 - s->y1, 0.0);
}

// Where a crossing at parameter t lies on a segment whose larger coordinate
// extent is len: the tolerance applies to the coordinate offsets from either
// end, so steep and flat segments are treated alike.
enum class Where { Outside, AtEnd, Inside };

// With t = 0.25 and len = 4 the offsets are 1 and 3, hence Inside; t slightly below 0 still counts
// as AtEnd while the overshoot stays under the tolerance.
Where Locate(double t, double len) {
  const double fromStart = t * len;
  const double fromEnd = (1.0 - t) * len;
  if (fromStart > GEOM_TOLERANCE && fromEnd > GEOM_TOLERANCE) return Where::Inside;
  if (std::fabs(fromStart) < GEOM_TOLERANCE || std::fabs(fromEnd) < GEOM_TOLERANCE) {
    return Where::AtEnd;
  }
  return Where::Outside;  // also for NaN
}

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double Resolve(const ParameterABC* p, const TiedParamABC* t, double constant) {
  if (p != nullptr) return p->GetTransformedVal();
  if (t != nullptr) return t->GetEstVal();
  return constant;
}

}  // namespace

cmp::cmp() : m_Re(0.0), m_Im(0.0) { IncCtorCount(); }

cmp::cmp(double re, double im) : m_Re(re), m_Im(im) { IncCtorCount(); }

cmp::cmp(const cmp& other) : m_Re(other.m_Re), m_Im(other.m_Im) { IncCtorCount(); }

// Assignment creates no object, so unlike the constructors it leaves the count alone.
cmp& cmp::operator=(const cmp& other) {
  m_Re = other.m_Re;
  m_Im = other.m_Im;
  return *this;
}

cmp::~cmp() { IncDtorCount(); }

double cmp::Mod() const { return std::sqrt(m_Re * m_Re + m_Im * m_Im); }

cmp cmp::operator+(const cmp& other) const { return cmp(m_Re + other.m_Re, m_Im + other.m_Im); }

cmp cmp::operator-(const cmp& other) const { return cmp(m_Re - other.m_Re, m_Im - other.m_Im); }

cmp cmp::operator*(double factor) const { return cmp(m_Re * factor, m_Im * factor); }

// Multiplies by the conjugate and divides by the squared modulus, so the divisor must not be zero.
cmp cmp::operator/(const cmp& other) const {
  const double d = other.m_Re * other.m_Re + other.m_Im * other.m_Im;
  return cmp((m_Re * other.m_Re + m_Im * other.m_Im) / d,
             (m_Im * other.m_Re - m_Re * other.m_Im) / d);
}

int SegIntersect(const SEGMENT_2D_STRUCT* s1, const SEGMENT_2D_STRUCT* s2, POINT_2D_STRUCT* point) {
  if (IsDegenerate(s1)) return 0;
  if (IsDegenerate(s2)) return 0;

  // Shared ends are settled before the parallel test, so collinear neighbours that meet at a
  // vertex return -1 and log nothing.
  if (SamePoint(s1->x1, s1->y1, s2->x2, s2->y2) || SamePoint(s1->x1, s1->y1, s2->x1, s2->y1)) {
    point->x = s1->x1;
    point->y = s1->y1;
    return -1;
  }
  if (SamePoint(s1->x2, s1->y2, s2->x2, s2->y2) || SamePoint(s1->x2, s1->y2, s2->x1, s2->y1)) {
    point->x = s1->x2;
    point->y = s1->y2;
    return -1;
  }

  // Parametric form P + t·r and Q + u·s: works for vertical segments, where
  // slopes and intercepts do not exist.
  const double rx = s1->x2 - s1->x1;
  const double ry = s1->y2 - s1->y1;
  const double sx = s2->x2 - s2->x1;
  const double sy = s2->y2 - s2->y1;
  const double qx = s2->x1 - s1->x1;
  const double qy = s2->y1 - s1->y1;
  const double lenR = std::hypot(rx, ry);
  const double lenS = std::hypot(sx, sy);
  const double denom = Cross(rx, ry, sx, sy);

  // Scaling by both lengths makes this a test on the sine of the angle, independent of segment
  // size.
  if (std::fabs(denom) <= 1e-12 * lenR * lenS) {
    // Parallel; only segments on one line are worth a warning.
    if (std::fabs(Cross(qx, qy, rx, ry)) / lenR < GEOM_TOLERANCE) {
      LogError(ERR_PRM_MISMATCH, "Parallel geometries with identical intercepts");
    }
    return 0;
  }

  // Crossing P + t·r = Q + u·s with s removes u, and with r removes t. For (0,0)-(4,0) and
  // (1,-1)-(1,3), denom is 16 and t = u = 4/16 = 0.25, giving the point (1,0) and result 3.
  const double t = Cross(qx, qy, sx, sy) / denom;
  const double u = Cross(qx, qy, rx, ry) / denom;
  point->x = s1->x1 + t * rx;
  point->y = s1->y1 + t * ry;

  const Where on1 = Locate(t, std::max(std::fabs(rx), std::fabs(ry)));
  const Where on2 = Locate(u, std::max(std::fabs(sx), std::fabs(sy)));
  if (on1 == Where::Inside && on2 == Where::Inside) return 3;
  if (on2 == Where::AtEnd && on1 == Where::Inside) return 1;
  if (on1 == Where::AtEnd && on2 == Where::Inside) return 2;
  return 0;
}

// Counts the edges crossed by a ray towards larger x; an odd count means inside. Starting j at n -
// 1 includes the closing edge.
bool PointInPoly(const POINT_2D_STRUCT* poly, int n, double x, double y) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i].x, yi = poly[i].y;
    const double xj = poly[j].x, yj = poly[j].y;
    // The half-open y ranges keep a vertex at height y from counting twice where the outline
    // passes through it, and they skip horizontal edges, which would divide by zero.
    if (((y >= yi && y < yj) || (y >= yj && y < yi)) &&
        (x < xi + (y - yi) * (xj - xi) / (yj - yi))) {
      inside = !inside;
    }
  }
  return inside;
}

double DistToLine(double px, double py, double x1, double y1, double x2, double y2) {
  const cmp p(px, py);
  const cmp a(x1, y1);
  const cmp b(x2, y2);
  if (x1 == x2 && y1 == y2) return (p - a).Mod();

  const cmp m = (a + b) * 0.5;
  const cmp h = (b - a) * 0.5;
  // Maps the segment onto -1 to 1 of the real axis: u runs along it, v across it, in half lengths.
  // For (0,0)-(4,0) and P = (1,3), z is -0.5 + 1.5i, so the distance is 1.5 · 4 / 2 = 3.
  const cmp z = (p - m) / h;
  const double u = z.Real();
  const double v = z.Imag();
  if (u < -1.0) return (p - a).Mod();
  if (u > 1.0) return (p - b).Mod();
  return std::fabs(v) * (b - a).Mod() / 2.0;
}

double DistToSegment(POINT_2D_STRUCT p, const SEGMENT_2D_STRUCT* s) {
  return DistToLine(p.x, p.y, s->x1, s->y1, s->x2, s->y2);
}

double DistToPoly(const POINT_2D_STRUCT* poly, int n, double x, double y) {
  // The first edge seeds the minimum, which is why two vertices must exist even before the loop.
  double best = DistToLine(x, y, poly[0].x, poly[0].y, poly[1].x, poly[1].y);
  for (int i = 0; i < n; i++) {
    const int j = (i + 1) % n;
    best = std::min(best, DistToLine(x, y, poly[i].x, poly[i].y, poly[j].x, poly[j].y));
  }
  return best;
}

bool CircSegIntersect(const CIRCLE_2D_STRUCT* c, const SEGMENT_2D_STRUCT* s, double* radius) {
  *radius = c->r;
  if (IsDegenerate(s)) return false;

  const double d = DistToLine(c->x, c->y, s->x1, s->y1, s->x2, s->y2);
  if (d > c->r + GEOM_TOLERANCE) return false;

  const double d1 = std::hypot(s->x1 - c->x, s->y1 - c->y);
  const double d2 = std::hypot(s->x2 - c->x, s->y2 - c->y);
  // With both ends well within the circle the whole segment is inside and never meets the rim, so
  // the radius stays. Otherwise r = 5 and d = 3 give 2.999999.
  if (c->r - GEOM_TOLERANCE > d1 && c->r - GEOM_TOLERANCE > d2) return false;

  *radius = std::max(GEOM_TOLERANCE, d - GEOM_TOLERANCE);
  return true;
}

// Leaves pNxt untouched; linking the evaluated vertices is up to the caller.
void ConvertAugVertex(const AUG_VERT_LIST_STRUCT* a, VertexList* v) {
  v->x = Resolve(a->px, a->tx, a->x);
  v->y = Resolve(a->py, a->ty, a->y);
  v->z = Resolve(a->pz, a->tz, a->z);
}

void ConvertAugCircle(const AUG_CIRCLE_STRUCT* a, CIRCLE_2D_STRUCT* c, double* z) {
  c->x = Resolve(a->px, a->tx, a->x);
  c->y = Resolve(a->py, a->ty, a->y);
  c->r = Resolve(a->pr, a->tr, a->r);
  *z = Resolve(a->pz, a->tz, a->z);
}

// Accepts null. The caller's own pointer still holds the old address afterwards and must be reset
// before reuse.
void DestroyVertexList(VertexList* list) {
  while (list != nullptr) {
    VertexList* next = list->pNxt;
    delete list;
    list = next;
  }
}

void DestroyAugVertexList(AUG_VERT_LIST_STRUCT* list) {
  while (list != nullptr) {
    AUG_VERT_LIST_STRUCT* next = list->pNxt;
    delete list;
    list = next;
  }
}
